/*
 * Builds hostile albums in memory, writes each to a temporary file and runs the command-line tool
 * on it in a child process, checking its exit code, its stderr and its peak resident memory.
 * encoded, the two bomb builders and the text-chunk builder make picture files whose headers
 * promise far more than they carry. albumShowing wraps two pictures into a two-page album through
 * the data file writer. Each table row pairs an album with a command, an exit code, a phrase
 * expected in the errors and a memory ceiling.
 */
#include "datafile/DataFile.h"
#include "document/AlbumFile.h"
#include "document/ZereroduDocument.h"
#include "pictures/BildManager.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <png.h>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// exitCode stays -1 and peakBytes 0 when fork or wait fails or the child does not exit normally,
// for example when a signal ends it.
struct ToolRun {
    int exitCode = -1;
    qint64 peakBytes = 0;
    QString errors;
};

// Runs dazivevud-tool in a process of its own and reads its exit code, its peak resident memory
// and its stderr.
ToolRun runTool(const QStringList &arguments, const QString &errorFile)
{
    const QByteArray tool = QByteArray(DZ_BINARY_DIR) + "/src/tool/dazivevud-tool";
    // argv points into these QByteArrays, so they must outlive execv and storage must not grow
    // once the pointers are taken.
    std::vector<QByteArray> storage{tool};
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const QByteArray errors = errorFile.toLocal8Bit();
    const pid_t child = fork();
    if (child == 0) {
        // In the child, stderr is sent to the error file so it can be read back afterwards; 99
        // marks a failed redirect and 98 a failed exec.
        if (!freopen(errors.constData(), "w", stderr))
            _exit(99);
        execv(argv[0], argv.data());
        _exit(98);
    }
    ToolRun run;
    int status = 0;
    rusage usage{};
    // wait4 reaps the child and returns that child's own resource usage.
    if (child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
        // On Linux ru_maxrss counts kilobytes, so 150000 becomes 153,600,000 bytes.
        run.peakBytes = qint64(usage.ru_maxrss) * 1024;
    }
    QFile file(errorFile);
    if (file.open(QIODevice::ReadOnly))
        run.errors = QString::fromLocal8Bit(file.readAll());
    return run;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // Progressive writing produces the SOF2 frame marker that progressiveJpegBomb searches for.
    if (QByteArray(format) == "jpeg")
        writer.setProgressiveScanWrite(true);
    writer.write(image);
    return bytes;
}

