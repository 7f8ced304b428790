// How the three picture filters compare with a plain pass that reads and writes every pixel of
// the same 4-megapixel 32-bit picture once, measured in the same run. Prints the ratios and
// whether the hue/saturation/lightness filter, which runs on all cores, gives exactly the
// result of AdjustHSL applied pixel by pixel. Then the filter dialog's preview and OK on a
// 24-megapixel photo (FilterDialogBenchmark.cpp). On a busy machine, run it with
// --benchmark_repetitions=5: the ratios then use the medians.

#include "FilterDialogBenchmark.h"
#include "filters/HSLUtil.h"
#include "filters/PictureFilter.h"
#include "TimeRatios.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <QImage>
#include <QRandomGenerator>
#include <QThread>

namespace {

constexpr int kSide = 2048; // 4.19 million pixels
constexpr float kHueShift = 0.13f, kSaturationShift = -0.2f, kLightnessShift = 0.05f;

QImage photoSizedPicture()
{
    QImage picture(kSide, kSide, QImage::Format_ARGB32);
    QRandomGenerator random(4711);
    for (int y = 0; y < kSide; ++y) {
        auto *row = reinterpret_cast<quint32 *>(picture.scanLine(y));
        for (int x = 0; x < kSide; ++x)
            row[x] = random.generate() | 0xFF000000;
    }
    return picture;
}

QImage &picture()
{
    static QImage shared = photoSizedPicture();
    return shared;
}

// Every pixel read and written once: its colour bytes inverted, alpha kept; one pixel after the
// other, as the filters go. This is the baseline of the goals.
__attribute__((optimize("no-tree-vectorize"), noinline)) void invertOneByOne(QImage &image)
{
    const int width = image.width(), height = image.height();
    for (int y = 0; y < height; ++y) {
        auto *pixel = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            pixel[x] ^= 0x00FFFFFF;
    }
}

// For comparison: the same loop as the compiler vectorises it, limited only by the memory.
__attribute__((noinline)) void invertVectorised(QImage &image)
{
    const int width = image.width(), height = image.height();
    for (int y = 0; y < height; ++y) {
        auto *pixel = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            pixel[x] ^= 0x00FFFFFF;
    }
}

void PlainPass(benchmark::State &state)
{
    for (auto _ : state) {
        invertOneByOne(picture());
        benchmark::ClobberMemory();
    }
}

void VectorisedPass(benchmark::State &state)
{
    for (auto _ : state) {
        invertVectorised(picture());
        benchmark::ClobberMemory();
    }
}

void Tone(benchmark::State &state)
{
    for (auto _ : state)
        FilterHKIG(picture(), 0.1f, 0.2f, -0.1f, 1.2f);
}

void BlackWhiteTint(benchmark::State &state)
{
    for (auto _ : state)
        FilterSWCol(picture(), 0.1f, 0.3f);
}

void HueSaturationLightness(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming(); // the shift must always start from a colourful picture
        QImage fresh = photoSizedPicture();
        state.ResumeTiming();
        FilterHSL(fresh, kHueShift, kSaturationShift, kLightnessShift);
    }
}

BENCHMARK(PlainPass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VectorisedPass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Tone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BlackWhiteTint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HueSaturationLightness)->Unit(benchmark::kMillisecond)->UseRealTime();

bool hslMatchesPixelByPixel()
{
    const QImage original = photoSizedPicture();
    QImage parallel = original;
    FilterHSL(parallel, kHueShift, kSaturationShift, kLightnessShift);
    QImage serial = original;
    for (int y = 0; y < serial.height(); ++y) {
        auto *pixel = serial.scanLine(y);
        for (int x = 0; x < serial.width(); ++x, pixel += 4)
            AdjustHSL(pixel[2], pixel[1], pixel[0], kHueShift, kSaturationShift, kLightnessShift);
    }
    return parallel == serial;
}

} // namespace

int main(int argc, char **argv)
{
    TTimedApplication app(argc, argv);
    InitializeRepeatedBenchmarks(argc, argv);
    TTimeRatios ratios;
    benchmark::RunSpecifiedBenchmarks(&ratios);
    const auto ratio = [&](const char *name, const char *filter, double goal) {
        std::printf("%-12s %6.2f x the plain pass (goal at most %.0f x)\n", filter,
                    ratios.WallRatio(name, "PlainPass"), goal);
    };
    std::printf("\n%d x %d pixels, %d cores\n", kSide, kSide, QThread::idealThreadCount());
    ratio("Tone", "FilterHKIG", 2);
    ratio("BlackWhiteTint", "FilterSWCol", 3);
    ratio("HueSaturationLightness", "FilterHSL", 25);
    std::printf("(the vectorised pass takes %.2f x the plain pass)\n",
                ratios.WallRatio("VectorisedPass", "PlainPass"));
    std::printf("FilterHSL on all cores equals AdjustHSL pixel by pixel: %s\n",
                hslMatchesPixelByPixel() ? "yes" : "NO");

    std::printf("\nThe hue/saturation/lightness dialog on a 24-megapixel photo:\n");
    std::printf("slider step until its preview shows  %6.3f x the filter on the full picture (goal at most 0.05 x)\n",
                ratios.WallRatio("HSLPreviewStep24MP", "HSLFullPicture24MP"));
    std::printf("OK with the progress bar, encoded     %6.3f x the bare filter and encoding (goal at most 1.2 x)\n",
                ratios.WallRatio("HSLDialogOkAndEncode24MP", "HSLBareAndEncode24MP"));
    const TDialogStalls stalls = FilterDialogStalls(app);
    std::printf("\nThe dialog on screen, %d runs of 50 slider steps, each followed by an idle run as long "
                "(medians over the runs of each run's longest time):\n",
                stalls.runs);
    std::printf("one preview computation                %6.2f ms\n", stalls.previewComputation);
    std::printf("longest event delivery while stepping  %6.2f ms (on the processor at most %.2f ms), "
                "idle %.2f ms (%.2f ms)\n",
                stalls.longestDelivery, stalls.longestDeliveryCpu, stalls.idleDelivery, stalls.idleDeliveryCpu);
    std::printf("  the longest of all: %s\n", qPrintable(stalls.longestWhat));
    std::printf("longest gap between 1 ms ticks         %6.2f ms while stepping, %.2f ms idle (the machine's share)\n",
                stalls.longestGap, stalls.idleGap);
    std::printf("one slider step                        %6.2f ms at most, %.2f ms in the median of all\n",
                stalls.longestStep, stalls.medianStep);
    std::printf("event loop held / preview computation   %6.2f (goal below 1)\n",
                stalls.longestDelivery / stalls.previewComputation);
    return 0;
}
