#include "pictures/PictureCodec.h"
#include "TestPictures.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <png.h>
#include <QImageWriter>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A PNG written row by row, so that even a bomb costs the test only one row.
QByteArray streamedPng(int width, int height, int colourType, int depth, bool interlaced,
                       const std::vector<png_byte> &row)
{
    QByteArray bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &bytes,
        [](png_structp p, png_bytep data, size_t length) {
            static_cast<QByteArray *>(png_get_io_ptr(p))
                ->append(reinterpret_cast<const char *>(data), qsizetype(length));
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    const int passes = interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y)
            png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// The peak of the resident memory since the last reset, in bytes.
qint64 peakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    }
    return -1;
}

qint64 residentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    }
    return -1;
}

// How much the resident memory grew at its peak while work ran.
qint64 peakGrowthOf(const std::function<void()> &work)
{
    std::ofstream("/proc/self/clear_refs") << "5"; // resets the peak to what is resident now
    const qint64 before = residentBytes();
    work();
    return peakResidentBytes() - before;
}

TDecodedPicture decodeReduced(const QByteArray &data)
{
    return decodePicture(data, TColourProfiles::Apply, [](QSize size) { return reducedPictureSize(size); });
}

// A small progressive JPEG whose frame header is then made to claim the size.
QByteArray progressiveJpegClaiming(QSize size)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(TestPictures::marked(QSize(64, 48), QImage::Format_Grayscale8));
    const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC2", 2));
    if (frame < 0)
        return QByteArray();
    bytes[frame + 5] = char(size.height() >> 8);
    bytes[frame + 6] = char(size.height() & 0xFF);
    bytes[frame + 7] = char(size.width() >> 8);
    bytes[frame + 8] = char(size.width() & 0xFF);
    return bytes;
}

} // namespace

// Pictures whose headers promise far more than their bytes: a PNG decodes to its reduced size
// holding a few rows at a time; a decode that would need more than its input can justify is
// refused like a damaged picture. Either way the memory stays small.
TEST(PictureBombs, DecodeWithinABoundedWorkingSet)
{
    const int side = 15800;
    const struct {
        const char *name;
        QByteArray data;
        bool decodes;
    } cases[] = {
        {"one-bit PNG",
         streamedPng(side, side, PNG_COLOR_TYPE_GRAY, 1, false, std::vector<png_byte>(side / 8 + 1)), true},
        {"grey PNG",
         streamedPng(side, side, PNG_COLOR_TYPE_GRAY, 8, false, std::vector<png_byte>(side, 0x80)), true},
        {"interlaced grey PNG",
         streamedPng(side, side, PNG_COLOR_TYPE_GRAY, 8, true, std::vector<png_byte>(side, 0x80)), false},
        {"progressive JPEG", progressiveJpegClaiming(QSize(side, side)), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.data.isEmpty());
        ASSERT_LT(c.data.size(), 2 << 20);
        TDecodedPicture picture;
        const qint64 growth = peakGrowthOf([&] { picture = decodeReduced(c.data); });
        EXPECT_LT(growth, 100 << 20);
        EXPECT_EQ(picture.fullSize, QSize(side, side));
        if (c.decodes) {
            ASSERT_EQ(picture.status, PictureOk);
            EXPECT_EQ(picture.image.size(), reducedPictureSize(QSize(side, side)));
        } else {
            EXPECT_EQ(picture.status, PictureInvalidParameter);
            EXPECT_TRUE(picture.image.isNull());
        }
    }
}

// A GIF of 16 x 12 pixels on a logical screen of 19298 x 10311: Qt's reader would make a canvas of
// the screen's size (796 MB) for it. The screen counts for the working set, so it is refused.
TEST(PictureBombs, AGifOnAScreenFarLargerThanItsPictureIsRefused)
{
    const QByteArray gif = QByteArray::fromHex(
        "474946383961624b4728f30000ff0000e80017d1002eb90046a2005d8b007474008b5d00a24600b92e00d16700e80000"
        "370000000000fefffff700000021f90400000000002c00000000000010000c000021f90400000000002c000000000000"
        "10000c000004ad5aaf8b08003b");
    ASSERT_EQ(gif.size(), 109);
    TDecodedPicture picture;
    const qint64 growth = peakGrowthOf([&] { picture = decodeReduced(gif); });
    EXPECT_LT(growth, 100 << 20);
    EXPECT_EQ(picture.status, PictureInvalidParameter);
    EXPECT_TRUE(picture.image.isNull());
}

