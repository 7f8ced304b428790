// A full repaint of the page view at 1600 × 1000 showing a book spread with four photos of about
// 3.8 megapixels, a shadowed text and picture shadows, against a copy of the view's back bitmap.

#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "PhotoSpread.h"
#include "TimeRatios.h"
#include "workspace/ZereroduMainview.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <QApplication>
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
    view.resize(1600, 1000);
    view.show();
    QCoreApplication::processEvents();
    view.resize(view.size() + QSize(1600, 1000) - view.viewport()->size());
    QCoreApplication::processEvents();
    view.SetViewIndex(1);
    view.viewport()->repaint(); // decodes the photos once
    g_view = &view;

    InitializeRepeatedBenchmarks(argc, argv);
    TTimeRatios ratios;
    benchmark::RunSpecifiedBenchmarks(&ratios);
    std::printf("\nRatios (same run, %dx%d client):\n", view.viewport()->width(), view.viewport()->height());
    ratios.Print("full repaint / copy of the back bitmap", "FullRepaint", "BackBitmapCopy", "at most 14");
    benchmark::Shutdown();
    return 0;
}
