/*
 * Tests the alpha-blend routines, the Gaussian kernel and mask blur, and the shadow bitmap's grey
 * level and ink rectangle. Most checks compare the library against plain formulas written here
 * (blendedChannel, referenceBlur) or against hand-worked numbers. Random inputs come from fixed
 * seeds, so every run sees the same pixels.
 */
#include "draw/Alphablend.h"

#include "platform/Error.h"
#include "draw/BitmapDrawContext.h"
#include "draw/BitmapEffects.h"
#include "draw/ShadowBitmap.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <vector>
#include <QImage>
#include <QRandomGenerator>

namespace {

// Packs one ARGB word with alpha in the top byte, matching the Format_ARGB32 layout that the
// scanline casts read.
uint32_t pixel(int a, int r, int g, int b)
{
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// Shift 24 gives alpha, 16 red, 8 green and 0 blue.
int channel(uint32_t p, int shift)
{
    return (p >> shift) & 0xFF;
}

// The blend of one channel written the plain way: D + ⌊(S − D) × ⌊A/2⌋ / 128⌋.
int blendedChannel(int s, int d, int alpha)
{
    // Halving the alpha makes 255 weigh 127/128, so full alpha never quite reaches the source, and
    // alpha 1 acts like 0.
    const int a = alpha / 2;
    const int numerator = (s - d) * a;
    // Negative numerators are floored, not truncated: S=10, D=20, alpha 64 gives a=32, numerator
    // −320, −⌊447/128⌋ = −3, so the result is 17.
    return d + (numerator >= 0 ? numerator / 128 : -((-numerator + 127) / 128));
}

TEST(AlphablendTest, BlendPixelsByTheSourceAlpha)
{
    struct Case {
        int alpha, s, d, expected;
    };
    // Each case is {alpha, S, D, expected}. For example, alpha 255 with S=255, D=0 gives
    // ⌊255·127/128⌋ = 253, and alpha 2 with S=0, D=1 gives 1 + ⌊−1/128⌋ = 0.
    const Case cases[] = {{0, 200, 17, 17}, {1, 200, 17, 17},   {128, 200, 0, 100}, {128, 0, 200, 100},
                          {2, 0, 1, 0},     {255, 255, 0, 253}, {254, 0, 255, 1},   {64, 10, 20, 17}};
    for (const Case &c : cases) {
        // Grey pixels let all three colour channels share one expected value; the destination's
        // alpha is c.d and is not checked here.
        const uint32_t src = pixel(c.alpha, c.s, c.s, c.s);
        uint32_t dst = pixel(c.d, c.d, c.d, c.d);
        BlendPixels(&src, &dst, 1);
        EXPECT_EQ(channel(dst, 16), c.expected) << "alpha " << c.alpha << " S " << c.s << " D " << c.d;
        EXPECT_EQ(channel(dst, 8), c.expected);
        EXPECT_EQ(channel(dst, 0), c.expected);
    }
}

TEST(AlphablendTest, BlendPixelsKeepsChannelsApart)
{
    QRandomGenerator random(7);
    std::vector<uint32_t> src(4096), dst(4096);
    for (size_t k = 0; k < src.size(); ++k) {
        src[k] = random.generate();
        dst[k] = random.generate();
    }
    // BlendPixels writes dst in place, so the old values are kept for the reference formula.
    const std::vector<uint32_t> before = dst;
    BlendPixels(src.data(), dst.data(), int(src.size()));
    for (size_t k = 0; k < src.size(); ++k) {
        const int alpha = channel(src[k], 24);
        // The alpha byte is checked too: it follows the same formula, with the source alpha as
        // both value and weight.
        for (int shift : {0, 8, 16, 24})
            ASSERT_EQ(channel(dst[k], shift),
                      blendedChannel(channel(src[k], shift), channel(before[k], shift), alpha))
                << "pixel " << k << " shift " << shift;
    }
    BlendPixels(src.data(), dst.data(), 0); // a count of 0 touches nothing
    // No result is checked after this call or the one before; the test only runs them with counts
    // 0 and −3.
    BlendPixels(src.data(), dst.data(), -3);
}

TEST(AlphablendTest, BlendConstantBlendsLikeBlendPixels)
{
    QRandomGenerator random(3);
    // Counts 0 to 21 cover the empty case and many lengths, whatever grouping BlendConstant uses
    // internally.
    for (int count = 0; count <= 21; ++count) {
        const uint32_t src = random.generate();
        std::vector<uint32_t> dst(count), expected(count);
        for (int k = 0; k < count; ++k)
            dst[k] = expected[k] = random.generate();
        const std::vector<uint32_t> sources(count, src);
        BlendPixels(sources.data(), expected.data(), count);
        BlendConstant(src, dst.data(), count);
        EXPECT_EQ(dst, expected) << count << " pixels";
    }
}

TEST(AlphablendTest, BlendRowWithOneWeight)
{
    const uint32_t src[] = {pixel(0, 0, 100, 255), pixel(9, 9, 9, 9), pixel(255, 0, 200, 50)};
    uint32_t copied[] = {pixel(255, 255, 255, 255), pixel(1, 2, 3, 4), pixel(0, 0, 0, 0)};
    // With keep 0, every source pixel is copied exactly, including its zero-alpha pixel.
    BlendRow(src, copied, 3, 0);
    EXPECT_TRUE(std::equal(std::begin(src), std::end(src), std::begin(copied)));

    // keep = 255 leaves the destination one step darker, never below 0.
    uint32_t kept[] = {pixel(10, 0, 255, 1), pixel(9, 9, 9, 9)};
    BlendRow(src, kept, 2, 255);
    EXPECT_EQ(kept[0], pixel(9, 0, 254, 0));
    EXPECT_EQ(kept[1], pixel(9, 9, 9, 9)); // equal pixels stay whatever keep is

    // keep = 128: a = 64, S + ⌊(D − S + 255) × 64 / 128⌋ − 128.
    const uint32_t black = pixel(0, 0, 0, 0);
    uint32_t half = pixel(200, 200, 200, 200);
    BlendRow(&black, &half, 1, 128);
    // (200 − 0 + 255) × 64 / 128 = 227.5, floored to 227; 227 − 128 gives 99 in every channel.
    EXPECT_EQ(half, pixel(99, 99, 99, 99));
}

QImage numberedRow(int width)
{
    // Red holds the column and green the row, so a copied pixel shows where it came from.
    QImage image(width, 2, QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < width; ++x)
            reinterpret_cast<uint32_t *>(image.scanLine(y))[x] = pixel(255, x, y, 0);
    return image;
}

TEST(AlphablendTest, BlendBitmapClipsToBothBitmaps)
{
    const QImage src = numberedRow(30);
    QImage dst(20, 2, QImage::Format_ARGB32);
    dst.fill(0);
    // Offset −10 skips the source's first ten columns, so destination column x holds source column
    // x + 10.
    BlendBitmap(dst, -10, 0, src, 0);
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(reinterpret_cast<const uint32_t *>(dst.constScanLine(1))[x], pixel(255, x + 10, 1, 0));

    QImage untouched(20, 2, QImage::Format_ARGB32);
    untouched.fill(0);
    const QImage clear = untouched.copy();
    // Offset 20 starts past the right edge; the next call's −2 moves the two-row source entirely
    // above the top.
    BlendBitmap(untouched, 20, 0, src, 0);
    BlendBitmap(untouched, 0, -2, src, 0);
    EXPECT_EQ(untouched, clear);

    QImage grey(20, 2, QImage::Format_Grayscale8);
    // A destination that is not ARGB32 is refused with EError rather than drawn into.
    EXPECT_THROW(BlendBitmap(grey, 0, 0, src, 0), EError);

    QImage shifted(20, 2, QImage::Format_ARGB32);
    shifted.fill(0);
    // Only five columns and one row overlap: source row 0 lands on destination row 1, so row 0
    // stays clear.
    BlendBitmap(shifted, 15, 1, src, 0);
    EXPECT_EQ(reinterpret_cast<const uint32_t *>(shifted.constScanLine(1))[15], pixel(255, 0, 0, 0));
    EXPECT_EQ(reinterpret_cast<const uint32_t *>(shifted.constScanLine(1))[19], pixel(255, 4, 0, 0));
    EXPECT_EQ(reinterpret_cast<const uint32_t *>(shifted.constScanLine(0))[15], 0u);
}

TEST(BitmapEffectsTest, KernelsAreSymmetricAndSumTo256)
{
    struct Case {
        double sigma;
        int radius;
    };
    // These tests fix each sigma's radius: 1.5 gives 3, 2.0 gives 5 and 0.1 gives 1.
    for (const Case c : {Case{1.5, 3}, Case{2.0, 5}, Case{0.1, 1}}) {
        PrepareGaussKernel(c.sigma);
        const TGaussKernel &k = GaussKernel();
        EXPECT_EQ(k.Radius, c.radius) << c.sigma;
        int sum = 0;
        for (int i = -k.Radius; i <= k.Radius; ++i) {
            // IntTaps is indexed with the centre tap at 100, so offset i reads entry 100 + i.
            sum += k.IntTaps[100 + i];
            EXPECT_EQ(k.IntTaps[100 + i], k.IntTaps[100 - i]) << c.sigma << " offset " << i;
            EXPECT_GE(k.IntTaps[100 + i], 0);
        }
        EXPECT_EQ(sum, 256) << c.sigma;
        // The tap just past the radius must be zero, so a loop over the radius misses no weight.
        EXPECT_EQ(k.IntTaps[100 + k.Radius + 1], 0);
    }
    PrepareGaussKernel(0.1);
    // A tiny sigma puts at least 255 of the 256 weight units in the centre tap.
    EXPECT_GE(GaussKernel().IntTaps[100], 255);
}

// The blur written the plain way: each row through BlurLine, then each column gathered, blurred
// and scattered back, then the colour.
QImage referenceBlur(QImage image, uint32_t colour, double sigma)
{
    PrepareGaussKernel(sigma);
    std::vector<uint32_t> line(std::max(image.width(), image.height())), out(line.size());
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<uint32_t *>(image.scanLine(y));
        // out starts as a copy of the row before BlurLine writes it, and the column pass below
        // seeds it the same way.
        std::copy(row, row + image.width(), out.begin());
        BlurLine(row, out.data(), image.width());
        std::copy(out.begin(), out.begin() + image.width(), row);
    }
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y)
            line[y] = out[y] = reinterpret_cast<uint32_t *>(image.scanLine(y))[x];
        BlurLine(line.data(), out.data(), image.height());
        for (int y = 0; y < image.height(); ++y)
            reinterpret_cast<uint32_t *>(image.scanLine(y))[x] = out[y];
    }
    const uint32_t rgb = (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<uint32_t *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = (row[x] & 0xFF000000) | rgb;
    }
    return image;
}

