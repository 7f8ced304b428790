#include "document/AlbumJson.h"
#include "document/ZereroduDocument.h"
#include "pictures/BildManager.h"
#include "tool/AlbumCommands.h"
#include "tool/Arguments.h"
#include "tool/Commands.h"

#include <QJsonDocument>

// dazivevud-tool info ALBUM.pmp: the whole album as JSON on stdout.
int runInfoCommand(const QStringList &arguments)
{
    const ToolArguments args(arguments, {});
    args.expectPositional(1, QStringLiteral("one album (info ALBUM.pmp)"));
    TFBDocument document;
    loadAlbumArgument(document, args.positional().first());
    // The sizes and formats shown are those the album is saved with.
    TBildmanager::Instance().ReduceOversized();
    toolOut()
        << QJsonDocument(AlbumToJson(document, TBildmanager::Instance())).toJson(QJsonDocument::Indented);
    toolOut().flush();
    return 0;
}
