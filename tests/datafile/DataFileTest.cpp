/*
 * Checks the record container in its two forms against bytes built by hand: TDataFile over a file
 * on disk, and TMemoryDataFile over any QIODevice. The helpers build the 20-byte file header and
 * each record, so a test can state exactly what lies on disk. Each record is a little-endian kind,
 * a section padded to 128 bytes, an ident padded to 32, a little-endian payload size, then the
 * payload. Most tests make the same calls through both forms and expect the same bytes and
 * answers. Others swap in QIODevice subclasses that count reads, refuse bytes or fail, to see how
 * the containers react.
 */
#include "datafile/DataFile.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Raw bytes of a container, built by hand so that the tests can say exactly what is on disk.
QByteArray fileHeader(const QByteArray &first20 = QByteArray())
{
    // A header passed in is padded with zeros or cut to exactly 20 bytes, so a test can put any
    // bytes where the container's header sits.
    if (!first20.isEmpty())
        return first20.leftJustified(20, '\0', true);
    // The default header is the text padded with zeros to 16 bytes, then the little-endian integer
    // 1, which makes 20 bytes. Every file the containers create is expected to start with these
    // bytes.
    QByteArray header("ZQ DataFile");
    header = header.leftJustified(16, '\0');
    header.append("\x01\x00\x00\x00", 4);
    return header;
}

QByteArray int32Bytes(qint32 value)
{
    QByteArray bytes(4, '\0');
    // Writes the least significant byte first, so 0x01020304 becomes 04 03 02 01. Because the
    // shift works on the unsigned form, -1 becomes four 0xFF bytes.
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((quint32(value) >> (8 * i)) & 0xFF);
    return bytes;
}

// The header of one record is a 4-byte kind, a 128-byte section, a 32-byte ident and a 4-byte
// size, 168 bytes in all, so a lone integer record grows a stream by 168 + 4 bytes. Names longer
// than their field are cut. The size argument lets a test claim a payload length that differs from
// the bytes actually appended.
QByteArray record(const QByteArray &section, const QByteArray &ident, const QByteArray &payload,
                  qint32 kind = 1, std::optional<qint32> size = std::nullopt)
{
    QByteArray bytes = int32Bytes(kind);
    bytes += section.leftJustified(128, '\0', true);
    bytes += ident.leftJustified(32, '\0', true);
    bytes += int32Bytes(size.value_or(qint32(payload.size())));
    bytes += payload;
    return bytes;
}

