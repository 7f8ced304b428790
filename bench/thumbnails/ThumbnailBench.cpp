// The picture browser's thumbnails of a folder of 100 photos of 12 megapixels, made by its loader
// as the browser runs it: against a full decode scaled down on one thread, against vipsthumbnail
// run as two processes over the same files, and taken from the desktop's thumbnail cache against
// made anew. The photos are written once into a folder beside the benchmark and kept. Then a folder of 1,000
// photos: how soon the grid shows with its file icons against making the first screenful of
// thumbnails, and a scroll to the middle against making one thumbnail. Each iteration runs both
// sides in turn; the ratios are the medians of the pairs.

#include "PhotoLikePictures.h"
#include "workspace/browser/ThumbLoadThread.h"
#include "workspace/browser/ThumbnailListview.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <cstdio>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <unistd.h>
#include <vector>

namespace {

constexpr int PhotoCount = 100;
constexpr QSize PhotoSize(4000, 3000);
constexpr QSize Box(92, 92);

const QStringList &photos()
{
    static const QStringList files = cachedPhotoLikeJpegs(
        QCoreApplication::applicationDirPath() +
            QStringLiteral("/photo-cache/%1x%2").arg(PhotoSize.width()).arg(PhotoSize.height()),
        PhotoCount, PhotoSize);
    return files;
}

// The medians of the ratios the issue sets goals for, printed at the end.
double g_thumbnailsToVips = 0;
double g_madeToCached = 0;

void clearCache()
{
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/thumbnails")).removeRecursively();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class F> double seconds(F work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The thumbnails of all photos, made by the loader as the picture browser starts it.
void makeThumbnails()
{
    TPicList pictures;
    for (const QString &photo : photos()) {
        pictures.push_back(std::make_unique<TPicData>());
        pictures.back()->file = QFileInfo(photo);
    }
    TThumbLoadThread loader(pictures, Box, [](int) {});
    loader.start(QThread::LowPriority);
    loader.wait();
    for (const auto &picture : pictures) {
        if (picture->thumbnail.isNull())
            std::fprintf(stderr, "no thumbnail made of %s\n", qPrintable(picture->file.filePath()));
    }
}

void BM_ThumbnailsVsFullDecode(benchmark::State &state)
{
    std::vector<double> ratios, made;
    for (auto _ : state) {
        const double full = seconds([] {
            for (const QString &photo : photos())
                benchmark::DoNotOptimize(QImageReader(photo).read().scaled(Box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        });
        clearCache();
        const double thumbnails = seconds(makeThumbnails);
        state.SetIterationTime(thumbnails);
        made.push_back(thumbnails);
        ratios.push_back(thumbnails / full);
    }
    state.counters["thumbnails_s"] = median(made);
    state.counters["thumbnails/full_decode"] = median(ratios);
}

void BM_CachedVsMadeThumbnails(benchmark::State &state)
{
    std::vector<double> ratios;
    for (auto _ : state) {
        clearCache();
        const double made = seconds(makeThumbnails);
        const double cached = seconds(makeThumbnails);
        state.SetIterationTime(cached);
        ratios.push_back(made / cached);
    }
    g_madeToCached = median(ratios);
    state.counters["made/cached"] = g_madeToCached;
}

// vipsthumbnail --size 92 over the photos, half of them in each of two processes.
void vipsThumbnails(const QString &program, const QString &outputFolder)
{
    const qsizetype half = photos().size() / 2;
    QProcess first, second;
    const QStringList options{QStringLiteral("--size"), QStringLiteral("92"), QStringLiteral("-o"),
                              outputFolder + QStringLiteral("/%s.jpg")};
    first.start(program, options + photos().mid(0, half));
    second.start(program, options + photos().mid(half));
    first.waitForFinished(-1);
    second.waitForFinished(-1);
}

void BM_ThumbnailsVsVipsthumbnail(benchmark::State &state)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (program.isEmpty()) {
        state.SkipWithError("vipsthumbnail is not installed (make bench installs it)");
        return;
    }
    std::vector<double> ratios;
    for (auto _ : state) {
        QTemporaryDir output;
        const double vips = seconds([&] { vipsThumbnails(program, output.path()); });
        if (QDir(output.path()).entryList(QDir::Files).size() != photos().size()) {
            state.SkipWithError("vipsthumbnail made no thumbnail for every photo");
            return;
        }
        clearCache();
        const double thumbnails = seconds(makeThumbnails);
        state.SetIterationTime(thumbnails);
        ratios.push_back(thumbnails / vips);
    }
    g_thumbnailsToVips = median(ratios);
    state.counters["thumbnails/vipsthumbnail_x2"] = g_thumbnailsToVips;
}

constexpr int LargeFolderCount = 1000;

// A folder of 1,000 photos, hard links to the hundred.
QString largeFolder()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        for (int i = 0; i < LargeFolderCount; ++i) {
            const QString link = dir.filePath(QStringLiteral("p%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
            ::link(QFile::encodeName(photos()[i % photos().size()]).constData(), QFile::encodeName(link).constData());
        }
        made = true;
    }
    return dir.path();
}

void BM_LargeFolderGrid(benchmark::State &state)
{
    TThumbnailListview list;
    list.resize(280, 600);
    list.show();
    QTemporaryDir empty;
    // The items of the first screenful.
    list.LoadFolder(largeFolder());
    QStringList firstScreen;
    for (int i = 0; i < list.count() && list.visualItemRect(list.item(i)).intersects(list.viewport()->rect()); ++i)
        firstScreen << QDir(largeFolder()).filePath(list.item(i)->text());
    std::vector<double> gridRatios, scrollRatios;
    for (auto _ : state) {
        list.LoadFolder(empty.path());
        clearCache();
        // What the loader does for the first screenful, one thumbnail after another.
        const double screenful = seconds([&] {
            for (const QString &photo : firstScreen) {
                QSize size;
                benchmark::DoNotOptimize(LoadThumbnail(photo, Box, size));
            }
        });
        clearCache();
        const double grid = seconds([&] {
            list.LoadFolder(largeFolder());
            list.viewport()->repaint();
        });
        state.SetIterationTime(grid);
        // Scrolling to the middle while the loader works on the first screenful.
        const double scroll = seconds([&] {
            list.scrollToItem(list.item(LargeFolderCount / 2));
            list.viewport()->repaint();
        });
        gridRatios.push_back(grid / screenful);
        scrollRatios.push_back(scroll / (screenful / double(firstScreen.size())));
    }
    list.LoadFolder(empty.path());
    state.counters["first_screenful_items"] = double(firstScreen.size());
    state.counters["grid/first_screenful"] = median(gridRatios);
    state.counters["scroll/one_thumbnail"] = median(scrollRatios);
}

BENCHMARK(BM_ThumbnailsVsFullDecode)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedVsMadeThumbnails)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbnailsVsVipsthumbnail)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeFolderGrid)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // The benchmark's thumbnails go to a cache of its own, never the user's.
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    photos();
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nRatios (same run, medians, %d photos of %dx%d, loader on %d threads):\n", PhotoCount,
                PhotoSize.width(), PhotoSize.height(), QThread::idealThreadCount());
    if (g_thumbnailsToVips > 0)
        std::printf("%-48s %6.2f  (goal <= 1.1)\n", "thumbnails / vipsthumbnail as two processes", g_thumbnailsToVips);
    if (g_madeToCached > 0)
        std::printf("%-48s %6.1f  (goal >= 10)\n", "made anew / from the thumbnail cache", g_madeToCached);
    benchmark::Shutdown();
    return 0;
}
