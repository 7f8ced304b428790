/*
 * Reads and writes a record container: a fixed file header, then records that each consist of a
 * fixed-size header and a payload. A record header holds a 32-bit kind, zero-padded section and
 * ident name fields and a 32-bit payload size, with all integers little-endian. Writes always
 * append, and may be gathered in memory until a size limit or the next read. Lookups compare names
 * ignoring case through a byte folding table, either by scanning headers or, once BuildCache has
 * run, through maps to the first record of each section and of each section/ident pair. An
 * optional key scrambles headers and payloads by XOR in Encode and Decode. TDataFile opens or
 * creates a file, copying it into memory for read-only access, and TMemoryDataFile works on a
 * stream the caller provides.
 */
#include "datafile/DataFile.h"

#include "platform/Windows1252.h"
#include "localization/Localize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <QBuffer>
#include <QFile>
#include <QFileDevice>
#include <typeinfo>

namespace {

// Records smaller than this collect in memory before a file sees them; larger payloads go to the
// file directly so that a big picture is not copied twice.
constexpr qint64 kGatherLimit = 64 * 1024;
// A write this size or larger flushes the gathered bytes and goes straight to the stream. Smaller
// writes are appended to the buffer, which is flushed once it reaches kGatherLimit, so it can hold
// up to just under kGatherLimit + kDirectWrite bytes.
constexpr qint64 kDirectWrite = 16 * 1024;
// How much of the file the directory build reads at once.
constexpr qint64 kCacheBlock = 64 * 1024;
// Payloads from this size on share the memory of a container read whole; smaller ones are copied,
// so that a short text kept somewhere does not hold a whole album in memory.
constexpr qint64 kSharedPayload = 64 * 1024;

QString invalidFormatText()
{
    return QStringLiteral("Invalid file format.");
}

// Every malformed header ends here; ListEntries tells this error kind apart to stop early at a
// damaged tail.
[[noreturn]] void throwInvalidFormat()
{
    throw EDataFileError(EDataFileError::InvalidFormat, invalidFormatText());
}

// Stores the value little-endian whatever the host's byte order is; working on the unsigned value
// keeps the shifts defined for negative numbers.
void putInt32(char *p, qint32 value)
{
    const quint32 v = quint32(value);
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
    p[2] = char((v >> 16) & 0xFF);
    p[3] = char((v >> 24) & 0xFF);
}

// Reads through unsigned char so bytes above 0x7F do not sign-extend before they are combined.
qint32 getInt32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return qint32(quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24));
}

// Stores the IEEE bit pattern, taken with memcpy, little-endian like putInt32.
void putDouble(char *p, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, 8);
    for (int i = 0; i < 8; ++i)
        p[i] = char((bits >> (8 * i)) & 0xFF);
}

double getDouble(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    quint64 bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= quint64(u[i]) << (8 * i);
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

// A name as the file holds it: cut at an embedded zero (the terminator would end it there anyway),
// in the code page.
QByteArray nameBytes(const QString &name)
{
    // indexOf gives -1 when there is no zero, and then the whole name is kept.
    const qsizetype zero = name.indexOf(QChar(0));
    return Windows1252::fromUnicode(zero < 0 ? name : name.left(zero));
}

// Puts a name into its header field, as nameBytes() would; -1 (field untouched beyond maxLength)
// when it is longer than the field holds.
int encodeName(const QString &name, char *field, int maxLength)
{
    // ASCII characters are copied as they are, others go through the code page one by one, and an
    // embedded zero ends the name. The length check comes before each store, so exactly maxLength
    // characters still fit. The caller's zero-filled header supplies the terminator.
    const QChar *chars = name.constData();
    const qsizetype length = name.size();
    int written = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = chars[i].unicode();
        if (c == 0)
            break;
        if (written == maxLength)
            return -1;
        field[written++] = c < 0x80 ? char(c) : char(Windows1252::fromUnicode(chars[i]));
    }
    return written;
}

// Case-insensitive comparison on the code page's bytes: every byte maps to the smallest byte whose
// character folds to the same character, so two names are equal exactly when their characters
// are equal ignoring case.
const std::array<unsigned char, 256> &foldTable()
{
    // Initialized once, on the first call. Byte b maps to the smallest c up to b whose decoded,
    // case-folded text equals b's, so case variants of a letter share one byte and every other
    // byte maps to itself.
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        QString folded[256];
        for (int b = 0; b < 256; ++b) {
            folded[b] = QString(Windows1252::toUnicode(static_cast<unsigned char>(b))).toCaseFolded();
            t[b] = static_cast<unsigned char>(b);
            for (int c = 0; c < b; ++c) {
                if (folded[c] == folded[b]) {
                    t[b] = static_cast<unsigned char>(c);
                    break;
                }
            }
        }
        return t;
    }();
    return table;
}

