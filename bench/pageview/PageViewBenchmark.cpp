// A full repaint of the page view at 1600 × 1000 showing a book spread with four photos of about
// 3.8 megapixels, a shadowed text and picture shadows, against a copy of the view's back bitmap.
// It runs at the screen's device pixel ratio and, unless QT_SCALE_FACTOR chose one, once more in
// a second process at ratio 2 (a 2x laptop): there the back bitmap has four times the pixels.

#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "TimeRatios.h"
#include "workspace/ZereroduMainview.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

namespace {

TFBMainView *g_view = nullptr;

QString makePhoto(const QTemporaryDir &dir, int index)
{
    QImage photo(2400, 1600, QImage::Format_RGB32);
    QPainter painter(&photo);
    QLinearGradient sky(0, 0, 2400, 1600);
    sky.setColorAt(0, QColor::fromHsv(index * 80, 140, 250));
    sky.setColorAt(1, QColor::fromHsv(index * 80 + 30, 200, 90));
    painter.fillRect(photo.rect(), sky);
    painter.end();
    const QString file = dir.filePath(QStringLiteral("photo%1.jpg").arg(index));
    photo.save(file, "JPEG", 90);
    return file;
}

// Two frames on each page of the spread, one above the other, and a text on the left page.
void fillSpread(TFBDocument &doc, int spread, const QTemporaryDir &dir)
{
    int photo = 0;
    for (TFBPage *page : {doc.LeftPage(spread), doc.RightPage(spread)}) {
        page->Piclist.clear();
        for (int row = 0; row < 2; ++row) {
            auto frame = std::make_unique<TFBPictureElement>(page);
            frame->Width = doc.PageWidth - 20;
            frame->Height = doc.PageHeight / 2 - 20;
            frame->CenterX = doc.PageWidth / 2;
            frame->CenterY = doc.PageHeight / 4 + row * doc.PageHeight / 2;
            frame->SetPictureFile(makePhoto(dir, photo++));
            page->Piclist.add(std::move(frame));
        }
    }
    auto text = std::make_unique<TFBTextElement>(doc.LeftPage(spread));
    text->SetRTF(
        QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs56 Sommer am Meer\\par}"));
    text->SetHasShadow(true);
    text->Width = doc.PageWidth * 0.6f;
    text->Height = 20;
    text->CenterX = doc.PageWidth / 2;
    text->CenterY = doc.PageHeight / 2;
    doc.LeftPage(spread)->Elementlist.add(std::move(text));
    doc.SetShadows(true);
}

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
