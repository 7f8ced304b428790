/*
 * Tests three pixel filters on 32-bit pixel data. FilterHKIG builds a 256-entry table from
 * brightness, contrast, intensity and gamma and looks up each colour channel in it. FilterHSL
 * shifts the hue, saturation and lightness of each pixel. FilterSWCol turns each pixel into a
 * tinted grey. Expected pictures are built separately with mapped, which rewrites each pixel's
 * colour and keeps its alpha, so a table mix-up or a write to alpha shows. Other tests check that
 * range and format checks come before any pixel changes, that progress is reported on the
 * application thread, that pictures wide and tall enough to be split give the same result, and how
 * the QImage overloads convert formats around a filter.
 */
#include "filters/PictureFilter.h"

#include "filters/HSLUtil.h"
#include "platform/Error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QThread>

using testing::ElementsAre;

namespace {

// 256 x 3 pixels in which each channel runs through every byte value (red up, green down,
// blue in steps of 7 modulo 256) and alpha varies, so that table mix-ups and alpha writes show.
QImage everyLevelPicture()
{
    QImage picture(256, 3, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < 256; ++x)
            picture.setPixel(x, y, qRgba(x, 255 - x, (7 * x + y) % 256, (x * 3 + 50 * y) % 256));
    return picture;
}

QImage randomPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    // A fixed seed gives the same random pixels, alpha included, on every run.
    QRandomGenerator random(20260312);
    for (int y = 0; y < height; ++y) {
        // Writes whole 32-bit words straight into each scan line.
        auto *row = reinterpret_cast<quint32 *>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = random.generate();
    }
    return picture;
}

TPixelData pixelsOf(QImage &picture, uint32_t pixelFormat = PixelFormat32bppARGB)
{
    // Points at the image's own pixel memory, so a filter run on the result changes the picture.
    // The format code can be overridden to test refusals.
    return TPixelData{picture.width(), picture.height(), picture.bytesPerLine(), pixelFormat, picture.bits()};
}

// The picture with each pixel's colour bytes replaced by f(red, green, blue) and alpha kept.
template <typename F> QImage mapped(QImage picture, F f)
{
    // The picture is taken by value, so the caller's original stays intact.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            uint8_t red = qRed(pixel), green = qGreen(pixel), blue = qBlue(pixel);
            f(red, green, blue);
            picture.setPixel(x, y, qRgba(red, green, blue, qAlpha(pixel)));
        }
    return picture;
}

QImage tonedBy(const QImage &picture, const std::array<int, 256> &table)
{
    return mapped(picture, [&](uint8_t &red, uint8_t &green, uint8_t &blue) {
        // One table serves all three channels; alpha is not looked up.
        red = table[red];
        green = table[green];
        blue = table[blue];
    });
}

std::array<int, 256> tableOf(int (*entry)(int))
{
    std::array<int, 256> table;
    for (int i = 0; i < 256; ++i)
        table[i] = entry(i);
    return table;
}

// Returns the message of the EError that run throws, or an empty string if it throws nothing;
// other exceptions pass through.
QString errorOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const EError &error) {
        return error.message();
    }
    return QString();
}

} // namespace

TEST(FilterHKIG, NeutralToneChangesNothing)
{
    const QImage original = everyLevelPicture();
    QImage picture = original;
    // Brightness, contrast and intensity 0 with gamma 1 give an identity table, so the picture,
    // alpha included, must not change.
    FilterHKIG(picture, 0, 0, 0, 1);
    EXPECT_EQ(picture, original);
}

TEST(FilterHKIG, ToneTables)
{
    struct Case {
        const char *name;
        float brightness, contrast, intensity, gamma;
        int (*entry)(int);
    };
    // For the last case, brightness 1 adds 255 first, and then contrast −1 maps v to (v − 128) /
    // 128 + 128, giving (i + 127) / 128 + 128 before the single clamp.
    const Case cases[] = {
        {"brightness 1 makes white", 1, 0, 0, 1, [](int) { return 255; }},
        {"brightness -1 makes black", -1, 0, 0, 1, [](int) { return 0; }},
        // Factor 128: a hard threshold, and 128 itself stays (clamping only at the end).
        {"contrast 1 thresholds at 128", 0, 1, 0, 1,
         [](int i) { return i < 128    ? 0
                            : i == 128 ? 128
                                       : 255; }},
        // Factor 1/128: everything lands on 127, 128 or 129.
        {"contrast -1 flattens", 0, -1, 0, 1,
         [](int i) { return int(std::nearbyint((i - 128) / 128.0 + 128)); }},
        {"intensity 0.5 scales", 0, 0, 0.5f, 1,
         [](int i) { return std::min(255, int(std::nearbyint(1.5 * i))); }},
        {"intensity -1 makes black", 0, 0, -1, 1, [](int) { return 0; }},
        {"gamma 2 lifts the middle", 0, 0, 0, 2,
         [](int i) { return int(std::nearbyint(255 * std::sqrt(i / 255.0))); }},
        // Brightness lifts every entry past 255, and contrast works on the unclamped values.
        {"clamped only at the end", 1, -1, 0, 1,
         [](int i) { return int(std::nearbyint((i + 127) / 128.0 + 128)); }},
    };
    for (const Case &c : cases) {
        const QImage original = everyLevelPicture();
        QImage picture = original;
        FilterHKIG(picture, c.brightness, c.contrast, c.intensity, c.gamma);
        // Comparing the whole picture checks every byte value of every channel against the
        // expected table.
        EXPECT_EQ(picture, tonedBy(original, tableOf(c.entry))) << c.name;
    }
}

