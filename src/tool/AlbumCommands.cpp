#include "tool/AlbumCommands.h"

#include "document/AlbumFile.h"
#include "document/ZereroduDocument.h"
#include "tool/Commands.h"

#include <QFileInfo>

void loadAlbumArgument(TFBDocument &document, const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw UsageError{QStringLiteral("%1: no such album").arg(path)};
    LoadAlbum(document, path);
}

TFBPage &pageArgument(TFBDocument &document, int index)
{
    if (index < 0 || index >= document.Pages.count())
        throw UsageError{QStringLiteral("the album has no page %1 (pages 0 to %2)").arg(index).arg(document.Pages.count() - 1)};
    return *document.Pages.at(index);
}

TFBPictureElement &frameArgument(TFBPage &page, int index)
{
    if (index < 0 || index >= page.Piclist.count())
        throw UsageError{QStringLiteral("page %1 has no frame %2").arg(page.Index()).arg(index)};
    return *page.Picture(index);
}

void saveAlbumArgument(TFBDocument &document, const QString &path)
{
    SaveAlbum(document, path);
}
