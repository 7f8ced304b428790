// Exporting a photo book to PDF and printing it, against drawing its pages to bitmaps with the
// page drawer at the same resolution and against img2pdf wrapping the same photos into a PDF (the
// floor for putting photos into a PDF: it neither decodes nor encodes them), in the same run. The
// book: A5 "Tradition" of 24 pages with four photos a page (each its own picture, printed below
// 1.5 x 300 dpi, so that the export places them as they are stored) and a shadowed text on every
// page.
// Printing goes to the raw queue of a private CUPS scheduler (tests/printing/data/private-cups);
// it is timed until the job is handed to CUPS. Each print starts with the scheduler idle: the test
// backend's copying of the previous job into its file is not part of the next one.

#include "document/AlbumFile.h"
#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "document/ZereroduPageTemplate.h"
#include "draw/BitmapDrawContext.h"
#include "pictures/BildManager.h"
#include "pictures/PictureCodec.h"
#include "PhotoLikePictures.h"
#include "printing/PdfExport.h"
#include "printing/PrintStatus.h"
#include "printing/PrinterSupport.h"
#include "printing/SheetPrinter.h"
#include "printing/ZereroduPrinter.h"
#include "render/DocDrawer.h"
#include "TimeRatios.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

namespace {

constexpr int kTraditionA5 = 31;
constexpr int kPages = 24;
constexpr int kDpi = 300;
constexpr float kMmPerInch = 25.4f;
// A photo as a camera's 12 megapixels come out of the picture store (its 3.87 megapixel limit);
// the layout's upright frames show it at about 420 dpi.
const QSize kPhotoSize(2400, 1600);

long statusKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// Starts the peak of the resident set (VmHWM) anew from what is resident now, after handing back
// to the system what the heap keeps of memory already freed (making the album frees much).
void resetPeakMemory()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The album, loaded once with its pictures decoded.
class BenchBook
{
public:
    static BenchBook &instance()
    {
        static BenchBook book;
        return book;
    }
    TFBDocument &document() { return m_document; }
    QString album() const { return m_dir.filePath(QStringLiteral("book.pmp")); }
    QString pdf() const { return m_dir.filePath(QStringLiteral("book.pdf")); }
    int pictures = 0;
    QStringList photos;

private:
    BenchBook()
    {
        TFBDocument made;
        SetupDocument(made, kTraditionA5, kPages);
        const TFBPageTemplate *four = FindLayout(QStringLiteral("Tradition4"));
        QStringList files;
        for (int i = 0; i < made.Pages.count(); ++i) {
            TFBPage &page = *made.Pages.at(i);
            if (four)
                ApplyLayout(*four, page);
            auto *text = static_cast<TFBTextElement *>(page.Elementlist.add(std::make_unique<TFBTextElement>(&page)));
            text->CenterX = 74;
            text->CenterY = 195;
            text->Width = 110;
            text->Height = 12;
            text->SetRTF(QStringLiteral("{\\rtf1\\ansi {\\fonttbl{\\f0 Arial;}}\\f0\\fs36 Sommer am Meer, Seite %1}").arg(i + 1));
            text->SetHasShadow(true);
            for (int k = 0; k < page.Piclist.count(); ++k) {
                const QString path = m_dir.filePath(QStringLiteral("photo%1.jpg").arg(files.size()));
                QFile file(path);
                if (!file.open(QIODevice::WriteOnly) || file.write(photoLikeJpeg(quint32(files.size() + 1), kPhotoSize)) < 0)
                    qFatal("cannot write %s", qPrintable(path));
                file.close();
                page.Picture(k)->SetPictureFile(path);
                files << path;
            }
        }
        pictures = int(files.size());
        photos = files;
        SaveAlbum(made, album());
        made.Clear();
        TBildmanager::Instance().Clear();
        LoadAlbum(m_document, album());
    }

