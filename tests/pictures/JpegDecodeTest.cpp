/*
 * Checks the program's JPEG decoder and encoder against Qt's image reader and writer. Helpers
 * paint gradient pictures and write them with QImageWriter, then read them back through
 * QImageReader with EXIF orientation applied. Decoding must match Qt in pixels, resolution, colour
 * space and texts, and must turn a rotated wide-gamut photo into sRGB at full or reduced size.
 * Encoding must reproduce Qt's bytes exactly, including when it is given a buffer to reuse.
 */
#include "pictures/PictureCodec.h"
#include "TestPictures.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTransform>
#include <cstdlib>

using namespace TestPictures;

namespace {

// What Qt's own reader makes of the bytes, upright and in the layout the program keeps.
QImage readByQt(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    // Qt may return grey or other formats, and converting to 32-bit RGB (with alpha only if
    // present) turns the comparison with the decoder's output into a plain equality.
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (image.format() != format)
        image.convertTo(format);
    return image;
}

// Encodes through Qt's writer at the given quality, and a non-empty comment is stored under the
// Description key, which the decoder must bring back as a text key.
QByteArray written(const QImage &image, int quality, const QString &comment = {})
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!comment.isEmpty())
        writer.setText(QStringLiteral("Description"), comment);
    writer.write(image);
    return bytes;
}

// Fills a rectangle, half the picture's size and placed a third of the way in, with a diagonal
// gradient where JPEG rounding and profile conversion show. For 120x80 it spans x 40 to 99 and y
// 26 to 65.
QImage gradient(QSize size)
{
    QImage image = marked(size);
    QPainter painter(&image);
    QLinearGradient shade(0, 0, size.width(), size.height());
    shade.setColorAt(0, QColor(250, 200, 30));
    shade.setColorAt(1, QColor(10, 90, 160));
    painter.fillRect(QRect(QPoint(size.width() / 3, size.height() / 3), size / 2), shade);
    return image;
}

// The program decodes JPEG itself, straight into its pixel layout; everything the picture
// becomes (pixels, resolution, profile, comments, and so its re-encoding) must be what Qt's
// reader gives.
TEST(JpegDecode, GivesWhatQtsReaderGives)
{
    QImage dense = gradient({97, 61});
    // The X and Y resolutions differ, so a decoder that swapped them would fail the comparison.
    dense.setDotsPerMeterX(11811);
    dense.setDotsPerMeterY(5906);
    QImage wide = gradient({120, 80});
    wide.setColorSpace(QColorSpace::AdobeRgb);
    struct Case {
        const char *name;
        QByteArray bytes;
        bool damaged = false;
    };
    const Case cases[] = {
        {"odd size, resolution", written(dense, 95)},
        {"low quality, comment", written(gradient({64, 64}), 30, QStringLiteral("Summer: beach"))},
        {"grey", written(gradient({50, 40}).convertToFormat(QImage::Format_Grayscale8), 90)},
        {"colour profile", written(wide, 90)},
        {"turned by EXIF", withExifOrientation(written(gradient({70, 30}), 90), 6)},
        {"mirrored by EXIF", withExifOrientation(written(gradient({70, 30}), 90), 5)},
        {"cut short", written(gradient({90, 90}), 90).chopped(300), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Profiles are ignored here, so the decoded image keeps the file's colour space as Qt's
        // reader does, and the colour-space check can compare them directly.
        const TDecodedPicture ours = decodePicture(c.bytes, TColourProfiles::Ignore);
        const QImage qt = readByQt(c.bytes);
        ASSERT_EQ(ours.status, PictureOk);
        // Only the chopped case may be flagged as made up for damage, and every other case must
        // decode cleanly.
        EXPECT_EQ(ours.madeUpForDamage, c.damaged);
        ASSERT_FALSE(qt.isNull());
        EXPECT_EQ(ours.image.format(), QImage::Format_RGB32);
        EXPECT_TRUE(ours.image == qt) << "pixels";
        EXPECT_EQ(ours.image.dotsPerMeterX(), qt.dotsPerMeterX());
        EXPECT_EQ(ours.image.dotsPerMeterY(), qt.dotsPerMeterY());
        EXPECT_EQ(ours.image.colorSpace(), qt.colorSpace());
        EXPECT_EQ(ours.image.textKeys(), qt.textKeys());
        // Re-encoding both images covers everything the encoder writes, beyond the fields checked
        // above.
        EXPECT_TRUE(encodePicture(ours.image) == encodePicture(qt)) << "re-encoded bytes";
    }
}

} // namespace