TEST(FilterHKIG, GammaBoundsAreInclusive)
{
    QImage picture = everyLevelPicture();
    // The result is 255 × (i / 255)^(1 / gamma). With gamma 0.0001 the power is 10000, so every
    // value below 255 drops to 0.
    FilterHKIG(picture, 0, 0, 0, 0.0001f); // everything but white goes black
    EXPECT_EQ(picture, tonedBy(everyLevelPicture(), tableOf([](int i) { return i == 255 ? 255 : 0; })));

    picture = everyLevelPicture();
    FilterHKIG(picture, 0, 0, 0, 100); // everything but black goes almost white
    // With gamma 100, level 1 gives 255 × (1/255)^0.01 ≈ 241.2, which rounds to 241, while 0 stays
    // 0.
    EXPECT_EQ(qRed(picture.pixel(1, 0)), 241);
    EXPECT_EQ(qRed(picture.pixel(0, 0)), 0);
}

TEST(FilterHKIG, RefusesValuesOutOfRangeBeforeChangingAnything)
{
    struct Case {
        float brightness, contrast, intensity, gamma;
        const char *message;
    };
    // NaN gamma is refused as well. The last case shows the order of the checks: brightness, then
    // contrast, then intensity, then gamma.
    const Case cases[] = {
        {1.01f, 0, 0, 1, "prozHelligkeit außerhalb von -1..1"},
        {0, -1.5f, 0, 1, "prozKontrast außerhalb von -1..1"},
        {0, 0, 2, 1, "prozIntensitaet außerhalb von -1..1"},
        {0, 0, 0, 0, "gamma außerhalb von 0,0001..100"},
        {0, 0, 0, 100.5f, "gamma außerhalb von 0,0001..100"},
        {0, 0, 0, std::nanf(""), "gamma außerhalb von 0,0001..100"},
        {2, 2, 2, 0, "prozHelligkeit außerhalb von -1..1"}, // the first failing test speaks
    };
    const QImage original = everyLevelPicture();
    for (const Case &c : cases) {
        QImage picture = original;
        const QString message =
            errorOf([&] { FilterHKIG(picture, c.brightness, c.contrast, c.intensity, c.gamma); });
        EXPECT_EQ(message, QString::fromUtf8(c.message));
        // The picture is untouched after every refusal, so all checks come before the first write.
        EXPECT_EQ(picture, original) << c.message;
    }
}

TEST(PictureFilters, RefuseOtherPixelFormatsFirst)
{
    const QImage original = everyLevelPicture();
    QImage picture = original;
    const TPixelData data = pixelsOf(picture, 0x00021808); // 24-bit RGB
    const QString expected = QStringLiteral("nur 32bit Bilder werden unterstützt");
    // The brightness of 5 is also out of range, yet the format message comes back, so the pixel
    // format is checked first.
    EXPECT_EQ(errorOf([&] { FilterHKIG(data, 5, 0, 0, 1); }), expected);
    EXPECT_EQ(errorOf([&] { FilterHSL(data, 0.5f, 0, 0); }), expected);
    EXPECT_EQ(errorOf([&] { FilterSWCol(data, 0.1f, 0.3f); }), expected);
    EXPECT_EQ(picture, original);

    // All three 32-bit formats are accepted.
    for (uint32_t format : {PixelFormat32bppRGB, PixelFormat32bppARGB, PixelFormat32bppPARGB})
        EXPECT_NO_THROW(FilterSWCol(pixelsOf(picture, format), 0, 0)) << format;
}