// Maps each byte through the table; two names match ignoring case exactly when their folded bytes
// are equal.
QByteArray foldedBytes(const char *bytes, qsizetype length)
{
    const auto &table = foldTable();
    QByteArray folded(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        folded[i] = char(table[static_cast<unsigned char>(bytes[i])]);
    return folded;
}

// The comparison key of a name: what the file would hold, folded.
QByteArray foldedName(const QString &name)
{
    // Folding the encoded bytes, not the QString, yields the same key BuildCache derives from the
    // file's fields.
    const QByteArray bytes = nameBytes(name);
    return foldedBytes(bytes.constData(), bytes.size());
}

// The length up to the first zero, or the whole field when it is full and has no terminator.
qsizetype fieldLength(const char *field, int fieldSize)
{
    const void *zero = std::memchr(field, 0, size_t(fieldSize));
    return zero ? static_cast<const char *>(zero) - field : fieldSize;
}

// The wanted name arrives folded, so only the field's bytes go through the table; a different
// length rejects it before the loop.
bool fieldMatches(const char *field, int fieldSize, const QByteArray &folded)
{
    const qsizetype length = fieldLength(field, fieldSize);
    if (length != folded.size())
        return false;
    const auto &table = foldTable();
    for (qsizetype i = 0; i < length; ++i) {
        if (char(table[static_cast<unsigned char>(field[i])]) != folded[i])
            return false;
    }
    return true;
}

QString fieldText(const char *field, int fieldSize)
{
    return Windows1252::toUnicode(field, fieldLength(field, fieldSize));
}

// A zero byte separates section from ident, so ("AB", "C") and ("A", "BC") give different keys.
QByteArray pairKey(const QByteArray &foldedSection, const QByteArray &foldedIdent)
{
    QByteArray key;
    key.reserve(foldedSection.size() + 1 + foldedIdent.size());
    key += foldedSection;
    key += '\0';
    key += foldedIdent;
    return key;
}

// %1 receives the file name and %2 the device's error text.
QString fileErrorText(const QString &format, const QString &fileName, const QFile &file)
{
    return format.arg(fileName, file.errorString());
}

// The container's messages the user may see, registered before the first one is translated.
QString Tr(const QString &text)
{
    // The lambda registers both read error messages on the first call only; the static bool exists
    // just to run it once.
    static const bool registered = [] {
        for (const char *message : {"Die Datei \"%1\" kann nicht gelesen werden: %2",
                                    "Der Datenstrom kann nicht gelesen werden: %1"})
            RegisterString(QString::fromUtf8(message));
        return true;
    }();
    Q_UNUSED(registered);
    return Translate(text);
}

} // namespace

// --- TCustomDataFile --------------------------------------------------------------------------

TCustomDataFile::TCustomDataFile() = default;

TCustomDataFile::TCustomDataFile(QIODevice *stream, bool readOnly, bool gatherWrites)
{
    Attach(stream, readOnly, gatherWrites);
}

TCustomDataFile::~TCustomDataFile() = default;

// Resets the write state: gathered bytes not yet written are dropped, the known size becomes -1
// (unknown until streamSize asks), and the stream is no longer assumed to sit at its end. The
// directory maps are left as they are.
void TCustomDataFile::Attach(QIODevice *stream, bool readOnly, bool gatherWrites)
{
    m_stream = stream;
    m_readOnly = readOnly;
    m_gatherWrites = gatherWrites;
    m_gathered.clear();
    m_size = -1;
    m_atEnd = false;
}

// Copies the whole stream into an owned QBuffer and reattaches to it read-only without gathering.
// Later reads never touch the original device, and ReadBytes can hand out large payloads from this
// buffer without copying. prepareRead flushes pending writes first.
void TCustomDataFile::ReadWhole()
{
    prepareRead();
    QByteArray whole(streamSize(), Qt::Uninitialized);
    if (!m_stream->seek(0))
        throwReadError();
    // A file that shrank meanwhile reads as far as it goes: a cut-short album, not a failing disk.
    const qint64 got = whole.isEmpty() ? 0 : m_stream->read(whole.data(), whole.size());
    if (got < 0)
        throwReadError();
    // Drops the unread tail when fewer bytes arrived than the size promised.
    whole.resize(got);
    m_whole = std::make_unique<QBuffer>();
    m_whole->setData(whole);
    m_whole->open(QIODevice::ReadOnly);
    Attach(m_whole.get(), true, false);
}

// The key is kept as code-page bytes. An empty key makes Decode a no-op and lets plainBytes pass
// payloads through uncopied.
void TCustomDataFile::SetKey(const QString &key)
{
    m_key = key;
    m_keyBytes = Windows1252::fromUnicode(key);
}

// XOR undoes itself, so encoding runs the same pass as decoding.
void TCustomDataFile::Encode(char *buffer, qint64 count)
{
    Decode(buffer, count);
}

// Byte 0 stays as it is, and byte i is XORed with key byte (i - 1) modulo the key length. With a
// 3-byte key, bytes 1, 2, 3 and 4 use key bytes 0, 1, 2 and 0. The cycle restarts with each call,
// so a header and its payload are each scrambled from their own first byte.
void TCustomDataFile::Decode(char *buffer, qint64 count)
{
    const qint64 length = m_keyBytes.size();
    if (length == 0)
        return;
    const char *key = m_keyBytes.constData();
    for (qint64 i = 1; i < count; ++i)
        buffer[i] = char(buffer[i] ^ key[(i - 1) % length]);
}

