#include "document/ZereroduDocument.h"
#include "printing/PdfExport.h"
#include "printing/PrintStatus.h"
#include "tool/AlbumCommands.h"
#include "tool/Arguments.h"
#include "tool/Commands.h"

#include <QFileInfo>

namespace {

constexpr int kDefaultDpi = 300;
constexpr int kSmallestDpi = 72;
constexpr int kLargestDpi = 1200;
constexpr int kLargestBleed = 20; // millimetres

} // namespace

// dazivevud-tool export ALBUM.pmp -o OUT.pdf [--dpi N] [--sheets] [--bleed MM] [--crop-marks]
int runExportCommand(const QStringList &arguments)
{
    const ToolArguments args(arguments, {"-o", "--dpi", "--bleed"}, {"--sheets", "--crop-marks"});
    args.expectPositional(1, QStringLiteral("one album"));
    const QString output = args.required(QStringLiteral("-o"));
    TPdfExportOptions options;
    options.Dpi = args.number(QStringLiteral("--dpi"), kDefaultDpi, kSmallestDpi, kLargestDpi);
    options.Sheets = args.has(QStringLiteral("--sheets"));
    options.Bleed = float(args.number(QStringLiteral("--bleed"), 0, 0, kLargestBleed));
    options.CropMarks = args.has(QStringLiteral("--crop-marks"));
    const QString album = args.positional().first();
    options.Title = QFileInfo(album).completeBaseName();

    TFBDocument document;
    loadAlbumArgument(document, album);
    TSilentPrintStatus status;
    const int pages = ExportAlbumPdf(document, output, options, status);
    toolOut() << QStringLiteral("wrote %1 page(s) to %2").arg(pages).arg(output) << Qt::endl;
    return 0;
}
