/*
 * Keeps the list of recent albums in the settings store and also records each added album in an
 * XBEL recently-used file. RecentAlbums reads the numbered slots and drops empty and repeated
 * ones. AddRecentAlbum moves the album to the front, rewrites every slot and then calls
 * AddToRecentlyUsed. That function loads or creates the XBEL document and finds or adds the
 * bookmark for the file's URL. It then stamps the bookmark's times, updates this program's entry
 * through touchApplication and writes the file back through QSaveFile.
 */
#include "workspace/window/RecentAlbums.h"

#include "localization/ZQRegistry.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace {

const QString kSection = QStringLiteral("Recent");
const QString kAlbumMimeType = QStringLiteral("application/x-dazivevud-album");
const QString kBookmarkNs = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString kMimeNs = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");

// Slot names are one-based: index 0 gives "File1" and index 7 gives "File8".
QString valueName(int index)
{
    return QStringLiteral("File%1").arg(index + 1);
}

QString now()
{
    // ISO 8601 text in UTC with milliseconds, the form of every timestamp written to the bookmark
    // file.
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// Returns the first child element of that name and creates an empty one only when there is none,
// so repeated calls reach the same element instead of adding duplicates.
QDomElement child(QDomElement parent, const QString &name)
{
    QDomElement element = parent.firstChildElement(name);
    if (element.isNull())
        element = parent.appendChild(parent.ownerDocument().createElement(name)).toElement();
    return element;
}

// The bookmark's entry for this program: its count goes up, its time is now.
void touchApplication(QDomElement bookmark, const QString &mimeType)
{
    QDomDocument document = bookmark.ownerDocument();
    // The prefixed names used below rely on the bookmark and mime namespace declarations on the
    // xbel root.
    QDomElement metadata = child(child(bookmark, QStringLiteral("info")), QStringLiteral("metadata"));
    metadata.setAttribute(QStringLiteral("owner"), QStringLiteral("http://freedesktop.org"));
    QDomElement mime = child(metadata, QStringLiteral("mime:mime-type"));
    mime.setAttribute(QStringLiteral("type"), mimeType);
    QDomElement applications = child(metadata, QStringLiteral("bookmark:applications"));
    const QString name = QCoreApplication::applicationName();
    QDomElement application;
    // When several entries carry this program's name, the last one found is the one updated.
    for (QDomElement e = applications.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (e.attribute(QStringLiteral("name")) == name)
            application = e;
    if (application.isNull()) {
        application = applications.appendChild(document.createElement(QStringLiteral("bookmark:application")))
                          .toElement();
        application.setAttribute(QStringLiteral("name"), name);
        application.setAttribute(QStringLiteral("exec"),
                                 QStringLiteral("'%1 %u'").arg(QCoreApplication::applicationFilePath()));
    }
    application.setAttribute(QStringLiteral("modified"), now());
    // A missing or non-numeric count reads as 0, so the first touch writes 1.
    application.setAttribute(QStringLiteral("count"),
                             application.attribute(QStringLiteral("count")).toInt() + 1);
}

} // namespace

QStringList RecentAlbums()
{
    QStringList albums;
    // Empty slots and paths already taken are skipped, so the result can be shorter than
    // kRecentAlbums and holds no duplicates.
    for (int i = 0; i < kRecentAlbums; ++i) {
        const QString path = Settings().ReadString(kSection, valueName(i), QString());
        if (!path.isEmpty() && !albums.contains(path))
            albums.append(path);
    }
    return albums;
}

void AddRecentAlbum(const QString &path)
{
    // The path is made absolute so that the same album reached through a relative path matches its
    // earlier entry.
    const QString album = QFileInfo(path).absoluteFilePath();
    QStringList albums = RecentAlbums();
    albums.removeAll(album);
    albums.prepend(album);
    // Every slot is either written or deleted. With 3 albums, File1 to File3 get them and File4 to
    // File8 are removed, so no stale entry survives. With 9 albums after the prepend, the oldest
    // is dropped because the loop stops at kRecentAlbums.
    for (int i = 0; i < kRecentAlbums; ++i) {
        if (i < albums.size())
            Settings().WriteString(kSection, valueName(i), albums.at(i));
        else
            Settings().DeleteValue(kSection, valueName(i));
    }
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Without a writable data location, only the settings store is updated.
    if (!data.isEmpty())
        AddToRecentlyUsed(data + QStringLiteral("/recently-used.xbel"), album, kAlbumMimeType);
}

bool AddToRecentlyUsed(const QString &xbelPath, const QString &filePath, const QString &mimeType)
{
    QDomDocument document;
    QFile existing(xbelPath);
    if (existing.exists()) {
        // A list we cannot read is left alone rather than replaced by one with only our file.
        if (!existing.open(QIODevice::ReadOnly) || !document.setContent(&existing))
            return false;
        existing.close();
    } else {
        // A new list gets an XML declaration and an xbel root that declares the namespace prefixes
        // touchApplication uses.
        document.appendChild(document.createProcessingInstruction(
            QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
        QDomElement root = document.createElement(QStringLiteral("xbel"));
        root.setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
        root.setAttribute(QStringLiteral("xmlns:bookmark"), kBookmarkNs);
        root.setAttribute(QStringLiteral("xmlns:mime"), kMimeNs);
        document.appendChild(root);
    }
    QDomElement root = document.documentElement();
    // A readable file whose root is not xbel is also left as it is.
    if (root.tagName() != QLatin1String("xbel"))
        return false;
    // The href is the percent-encoded file URL, so a space in the path becomes %20. It is compared
    // as text with the href of each existing bookmark.
    const QString href = QString::fromUtf8(QUrl::fromLocalFile(filePath).toEncoded());
    QDomElement bookmark;
    for (QDomElement e = root.firstChildElement(QStringLiteral("bookmark")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("bookmark")))
        if (e.attribute(QStringLiteral("href")) == href)
            bookmark = e;
    if (bookmark.isNull()) {
        // The added time is set only when the bookmark is new, while the modified and visited
        // times are set on every call.
        bookmark = root.appendChild(document.createElement(QStringLiteral("bookmark"))).toElement();
        bookmark.setAttribute(QStringLiteral("href"), href);
        bookmark.setAttribute(QStringLiteral("added"), now());
    }
    bookmark.setAttribute(QStringLiteral("modified"), now());
    bookmark.setAttribute(QStringLiteral("visited"), now());
    touchApplication(bookmark, mimeType);

    // The folder is created for a first list. QSaveFile writes to a temporary file that replaces
    // the list only on commit, so a failed write leaves the old list in place.
    QDir().mkpath(QFileInfo(xbelPath).path());
    QSaveFile file(xbelPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(document.toByteArray(2));
    return file.commit();
}