TEST(FilterHSL, MatchesAdjustHSLPixelByPixel)
{
    // A width that leaves pixels over after the groups worked on together. A small picture is done
    // on the calling thread; one of more than 256 K pixels in several bands of rows on the cores.
    const int bandsOnAnyMachine = 16 * 2 * std::max(2, QThread::idealThreadCount()) + 7;
    const QImage originals[] = {randomPicture(61, bandsOnAnyMachine),
                                randomPicture(61, 256 * 1024 / 61 + bandsOnAnyMachine)};
    // The shifts include a full turn, saturation −1, no change at all, and a hue shift beyond one
    // turn.
    const float shifts[][3] = {
        {0.23f, -0.31f, 0.12f}, {-1, 0.5f, -0.2f}, {1, -1, 0}, {0, 0, 0}, {2.5f, 0.1f, 0.1f}};
    for (const QImage &original : originals) {
        for (const auto &shift : shifts) {
            QImage picture = original;
            FilterHSL(picture, shift[0], shift[1], shift[2]);
            EXPECT_EQ(picture, mapped(original,
                                      [&](uint8_t &red, uint8_t &green, uint8_t &blue) {
                                          // AdjustHSL on a single pixel is the reference, and the
                                          // filter must match it exactly on every pixel.
                                          AdjustHSL(red, green, blue, shift[0], shift[1], shift[2]);
                                      }))
                << original.height() << " rows: " << shift[0] << " " << shift[1] << " " << shift[2];
        }
    }
}

TEST(FilterHSL, GreyStaysGreyAndSaturationMinusOneMakesGrey)
{
    QImage grey(256, 1, QImage::Format_ARGB32);
    // A grey ramp with falling alpha: a hue shift must leave both colour and alpha alone.
    for (int x = 0; x < 256; ++x)
        grey.setPixel(x, 0, qRgba(x, x, x, 255 - x));
    QImage shifted = grey;
    FilterHSL(shifted, 0.37f, 0, 0);
    EXPECT_EQ(shifted, grey);

    QImage picture = everyLevelPicture();
    FilterHSL(picture, 0, -1, 0);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            ASSERT_TRUE(qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel)) << x << "," << y;
            ASSERT_EQ(qAlpha(pixel), qAlpha(everyLevelPicture().pixel(x, y)));
        }
}

TEST(FilterSWCol, SaturationZeroGivesTheGreyLevel)
{
    const QImage original = everyLevelPicture();
    QImage picture = original;
    FilterSWCol(picture, 0.1f, 0);
    EXPECT_EQ(picture, mapped(original, [](uint8_t &red, uint8_t &green, uint8_t &blue) {
                  // The grey level is the integer average of the three channels, truncated.
                  red = green = blue = (blue + green + red) / 3;
              }));
}

TEST(FilterSWCol, TintColoursTheMiddleTones)
{
    QImage picture(3, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(0, 0, 0, 10));
    picture.setPixel(1, 0, qRgba(200, 100, 0, 20)); // grey level 100
    picture.setPixel(2, 0, qRgba(255, 255, 255, 30));
    FilterSWCol(picture, 0.1f, 0.3f);
    // The middle pixel has grey level (200 + 100 + 0) / 3 = 100. Black and white stay as they are,
    // since lightness 0 or 1 is black or white whatever the tint.
    const uint32_t tinted = HSLToRGB(0.1f, 0.3f, 100 / 255.0);
    EXPECT_EQ(picture.pixel(0, 0), qRgba(0, 0, 0, 10));
    EXPECT_EQ(picture.pixel(1, 0), qRgba(RedOf(tinted), GreenOf(tinted), BlueOf(tinted), 20));
    EXPECT_EQ(picture.pixel(2, 0), qRgba(255, 255, 255, 30));
    EXPECT_GT(RedOf(tinted), BlueOf(tinted)); // a warm brown
}

TEST(FilterSWCol, EveryPixelTakesTheTintOfItsGreyLevel)
{
    // Wide enough for the groups of pixels worked on together, with some left over.
    const QImage original = randomPicture(61, 9);
    QImage picture = original;
    FilterSWCol(picture, 0.6f, 0.8f);
    EXPECT_EQ(picture, mapped(original, [](uint8_t &red, uint8_t &green, uint8_t &blue) {
                  // The integer division truncates the grey level before it is scaled into 0..1.
                  const uint32_t tinted = HSLToRGB(0.6f, 0.8f, (red + green + blue) / 3 / 255.0);
                  red = RedOf(tinted);
                  green = GreenOf(tinted);
                  blue = BlueOf(tinted);
              }));
}

