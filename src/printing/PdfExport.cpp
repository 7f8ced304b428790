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

QString tr(const char *text)
{
    static const bool registered = [] {
        for (const char *message : {"Der Export wurde abgebrochen.", "Es sind keine Elemente zum Drucken vorhanden."})
            RegisterString(QString::fromUtf8(message));
        return true;
    }();
    Q_UNUSED(registered);
    return Translate(QString::fromUtf8(text));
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
                throw EError(tr("Es sind keine Elemente zum Drucken vorhanden."));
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
            throw EError(tr("Der Export wurde abgebrochen."));
    });
    return pages;
}
