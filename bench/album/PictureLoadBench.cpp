// Loading the pictures of an album through the picture store against the plainest fast way to
// get the same bitmaps: decoding the 100 JPEG payloads on all cores, measured in the same run.
// Also reports the peak resident memory of the load beside the size of the decoded pictures, and
// what adding a 50-megapixel photo costs against decoding it at full size.

#include "datafile/DataFile.h"
#include "PhotoLikePictures.h"
#include "pictures/BildManager.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentMap>
#include <QTemporaryDir>
#include <vector>

namespace {

constexpr int PictureCount = 100;
constexpr QSize PictureSize(2304, 1536); // 3.54 megapixels, below the reduction size
const QString Section = QStringLiteral("BildManager");

const QList<QByteArray> &payloads()
{
    static const QList<QByteArray> jpegs = [] {
        QList<quint32> seeds;
        for (int i = 0; i < PictureCount; ++i)
            seeds << quint32(i + 1);
        return QtConcurrent::blockingMapped(seeds,
                                            [](quint32 seed) { return photoLikeJpeg(seed, PictureSize); });
    }();
    return jpegs;
}

QTemporaryDir &tempDir()
{
    static QTemporaryDir dir;
    return dir;
}

// An album file whose picture list holds the payloads, written by the store itself.
QString albumFile()
{
    static const QString path = [] {
        const QString p = tempDir().filePath(QStringLiteral("pictures.pmp"));
        TBildmanager store;
        for (int i = 0; i < PictureCount; ++i) {
            auto item = std::make_unique<TBildManagerListItem>();
            item->RefIndex = i;
            item->RefCount = 1;
            item->FileName = QStringLiteral("photo%1.jpg").arg(i);
            item->Data = payloads()[i];
            item->PicWidth = PictureSize.width();
            item->PicHeight = PictureSize.height();
            store.Items.push_back(std::move(item));
        }
        TDataFile file(p);
        store.SaveToDataFile(file, Section);
        file.Flush();
        return p;
    }();
    return path;
}

qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).simplified().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Hands freed memory back to the system and lets the next peakResidentBytes() measure from the
// resident size that is left.
void resetPeakResident()
{
    malloc_trim(0);
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// One plain parallel decode and one load per iteration, alternating, so that both see the same
// machine load; the ratio is the median of the pairs.
void BM_LoadPicturesVsParallelDecode(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const QString path = albumFile();
    std::vector<double> loads, plains, ratios;
    qint64 residentBefore = 0, peakDuringLoad = 0, decodedBytes = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        {
            const QList<QImage> images = QtConcurrent::blockingMapped(
                payloads(), [](const QByteArray &jpeg) { return QImage::fromData(jpeg, "JPEG"); });
            decodedBytes = 0;
            for (const QImage &image : images)
                decodedBytes += image.sizeInBytes();
        }
        const double plainSeconds = std::chrono::duration<double>(Clock::now() - start).count();

        resetPeakResident();
        residentBefore = peakResidentBytes();
        start = Clock::now();
        {
            TBildmanager store;
            TDataFile file(path);
            store.LoadFromDataFile(file, Section);
            if (store.Items.size() != size_t(PictureCount) ||
                store.Items.back()->PicWidth != PictureSize.width())
                state.SkipWithError("the album did not load");
            const double loadSeconds = std::chrono::duration<double>(Clock::now() - start).count();
            peakDuringLoad = peakResidentBytes();
            state.SetIterationTime(loadSeconds);
            loads.push_back(loadSeconds);
            ratios.push_back(loadSeconds / plainSeconds);
        }
        plains.push_back(plainSeconds);
    }
    qint64 payloadBytes = 0;
    for (const QByteArray &jpeg : payloads())
        payloadBytes += jpeg.size();
    state.counters["load_s"] = median(loads);
    state.counters["plain_decode_s"] = median(plains);
    state.counters["load/plain"] = median(ratios);
    state.counters["RSS_before_load_MB"] = double(residentBefore) / 1e6;
    state.counters["peak_RSS_load_MB"] = double(peakDuringLoad) / 1e6;
    state.counters["decoded_MB"] = double(decodedBytes) / 1e6;
    state.counters["payload_MB"] = double(payloadBytes) / 1e6;
}
// The store decodes an oversized JPEG straight at a smaller scale; the full-size bitmap (200 MB
// here) should never be resident.
void BM_AddOversizedPhotoVsFullDecode(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    constexpr QSize bigSize(8160, 6120); // 49.9 megapixels
    const QString path = tempDir().filePath(QStringLiteral("big.jpg"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(photoLikeJpeg(1000, bigSize)) <= 0)
            state.SkipWithError("cannot write the photo");
    }
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray jpeg = file.readAll();
    QImageReader::setAllocationLimit(1024); // the full decode needs 200 MB
    std::vector<double> adds, fulls, ratios;
    qint64 peakGrowth = 0, fullBytes = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        fullBytes = QImage::fromData(jpeg, "JPEG").sizeInBytes();
        const double fullSeconds = std::chrono::duration<double>(Clock::now() - start).count();

        resetPeakResident();
        const qint64 before = peakResidentBytes();
        start = Clock::now();
        TBildmanager store;
        const int id = store.AddFile(path);
        const double addSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        peakGrowth = peakResidentBytes() - before;
        if (store.Find(id)->PicWidth != 2272)
            state.SkipWithError("the photo was not reduced");
        state.SetIterationTime(addSeconds);
        adds.push_back(addSeconds);
        fulls.push_back(fullSeconds);
        ratios.push_back(addSeconds / fullSeconds);
    }
    state.counters["add_s"] = median(adds);
    state.counters["full_decode_s"] = median(fulls);
    state.counters["add/full_decode"] = median(ratios);
    state.counters["add_peak_growth_MB"] = double(peakGrowth) / 1e6;
    state.counters["full_bitmap_MB"] = double(fullBytes) / 1e6;
}
BENCHMARK(BM_AddOversizedPhotoVsFullDecode)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_LoadPicturesVsParallelDecode)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