namespace {
// A part of the bytes that shares their memory instead of copying it. Like any copy of an
// implicitly shared array it holds a reference to all of that memory, which keeps it alive, and a
// change to the part copies it first while others share the memory. Unlike a copy it is not
// followed by a terminating zero. Bytes without memory of their own are copied.
QByteArray sharedPart(const QByteArray &bytes, qsizetype position, qsizetype length)
{
    // data_ptr is Qt's handle on the shared allocation. Moving its begin pointer and size narrows
    // the copy to the window without touching the memory that bytes also references. position plus
    // length must lie inside bytes.
    QByteArray part = bytes;
    QByteArray::DataPointer &data = part.data_ptr();
    if (!data.d_ptr())
        return bytes.mid(position, length);
    data.setBegin(data.data() + position);
    data.size = length;
    return part;
}

// Header layout: a 4-byte kind, the section field, the ident field, and then the 4-byte payload
// size at this offset.
constexpr int kSizeOffset = 4 + TCustomDataFile::SectionFieldSize + TCustomDataFile::IdentFieldSize;
const char *sectionField(const char *raw)
{
    return raw + 4;
}
const char *identField(const char *raw)
{
    return raw + 4 + TCustomDataFile::SectionFieldSize;
}
} // namespace

// Decodes a raw header in place and checks it. A negative size would make a scan step backwards
// or stand still, so it is as bad as a wrong kind.
void TCustomDataFile::decodeRawHeader(char *raw)
{
    Decode(raw, RecordHeaderSize);
    if (getInt32(raw) != RecordKind || getInt32(raw + kSizeOffset) < 0)
        throwInvalidFormat();
}

// raw is decoded in place, so a raw header may go through here only once.
void TCustomDataFile::decodeHeader(char *raw, TDataFileRecordHeader &header)
{
    decodeRawHeader(raw);
    header.Kind = getInt32(raw);
    header.Section = fieldText(sectionField(raw), SectionFieldSize);
    header.Ident = fieldText(identField(raw), IdentFieldSize);
    header.Size = getInt32(raw + kSizeOffset);
}

