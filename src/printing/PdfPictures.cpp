#include "printing/PdfPictures.h"

#include "draw/Alphablend.h"
#include "draw/PrinterDrawContext.h"
#include "localization/Localize.h"
#include "pictures/PictureCodec.h"
#include "platform/Error.h"

#include <QFile>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cctype>

namespace {

// The stand-in's JPEG carries this text (Qt writes an image's texts as JPEG comments).
constexpr char kStandInKey[] = "DazivEvudStandIn";
const QByteArray kStandInComment = QByteArray(kStandInKey) + ": ";
// The quality Qt's PDF writer gives its own JPEGs.
constexpr int kJpegQuality = 94;
constexpr qsizetype kXrefEntrySize = 20;

[[noreturn]] void failed()
{
    static const QString key = [] {
        const QString notWritten = QStringLiteral("Die PDF-Datei konnte nicht geschrieben werden.");
        RegisterString(notWritten);
        return notWritten;
    }();
    throw EError(Translate(key));
}

// Where the objects of a PDF start, read from its cross-reference table.
struct TXref {
    qsizetype Position = 0;       // of the word "xref"
    qsizetype FirstEntry = 0;     // of the table's first entry
    qsizetype StartXref = 0;      // of the word "startxref"
    std::vector<qsizetype> Offsets; // one an object, -1 for a free entry
};

TXref readXref(const QByteArray &pdf)
{
    TXref xref;
    xref.StartXref = pdf.lastIndexOf("startxref");
    if (xref.StartXref < 0)
        failed();
    bool ok = false;
    xref.Position = pdf.mid(xref.StartXref + 9, 32).trimmed().split('\n').first().trimmed().toLongLong(&ok);
    if (!ok || xref.Position <= 0 || xref.Position >= xref.StartXref ||
        !QByteArrayView(pdf).sliced(xref.Position).startsWith("xref\n"))
        failed();
    const qsizetype lineEnd = pdf.indexOf('\n', xref.Position + 5);
    if (lineEnd < 0)
        failed();
    const QList<QByteArray> subsection = pdf.mid(xref.Position + 5, lineEnd - xref.Position - 5).trimmed().split(' ');
    const int count = subsection.size() == 2 && subsection[0] == "0" ? subsection[1].toInt(&ok) : 0;
    xref.FirstEntry = lineEnd + 1;
    if (!ok || count <= 0 || xref.FirstEntry + count * kXrefEntrySize > xref.StartXref)
        failed();
    for (int i = 0; i < count; ++i) {
        const char *entry = pdf.constData() + xref.FirstEntry + i * kXrefEntrySize;
        const qsizetype offset = QByteArray(entry, 10).toLongLong(&ok);
        const bool used = entry[17] == 'n';
        if (!ok || (used && (offset <= 0 || offset >= xref.Position)))
            failed();
        xref.Offsets.push_back(used ? offset : -1);
    }
    return xref;
}

// The number of the stand-in that an object of the PDF is, or -1 for any other object.
int standInNumber(QByteArrayView object)
{
    const qsizetype stream = object.indexOf("stream");
    if (stream < 0 || object.first(stream).indexOf("/Subtype /Image") < 0)
        return -1;
    const qsizetype comment = object.indexOf(kStandInComment);
    if (comment < 0)
        return -1;
    const QByteArrayView digits = object.sliced(comment + kStandInComment.size());
    qsizetype length = 0;
    while (length < digits.size() && length < 9 && std::isdigit(static_cast<unsigned char>(digits[length])))
        ++length;
    bool ok = false;
    const int number = digits.first(length).toInt(&ok);
    return ok ? number : -1;
}

// A JPEG image object under the stand-in's object number.
QByteArray imageObject(int number, const QByteArray &jpeg, QSize size)
{
    if (jpeg.isEmpty())
        failed();
    return QByteArray::number(number) + " 0 obj\n<<\n/Type /XObject\n/Subtype /Image\n/Width " +
           QByteArray::number(size.width()) + "\n/Height " + QByteArray::number(size.height()) +
           "\n/BitsPerComponent 8\n/ColorSpace /DeviceRGB\n/Filter /DCTDecode\n/Length " +
           QByteArray::number(jpeg.size()) + "\n>>\nstream\n" + jpeg + "\nendstream\nendobj\n";
}

} // namespace

TPdfPictures::TPdfPictures(qint64 keptInMemory) : m_keptInMemory(keptInMemory)
{
}

TPdfPictures::~TPdfPictures()
{
    for (QFuture<TEncoded> &encoding : m_encoded)
        encoding.waitForFinished();
}

// Colour JPEG of the bitmap, its alpha ignored; an empty one when it cannot be encoded. The
// colour of 32-bit pixels is taken as it stands, which is the plain copy wanted; other formats are
// made opaque first.
TPdfPictures::TEncoded TPdfPictures::encode(const QImage &bitmap)
{
    const bool plain = bitmap.format() == QImage::Format_RGB32 || bitmap.format() == QImage::Format_ARGB32;
    return {encodeJpeg(plain ? bitmap : OpaqueCopy(bitmap), kJpegQuality), bitmap.size()};
}

