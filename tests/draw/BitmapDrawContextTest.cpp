#include "draw/BitmapDrawContext.h"

#include "ImageComparison.h"
#include "draw/Alphablend.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <QImage>
#include <QRandomGenerator>

namespace {

uint32_t argb(int a, int r, int g, int b)
{
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

uint32_t at(const QImage &image, int x, int y)
{
    return reinterpret_cast<const uint32_t *>(image.constScanLine(y))[x];
}

// A picture whose pixel (x, y) is opaque with red x·10 and green y·10.
QImage numberedPicture(int w, int h)
{
    QImage picture(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.setPixel(x, y, argb(255, x * 10, y * 10, 0));
    return picture;
}

class BitmapDrawContextTest : public testing::Test
{
protected:
    BitmapDrawContextTest() : bitmap(makeBitmap()), context(bitmap), blank(bitmap.copy()) {}

    static QImage makeBitmap()
    {
        QImage image(40, 30, QImage::Format_ARGB32);
        image.fill(0xFFFFFFFF);
        return image;
    }

    QImage bitmap;
    TBitmapDrawContext context;
    QImage blank;
};

TEST_F(BitmapDrawContextTest, DrawImageTakesTheNearestSourcePixel)
{
    const QImage picture = numberedPicture(4, 3);
    context.DrawImage(picture, 12, 11.5f, 8, 3, 0, 0, 0, 4, 3); // 2 × 1 pixels per source pixel
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(at(bitmap, 8 + x, 10 + y), argb(255, x / 2 * 10, y * 10, 0)) << x << "," << y;
    // Everything around the frame stays as it was.
    EXPECT_EQ(at(bitmap, 7, 10), 0xFFFFFFFFu);
    EXPECT_EQ(at(bitmap, 16, 10), 0xFFFFFFFFu);
    EXPECT_EQ(at(bitmap, 8, 9), 0xFFFFFFFFu);
    EXPECT_EQ(at(bitmap, 8, 13), 0xFFFFFFFFu);
}

TEST_F(BitmapDrawContextTest, OpaquePicturesAreCopied)
{
    const QImage picture = numberedPicture(4, 3).convertToFormat(QImage::Format_RGB32);
    context.DrawImage(picture, 20, 15, 16, 12, 33, 0, 0, 4, 3);
    QImage expected = blank.copy();
    {
        TBitmapDrawContext reference(expected);
        reference.DrawImage(numberedPicture(4, 3), 20, 15, 16, 12, 33, 0, 0, 4, 3);
    }
    EXPECT_NE(bitmap, blank);
    EXPECT_EQ(bitmap, expected);
}

TEST_F(BitmapDrawContextTest, DrawImageTurnsClockwise)
{
    const QImage picture = numberedPicture(2, 2);
    // The 2 × 2 picture fills an 8 × 8 frame around (10, 10), turned by 90°.
    context.DrawImage(picture, 10, 10, 8, 8, 90, 0, 0, 2, 2);
    EXPECT_EQ(at(bitmap, 12, 7), argb(255, 0, 0, 0));   // the source's top-left lands top-right
    EXPECT_EQ(at(bitmap, 7, 7), argb(255, 0, 10, 0));   // its bottom-left top-left
    EXPECT_EQ(at(bitmap, 12, 12), argb(255, 10, 0, 0)); // its top-right bottom-right
    EXPECT_EQ(at(bitmap, 7, 12), argb(255, 10, 10, 0));
    EXPECT_EQ(at(bitmap, 15, 10), 0xFFFFFFFFu);
}

TEST_F(BitmapDrawContextTest, DrawImageAlphaRule)
{
    QImage picture(3, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, argb(0, 10, 20, 30));
    picture.setPixel(1, 0, argb(255, 10, 20, 30));
    picture.setPixel(2, 0, argb(128, 0, 0, 0));
    bitmap.fill(argb(200, 100, 100, 100));
    context.DrawImage(picture, 11.5f, 5.5f, 3, 1, 0, 0, 0, 3, 1);
    EXPECT_EQ(at(bitmap, 10, 5), argb(200, 100, 100, 100)); // alpha 0 leaves the bitmap alone
    EXPECT_EQ(at(bitmap, 11, 5), argb(255, 10, 20, 30));    // alpha 255 replaces exactly
    EXPECT_EQ(at(bitmap, 12, 5), argb(164, 50, 50, 50));    // blended by half
}

TEST_F(BitmapDrawContextTest, SourceRectangleOutsideThePictureDrawsNothing)
{
    const QImage picture = numberedPicture(4, 3);
    const int sources[][4] = {{0, 0, 5, 3},  {0, 0, 4, 4}, {-1, 0, 2, 2},
                              {0, -1, 2, 2}, {1, 0, 4, 3}, {0, 2, 4, 2}};
    for (const auto &s : sources)
        context.DrawImage(picture, 10, 10, 8, 8, 0, s[0], s[1], s[2], s[3]);
    TBitmapData data = BitmapToBitmapData(bitmap);
    QImage other = numberedPicture(4, 3);
    const TBitmapData small = BitmapToBitmapData(other);
    context.DrawImageAlpha(small, 0, 0, 8, 8, 1, 0, 4, 3);
    context.DrawBitmapData(small, 0, 0, 8, 8, 0, 0, 5, 3);
    EXPECT_EQ(bitmap, blank);
    EXPECT_EQ(data.Width, 40u);
}

TEST_F(BitmapDrawContextTest, ImagesStayInsideTheClip)
{
    const QImage picture = numberedPicture(1, 1);
    context.SetClipRectangle({0, 0, 30, 30});
    context.ClipRect(RGN_COPY, 10, 0, 40, 30);
    context.DrawImage(picture, 20, 15, 40, 30, 0, 0, 0, 1, 1);
    for (int x = 0; x < 40; ++x)
        ASSERT_EQ(at(bitmap, x, 15), x >= 10 && x < 30 ? argb(255, 0, 0, 0) : 0xFFFFFFFFu) << x;
    context.RestoreClip();
}

TEST_F(BitmapDrawContextTest, DrawBitmapDataCopiesWithoutAlpha)
{
    QImage source(2, 2, QImage::Format_ARGB32);
    source.fill(argb(0, 1, 2, 3));
    source.setPixel(1, 1, argb(7, 4, 5, 6));
    context.DrawBitmapData(BitmapToBitmapData(source), 4, 4, 4, 4, 0, 0, 2, 2);
    EXPECT_EQ(at(bitmap, 4, 4), argb(0, 1, 2, 3));
    EXPECT_EQ(at(bitmap, 7, 7), argb(7, 4, 5, 6));
    EXPECT_EQ(at(bitmap, 8, 8), 0xFFFFFFFFu);
    EXPECT_EQ(at(bitmap, 3, 3), 0xFFFFFFFFu);
}

TEST(BilinearSampleTest, WeighsTheFourNeighbours)
{
    QImage image(2, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, argb(255, 200, 0, 0));
    image.setPixel(1, 0, argb(255, 100, 0, 0));
    image.setPixel(0, 1, argb(255, 0, 0, 0));
    image.setPixel(1, 1, argb(255, 50, 0, 0));
    const TBitmapData data = BitmapToBitmapData(image);
    // At a pixel the window still weighs its neighbours by 1/256: upper ⌊(255·200 + 1·100) / 256⌋
    // = 199, lower ⌊(255·0 + 1·50) / 256⌋ = 0, result ⌊(255·199 + 1·0) / 256⌋ = 198.
    EXPECT_EQ(qRed(BilinearSample(data, 0, 0)), 198);
    // Halfway to the right: wx = 127, upper 149, lower 25, result ⌊(255·149 + 25) / 256⌋ = 148.
    EXPECT_EQ(qRed(BilinearSample(data, 0x8000, 0)), 148);
    // The last column moves the window inside; the weights stay.
    EXPECT_EQ(qRed(BilinearSample(data, 0x10000, 0)), 198);
    EXPECT_EQ(qAlpha(BilinearSample(data, 0x8000, 0x8000)), 255);

    QImage line(3, 1, QImage::Format_ARGB32);
    line.fill(0);
    line.setPixel(1, 0, argb(9, 8, 7, 6));
    EXPECT_EQ(BilinearSample(BitmapToBitmapData(line), 0x1C000, 0), argb(9, 8, 7, 6)); // one row: nearest
}

TEST_F(BitmapDrawContextTest, DrawImageAlphaLaysAMaskOver)
{
    // A 2 × 2 mask, transparent above and black below, over 10 × 10 pixels at (10, 10).
    QImage mask(2, 2, QImage::Format_ARGB32);
    mask.fill(argb(255, 0, 0, 0));
    mask.setPixel(0, 0, 0);
    mask.setPixel(1, 0, 0);
    context.DrawImageAlpha(BitmapToBitmapData(mask), 10, 10, 10, 10, 0, 0, 2, 2);
    // Row 11 samples 0.2 of the way down: alpha 51, blended over white.
    EXPECT_EQ(at(bitmap, 12, 11), argb(215, 205, 205, 205));
    // Row 15 samples just above the second mask row: opaque, written as it is.
    EXPECT_EQ(at(bitmap, 12, 15), argb(255, 0, 0, 0));
    // Pixels whose corner maps more than one step outside the mask stay untouched.
    EXPECT_EQ(at(bitmap, 12, 10), 0xFFFFFFFFu);
    EXPECT_EQ(at(bitmap, 10, 15), 0xFFFFFFFFu);
    EXPECT_EQ(at(bitmap, 12, 20), 0xFFFFFFFFu);
    EXPECT_EQ(at(bitmap, 20, 15), 0xFFFFFFFFu);
}

// The mask drawer written the plain way, pixel by pixel through the 16.16 inverse.
QImage referenceDrawImageAlpha(QImage target, const TBitmapData &data, float scale, float angle, float x,
                               float y, float w, float h)
{
    TTransformation device;
    device.Scale(scale);
    device.Rotate(angle);
    const TRect bounds =
        IntersectRect(device.TransformedBounds(x, y, x + w, y + h), {0, 0, target.width(), target.height()});
    device.Translate(x, y);
    device.Scale(w / data.Width, h / data.Height);
    device.Update();
    const int32_t x1 = int32_t(data.Width) << 16, y1 = int32_t(data.Height) << 16;
    for (int py = bounds.Top; py < bounds.Bottom; ++py) {
        for (int px = bounds.Left; px < bounds.Right; ++px) {
            TPoint p = device.InverseTransformPoint16(px << 16, py << 16);
            p.X = p.X == -1 ? 0 : (p.X == x1 ? x1 - 1 : p.X);
            p.Y = p.Y == -1 ? 0 : (p.Y == y1 ? y1 - 1 : p.Y);
            if (p.X < 0 || p.X >= x1 || p.Y < 0 || p.Y >= y1)
                continue;
            const uint32_t sample = BilinearSample(data, p.X, p.Y);
            auto &pixel = reinterpret_cast<uint32_t *>(target.scanLine(py))[px];
            if (sample >> 24 == 255)
                pixel = sample;
            else
                BlendPixels(&sample, &pixel, 1);
        }
    }
    return target;
}

TEST(DrawImageAlphaTest, MatchesThePlainAlgorithmUnderAnyTransformation)
{
    QImage mask(37, 23, QImage::Format_ARGB32);
    QRandomGenerator random(5);
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x) {
            const uint32_t alphas[] = {0, 0, 255, random.bounded(256u)};
            mask.setPixel(x, y, alphas[random.bounded(4)] << 24 | (random.generate() & 0xFFFFFF));
        }
    const TBitmapData data = BitmapToBitmapData(mask);
    for (const float angle : {0.0f, 17.0f, -90.0f, 200.0f}) {
        QImage background(160, 120, QImage::Format_ARGB32);
        for (int y = 0; y < background.height(); ++y)
            for (int x = 0; x < background.width(); ++x)
                background.setPixel(x, y, random.generate());
        // The 30 × 20 mm destination centred on the bitmap whatever the angle.
        TTransformation placement;
        placement.Rotate(-angle);
        const TPointF centre = placement.TransformPoint(80 / 2.5f, 60 / 2.5f);
        const float x = centre.X - 15, y = centre.Y - 10;
        QImage drawn = background.copy();
        {
            TBitmapDrawContext context(drawn);
            context.Transformation().Scale(2.5f);
            context.Transformation().Rotate(angle);
            context.DrawImageAlpha(data, x, y, 30, 20, 0, 0, 37, 23);
        }
        const QImage expected = referenceDrawImageAlpha(background, data, 2.5f, angle, x, y, 30, 20);
        EXPECT_NE(expected, background) << angle;
        EXPECT_EQ(ImageComparison::CountDifferentPixels(drawn, expected, 0), 0) << angle;
    }
}

// The picture drawer written the plain way, pixel by pixel through the 20.12 inverse.
QImage referenceDrawImage(QImage target, const QImage &picture, float scale, float cx, float cy, float w,
                          float h, float angle)
{
    TTransformation device;
    device.Scale(scale);
    device.RotateAt(cx, cy, angle);
    device.Translate(cx - w / 2, cy - h / 2);
    device.Scale(w / picture.width(), h / picture.height());
    device.Update();
    const TTransformation::TFixedMatrix &f = device.InverseFixed12();
    // Whether a pixel is drawn is decided by the inverse in double precision; its sample is the
    // fixed-point position held inside the picture.
    const TTransformation::TMatrix &m = device.Matrix();
    const double det = double(m[0]) * m[4] - double(m[1]) * m[3];
    const double a = m[4] / det, b = -double(m[1]) / det, d = -double(m[3]) / det, e = m[0] / det;
    const double c = -(a * m[2] + b * m[5]), g = -(d * m[2] + e * m[5]);
    for (int py = 0; py < target.height(); ++py) {
        for (int px = 0; px < target.width(); ++px) {
            const double exactU = a * px + b * py + c, exactV = d * px + e * py + g;
            if (exactU < 0 || exactU >= picture.width() || exactV < 0 || exactV >= picture.height())
                continue;
            const int u = std::clamp(
                int32_t(uint32_t(px) * uint32_t(f[0]) + uint32_t(py) * uint32_t(f[1]) + uint32_t(f[2])) >> 12, 0,
                picture.width() - 1);
            const int v = std::clamp(
                int32_t(uint32_t(px) * uint32_t(f[3]) + uint32_t(py) * uint32_t(f[4]) + uint32_t(f[5])) >> 12, 0,
                picture.height() - 1);
            uint32_t sample = at(picture, u, v);
            if (picture.format() == QImage::Format_RGB32)
                sample |= 0xFF000000;
            auto &pixel = reinterpret_cast<uint32_t *>(target.scanLine(py))[px];
            if (sample >> 24 == 255)
                pixel = sample;
            else if (sample >> 24 != 0)
                BlendPixels(&sample, &pixel, 1);
        }
    }
    return target;
}

// Pictures shown larger and smaller than they are, opaque and translucent, at several angles: the
// samples are read in groups, from a few whole source rows or gathered one by one where they
// spread too far, and every way must give the plain result.
TEST(DrawImageTest, MatchesThePlainAlgorithmUnderAnyTransformation)
{
    QRandomGenerator random(9);
    const auto randomPicture = [&random](int w, int h, QImage::Format format) {
        QImage picture(w, h, format);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t alphas[] = {0, 255, 1, random.bounded(256u)};
                picture.setPixel(x, y, alphas[random.bounded(4)] << 24 | (random.generate() & 0xFFFFFF));
            }
        return picture;
    };
    QImage background(160, 120, QImage::Format_ARGB32);
    for (int y = 0; y < background.height(); ++y)
        for (int x = 0; x < background.width(); ++x)
            background.setPixel(x, y, random.generate());
    struct Case {
        int width, height;
        QImage::Format format;
        float w, h; // destination in mm, at 2.5 pixels per mm
    };
    const Case cases[] = {
        {53, 31, QImage::Format_ARGB32, 50, 30}, // enlarged
        {53, 31, QImage::Format_RGB32, 50, 30},
        {311, 197, QImage::Format_ARGB32, 40, 24}, // about a third
        {613, 389, QImage::Format_RGB32, 36, 22},  // about a seventh: beyond the window
    };
    for (const Case &c : cases) {
        const QImage picture = randomPicture(c.width, c.height, c.format);
        for (const float angle : {0.0f, 7.0f, -90.0f, 163.0f, 180.0f}) {
            QImage drawn = background.copy();
            {
                TBitmapDrawContext context(drawn);
                context.Transformation().Scale(2.5f);
                context.DrawImage(picture, 32, 24, c.w, c.h, angle, 0, 0, c.width, c.height);
            }
            const QImage expected = referenceDrawImage(background, picture, 2.5f, 32, 24, c.w, c.h, angle);
            EXPECT_NE(expected, background) << angle;
            EXPECT_EQ(ImageComparison::CountDifferentPixels(drawn, expected, 0), 0)
                << c.width << "x" << c.height << " format " << c.format << " angle " << angle;
        }
    }
}

// Small pictures enlarged many times: every device pixel well inside the frame shows the picture,
// up to its last row and column, whatever the scale and the frame's place between pixels.
TEST(DrawImageTest, EnlargedSmallPicturesFillTheirFrameToTheEdges)
{
    const struct {
        QSize picture;
        float width, height, left, top;
    } cases[] = {
        {{1, 1}, 460, 306.7f, 3.3f, 5.6f},  {{1, 1}, 97.5f, 411.2f, 0.5f, 0.25f}, {{2, 3}, 301.3f, 452.9f, 7.7f, 2.2f},
        {{2, 3}, 40.4f, 60.6f, 1.9f, 3.1f}, {{32, 32}, 1023.7f, 1023.3f, 2.6f, 1.4f}, {{32, 32}, 611, 599.5f, 0.1f, 0.9f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << "x" << c.picture.height() << " at " << c.width << " x "
                                        << c.height);
        const QImage picture = numberedPicture(c.picture.width(), c.picture.height()).convertToFormat(QImage::Format_RGB32);
        QImage bitmap(1040, 1040, QImage::Format_ARGB32);
        bitmap.fill(0xFF123456);
        {
            TBitmapDrawContext context(bitmap);
            context.DrawImage(picture, c.left + c.width / 2, c.top + c.height / 2, c.width, c.height, 0, 0, 0,
                              c.picture.width(), c.picture.height());
        }
        const int left = int(std::ceil(c.left)) + 1, right = int(std::floor(c.left + c.width)) - 2;
        const int top = int(std::ceil(c.top)) + 1, bottom = int(std::floor(c.top + c.height)) - 2;
        int holes = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                holes += at(bitmap, x, y) == 0xFF123456u;
        EXPECT_EQ(holes, 0);
        EXPECT_EQ(at(bitmap, right, bottom), picture.pixel(c.picture.width() - 1, c.picture.height() - 1));
        EXPECT_EQ(at(bitmap, left, top), picture.pixel(0, 0));
        EXPECT_EQ(at(bitmap, right + 4, bottom + 4), 0xFF123456u) << "nothing beyond the frame";
    }
}

// The soft shadow written the plain way, pixel by pixel.
QImage referenceShadow(QImage target, float scale, float cx, float cy, float wDest, float hDest, float angle,
                       float blur)
{
    TTransformation device;
    device.Scale(scale);
    const int w = std::lround(scale * wDest), h = std::lround(scale * hDest);
    const int b = std::max(1, int(std::lround(scale * blur)));
    device.RotateAt(cx, cy, angle);
    TRect bounds = device.TransformedBounds(cx - wDest / 2, cy - hDest / 2, cx + wDest / 2, cy + hDest / 2);
    bounds = IntersectRect({bounds.Left, bounds.Top, bounds.Right + 1, bounds.Bottom + 1},
                           {0, 0, target.width(), target.height()});
    device.Translate(cx - wDest / 2, cy - hDest / 2);
    device.Scale(wDest / w, hDest / h);
    device.Update();
    const auto &f = device.InverseFixed12();
    const auto falloff = [b](int k, int size) { return k < b ? b - k : (k > size - b ? k + b - size : 0); };
    for (int py = bounds.Top; py < bounds.Bottom; ++py) {
        for (int px = bounds.Left; px < bounds.Right; ++px) {
            int i = (px * f[0] + py * f[1] + f[2]) >> 12, j = (px * f[3] + py * f[4] + f[5]) >> 12;
            i = i == -1 ? 0 : (i == w ? w - 1 : i);
            j = j == -1 ? 0 : (j == h ? h - 1 : j);
            if (i < 0 || i >= w || j < 0 || j >= h)
                continue;
            const int dx = falloff(i, w), dy = falloff(j, h);
            const double d = dx && dy ? std::sqrt(double(dx * dx + dy * dy)) : dx + dy;
            const int m = std::clamp(int(std::nearbyint(d / b * 192)), 0, 192);
            if (m == 192)
                continue;
            const uint32_t shade = uint32_t(192 - m) << 24 | 0x606060;
            BlendPixels(&shade, &reinterpret_cast<uint32_t *>(target.scanLine(py))[px], 1);
        }
    }
    return target;
}

TEST(DrawShadowRectTest, MatchesThePlainAlgorithmUnderAnyTransformation)
{
    struct Case {
        float angle, w, h, blur;
    };
    const Case cases[] = {{0, 40, 30, 3}, {12, 40, 30, 3}, {-35, 50, 16, 5}, {90, 30, 30, 0}, {180, 6, 4, 4}};
    for (const Case &c : cases) {
        QImage background(200, 160, QImage::Format_ARGB32);
        background.fill(0xFFE0F0FF);
        QImage drawn = background.copy();
        {
            TBitmapDrawContext context(drawn);
            context.Transformation().Scale(2);
            context.DrawShadowRect(50, 40, c.w, c.h, c.angle, c.blur);
        }
        const QImage expected = referenceShadow(background, 2, 50, 40, c.w, c.h, c.angle, c.blur);
        EXPECT_NE(expected, background) << c.angle;
        EXPECT_EQ(ImageComparison::CountDifferentPixels(drawn, expected, 0), 0) << c.angle;
    }
}

TEST_F(BitmapDrawContextTest, DrawShadowRect)
{
    // A 30 × 20 shadow with a 4-pixel fall-off; shadow pixel (i, j) is device pixel (5 + i, 10 + j).
    context.DrawShadowRect(20, 20, 30, 20, 0, 4);
    const uint32_t inside = argb(207, 135, 135, 135); // grey 96 at alpha 192 over white
    EXPECT_EQ(at(bitmap, 20, 20), inside);
    EXPECT_EQ(at(bitmap, 9, 20), inside);
    // The outermost ring at the left and top stays untouched.
    EXPECT_EQ(at(bitmap, 5, 20), 0xFFFFFFFFu);
    EXPECT_EQ(at(bitmap, 20, 10), 0xFFFFFFFFu);
    EXPECT_EQ(at(bitmap, 5, 10), 0xFFFFFFFFu);
    // Linear fall-off: three pixels into it m = 144, alpha 48.
    EXPECT_EQ(at(bitmap, 6, 20), argb(216, 225, 225, 225));
    // The corners are rounded: at dx = dy = 2 the distance is 2.83, alpha 192 − 136.
    EXPECT_EQ(at(bitmap, 7, 12), argb(211, 220, 220, 220));
    EXPECT_EQ(at(bitmap, 4, 20), 0xFFFFFFFFu);
    EXPECT_EQ(at(bitmap, 36, 20), 0xFFFFFFFFu);
}

TEST_F(BitmapDrawContextTest, ShadowWithoutBlurStillFallsOffOverOnePixel)
{
    context.DrawShadowRect(20, 15, 10, 10, 0, 0);
    EXPECT_EQ(at(bitmap, 15, 15), 0xFFFFFFFFu);
    EXPECT_EQ(at(bitmap, 16, 15), argb(207, 135, 135, 135));
    EXPECT_EQ(at(bitmap, 20, 10), 0xFFFFFFFFu);
}

// A scene of shapes, a turned picture and a soft shadow, drawn with the integer pixel loops and
// the aliased vector primitives, so that it is the same on every machine.
TEST(BitmapDrawContextReferenceTest, SceneMatchesReference)
{
    QImage bitmap(160, 100, QImage::Format_ARGB32);
    bitmap.fill(0xFFF0F0E8);
    {
        TBitmapDrawContext context(bitmap);
        context.Transformation().Scale(2);
        context.DrawShadowRect(41, 26, 40, 30, 12, 3);
        QImage picture(8, 6, QImage::Format_ARGB32);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                picture.setPixel(x, y, (x + y) % 2 ? 0xFF3070B0 : 0xFFE0A040);
        context.DrawImage(picture, 40, 25, 40, 30, 12, 0, 0, 8, 6);
        context.Brush().Color = 0x00208020;
        context.SetPenColor(0x00000000);
        context.SetPenWidth(0.5f);
        context.RotatedRectangle(65, 15, 12, 8, -20);
        context.Brush().Style = TBrushStyle::Clear;
        context.SetPenStyle(TPenStyle::Dot);
        context.SetPenWidth(0);
        context.Ellipse(65, 38, 20, 12);
        context.SetPenStyle(TPenStyle::Solid);
        context.DrawLine(2, 48, 78, 48);
    }
    // The pixel loops are integer arithmetic: their part of the scene matches exactly.
    EXPECT_TRUE(
        ImageComparison::MatchesReferenceImage(bitmap, QStringLiteral(DZ_TEST_DATA_DIR "/scene.png"), 0));
}

} // namespace