// The message names the file when SetStreamName gave a name, otherwise the stream in general; the
// cause is the device's own error text.
void TCustomDataFile::throwReadError() const
{
    const QString cause = m_stream->errorString();
    throw EDataFileError(
        EDataFileError::ReadFailed,
        m_streamName.isEmpty()
            ? Tr(QStringLiteral("Der Datenstrom kann nicht gelesen werden: %1")).arg(cause)
            : Tr(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2")).arg(m_streamName, cause));
}

// Reads bytes the stream's size says are there; anything less is the device failing.
void TCustomDataFile::readExactly(char *buffer, qint64 size)
{
    if (m_stream->read(buffer, size) != size)
        throwReadError();
}

// --- writing ------------------------------------------------------------------------------------

void TCustomDataFile::flushGathered()
{
    // The buffer is emptied whether or not the write succeeds. On success the known size grows by
    // the bytes written. On failure the size and end position are forgotten, so the next write
    // asks the device again.
    if (m_gathered.isEmpty())
        return;
    const qint64 written = m_stream->write(m_gathered.constData(), m_gathered.size());
    const qint64 wanted = m_gathered.size();
    m_gathered.resize(0); // keeps the allocation for the next records
    if (written != wanted) {
        m_size = -1;
        m_atEnd = false;
        throw EDataFileError(EDataFileError::WriteFailed, QStringLiteral("Stream-Schreibfehler"));
    }
    m_size += written;
}

// Every read starts here. Pending writes reach the stream first so the read sees them, and m_atEnd
// is cleared because reading moves the position, so the next gathered write seeks to the end
// again.
void TCustomDataFile::prepareRead()
{
    flushGathered();
    m_atEnd = false;
}

qint64 TCustomDataFile::streamSize()
{
    // A file's size costs a system call; while we are the only writer we know it.
    if (m_gatherWrites) {
        // -1 means unknown: the first call asks the device, and later writes keep the value
        // current.
        if (m_size < 0)
            m_size = m_stream->size();
        return m_size;
    }
    return m_stream->size();
}

bool TCustomDataFile::plainBytes() const
{
    // Our own classes keep the base Encode, which changes nothing without a key; a subclass may
    // scramble in its own way, so its payloads are always encoded on a copy.
    if (!m_keyBytes.isEmpty())
        return false;
    // typeid on the dereferenced object gives the most derived type, so any subclass, even one of
    // TDataFile, matches neither.
    const std::type_info &type = typeid(*this);
    return type == typeid(TDataFile) || type == typeid(TMemoryDataFile);
}

// Writes the gathered bytes, then flushes the device as well when it is a file.
void TCustomDataFile::Flush()
{
    flushGathered();
    if (auto *file = qobject_cast<QFileDevice *>(m_stream)) {
        if (!file->flush())
            throw EDataFileError(EDataFileError::WriteFailed, QStringLiteral("Stream-Schreibfehler"));
    }
}

// With gathering, the first write after an attach or a read seeks once to the known end. Small
// pieces then collect in m_gathered, and a large one flushes them and follows directly, so the
// bytes keep their order: a record header is gathered, and a 20 KB payload then flushes it and is
// written behind it. Without gathering, every write seeks to the device's current size first.
void TCustomDataFile::writeRaw(const char *data, qint64 size)
{
    if (size <= 0)
        return;
    if (m_gatherWrites) {
        if (!m_atEnd) {
            if (!m_stream->seek(streamSize())) {
                m_size = -1;
                throw EDataFileError(EDataFileError::WriteFailed, QStringLiteral("Stream-Schreibfehler"));
            }
            m_atEnd = true;
        }
        if (size < kDirectWrite) {
            // Reserved once, up to the largest size the buffer reaches before a flush, so appends
            // do not reallocate.
            if (m_gathered.capacity() < kGatherLimit + kDirectWrite)
                m_gathered.reserve(kGatherLimit + kDirectWrite);
            m_gathered.append(data, size);
            if (m_gathered.size() >= kGatherLimit)
                flushGathered();
            return;
        }
        flushGathered();
        if (m_stream->write(data, size) != size) {
            m_size = -1;
            m_atEnd = false;
            throw EDataFileError(EDataFileError::WriteFailed, QStringLiteral("Stream-Schreibfehler"));
        }
        m_size += size;
        return;
    }
    if (!m_stream->seek(m_stream->size()) || m_stream->write(data, size) != size)
        throw EDataFileError(EDataFileError::WriteFailed, QStringLiteral("Stream-Schreibfehler"));
}

// The magic without its terminating zero, then the format version after MagicSize bytes; the rest
// of the zeroed header stays zero.
void TCustomDataFile::WriteFileHeader()
{
    char header[FileHeaderSize] = {};
    std::memcpy(header, Magic, sizeof(Magic) - 1);
    putInt32(header + MagicSize, FormatVersion);
    writeRaw(header, FileHeaderSize);
}

// Every check runs before anything is written, so a rejected record leaves the stream as it was.
// The header starts zero-filled, which terminates names shorter than their fields. The header is
// encoded as one piece and written before the payload. The result is the payload size.
int TCustomDataFile::WriteBuffer(const QString &section, const QString &ident, qint64 size,
                                 const void *buffer)
{
    if (m_readOnly)
        throw EDataFileError(EDataFileError::ReadOnly, QStringLiteral("Die Datei ist schreibgeschützt"));
    char header[RecordHeaderSize] = {};
    if (encodeName(section, header + 4, MaxSectionLength) < 0)
        throw EDataFileError(EDataFileError::NameTooLong,
                             QStringLiteral("Der Abschnittsname \"%1\" ist länger als %2 Zeichen")
                                 .arg(section)
                                 .arg(MaxSectionLength));
    if (encodeName(ident, header + 4 + SectionFieldSize, MaxIdentLength) < 0)
        throw EDataFileError(
            EDataFileError::NameTooLong,
            QStringLiteral("Der Bezeichner \"%1\" ist länger als %2 Zeichen").arg(ident).arg(MaxIdentLength));
    // The size must fit the header's signed 32-bit field, and a non-empty payload needs a buffer;
    // an empty one may come without one.
    if (size < 0 || size > std::numeric_limits<qint32>::max() || (size > 0 && !buffer))
        throw EDataFileError(EDataFileError::WriteFailed, QStringLiteral("Stream-Schreibfehler"));

    putInt32(header, RecordKind);
    putInt32(header + 4 + SectionFieldSize + IdentFieldSize, qint32(size));
    Encode(header, RecordHeaderSize);

    writeRaw(header, RecordHeaderSize);
    // Without scrambling, the caller's bytes go out uncopied; large ones go straight to the
    // stream.
    if (plainBytes()) {
        writeRaw(static_cast<const char *>(buffer), size);
    } else {
        // The caller's bytes stay as they are: encode a copy.
        QByteArray payload(static_cast<const char *>(buffer), size);
        Encode(payload.data(), size);
        writeRaw(payload.constData(), size);
    }
    return int(size);
}

int TCustomDataFile::WriteBytes(const QString &section, const QString &ident, const QByteArray &bytes)
{
    return WriteBuffer(section, ident, bytes.size(), bytes.constData());
}

// Reads the device from its start and closes it again only if it was closed on entry; a device
// that was already open is left positioned at its end.
int TCustomDataFile::WriteStream(const QString &section, const QString &ident, QIODevice &stream)
{
    const bool wasOpen = stream.isOpen();
    if (!wasOpen && !stream.open(QIODevice::ReadOnly))
        throw EDataFileError(EDataFileError::WriteFailed, QStringLiteral("Stream-Lesefehler"));
    stream.seek(0);
    const QByteArray bytes = stream.readAll();
    if (!wasOpen)
        stream.close();
    return WriteBytes(section, ident, bytes);
}

// Stores the code-page bytes plus a terminating zero, where ReadString cuts; an empty string
// becomes a one-byte record.
void TCustomDataFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    QByteArray bytes = Windows1252::fromUnicode(value);
    bytes.append('\0');
    WriteBytes(section, ident, bytes);
}

void TCustomDataFile::WriteInteger(const QString &section, const QString &ident, qint32 value)
{
    char bytes[4];
    putInt32(bytes, value);
    WriteBuffer(section, ident, 4, bytes);
}

void TCustomDataFile::WriteFloat(const QString &section, const QString &ident, double value)
{
    char bytes[8];
    putDouble(bytes, value);
    WriteBuffer(section, ident, 8, bytes);
}

// Stored as the same 8-byte double as WriteFloat; toDateTime and fromDateTime convert between this
// value and QDateTime.
void TCustomDataFile::WriteDateTime(const QString &section, const QString &ident, TDateTime value)
{
    WriteFloat(section, ident, value);
}

void TCustomDataFile::WriteBool(const QString &section, const QString &ident, bool value)
{
    const char byte = value ? 1 : 0;
    WriteBuffer(section, ident, 1, &byte);
}

// Layout: a charset byte, a 4-byte color, a pitch byte, a 2-byte little-endian size, a style byte,
// then the name from offset 9. The array is 10 bytes longer than the name, so a zero always
// follows it; a 5-byte name gives 15 bytes.
void TCustomDataFile::WriteFont(const QString &section, const QString &ident, const TFontData &font)
{
    const QByteArray name = Windows1252::fromUnicode(font.Name);
    QByteArray bytes(10 + name.size(), '\0');
    char *p = bytes.data();
    p[0] = char(font.Charset);
    putInt32(p + 1, font.Color);
    p[5] = char(font.Pitch);
    p[6] = char(font.Size & 0xFF);
    p[7] = char((font.Size >> 8) & 0xFF);
    p[8] = char(font.Style);
    std::memcpy(p + 9, name.constData(), size_t(name.size()));
    WriteBytes(section, ident, bytes);
}

// --- reading ------------------------------------------------------------------------------------

bool TCustomDataFile::readHeaderAt(qint64 position, TDataFileRecordHeader &header)
{
    prepareRead();
    if (position + RecordHeaderSize > streamSize())
        return false;
    if (!m_stream->seek(position))
        throwReadError();
    char raw[RecordHeaderSize];
    readExactly(raw, RecordHeaderSize);
    decodeHeader(raw, header);
    return true;
}

// Walks from the first record, jumping header to header by each payload size. The first match in
// file order wins, just as BuildCache maps only each first occurrence, so scanning and the
// directory agree. A record's names are converted to text only once it matches.
bool TCustomDataFile::scanFor(const QByteArray &section, const QByteArray &ident, bool anyIdent,
                              TDataFileRecordHeader &header)
{
    prepareRead();
    const qint64 end = streamSize();
    qint64 position = FileHeaderSize;
    char raw[RecordHeaderSize];
    while (position + RecordHeaderSize <= end) {
        if (!m_stream->seek(position))
            throwReadError();
        readExactly(raw, RecordHeaderSize);
        decodeRawHeader(raw);
        if (fieldMatches(sectionField(raw), SectionFieldSize, section) &&
            (anyIdent || fieldMatches(identField(raw), IdentFieldSize, ident))) {
            header.Kind = getInt32(raw);
            header.Section = fieldText(sectionField(raw), SectionFieldSize);
            header.Ident = fieldText(identField(raw), IdentFieldSize);
            header.Size = getInt32(raw + kSizeOffset);
            return true;
        }
        // The size is never negative here, so every step moves forward.
        position += RecordHeaderSize + qint64(getInt32(raw + kSizeOffset));
    }
    return false;
}

bool TCustomDataFile::FindEntry(const QString &section, const QString &ident, TDataFileRecordHeader &header)
{
    // An ident equal to AnyIdent asks for the first record of the section; HasSection relies on
    // this.
    const bool anyIdent = ident == AnyIdent;
    const QByteArray foldedSection = foldedName(section);
    const QByteArray foldedIdent = anyIdent ? QByteArray() : foldedName(ident);
    // Names longer than their fields are never in the file.
    if (foldedSection.size() > MaxSectionLength || foldedIdent.size() > MaxIdentLength)
        return false;

    // An empty cache means no directory has been built, or a container without records, where the
    // scan ends at once.
    if (m_cache.isEmpty())
        return scanFor(foldedSection, foldedIdent, anyIdent, header);

    const auto found = anyIdent ? m_bySection.constFind(foldedSection)
                                : m_byKey.constFind(pairKey(foldedSection, foldedIdent));
    if (found == (anyIdent ? m_bySection.constEnd() : m_byKey.constEnd()))
        return false;
    // The map supplies only the position. The header is read again so its size is current and the
    // stream sits at the payload for readPayload.
    return readHeaderAt(m_cache.at(found.value()).Position, header);
}

// Expects the stream right after the header. A payload cut off by the end of the stream gives what
// remains, and a position past the end gives 0.
qint64 TCustomDataFile::payloadAvailable(const TDataFileRecordHeader &header)
{
    const qint64 left = streamSize() - m_stream->pos();
    return std::clamp<qint64>(left, 0, header.Size);
}

// Reads no more than the buffer holds, and a negative buffer size counts as 0. A shorter buffer
// gets the start of the payload, decoded correctly because the key cycle begins at the payload's
// first byte.
qint64 TCustomDataFile::readPayload(const TDataFileRecordHeader &header, char *buffer, qint64 bufferSize)
{
    const qint64 wanted = std::min(payloadAvailable(header), std::max<qint64>(bufferSize, 0));
    if (wanted == 0)
        return 0;
    readExactly(buffer, wanted);
    Decode(buffer, wanted);
    return wanted;
}

// -1 means no such record; otherwise the number of bytes stored, which may be fewer than the
// payload. A null buffer reads nothing and reports 0 for a record that exists.
int TCustomDataFile::ReadBuffer(const QString &section, const QString &ident, void *buffer, qint64 bufferSize)
{
    TDataFileRecordHeader header;
    if (!FindEntry(section, ident, header))
        return -1;
    return int(readPayload(header, static_cast<char *>(buffer), buffer ? bufferSize : 0));
}

// A large plain payload of a container read whole comes back as a view into that buffer, starting
// at its current position right after the header. Anything else is read and decoded into a new
// array.
QByteArray TCustomDataFile::ReadBytes(const QString &section, const QString &ident, bool *found)
{
    TDataFileRecordHeader header;
    const bool isThere = FindEntry(section, ident, header);
    if (found)
        *found = isThere;
    if (!isThere)
        return QByteArray();
    // Never more than the stream holds, whatever the header claims.
    const qint64 available = payloadAvailable(header);
    if (m_whole && available >= kSharedPayload && plainBytes())
        return sharedPart(m_whole->data(), m_whole->pos(), available);
    QByteArray bytes(available, Qt::Uninitialized);
    bytes.resize(readPayload(header, bytes.data(), bytes.size()));
    // A found but empty record gives an empty array that is not null, unlike the missing case
    // above.
    if (bytes.isNull())
        bytes = QByteArray("", 0);
    return bytes;
}

// Replaces the stream's contents with the payload and rewinds it; -1 when the record is missing.
// Buffers and files are emptied first, and other devices are only rewound and written from their
// start.
int TCustomDataFile::ReadStream(const QString &section, const QString &ident, QIODevice &stream)
{
    bool found = false;
    const QByteArray bytes = ReadBytes(section, ident, &found);
    if (!found)
        return -1;
    if (!stream.isOpen())
        stream.open(QIODevice::ReadWrite);
    if (auto *buffer = qobject_cast<QBuffer *>(&stream)) {
        buffer->buffer().clear();
        buffer->seek(0);
    } else if (auto *file = qobject_cast<QFileDevice *>(&stream)) {
        file->resize(0);
        file->seek(0);
    } else {
        stream.seek(0);
    }
    if (stream.write(bytes) != bytes.size())
        throw EDataFileError(EDataFileError::WriteFailed, QStringLiteral("Stream-Schreibfehler"));
    stream.seek(0);
    return int(bytes.size());
}

// Cuts at the first zero, which WriteString appends; a record without one is taken whole.
QString TCustomDataFile::ReadString(const QString &section, const QString &ident, const QString &defaultValue)
{
    bool found = false;
    const QByteArray bytes = ReadBytes(section, ident, &found);
    if (!found)
        return defaultValue;
    const void *zero = std::memchr(bytes.constData(), 0, size_t(bytes.size()));
    const qsizetype length = zero ? static_cast<const char *>(zero) - bytes.constData() : bytes.size();
    return Windows1252::toUnicode(bytes.constData(), length);
}

// A record shorter than 4 bytes gives the default; a longer one yields its first 4 bytes.
// ReadFloat does the same with 8 and ReadBool with 1.
qint32 TCustomDataFile::ReadInteger(const QString &section, const QString &ident, qint32 defaultValue)
{
    char bytes[4];
    if (ReadBuffer(section, ident, bytes, sizeof bytes) < int(sizeof bytes))
        return defaultValue;
    return getInt32(bytes);
}

double TCustomDataFile::ReadFloat(const QString &section, const QString &ident, double defaultValue)
{
    char bytes[8];
    if (ReadBuffer(section, ident, bytes, sizeof bytes) < int(sizeof bytes))
        return defaultValue;
    return getDouble(bytes);
}

TDateTime TCustomDataFile::ReadDateTime(const QString &section, const QString &ident, TDateTime defaultValue)
{
    return ReadFloat(section, ident, defaultValue);
}

// Any nonzero first byte reads as true.
bool TCustomDataFile::ReadBool(const QString &section, const QString &ident, bool defaultValue)
{
    char byte = 0;
    if (ReadBuffer(section, ident, &byte, 1) < 1)
        return defaultValue;
    return byte != 0;
}

// Needs at least 10 bytes: the fixed fields plus one name byte or terminator. font is untouched
// when this returns false. Style bits other than the four known ones are dropped, and the name
// ends at the first zero or at the record's end.
bool TCustomDataFile::ReadFont(const QString &section, const QString &ident, TFontData &font)
{
    const QByteArray bytes = ReadBytes(section, ident);
    if (bytes.size() <= 9)
        return false;
    const char *p = bytes.constData();
    font.Charset = quint8(p[0]);
    font.Color = getInt32(p + 1);
    font.Pitch = quint8(p[5]);
    font.Size = quint16(quint8(p[6]) | (quint16(quint8(p[7])) << 8));
    font.Style = quint8(p[8]) &
                 (TFontData::fsBold | TFontData::fsItalic | TFontData::fsUnderline | TFontData::fsStrikeOut);
    const char *name = p + 9;
    const qsizetype room = bytes.size() - 9;
    const void *zero = std::memchr(name, 0, size_t(room));
    font.Name = Windows1252::toUnicode(name, zero ? static_cast<const char *>(zero) - name : room);
    return true;
}

// --- directory ----------------------------------------------------------------------------------

void TCustomDataFile::BuildCache()
{
    // Set before the walk, so it stays set even when a malformed header throws partway through.
    m_indexed = true;
    m_cache.clear();
    m_byKey.clear();
    m_bySection.clear();
    prepareRead();

    const qint64 end = streamSize();
    // A container read whole is one block already.
    QByteArray block = m_whole ? m_whole->data() : QByteArray();
    qint64 blockStart = 0;
    qint64 position = FileHeaderSize;
    while (position + RecordHeaderSize <= end) {
        // Headers of small records sit together: read a block and walk it; a header outside the
        // block starts the next one.
        if (position < blockStart || position + RecordHeaderSize > blockStart + block.size()) {
            if (!m_stream->seek(position))
                throwReadError();
            // The last block is shorter: only what remains before the end.
            block.resize(std::min(kCacheBlock, end - position));
            readExactly(block.data(), block.size());
            blockStart = position;
        }
        char raw[RecordHeaderSize];
        std::memcpy(raw, block.constData() + (position - blockStart), RecordHeaderSize);
        TDataFileRecordHeader header;
        decodeHeader(raw, header);

        const qsizetype index = m_cache.size();
        const char *section = sectionField(raw);
        const char *ident = identField(raw);
        const QByteArray foldedSection = foldedBytes(section, fieldLength(section, SectionFieldSize));
        const QByteArray key = pairKey(foldedSection, foldedBytes(ident, fieldLength(ident, IdentFieldSize)));
        // Only the first record of each pair and of each section is mapped, so lookups find the
        // earliest, as scanFor does; later duplicates remain in m_cache.
        if (!m_byKey.contains(key))
            m_byKey.insert(key, index);
        if (!m_bySection.contains(foldedSection))
            m_bySection.insert(foldedSection, index);
        // m_cache lists every record in file order with its position and its names in their
        // original case; the maps hold indexes into it.
        m_cache.append(TDataFileCacheItem{position, std::move(header.Section), std::move(header.Ident)});
        position += RecordHeaderSize + qint64(header.Size);
    }
}

// True when the records do not end exactly at the stream's end: a partial header at the tail, a
// payload running past the end, or bytes after the last record. A file holding only its header
// gives false. Without the directory it walks every entry, and a malformed header counts as cut
// short.
bool TCustomDataFile::CutShort()
{
    qint64 end = FileHeaderSize;
    TDataFileRecordHeader header;
    if (m_indexed) {
        if (!m_cache.isEmpty() && readHeaderAt(m_cache.constLast().Position, header))
            end = m_cache.constLast().Position + RecordHeaderSize + header.Size;
    } else {
        bool complete = true;
        const QList<TDataFileCacheItem> entries = ListEntries(&complete);
        if (!complete)
            return true;
        if (!entries.isEmpty() && readHeaderAt(entries.constLast().Position, header))
            end = entries.constLast().Position + RecordHeaderSize + header.Size;
    }
    return end != streamSize();
}

bool TCustomDataFile::HasSection(const QString &section)
{
    TDataFileRecordHeader header;
    return FindEntry(section, AnyIdent, header);
}

// Uses the directory once it is built; otherwise it walks the headers, counting only those before
// any malformed one.
qsizetype TCustomDataFile::RecordCount()
{
    if (m_indexed)
        return m_cache.size();
    bool complete = true;
    return ListEntries(&complete).size();
}

// Draws from one of two allowances, chosen by whether the file has the item's section. A draw from
// an empty allowance sets m_exhausted and takes nothing; otherwise it uses up one unit.
bool TItemBudget::Take(const QString &itemSection)
{
    qint64 &left = m_file.HasSection(itemSection) ? m_records : m_withoutRecords;
    if (left <= 0) {
        m_exhausted = true;
        return false;
    }
    --left;
    return true;
}

// Like BuildCache but without maps or blocks: one readHeaderAt per record. With complete given, a
// malformed header ends the list early and clears *complete; without it that error propagates.
// Read errors propagate in both cases.
QList<TDataFileCacheItem> TCustomDataFile::ListEntries(bool *complete)
{
    prepareRead();
    if (complete)
        *complete = true;
    QList<TDataFileCacheItem> entries;
    const qint64 end = streamSize();
    qint64 position = FileHeaderSize;
    TDataFileRecordHeader header;
    while (position + RecordHeaderSize <= end) {
        try {
            if (!readHeaderAt(position, header))
                break;
        } catch (const EDataFileError &error) {
            if (!complete || error.kind() != EDataFileError::InvalidFormat)
                throw;
            *complete = false;
            break;
        }
        entries.append(TDataFileCacheItem{position, header.Section, header.Ident});
        position += RecordHeaderSize + qint64(header.Size);
    }
    return entries;
}

// --- date and time ------------------------------------------------------------------------------

namespace {
// Day zero of the stored day count: 1.0 is 31 December 1899 and 2.5 is noon on 1 January 1900.
const QDate kDateTimeBase(1899, 12, 30);
constexpr double kMsecsPerDay = 86400000.0;
} // namespace

// Whole days from the base plus the time of day as a fraction. Before the base the fraction is
// subtracted, so 29 December 1899 at 06:00 becomes -1 - 0.25 = -1.25. An invalid QDateTime stores
// 0.0, the base itself.
TDateTime TCustomDataFile::toDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return 0.0;
    const double days = double(kDateTimeBase.daysTo(value.date()));
    const double fraction = value.time().msecsSinceStartOfDay() / kMsecsPerDay;
    // Before the base day the whole days count backwards but the time of day still adds up.
    return days >= 0 ? days + fraction : days - fraction;
}

