// Speed of the data file container against a baseline measured in the same run:
//  - writing an album-like container (10,000 small records and 20 pictures of 2 MB) against a
//    plain sequential write of the same bytes to a file;
//  - lookups per second in a 10,000-record file on disk (and, for comparison, in memory).
// Absolute times on shared machines are noise; the ratios are what to watch.

#include "datafile/DataFile.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

namespace {

constexpr int kSmallRecords = 10000;
constexpr int kPictures = 20;
constexpr int kPictureBytes = 2 * 1024 * 1024;

QTemporaryDir &tempDir()
{
    static QTemporaryDir dir;
    return dir;
}

const QByteArray &picture()
{
    static const QByteArray bytes = [] {
        QByteArray b(kPictureBytes, Qt::Uninitialized);
        for (int i = 0; i < b.size(); ++i)
            b[i] = char((i * 2654435761u) >> 24);
        return b;
    }();
    return bytes;
}

QString sectionOf(int i)
{
    return QStringLiteral("Doc/Seite%1/Element%2").arg(i / 20).arg(i % 20);
}

// The keys and texts made once, so that the writes measure the container and not the formatting.
struct AlbumKeys {
    QList<QString> sections, texts, pictureSections;
    AlbumKeys()
    {
        for (int i = 0; i < kSmallRecords; ++i) {
            sections.append(sectionOf(i));
            texts.append(QStringLiteral("Element %1").arg(i));
        }
        for (int i = 0; i < kPictures; ++i)
            pictureSections.append(QStringLiteral("Bilder/Bild%1").arg(i));
    }
};

const AlbumKeys &keys()
{
    static const AlbumKeys k;
    return k;
}

// What an album save looks like: many small typed records, the pictures at the end.
void writeAlbum(TCustomDataFile &file)
{
    const AlbumKeys &k = keys();
    static const QString refIndex = QStringLiteral("RefIndex"), width = QStringLiteral("Width"),
                         hasShadow = QStringLiteral("HasShadow"), text = QStringLiteral("Text"),
                         data = QStringLiteral("Data");
    for (int i = 0; i < kSmallRecords; ++i) {
        switch (i % 4) {
        case 0:
            file.WriteInteger(k.sections[i], refIndex, i);
            break;
        case 1:
            file.WriteFloat(k.sections[i], width, i * 0.5);
            break;
        case 2:
            file.WriteBool(k.sections[i], hasShadow, i & 1);
            break;
        default:
            file.WriteString(k.sections[i], text, k.texts[i]);
            break;
        }
    }
    for (int i = 0; i < kPictures; ++i)
        file.WriteBytes(k.pictureSections[i], data, picture());
}

const QByteArray &albumBytes()
{
    static const QByteArray bytes = [] {
        QBuffer buffer;
        {
            TMemoryDataFile file(&buffer);
            writeAlbum(file);
        }
        return buffer.data();
    }();
    return bytes;
}

// One container save and one plain write of the same bytes per iteration, alternating, so that
// both see the same machine load; the ratio is the median of the pairs.
void BM_WriteContainerVsPlain(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const QString containerPath = tempDir().filePath(QStringLiteral("container.pmp"));
    const QString plainPath = tempDir().filePath(QStringLiteral("plain.bin"));
    const QByteArray &bytes = albumBytes();
    std::vector<double> container, plain, ratios;
    for (auto _ : state) {
        auto start = Clock::now();
        {
            TDataFile file(containerPath);
            writeAlbum(file);
            file.Flush();
        }
        const double containerSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        {
            QFile file(plainPath);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size())
                state.SkipWithError("plain write failed");
        }
        const double plainSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(containerSeconds);
        container.push_back(containerSeconds);
        plain.push_back(plainSeconds);
        ratios.push_back(plainSeconds / containerSeconds);
        QFile::remove(containerPath);
        QFile::remove(plainPath);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double mb = bytes.size() / 1e6;
    state.counters["container_MB/s"] = mb / median(container);
    state.counters["plain_MB/s"] = mb / median(plain);
    state.counters["ratio"] = median(ratios);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

QString lookupFile()
{
    static const QString path = [] {
        const QString p = tempDir().filePath(QStringLiteral("lookup.pmp"));
        TDataFile file(p);
        for (int i = 0; i < kSmallRecords; ++i)
            file.WriteInteger(sectionOf(i), QStringLiteral("RefIndex"), i);
        return p;
    }();
    return path;
}

// One typed read (a lookup and its 4-byte payload) for a random key of the 10,000.
void BM_LookupDisk(benchmark::State &state)
{
    TDataFile file(lookupFile());
    const AlbumKeys &k = keys();
    static const QString refIndex = QStringLiteral("REFINDEX");
    quint32 i = 0;
    for (auto _ : state) {
        i = i * 1664525u + 1013904223u;
        benchmark::DoNotOptimize(file.ReadInteger(k.sections[int(i % kSmallRecords)], refIndex, -1));
    }
    state.SetItemsProcessed(state.iterations());
}

// The same in a memory container, which scans instead of keeping a directory.
void BM_LookupMemory(benchmark::State &state)
{
    QFile source(lookupFile());
    source.open(QIODevice::ReadOnly);
    QBuffer buffer;
    buffer.setData(source.readAll());
    buffer.open(QIODevice::ReadOnly);
    TMemoryDataFile file(&buffer);
    const AlbumKeys &k = keys();
    static const QString refIndex = QStringLiteral("REFINDEX");
    quint32 i = 0;
    for (auto _ : state) {
        i = i * 1664525u + 1013904223u;
        benchmark::DoNotOptimize(file.ReadInteger(k.sections[int(i % kSmallRecords)], refIndex, -1));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_OpenDisk(benchmark::State &state)
{
    const QString path = lookupFile();
    for (auto _ : state) {
        TDataFile file(path);
        benchmark::DoNotOptimize(file.Cache().size());
    }
    state.SetItemsProcessed(state.iterations() * kSmallRecords);
}

BENCHMARK(BM_WriteContainerVsPlain)->Unit(benchmark::kMillisecond)->Iterations(31)->UseManualTime();
BENCHMARK(BM_LookupDisk)->UseRealTime();
BENCHMARK(BM_LookupMemory)->UseRealTime();
BENCHMARK(BM_OpenDisk)->Unit(benchmark::kMillisecond)->UseRealTime();

// Remembers each benchmark's real time per iteration so that main can print the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> secondsPerIteration;
    double writeRatio = -1;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                secondsPerIteration[run.run_name.function_name] =
                    run.real_accumulated_time / double(run.iterations);
            if (run.counters.count("ratio"))
                writeRatio = run.counters.at("ratio").value;
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto &t = reporter.secondsPerIteration;
    auto has = [&](const char *name) { return t.count(name) && t.at(name) > 0; };
    std::printf("\n");
    if (reporter.writeRatio >= 0)
        std::printf("write speed, container / plain file write of the same %.1f MB (median of alternating "
                    "pairs): %.2f (goal >= 0.80)\n",
                    albumBytes().size() / 1e6, reporter.writeRatio);
    if (has("BM_LookupDisk"))
        std::printf("lookups per second, %d-record file on disk: %.0f\n", kSmallRecords,
                    1.0 / t.at("BM_LookupDisk"));
    if (has("BM_LookupMemory"))
        std::printf("lookups per second, the same in a memory container (scans): %.0f\n",
                    1.0 / t.at("BM_LookupMemory"));
    if (has("BM_OpenDisk"))
        std::printf("opening (directory of %d records): %.2f ms\n", kSmallRecords, t.at("BM_OpenDisk") * 1e3);
    return 0;
}