// Decodes the literal as UTF-8, so the tests can spell non-ASCII names with universal character
// escapes.
QString latin(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A file that counts how often and how much the container reads from it.
class CountingFile : public QFile
{
public:
    int reads = 0;
    qint64 bytesAsked = 0;

protected:
    // Counts only the calls that reach the device level, with the size each one asked for. The
    // lookup test compares these totals against a single header read.
    qint64 readData(char *data, qint64 maxSize) override
    {
        ++reads;
        bytesAsked += maxSize;
        return QFile::readData(data, maxSize);
    }
};

// Each test gets its own temporary directory. path() names a file in it, and writeFile and
// fileBytes put raw bytes there or read them back; a file that cannot be opened reads as empty.
class DataFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path(const QString &name = QStringLiteral("album.pmp")) const { return dir.filePath(name); }
    void writeFile(const QString &fileName, const QByteArray &bytes) const
    {
        QFile file(fileName);
        // ASSERT_TRUE only returns from this helper, so after a failed open the calling test
        // carries on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QByteArray fileBytes(const QString &fileName) const
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

// --- layout -------------------------------------------------------------------------------------

TEST_F(DataFileTest, NewFileHoldsTheHeaderAndEveryReadReturnsItsDefault)
{
    {
        // A new file exists from construction on. Nothing is written here, so the file must hold
        // only the header when the scope closes, and every typed read of an absent key returns the
        // caller's default.
        TDataFile file(path());
        EXPECT_FALSE(file.ReadOnly());
        EXPECT_EQ(file.ReadInteger("Doc", "Width", 7), 7);
        EXPECT_EQ(file.ReadFloat("Doc", "Width", 1.5), 1.5);
        EXPECT_EQ(file.ReadDateTime("Doc", "Width", 2.5), 2.5);
        EXPECT_TRUE(file.ReadBool("Doc", "Width", true));
        EXPECT_EQ(file.ReadString("Doc", "Width", "x"), "x");
        // ReadBuffer reports -1 for an absent record, unlike the 0 it returns for a null or
        // negative buffer, so callers can tell a missing record from an empty one.
        EXPECT_EQ(file.ReadBuffer("Doc", "Width", nullptr, 0), -1);
        TFontData font;
        font.Name = "Courier";
        // ReadFont returns false for an absent key and leaves the font it was passed untouched.
        EXPECT_FALSE(file.ReadFont("Doc", "Width", font));
        EXPECT_EQ(font.Name, "Courier");
    }
    // The bytes are compared only after the scope ends, once the container has been destroyed.
    EXPECT_EQ(fileBytes(path()), fileHeader());
}

TEST_F(DataFileTest, RecordsAreWrittenInTheDocumentedLayout)
{
    {
        TDataFile file(path());
        // Expected on disk as 04 03 02 01.
        file.WriteInteger("Doc", "Width", 0x01020304);
        file.WriteString(latin("Grö\u00DFe"), latin("T\u00FCr"), latin("\u20AC 5"));
    }
    // Names and strings are stored one byte per character: ö, ß and ü as F6, DF and FC, and € as
    // 80. A string payload ends with a zero byte, so "€ 5" takes 4 bytes.
    const QByteArray expected = fileHeader() + record("Doc", "Width", "\x04\x03\x02\x01") +
                                record("Gr\xF6\xDF"
                                       "e",
                                       "T\xFCr", QByteArray("\x80 5\0", 4));
    EXPECT_EQ(fileBytes(path()), expected);
}

// --- typed round trips ----------------------------------------------------------------------------

TEST_F(DataFileTest, TypedValuesRoundTripInMemoryAndOnDisk)
{
    // Every field differs from a default TFontData, so a round trip that drops any one of them
    // fails the comparison.
    TFontData font;
    font.Name = latin("Tim\u00E9s");
    font.Size = 300;
    font.Style = TFontData::fsBold | TFontData::fsStrikeOut;
    font.Color = TFontData::clWindowText;
    font.Charset = 238;
    font.Pitch = TFontData::fpFixed;

    // Each case writes one record, reads it back, and gives the payload size its record header
    // must show.
    struct Case {
        const char *name;
        std::function<void(TCustomDataFile &)> write;
        std::function<void(TCustomDataFile &)> check;
        qint32 payloadSize;
    };
    // Sizes follow the stored form: integer 4, float and datetime 8, bool 1, buffers and streams
    // their own length. Strings take their characters plus a terminating zero: "abc" is 4, the
    // nine-character quoted text is 10 and the empty string is 1. The font takes ten bytes beyond
    // its five-character name.
    const Case cases[] = {
        {"integer", [](TCustomDataFile &f) { f.WriteInteger("S", "I", -123456789); },
         [](TCustomDataFile &f) { EXPECT_EQ(f.ReadInteger("S", "I", 0), -123456789); }, 4},
        {"float", [](TCustomDataFile &f) { f.WriteFloat("S", "I", -0.1); },
         [](TCustomDataFile &f) { EXPECT_EQ(f.ReadFloat("S", "I", 0), -0.1); }, 8},
        {"datetime", [](TCustomDataFile &f) { f.WriteDateTime("S", "I", 45000.75); },
         [](TCustomDataFile &f) { EXPECT_EQ(f.ReadDateTime("S", "I", 0), 45000.75); }, 8},
        {"bool", [](TCustomDataFile &f) { f.WriteBool("S", "I", true); },
         [](TCustomDataFile &f) { EXPECT_TRUE(f.ReadBool("S", "I", false)); }, 1},
        {"string", [](TCustomDataFile &f) { f.WriteString("S", "I", "abc"); },
         [](TCustomDataFile &f) { EXPECT_EQ(f.ReadString("S", "I", "?"), "abc"); }, 4},
        {"code page string",
         [](TCustomDataFile &f) { f.WriteString("S", "I", latin("\u201Equote\u201C \u00E4")); },
         [](TCustomDataFile &f) {
             EXPECT_EQ(f.ReadString("S", "I", "?"), latin("\u201Equote\u201C \u00E4"));
         },
         10},
        {"empty string", [](TCustomDataFile &f) { f.WriteString("S", "I", ""); },
         [](TCustomDataFile &f) { EXPECT_EQ(f.ReadString("S", "I", "?"), ""); }, 1},
        {"font", [&](TCustomDataFile &f) { f.WriteFont("S", "I", font); },
         [&](TCustomDataFile &f) {
             TFontData read;
             EXPECT_TRUE(f.ReadFont("S", "I", read));
             EXPECT_EQ(read, font);
         },
         10 + 5},
        {"buffer", [](TCustomDataFile &f) { f.WriteBuffer("S", "I", 3, "\0\1\2"); },
         [](TCustomDataFile &f) {
             char bytes[3] = {9, 9, 9};
             EXPECT_EQ(f.ReadBuffer("S", "I", bytes, 3), 3);
             EXPECT_EQ(QByteArray(bytes, 3), QByteArray("\0\1\2", 3));
         },
         3},
        {"stream",
         [](TCustomDataFile &f) {
             QBuffer source;
             source.setData(QByteArray(100000, 'p'));
             source.open(QIODevice::ReadOnly);
             source.seek(500); // written from position 0 all the same
             // WriteStream returns the bytes it took, which is the whole device and not only what
             // lay after the position.
             EXPECT_EQ(f.WriteStream("S", "I", source), 100000);
         },
         [](TCustomDataFile &f) {
             QBuffer target;
             target.setData("old content that is longer");
             target.open(QIODevice::ReadWrite);
             target.seek(5);
             EXPECT_EQ(f.ReadStream("S", "I", target), 100000);
             // ReadStream replaces the target's content whole rather than writing from position 5,
             // and it leaves the position at 0.
             EXPECT_EQ(target.pos(), 0);
             EXPECT_EQ(target.data(), QByteArray(100000, 'p'));
         },
         100000},
    };
    // Every case runs twice. First through a disk file, reopened so that the check goes through
    // its index. Then through a memory container, whose stream must end up holding exactly the
    // disk file's bytes.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString fileName = path(QString::fromLatin1(c.name) + ".pmp");
        {
            TDataFile file(fileName);
            c.write(file);
        }
        TDataFile disk(fileName);
        // The reopened file indexes its records at construction; exactly one entry shows that the
        // write added a single record.
        ASSERT_EQ(disk.Cache().size(), 1);
        c.check(disk);
        TDataFileRecordHeader header;
        ASSERT_TRUE(disk.FindEntry("S", "I", header));
        EXPECT_EQ(header.Size, c.payloadSize);

        QBuffer stream;
        {
            TMemoryDataFile memory(&stream);
            c.write(memory);
        }
        // Both containers must produce byte-identical output for the same calls.
        EXPECT_EQ(stream.data(), fileBytes(fileName));
        // Rewinds the stream before a second container reads it.
        stream.seek(0);
        TMemoryDataFile memory(&stream);
        c.check(memory);
    }
}

TEST_F(DataFileTest, DateTimeConvertsToDaysSinceTheEndOf1899)
{
    // Days count from 1899-12-30 at midnight, with the time of day as the fraction, so 1900-01-01
    // 18:00 is 2 days plus 0.75. Before that date the fraction still adds to the magnitude:
    // 1899-12-29 06:00 is -1.25, not -0.75.
    const struct {
        QDateTime when;
        double days;
    } cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {QDateTime(QDate(1900, 1, 1), QTime(18, 0)), 2.75},
        {QDateTime(QDate(2024, 2, 29), QTime(6, 0)), 45351.25},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
    };
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(TCustomDataFile::toDateTime(c.when), c.days) << c.when.toString().toStdString();
        EXPECT_EQ(TCustomDataFile::fromDateTime(c.days), c.when) << c.days;
    }
    // A NaN, or a day count too large for a QDateTime, must give an invalid QDateTime.
    EXPECT_FALSE(TCustomDataFile::fromDateTime(std::numeric_limits<double>::quiet_NaN()).isValid());
    EXPECT_FALSE(TCustomDataFile::fromDateTime(1e300).isValid());
}

