/*
 * Implements the fill subcommand, which puts picture files into an album's frames and saves the
 * result to -o. Without --auto, FillFramesFromFiles places the pictures starting at the named
 * frame or the album's first frame, with hooks that show progress and count the files that fail to
 * load. With --auto, AutoFillAlbum lays out the empty pages for the pictures sorted by capture
 * time. Both paths save the album even when some pictures were left out; the exit code is 1 for
 * pictures that did not load (frame mode) or found no room (--auto).
 */
#include "document/AutoFill.h"
#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "platform/Error.h"
#include "tool/AlbumCommands.h"
#include "tool/Arguments.h"
#include "tool/Commands.h"
#include "tool/Output.h"

#include <QFileInfo>
#include <cstdio>

namespace {

// The first frame of the first page that has any frames, in page order; null when no page has a
// frame.
TFBPictureElement *firstFrame(TFBDocument &document)
{
    for (const auto &page : document.Pages) {
        if (!page->Piclist.isEmpty())
            return page->Picture(0);
    }
    return nullptr;
}

// Short form when every picture was placed. Otherwise, for example, placed 3, given 5, refused 1
// gives "placed 3 of 5 pictures in frames; 1 did not load; the album has no frame left for the
// other 1".
QString fillReport(int placed, qsizetype given, qsizetype refused)
{
    if (placed == given)
        return QStringLiteral("placed %1 picture(s) in frames").arg(placed);
    QString report = QStringLiteral("placed %1 of %2 pictures in frames").arg(placed).arg(given);
    if (refused > 0)
        report += QStringLiteral("; %1 did not load").arg(refused);
    if (placed + refused < given)
        report += QStringLiteral("; the album has no frame left for the other %1").arg(given - placed - refused);
    return report;
}

// The album's empty pages laid out and filled with the pictures in the order they were taken,
// spreads added as needed. Exit code 1 when the album reached its most pages before all were in.
int autoFill(TFBDocument &document, const QStringList &pictures, const QString &output)
{
    // PicturesByCaptureTime orders the files before AutoFillAlbum places them.
    const TAutoFillResult result = AutoFillAlbum(document, PicturesByCaptureTime(pictures));
    saveAlbumArgument(document, output);
    toolOut() << QStringLiteral("placed %1 picture(s) in the order they were taken; added %2 spread(s)")
                     .arg(result.Placed)
                     .arg(result.SpreadsAdded)
              << Qt::endl;
    // The album has already been saved; exit code 1 only reports the pictures that found no room.
    if (result.NoRoom == 0)
        return 0;
    std::fprintf(stderr, "dazivevud-tool: the album has reached its most pages (%d); %d picture(s) did not fit\n",
                 MostPages(document), result.NoRoom);
    return 1;
}

} // namespace

// dazivevud-tool fill ALBUM.pmp PICTURE... -o OUT.pmp [--page P --frame I | --auto]
int runFillCommand(const QStringList &arguments)
{
    const ToolArguments args(arguments, {"-o", "--page", "--frame"}, {"--auto"});
    if (args.positional().size() < 2)
        throw UsageError{QStringLiteral("expected an album and at least one picture")};
    const QString output = args.required(QStringLiteral("-o"));
    const QStringList pictures = args.positional().mid(1);
    for (const QString &picture : pictures) {
        // Every path is checked before the album is loaded, so a misspelt picture name stops the
        // command before any work is done.
        if (!QFileInfo(picture).isReadable() || !QFileInfo(picture).isFile())
            throw UsageError{QStringLiteral("%1: no such picture file").arg(picture)};
    }

    TFBDocument document;
    loadAlbumArgument(document, args.positional().first());
    if (args.has(QStringLiteral("--auto")))
        return autoFill(document, pictures, output);
    TFBPictureElement *frame = nullptr;
    // Either option alone selects a frame, and the missing one defaults to 0: --frame 2 alone
    // means page 0, frame 2.
    if (args.has(QStringLiteral("--page")) || args.has(QStringLiteral("--frame"))) {
        TFBPage &page = pageArgument(document, args.number(QStringLiteral("--page"), 0, 0, INT_MAX));
        frame = &frameArgument(page, args.number(QStringLiteral("--frame"), 0, 0, INT_MAX));
    } else {
        frame = firstFrame(document);
        if (!frame)
            throw UsageError{QStringLiteral("the album has no picture frame")};
    }
    // A picture that does not load is named with what its decoder found; the others go in.
    TTerminalProgress progress;
    TFillHooks hooks;
    // index counts from 0 but is shown from 1; index 0 of 4 pictures shows the translation of
    // "Bild 1 von 4".
    hooks.before = [&](int index, TFBPictureElement &) {
        progress.show(toolText("Bild %1 von %2"), index + 1, int(pictures.size()));
    };
    qsizetype refused = 0;
    // A failed file does not stop the fill. Its message is printed and counted, and the count
    // raises the exit code to 1 below.
    hooks.failed = [&refused](int, const EError &error) {
        std::fprintf(stderr, "dazivevud-tool: %s\n", qPrintable(error.message()));
        ++refused;
    };
    const int placed = FillFramesFromFiles(pictures, frame, hooks);
    saveAlbumArgument(document, output);
    toolOut() << fillReport(placed, pictures.size(), refused) << Qt::endl;
    return refused > 0 ? 1 : 0;
}