    QTemporaryDir m_dir;
    TFBDocument m_document;
};

void DrawPages300(benchmark::State &state)
{
    TFBDocument &doc = BenchBook::instance().document();
    const QSize size(qRound(doc.PageWidth / kMmPerInch * kDpi), qRound(doc.PageHeight / kMmPerInch * kDpi));
    QImage bitmap(size, QImage::Format_ARGB32);
    for (auto _ : state) {
        for (int i = 0; i < doc.Pages.count(); ++i) {
            bitmap.fill(Qt::white);
            TBitmapDrawContext ctx(bitmap);
            ctx.Transformation().Scale(kDpi / kMmPerInch);
            DocumentDrawer().DrawPage(*doc.Pages.at(i), ctx, true, false);
            benchmark::DoNotOptimize(bitmap.constBits());
        }
    }
}
BENCHMARK(DrawPages300)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void ExportPdf300(benchmark::State &state)
{
    TSilentPrintStatus status;
    for (auto _ : state)
        ExportAlbumPdf(BenchBook::instance().document(), BenchBook::instance().pdf(), {kDpi, false, QString()}, status);
}
BENCHMARK(ExportPdf300)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// img2pdf wrapping the book's photos into one PDF, as a process of its own.
void WrapPhotosWithImg2pdf(benchmark::State &state)
{
    BenchBook &book = BenchBook::instance();
    const QString out = book.pdf() + QStringLiteral(".img2pdf.pdf");
    QByteArray command = "img2pdf -o '" + out.toLocal8Bit() + "'";
    for (const QString &photo : book.photos)
        command += " '" + photo.toLocal8Bit() + "'";
    for (auto _ : state) {
        if (std::system(command.constData()) != 0) {
            state.SkipWithError("img2pdf did not run (scripts/bootstrap --bench installs it)");
            return;
        }
    }
}
BENCHMARK(WrapPhotosWithImg2pdf)->Unit(benchmark::kMillisecond)->UseRealTime();

// The folder of the private scheduler's raw queue, where its backend leaves each job it printed.
QString g_rawJobs;

qsizetype printedJobs()
{
    return QDir(g_rawJobs).entryList({QStringLiteral("job-*.pdf")}, QDir::Files).size();
}

// Waits until the raw queue's backend has written that many jobs; false after a minute without.
bool waitForPrintedJobs(qsizetype count)
{
    for (int tries = 0; tries < 6000; ++tries) {
        if (printedJobs() >= count)
            return true;
        QThread::msleep(10);
    }
    return false;
}

void PrintToQueue(benchmark::State &state)
{
    if (!PrinterSupport().SelectPrinter(QStringLiteral("DZ_Raw"))) {
        state.SkipWithError("no private CUPS queue");
        return;
    }
    TFBDocument &doc = BenchBook::instance().document();
    doc.DocType = 0; // a page a sheet, as the export writes them
    TZereroduPrinter printer(doc);
    printer.PreparePrinter(false);
    printer.Range = TPrintRange::All(doc);
    TSilentPrintStatus status;
    qsizetype printed = printedJobs();
    for (auto _ : state) {
        printer.PrintJob(status);
        state.PauseTiming();
        if (!waitForPrintedJobs(++printed))
            state.SkipWithError("the queue did not print the job");
        state.ResumeTiming();
    }
    doc.DocType = 1;
}
BENCHMARK(PrintToQueue)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir cups(QStringLiteral("/tmp/dzcups-XXXXXX"));
    const QByteArray script = QByteArray(DZ_PRIVATE_CUPS) + ' ';
    const bool scheduler = std::system((script + "start " + cups.path().toLocal8Bit() + " >/dev/null").constData()) == 0;
    if (scheduler)
        qputenv("CUPS_SERVER", (cups.path() + QStringLiteral("/cups.sock")).toLocal8Bit());
    g_rawJobs = cups.filePath(QStringLiteral("jobs/DZ_Raw"));
    int result = 0;
    {
        QGuiApplication app(argc, argv);
        BenchBook &book = BenchBook::instance();
        // Memory of one export beyond the album with its decoded pictures; making the album
        // (its photos encoded and decoded once more) is left out of the peak.
        resetPeakMemory();
        const long loadedKb = statusKilobytes("VmRSS:");
        TSilentPrintStatus status;
        ExportAlbumPdf(book.document(), book.pdf(), {kDpi, false, QString()}, status);
        const long peakKb = statusKilobytes("VmHWM:");

        // Every timed run starts with the pictures decoded, as a window showing the album has them:
        // a print or an export lets go of the pictures it decoded itself, and the runs come in
        // random order.
        for (const auto &item : TBildmanager::Instance().Items)
            TBildmanager::Instance().GetBitmap(item->RefIndex);

        InitializeRepeatedBenchmarks(argc, argv);
        TTimeRatios ratios;
        benchmark::RunSpecifiedBenchmarks(&ratios);
        std::printf("\nRatios (same run):\n");
        ratios.Print("PDF export / img2pdf of the same photos", "ExportPdf300", "WrapPhotosWithImg2pdf", "at most 1.5");
        ratios.Print("PDF export / pages drawn at 300 dpi", "ExportPdf300", "DrawPages300", "at most 0.5");
        ratios.Print("printing to the raw queue / pages drawn at 300 dpi", "PrintToQueue", "DrawPages300", "no goal");
        const double pdfMb = QFileInfo(book.pdf()).size() / 1048576.0;
        const double albumMb = QFileInfo(book.album()).size() / 1048576.0;
        std::printf("%-48s %6.2f  (%.1f MB / %.1f MB album; at most 1.1 x album + 1 MB = %.1f MB)\n",
                    "PDF size / album size", pdfMb / albumMb, pdfMb, albumMb, 1.1 * albumMb + 1);
        std::printf("%-48s peak %.0f MB after load %.0f MB: %.0f MB more (at most 64 MB)\n", "Memory of an export",
                    peakKb / 1024.0, loadedKb / 1024.0, (peakKb - loadedKb) / 1024.0);
        benchmark::Shutdown();
    }
    if (scheduler)
        result = std::system((script + "stop " + cups.path().toLocal8Bit()).constData());
    return result == 0 ? 0 : 1;
}
