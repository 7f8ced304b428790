/*
 * Implements the layout subcommand: finds a page layout by name, applies it to one page and saves
 * the album to -o.
 */
#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "tool/AlbumCommands.h"
#include "tool/Arguments.h"
#include "tool/Commands.h"

// dazivevud-tool layout ALBUM.pmp --page P --layout NAME -o OUT.pmp
int runLayoutCommand(const QStringList &arguments)
{
    const ToolArguments args(arguments, {"-o", "--page", "--layout"});
    args.expectPositional(1, QStringLiteral("one album"));
    const QString output = args.required(QStringLiteral("-o"));
    const QString name = args.required(QStringLiteral("--layout"));
    // The layout is looked up before the album is loaded, so an unknown name fails without reading
    // the file.
    const TFBPageTemplate *layout = FindLayout(name);
    if (!layout)
        throw UsageError{QStringLiteral("unknown layout \"%1\" (see dazivevud-tool layouts)").arg(name)};

    TFBDocument document;
    loadAlbumArgument(document, args.positional().first());
    TFBPage &page = pageArgument(document, args.number(QStringLiteral("--page"), -1, 0, INT_MAX));
    ApplyLayout(*layout, page);
    document.Modified = true;
    saveAlbumArgument(document, output);
    return 0;
}
