#include "document/AlbumFile.h"

#include "datafile/DataFile.h"
#include "document/ZereroduDocument.h"
#include "platform/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// A container written front to back onto a device of the caller, its small records gathered
// into large writes.
class TDeviceDataFile : public TCustomDataFile
{
public:
    explicit TDeviceDataFile(QIODevice &device) : TCustomDataFile(&device, false, true) { WriteFileHeader(); }
};

bool StartsLikeAnAlbum(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true; // the container reports why it cannot open the file
    QByteArray magic(TCustomDataFile::Magic);
    magic.resize(TCustomDataFile::MagicSize, '\0');
    return file.read(TCustomDataFile::MagicSize) == magic;
}

} // namespace

void WriteFileSafely(const QString &path, const std::function<void(QIODevice &)> &write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    // Leaving by an exception destroys the unfinished file without touching the old one.
    write(file);
    if (!file.commit())
        throw EError(QStringLiteral("%1: %2").arg(path, file.errorString()));
}

void WriteAlbum(TFBDocument &document, QIODevice &device)
{
    TDeviceDataFile file(device);
    document.SaveToDataFile(file);
    file.Flush();
}

void SaveAlbum(TFBDocument &document, const QString &path)
{
    WriteFileSafely(path, [&](QIODevice &device) { WriteAlbum(document, device); });
}

void LoadAlbum(TFBDocument &document, const QString &path)
{
    CheckAlbumFile(path);
    TDataFile file(path);
    document.LoadFromDataFile(file);
    document.FileName = path;
}

void CheckAlbumFile(const QString &path)
{
    // Opening a container creates a missing file; a load must not.
    const QFileInfo info(path);
    if (!info.exists())
        throw EError(QStringLiteral("%1: Die Datei existiert nicht").arg(path));
    if (!info.isFile())
        throw EError(QStringLiteral("%1: Das ist keine Datei").arg(path));
    // Any other file would open as an empty album, and saving that would overwrite the file.
    if (!StartsLikeAnAlbum(path))
        throw EError(QStringLiteral("%1: Das ist keine Albumdatei").arg(path));
}