// A one-bit PNG of side x side pixels, written row by row.
QByteArray onebitPngBomb(int side)
{
    QByteArray bytes;
    // Output goes through the callback into the QByteArray given as libpng's io pointer, never to
    // a file.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &bytes,
        [](png_structp p, png_bytep data, size_t length) {
            static_cast<QByteArray *>(png_get_io_ptr(p))->append(reinterpret_cast<const char *>(data),
                                                                 qsizetype(length));
        },
        nullptr);
    // At 15800 x 15800 the image has 249,640,000 pixels: about 250 MB at one byte each and about 1
    // GB at four. Level-9 compression of identical rows keeps the file small.
    png_set_IHDR(png, info, png_uint_32(side), png_uint_32(side), 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    // side/8 + 1 bytes cover the side/8 rounded up that each 1-bit row needs: 1976 bytes for the
    // 1975 of a 15800-pixel row.
    std::vector<png_byte> row(size_t(side / 8 + 1), 0xFF);
    for (int y = 0; y < side; ++y)
        png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// A small PNG (467 bytes) whose text chunk after the image data claims 2 GB, of which the file
// holds a few hundred bytes.
QByteArray pngWithTextClaimingTwoGigabytes()
{
    QImage small(4, 4, QImage::Format_RGB32);
    small.fill(qRgb(200, 30, 30));
    QByteArray bytes = encoded(small, "png");
    // IEND carries no data, so it is 12 bytes of length, type and CRC at the very end; the text
    // chunk goes just before it, after the image data.
    const qsizetype end = bytes.size() - 12; // IEND
    // A length field, the chunk type and a keyword with its terminating zero; no CRC follows.
    const QByteArray text = QByteArray("\x7F\xFF\xFF\xFF", 4) + "tEXtComment" + '\0';
    // The filler brings the file to exactly 467 bytes: bytes.size() + text.size() + (467 -
    // bytes.size() - text.size()).
    bytes.insert(end, text + QByteArray(467 - bytes.size() - text.size(), 'x'));
    return bytes;
}

// A progressive JPEG whose frame header claims side x side pixels.
QByteArray progressiveJpegBomb(int side)
{
    QImage small(64, 48, QImage::Format_Grayscale8);
    small.fill(128);
    QByteArray bytes = encoded(small, "jpeg");
    // After the SOF2 marker come a two-byte length and a precision byte, then the height at
    // offsets 5-6 and the width at 7-8, both big-endian.
    const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC2", 2));
    for (int i : {5, 7}) {
        // For 15800 the high byte is 61 and the low byte 184, since 61 * 256 + 184 = 15800.
        bytes[frame + i] = char(side >> 8);
        bytes[frame + i + 1] = char(side & 0xFF);
    }
    return bytes;
}

class HostileAlbumTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // The picture store is a process-wide singleton; clearing it keeps entries from reaching the
    // next test.
    void TearDown() override { TBildmanager::Instance().Clear(); }
    QString path(const QString &name) const { return dir.filePath(name); }

    // An album of two pages, each with one frame showing a picture of the bytes given.
    QByteArray albumShowing(const QByteArray &first, const QByteArray &second)
    {
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        {
            // Page n's one frame refers to store entry n, whose RefCount of 1 matches that single
            // reference.
            TMemoryDataFile file(&buffer);
            file.WriteInteger(QStringLiteral("Doc/Pages"), QStringLiteral("Anzahl"), 2);
            for (int n = 0; n < 2; ++n) {
                const QString page = QStringLiteral("Doc/Pages/Page%1").arg(n);
                file.WriteInteger(page, QStringLiteral("Seitenfarbe"), 0xFFFFFF);
                file.WriteInteger(page + QStringLiteral("/Piclist"), QStringLiteral("Anzahl"), 1);
                const QString frame = page + QStringLiteral("/Piclist/Pic0");
                file.WriteString(frame, QStringLiteral("Classname"), QStringLiteral("TFBPictureElement"));
                file.WriteFloat(frame, QStringLiteral("CenterX"), 70);
                file.WriteFloat(frame, QStringLiteral("CenterY"), 100);
                file.WriteFloat(frame, QStringLiteral("Width"), 100);
                file.WriteFloat(frame, QStringLiteral("Height"), 80);
                file.WriteInteger(frame, QStringLiteral("RefIndex"), n);
            }
            file.WriteInteger(QStringLiteral("BildManager"), QStringLiteral("Anzahl"), 2);
            for (int n = 0; n < 2; ++n) {
                const QString entry = QStringLiteral("BildManager/Bild%1").arg(n);
                file.WriteInteger(entry, QStringLiteral("RefCount"), 1);
                file.WriteInteger(entry, QStringLiteral("RefIndex"), n);
                file.WriteBytes(entry, QStringLiteral("File"), n == 0 ? first : second);
            }
        }
        return buffer.data();
    }

    QTemporaryDir dir;
};

} // namespace

