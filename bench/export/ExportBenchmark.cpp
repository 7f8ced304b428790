// Writing every spread of a photo book as a picture (dazivevud-tool render --all) against the
// way it was written before (each spread drawn, then saved with its alpha at zlib's default level,
// one after the other) and against drawing the spreads without writing them, in the same run.
// The book: A5 "Tradition", 12 pages (7 spreads) of 2400 x 1600 photos, spreads 1600 pixels wide.

#include "document/AlbumFile.h"
#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "PhotoLikePictures.h"
#include "render/DocDrawer.h"
#include "tool/Commands.h"
#include "TimeRatios.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

int runRenderCommand(const QStringList &arguments);

namespace {

constexpr int kTraditionA5 = 31;
constexpr int kPages = 12;
constexpr int kWidth = 1600;

// The album file of the benchmark, made once.
class BenchBook
{
public:
    static BenchBook &instance()
    {
        static BenchBook book;
        return book;
    }
    QString album() const { return m_dir.filePath(QStringLiteral("book.pmp")); }
    QString output() const { return m_dir.filePath(QStringLiteral("spreads")); }

private:
    BenchBook()
    {
        TFBDocument document;
        SetupDocument(document, kTraditionA5, kPages);
        QStringList files;
        for (quint32 seed = 1; seed <= 24; ++seed) {
            const QString path = m_dir.filePath(QStringLiteral("photo%1.jpg").arg(seed));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(photoLikeJpeg(seed, QSize(2400, 1600))) < 0)
                qFatal("cannot write %s", qPrintable(path));
            files << path;
        }
        FillFramesFromFiles(files, document.Pages.first()->Picture(0));
        SaveAlbum(document, album());
        QDir().mkpath(output());
    }
    QTemporaryDir m_dir;
};

QImage drawSpread(const TFBDocument &document, int spread)
{
    return RenderSpreadPicture(document, spread, SpreadPictureSize(document, spread, kWidth), false);
}

void LoadAndDraw(benchmark::State &state)
{
    for (auto _ : state) {
        TFBDocument document;
        LoadAlbum(document, BenchBook::instance().album());
        for (int spread = 0; spread < document.SpreadCount(); ++spread)
            benchmark::DoNotOptimize(drawSpread(document, spread).constBits());
    }
}
BENCHMARK(LoadAndDraw)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void WriteAsBefore(benchmark::State &state)
{
    const QDir output(BenchBook::instance().output());
    for (auto _ : state) {
        TFBDocument document;
        LoadAlbum(document, BenchBook::instance().album());
        for (int spread = 0; spread < document.SpreadCount(); ++spread) {
            const QString name = QStringLiteral("before-%1.png").arg(spread);
            if (!drawSpread(document, spread).save(output.filePath(name), "PNG"))
                state.SkipWithError("cannot write a spread");
        }
    }
}
BENCHMARK(WriteAsBefore)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void RenderAll(benchmark::State &state)
{
    const QStringList arguments = {BenchBook::instance().album(), "--all", "-o", BenchBook::instance().output()};
    for (auto _ : state)
        runRenderCommand(arguments);
}
BENCHMARK(RenderAll)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString report; // the command's line per run would clutter the table
    toolOut().setString(&report);
    InitializeRepeatedBenchmarks(argc, argv);
    TTimeRatios ratios;
    benchmark::RunSpecifiedBenchmarks(&ratios);
    std::printf("\nRatios (same run):\n");
    ratios.Print("render --all / written as before", "RenderAll", "WriteAsBefore", "about 1/3.5");
    ratios.Print("render --all / spreads drawn, not written", "RenderAll", "LoadAndDraw", "writing's cost");
    ratios.Print("written as before / spreads drawn, not written", "WriteAsBefore", "LoadAndDraw",
                 "writing's cost before");
    benchmark::Shutdown();
    return 0;
}
