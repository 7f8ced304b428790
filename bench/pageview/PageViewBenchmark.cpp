// A full repaint of the page view at 1600 × 1000 showing a book spread with four photos of about
// 3.8 megapixels, a shadowed text and picture shadows, against a copy of the view's back bitmap.
// It runs at the screen's device pixel ratio and, unless QT_SCALE_FACTOR chose one, once more in
// a second process at ratio 2 (a 2x laptop): there the back bitmap has four times the pixels.

#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "PhotoSpread.h"
#include "TimeRatios.h"
#include "workspace/pageview/ZereroduMainview.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>

namespace {

TFBMainView *g_view = nullptr;

void FullRepaint(benchmark::State &state)
{
    for (auto _ : state)
        g_view->viewport()->repaint();
}
BENCHMARK(FullRepaint)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BackBitmapCopy(benchmark::State &state)
{
    for (auto _ : state) {
        QImage copy = g_view->BackBitmap().copy();
        benchmark::DoNotOptimize(copy.constBits());
    }
}
BENCHMARK(BackBitmapCopy)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    TFBDocument doc;
    SetupDocument(doc, 31, 8);
    fillSpread(doc, 1, dir);

    TFBMainView view(&doc);
    showSpread(view, 1);
    g_view = &view;

    InitializeRepeatedBenchmarks(argc, argv);
    TTimeRatios ratios;
    benchmark::RunSpecifiedBenchmarks(&ratios);
    const QImage &bitmap = view.BackBitmap();
    std::printf("\nRatios (same run, %dx%d client, device pixel ratio %g, back bitmap %dx%d):\n",
                view.viewport()->width(), view.viewport()->height(), bitmap.devicePixelRatio(), bitmap.width(),
                bitmap.height());
    ratios.Print("full repaint / copy of the back bitmap", "FullRepaint", "BackBitmapCopy", "at most 14");
    benchmark::Shutdown();
    std::fflush(stdout);

    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        return 0;
    // The screen's density is fixed when the application starts: ratio 2 needs a process of its own.
    QProcess dense;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    dense.setProcessEnvironment(environment);
    dense.setProcessChannelMode(QProcess::ForwardedChannels);
    std::printf("\n== at device pixel ratio 2\n");
    std::fflush(stdout);
    dense.start(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    dense.waitForFinished(-1);
    return dense.exitStatus() == QProcess::NormalExit ? dense.exitCode() : 1;
}
