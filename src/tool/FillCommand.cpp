#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "tool/AlbumCommands.h"
#include "tool/Arguments.h"
#include "tool/Commands.h"
#include "tool/Output.h"

#include <QFileInfo>

namespace {

TFBPictureElement *firstFrame(TFBDocument &document)
{
    for (const auto &page : document.Pages) {
        if (!page->Piclist.isEmpty())
            return page->Picture(0);
    }
    return nullptr;
}

QString fillReport(int placed, qsizetype given)
{
    if (placed == given)
        return QStringLiteral("placed %1 picture(s) in frames").arg(placed);
    return QStringLiteral("placed %1 of %2 pictures in frames; the album has no frame left for the other %3")
        .arg(placed)
        .arg(given)
        .arg(given - placed);
}

} // namespace

// dazivevud-tool fill ALBUM.pmp PICTURE... -o OUT.pmp [--page P --frame I]
int runFillCommand(const QStringList &arguments)
{
    const ToolArguments args(arguments, {"-o", "--page", "--frame"});
    if (args.positional().size() < 2)
        throw UsageError{QStringLiteral("expected an album and at least one picture")};
    const QString output = args.required(QStringLiteral("-o"));
    const QStringList pictures = args.positional().mid(1);
    for (const QString &picture : pictures) {
        if (!QFileInfo(picture).isReadable() || !QFileInfo(picture).isFile())
            throw UsageError{QStringLiteral("%1: no such picture file").arg(picture)};
    }

    TFBDocument document;
    loadAlbumArgument(document, args.positional().first());
    TFBPictureElement *frame = nullptr;
    if (args.has(QStringLiteral("--page")) || args.has(QStringLiteral("--frame"))) {
        TFBPage &page = pageArgument(document, args.number(QStringLiteral("--page"), 0, 0, INT_MAX));
        frame = &frameArgument(page, args.number(QStringLiteral("--frame"), 0, 0, INT_MAX));
    } else {
        frame = firstFrame(document);
        if (!frame)
            throw UsageError{QStringLiteral("the album has no picture frame")};
    }
    TTerminalProgress progress;
    TFillHooks hooks;
    hooks.before = [&](int index, TFBPictureElement &) {
        progress.show(toolText("Bild %1 von %2"), index + 1, int(pictures.size()));
    };
    const int placed = FillFramesFromFiles(pictures, frame, hooks);
    saveAlbumArgument(document, output);
    toolOut() << fillReport(placed, pictures.size()) << Qt::endl;
    return 0;
}
