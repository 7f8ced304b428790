// Autosave and the file manager's thumbnail on an album of 100 photo-like pictures (about 100 MB),
// each against what it must be measured by, in the same run:
// - an autosave holds the user-interface thread only while it captures the album; the write of
//   the copy (beside and renamed) runs on a worker. Printed: capture time over the whole autosave
//   (capture and write), goal at most 0.1;
// - the thumbnail (the album loaded without its pictures' bytes, the first spread's pictures read
//   and drawn from their thumbnails, at 256 pixels) against decoding the first spread's pictures
//   alone. Printed: thumbnail time over that decode, goal at most 1.5.

#include "document/AlbumFile.h"
#include "document/AlbumPreview.h"
#include "document/AlbumSnapshot.h"
#include "document/Recovery.h"
#include "document/ZereroduDocument.h"
#include "PhotoAlbum.h"
#include "pictures/BildManager.h"
#include "render/DocDrawer.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <vector>

namespace {

constexpr int ThumbnailSize = 256;

void BM_AutosaveCaptureVsWholeAutosave(benchmark::State &state)
{
    Album &a = album();
    TRecoveryRun run(a.dir.filePath(QStringLiteral("recovery")));
    std::vector<double> captures, writes, shares;
    for (auto _ : state) {
        auto start = Clock::now();
        const TAlbumSnapshot snapshot = CaptureAlbum(a.document);
        const double capture = secondsSince(start);
        start = Clock::now();
        run.WriteCopy(snapshot, a.path);
        const double write = secondsSince(start);
        state.SetIterationTime(capture + write);
        captures.push_back(capture);
        writes.push_back(write);
        shares.push_back(capture / (capture + write));
    }
    if (QFile(run.CopyPath()).size() != a.fileBytes)
        state.SkipWithError("the copy is not the album's size");
    state.counters["album_MB"] = double(a.fileBytes) / 1e6;
    state.counters["capture_ms"] = median(captures) * 1e3;
    state.counters["write_ms"] = median(writes) * 1e3;
    state.counters["ui_share"] = median(shares);
}

void BM_ThumbnailVsDecodingTheSpread(benchmark::State &state)
{
    Album &a = album();
    std::vector<double> thumbnails, loads, decodes, ratios;
    TFBDocument document;
    for (auto _ : state) {
        auto start = Clock::now();
        const QImage first = QImage::fromData(a.jpegs[0], "JPEG");
        const double decode = secondsSince(start);
        benchmark::DoNotOptimize(first.constBits());

        start = Clock::now();
        LoadAlbumForSpread(document, a.path, 0);
        loads.push_back(secondsSince(start));
        QSize size = SpreadPictureSize(document, 0, ThumbnailSize);
        if (size.height() > ThumbnailSize)
            size = SpreadPictureSize(document, 0, ThumbnailSize * size.width() / size.height());
        const QImage thumbnail = RenderSpreadPicture(document, 0, size, true);
        const double seconds = secondsSince(start);
        if (thumbnail.isNull())
            state.SkipWithError("no thumbnail");
        state.SetIterationTime(seconds);
        thumbnails.push_back(seconds);
        decodes.push_back(decode);
        ratios.push_back(seconds / decode);
    }
    state.counters["thumbnail_ms"] = median(thumbnails) * 1e3;
    state.counters["preview_load_ms"] = median(loads) * 1e3;
    state.counters["decode_spread_ms"] = median(decodes) * 1e3;
    state.counters["thumbnail/decode"] = median(ratios);
}

BENCHMARK(BM_AutosaveCaptureVsWholeAutosave)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbnailVsDecodingTheSpread)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

} // namespace

// Painting the generated pictures needs a QGuiApplication (fonts, painter backends).
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