// Albums that travel: cut short, damaged, padded, carrying picture bombs or impossible numbers.
// The tool loads what it can, says what is damaged and exits with 1; what it cannot read at all
// is 2; and no case costs more memory than a whole album does.
TEST_F(HostileAlbumTest, LoadWhatTheyCanReportTheDamageAndStayWithinMemory)
{
    QImage photo(320, 240, QImage::Format_RGB32);
    photo.fill(qRgb(40, 90, 160));
    const QByteArray jpeg = encoded(photo, "jpeg");
    const QByteArray whole = albumShowing(jpeg, jpeg);
    QByteArray garbled = jpeg;
    // Every seventh byte from offset 20 on is overwritten; the first 20 bytes stay as they were.
    for (qsizetype i = 20; i < garbled.size(); i += 7)
        garbled[i] = char(0x5A);
    QByteArray padded = albumShowing(jpeg, jpeg);
    {
        QBuffer buffer(&padded);
        buffer.open(QIODevice::ReadWrite);
        TMemoryDataFile file(&buffer);
        // A 20 MB record (20 << 20 = 20,971,520 bytes) makes the file large, beside the page count
        // that is made absurd below.
        file.WriteBytes(QStringLiteral("Padding"), QStringLiteral("Bytes"), QByteArray(20 << 20, 'x'));
    }
    // The page count, the payload of the first record: 2^31 - 1.
    padded.replace(TCustomDataFile::FileHeaderSize + TCustomDataFile::RecordHeaderSize, 4,
                   QByteArray("\xFF\xFF\xFF\x7F", 4));
    QByteArray numbers = albumShowing(jpeg, jpeg);
    {
        QBuffer buffer(&numbers);
        buffer.open(QIODevice::ReadWrite);
        TMemoryDataFile file(&buffer);
        file.WriteFloat(QStringLiteral("Doc"), QStringLiteral("PageHeight"), std::numeric_limits<double>::quiet_NaN());
    }
    // Later records of a key are never seen, so the hostile numbers go in front of the frame's own.
    QByteArray hostileFrame;
    {
        QBuffer buffer(&hostileFrame);
        buffer.open(QIODevice::ReadWrite);
        TMemoryDataFile file(&buffer);
        const QString frame = QStringLiteral("Doc/Pages/Page0/Piclist/Pic0");
        file.WriteFloat(frame, QStringLiteral("CenterX"), 3e9);
        file.WriteFloat(frame, QStringLiteral("Width"), 1e9);
        file.WriteFloat(frame, QStringLiteral("Angle"), 45);
        file.WriteFloat(QStringLiteral("Doc"), QStringLiteral("PageHeight"), std::numeric_limits<double>::infinity());
    }
    // The hostile file keeps its header and is followed by the album's records without theirs, so
    // its values for those keys come first.
    numbers = hostileFrame + numbers.mid(TCustomDataFile::FileHeaderSize);

    const qint64 MB = 1 << 20;
    const struct {
        const char *name;
        QByteArray bytes;
        QStringList command; // "%" stands for the album
        int exitCode;
        // "" matches any output, since every string contains the empty string.
        const char *reported;
        qint64 memory;
    } cases[] = {
        {"a whole album", whole, {"info", "%"}, 0, "", 200 * MB},
        {"cut inside a picture", whole.left(whole.size() - jpeg.size() / 2), {"info", "%"}, 1, "cut short", 200 * MB},
        {"cut inside a record header", whole.left(whole.size() - jpeg.size() - 100), {"info", "%"}, 1, "cut short",
         200 * MB},
        {"a picture that does not decode", albumShowing(jpeg, garbled), {"info", "%"}, 1, "do not decode", 200 * MB},
        {"a page count of 2^31 - 1 in a padded file", padded, {"info", "%"}, 1, "names more than it holds",
         250 * MB},
        {"a one-bit PNG of 15800 x 15800", albumShowing(onebitPngBomb(15800), jpeg), {"render", "%", "--spread", "0", "-o", "*"}, 0,
         "", 250 * MB},
        {"a progressive JPEG of 15800 x 15800", albumShowing(progressiveJpegBomb(15800), jpeg),
         {"render", "%", "--spread", "0", "-o", "*"}, 1, "do not decode", 250 * MB},
        {"a PNG whose text chunk claims 2 GB, drawn large", albumShowing(pngWithTextClaimingTwoGigabytes(), jpeg),
         {"render", "%", "--spread", "0", "-o", "*"}, 0, "", 200 * MB},
        {"a PNG whose text chunk claims 2 GB, as a thumbnail", albumShowing(pngWithTextClaimingTwoGigabytes(), jpeg),
         {"thumbnail", "%", "*"}, 0, "", 200 * MB},
        {"impossible numbers", numbers, {"render", "%", "--spread", "0", "-o", "*"}, 0, "", 250 * MB},
        {"no album at all", QByteArray("just some text"), {"info", "%"}, 2, "", 200 * MB},
    };
    // n gives each case its own album, picture and errors file.
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString album = path(QStringLiteral("album%1.pmp").arg(n++));
        QFile file(album);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        QStringList arguments = c.command;
        arguments.replaceInStrings(QStringLiteral("%"), album);
        arguments.replaceInStrings(QStringLiteral("*"), album + QStringLiteral(".png"));
        const ToolRun run = runTool(arguments, album + QStringLiteral(".errors"));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QLatin1String(c.reported))) << run.errors.toStdString();
        EXPECT_LT(run.peakBytes, c.memory);
        if (c.exitCode == 0) {
            EXPECT_TRUE(run.errors.isEmpty()) << run.errors.toStdString();
        }
    }
}