namespace {

// A photo in a wide-gamut profile that its camera stored turned comes out upright and in sRGB,
// whether it is decoded whole or reduced on the way.
TEST(JpegDecode, ATurnedPhotoInAWideGamutProfileComesOutInSrgb)
{
    QImage wide = gradient({120, 80});
    wide.setColorSpace(QColorSpace::AdobeRgb);
    // Orientation 6 stores the picture a quarter turn off, and the reference below undoes that
    // with a 90-degree rotation after converting to sRGB.
    const QByteArray bytes = withExifOrientation(written(wide, 90), 6);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QImage asStored = QImageReader(&buffer).read();
    ASSERT_EQ(asStored.colorSpace(), QColorSpace(QColorSpace::AdobeRgb));
    const QImage upright =
        asStored.convertedToColorSpace(QColorSpace::SRgb).transformed(QTransform().rotate(90)).convertToFormat(
            QImage::Format_RGB32);
    // JPEG rounding differs between the two routes, so channels within 3 of each other count as
    // the same colour.
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 3 && std::abs(qGreen(a) - qGreen(b)) <= 3 &&
               std::abs(qBlue(a) - qBlue(b)) <= 3;
    };
    // The upright size is 80x120, and the second size halves both sides so that decoding with
    // reduction is tested. The callback ignores the size it is given and always asks for the size
    // under test.
    for (const QSize size : {QSize(80, 120), QSize(40, 60)}) {
        SCOPED_TRACE(size.width());
        const TDecodedPicture decoded =
            decodePicture(bytes, TColourProfiles::Apply, [size](QSize) { return size; });
        ASSERT_EQ(decoded.status, PictureOk);
        ASSERT_EQ(decoded.image.size(), size);
        EXPECT_EQ(decoded.image.colorSpace(), QColorSpace(QColorSpace::SRgb));
        // A point inside the gradient, where the two profiles differ most.
        const QPoint inSource(70, 50);
        // Maps the stored point into the upright picture for a clockwise quarter turn, so (70,50)
        // becomes (80-1-50, 70) = (29,70), which scales to (14,35) at 40x60.
        const QPoint turned(upright.width() - 1 - inSource.y(), inSource.x());
        const QRgb seen = decoded.image.pixel(turned.x() * size.width() / upright.width(),
                                              turned.y() * size.height() / upright.height());
        EXPECT_TRUE(near(seen, upright.pixel(turned))) << std::hex << seen << " " << upright.pixel(turned);
        // The colour must also differ from the unconverted pixel, which shows the profile was
        // applied and not ignored.
        EXPECT_FALSE(near(seen, asStored.pixel(inSource))) << "still in the camera's profile";
    }
}

} // namespace

// The album's encoding of an opaque picture comes from libjpeg straight; its bytes, what is written
// beside the pixels included, must be those Qt's writer gives, so that stored pictures stay as they were.
TEST(JpegEncode, StoredBytesAreWhatQtsWriterGives)
{
    const auto picture = [](QSize size, int dotsPerMeter, const QList<std::pair<QString, QString>> &texts,
                            QColorSpace::NamedColorSpace space) {
        QImage image = gradient(size);
        image.setDotsPerMeterX(dotsPerMeter);
        // The Y resolution is 7 more than X, so the two axes stay distinguishable in the written
        // header.
        image.setDotsPerMeterY(dotsPerMeter + 7);
        for (const auto &[key, value] : texts)
            image.setText(key, value);
        if (space)
            image.setColorSpace(QColorSpace(space));
        return image;
    };
    const QList<std::pair<QString, QString>> none;
    const QList<std::pair<QString, QString>> texts = {{QStringLiteral("Title"), QStringLiteral("Hafen: am Abend")},
                                                      {QStringLiteral("Description"), QStringLiteral("Übersee ☂")}};
    const struct {
        const char *name;
        QImage image;
    } cases[] = {
        {"plain", picture({64, 48}, 3780, none, {})},
        {"partial blocks", picture({37, 23}, 3780, none, {})},
        {"one pixel", picture({1, 1}, 3780, none, {})},
        {"1 dot a metre", picture({40, 30}, 1, none, {})},
        {"20 dots a metre", picture({40, 30}, 20, none, {})},
        {"72 dots an inch", picture({40, 30}, 2835, none, {})},
        {"100 dots a centimetre", picture({40, 30}, 10000, none, {})},
        {"between inches and centimetres", picture({40, 30}, 3150, none, {})},
        {"texts", picture({40, 30}, 3780, texts, {})},
        {"sRGB profile", picture({40, 30}, 3780, none, QColorSpace::SRgb)},
        {"wide-gamut profile", picture({40, 30}, 3780, none, QColorSpace::DisplayP3)},
        {"everything", picture({301, 199}, 11811, texts, QColorSpace::AdobeRgb)},
        {"grey pixels", gradient({40, 30}).convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32)},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(c.image.format(), QImage::Format_RGB32) << c.name;
        // encodePicture is held byte for byte to Qt's writer at quality 90, for every combination
        // of resolution, texts and profile.
        EXPECT_TRUE(encodePicture(c.image) == written(c.image, 90)) << c.name;
    }
}

// Bytes encoded into an array handed back are those encoded anew; a room large enough keeps its
// allocation, and a room another array still shares is left as it was.
TEST(JpegEncode, IntoAnArrayHandedBack)
{
    const QImage small = gradient({37, 23});
    const QImage large = gradient({301, 199});
    const QByteArray expected = encodeJpeg(small, 94);
    ASSERT_FALSE(expected.isEmpty());

    QByteArray room = encodeJpeg(large, 94);
    const char *allocation = room.constData();
    const QByteArray reused = encodeJpeg(small, 94, std::move(room));
    EXPECT_EQ(reused, expected);
    // The same data pointer shows that the moved-in allocation was written into and not replaced.
    EXPECT_EQ(reused.constData(), allocation);

    EXPECT_EQ(encodeJpeg(large, 94, QByteArray(3, 'x')), encodeJpeg(large, 94)) << "a room too small grows";

    const QByteArray kept = encodeJpeg(large, 94);
    // shared refers to kept's data, so encoding into it must detach and leave kept unchanged.
    QByteArray shared = kept;
    EXPECT_EQ(encodeJpeg(small, 94, std::move(shared)), expected);
    EXPECT_EQ(kept, encodeJpeg(large, 94));
}
