/*
 * Checks turnedPicture against QImage::transformed with a rotation: the same size, format, pixels,
 * resolution, text, offset and colour space for three formats, seven sizes and turns that include
 * negative angles, more than a full turn, and zero. A second test turns a picture that views part
 * of a wider buffer and checks that the buffer is left unchanged.
 */
#include "pictures/PictureTurn.h"

#include <gtest/gtest.h>
#include <QColorSpace>
#include <QTransform>

namespace {

// Every pixel different, alpha included, with the metadata a decoded picture may carry.
QImage numbered(QSize size, QImage::Format format)
{
    QImage picture(size, format);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, quint32(y * size.width() + x) * 2654435761u | 0x1000000u * quint32(x % 7));
    }
    // This metadata has to survive the turn, and it is compared field by field below.
    picture.setDotsPerMeterX(2835);
    picture.setDotsPerMeterY(3780);
    picture.setText(QStringLiteral("Description"), QStringLiteral("harbour"));
    picture.setOffset(QPoint(3, 4));
    picture.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return picture;
}

TEST(PictureTurn, TurnsAsQtDoesInEveryDirectionAndSize)
{
    // Lines one pixel wide, odd sizes and one large picture are included.
    const QSize sizes[] = {{1, 1}, {1, 9}, {9, 1}, {33, 17}, {64, 32}, {71, 45}, {1210, 905}};
    const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888};
    // -90 and 270 are the same turn, 450 is 90 past a full turn, and 0 leaves the picture
    // unturned.
    const int turns[] = {90, 180, 270, -90, -270, 450, 0};
    for (const QImage::Format format : formats) {
        for (const QSize size : sizes) {
            const QImage picture = numbered(size, format);
            for (const int degrees : turns) {
                SCOPED_TRACE(testing::Message() << "format " << format << ", " << size.width() << "x"
                                                << size.height() << ", " << degrees << " degrees");
                const QImage expected = picture.transformed(QTransform().rotate(degrees));
                const QImage turned = turnedPicture(picture, degrees);
                ASSERT_EQ(turned.size(), expected.size());
                EXPECT_EQ(turned.format(), expected.format());
                // operator== compares the pixels; EXPECT_TRUE avoids printing whole images on
                // failure.
                EXPECT_TRUE(turned == expected) << "pixels";
                EXPECT_EQ(turned.dotsPerMeterX(), expected.dotsPerMeterX());
                EXPECT_EQ(turned.dotsPerMeterY(), expected.dotsPerMeterY());
                EXPECT_EQ(turned.text(), expected.text());
                EXPECT_EQ(turned.offset(), expected.offset());
                EXPECT_EQ(turned.colorSpace(), expected.colorSpace());
            }
        }
    }
}

TEST(PictureTurn, ReadsRowsWithPaddingAndLeavesThePictureAsItWas)
{
    // A picture cut from a wider one: its rows lie further apart than its width.
    const QImage wide = numbered({80, 40}, QImage::Format_RGB32);
    // The view starts at row 2, column 5 (4 bytes per pixel) and is 50x30, but it keeps the wide
    // picture's 320-byte lines, so each row carries 120 bytes beyond its 200.
    const QImage part(wide.constScanLine(2) + 4 * 5, 50, 30, wide.bytesPerLine(), QImage::Format_RGB32);
    const QImage before = part.copy();
    for (const int degrees : {90, 180, 270})
        EXPECT_TRUE(turnedPicture(part, degrees) == part.transformed(QTransform().rotate(degrees))) << degrees;
    // The turn must not write into the buffer the view shares.
    EXPECT_TRUE(part == before);
}

} // namespace
