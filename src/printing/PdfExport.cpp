/*
 * Exports an album to PDF. ExportAlbumPdf opens the target through WriteFileSafely and builds a
 * TPdfDocument on its device. drawAlbum then prints the album through a TSheetPrinter into a
 * TPdfDrawContext, either as printer sheets or as pages at their trim size. The draw context is
 * finished before the document. Cancellation is checked only after all drawing, so a cancelled
 * export never reaches pdf.Finish.
 */
#include "printing/PdfExport.h"

#include "document/AlbumFile.h"
#include "document/ZereroduDocument.h"
#include "localization/Localize.h"
#include "platform/Error.h"
#include "printing/PdfDrawContext.h"
#include "printing/PrintStatus.h"
#include "printing/SheetPrinter.h"

#include <new>

namespace {

// The German source text is registered once, on the first call, and translated again on every
// call.
QString cancelledMessage()
{
    static const QString key = [] {
        const QString cancelled = QStringLiteral("Der Export wurde abgebrochen.");
        RegisterString(cancelled);
        return cancelled;
    }();
    return Translate(key);
}

QString outOfMemoryMessage()
{
    static const QString key = [] {
        const QString outOfMemory = QStringLiteral("Für die PDF-Datei reicht der Speicher nicht.");
        RegisterString(outOfMemory);
        return outOfMemory;
    }();
    return Translate(key);
}

// Draws the album into the document: its pages at their trim size, or the sheets a printer gets.
int drawAlbum(TFBDocument &doc, TPdfDocument &pdf, const TPdfExportOptions &options, TPrintStatus &status)
{
    TPagePrintOptions pageOptions;
    pageOptions.MaxDpi = options.Dpi;
    pageOptions.TextOverComposed = true;
    TSheetPrinter printer(doc, pageOptions, status);
    TPdfPageLayout layout;
    layout.Bleed = options.Bleed;
    layout.CropMarks = options.CropMarks;
    // When LastPageWithContent reports 0, the export stops with an error before any page is
    // started.
    if (options.Sheets) {
        if (LastPageWithContent(doc) == 0)
            throw EError(NothingToPrintMessage());
        layout.Trim = SheetPaperSize(doc).size(QPageSize::Millimeter);
        // A file has no printer that places the fold off the middle.
        printer.Shift = 0;
    } else {
        layout.Trim = QSizeF(doc.PageWidth, doc.PageHeight);
    }
    TPdfDrawContext ctx(pdf, layout);
    // Either printing path returns the count of pages it drew, and that count becomes the result;
    // Finish must follow the last page.
    const int pages = options.Sheets ? printer.Print(ctx, TPrintRange::All(doc)) : printer.PrintPagesAtTrimSize(ctx);
    ctx.Finish();
    return pages;
}

} // namespace

int ExportAlbumPdf(TFBDocument &doc, const QString &path, const TPdfExportOptions &options, TPrintStatus &status)
{
    int pages = 0;
    WriteFileSafely(path, [&](QIODevice &device) {
        // Only std::bad_alloc is turned into an error here; an EError raised inside, including the
        // cancel, passes out unchanged.
        try {
            TPdfDocument pdf(device, options.Title);
            pages = drawAlbum(doc, pdf, options, status);
            if (status.Cancelled())
                throw EError(cancelledMessage());
            pdf.Finish();
        } catch (const std::bad_alloc &) {
            throw EError(outOfMemoryMessage());
        }
    });
    return pages;
}
