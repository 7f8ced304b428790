#include "workspace/window/DesktopIntegration.h"

#include "workspace/common/Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

const QString kMimeFile = QStringLiteral("mime/packages/dazivevud.xml");
const QString kDesktopFile = QStringLiteral("applications/dazivevud.desktop");
const QString kIconFile = QStringLiteral("icons/hicolor/64x64/apps/dazivevud.png");
const QString kThumbnailerFile = QStringLiteral("thumbnailers/dazivevud.thumbnailer");

QByteArray resource(const QString &name)
{
    InitWorkspaceResources();
    QFile file(QStringLiteral(":/desktop/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the file under the data folder unless it exists; true when it was written.
bool writeIfMissing(const QString &dataFolder, const QString &relativePath, const QByteArray &content)
{
    const QString path = dataFolder + QLatin1Char('/') + relativePath;
    if (content.isEmpty() || QFile::exists(path) || !QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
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

void RegisterAlbumFileType()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return;
    const QString program = QCoreApplication::applicationFilePath();
    writeIfMissing(data, kIconFile, resource(QStringLiteral("dazivevud.png")));
    writeIfMissing(data, kDesktopFile, DesktopEntryText(program).toUtf8());
    writeIfMissing(data, kThumbnailerFile, ThumbnailerEntryText(toolPath(QCoreApplication::applicationDirPath())).toUtf8());
    if (writeIfMissing(data, kMimeFile, resource(QStringLiteral("dazivevud-album.xml"))))
        QProcess::startDetached(QStringLiteral("update-mime-database"), {data + QStringLiteral("/mime")});
}