TEST(BitmapEffectsTest, BlurMaskBlursRedIntoAlpha)
{
    QImage image(37, 23, QImage::Format_ARGB32);
    QRandomGenerator random(11);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            reinterpret_cast<uint32_t *>(image.scanLine(y))[x] = random.generate();
    for (double sigma : {1.5, 4.0}) {
        QImage blurred = image.copy();
        BlurMask(blurred, 0x00336699, sigma);
        EXPECT_EQ(blurred, referenceBlur(image.copy(), 0x00336699, sigma)) << sigma;
        EXPECT_EQ(reinterpret_cast<const uint32_t *>(blurred.constScanLine(5))[5] & 0xFFFFFF, 0x996633u);
    }

    // Opaque black has red 0 everywhere, so the blurred alpha is 0 and only the white colour
    // remains.
    QImage black(16, 16, QImage::Format_ARGB32);
    black.fill(0xFF000000);
    BlurMask(black, 0x00FFFFFF, 1.5);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(black.pixel(x, y), 0x00FFFFFFu);

    // A single white dot spreads symmetrically and keeps its weight.
    QImage dot(15, 15, QImage::Format_ARGB32);
    dot.fill(0xFF000000);
    dot.setPixel(7, 7, 0xFFFFFFFF);
    BlurMask(dot, 0, 1.5);
    EXPECT_EQ(qAlpha(dot.pixel(6, 7)), qAlpha(dot.pixel(8, 7)));
    EXPECT_EQ(qAlpha(dot.pixel(7, 4)), qAlpha(dot.pixel(7, 10)));
    EXPECT_GT(qAlpha(dot.pixel(7, 7)), qAlpha(dot.pixel(6, 7)));
    // Five pixels from the dot lies beyond the radius of 3 that sigma 1.5 gives, so no weight
    // reaches it.
    EXPECT_EQ(qAlpha(dot.pixel(7, 2)), 0);
}

