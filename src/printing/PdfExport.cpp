#include "printing/PdfExport.h"

#include "document/AlbumFile.h"
#include "document/ZereroduDocument.h"
#include "draw/PrinterDrawContext.h"
#include "localization/Localize.h"
#include "platform/Error.h"
#include "printing/PdfPictures.h"
#include "printing/PrintStatus.h"
#include "printing/SheetPrinter.h"

#include <QPdfWriter>

namespace {

QString cancelledMessage()
{
    static const QString key = [] {
        const QString text = QStringLiteral("Der Export wurde abgebrochen.");
        RegisterString(text);
        return text;
    }();
    return Translate(key);
}

// Draws the album on the writer: its pages at their trim size, or the sheets a printer gets.
int drawAlbum(TFBDocument &doc, QPdfWriter &writer, const TPdfExportOptions &options, TPdfPictures &pictures,
              TPrintStatus &status)
{
    writer.setTitle(options.Title);
    writer.setCreator(QStringLiteral("Brevoni DazivEvud"));
    writer.setResolution(options.Dpi);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    TPagePrintOptions pageOptions;
    pageOptions.MaxDpi = options.Dpi;
    pageOptions.TextOverComposed = true;
    TSheetPrinter printer(doc, pageOptions, status);
    if (options.Sheets) {
        if (LastPageWithContent(doc) == 0)
            throw EError(NothingToPrintMessage());
        SetPaper(writer, SheetPaperSize(doc));
        // A file has no printer that places the fold off the middle.
        printer.Shift = 0;
    } else {
        SetPaper(writer, QPageSize(QSizeF(doc.PageWidth, doc.PageHeight), QPageSize::Millimeter, QString(),
                                   QPageSize::ExactMatch));
    }
    TPrinterDrawContext ctx(writer);
    pictures.StandInFor(ctx);
    return options.Sheets ? printer.Print(writer, ctx, TPrintRange::All(doc)) : printer.PrintPagesAtTrimSize(writer, ctx);
}

} // namespace

int ExportAlbumPdf(TFBDocument &doc, const QString &path, const TPdfExportOptions &options, TPrintStatus &status)
{
    int pages = 0;
    WriteFileSafely(path, [&](QIODevice &device) {
        TPdfPictures pictures(device);
        {
            QPdfWriter writer(&pictures);
            pages = drawAlbum(doc, writer, options, pictures, status);
        }
        if (status.Cancelled())
            throw EError(cancelledMessage());
        pictures.Finish();
    });
    return pages;
}
