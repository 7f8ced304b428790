// Speed of the pixel loops of the bitmap draw context, each against a memcpy of the same number of
// 32-bit pixels measured in the same run, and the picture drawer against Qt's own raster engine.

#include "draw/BitmapDrawContext.h"
#include "draw/BitmapEffects.h"
#include "draw/ShadowBitmap.h"
#include "TimeRatios.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <vector>

namespace {

// 1600 × 1000 is 1,600,000 pixels, the argument of the Memcpy run that main compares DrawImage
// against.
constexpr int kDestWidth = 1600;
constexpr int kDestHeight = 1000;
constexpr float kAngle = 7;

// A decoded photo (opaque, 32 bits per pixel, as the picture manager hands them out).
QImage picture()
{
    // Opaque alpha; red follows x, green follows y and blue the low byte of x ^ y, so neighbouring
    // pixels differ.
    QImage image(3000, 2000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<uint32_t *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = 0xFF000000u | uint32_t(x * 7 & 0xFF) << 16 | uint32_t(y * 3 & 0xFF) << 8 |
                     (uint32_t(x ^ y) & 0xFF);
    }
    return image;
}

// Built on the first call and reused by every later call, so the benchmarks share one picture.
const QImage &samplePicture()
{
    static const QImage image = picture();
    return image;
}

// Opaque white, so draws that blend land on a known background.
QImage destination(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(0xFFFFFFFF);
    return image;
}

// The baseline: state.range(0) is a pixel count, copied as 32-bit words; DoNotOptimize and
// ClobberMemory keep the copy from being dropped.
void Memcpy(benchmark::State &state)
{
    const size_t pixels = size_t(state.range(0));
    std::vector<uint32_t> source(pixels, 0x12345678), target(pixels);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), pixels * sizeof(uint32_t));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
// Each argument is the destination area of one pixel-loop benchmark (1600×1000, 1000×300,
// 1200×800, 1000×1000), giving the run names Memcpy/1600000 and so on that main looks up.
BENCHMARK(Memcpy)
    ->MeasureProcessCPUTime()
    ->Arg(kDestWidth *kDestHeight)
    ->Arg(1000 * 300)
    ->Arg(1200 * 800)
    ->Arg(1000 * 1000);