TEST(ShadowBitmapTest, DensityGivesTheGreyLevel)
{
    TShadowBitmap shadow;
    // A new shadow starts at level 128.
    EXPECT_EQ(shadow.Level(), 128);
    // Percent maps 0 to 255 and 100 to 0, and values outside 0 to 100 clamp to those ends.
    const std::pair<float, int> cases[] = {{50, 128}, {0, 255}, {100, 0}, {150, 0}, {-20, 255}, {25, 191}};
    for (const auto &[percent, level] : cases) {
        shadow.SetDensity(percent);
        EXPECT_EQ(shadow.Level(), level) << percent;
    }
}

TEST(ShadowBitmapTest, EverythingDrawnComesOutInTheGreyLevel)
{
    TShadowBitmap shadow;
    shadow.SetSize(120, 60);
    shadow.SetDensity(50);
    {
        // The block ends before any pixel is read, so the context is destroyed first.
        TBitmapDrawContext context(shadow);
        // Brush, pen and font are green, blue and red on purpose: every inked pixel must still
        // come out grey.
        context.Brush().Color = 0x0000FF00;
        context.SetPenColor(0x000000FF);
        context.Rectangle(2, 2, 20, 20);
        TFont font;
        font.Size = 40;
        font.Color = 0x00FF0000;
        context.SetFont(font);
        context.DrawText(QStringLiteral("Wg"), 0, 50, 2);
    }
    int inked = 0;
    for (int y = 0; y < shadow.height(); ++y) {
        for (int x = 0; x < shadow.width(); ++x) {
            const QRgb p = shadow.pixel(x, y);
            if (qAlpha(p) == 0)
                continue;
            ++inked;
            // Grey everywhere; text edges are grey at partial coverage.
            ASSERT_EQ(qRed(p), qGreen(p)) << x << "," << y;
            ASSERT_EQ(qGreen(p), qBlue(p)) << x << "," << y;
            // The text starts at x = 50, so left of it only the rectangle is drawn, and it must
            // match the level exactly.
            if (x >= 50)
                continue;
            ASSERT_EQ(qRed(p), 128) << x << "," << y;
        }
    }
    EXPECT_GT(inked, 19 * 19);
    // Clear empties the bitmap back to fully transparent zero pixels.
    shadow.Clear();
    EXPECT_EQ(shadow.pixel(10, 10), 0u);
}

