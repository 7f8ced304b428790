// Albums of 10, 50, 200 and 500 photo-like pictures of 3.5 megapixels, one page per photo, each
// worked on by a process of its own so that its peak memory (the kernel's high-water mark of the
// process) belongs to that work alone:
// - open: the album loaded and its first spread drawn at window size;
// - info: the tool's info command;
// - render: dazivevud-tool render --all at 1600 pixels, timed from outside with its start; with
//   DZ_TOOL_BEFORE naming the tool of an earlier build, that tool does the same as a baseline
//   (for albums of up to 200 photos);
// - save: the album loaded and saved under another name (the time is the save's).
// Baselines measured in the same run: reading the album file from a warm cache, and decoding the
// first spread's pictures. Open and info alternate with the baselines several times, so that all
// meet the same load of the machine; their figures are the medians. Printed: each time and peak,
// the ratios the picture store is held to (open against reading plus decoding, info against
// reading), and the peaks against the file's size and the store's memory budget; for the album of
// 200 photos also one line per goal.

#include "document/AlbumFile.h"
#include "document/ZereroduDocument.h"
#include "PhotoLikePictures.h"
#include "pictures/BildManager.h"
#include "pictures/PictureCodec.h"
#include "render/DocDrawer.h"
#include "ScalingBench.h"
#include "tool/Commands.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentMap>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr QSize PhotoSize(2304, 1536);
constexpr int DistinctPhotos = 24; // cycled: decoding costs the same, making them does not
constexpr int WindowWidth = 1600;
// An earlier tool kept every photo of the album decoded: past this many it would need gigabytes.
constexpr int LargestBaseline = 200;
// How often open and info alternate with their baselines.
constexpr int Repetitions = 7;
// The album the goals are set for.
constexpr int GoalPhotos = 200;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

const QList<QByteArray> &photos()
{
    static const QList<QByteArray> jpegs = [] {
        QList<quint32> seeds;
        for (int i = 0; i < DistinctPhotos; ++i)
            seeds << quint32(i + 1);
        return QtConcurrent::blockingMapped(seeds, [](quint32 seed) { return photoLikeJpeg(seed, PhotoSize); });
    }();
    return jpegs;
}

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// The album of so many photos, written once per run.
QString albumOf(int count)
{
    static std::map<int, QString> made;
    if (const auto found = made.find(count); found != made.end())
        return found->second;
    TBildmanager &pictures = TBildmanager::Instance();
    pictures.Clear();
    TFBDocument document;
    document.PageWidth = 150;
    document.PageHeight = 100;
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<TBildManagerListItem>();
        item->RefIndex = i;
        item->RefCount = 1;
        item->FileName = QStringLiteral("photo%1.jpg").arg(i);
        item->Data = photos()[i % DistinctPhotos];
        item->PicWidth = PhotoSize.width();
        item->PicHeight = PhotoSize.height();
        pictures.Items.push_back(std::move(item));
        TFBPage *page = document.Pages.add(std::make_unique<TFBPage>(&document));
        auto *frame = static_cast<TFBPictureElement *>(page->Piclist.add(std::make_unique<TFBPictureElement>(page)));
        frame->CenterX = 75;
        frame->CenterY = 50;
        frame->Width = 150;
        frame->Height = 100;
        frame->SetRefIndex(i);
    }
    const QString path = folder().filePath(QStringLiteral("album%1.pmp").arg(count));
    SaveAlbum(document, path);
    pictures.Items.clear();
    made[count] = path;
    return path;
}

struct ChildRun {
    double seconds = 0; // as the child measured it, without starting the process
    qint64 peakBytes = 0;
};

// The high-water mark of resident memory in a /proc/PID/status file, 0 when it cannot be read.
qint64 peakResidentBytes(const QString &statusFile)
{
    QFile status(statusFile);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).simplified().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// Runs the program with the arguments, its output to /dev/null; the time is the wall-clock time
