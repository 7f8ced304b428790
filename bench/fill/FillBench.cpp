// Filling the frames of a book with 24 photos of 12 megapixels, as a drop on the page view does
// (progress bar and repaints included) and as `dazivevud-tool fill` does, against decoding the same
// files on all cores with the same scaled decoding and nothing else. The photos are reduced to
// about 3.87 megapixels, re-encoded and decoded again, as the album keeps them; the baseline only
// decodes. For comparison, the fill once more with a single worker thread, which decodes one file
// at a time as the program did before.

#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "PhotoLikePictures.h"
#include "PhotoSpread.h"
#include "pictures/PictureCodec.h"
#include "TimeRatios.h"
#include "workspace/pageview/ZereroduMainview.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

namespace {

constexpr int PhotoCount = 24;
constexpr QSize PhotoSize(4000, 3000);

const QStringList &photos()
{
    static QTemporaryDir dir;
    static const QStringList files = writePhotoLikeJpegs(dir.path(), PhotoCount, PhotoSize);
    return files;
}

// A book with at least as many frames as photos, from its first frame on.
std::unique_ptr<TFBDocument> emptyBook()
{
    auto book = std::make_unique<TFBDocument>();
    SetupDocument(*book, 11, PhotoCount);
    return book;
}

int filledFrames(const TFBDocument &book)
{
    int filled = 0;
    for (const TFBPage *page : book.Pages) {
        for (int i = 0; i < page->Piclist.count(); ++i)
            filled += page->Picture(i)->RefIndex() >= 0 ? 1 : 0;
    }
    return filled;
}

void DecodeOnAllCores(benchmark::State &state)
{
    for (auto _ : state) {
        QtConcurrent::blockingMap(photos(), [](const QString &path) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            benchmark::DoNotOptimize(decodePicture(file.readAll(), TColourProfiles::Apply, reducedPictureSize));
        });
    }
}

void fill(benchmark::State &state, int threads)
{
    const int before = QThreadPool::globalInstance()->maxThreadCount();
    QThreadPool::globalInstance()->setMaxThreadCount(threads > 0 ? threads : before);
    for (auto _ : state) {
        state.PauseTiming();
        TBildmanager::Instance().Clear();
        auto book = emptyBook();
        state.ResumeTiming();
        FillFramesFromFiles(photos(), book->Pages.first()->Picture(0));
        state.PauseTiming();
        if (filledFrames(*book) != PhotoCount)
            state.SkipWithError("not every photo went into a frame");
        book.reset();
        state.ResumeTiming();
    }
    QThreadPool::globalInstance()->setMaxThreadCount(before);
}

void Fill(benchmark::State &state)
{
    fill(state, 0);
}

void FillOneAtATime(benchmark::State &state)
{
    fill(state, 1);
}

void DropOnPageView(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        TBildmanager::Instance().Clear();
        auto book = emptyBook();
        auto view = std::make_unique<TFBMainView>(book.get());
        showSpread(*view, 0);
        state.ResumeTiming();
        view->FillFramesFromFiles(photos(), book->Pages.first()->Picture(0));
        state.PauseTiming();
        if (filledFrames(*book) != PhotoCount)
            state.SkipWithError("the drop did not fill a frame for every photo");
        view.reset();
        book.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(DecodeOnAllCores)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Fill)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FillOneAtATime)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DropOnPageView)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    photos();
    InitializeRepeatedBenchmarks(argc, argv);
    TTimeRatios ratios;
    benchmark::RunSpecifiedBenchmarks(&ratios);
    std::printf("\nRatios (same run, %d photos of %dx%d, %d threads):\n", PhotoCount, PhotoSize.width(),
                PhotoSize.height(), QThreadPool::globalInstance()->maxThreadCount());
    ratios.Print("fill / decoding on all cores", "Fill", "DecodeOnAllCores", "goal <= 1.3");
    ratios.Print("drop on the page view / decoding on all cores", "DropOnPageView", "DecodeOnAllCores", "goal <= 1.3");
    ratios.Print("fill one file at a time / decoding on all cores", "FillOneAtATime", "DecodeOnAllCores", "before");
    benchmark::Shutdown();
    return 0;
}
