/*
 * Implements the print subcommand: loads the album and selects a printer, either by name or the
 * default one. It then sets the page range and the copies on a TZereroduPrinter, runs the job and
 * reports the sheets printed.
 */
#include "document/ZereroduDocument.h"
#include "platform/Error.h"
#include "printing/PrintStatus.h"
#include "printing/PrinterSupport.h"
#include "printing/SheetPrinter.h"
#include "printing/ZereroduPrinter.h"
#include "tool/AlbumCommands.h"
#include "tool/Arguments.h"
#include "tool/Commands.h"
#include "tool/Output.h"

#include <QPrinter>
#include <QRegularExpression>

namespace {

constexpr int kMostCopies = 1000;

TPrintRange pageRange(const TFBDocument &document, const QString &text)
{
    static const QRegularExpression range(QStringLiteral("^(\\d+)-(\\d+)$"));
    const QRegularExpressionMatch match = range.match(text);
    // FROM must be at least 1 and no greater than TO: "3-7" passes, while "0-2" and "7-3" are
    // usage errors. A TO beyond the album is passed on to TPrintRange::Pages.
    if (!match.hasMatch() || match.captured(1).toInt() < 1 || match.captured(1).toInt() > match.captured(2).toInt())
        throw UsageError{QStringLiteral("--pages takes FROM-TO, counted from 1, such as 3-7")};
    return TPrintRange::Pages(document, match.captured(1).toInt(), match.captured(2).toInt());
}

} // namespace

// dazivevud-tool print ALBUM.pmp [--printer NAME] [--pages A-B] [--copies N]
int runPrintCommand(const QStringList &arguments)
{
    const ToolArguments args(arguments, {"--printer", "--pages", "--copies"});
    args.expectPositional(1, QStringLiteral("one album"));
    const int copies = args.number(QStringLiteral("--copies"), 1, 1, kMostCopies);
    TFBDocument document;
    loadAlbumArgument(document, args.positional().first());
    // Checked before any printer is touched; 0 means no page has content.
    if (LastPageWithContent(document) == 0)
        throw EError(QStringLiteral("the album has nothing to print"));

    TPrinterSupport &support = PrinterSupport();
    // Warnings from the printer support are printed as lines on standard output.
    support.Warn = [](const QString &text) { toolOut() << text << Qt::endl; };
    const QString name = args.value(QStringLiteral("--printer"), support.DefaultPrinter());
    if (name.isEmpty())
        throw UsageError{QStringLiteral("there is no printer (name one with --printer)")};
    if (!support.SelectPrinter(name))
        throw UsageError{QStringLiteral("there is no printer \"%1\"").arg(name)};

    TZereroduPrinter printer(document);
    // The argument is true when no printer was named, i.e. when the default printer was chosen.
    printer.PreparePrinter(!args.has(QStringLiteral("--printer")));
    printer.Range = args.has(QStringLiteral("--pages")) ? pageRange(document, args.value(QStringLiteral("--pages")))
                                                      : TPrintRange::All(document);
    printer.SetCopies(copies);
    TTerminalProgress status;
    const int sheets = printer.PrintJob(status);
    toolOut() << QStringLiteral("printed %1 sheet(s) on %2").arg(sheets).arg(support.Printer().printerName()) << Qt::endl;
    return 0;
}
