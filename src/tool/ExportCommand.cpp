/*
 * Implements the export subcommand: reads the options into TPdfExportOptions, loads the album and
 * writes it as a PDF through ExportAlbumPdf. For "-" the PDF is first written completely into a
 * temporary folder and then copied to standard output.
 */
#include "document/ZereroduDocument.h"
#include "platform/Error.h"
#include "printing/PdfExport.h"
#include "printing/PrintStatus.h"
#include "tool/AlbumCommands.h"
#include "tool/Arguments.h"
#include "tool/Commands.h"
#include "tool/Output.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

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
    expectPdfPath(output);
    TPdfExportOptions options;
    options.Dpi = args.number(QStringLiteral("--dpi"), kDefaultDpi, kSmallestDpi, kLargestDpi);
    options.Sheets = args.has(QStringLiteral("--sheets"));
    // Whole millimetres from 0 to 20, stored as a float; the default 0 means no bleed.
    options.Bleed = float(args.number(QStringLiteral("--bleed"), 0, 0, kLargestBleed));
    options.CropMarks = args.has(QStringLiteral("--crop-marks"));
    const QString album = args.positional().first();
    // completeBaseName drops only the last suffix, so "summer.big.pmp" gives the title
    // "summer.big".
    options.Title = QFileInfo(album).completeBaseName();

    TFBDocument document;
    loadAlbumArgument(document, album);
    TTerminalProgress status;
    if (output != QLatin1String("-")) {
        const int pages = ExportAlbumPdf(document, output, options, status);
        toolOut() << QStringLiteral("wrote %1 page(s) to %2").arg(pages).arg(output) << Qt::endl;
        return 0;
    }
    // The PDF writer needs a file to seek in; standard output gets it once it is complete.
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("export.pdf"));
    ExportAlbumPdf(document, pdf, options, status);
    writeOutput(output, [&](QIODevice &device) {
        QFile file(pdf);
        if (!file.open(QIODevice::ReadOnly))
            throw EError(file.errorString());
        // Copies in pieces of 1 << 20 bytes (1 MiB), so a large PDF is never held whole in memory;
        // the temporary folder and its file go away when folder leaves scope.
        while (!file.atEnd())
            device.write(file.read(1 << 20));
    });
    return 0;
}