// The 3000 × 2000 picture in a frame that fills the destination's width, turned by 7°.
void DrawImage(benchmark::State &state)
{
    QImage bitmap = destination(kDestWidth, kDestHeight);
    TBitmapDrawContext context(bitmap);
    for (auto _ : state) {
        // The frame is 1600 × 1066.7, the source's 3:2 shape, centred on a destination only 1000
        // high, so it overhangs top and bottom; the source rectangle is the whole picture.
        context.DrawImage(samplePicture(), kDestWidth / 2.0f, kDestHeight / 2.0f, kDestWidth,
                          kDestWidth / 1.5f, kAngle, 0, 0, 3000, 2000);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(DrawImage)->MeasureProcessCPUTime();

// The same scene through QPainter::drawImage, smooth transformation off.
void QtDrawImage(benchmark::State &state)
{
    QImage bitmap = destination(kDestWidth, kDestHeight);
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The frame rectangle is centred on the origin (1600/1.5/2 = 1600/3 above and below) so that
    // after translate and rotate it matches DrawImage's centre, size and angle.
    painter.translate(kDestWidth / 2.0, kDestHeight / 2.0);
    painter.rotate(kAngle);
    const QRectF frame(-kDestWidth / 2.0, -kDestWidth / 3.0, kDestWidth, kDestWidth / 1.5);
    for (auto _ : state) {
        painter.drawImage(frame, samplePicture());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(QtDrawImage)->MeasureProcessCPUTime();

// A text shadow mask at 150 dpi for a 100 × 30 mm box, drawn at 10 pixels per millimetre.
void DrawImageAlpha(benchmark::State &state)
{
    TShadowBitmap mask;
    // 100 mm and 30 mm at 150 dpi: 100/25.4 × 150 ≈ 590.6 → 591 and 30/25.4 × 150 ≈ 177.2 → 177.
    mask.SetSize(591, 177);
    {
        TBitmapDrawContext maskContext(mask);
        // Maps millimetres to mask pixels, so the text coordinates that follow are in millimetres.
        maskContext.Transformation().Scale(150 / 25.4f);
        mask.SetDensity(50);
        TFont font;
        font.Size = 48;
        maskContext.SetFont(font);
        maskContext.DrawText(QStringLiteral("Schatten"), 0, 5, 5);
    }
    mask.Blur(0, 1.5f);
    const TBitmapData data = BitmapToBitmapData(mask);
    // 100 × 30 mm at 10 pixels per millimetre is 1000 × 300, the Memcpy/300000 baseline.
    QImage bitmap = destination(1000, 300);
    TBitmapDrawContext context(bitmap);
    context.Transformation().Scale(10);
    for (auto _ : state) {
        context.DrawImageAlpha(data, 0, 0, 100, 30, 0, 0, 591, 177);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(DrawImageAlpha)->MeasureProcessCPUTime();

void DrawShadowRect(benchmark::State &state)
{
    QImage bitmap = destination(1200, 800);
    TBitmapDrawContext context(bitmap);
    for (auto _ : state) {
        context.DrawShadowRect(600, 400, 1200, 800, 0, 20);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(DrawShadowRect)->MeasureProcessCPUTime();

void BlurMask(benchmark::State &state)
{
    QImage mask = destination(1000, 1000);
    // 143 scattered black dots (k = 0, 7, …, 994) on white, something for the blur to spread.
    for (int k = 0; k < 1000; k += 7)
        mask.setPixel(k, (k * 13) % 1000, 0xFF000000);
    for (auto _ : state) {
        // The copy is made outside the timing, so every iteration blurs the same unblurred mask
        // and only the blur is measured.
        state.PauseTiming();
        QImage copy = mask.copy();
        state.ResumeTiming();
        ::BlurMask(copy, 0, 1.5);
        benchmark::DoNotOptimize(copy.constBits());
    }
}
BENCHMARK(BlurMask)->MeasureProcessCPUTime();

// One unbroken word of n characters wrapped into lines of a few centimetres: the time should grow
// with n, not faster (WrapText/10000 against ten times WrapText/1000).
void WrapText(benchmark::State &state)
{
    QImage image = destination(100, 100);
    TBitmapDrawContext context(image);
    TFont font;
    font.Size = 10;
    context.SetFont(font);
    // A single word with no spaces, so every line break falls inside it.
    const QString word(int(state.range(0)), QLatin1Char('W'));
    for (auto _ : state) {
        QList<TWrappedLine> lines;
        context.WrapText(word, lines, 40);
        benchmark::DoNotOptimize(lines.size());
    }
}
// Two lengths a factor of ten apart, the pair main's last ratio compares.
BENCHMARK(WrapText)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Adds repetitions and interleaving; TTimeRatios then keeps the medians that Print divides.
    InitializeRepeatedBenchmarks(argc, argv);
    TTimeRatios ratios;
    benchmark::RunSpecifiedBenchmarks(&ratios);
    std::printf("\nRatios (same run):\n");
    // Print skips a line whose measured or baseline run is missing, for example when a filter
    // leaves it out.
    ratios.Print("DrawImage / memcpy of 1600x1000 pixels", "DrawImage", "Memcpy/1600000", "at most 4");
    ratios.Print("DrawImageAlpha / memcpy of 1000x300 pixels", "DrawImageAlpha", "Memcpy/300000",
                 "at most 10");
    ratios.Print("DrawShadowRect / memcpy of 1200x800 pixels", "DrawShadowRect", "Memcpy/960000",
                 "at most 4");
    ratios.Print("BlurMask / memcpy of 1000x1000 pixels", "BlurMask", "Memcpy/1000000", "at most 10");
    // Qt's time over DrawImage's, so a value of 1 or more means DrawImage is at least as fast on
    // the same scene.
    ratios.Print("QPainter::drawImage / DrawImage (same scene)", "QtDrawImage", "DrawImage", "at least 1");
    ratios.Print("wrapping a word of 10,000 / of 1,000 characters", "WrapText/10000", "WrapText/1000",
                 "about 10 (linear)");
    benchmark::Shutdown();
    return 0;
}
