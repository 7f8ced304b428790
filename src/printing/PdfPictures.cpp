#include "printing/PdfPictures.h"

#include "draw/Alphablend.h"
#include "draw/PrinterDrawContext.h"
#include "localization/Localize.h"
#include "pictures/PictureCodec.h"
#include "platform/Error.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <QtConcurrent/QtConcurrentRun>
#include <QThread>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The stand-in's JPEG carries this text (Qt writes an image's texts as JPEG comments).
constexpr char kStandInKey[] = "DazivEvudStandIn";
const QByteArray kStandInComment = QByteArray(kStandInKey) + ": ";
const QByteArray kObjectEnd = QByteArrayLiteral("endobj\n");
constexpr qsizetype kXrefEntrySize = 20;
// Bytes go on to the target in pieces of at least this size.
constexpr qsizetype kLeastPiece = 64 * 1024;

[[noreturn]] void failed()
{
    static const QString key = [] {
        const QString notWritten = QStringLiteral("Die PDF-Datei konnte nicht geschrieben werden.");
        RegisterString(notWritten);
        return notWritten;
    }();
    throw EError(Translate(key));
}

} // namespace

// Where the objects of a PDF start, read from its cross-reference table in the end of the file,
// tail, which starts at base in the file. Offsets are in the whole file, places in tail.
struct TPdfPictures::TXref {
    qsizetype Table = 0;         // of the word "xref" in tail
    qsizetype FirstEntry = 0;    // of the table's first entry in tail
    qsizetype StartXref = 0;     // of the word "startxref" in tail
    std::vector<qint64> Offsets; // one an object, -1 for a free entry
};

TPdfPictures::TXref TPdfPictures::readXref(QByteArrayView tail, qint64 base)
{
    TXref xref;
    xref.StartXref = tail.lastIndexOf(QByteArrayView("startxref"));
    if (xref.StartXref < 0)
        failed();
    bool ok = false;
    const QByteArrayView after = tail.sliced(xref.StartXref + 9).trimmed();
    const qsizetype lineLength = after.indexOf('\n');
    const qint64 position = (lineLength < 0 ? after : after.first(lineLength)).trimmed().toLongLong(&ok);
    xref.Table = qsizetype(position - base);
    if (!ok || position <= 0 || xref.Table < 0 || xref.Table >= xref.StartXref ||
        !tail.sliced(xref.Table).startsWith(QByteArrayView("xref\n")))
        failed();
    const qsizetype lineEnd = tail.indexOf('\n', xref.Table + 5);
    if (lineEnd < 0)
        failed();
    const QList<QByteArray> subsection =
        tail.sliced(xref.Table + 5, lineEnd - xref.Table - 5).toByteArray().trimmed().split(' ');
    const int count = subsection.size() == 2 && subsection[0] == "0" ? subsection[1].toInt(&ok) : 0;
    xref.FirstEntry = lineEnd + 1;
    if (!ok || count <= 0 || xref.FirstEntry + count * kXrefEntrySize > xref.StartXref)
        failed();
    for (int i = 0; i < count; ++i) {
        const QByteArrayView entry = tail.sliced(xref.FirstEntry + i * kXrefEntrySize, kXrefEntrySize);
        const qint64 offset = entry.first(10).toLongLong(&ok);
        const bool used = entry[17] == 'n';
        if (!ok || (used && (offset <= 0 || offset >= position)))
            failed();
        xref.Offsets.push_back(used ? offset : -1);
    }
    return xref;
}

namespace {

// The start of the image object that holds a JPEG under the stand-in's object number, up to the
// JPEG's first byte; kImageObjectEnd follows its last.
QByteArray imageObjectStart(int number, qsizetype jpegSize, QSize size)
{
    return QByteArray::number(number) + " 0 obj\n<<\n/Type /XObject\n/Subtype /Image\n/Width " +
           QByteArray::number(size.width()) + "\n/Height " + QByteArray::number(size.height()) +
           "\n/BitsPerComponent 8\n/ColorSpace /DeviceRGB\n/Filter /DCTDecode\n/Length " +
           QByteArray::number(jpegSize) + "\n>>\nstream\n";
}
const QByteArray kImageObjectEnd = QByteArrayLiteral("\nendstream\nendobj\n");

// The encoders' threads are their own and run below the priority of the thread that draws the
// pages: the pages are the export's longest path, and the encoders take what cores it leaves.
void yieldToTheDrawing()
{
    constexpr int kEncoderNiceness = 10;
    static thread_local bool yielding = false;
    if (!yielding)
        yielding = ::setpriority(PRIO_PROCESS, ::gettid(), kEncoderNiceness) == 0;
}

} // namespace

