#include "document/ZereroduPageTemplate.h"
#include "render/LayoutPreview.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

constexpr QRgb kBackground = 0xFF203040;

// A 200 × 100 bitmap of background with the preview of the layout in all of it.
QImage Preview(const TFBPageTemplate &layout)
{
    QImage bitmap(200, 100, QImage::Format_ARGB32);
    bitmap.fill(kBackground);
    DrawLayoutPreview(layout, bitmap, bitmap.rect());
    return bitmap;
}

bool IsOutline(QRgb pixel)
{
    return std::abs(qGray(pixel) - 0x80) < 24;
}

// Whether any of the pixels in the row y from x - 1 to x + 1 is outline grey.
bool OutlineNear(const QImage &bitmap, int x, int y)
{
    return IsOutline(bitmap.pixel(x - 1, y)) || IsOutline(bitmap.pixel(x, y)) || IsOutline(bitmap.pixel(x + 1, y));
}

TEST(LayoutPreviewTest, APageIsFittedAndCentredWithItsFrameBoxes)
{
    TFBPageTemplate layout;
    layout.Width = 50;
    layout.Height = 100;
    layout.AddFrame(10, 10, 30, 40);
    const QImage bitmap = Preview(layout); // one pixel per millimetre, 75 pixels in from the left
    EXPECT_EQ(bitmap.pixel(70, 50), kBackground);
    EXPECT_EQ(bitmap.pixel(130, 50), kBackground);
    EXPECT_EQ(bitmap.pixel(80, 80), qRgb(255, 255, 255));
    EXPECT_TRUE(OutlineNear(bitmap, 75, 80));  // page edge
    EXPECT_TRUE(OutlineNear(bitmap, 85, 30));  // frame's left side
    EXPECT_TRUE(OutlineNear(bitmap, 115, 30)); // frame's right side
    EXPECT_FALSE(OutlineNear(bitmap, 100, 30));
}

TEST(LayoutPreviewTest, APanoramaShowsTheLeftPageMirroredUnlessItHasFramesOfItsOwn)
{
    TFBPageTemplate layout;
    layout.Width = 100;
    layout.Height = 100;
    layout.IsSpread = true;
    layout.AddFrame(10, 10, 20, 80); // boxes 10..30 on the right page
    // One pixel per millimetre: the left page spans 0..100, the right page 100..200.
    QImage bitmap = Preview(layout);
    EXPECT_TRUE(OutlineNear(bitmap, 110, 50)); // right page: as given
    EXPECT_FALSE(OutlineNear(bitmap, 170, 50));
    EXPECT_TRUE(OutlineNear(bitmap, 70, 50)); // left page: mirrored to 70..90
    EXPECT_FALSE(OutlineNear(bitmap, 10, 50));

    auto own = std::make_unique<TFBPictureElement>(nullptr);
    own->CenterX = 20;
    own->CenterY = 50;
    own->Width = 20;
    own->Height = 80;
    layout.LeftFrames.add(std::move(own));
    bitmap = Preview(layout);
    EXPECT_TRUE(OutlineNear(bitmap, 10, 50));
    EXPECT_FALSE(OutlineNear(bitmap, 70, 50));
}

} // namespace
