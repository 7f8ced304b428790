// Saving and loading a whole album of 100 photo-like pictures against the plainest way to do
// the same work, measured in the same run:
// - saving (written beside the old file, flushed to disk, renamed over it) against a plain
//   sequential write of the same number of bytes to a file, also flushed to disk;
// - loading (document, picture list, decoding) against decoding the 100 JPEG payloads on all
//   cores; with the peak resident memory of the load beside the size of the decoded pictures.

#include "document/AlbumFile.h"
#include "document/ZereroduDocument.h"
#include "PhotoAlbum.h"
#include "pictures/BildManager.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>
#include <QFile>
#include <QImage>
#include <QtConcurrent/QtConcurrentMap>
#include <QTemporaryDir>
#include <unistd.h>
#include <vector>

namespace {

// The same number of bytes written to a file front to back in 1 MB blocks and flushed to disk.
void plainWrite(const QString &path, qint64 bytes)
{
    static const QByteArray block(1 << 20, 'x');
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (qint64 left = bytes; left > 0; left -= block.size())
        file.write(block.constData(), std::min<qint64>(left, block.size()));
    file.flush();
    ::fsync(file.handle());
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

void resetPeakResident()
{
    malloc_trim(0);
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

// One plain write and one album save per iteration, alternating, so that both meet the same
// state of the disk; the ratio (plain time over save time, the save's share of the plain
// write speed) is the median of the pairs.
void BM_SaveAlbumVsPlainWrite(benchmark::State &state)
{
    Album &a = album();
    const QString plainPath = a.dir.filePath(QStringLiteral("plain.bin"));
    std::vector<double> saves, plains, ratios;
    for (auto _ : state) {
        auto start = Clock::now();
        plainWrite(plainPath, a.fileBytes);
        const double plainSeconds = secondsSince(start);
        start = Clock::now();
        SaveAlbum(a.document, a.path);
        const double saveSeconds = secondsSince(start);
        state.SetIterationTime(saveSeconds);
        saves.push_back(saveSeconds);
        plains.push_back(plainSeconds);
        ratios.push_back(plainSeconds / saveSeconds);
    }
    if (QFile(a.path).size() != a.fileBytes)
        state.SkipWithError("the album changed its size");
    state.counters["album_MB"] = double(a.fileBytes) / 1e6;
    state.counters["save_s"] = median(saves);
    state.counters["plain_write_s"] = median(plains);
    state.counters["save_speed/plain"] = median(ratios);
}

// One plain parallel decode and one album load per iteration, alternating.
void BM_LoadAlbumVsParallelDecode(benchmark::State &state)
{
    Album &a = album();
    std::vector<double> loads, plains, ratios;
    qint64 residentBefore = 0, peakDuringLoad = 0, decodedBytes = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        {
            const QList<QImage> images = QtConcurrent::blockingMapped(
                a.jpegs, [](const QByteArray &jpeg) { return QImage::fromData(jpeg, "JPEG"); });
            decodedBytes = 0;
            for (const QImage &image : images)
                decodedBytes += image.sizeInBytes();
        }
        const double plainSeconds = secondsSince(start);

        a.document.Clear();
        resetPeakResident();
        residentBefore = peakResidentBytes();
        start = Clock::now();
        LoadAlbum(a.document, a.path);
        const double loadSeconds = secondsSince(start);
        peakDuringLoad = peakResidentBytes();
        if (a.document.Pages.count() != PictureCount ||
            TBildmanager::Instance().Items.size() != size_t(PictureCount) ||
            TBildmanager::Instance().Items.back()->PicWidth != PictureSize.width())
            state.SkipWithError("the album did not load");
        state.SetIterationTime(loadSeconds);
        loads.push_back(loadSeconds);
        plains.push_back(plainSeconds);
        ratios.push_back(loadSeconds / plainSeconds);
    }
    state.counters["load_s"] = median(loads);
    state.counters["plain_decode_s"] = median(plains);
    state.counters["load/plain"] = median(ratios);
    state.counters["RSS_before_load_MB"] = double(residentBefore) / 1e6;
    state.counters["peak_RSS_load_MB"] = double(peakDuringLoad) / 1e6;
    state.counters["decoded_MB"] = double(decodedBytes) / 1e6;
}

BENCHMARK(BM_SaveAlbumVsPlainWrite)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAlbumVsParallelDecode)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
