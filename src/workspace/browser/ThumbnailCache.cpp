/*
 * Reads and writes thumbnails in the shared cache. FileUri turns a path into its URI, and
 * CacheFile hashes that URI into a file name in the flavour's folder. Find loads that PNG and
 * accepts it only when its stored URI and modification time match the file and it is no larger
 * than the flavour. Store writes these keys into the image and saves a large copy, a normal copy,
 * or both. The functions share no state of their own, only the file system.
 */
#include "workspace/browser/ThumbnailCache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>

namespace ThumbnailCache {

namespace {

const QString kUri = QStringLiteral("Thumb::URI");
const QString kMTime = QStringLiteral("Thumb::MTime");
const QString kSize = QStringLiteral("Thumb::Size");
const QString kWidth = QStringLiteral("Thumb::Image::Width");
const QString kHeight = QStringLiteral("Thumb::Image::Height");

QString folder(int flavourSize)
{
    // A flavour above NormalSize goes to large/, e.g. 256; a flavour of 128 or less goes to
    // normal/.
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           (flavourSize > NormalSize ? QStringLiteral("/thumbnails/large") : QStringLiteral("/thumbnails/normal"));
}

bool keptAsIs(char c)
{
    static const QByteArray marks = QByteArrayLiteral("!$&'()*+,-./:=@_~");
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || marks.contains(c);
}

// Writes the thumbnail into the flavour's folder under the URI's name.
void storeIn(int flavourSize, const QString &uri, const QImage &keyed)
{
    const QString target = folder(flavourSize);
    if (!QDir().mkpath(target))
        return;
    // The folder is limited to its owner on every store, even when mkpath found it already there.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // QSaveFile writes beside the target and renames it over when complete.
    QSaveFile out(CacheFile(uri, flavourSize));
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // When the write fails, cancelWriting discards the temporary file, so no partial PNG replaces
    // an existing one.
    if (QImageWriter(&out, "png").write(keyed))
        out.commit();
    else
        out.cancelWriting();
}

QString mtimeOf(const QFileInfo &file)
{
    // Whole seconds since the epoch as decimal text; Find compares this text for exact equality.
    return QString::number(file.lastModified().toSecsSinceEpoch());
}

} // namespace

int FlavourSize(int boxSize)
{
    // E.g. a box of 200 uses the 256 thumbnails, and a box of 128 uses the 128 ones.
    return boxSize > NormalSize ? LargeSize : NormalSize;
}

QString FileUri(const QString &absolutePath)
{
    QByteArray uri = QByteArrayLiteral("file://");
    for (const char c : QFile::encodeName(absolutePath)) {
        if (keptAsIs(c))
            uri += c;
        else
            uri += '%' + QByteArray::number(uchar(c), 16).rightJustified(2, '0').toUpper();
    }
    return QString::fromLatin1(uri);
}

QString CacheFile(const QString &uri, int flavourSize)
{
    return folder(flavourSize) + QLatin1Char('/') +
           QString::fromLatin1(QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex()) +
           QStringLiteral(".png");
}

QImage Find(const QString &path, QSize &pictureSize, int flavourSize)
{
    const QFileInfo file(path);
    const QString uri = FileUri(file.absoluteFilePath());
    // The keys are read from the image: the reader's own text lookup splits keys at their colons.
    QImage thumbnail(CacheFile(uri, flavourSize), "png");
    if (thumbnail.isNull() || thumbnail.text(kUri) != uri || thumbnail.text(kMTime) != mtimeOf(file) ||
        std::max(thumbnail.width(), thumbnail.height()) > flavourSize)
        return {};
    const QSize recorded(thumbnail.text(kWidth).toInt(), thumbnail.text(kHeight).toInt());
    // pictureSize is only overwritten when both recorded values are positive; a missing or zero
    // key leaves the caller's value.
    if (recorded.width() > 0 && recorded.height() > 0)
        pictureSize = recorded;
    return thumbnail;
}

void Store(const QString &path, const QImage &thumbnail, QSize pictureSize)
{
    const QFileInfo file(path);
    if (thumbnail.isNull())
        return;
    const QString uri = FileUri(file.absoluteFilePath());
    QImage keyed = thumbnail;
    keyed.setDevicePixelRatio(1);
    keyed.setText(kUri, uri);
    keyed.setText(kMTime, mtimeOf(file));
    keyed.setText(kSize, QString::number(file.size()));
    keyed.setText(kWidth, QString::number(pictureSize.width()));
    keyed.setText(kHeight, QString::number(pictureSize.height()));
    // E.g. a 256 by 192 thumbnail goes to large/ as it is and to normal/ as 128 by 96; a 120 by 90
    // one goes only to normal/.
    if (std::max(keyed.width(), keyed.height()) > NormalSize) {
        storeIn(LargeSize, uri, keyed);
        QImage normal = keyed.scaled(NormalSize, NormalSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The keys are copied onto the reduced image so that both copies carry the URI and
        // modification time that Find checks.
        for (const QString &key : keyed.textKeys())
            normal.setText(key, keyed.text(key));
        keyed = normal;
    }
    storeIn(NormalSize, uri, keyed);
}

} // namespace ThumbnailCache