TEST(ShadowBitmapTest, TheInkRectHoldsEveryPixelWithAlphaAndNoOther)
{
    const struct {
        const char *name;
        std::vector<std::pair<QPoint, QRgb>> pixels;
        QRect ink;
    } cases[] = {
        {"no ink", {}, QRect()},
        {"colour without alpha", {{{5, 5}, qRgba(200, 200, 200, 0)}}, QRect()},
        {"one faint pixel in a corner", {{{39, 19}, qRgba(0, 0, 0, 1)}}, QRect(39, 19, 1, 1)},
        {"pixels far apart",
         {{{3, 7}, qRgba(0, 0, 0, 90)}, {{30, 2}, qRgba(0, 0, 0, 255)}},
         QRect(QPoint(3, 2), QPoint(30, 7))},
    };
    // Each case gets a fresh 40 × 20 shadow, so earlier pixels cannot widen the rectangle.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TShadowBitmap shadow;
        shadow.SetSize(40, 20);
        for (const auto &[at, pixel] : c.pixels)
            shadow.setPixel(at, pixel);
        // Only alpha counts as ink, so the coloured zero-alpha pixel gives an empty QRect;
        // otherwise the rectangle spans the outermost inked pixels, corners included.
        EXPECT_EQ(shadow.InkRect(), c.ink);
    }
}

} // namespace
