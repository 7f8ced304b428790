// The page view's full repaint of a book spread against a copy of the whole bitmap in the same run:
// an A5 "Tradition" spread with two 3.8-megapixel photos on each page, picture shadows and one text
// with its shadow, drawn into a 1600 × 1000 bitmap.

#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "PhotoLikePictures.h"
#include "pictures/BildManager.h"
#include "draw/BitmapDrawContext.h"
#include "render/DocDrawer.h"
#include "TimeRatios.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <string>

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1000;
constexpr int kSpread = 1; // pages 1 and 2 of the book
constexpr int kTraditionA5 = 31;

// The album of the benchmark, made once.
class BenchAlbum
{
public:
    static BenchAlbum &instance()
    {
        static BenchAlbum album;
        return album;
    }
    TFBDocument document;
    TFBTextElement *text = nullptr;

private:
    BenchAlbum()
    {
        SetupDocument(document, kTraditionA5, 24);
        QStringList files;
        for (quint32 seed = 1; seed <= 4; ++seed) {
            const QString path = m_dir.filePath(QStringLiteral("photo%1.jpg").arg(seed));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(photoLikeJpeg(seed, QSize(2400, 1600))) < 0)
                qFatal("cannot write %s", qPrintable(path));
            files << path;
        }
        FillFramesFromFiles(files, document.LeftPage(kSpread)->Picture(0));
        TFBPage *page = document.RightPage(kSpread);
        text = static_cast<TFBTextElement *>(page->Elementlist.add(std::make_unique<TFBTextElement>(page)));
        text->CenterX = 74;
        text->CenterY = 105;
        text->Width = 110;
        text->Height = 20;
        text->Angle = -4;
        text->SetRTF(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs64 Sommer am Meer}"));
        text->SetHasShadow(true);
    }
    QTemporaryDir m_dir;
};

void PaintSpread(QImage &bitmap, bool thumbnails)
{
    PaintSpreadPicture(bitmap, BenchAlbum::instance().document, kSpread, thumbnails);
}

void CopyBitmap(benchmark::State &state)
{
    QImage source(kWidth, kHeight, QImage::Format_ARGB32);
    source.fill(Qt::gray);
    QImage target(kWidth, kHeight, QImage::Format_ARGB32);
    for (auto _ : state) {
        std::memcpy(target.bits(), source.constBits(), size_t(source.sizeInBytes()));
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(CopyBitmap)->MeasureProcessCPUTime();

void FullRepaint(benchmark::State &state)
{
    QImage bitmap(kWidth, kHeight, QImage::Format_ARGB32);
    PaintSpread(bitmap, false); // decodes the pictures and builds the text's shadow mask once
    for (auto _ : state) {
        PaintSpread(bitmap, false);
        benchmark::DoNotOptimize(bitmap.constBits());
    }
}
BENCHMARK(FullRepaint)->MeasureProcessCPUTime();

void ThumbnailRepaint(benchmark::State &state)
{
    QImage bitmap(kWidth, kHeight, QImage::Format_ARGB32);
    PaintSpread(bitmap, true);
    for (auto _ : state) {
        PaintSpread(bitmap, true);
        benchmark::DoNotOptimize(bitmap.constBits());
    }
}
BENCHMARK(ThumbnailRepaint)->MeasureProcessCPUTime();

// What every repaint would cost more if the text's shadow mask were not kept.
void RebuildTextShadow(benchmark::State &state)
{
    QImage bitmap(kWidth, kHeight, QImage::Format_ARGB32);
    PaintSpread(bitmap, true); // the first drawing gives the text its shadow bitmap
    TFBTextElement &text = *BenchAlbum::instance().text;
    for (auto _ : state)
        text.RebuildShadow();
}
BENCHMARK(RebuildTextShadow)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    InitializeRepeatedBenchmarks(argc, argv);
    TTimeRatios ratios;
    benchmark::RunSpecifiedBenchmarks(&ratios);
    std::printf("\nRatios (same run):\n");
    ratios.Print("full repaint / copy of the 1600x1000 bitmap", "FullRepaint", "CopyBitmap", "at most 12");
    ratios.Print("repaint with thumbnails / copy of the bitmap", "ThumbnailRepaint", "CopyBitmap",
                 "for comparison");
    ratios.Print("text shadow mask rebuilt / copy of the bitmap", "RebuildTextShadow", "CopyBitmap",
                 "saved on every repaint");
    benchmark::Shutdown();
    return 0;
}
