// The picture browser's thumbnails of a folder of 12-megapixel photos: made by scaled decoding
// against a full decode scaled down, and taken from the desktop's thumbnail cache against made
// anew. Each iteration runs both sides in turn; the ratios are the medians of the pairs.

#include "PhotoLikePictures.h"
#include "workspace/ThumbLoadThread.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr int PhotoCount = 12;
constexpr QSize PhotoSize(4000, 3000);
constexpr QSize Box(92, 92);

const QStringList &photos()
{
    static QTemporaryDir dir;
    static QStringList files;
    if (files.isEmpty()) {
        for (int i = 0; i < PhotoCount; ++i) {
            const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(photoLikeJpeg(quint32(i + 1), PhotoSize));
            files << path;
        }
    }
    return files;
}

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

void makeThumbnails()
{
    for (const QString &photo : photos()) {
        QSize size;
        benchmark::DoNotOptimize(LoadThumbnail(photo, Box, size));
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
    state.counters["made/cached"] = median(ratios);
}

BENCHMARK(BM_ThumbnailsVsFullDecode)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedVsMadeThumbnails)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