TEST(PictureBombs, ARowBandDecodeAveragesThePixelsOfEachTargetPixel)
{
    // Four columns and rows: the left half opaque red, the right half fully transparent green.
    QImage picture(4, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x)
            picture.setPixel(x, y, x < 2 ? qRgba(255, 0, 0, 255) : qRgba(0, 255, 0, 0));
    }
    picture.setPixel(0, 0, qRgba(0, 0, 255, 255));
    const TDecodedPicture half = decodePicture(TestPictures::encoded(picture, "PNG"), TColourProfiles::Ignore,
                                               [](QSize) { return QSize(2, 2); });
    ASSERT_EQ(half.status, PictureOk);
    ASSERT_EQ(half.image.size(), QSize(2, 2));
    EXPECT_EQ(half.image.pixel(0, 0), qRgba(191, 0, 64, 255)); // one blue and three red pixels
    EXPECT_EQ(half.image.pixel(0, 1), qRgba(255, 0, 0, 255));
    EXPECT_EQ(qAlpha(half.image.pixel(1, 1)), 0); // transparent stays transparent
}

TEST(PictureFormats, OnlyTheListedFormatsDecode)
{
    const QImage picture = TestPictures::marked(QSize(40, 30));
    for (const char *format : {"JPEG", "PNG", "BMP", "TIFF", "WEBP", "GIF"}) {
        SCOPED_TRACE(format);
        const QByteArray data = TestPictures::encoded(picture, format);
        if (data.isEmpty()) // no writer for it here; the reader side is what matters
            continue;
        EXPECT_EQ(decodePicture(data, TColourProfiles::Ignore).status, PictureOk);
    }
    for (const char *format : {"PPM", "XPM", "ICO"}) {
        SCOPED_TRACE(format);
        const QByteArray data = TestPictures::encoded(picture, format);
        ASSERT_FALSE(data.isEmpty());
        const TDecodedPicture refused = decodePicture(data, TColourProfiles::Ignore);
        EXPECT_EQ(refused.status, PictureInvalidParameter);
        EXPECT_TRUE(refused.image.isNull());
    }
}

namespace {

// The PNG with the checksum of its first chunk of this type spoiled.
QByteArray withBadChecksum(QByteArray png, const char *type)
{
    const qsizetype chunk = png.indexOf(type) - 4;
    const auto byte = [&](qsizetype i) { return quint32(quint8(png[chunk + i])); };
    const qsizetype length = qsizetype(byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3));
    png[chunk + 8 + length] = char(~png[chunk + 8 + length]);
    return png;
}

// What the process writes on stderr while the call runs.
QByteArray stderrOf(const std::function<void()> &call)
{
    std::fflush(stderr);
    FILE *capture = std::tmpfile();
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(capture), STDERR_FILENO);
    call();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::rewind(capture);
    QByteArray written(4096, '\0');
    written.resize(qsizetype(std::fread(written.data(), 1, size_t(written.size()), capture)));
    std::fclose(capture);
    return written;
}

} // namespace

TEST(PictureDamage, DecoderMessagesGoIntoTheResultNotToStderr)
{
    QImage picture = TestPictures::marked(QSize(40, 30));
    picture.setText(QStringLiteral("Comment"), QStringLiteral("holiday"));
    const QByteArray png = TestPictures::encoded(picture, "PNG");
    struct Case {
        const char *chunk;
        int status;
        const char *said;
    } cases[] = {
        {"pHYs", PictureOk, "CRC error"},               // a side chunk: a warning, the picture stays
        {"IDAT", PictureInvalidParameter, "CRC error"}, // the pixels: an error
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chunk);
        TDecodedPicture decoded;
        const QByteArray written = stderrOf([&] {
            decoded = decodePicture(withBadChecksum(png, c.chunk), TColourProfiles::Apply);
        });
        EXPECT_EQ(written, QByteArray());
        EXPECT_EQ(decoded.status, c.status);
        EXPECT_TRUE(decoded.messages.join('\n').contains(QLatin1String(c.said))) << decoded.messages.join('\n').toStdString();
    }
    // Outside a decode, warnings still reach stderr.
    EXPECT_TRUE(stderrOf([] { qWarning("not about a picture"); }).contains("not about a picture"));
}
