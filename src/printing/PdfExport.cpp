#include "printing/PdfExport.h"

#include "document/AlbumFile.h"
#include "document/ZereroduDocument.h"
#include "draw/PrinterDrawContext.h"
#include "localization/Localize.h"
#include "platform/Error.h"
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

} // namespace

int ExportAlbumPdf(TFBDocument &doc, const QString &path, const TPdfExportOptions &options, TPrintStatus &status)
{
    int pages = 0;
    WriteFileSafely(path, [&](QIODevice &device) {
        QPdfWriter writer(&device);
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
            TPrinterDrawContext ctx(writer);
            pages = printer.Print(writer, ctx, TPrintRange::All(doc));
        } else {
            SetPaper(writer, QPageSize(QSizeF(doc.PageWidth, doc.PageHeight), QPageSize::Millimeter, QString(),
                                       QPageSize::ExactMatch));
            TPrinterDrawContext ctx(writer);
            pages = printer.PrintPagesAtTrimSize(writer, ctx);
        }
        if (status.Cancelled())
            throw EError(cancelledMessage());
    });
    return pages;
}
