#include "workspace/window/DesktopIntegration.h"

#include "workspace/common/Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>

namespace {

const QString kMimeFile = QStringLiteral("mime/packages/dazivevud.xml");
const QString kDesktopFile = QStringLiteral("applications/dazivevud.desktop");
const QString kIconFile = QStringLiteral("icons/hicolor/scalable/apps/dazivevud.svg");
const QString kThumbnailerFile = QStringLiteral("thumbnailers/dazivevud.thumbnailer");
// Marks the entries the program wrote for the user, so that it knows them as its own.
const QString kOwnEntryKey = QStringLiteral("X-DazivEvud-Registered=true");

QByteArray resource(const QString &name)
{
    InitWorkspaceResources();
    QFile file(QStringLiteral(":/desktop/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the file under the data folder unless it holds that content already; true when written.
bool writeUnlessEqual(const QString &path, const QByteArray &content)
{
    if (content.isEmpty() || contentOf(path) == content || !QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

bool installedIn(const QStringList &systemFolders, const QString &relativePath)
{
    return std::any_of(systemFolders.begin(), systemFolders.end(), [&](const QString &folder) {
        return QFile::exists(folder + QLatin1Char('/') + relativePath);
    });
}

// An entry naming the program's path: written and kept current while no installed entry of the
// same name exists; once one does, an entry the program wrote before goes, so that it no longer
// hides the installed one.
void registerEntry(const TDesktopFolders &folders, const QString &relativePath, const QString &text)
{
    const QString path = folders.user + QLatin1Char('/') + relativePath;
    if (!installedIn(folders.system, relativePath))
        writeUnlessEqual(path, (text + kOwnEntryKey + QLatin1Char('\n')).toUtf8());
    else if (contentOf(path).contains(kOwnEntryKey.toUtf8()))
        QFile::remove(path);
}

// A file that names no path: written where missing and not installed.
bool registerFile(const TDesktopFolders &folders, const QString &relativePath, const QByteArray &content)
{
    const QString path = folders.user + QLatin1Char('/') + relativePath;
    return !installedIn(folders.system, relativePath) && !QFile::exists(path) && writeUnlessEqual(path, content);
}

// The command-line tool installed beside the program, or where the build puts it.
QString toolPath(const QString &programFolder)
{
    for (const QString &candidate : {programFolder + QStringLiteral("/dazivevud-tool"),
                                     programFolder + QStringLiteral("/../tool/dazivevud-tool")})
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).canonicalFilePath();
    return QStringLiteral("dazivevud-tool");
}

} // namespace

QString ThumbnailerEntryText(const QString &toolPath)
{
    QString text = QString::fromUtf8(resource(QStringLiteral("dazivevud.thumbnailer")));
    text.replace(QStringLiteral("TryExec=dazivevud-tool"), QStringLiteral("TryExec=") + toolPath);
    text.replace(QStringLiteral("Exec=dazivevud-tool"), QStringLiteral("Exec=\"") + toolPath + QLatin1Char('"'));
    return text;
}

QString DesktopEntryText(const QString &programPath)
{
    QString text = QString::fromUtf8(resource(QStringLiteral("dazivevud.desktop")));
    text.replace(QStringLiteral("Exec=dazivevud"), QStringLiteral("Exec=\"") + programPath + QLatin1Char('"'));
    return text;
}

void RegisterAlbumFileType(const TDesktopFolders &folders, const QString &programPath)
{
    if (folders.user.isEmpty())
        return;
    registerFile(folders, kIconFile, resource(QStringLiteral("dazivevud.svg")));
    registerEntry(folders, kDesktopFile, DesktopEntryText(programPath));
    registerEntry(folders, kThumbnailerFile, ThumbnailerEntryText(toolPath(QFileInfo(programPath).path())));
    if (registerFile(folders, kMimeFile, resource(QStringLiteral("dazivevud-album.xml"))))
        QProcess::startDetached(QStringLiteral("update-mime-database"), {folders.user + QStringLiteral("/mime")});
}

void RegisterAlbumFileType()
{
    TDesktopFolders folders;
    folders.user = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    folders.system = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    folders.system.removeAll(folders.user);
    RegisterAlbumFileType(folders, QCoreApplication::applicationFilePath());
}