void TPdfPictures::StandInFor(TPrinterDrawContext &ctx)
{
    ctx.BitmapStandIn = [this](const QImage &bitmap) { return StandIn(bitmap); };
    ctx.JpegStandIn = [this](const QByteArray &jpeg, QSize size) { return StandIn(jpeg, size); };
}

QImage TPdfPictures::StandIn(const QImage &bitmap)
{
    keepEncoded(size_t(2 * std::max(1, QThread::idealThreadCount())) - 1);
    return standIn(QtConcurrent::run(&TPdfPictures::encode, bitmap));
}

QImage TPdfPictures::StandIn(const QByteArray &jpeg, QSize size)
{
    return standIn(QtFuture::makeReadyFuture(TEncoded{jpeg, size, true}));
}

QImage TPdfPictures::standIn(QFuture<TEncoded> encoding)
{
    const int number = int(m_kept.size() + m_encoded.size());
    m_encoded.push_back(std::move(encoding));
    QImage standIn(1, 1, QImage::Format_RGB32);
    standIn.fill(Qt::white);
    standIn.setText(QLatin1String(kStandInKey), QString::number(number));
    return standIn;
}

// Keeps encoded bitmaps, oldest first, in memory or in the spill file: those done already, and as
// many more (waiting for them) as it takes to leave no more than waiting of them being encoded.
void TPdfPictures::keepEncoded(size_t waiting)
{
    while (!m_encoded.empty() && (m_encoded.size() > waiting || m_encoded.front().isFinished())) {
        const TEncoded encoded = m_encoded.front().result();
        m_encoded.pop_front();
        if (encoded.Jpeg.isEmpty())
            failed();
        if (encoded.AsStored || m_inMemory + encoded.Jpeg.size() <= m_keptInMemory) {
            if (!encoded.AsStored)
                m_inMemory += encoded.Jpeg.size();
            m_kept.push_back({0, encoded.Jpeg.size(), encoded.Size, encoded.Jpeg});
            continue;
        }
        if (!m_spill.isOpen() && !m_spill.open())
            failed();
        m_kept.push_back({m_spill.pos(), encoded.Jpeg.size(), encoded.Size, QByteArray()});
        if (m_spill.write(encoded.Jpeg) != encoded.Jpeg.size())
            failed();
    }
}

void TPdfPictures::Embed(const QByteArray &pdf, QIODevice &target)
{
    keepEncoded(0);
    const TXref xref = readXref(pdf);
    std::vector<int> byOffset;
    for (int i = 0; i < int(xref.Offsets.size()); ++i) {
        if (xref.Offsets[i] >= 0)
            byOffset.push_back(i);
    }
    if (byOffset.empty())
        failed();
    std::sort(byOffset.begin(), byOffset.end(), [&](int a, int b) { return xref.Offsets[a] < xref.Offsets[b]; });

    qint64 written = 0;
    const auto write = [&](QByteArrayView bytes) {
        if (target.write(bytes.data(), bytes.size()) != bytes.size())
            failed();
        written += bytes.size();
    };
    write(QByteArrayView(pdf).first(xref.Offsets[byOffset.front()]));
    std::vector<qint64> moved(xref.Offsets.size(), -1);
    std::vector<bool> embedded(m_kept.size(), false);
    for (size_t k = 0; k < byOffset.size(); ++k) {
        const int number = byOffset[k];
        const qsizetype begin = xref.Offsets[number];
        const qsizetype end = k + 1 < byOffset.size() ? xref.Offsets[byOffset[k + 1]] : xref.Position;
        const QByteArrayView object = QByteArrayView(pdf).sliced(begin, end - begin);
        moved[number] = written;
        const int standIn = standInNumber(object);
        if (standIn < 0) {
            write(object);
            continue;
        }
        if (standIn >= int(m_kept.size()) || embedded[standIn])
            failed();
        embedded[standIn] = true;
        const TKept &kept = m_kept[standIn];
        if (kept.Jpeg.isEmpty() && !m_spill.seek(kept.Offset))
            failed();
        write(imageObject(number, kept.Jpeg.isEmpty() ? m_spill.read(kept.Length) : kept.Jpeg, kept.Size));
    }
    if (std::find(embedded.begin(), embedded.end(), false) != embedded.end())
        failed();

    const qint64 table = written;
    QByteArray entries = pdf.mid(xref.Position, xref.FirstEntry - xref.Position);
    for (size_t i = 0; i < moved.size(); ++i) {
        QByteArray entry = pdf.mid(xref.FirstEntry + qsizetype(i) * kXrefEntrySize, kXrefEntrySize);
        if (moved[i] >= 0)
            entry.replace(0, 10, QByteArray::number(moved[i]).rightJustified(10, '0'));
        entries += entry;
    }
    write(entries);
    const qsizetype tableEnd = xref.FirstEntry + qsizetype(moved.size()) * kXrefEntrySize;
    write(QByteArrayView(pdf).sliced(tableEnd, xref.StartXref - tableEnd));
    write("startxref\n" + QByteArray::number(table) + "\n%%EOF\n");
}

void TPdfPictures::Embed(const QString &drawn, QIODevice &target)
{
    QFile file(drawn);
    if (!file.open(QIODevice::ReadOnly))
        failed();
    Embed(file.readAll(), target);
}