// --- keys ---------------------------------------------------------------------------------------

TEST_F(DataFileTest, KeysAreFoundCaseInsensitivelyAndTheFirstRecordWins)
{
    // Width is written twice so that the cases can show the earlier record shadowing the later
    // one.
    auto fill = [](TCustomDataFile &f) {
        f.WriteInteger("Doc", "Width", 1);
        f.WriteInteger("Doc", "Width", 2);
        f.WriteInteger(latin("\u00C4rger/Seite0"), latin("H\u00F6he"), 3);
        f.WriteInteger("Doc/Pages", "Anzahl", 4);
        f.WriteInteger("Doc", "Height", 5);
    };
    // Matching ignores case, even for non-ASCII letters, but compares whole names, so a trailing
    // slash, a shorter ident or a shorter section all miss.
    const struct {
        QString section, ident;
        qint32 expected;
    } cases[] = {
        {"Doc", "Width", 1},        {"DOC", "WIDTH", 1},
        {"doc", "width", 1},        {latin("\u00E4RGER/seite0"), latin("H\u00D6HE"), 3},
        {"doc/pages", "anzahl", 4}, {"Doc", "Height", 5},
        {"Doc/", "Width", -1},      {"Doc", "Widt", -1},
        {"Do", "Width", -1},        {"Doc", "$$test", 1},  // the wildcard: the section's first record
        {"DOC/PAGES", "$$test", 4}, {"Doc", "$$TEST", -1}, // the wildcard itself is case-sensitive
        {"Nowhere", "$$test", -1},
    };
    // The same records go into a memory container and a disk file, and both must answer every case
    // alike.
    QBuffer stream;
    TMemoryDataFile memory(&stream);
    fill(memory);
    {
        TDataFile file(path());
        fill(file);
    }
    TDataFile disk(path());
    for (const auto &c : cases) {
        SCOPED_TRACE((c.section + "/" + c.ident).toStdString());
        EXPECT_EQ(memory.ReadInteger(c.section, c.ident, -1), c.expected);
        EXPECT_EQ(disk.ReadInteger(c.section, c.ident, -1), c.expected);
    }
}