TEST(PictureFilters, ReportProgressAfterEveryRow)
{
    using Run = std::function<void(QImage &, const TFilterProgressEvent &)>;
    const Run filters[] = {
        [](QImage &p, const TFilterProgressEvent &progress) { FilterHKIG(p, 0.1f, 0, 0, 1, progress); },
        [](QImage &p, const TFilterProgressEvent &progress) { FilterHSL(p, 0.1f, 0, 0, progress); },
        [](QImage &p, const TFilterProgressEvent &progress) { FilterSWCol(p, 0.1f, 0, progress); },
    };
    for (const Run &run : filters) {
        std::vector<int> reports;
        const auto record = [&](int percent) {
            // Every report must arrive on the application's thread.
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            reports.push_back(percent);
        };
        QImage oneRow(5, 1, QImage::Format_ARGB32);
        oneRow.fill(Qt::red);
        run(oneRow, record);
        EXPECT_THAT(reports, ElementsAre(-1)); // no division by zero: the divisor 0 gives -1

        reports.clear();
        QImage fourRows(5, 4, QImage::Format_RGB32);
        fourRows.fill(Qt::red);
        run(fourRows, record);
        // Reports are row over rows − 1 as a percentage, rounded: 1/3 → 33, 2/3 → 67. With three
        // rows they are 0, 50 and 100.
        EXPECT_THAT(reports, ElementsAre(0, 33, 67, 100));

        reports.clear();
        QImage threeRows(5, 3, QImage::Format_RGB32);
        threeRows.fill(Qt::red);
        run(threeRows, record);
        EXPECT_THAT(reports, ElementsAre(0, 50, 100));
    }
}

TEST(PictureFilters, BitmapFormConvertsForTheLockAndBack)
{
    QImage rgb888(4, 2, QImage::Format_RGB888);
    rgb888.fill(QColor(30, 60, 90));
    FilterSWCol(rgb888, 0, 0);
    EXPECT_EQ(rgb888.format(), QImage::Format_RGB888);
    // The RGB888 picture is filtered in 32 bits and comes back as RGB888, with grey level (30 + 60
    // + 90) / 3 = 60.
    EXPECT_EQ(rgb888.pixel(3, 1), qRgb(60, 60, 60));

    // A grey picture comes back in colour, or the tint would be lost.
    QImage grey(4, 2, QImage::Format_Grayscale8);
    grey.fill(QColor(100, 100, 100));
    FilterSWCol(grey, 0.1f, 0.3f);
    // The tint must survive, so the grey picture comes back as RGB32.
    EXPECT_EQ(grey.format(), QImage::Format_RGB32);
    const uint32_t tinted = HSLToRGB(0.1f, 0.3f, 100 / 255.0);
    EXPECT_EQ(grey.pixel(0, 0), qRgb(RedOf(tinted), GreenOf(tinted), BlueOf(tinted)));

    // Premultiplied pixels are filtered as plain colours; alpha stays.
    QImage premultiplied(2, 1, QImage::Format_ARGB32_Premultiplied);
    premultiplied.setPixel(0, 0, qPremultiply(qRgba(200, 100, 0, 128)));
    premultiplied.setPixel(1, 0, qPremultiply(qRgba(10, 20, 30, 255)));
    // Brightness −1 turns the colour black while alpha 128 is kept, and the format stays
    // premultiplied.
    FilterHKIG(premultiplied, -1, 0, 0, 1);
    EXPECT_EQ(premultiplied.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(premultiplied.pixel(0, 0), qRgba(0, 0, 0, 128));
    EXPECT_EQ(premultiplied.pixel(1, 0), qRgba(0, 0, 0, 255));
}

TEST(PictureFilters, BitmapFormLeavesUnlockablePicturesAndRefusedSettingsAlone)
{
    QImage none;
    // A null picture is passed over without an error.
    EXPECT_NO_THROW(FilterHSL(none, 0.5f, 0, 0));
    EXPECT_TRUE(none.isNull());

    // Converted for the lock, a grey picture would come back in colour; refused, it stays as it was.
    QImage grey(4, 2, QImage::Format_Grayscale8);
    grey.fill(QColor(30, 30, 30));
    const QImage original = grey;
    // Gamma 0 is refused before any conversion, so the grey picture keeps both its pixels and its
    // Grayscale8 format.
    EXPECT_EQ(errorOf([&] { FilterHKIG(grey, 0, 0, 0, 0); }),
              QStringLiteral("gamma außerhalb von 0,0001..100"));
    EXPECT_EQ(grey, original);
    EXPECT_EQ(grey.format(), QImage::Format_Grayscale8);
}
