// The hue/saturation/lightness dialog on a 24-megapixel photo: how long a slider step takes until
// its preview is on the screen, against the filter on the full picture; how long OK takes (the
// filter with the progress bar, then the picture encoded as the picture manager does), against
// the bare filter and the same encoding. How long the event loop is held during slider steps is
// measured apart, in FilterDialogStalls().

#include "FilterDialogBenchmark.h"

#include "filters/PictureFilter.h"
#include "pictures/PictureCodec.h"
#include "workspace/filterdialogs/FilterDialogs.h"
#include "workspace/filterdialogs/FilterPic.h"

#include <benchmark/benchmark.h>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaEnum>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <ctime>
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

bool TTimedApplication::notify(QObject *receiver, QEvent *event)
{
    if (m_depth > 0)
        return QApplication::notify(receiver, event);
    const auto cpuNow = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    };
    // The receiver may be gone once the event is delivered.
    const QEvent::Type type = event->type();
    const char *receiverClass = receiver->metaObject()->className();
    QElapsedTimer wall;
    wall.start();
    const double cpuStart = cpuNow();
    ++m_depth;
    const bool result = QApplication::notify(receiver, event);
    --m_depth;
    const double wallMs = double(wall.nsecsElapsed()) / 1e6;
    m_longest.cpuMs = std::max(m_longest.cpuMs, cpuNow() - cpuStart);
    if (wallMs > m_longest.wallMs) {
        m_longest.wallMs = wallMs;
        m_longest.what = QStringLiteral("%1 to %2").arg(
            QLatin1String(QMetaEnum::fromType<QEvent::Type>().valueToKey(type)), QLatin1String(receiverClass));
    }
    return result;
}

namespace {

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

struct TRun {
    TTimedApplication::TDelivery longest;
    double longestGap = 0;
};

// Runs an event loop that drive sets up to end, with a timer ticking every millisecond that notes
// how long the loop was kept from it (the gaps include the times other processes had the core).
TRun measureRun(TTimedApplication &app, const std::function<void(QEventLoop &)> &drive)
{
    QEventLoop loop;
    TRun run;
    QElapsedTimer sinceTick;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        run.longestGap = std::max(run.longestGap, double(sinceTick.nsecsElapsed()) / 1e6 - 1);
        sinceTick.restart();
    });
    drive(loop);
    sinceTick.start();
    ticks.start();
    app.Restart();
    loop.exec();
    run.longest = app.Longest();
    return run;
}

// Waits until the window system has shown and painted what is pending.
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

TDialogStalls FilterDialogStalls(TTimedApplication &app)
{
    QImage picture = photo().copy();
    const auto dialog = openDialog(picture);
    dialog->show();
    settle();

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

    // Runs of 50 slider steps 10 ms apart, each step asking for a preview and the run ending when
    // the last one is shown, each followed by an idle run as long.
    constexpr int kSteps = 50, kRuns = 7;
    int step = 0;
    std::vector<double> stepTimes, longestSteps;
    std::vector<TRun> stepping, idle;
    for (int run = 0; run < kRuns; ++run) {
        QTimer steps;
        steps.setInterval(10);
        int stepsLeft = kSteps;
        double longestStep = 0;
        QMetaObject::Connection quitWhenShown;
        stepping.push_back(measureRun(app, [&](QEventLoop &loop) {
            QObject::connect(&steps, &QTimer::timeout, [&] {
                if (--stepsLeft == 0) {
                    steps.stop();
                    quitWhenShown = QObject::connect(dialog.get(), &TFilterDialog::PreviewShown, &loop,
                                                     &QEventLoop::quit);
                }
                QElapsedTimer timer;
                timer.start();
                dialog->Slider(0)->SetPosition(hueOfStep(++step * 3));
                stepTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
                longestStep = std::max(longestStep, stepTimes.back());
            });
            steps.start();
        }));
        QObject::disconnect(quitWhenShown);
        longestSteps.push_back(longestStep);
        idle.push_back(measureRun(app, [](QEventLoop &loop) {
            QTimer::singleShot(kSteps * 10, &loop, &QEventLoop::quit);
        }));
    }

    const auto medianOf = [](const std::vector<TRun> &runs, auto field) {
        std::vector<double> values;
        for (const TRun &run : runs)
            values.push_back(field(run));
        return median(values);
    };
    const auto wall = [](const TRun &run) { return run.longest.wallMs; };
    const auto cpu = [](const TRun &run) { return run.longest.cpuMs; };
    const auto gap = [](const TRun &run) { return run.longestGap; };
    const auto worst = std::max_element(stepping.begin(), stepping.end(), [](const TRun &a, const TRun &b) {
        return a.longest.wallMs < b.longest.wallMs;
    });
    return {median(computations),
            medianOf(stepping, wall),
            medianOf(stepping, cpu),
            medianOf(idle, wall),
            medianOf(idle, cpu),
            medianOf(stepping, gap),
            medianOf(idle, gap),
            median(longestSteps),
            median(stepTimes),
            kRuns,
            worst->longest.what};
}