// The memory of a bitmap from NewBitmap, and where it goes back to.
struct TPdfPictures::TBitmapMemory {
    TPdfPictures *Owner;
    QByteArray Bytes;
};

TPdfPictures::TPdfPictures(QIODevice &target) : m_target(target)
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

TPdfPictures::~TPdfPictures()
{
    for (QFuture<TEncoded> &encoding : m_encodings)
        encoding.waitForFinished();
    // An encoder lets go of its bitmap, handing the memory back, after its result is ready.
    m_encoders.waitForDone();
}

// Colour JPEG of the bitmap, its alpha ignored; an empty one when it cannot be encoded. The
// colour of 32-bit pixels is taken as it stands, which is the plain copy wanted; other formats are
// made opaque first. The bytes go into an array written out before, when there is one: memory
// touched the first time costs the system more than encoding into it.
TPdfPictures::TEncoded TPdfPictures::encode(const QImage &bitmap)
{
    const bool plain = bitmap.format() == QImage::Format_RGB32 || bitmap.format() == QImage::Format_ARGB32;
    return {encodeJpeg(plain ? bitmap : OpaqueCopy(bitmap), JpegQuality, takeSpare(m_spareJpegs, 0)), bitmap.size()};
}

// The first of the spares of at least that size, taken from them; a null array when there is none.
QByteArray TPdfPictures::takeSpare(std::vector<QByteArray> &spares, qsizetype least)
{
    const std::lock_guard lock(m_spareMutex);
    const auto spare =
        std::find_if(spares.begin(), spares.end(), [least](const QByteArray &bytes) { return bytes.size() >= least; });
    if (spare == spares.end())
        return QByteArray();
    QByteArray taken = std::move(*spare);
    spares.erase(spare);
    return taken;
}

// Keeps memory done with among the spares, up to as many as may be in use at once. A stored JPEG
// embedded as it stands is the album's own and not kept.
void TPdfPictures::keepSpare(std::vector<QByteArray> &spares, QByteArray bytes)
{
    if (!bytes.isDetached())
        return;
    const std::lock_guard lock(m_spareMutex);
    if (spares.size() < mostEncoding())
        spares.push_back(std::move(bytes));
}

QImage TPdfPictures::NewBitmap(QSize size)
{
    const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
    const qsizetype bytes = bytesPerLine * size.height();
    auto *memory = new TBitmapMemory{this, takeSpare(m_spareBitmaps, bytes)};
    if (memory->Bytes.isNull())
        memory->Bytes = QByteArray(bytes, Qt::Uninitialized);
    return QImage(reinterpret_cast<uchar *>(memory->Bytes.data()), size.width(), size.height(), bytesPerLine,
                  QImage::Format_ARGB32, &TPdfPictures::keepSpareBitmap, memory);
}

// Called when the last copy of a bitmap from NewBitmap is gone, on whatever thread that was.
void TPdfPictures::keepSpareBitmap(void *memory)
{
    const std::unique_ptr<TBitmapMemory> bitmap(static_cast<TBitmapMemory *>(memory));
    bitmap->Owner->keepSpare(bitmap->Owner->m_spareBitmaps, std::move(bitmap->Bytes));
}

// More bitmaps than the cores can take are not handed to the encoders at once.
size_t TPdfPictures::mostEncoding()
{
    return size_t(2 * std::max(1, QThread::idealThreadCount())) - 1;
}

void TPdfPictures::StandInFor(TPrinterDrawContext &ctx)
{
    ctx.BitmapStandIn = [this](const QImage &bitmap) { return StandIn(bitmap); };
    ctx.JpegStandIn = [this](const QByteArray &jpeg, QSize size) { return StandIn(jpeg, size); };
    ctx.NewBitmap = [this](QSize size) { return NewBitmap(size); };
}