TEST_F(DataFileTest, OverlongNamesAreRefusedAndTheLimitsFit)
{
    QBuffer stream;
    TMemoryDataFile memory(&stream);
    // 127 and 31 characters are one less than the 128-byte and 32-byte fields, and must still be
    // accepted.
    const QString section127(127, 'S'), ident31(31, 'i');
    memory.WriteInteger(section127, ident31, 42);
    EXPECT_EQ(memory.ReadInteger(section127, ident31, 0), 42);
    const qint64 size = stream.size();

    const struct {
        QString section, ident;
    } cases[] = {{QString(128, 'S'), "x"}, {"x", QString(32, 'i')}, {QString(500, 'S'), QString(500, 'i')}};
    // Each overlong write must throw NameTooLong before touching the stream, which the final size
    // check proves. Reading under the same name gives only the default.
    for (const auto &c : cases) {
        try {
            memory.WriteInteger(c.section, c.ident, 1);
            ADD_FAILURE() << "an overlong name was written";
        } catch (const EDataFileError &e) {
            EXPECT_EQ(e.kind(), EDataFileError::NameTooLong);
        }
        EXPECT_EQ(memory.ReadInteger(c.section, c.ident, -1), -1);
    }
    EXPECT_EQ(stream.size(), size);
}

// --- read-only ----------------------------------------------------------------------------------

TEST_F(DataFileTest, AReadOnlyFileOpensAndRefusesEveryWrite)
{
    {
        // Writes a record first, so that the read-only file has something to read.
        TDataFile file(path());
        file.WriteString("Doc", "Name", "Album");
    }
    const QByteArray before = fileBytes(path());
    // With the write permission removed, the container must open the file read-only instead of
    // failing.
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::ReadGroup));

    TDataFile file(path());
    EXPECT_TRUE(file.ReadOnly());
    EXPECT_EQ(file.ReadString("Doc", "Name", ""), "Album");
    // Every kind of write, even an empty buffer, must be refused with the ReadOnly kind and its
    // German message.
    const std::function<void()> writes[] = {
        [&] { file.WriteInteger("Doc", "I", 1); },
        [&] { file.WriteString("Doc", "S", "s"); },
        [&] { file.WriteBuffer("Doc", "B", 0, nullptr); },
        [&] { file.WriteFont("Doc", "F", TFontData()); },
    };
    for (const auto &write : writes) {
        try {
            write();
            ADD_FAILURE() << "a read-only file was written";
        } catch (const EDataFileError &e) {
            EXPECT_EQ(e.kind(), EDataFileError::ReadOnly);
            EXPECT_EQ(e.message(), latin("Die Datei ist schreibgesch\u00FCtzt"));
        }
    }
    // The refused writes leave the bytes exactly as they were.
    EXPECT_EQ(fileBytes(path()), before);
    // Gives the owner write permission back.
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Whether a memory container is read-only follows from the open mode of the stream it is given.
TEST_F(DataFileTest, AMemoryContainerOnAReadOnlyStreamIsReadOnly)
{
    QBuffer source;
    {
        TMemoryDataFile writer(&source);
        writer.WriteInteger("A", "B", 9);
    }
    QBuffer stream;
    stream.setData(source.data());
    stream.open(QIODevice::ReadOnly);
    TMemoryDataFile memory(&stream);
    EXPECT_TRUE(memory.ReadOnly());
    EXPECT_EQ(memory.ReadInteger("A", "B", 0), 9);
    EXPECT_THROW(memory.WriteInteger("A", "C", 1), EDataFileError);
}

// --- cut-short records --------------------------------------------------------------------------

TEST_F(DataFileTest, ShortPayloadsFallBackToTheDefaults)
{
    // Each payload is too short or oddly sized for its type, so each read shows how that type
    // treats such bytes.
    const QByteArray bytes = fileHeader() + record("S", "Int1", "\x05") + record("S", "Float4", "abcd") +
                             record("S", "BoolEmpty", "") + record("S", "BoolTwo", QByteArray("\0\1", 2)) +
                             record("S", "Font9", QByteArray(9, '\1')) + record("S", "StrNoZero", "xyz") +
                             record("S", "StrEmpty", "") +
                             record("S", "IntLong", QByteArray("\x01\0\0\0\xFF\xFF", 6)) +
                             record("S", "BoolOdd", "\x7F");
    QBuffer stream;
    stream.setData(bytes);
    stream.open(QIODevice::ReadOnly);
    TMemoryDataFile f(&stream);

    // Integers need 4 bytes. One byte gives the default, while six bytes read the first four, here
    // 1.
    EXPECT_EQ(f.ReadInteger("S", "Int1", -1), -1);
    EXPECT_EQ(f.ReadInteger("S", "IntLong", -1), 1);
    // Floats and datetimes need 8 bytes, so 4 bytes give the default.
    EXPECT_EQ(f.ReadFloat("S", "Float4", -1.0), -1.0);
    EXPECT_EQ(f.ReadDateTime("S", "Float4", -2.0), -2.0);
    // An empty bool payload gives the default. A longer one is judged by its first byte: zero is
    // false, and any other value, 0x7F here, is true.
    EXPECT_TRUE(f.ReadBool("S", "BoolEmpty", true));
    EXPECT_FALSE(f.ReadBool("S", "BoolTwo", true));
    EXPECT_TRUE(f.ReadBool("S", "BoolOdd", false));
    // A string without a terminating zero still reads its bytes, and an empty payload reads as an
    // empty string rather than the default.
    EXPECT_EQ(f.ReadString("S", "StrNoZero", "?"), "xyz");
    EXPECT_EQ(f.ReadString("S", "StrEmpty", "?"), "");
    TFontData font;
    const TFontData before = font;
    // Nine bytes are too few for a font, so the read fails and the font keeps its old values.
    EXPECT_FALSE(f.ReadFont("S", "Font9", font));
    EXPECT_EQ(font, before);
}

