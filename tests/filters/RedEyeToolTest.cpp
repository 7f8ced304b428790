/*
 * Tests the brush masks of TPixPinsel and RedEye's stroke, zoom and outline functions. The
 * RedEyeStroke fixture fills a 10x10 picture with one translucent red and applies a stroke. It
 * then lists the positions whose colour changed, row by row, and checks that each changed pixel
 * became translucent black. The colour tests use one-pixel pictures, so the 3x3 brush always
 * covers exactly the pixel under test. The zoom tests trace ZoomStep, ZoomAbout and BrushOutline
 * through worked numbers.
 */
#include "filters/RedEyeTool.h"

#include "filters/HSLUtil.h"
#include "filters/PixPinsel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QStringList>

using testing::ElementsAre;

namespace {

// Renders a mask as one string per row, with '#' for 255, '.' for 0 and '?' for any value in
// between, so ElementsAre compares whole shapes and a partial value stands out.
QStringList maskRows(const TPixPinsel &brush)
{
    QStringList rows;
    for (int row = 0; row < brush.Height(); ++row) {
        QString line;
        for (int column = 0; column < brush.Width(); ++column)
            line += brush.Mask(column, row) == 255 ? u'#' : brush.Mask(column, row) == 0 ? u'.' : u'?';
        rows << line;
    }
    return rows;
}

// A square brush of the given side with its circle mask made, in the form every stroke test passes
// it.
TPixPinsel circleBrush(int size)
{
    TPixPinsel brush(size, size);
    brush.MakeCircle();
    return brush;
}

// A picture of one colour, with the pixels a stroke changed listed by their position.
class RedEyeStroke : public testing::Test
{
protected:
    void SetUp() override
    {
        picture = QImage(10, 10, QImage::Format_ARGB32);
        picture.fill(kRed);
    }

    QStringList changedPixels() const
    {
        QStringList changed;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixel(x, y) != kRed) {
                    // Each changed pixel must be black and keep the red's alpha of 77, so a stroke
                    // may remove colour but never touch alpha.
                    EXPECT_EQ(picture.pixel(x, y), qRgba(0, 0, 0, 77));
                    // Positions are collected with x running fastest inside each row, which is the
                    // order every expected list follows.
                    changed << QStringLiteral("%1,%2").arg(x).arg(y);
                }
        return changed;
    }

    static constexpr QRgb kRed = qRgba(255, 0, 0, 77);
    QImage picture;
    TRGBHSL probe{RGBColor(0, 0, 0)};
};

} // namespace

TEST(PixPinsel, CircleMasksOfTheThreeBrushSizes)
{
    EXPECT_THAT(maskRows(circleBrush(3)), ElementsAre("###", "###", "###"));
    // Size 3 keeps the full square, size 5 clears only its four corners, and size 9 clears a wider
    // triangle at each corner.
    EXPECT_THAT(maskRows(circleBrush(5)), ElementsAre(".###.", "#####", "#####", "#####", ".###."));
    EXPECT_THAT(maskRows(circleBrush(9)),
                ElementsAre("..#####..", ".#######.", "#########", "#########", "#########", "#########",
                            "#########", ".#######.", "..#####.."));
}

TEST(PixPinsel, ReallocatesLazilyAndAtLeastOnePixel)
{
    TPixPinsel brush(3, 3);
    brush.SetMask(1, 2, 255);
    // The sizes are only recorded here; the first Mask read reallocates, and the checks after it
    // show that each side is raised to at least one pixel.
    brush.SetSize(0, -4);
    EXPECT_EQ(brush.Width(), 0); // only marked so far
    EXPECT_EQ(brush.Mask(0, 0), 0);
    EXPECT_EQ(brush.Width(), 1);
    EXPECT_EQ(brush.Height(), 1);

    // Every byte of a non-square mask is its own.
    brush.SetSize(4, 2);
    // A distinct value in each cell (10 times column plus row) catches any layout that swaps
    // columns and rows of a non-square mask.
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 2; ++row)
            brush.SetMask(column, row, 10 * column + row);
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 2; ++row)
            EXPECT_EQ(brush.Mask(column, row), 10 * column + row);
}

