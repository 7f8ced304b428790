#include "workspace/browser/ThumbnailCache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>

namespace ThumbnailCache {

namespace {

const QString kUri = QStringLiteral("Thumb::URI");
const QString kMTime = QStringLiteral("Thumb::MTime");
const QString kSize = QStringLiteral("Thumb::Size");
const QString kWidth = QStringLiteral("Thumb::Image::Width");
const QString kHeight = QStringLiteral("Thumb::Image::Height");

QString folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/thumbnails/normal");
}

QString uriOf(const QFileInfo &file)
{
    return QString::fromLatin1(QUrl::fromLocalFile(file.absoluteFilePath()).toEncoded());
}

QString cacheFile(const QString &uri)
{
    return folder() + QLatin1Char('/') +
           QString::fromLatin1(QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex()) +
           QStringLiteral(".png");
}

QString mtimeOf(const QFileInfo &file)
{
    return QString::number(file.lastModified().toSecsSinceEpoch());
}

} // namespace

QImage Find(const QString &path, QSize &pictureSize)
{
    const QFileInfo file(path);
    const QString uri = uriOf(file);
    // The keys are read from the image: the reader's own text lookup splits keys at their colons.
    QImage thumbnail(cacheFile(uri), "png");
    if (thumbnail.isNull() || thumbnail.text(kUri) != uri || thumbnail.text(kMTime) != mtimeOf(file) ||
        std::max(thumbnail.width(), thumbnail.height()) > NormalSize)
        return {};
    const QSize recorded(thumbnail.text(kWidth).toInt(), thumbnail.text(kHeight).toInt());
    if (recorded.width() > 0 && recorded.height() > 0)
        pictureSize = recorded;
    return thumbnail;
}

void Store(const QString &path, const QImage &thumbnail, QSize pictureSize)
{
    const QFileInfo file(path);
    if (thumbnail.isNull() || !QDir().mkpath(folder()))
        return;
    QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString uri = uriOf(file);
    QImage keyed = thumbnail;
    keyed.setText(kUri, uri);
    keyed.setText(kMTime, mtimeOf(file));
    keyed.setText(kSize, QString::number(file.size()));
    keyed.setText(kWidth, QString::number(pictureSize.width()));
    keyed.setText(kHeight, QString::number(pictureSize.height()));
    // QSaveFile writes beside the target and renames it over when complete.
    QSaveFile out(cacheFile(uri));
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (QImageWriter(&out, "png").write(keyed))
        out.commit();
    else
        out.cancelWriting();
}

} // namespace ThumbnailCache