TEST_F(DataFileTest, APayloadCutByTheEndOfTheStreamReadsWhatIsThere)
{
    // Each record claims more payload than the stream holds, up to the largest qint32, so every
    // read must stop at the end of the data.
    const struct {
        const char *name;
        qint32 claimed;
        QByteArray present;
    } cases[] = {
        {"two of four", 4, "ab"},
        {"nothing of eight", 8, ""},
        {"huge claim", std::numeric_limits<qint32>::max(), "xyz"},
        {"large, half of it there", 400 * 1024, QByteArray(200 * 1024, 'p')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = fileHeader() + record("S", "I", c.present, 1, c.claimed);
        QBuffer stream;
        stream.setData(bytes);
        stream.open(QIODevice::ReadWrite);
        TMemoryDataFile memory(&stream);
        writeFile(path(), bytes);
        TDataFile disk(path());
        // Three containers read the same bytes: a memory container, a file opened as usual, and
        // one opened with ReadExisting.
        TDataFile loaded(path(), TDataFile::ReadExisting);
        for (TCustomDataFile *f :
             {static_cast<TCustomDataFile *>(&memory), static_cast<TCustomDataFile *>(&disk),
              static_cast<TCustomDataFile *>(&loaded)}) {
            char buffer[16] = {};
            // ReadBuffer copies at most the caller's 16 bytes, and at most the bytes that are
            // present.
            EXPECT_EQ(f->ReadBuffer("S", "I", buffer, sizeof buffer),
                      std::min<qsizetype>(c.present.size(), 16));
            EXPECT_EQ(f->ReadBytes("S", "I"), c.present);
            // The integer is checked only when fewer than 4 bytes exist, since only then must it
            // give the default.
            if (c.present.size() < 4) {
                EXPECT_EQ(f->ReadInteger("S", "I", -7), -7);
            }
            QBuffer target;
            EXPECT_EQ(f->ReadStream("S", "I", target), c.present.size());
            EXPECT_EQ(target.data(), c.present);
            // Looking up another key must not throw: a cut-short last record ends the scan
            // quietly.
            EXPECT_EQ(f->ReadInteger("S", "Other", -1), -1);
        }
        EXPECT_EQ(stream.size(), bytes.size()); // reading never grew the stream
    }
}

TEST_F(DataFileTest, ReadBufferNeverWritesPastTheCallersBuffer)
{
    QBuffer stream;
    TMemoryDataFile f(&stream);
    f.WriteBytes("S", "I", QByteArray(100, 'x'));
    char buffer[20];
    std::memset(buffer, '#', sizeof buffer);
    // A 10-byte read of a 100-byte record must leave the ten # bytes after the limit untouched.
    EXPECT_EQ(f.ReadBuffer("S", "I", buffer, 10), 10);
    EXPECT_EQ(QByteArray(buffer, 20), QByteArray(10, 'x') + QByteArray(10, '#'));
    // A null buffer or a negative length copies nothing and returns 0, even though the record
    // exists.
    EXPECT_EQ(f.ReadBuffer("S", "I", nullptr, 50), 0);
    EXPECT_EQ(f.ReadBuffer("S", "I", buffer, -5), 0);
}

TEST_F(DataFileTest, ReadStreamLeavesAnAbsentRecordsTargetAlone)
{
    QBuffer stream;
    TMemoryDataFile f(&stream);
    QBuffer target;
    target.setData("keep");
    target.open(QIODevice::ReadWrite);
    target.seek(2);
    // An absent record returns -1, and the target's content and position stay as they were.
    EXPECT_EQ(f.ReadStream("S", "I", target), -1);
    EXPECT_EQ(target.data(), "keep");
    EXPECT_EQ(target.pos(), 2);
}

// --- bad headers --------------------------------------------------------------------------------

TEST_F(DataFileTest, BadRecordHeadersAreFormatErrors)
{
    // Each case puts one bad header between two good records. The disk file scans everything at
    // construction and so fails to open. The memory container fails only once its scan reaches the
    // bad header.
    const QByteArray good = record("A", "First", int32Bytes(1));
    const struct {
        const char *name;
        QByteArray bad;
    } cases[] = {
        {"kind 2", record("B", "Bad", int32Bytes(2), 2)},
        {"kind 0", record("B", "Bad", int32Bytes(2), 0)},
        {"negative size", record("B", "Bad", int32Bytes(2), 1, -1)},
        {"most negative size", record("B", "Bad", int32Bytes(2), 1, std::numeric_limits<qint32>::min())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = fileHeader() + good + c.bad + record("C", "Last", int32Bytes(3));
        writeFile(path(), bytes);
        try {
            // The disk constructor itself throws, with the English message.
            TDataFile disk(path());
            ADD_FAILURE() << "opened";
        } catch (const EDataFileError &e) {
            EXPECT_EQ(e.kind(), EDataFileError::InvalidFormat);
            EXPECT_EQ(e.message(), "Invalid file format.");
        }
        QBuffer stream;
        stream.setData(bytes);
        stream.open(QIODevice::ReadOnly);
        TMemoryDataFile memory(&stream);
        EXPECT_EQ(memory.ReadInteger("A", "First", 0), 1); // found before the bad record
        EXPECT_THROW(memory.ReadInteger("C", "Last", 0), EDataFileError);
        // Finding that a key is missing means scanning past the bad record, so the lookup throws
        // instead of returning the default.
        EXPECT_THROW(memory.ReadInteger("Missing", "X", 0), EDataFileError);
        EXPECT_THROW(memory.ListEntries(), EDataFileError);
    }
}

TEST_F(DataFileTest, TheFirst20BytesAreNeverCheckedAndATrailingFragmentEndsTheRecords)
{
    // A tail shorter than the 168-byte record header ends the list without error. That holds even
    // for 167 bytes, whose kind would read as 0x01010101 and not 1. Seven bytes, fewer than the
    // file header itself, give zero records.
    const struct {
        const char *name;
        QByteArray bytes;
        int records;
    } cases[] = {
        {"garbage header", fileHeader("not a data file at all") + record("A", "B", int32Bytes(5)), 1},
        {"zero header", QByteArray(20, '\0') + record("A", "B", int32Bytes(5)), 1},
        {"fragment after", fileHeader() + record("A", "B", int32Bytes(5)) + QByteArray(167, '\1'), 1},
        {"only a fragment", fileHeader() + QByteArray(100, '\1'), 0},
        {"shorter than a header", QByteArray(7, 'z'), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path(), c.bytes);
        TDataFile disk(path());
        EXPECT_EQ(disk.Cache().size(), c.records);
        QBuffer stream;
        stream.setData(c.bytes);
        stream.open(QIODevice::ReadOnly);
        TMemoryDataFile memory(&stream);
        EXPECT_EQ(memory.ListEntries().size(), c.records);
        EXPECT_EQ(memory.ReadInteger("A", "B", -1), c.records ? 5 : -1);
        EXPECT_EQ(disk.ReadInteger("A", "B", -1), c.records ? 5 : -1);
    }
}

// --- scrambling ---------------------------------------------------------------------------------

TEST_F(DataFileTest, AKeyScramblesEveryBufferFromItsSecondByteOn)
{
    QBuffer stream;
    {
        TMemoryDataFile f(&stream);
        // SetKey scrambles what is written after it, and the same container reads the record back
        // in clear.
        f.SetKey("K2");
        f.WriteBuffer("S", "I", 5, "\x10\x10\x10\x10\x10");
        EXPECT_EQ(f.ReadBytes("S", "I"), QByteArray("\x10\x10\x10\x10\x10"));
    }
    const QByteArray bytes = stream.data();
    // The payload: byte 0 stays, then 'K', '2', 'K', '2' in turn.
    EXPECT_EQ(bytes.right(5), QByteArray("\x10\x5B\x22\x5B\x22"));
    // The header too: kind 1 stays 1 in byte 0, byte 1 is 0 ^ 'K'.
    EXPECT_EQ(bytes.mid(20, 2), QByteArray("\x01K"));

    stream.seek(0);
    // A container without the key reads the kind as scrambled.
    TMemoryDataFile plain(&stream);
    EXPECT_THROW(plain.ReadInteger("S", "I", 0), EDataFileError); // the kind is scrambled
}

// --- lookups on disk ----------------------------------------------------------------------------

TEST_F(DataFileTest, ALookupOnADiskFileIsOneSeekAndOneHeaderRead)
{
    {
        // 200 records of 5000 bytes each, so a lookup that scanned the file would show many reads.
        TDataFile file(path());
        for (int i = 0; i < 200; ++i)
            file.WriteBytes(QStringLiteral("Doc/Seite%1").arg(i), "Bild", QByteArray(5000, char(i)));
    }
    auto counting = std::make_unique<CountingFile>();
    CountingFile *device = counting.get();
    // The unique_ptr hands the device to the container. The raw pointer taken beforehand is used
    // only while file lives.
    TDataFile file(path(), std::move(counting));
    ASSERT_EQ(file.Cache().size(), 200);

    // Keys at the start, middle and end, one of them in another case, must each cost exactly one
    // device read of one record header.
    const QString keys[] = {"Doc/Seite0", "DOC/SEITE150", "Doc/Seite199"};
    for (const QString &section : keys) {
        device->reads = 0;
        device->bytesAsked = 0;
        TDataFileRecordHeader header;
        ASSERT_TRUE(file.FindEntry(section, "Bild", header));
        EXPECT_EQ(device->reads, 1);
        EXPECT_EQ(device->bytesAsked, TCustomDataFile::RecordHeaderSize);
        EXPECT_EQ(header.Size, 5000);
    }
    device->reads = 0;
    TDataFileRecordHeader header;
    // An unknown key is answered from the index without any device read.
    EXPECT_FALSE(file.FindEntry("Doc/Seite200", "Bild", header));
    EXPECT_EQ(device->reads, 0);
}

// The index built when the file opens is not updated by the container's own writes. New is on disk
// but reads as the default until the file is opened again.
TEST_F(DataFileTest, RecordsAppendedToAnIndexedFileAreNotSeenThroughTheSameInstance)
{
    {
        TDataFile file(path());
        file.WriteInteger("A", "Old", 1);
    }
    {
        TDataFile file(path());
        file.WriteInteger("A", "New", 2);
        EXPECT_EQ(file.ReadInteger("A", "Old", 0), 1);
        EXPECT_EQ(file.ReadInteger("A", "New", 0), 0);
    }
    TDataFile file(path());
    EXPECT_EQ(file.ReadInteger("A", "New", 0), 2);
}

TEST_F(DataFileTest, AFileThatCannotBeOpenedRaisesTheFileError)
{
    // A file in a directory that does not exist cannot be created, so construction throws.
    EXPECT_THROW(TDataFile(dir.filePath("missing/folder/album.pmp")), EDataFileError);
}

// --- gathered writes and failing streams --------------------------------------------------------

namespace {
// A buffer that takes only so many bytes.
class FullBuffer : public QBuffer
{
public:
    explicit FullBuffer(qint64 room) : m_room(room) {}

protected:
    // A write longer than the remaining room is refused whole with -1, rather than taking part of
    // it.
    qint64 writeData(const char *data, qint64 length) override
    {
        if (length > m_room)
            return -1;
        m_room -= length;
        return QBuffer::writeData(data, length);
    }

private:
    qint64 m_room;
};
} // namespace

TEST_F(DataFileTest, GatheredWritesReachTheStreamOnFlushOrBeforeARead)
{
    // Gathering is turned on, so writes collect until a flush or a read.
    QBuffer stream;
    TMemoryDataFile f(&stream, true);
    f.WriteInteger("A", "B", 1);
    // Nothing reaches the stream yet.
    EXPECT_EQ(stream.size(), 0);
    // The read first pushes the gathered record out: 20 header bytes plus 168 + 4 for the integer
    // make 192.
    EXPECT_EQ(f.ReadInteger("a", "b", 0), 1);
    EXPECT_EQ(stream.size(), 20 + 168 + 4);
    f.WriteBytes("A", "Big", QByteArray(100000, 'b'));
    f.WriteInteger("A", "C", 3);
    f.Flush();
    // Flush writes the rest: 20 + 3 × 168 + 4 + 100000 + 4 = 100532 bytes.
    EXPECT_EQ(stream.size(), 20 + 3 * 168 + 4 + 100000 + 4);
    EXPECT_EQ(f.ReadInteger("A", "C", 0), 3);
}

TEST_F(DataFileTest, AStreamThatRefusesBytesIsAWriteError)
{
    // 100 integer records need 20 + 100 × 172 bytes, far beyond 1000. Unbuffered writes fail
    // during the loop and gathered ones at Flush at the latest, both with WriteFailed and the
    // German message.
    for (const bool gather : {false, true}) {
        SCOPED_TRACE(gather);
        FullBuffer stream(1000);
        stream.open(QIODevice::ReadWrite);
        TMemoryDataFile f(&stream, gather);
        try {
            for (int i = 0; i < 100; ++i)
                f.WriteInteger("A", QString::number(i), i);
            f.Flush();
            ADD_FAILURE() << "a full stream took everything";
        } catch (const EDataFileError &e) {
            EXPECT_EQ(e.kind(), EDataFileError::WriteFailed);
            EXPECT_EQ(e.message(), "Stream-Schreibfehler");
        }
    }
}

// --- device errors and read-only access ---------------------------------------------------------

namespace {
// A file whose n-th read fails like a failing disk (EIO), and which refuses to open for writing
// like a file on a read-only mount; it records every mode it was asked to open with.
class FailingFile : public QFile
{
public:
    // Reads are counted from 1, so 0 never matches.
    int failAtRead = 0; // 0: never
    bool refuseWriting = false;
    QList<QIODevice::OpenMode> modes;

    using QFile::open;
    bool open(OpenMode mode) override
    {
        // The mode is recorded before the check. ReadWrite also carries the WriteOnly bit, so it
        // is refused as well.
        modes.append(mode);
        if (refuseWriting && (mode & QIODevice::WriteOnly)) {
            setErrorString(QStringLiteral("Read-only file system"));
            return false;
        }
        return QFile::open(mode);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (++m_reads == failAtRead) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        return QFile::readData(data, maxSize);
    }

private:
    int m_reads = 0;
};
} // namespace

TEST_F(DataFileTest, AReadErrorIsAnErrorNamingTheFileNotTheEndOfTheData)
{
    {
        // 400 records of 300 bytes, so the directory and the payloads take several reads, and a
        // failure at read 1, 2 or 5 lands in different phases.
        TDataFile file(path());
        for (int i = 0; i < 400; ++i)
            file.WriteBytes(QStringLiteral("Doc/Page%1").arg(i), "Data", QByteArray(300, char(i)));
    }
    // Read 1 builds the first block of the directory, a later one a further block or a payload.
    for (int failAt : {1, 2, 5}) {
        SCOPED_TRACE(failAt);
        auto failing = std::make_unique<FailingFile>();
        failing->failAtRead = failAt;
        try {
            // Whether the failure hits the constructor or a later ReadBytes, it must surface as
            // ReadFailed, naming the file and the device's error text.
            TDataFile file(path(), std::move(failing));
            ASSERT_EQ(file.Cache().size(), 400); // the directory was read whole
            for (int i = 0; i < 400; ++i)
                ASSERT_EQ(file.ReadBytes(QStringLiteral("Doc/Page%1").arg(i), "Data"),
                          QByteArray(300, char(i)));
            ADD_FAILURE() << "the failed read went unnoticed";
        } catch (const EDataFileError &e) {
            EXPECT_EQ(e.kind(), EDataFileError::ReadFailed);
            EXPECT_TRUE(e.message().contains(path())) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("Input/output error")) << e.message().toStdString();
        }
    }
    // Reading for loading reads the whole file at once and fails the same way.
    auto failing = std::make_unique<FailingFile>();
    failing->failAtRead = 1;
    try {
        TDataFile file(path(), std::move(failing), TDataFile::ReadExisting);
        ADD_FAILURE() << "the failed read went unnoticed";
    } catch (const EDataFileError &e) {
        EXPECT_EQ(e.kind(), EDataFileError::ReadFailed);
        EXPECT_TRUE(e.message().contains(path())) << e.message().toStdString();
    }
    // A memory container that scans fails the same way at a failed header read.
    class FailingBuffer : public QBuffer
    {
    protected:
        // Every read fails, so the scan throws at its first header read.
        qint64 readData(char *, qint64) override { return -1; }
    } stream;
    stream.setData(fileHeader() + record("S", "I", int32Bytes(7)));
    stream.open(QIODevice::ReadOnly);
    TMemoryDataFile memory(&stream);
    EXPECT_THROW(memory.ReadInteger("S", "I", 0), EDataFileError);
}

TEST_F(DataFileTest, AFileReadForLoadingKeepsItsPayloadsAfterTheFileChanges)
{
    // Payloads of 300 KiB, 100 KiB and 5 bytes.
    const QByteArray first(300 * 1024, 'a'), second(100 * 1024, 'b'), small("small");
    {
        TDataFile file(path());
        file.WriteBytes("Pictures/0", "Data", first);
        file.WriteBytes("Pictures/1", "Data", second);
        file.WriteBytes("Pictures/2", "Data", small);
    }
    QByteArray a, b, c;
    {
        // With ReadExisting the whole file is read up front, so the payloads no longer depend on
        // the file.
        TDataFile loaded(path(), TDataFile::ReadExisting);
        a = loaded.ReadBytes("Pictures/0", "Data");
        b = loaded.ReadBytes("Pictures/1", "Data");
        c = loaded.ReadBytes("Pictures/2", "Data");
    }
    // Another program writes over the file in place; what was read stays as it was.
    writeFile(path(), QByteArray(500 * 1024, 'z'));
    EXPECT_EQ(a, first);
    EXPECT_EQ(b, second);
    EXPECT_EQ(c, small);

    // Changing one payload leaves the others alone, also the one that follows it in the file.
    a[a.size() - 1] = 'x';
    a.append("more");
    b.prepend("front");
    // Each returned array must stay independent of the others when changed.
    EXPECT_EQ(a, first.chopped(1) + "xmore");
    EXPECT_EQ(b, "front" + second);
    EXPECT_EQ(c, small);
}

TEST_F(DataFileTest, AFileThatCannotBeWrittenOpensForReading)
{
    {
        TDataFile file(path());
        file.WriteString("Doc", "Name", "Album");
    }
    // On a read-only mount the file has its write permission but refuses to open for writing.
    auto refusing = std::make_unique<FailingFile>();
    refusing->refuseWriting = true;
    TDataFile mounted(path(), std::move(refusing));
    EXPECT_TRUE(mounted.ReadOnly());
    EXPECT_EQ(mounted.ReadString("Doc", "Name", ""), "Album");

    // Loading never asks for write access, and never creates a missing file.
    auto recording = std::make_unique<FailingFile>();
    FailingFile *device = recording.get();
    // The device records every open mode, so the test can check that write access was never
    // requested.
    TDataFile loading(path(), std::move(recording), TDataFile::ReadExisting);
    EXPECT_TRUE(loading.ReadOnly());
    EXPECT_EQ(loading.ReadString("Doc", "Name", ""), "Album");
    for (QIODevice::OpenMode mode : device->modes)
        EXPECT_FALSE(mode & QIODevice::WriteOnly) << int(mode);
    // ReadExisting throws for a missing file instead of creating it.
    EXPECT_THROW(TDataFile(path("missing.pmp"), TDataFile::ReadExisting), EDataFileError);
    EXPECT_FALSE(QFile::exists(path("missing.pmp")));
}