TEST_F(RedEyeStroke, TreatsOnlyThePixelsUnderTheBrush)
{
    // Brush 3 centred on 4,5 spans columns 3..5 and rows 4..6, which gives nine pixels.
    RedEye::Stroke(picture, QPoint(4, 5), 1, circleBrush(3), probe);
    EXPECT_THAT(changedPixels(), ElementsAre("3,4", "4,4", "5,4", "3,5", "4,5", "5,5", "3,6", "4,6", "5,6"));
}

TEST_F(RedEyeStroke, BrushHalfOutsideChangesOnlyPixelsInside)
{
    // Brush 5 at the bottom-right corner covers columns and rows 7..11; the mask's corner 7,7 is out.
    RedEye::Stroke(picture, QPoint(9, 9), 1, circleBrush(5), probe);
    // Only the mask's top-left 3x3 quarter lies inside the picture, so eight of those nine pixels
    // change.
    EXPECT_THAT(changedPixels(), ElementsAre("8,7", "9,7", "7,8", "8,8", "9,8", "7,9", "8,9", "9,9"));

    // Refills the picture with solid red so the second stroke's changes are not mixed with the
    // first's.
    SetUp();
    RedEye::Stroke(picture, QPoint(0, 0), 1, circleBrush(3), probe);
    // Brush 3 centred on 0,0 spans -1..1, so only columns and rows 0..1 are inside.
    EXPECT_THAT(changedPixels(), ElementsAre("0,0", "1,0", "0,1", "1,1"));
}

TEST_F(RedEyeStroke, BrushWhollyOutsideChangesNothing)
{
    // The first stroke spans columns -6..-4 and the second spans rows 11..13; the last row is 9,
    // so neither touches the picture.
    RedEye::Stroke(picture, QPoint(-5, 3), 1, circleBrush(3), probe);
    RedEye::Stroke(picture, QPoint(3, 12), 1, circleBrush(3), probe);
    EXPECT_TRUE(changedPixels().isEmpty());
}

TEST_F(RedEyeStroke, ViewPointIsScaledByTheZoom)
{
    // (20 + 0.5) / 2 = 10.25: the brush 3 is centred on column and row 10, so only 9,9 is inside.
    RedEye::Stroke(picture, QPoint(20, 20), 2, circleBrush(3), probe);
    EXPECT_THAT(changedPixels(), ElementsAre("9,9"));
}

TEST(RedEyeColours, PicturesOfOtherFormatsAreConvertedAndBack)
{
    // The picture has no alpha channel, yet the stroke must work on it and hand it back in the
    // same format.
    QImage picture(3, 3, QImage::Format_RGB888);
    picture.fill(QColor(255, 0, 0));
    TRGBHSL probe(RGBColor(0, 0, 0));
    RedEye::Stroke(picture, QPoint(0, 0), 1, circleBrush(3), probe);
    EXPECT_EQ(picture.format(), QImage::Format_RGB888);
    EXPECT_EQ(picture.pixel(1, 1), qRgb(0, 0, 0));
    // Brush 3 at 0,0 reaches only up to 1,1, so 2,2 keeps its red.
    EXPECT_EQ(picture.pixel(2, 2), qRgb(255, 0, 0));
}

TEST(RedEyeColours, OnlyTheRedBandLosesItsRed)
{
    struct Case {
        QRgb before, after;
        const char *what;
    };
    // Only the red channel ever changes and alpha 40 always stays; grey has hue 0 but no
    // saturation and must not count as red.
    const Case cases[] = {
        {qRgba(255, 0, 0, 40), qRgba(0, 0, 0, 40), "pure red turns black"},
        {qRgba(90, 90, 90, 40), qRgba(90, 90, 90, 40), "grey has hue 0 but keeps its red"},
        {qRgba(50, 27, 0, 40), qRgba(50, 27, 0, 40), "hue 0.09 is outside the band"},
        {qRgba(255, 0, 153, 40), qRgba(255, 0, 153, 40), "hue 0.9 is outside the band"},
        {qRgba(200, 100, 50, 40), qRgba(75, 100, 50, 40), "orange-red, hue below 0.09"},
        {qRgba(255, 0, 150, 40), qRgba(75, 0, 150, 40), "purple-red, hue above 0.9"},
        {qRgba(0, 0, 255, 40), qRgba(0, 0, 255, 40), "blue"},
    };
    TRGBHSL probe(RGBColor(0, 0, 0));
    for (const Case &c : cases) {
        QImage picture(1, 1, QImage::Format_ARGB32);
        picture.setPixel(0, 0, c.before);
        RedEye::Stroke(picture, QPoint(0, 0), 1, circleBrush(3), probe);
        EXPECT_EQ(picture.pixel(0, 0), c.after) << c.what;
    }
}