// of the whole run unless the child writes its own into result.
ChildRun spawn(QList<QByteArray> arguments, const QString &result = {})
{
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ChildRun run;
    const auto start = Clock::now();
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        // The kernel's figure for a child includes what this process held when it started the
        // child; the child's own high-water mark is read while it runs instead.
        const QString statusFile = QStringLiteral("/proc/%1/status").arg(pid);
        while (waitpid(pid, &status, WNOHANG) == 0) {
            run.peakBytes = std::max(run.peakBytes, peakResidentBytes(statusFile));
            usleep(2000);
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            run.seconds = secondsSince(start);
            QFile file(result);
            if (!result.isEmpty() && file.open(QIODevice::ReadOnly)) {
                const QList<QByteArray> figures = file.readAll().split(' ');
                run.seconds = figures.value(0).toDouble();
                run.peakBytes = figures.value(1).toLongLong();
            }
        } else {
            run.peakBytes = 0;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// This program as a child doing one piece of work.
ChildRun runChild(const QStringList &work)
{
    QList<QByteArray> arguments{QCoreApplication::applicationFilePath().toLocal8Bit(), "--child"};
    const QString result = folder().filePath(QStringLiteral("result"));
    arguments << result.toLocal8Bit();
    for (const QString &argument : work)
        arguments << argument.toLocal8Bit();
    return spawn(arguments, result);
}

ChildRun renderAll(const QByteArray &tool, const QString &path, const QString &out)
{
    QDir(out).removeRecursively();
    return spawn({tool, "render", path.toLocal8Bit(), "--all", "--width", QByteArray::number(WindowWidth), "-o",
                  out.toLocal8Bit()});
}

int runTool(const char *name, const QStringList &arguments)
{
    for (const ToolCommand &command : toolCommands()) {
        if (QLatin1String(command.name) == QLatin1String(name))
            return command.run(arguments);
    }
    return -1;
}

// One sample of each baseline per repetition, like the work it is compared with: the figures are
// medians on both sides.
double warmReadSeconds(const QString &path)
{
    const auto start = Clock::now();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    benchmark::DoNotOptimize(file.readAll());
    return secondsSince(start);
}

double firstSpreadDecodeSeconds()
{
    const auto start = Clock::now();
    benchmark::DoNotOptimize(decodePicture(photos()[0], TColourProfiles::Apply).image);
    return secondsSince(start);
}

// The medians of the repeated runs of one piece of work, and of its ratios to its baseline.
struct Repeated {
    std::vector<double> seconds, peaks, ratios;
    void add(const ChildRun &run, double baseline)
    {
        seconds.push_back(run.seconds);
        peaks.push_back(double(run.peakBytes));
        ratios.push_back(run.peakBytes > 0 ? run.seconds / baseline : 1e9);
    }
    ChildRun typical() const { return {median(seconds), qint64(median(peaks))}; }
};

void BM_AlbumOfPhotos(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QString path = albumOf(count);
    const qint64 fileBytes = QFile(path).size();
    const QString out = folder().filePath(QStringLiteral("out%1").arg(count));
    std::map<QString, ChildRun> runs;
    std::vector<double> reads, decodes;
    Repeated open, info;
    for (auto _ : state) {
        warmReadSeconds(path); // the file in the cache
        for (int i = 0; i < Repetitions; ++i) {
            const double read = warmReadSeconds(path);
            const double decode = firstSpreadDecodeSeconds();
            reads.push_back(read);
            decodes.push_back(decode);
            open.add(runChild({QStringLiteral("open"), path, out}), read + decode);
            info.add(runChild({QStringLiteral("info"), path, out}), read);
        }
        runs[QStringLiteral("open")] = open.typical();
        runs[QStringLiteral("info")] = info.typical();
        runs[QStringLiteral("save")] = runChild({QStringLiteral("save"), path, out});
        runs[QStringLiteral("render")] = renderAll(DZ_TOOL, path, out);
        if (const QByteArray before = qgetenv("DZ_TOOL_BEFORE"); !before.isEmpty() && count <= LargestBaseline)
            runs[QStringLiteral("render_before")] = renderAll(before, path, out);
        state.SetIterationTime(runs[QStringLiteral("open")].seconds);
    }
    for (const auto &[work, run] : runs) {
        if (run.peakBytes == 0)
            state.SkipWithError(qPrintable(work + QStringLiteral(" failed")));
    }
    const double MB = 1e6;
    const double budget = double(TBildmanager::Instance().MemoryBudget);
    const double spreadBitmaps = double(PhotoSize.width()) * PhotoSize.height() * 4;
    state.counters["file_MB"] = double(fileBytes) / MB;
    state.counters["read_s"] = median(reads);
    state.counters["decode1_s"] = median(decodes);
    for (const auto &[work, run] : runs) {
        state.counters[(work + QStringLiteral("_s")).toStdString()] = run.seconds;
        state.counters[(work + QStringLiteral("_MB")).toStdString()] = double(run.peakBytes) / MB;
    }
    const double openRatio = median(open.ratios), infoRatio = median(info.ratios);
    const double openPeak = median(open.peaks), infoPeak = median(info.peaks);
    const double renderPeak = double(runs[QStringLiteral("render")].peakBytes);
    state.counters["open/(read+dec)"] = openRatio;
    state.counters["open_pk/(bud+file)"] = openPeak / (budget + double(fileBytes));
    state.counters["info/read"] = infoRatio;
    state.counters["info_pk/file"] = infoPeak / double(fileBytes);
    state.counters["rend_pk/(bud+spread)"] = renderPeak / (budget + spreadBitmaps);
    if (const auto before = runs.find(QStringLiteral("render_before")); before != runs.end())
        state.counters["rend/before"] = runs[QStringLiteral("render")].seconds / before->second.seconds;
    if (count != GoalPhotos)
        return;
    std::printf("album of %d photos, medians of %d alternating runs:\n", count, Repetitions);
    std::printf("  open until the first spread is drawn / (warm read + first spread's decode) = %.2f (goal <= 1.5)\n",
                openRatio);
    std::printf("  open peak memory / (budget + file size) = %.2f (goal <= 1)\n",
                openPeak / (budget + double(fileBytes)));
    std::printf("  info / warm read = %.2f (goal <= 2)\n", infoRatio);
    std::printf("  info peak memory / file size = %.2f (goal <= 1.5)\n", infoPeak / double(fileBytes));
    std::printf("  render --all peak memory / (budget + one spread's bitmaps) = %.2f (goal <= 1)\n",
                renderPeak / (budget + spreadBitmaps));
    std::fflush(stdout);
}

BENCHMARK(BM_AlbumOfPhotos)->Arg(10)->Arg(50)->Arg(200)->Arg(500)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int RunScalingChild(int argc, char **argv)
{
    if (argc < 6)
        return 2;
    const QString result = QString::fromLocal8Bit(argv[2]);
    const QString work = QString::fromLocal8Bit(argv[3]);
    const QString path = QString::fromLocal8Bit(argv[4]);
    const QString out = QString::fromLocal8Bit(argv[5]);
    const auto start = Clock::now();
    double seconds = 0;
    if (work == QLatin1String("open")) {
        TFBDocument document;
        LoadAlbum(document, path);
        benchmark::DoNotOptimize(
            RenderSpreadPicture(document, 0, SpreadPictureSize(document, 0, WindowWidth), false));
        seconds = secondsSince(start);
    } else if (work == QLatin1String("info")) {
        if (runTool("info", {path}) != 0)
            return 1;
        seconds = secondsSince(start);
    } else if (work == QLatin1String("save")) {
        TFBDocument document;
        LoadAlbum(document, path);
        const auto saving = Clock::now();
        SaveAlbum(document, out + QStringLiteral(".pmp"));
        seconds = secondsSince(saving);
    } else {
        return 2;
    }
    QFile file(result);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(QByteArray::number(seconds, 'f', 6) + ' ' +
               QByteArray::number(peakResidentBytes(QStringLiteral("/proc/self/status"))));
    return 0;
}
