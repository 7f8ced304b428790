// One step of a drag in the page view at 1600 × 1000 on a book spread with four photos of about
// 3.8 megapixels and a shadowed text (the mouse moves, the element moves, the view paints), and
// the recording of undo steps, each against a full repaint of the same view. All times are in
// microseconds, so that the ratios compare like with like.

#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "PhotoSpread.h"
#include "pictures/BildManager.h"
#include "TimeRatios.h"
#include "workspace/history/UndoManager.h"
#include "workspace/pageview/ZereroduMainview.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

namespace {

TFBMainView *g_view = nullptr;
TFBElement *g_text = nullptr;
TFBPictureElement *g_photo = nullptr;

QPoint clientPoint(const TFBElement &element)
{
    g_view->SetupTransformation();
    TTransformation &t = g_view->Transformation();
    TSavedTransformation saved(t);
    g_view->Document()->PlacePageInSpread(t, element.Page);
    const TPointF p = t.TransformPoint(element.CenterX, element.CenterY);
    return QPoint(int(std::lround(p.X)), int(std::lround(p.Y)));
}

void send(QEvent::Type type, QPoint at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, g_view->viewport()->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(g_view->viewport(), &event);
}

// Drags the element to and fro by a few pixels, one mouse move per step.
void dragSteps(benchmark::State &state, const TFBElement &element)
{
    const QPoint press = clientPoint(element);
    send(QEvent::MouseButtonPress, press);
    int step = 0;
    for (auto _ : state) {
        const int side = ++step % 2;
        send(QEvent::MouseMove, press + QPoint(side * 6, side * 3));
    }
    send(QEvent::MouseButtonRelease, press);
    g_view->SetFocusedElement(nullptr);
    TUndoManager::Instance().Clear();
}

void FullRepaint(benchmark::State &state)
{
    for (auto _ : state)
        g_view->viewport()->repaint();
}
BENCHMARK(FullRepaint)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void TextDragStep(benchmark::State &state)
{
    dragSteps(state, *g_text);
}
BENCHMARK(TextDragStep)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void PhotoPanStep(benchmark::State &state)
{
    dragSteps(state, *g_photo);
}
BENCHMARK(PhotoPanStep)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void RecordSizePos(benchmark::State &state)
{
    for (auto _ : state) {
        TUndoManager::Instance().RecordElementSizePos(*g_text);
        TUndoManager::Instance().RemoveLast();
    }
}
BENCHMARK(RecordSizePos)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void RecordZoomPan(benchmark::State &state)
{
    for (auto _ : state) {
        TUndoManager::Instance().RecordZoomPan(*g_photo, false);
        TUndoManager::Instance().RemoveLast();
    }
}
BENCHMARK(RecordZoomPan)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void RecordPicture(benchmark::State &state)
{
    for (auto _ : state) {
        TUndoManager::Instance().RecordPictureRotate(*g_photo);
        TUndoManager::Instance().RemoveLast();
    }
}
BENCHMARK(RecordPicture)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// What recording a picture cannot avoid: one copy of its stored bytes.
void CopyStoredPicture(benchmark::State &state)
{
    const QByteArray &stored = TBildmanager::Instance().Find(g_photo->RefIndex())->Data;
    for (auto _ : state) {
        QByteArray copy(stored.constData(), stored.size());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(CopyStoredPicture)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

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
    g_text = doc.LeftPage(1)->Elementlist.first();
    g_photo = doc.RightPage(1)->Picture(0);
    g_photo->SetZoom(1.5f); // room to pan both ways

    InitializeRepeatedBenchmarks(argc, argv);
    TTimeRatios ratios;
    benchmark::RunSpecifiedBenchmarks(&ratios);
    std::printf("\nRatios (same run, %dx%d client):\n", view.viewport()->width(), view.viewport()->height());
    ratios.Print("text drag step / full repaint", "TextDragStep", "FullRepaint", "at most 0.25");
    ratios.Print("photo pan step / full repaint", "PhotoPanStep", "FullRepaint", "at most 0.25");
    ratios.Print("size/position item / full repaint", "RecordSizePos", "FullRepaint", "at most 0.02");
    ratios.Print("zoom/pan item / full repaint", "RecordZoomPan", "FullRepaint", "at most 0.02");
    ratios.Print("picture item / copy of its stored bytes", "RecordPicture", "CopyStoredPicture", "a copy, no decoding");
    benchmark::Shutdown();
    return 0;
}