TEST(RedEyeZoom, StepsAndLimits)
{
    const QSize small(100, 100);
    std::vector<float> zoomsIn;
    // Each zoom-in step multiplies by 1.5; 17.0859375 times 1.5 would pass 20, so the zoom clamps
    // to 20 and stays there.
    for (float zoom = 1; zoomsIn.size() < 9;)
        zoomsIn.push_back(zoom = RedEye::ZoomStep(zoom, true, small));
    EXPECT_THAT(zoomsIn,
                ElementsAre(1.5f, 2.25f, 3.375f, 5.0625f, 7.59375f, 11.390625f, 17.0859375f, 20, 20));

    std::vector<float> zoomsOut;
    for (float zoom = 1; zoomsOut.size() < 5;)
        zoomsOut.push_back(zoom = RedEye::ZoomStep(zoom, false, small));
    // Each zoom-out step divides by 1.5; 0.2963 divided by 1.5 is about 0.1975, below 0.25, so the
    // zoom clamps to 0.25.
    EXPECT_THAT(zoomsOut, ElementsAre(1 / 1.5f, 1 / 1.5f / 1.5f, 1 / 1.5f / 1.5f / 1.5f, 0.25f, 0.25f));

    // The paint area stays within 30000 pixels a side: 3000 wide stops at 10, 2000 high does not matter.
    EXPECT_EQ(RedEye::ZoomStep(7.59375f, true, QSize(3000, 2000)), 10);
    // 30000 / 4000 = 7.5 is below the current 7.59375, so even a zoom-in step can lower the zoom
    // to the limit.
    EXPECT_EQ(RedEye::ZoomStep(7.59375f, true, QSize(2000, 4000)), 7.5f);
    EXPECT_EQ(RedEye::ZoomStep(10, true, QSize()), 15); // an empty picture has only the fixed limits
}

TEST(RedEyeZoom, ThePointUnderTheMouseMovesToTheMiddle)
{
    // Picture point (40 + 20) / 1 = 60, 30 / 1 = 30; at zoom 1.5 it lies at 90, 45.
    const RedEye::TZoomedView view =
        RedEye::ZoomAbout(QPoint(40, 30), QPoint(20, 0), QSize(100, 80), 1, true, QSize(200, 101));
    EXPECT_EQ(view.zoom, 1.5f);
    // The paint area is the picture size times 1.5; 101 times 1.5 is 151.5, which ends up as 151.
    EXPECT_EQ(view.paintArea, QSize(300, 151));
    // The scroll is the picture point at the new zoom minus half of the 100x80 viewport, which
    // puts that point in the middle.
    EXPECT_EQ(view.scroll, QPoint(90 - 50, 45 - 40));
}

TEST(RedEyeZoom, BrushOutlineCoversTheStrokeSquare)
{
    // Zoom 2, view 10: picture column 5, brush 5 from column 3 to 7, so device 6 .. 16 plus 1.
    EXPECT_EQ(RedEye::BrushOutline(QPoint(10, 11), 2, 5), QRect(6, 6, 11, 11));
    // Zoom 1.5, view 7: picture column 4, brush 3 from 3 to 5: 4.5 and 9 round to 4 and 9 (+1).
    EXPECT_EQ(RedEye::BrushOutline(QPoint(7, 7), 1.5f, 3), QRect(4, 4, 6, 6));
}