QImage TPdfPictures::StandIn(const QImage &bitmap)
{
    while (encoding() > mostEncoding())
        m_encodings[m_oldestEncoding].waitForFinished();
    writeReady(false);
    if (m_failed)
        failed();
    const QThread *drawing = QThread::currentThread();
    return standIn(QtConcurrent::run(&m_encoders, [this, bitmap, drawing] {
        // A bitmap the drawing thread waits for it may encode itself, at its own priority.
        if (QThread::currentThread() != drawing)
            yieldToTheDrawing();
        return encode(bitmap);
    }));
}

QImage TPdfPictures::StandIn(const QByteArray &jpeg, QSize size)
{
    return standIn(QtFuture::makeReadyFuture(TEncoded{jpeg, size}));
}

QImage TPdfPictures::standIn(QFuture<TEncoded> encoding)
{
    const int number = int(m_encodings.size());
    m_encodings.push_back(std::move(encoding));
    m_found.push_back(false);
    QImage standIn(1, 1, QImage::Format_RGB32);
    standIn.fill(Qt::white);
    standIn.setText(QLatin1String(kStandInKey), QString::number(number));
    return standIn;
}

// How many bitmaps are still being encoded or wait for an encoder. Those done behind one still
// going do not count: a small bitmap done early must not keep the next from the encoders.
size_t TPdfPictures::encoding()
{
    while (m_oldestEncoding < m_encodings.size() && m_encodings[m_oldestEncoding].isFinished())
        ++m_oldestEncoding;
    return size_t(std::count_if(m_encodings.begin() + qsizetype(m_oldestEncoding), m_encodings.end(),
                                [](const QFuture<TEncoded> &encoding) { return !encoding.isFinished(); }));
}

qint64 TPdfPictures::writeData(const char *data, qint64 size)
{
    m_held.append(data, qsizetype(size));
    findStandIns();
    passOn();
    writeReady(false);
    return size;
}

// Takes the objects of the stand-ins written completely out of the held bytes, each with the bytes
// before it, into the pieces that go to the target.
void TPdfPictures::findStandIns()
{
    for (;;) {
        const qsizetype from =
            std::max<qsizetype>(0, qsizetype(m_searched - m_heldFrom) - kStandInComment.size() + 1);
        const qsizetype comment = m_held.indexOf(kStandInComment, from);
        if (comment < 0)
            break;
        const qsizetype end = m_held.indexOf(kObjectEnd, comment);
        if (end < 0) {
            m_searched = m_heldFrom + comment; // the rest of its object is still to come
            return;
        }
        takeStandIn(comment, end + kObjectEnd.size());
    }
    m_searched = m_heldFrom + m_held.size();
}

// The stand-in whose comment and object end lie there in the held bytes: its object runs from the
// line "N 0 obj" before the image dictionary that holds the comment.
void TPdfPictures::takeStandIn(qsizetype comment, qsizetype end)
{
    const QByteArrayView held(m_held);
    const qsizetype image = held.first(comment).lastIndexOf(QByteArrayView("/Subtype /Image"));
    const qsizetype objectLine = image < 0 ? -1 : held.first(image).lastIndexOf(QByteArrayView(" 0 obj\n"));
    qsizetype start = objectLine;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(held[start - 1])))
        --start;
    bool ok = false;
    const int object = start >= 0 ? held.sliced(start, objectLine - start).toInt(&ok) : 0;
    const QByteArrayView digits = held.sliced(comment + kStandInComment.size());
    qsizetype length = 0;
    while (length < digits.size() && length < 9 && std::isdigit(static_cast<unsigned char>(digits[length])))
        ++length;
    bool numbered = false;
    const int number = digits.first(length).toInt(&numbered);
    if (!ok || (start > 0 && held[start - 1] != '\n') || !numbered || number >= int(m_encodings.size()) ||
        m_found[size_t(number)])
        m_failed = true;
    if (!m_failed) {
        m_pieces.push_back({m_held.first(start), -1, 0, 0, 0});
        m_pieces.push_back({QByteArray(), number, object, m_heldFrom + start, end - start});
        m_found[size_t(number)] = true;
    }
    m_held.remove(0, end);
    m_heldFrom += end;
}

