/*
 * Loads the album named on the command line, reports any load damage on stderr and counts damaged
 * albums in one file-wide counter. After loading, a late-damage notice is handed to TBildmanager
 * so pictures found undecodable only when first drawn are reported under the same path. A counted
 * flag captured in that notice ensures each album adds to the counter at most once. The page and
 * frame lookups turn out-of-range indexes into UsageError, and saving prints SaveAlbum's warning
 * if it returns one.
 */
#include "tool/AlbumCommands.h"

#include "document/AlbumFile.h"
#include "document/ZereroduDocument.h"
#include "tool/Commands.h"

#include <cstdio>
#include <utility>
#include <QFileInfo>

namespace {

// Counts albums, not reports; albumsLoadedWithDamage returns it.
int damagedAlbums = 0;

// Joins the findings with "; ", giving an empty string when only Messages are set.
QString damageText(const TLoadDamage &damage)
{
    QStringList parts;
    if (damage.CutShort)
        parts << QStringLiteral("the file is cut short");
    if (damage.CountsBeyondFile)
        parts << QStringLiteral("it names more than it holds");
    if (damage.UndecodablePictures > 0)
        parts << QStringLiteral("%1 pictures do not decode").arg(damage.UndecodablePictures);
    QStringList pages;
    for (const int page : damage.Pages)
        pages << QString::number(page);
    if (!pages.isEmpty())
        parts << QStringLiteral("pages affected: %1").arg(pages.join(QStringLiteral(", ")));
    return parts.join(QStringLiteral("; "));
}

void reportDamage(const QString &path, const TLoadDamage &damage)
{
    // One summary line first, then each decoder message on its own line under the same path.
    std::fprintf(stderr, "dazivevud-tool: %s: damaged, loaded as far as it goes: %s\n", qPrintable(path),
                 qPrintable(damageText(damage)));
    for (const QString &message : damage.Messages)
        std::fprintf(stderr, "dazivevud-tool: %s: %s\n", qPrintable(path), qPrintable(message));
}

// Pictures are decoded when first drawn; one found damaged then is reported as it is found.
void reportLateDamage(const QString &path, bool &counted)
{
    const TBildmanager::TListDamage late = TBildmanager::Instance().TakeLateDamage();
    // Late damage is recast as a TLoadDamage so it is reported in the same format as load damage.
    TLoadDamage damage;
    damage.UndecodablePictures = int(late.Undecodable.size());
    damage.Messages = late.Messages;
    if (!damage.Any())
        return;
    reportDamage(path, damage);
    // std::exchange returns the old flag and sets it, so only the first report for an album counts
    // it; the flag starts true when loading already counted it.
    if (!std::exchange(counted, true))
        ++damagedAlbums;
}

} // namespace

void loadAlbumArgument(TFBDocument &document, const QString &path)
{
    // A missing path or a directory is a UsageError before LoadAlbum is tried.
    if (!QFileInfo(path).isFile())
        throw UsageError{QStringLiteral("%1: no such album").arg(path)};
    LoadAlbum(document, path);
    const bool damaged = document.LoadDamage.Any();
    if (damaged) {
        reportDamage(path, document.LoadDamage);
        ++damagedAlbums;
    }
    TBildmanager::Instance().SetLateDamageNotice(
        [path, counted = damaged]() mutable { reportLateDamage(path, counted); });
}

int albumsLoadedWithDamage()
{
    return damagedAlbums;
}

TFBPage &pageArgument(TFBDocument &document, int index)
{
    // For a three-page album the message reads "pages 0 to 2"; an album with no pages gives "0 to
    // -1".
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
    // An empty warning means nothing to say; a warning is printed but does not fail the command.
    const QString warning = SaveAlbum(document, path);
    if (!warning.isEmpty())
        std::fprintf(stderr, "dazivevud-tool: %s\n", qPrintable(warning));
}
