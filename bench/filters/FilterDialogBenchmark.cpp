// The hue/saturation/lightness dialog on a 24-megapixel photo: how long a slider step takes until
// its preview is on the screen, against the filter on the full picture; how long OK takes (the
// filter with the progress bar, then the picture encoded as the picture manager does), against
// the bare filter and the same encoding. The longest time the event loop is held during 50 slider
// steps is measured apart, in FilterDialogStalls().

#include "FilterDialogBenchmark.h"

#include "filters/PictureFilter.h"
#include "pictures/PictureCodec.h"
#include "workspace/FilterDialogs.h"
#include "workspace/FilterPic.h"

#include <benchmark/benchmark.h>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr QSize kPhotoSize(6000, 4000); // 24 megapixels
constexpr float kSaturation = -20, kLightness = 5;

// Smooth colours as in a photo, so that encoding it costs what a photo costs.
QImage makePhoto()
{
    QImage photo(kPhotoSize, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto *row = reinterpret_cast<quint32 *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const int red = 128 + int(100 * std::sin(x / 300.0));
            const int green = 128 + int(100 * std::cos(y / 250.0));
            row[x] = qRgb(red, green, (x + y) / 40 % 256);
        }
    }
    return photo;
}

const QImage &photo()
{
    static const QImage shared = makePhoto();
    return shared;
}

float hueOfStep(int step)
{
    return float(step % 200 - 100);
}

// Sets the hue slider and runs the event loop until the preview of that value is shown.
void stepAndWait(TDlgFilterHSL &dialog, float hue)
{
    QEventLoop loop;
    QObject::connect(&dialog, &TFilterDialog::PreviewShown, &loop, &QEventLoop::quit);
    dialog.Slider(0)->SetPosition(hue);
    loop.exec();
}

std::unique_ptr<TDlgFilterHSL> openDialog(QImage &picture)
{
    auto dialog = std::make_unique<TDlgFilterHSL>();
    for (int row = 0; row < dialog->SliderCount(); ++row)
        dialog->Slider(row)->SetChangeDelay(0);
    dialog->SetBitmap(picture, 0);
    dialog->Slider(1)->SetPosition(kSaturation);
    dialog->Slider(2)->SetPosition(kLightness);
    stepAndWait(*dialog, 1);
    return dialog;
}

void HSLFullPicture24MP(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QImage picture = photo().copy();
        state.ResumeTiming();
        FilterHSL(picture, 0.25f, kSaturation / 100, kLightness / 100);
    }
}

void HSLPreviewStep24MP(benchmark::State &state)
{
    QImage picture = photo().copy();
    const auto dialog = openDialog(picture);
    int step = 0;
    for (auto _ : state)
        stepAndWait(*dialog, hueOfStep(++step));
}

void HSLBareAndEncode24MP(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QImage picture = photo().copy();
        state.ResumeTiming();
        FilterHSL(picture, 0.25f, kSaturation / 100, kLightness / 100);
        benchmark::DoNotOptimize(encodePicture(picture).size());
    }
}

void HSLDialogOkAndEncode24MP(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QImage picture = photo().copy();
        const auto dialog = openDialog(picture);
        dialog->Slider(0)->SetPosition(50);
        state.ResumeTiming();
        dialog->Apply();
        benchmark::DoNotOptimize(encodePicture(picture).size());
    }
}

} // namespace

BENCHMARK(HSLFullPicture24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HSLPreviewStep24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HSLBareAndEncode24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HSLDialogOkAndEncode24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

TDialogStalls FilterDialogStalls()
{
    QImage picture = photo().copy();
    const auto dialog = openDialog(picture);

    // One preview computed on this thread, as the worker does it.
    std::vector<double> computations;
    const QImage preview = dialog->Before()->Picture();
    for (int run = 0; run < 9; ++run) {
        QImage copy = preview.copy();
        QElapsedTimer timer;
        timer.start();
        FilterHSL(copy, 0.1f * float(run), kSaturation / 100, kLightness / 100);
        computations.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::nth_element(computations.begin(), computations.begin() + 4, computations.end());

    // 50 slider steps 10 ms apart, each asking for a preview, then as long without steps; a timer
    // ticking every millisecond notes how long the event loop was kept from it. The idle run shows
    // what the machine itself adds (other processes, timer slack).
    constexpr int kSteps = 50;
    int step = 0;
    std::vector<double> stepTimes;
    const auto longestGap = [](const std::function<void(QEventLoop &)> &drive) {
        QEventLoop loop;
        QElapsedTimer sinceTick;
        double longest = 0;
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6 - 1);
            sinceTick.restart();
        });
        sinceTick.start();
        ticks.start();
        drive(loop);
        loop.exec();
        return longest;
    };
    QTimer steps;
    steps.setInterval(10);
    const double stepping = longestGap([&](QEventLoop &loop) {
        QObject::connect(&steps, &QTimer::timeout, [&] {
            if (++step == kSteps) {
                steps.stop();
                QObject::connect(dialog.get(), &TFilterDialog::PreviewShown, &loop, &QEventLoop::quit);
            }
            QElapsedTimer timer;
            timer.start();
            dialog->Slider(0)->SetPosition(hueOfStep(step * 3));
            stepTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
        });
        steps.start();
    });
    const double idle = longestGap([](QEventLoop &loop) { QTimer::singleShot(kSteps * 10, &loop, &QEventLoop::quit); });
    std::sort(stepTimes.begin(), stepTimes.end());
    return {computations[4], stepping, idle, stepTimes.back(), stepTimes[stepTimes.size() / 2]};
}