// Reverses toDateTime's sign rule: the whole days and the magnitude of the fraction are taken
// apart, so -1.25 gives day -1 and 06:00.
QDateTime TCustomDataFile::fromDateTime(TDateTime value)
{
    // About ±8000 years around the base: beyond that no calendar date is meant.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        return QDateTime();
    const double whole = std::trunc(value);
    qint64 msecs = qint64(std::llround(std::fabs(value - whole) * kMsecsPerDay));
    qint64 days = qint64(whole);
    // Rounding can produce a full day of milliseconds, as for 0.9999999999; that carries into the
    // next day away from zero and leaves midnight.
    if (msecs >= qint64(kMsecsPerDay)) {
        msecs -= qint64(kMsecsPerDay);
        days += value >= 0 ? 1 : -1;
    }
    return QDateTime(kDateTimeBase.addDays(days), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

// --- TDataFile ----------------------------------------------------------------------------------

TDataFile::TDataFile(const QString &fileName, Access access)
    : TDataFile(fileName, std::make_unique<QFile>(), access)
{
}

TDataFile::TDataFile(const QString &fileName, std::unique_ptr<QFile> file, Access access)
    : m_fileName(fileName)
{
    // With a name set, read errors name the file.
    SetStreamName(fileName);
    open(std::move(file), access);
}

// A null file pointer gets a new QFile. An existing file, or any ReadExisting request, is opened
// and indexed; a ReadExisting request for a missing file throws from openExisting. Otherwise a new
// file is created and receives its file header, and no directory is built for it.
void TDataFile::open(std::unique_ptr<QFile> file, Access access)
{
    if (!file)
        file = std::make_unique<QFile>();
    file->setFileName(m_fileName);
    if (access == ReadExisting || QFile::exists(m_fileName)) {
        openExisting(*file, access);
        m_file = std::move(file);
        // Read-only when openExisting fell back to read-only access; gathering lets streamSize
        // track the size itself.
        Attach(m_file.get(), !m_file->isWritable(), true);
        if (access == ReadExisting) {
            // From here on reads use the in-memory copy, so the file can be closed, and BuildCache
            // below walks the copy.
            ReadWhole();
            m_file->close();
        }
        BuildCache();
        return;
    }
    // Unbuffered: a lookup is one seek and one header read, and we gather our own writes.
    if (!file->open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        throw EDataFileError(
            EDataFileError::OpenFailed,
            fileErrorText(QStringLiteral("Datei \"%1\" kann nicht erstellt werden. %2"), m_fileName, *file));
    m_file = std::move(file);
    Attach(m_file.get(), false, true);
    // The header is gathered; it reaches the disk with the next flush, the next read or the
    // destructor.
    WriteFileHeader();
}

// Opens for writing only where that may succeed and is wanted; a file we may read but not write
// (someone else's, on a read-only mount) opens read-only.
void TDataFile::openExisting(QFile &file, Access access)
{
    // Only OpenOrCreate may write, and only when the owner's write permission bit is set.
    const bool mayWrite =
        access == OpenOrCreate && (QFile::permissions(m_fileName) & QFileDevice::WriteOwner);
    if (mayWrite && file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return;
    // Clears the error from a failed read-write attempt, so a failing read-only open reports its
    // own cause.
    file.unsetError();
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw EDataFileError(
            EDataFileError::OpenFailed,
            fileErrorText(QStringLiteral("Datei \"%1\" kann nicht geöffnet werden. %2"), m_fileName, file));
}

TDataFile::~TDataFile()
{
    try {
        // Gathered writes reach the file here at the latest.
        Flush();
    } catch (const EError &) {
        // Nobody is left to tell; a caller that cares has called Flush() itself.
    }
}

// --- TMemoryDataFile ----------------------------------------------------------------------------

TMemoryDataFile::TMemoryDataFile(QIODevice *stream, bool gatherWrites)
{
    // A closed stream is opened read-write, falling back to read-only; a stream that is already
    // open keeps its mode. A writable, empty stream receives a file header; any other stream is
    // used as it is. No directory is built here, so lookups scan until BuildCache runs.
    if (!stream)
        throw EDataFileError(EDataFileError::OpenFailed, QStringLiteral("Kein Datenstrom"));
    if (!stream->isOpen() && !stream->open(QIODevice::ReadWrite))
        stream->open(QIODevice::ReadOnly);
    const bool writable = stream->isWritable();
    Attach(stream, !writable, gatherWrites);
    if (writable && stream->size() == 0)
        WriteFileHeader();
}

TMemoryDataFile::~TMemoryDataFile()
{
    try {
        // Gathered writes reach the stream here at the latest.
        Flush();
    } catch (const EError &) {
        // As for files: a caller that gathered writes and cares has called Flush() itself.
    }
}