// Passes the held bytes on in a piece once they are many, up to the end of the last object written
// completely that no stand-in follows yet. The cross-reference table, after the last object, stays.
void TPdfPictures::passOn()
{
    const qsizetype searched = qsizetype(m_searched - m_heldFrom);
    const qsizetype from =
        std::max<qsizetype>(0, qsizetype(m_endsSearched - m_heldFrom) - kObjectEnd.size() + 1);
    if (from < searched) {
        const qsizetype end =
            QByteArrayView(m_held).sliced(from, searched - from).lastIndexOf(QByteArrayView(kObjectEnd));
        if (end >= 0)
            m_lastObjectEnd = m_heldFrom + from + end + kObjectEnd.size();
        m_endsSearched = m_searched;
    }
    const qsizetype count = qsizetype(m_lastObjectEnd - m_heldFrom);
    if (count < kLeastPiece)
        return;
    m_pieces.push_back({m_held.first(count), -1, 0, 0, 0});
    m_held.remove(0, count);
    m_heldFrom += count;
}

// Writes the pieces in order up to the first stand-in whose bitmap is not encoded yet, or, when
// waiting, all of them.
void TPdfPictures::writeReady(bool wait)
{
    while (!m_pieces.empty()) {
        TPiece &piece = m_pieces.front();
        if (piece.StandIn < 0) {
            send(piece.Bytes);
        } else {
            QFuture<TEncoded> &encoding = m_encodings[size_t(piece.StandIn)];
            if (!wait && !encoding.isFinished())
                return;
            TEncoded encoded = encoding.result();
            encoding = QFuture<TEncoded>();
            if (encoded.Jpeg.isEmpty())
                m_failed = true;
            const QByteArray start = imageObjectStart(piece.Object, encoded.Jpeg.size(), encoded.Size);
            const qint64 length = start.size() + encoded.Jpeg.size() + kImageObjectEnd.size();
            m_placed.push_back({piece.From, piece.Object, length - piece.Length});
            send(start);
            send(encoded.Jpeg);
            send(kImageObjectEnd);
            keepSpare(m_spareJpegs, std::move(encoded.Jpeg));
        }
        m_pieces.pop_front();
    }
}

void TPdfPictures::send(QByteArrayView bytes)
{
    if (m_failed)
        return;
    if (m_target.write(bytes.data(), bytes.size()) != bytes.size())
        m_failed = true;
    m_sent += bytes.size();
}

void TPdfPictures::Finish()
{
    if (m_failed)
        failed();
    const TXref xref = readXref(m_held, m_heldFrom);
    m_pieces.push_back({m_held.first(xref.Table), -1, 0, 0, 0});
    writeReady(true);
    if (m_failed || std::find(m_found.begin(), m_found.end(), false) != m_found.end())
        failed();
    writeTable(xref);
    if (m_failed)
        failed();
}

// The cross-reference table and what follows it, every offset moved by what the replaced
// stand-ins before it grew.
void TPdfPictures::writeTable(const TXref &xref)
{
    std::vector<qint64> grownBefore{0}; // by what all placed before the k-th grew
    for (const TPlaced &placed : m_placed) {
        if (placed.Object >= int(xref.Offsets.size()) || xref.Offsets[size_t(placed.Object)] != placed.From)
            failed();
        grownBefore.push_back(grownBefore.back() + placed.Growth);
    }
    const auto moved = [&](qint64 offset) {
        const auto after =
            std::lower_bound(m_placed.begin(), m_placed.end(), offset,
                             [](const TPlaced &placed, qint64 at) { return placed.From < at; });
        return offset + grownBefore[size_t(after - m_placed.begin())];
    };
    const qint64 table = m_sent;
    const QByteArrayView tail(m_held);
    QByteArray entries = tail.sliced(xref.Table, xref.FirstEntry - xref.Table).toByteArray();
    for (size_t i = 0; i < xref.Offsets.size(); ++i) {
        QByteArray entry =
            tail.sliced(xref.FirstEntry + qsizetype(i) * kXrefEntrySize, kXrefEntrySize).toByteArray();
        if (xref.Offsets[i] >= 0)
            entry.replace(0, 10, QByteArray::number(moved(xref.Offsets[i])).rightJustified(10, '0'));
        entries += entry;
    }
    send(entries);
    const qsizetype tableEnd = xref.FirstEntry + qsizetype(xref.Offsets.size()) * kXrefEntrySize;
    send(tail.sliced(tableEnd, xref.StartXref - tableEnd));
    send(QByteArray("startxref\n" + QByteArray::number(table) + "\n%%EOF\n"));
}
