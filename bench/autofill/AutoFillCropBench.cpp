// How much of 60 photos (landscape and portrait mixed, taken in an order other than their names')
// a new A5 book crops away: filled in name order from the first frame as `dazivevud-tool fill`
// does, against the automatic fill that lays the pages out for the photos' shapes. Reported as
// counters: pictures placed and the average share of a placed picture's area that its frame
// crops away, for both, and the ratio of the two shares (the goal: at most 0.5).

#include "document/AutoFill.h"
#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "PhotoLikePictures.h"
#include "pictures/BildManager.h"
#include "TestPictures.h"

#include <benchmark/benchmark.h>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace {

constexpr int kPhotos = 60;
constexpr int kBookA5 = 31;

// Every third photo portrait, the others landscape of two shapes; capture times in a shuffled
// order of the names.
const QStringList &photos()
{
    static QTemporaryDir dir;
    static const QStringList files = [] {
        QStringList paths;
        const QDateTime start(QDate(2026, 6, 1), QTime(9, 0));
        for (int i = 0; i < kPhotos; ++i) {
            const QSize size = i % 3 == 0 ? QSize(900, 1200) : i % 3 == 1 ? QSize(1200, 900) : QSize(1200, 800);
            const QDateTime taken = start.addSecs(60 * ((i * 37) % kPhotos));
            const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(TestPictures::withCaptureTime(photoLikeJpeg(quint32(i + 1), size), taken));
            paths.append(path);
        }
        return paths;
    }();
    return files;
}

struct TCropFigures {
    int placed = 0;
    double averageCrop = 0;
};

TCropFigures measure(const TFBDocument &book)
{
    TCropFigures figures;
    double crop = 0;
    for (const TFBPage *page : book.Pages) {
        for (int i = 0; i < page->Piclist.count(); ++i) {
            const TFBPictureElement &frame = *page->Picture(i);
            const TBildManagerListItem *item = TBildmanager::Instance().Find(frame.RefIndex());
            if (!item)
                continue;
            ++figures.placed;
            crop += CroppedShare(QSizeF(item->PicWidth, item->PicHeight), QSizeF(frame.Width, frame.Height));
        }
    }
    figures.averageCrop = figures.placed > 0 ? crop / figures.placed : 0;
    return figures;
}

TCropFigures plainFill()
{
    TFBDocument book;
    SetupDocument(book, kBookA5, 24);
    FillFramesFromFiles(photos(), book.Pages.at(0)->Picture(0));
    const TCropFigures figures = measure(book);
    TBildmanager::Instance().Clear();
    return figures;
}

TCropFigures autoFill()
{
    TFBDocument book;
    SetupDocument(book, kBookA5, 24);
    AutoFillAlbum(book, PicturesByCaptureTime(photos()));
    const TCropFigures figures = measure(book);
    TBildmanager::Instance().Clear();
    return figures;
}

void PlainFillAgainstAutoFill(benchmark::State &state)
{
    photos();
    TCropFigures plain, automatic;
    for (auto _ : state) {
        plain = plainFill();
        automatic = autoFill();
    }
    state.counters["plain_placed"] = plain.placed;
    state.counters["plain_crop"] = plain.averageCrop;
    state.counters["auto_placed"] = automatic.placed;
    state.counters["auto_crop"] = automatic.averageCrop;
    state.counters["crop_ratio"] = plain.averageCrop > 0 ? automatic.averageCrop / plain.averageCrop : 0;
}
BENCHMARK(PlainFillAgainstAutoFill)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
