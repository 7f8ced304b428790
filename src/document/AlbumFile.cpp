#include "document/AlbumFile.h"

#include "datafile/DataFile.h"
#include "document/ZereroduDocument.h"
#include "platform/Error.h"
#include "localization/Localize.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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
    const QByteArray head = file.read(TCustomDataFile::MagicSize);
    return head == magic || file.error() != QFileDevice::NoError; // a read error is the container's to report
}

} // namespace

namespace {

// The messages of saving, registered before the first one is translated.
QString TrSave(const char *text)
{
    static const bool registered = [] {
        for (const char *message :
             {"Die Datei \"%1\" kann nicht gespeichert werden: %2", "Der Datenträger ist voll",
              "Zugriff verweigert", "Das Dateisystem ist schreibgeschützt", "Ein-/Ausgabefehler",
              "Der Ordner existiert nicht", "Das ist ein Ordner"})
            RegisterString(QString::fromUtf8(message));
        return true;
    }();
    Q_UNUSED(registered);
    return Translate(QString::fromUtf8(text));
}

// The cause of a failed system call in the user's language where we have words for it.
QString CauseText(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return TrSave("Der Datenträger ist voll");
    case EACCES:
    case EPERM:
        return TrSave("Zugriff verweigert");
    case EROFS:
        return TrSave("Das Dateisystem ist schreibgeschützt");
    case EIO:
        return TrSave("Ein-/Ausgabefehler");
    case ENOENT:
    case ENOTDIR:
        return TrSave("Der Ordner existiert nicht");
    case EISDIR:
        return TrSave("Das ist ein Ordner");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

[[noreturn]] void ThrowSaveError(const QString &path, int error)
{
    throw EError(TrSave("Die Datei \"%1\" kann nicht gespeichert werden: %2").arg(path, CauseText(error)));
}

// The file the new bytes go to, beside the target; removed again unless it was renamed into place.
// Remembers why its last write failed.
class TTemporaryFile : public QFile
{
public:
    explicit TTemporaryFile(const QString &target)
    {
        // Created like any new file (the umask applies) under a name nobody else uses.
        for (int attempt = 0; m_descriptor < 0; ++attempt) {
            m_name = QFile::encodeName(target) + '.' +
                     QByteArray::number(QRandomGenerator::global()->generate(), 36);
            m_descriptor = ::open(m_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_descriptor < 0 && (errno != EEXIST || attempt == 100))
                ThrowSaveError(target, errno);
        }
        open(m_descriptor, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle);
    }
    ~TTemporaryFile() override
    {
        close();
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        if (!m_renamed)
            ::unlink(m_name.constData());
    }
    int descriptor() const { return m_descriptor; }
    int writeError() const { return m_writeError; }
    const QByteArray &name() const { return m_name; }
    // Closes the descriptor; the error of a failed close, 0 otherwise.
    int closeDescriptor()
    {
        close();
        const int result = ::close(std::exchange(m_descriptor, -1));
        return result == 0 ? 0 : errno;
    }
    void renamed() { m_renamed = true; }

protected:
    qint64 writeData(const char *data, qint64 length) override
    {
        const qint64 written = QFile::writeData(data, length);
        if (written != length)
            m_writeError = written < 0 ? errno : ENOSPC;
        else
            startWriteback(written);
        return written;
    }

private:
    // Every few megabytes the bytes written start on their way to the disk, so that the sync at
    // the end has little left to wait for.
    void startWriteback(qint64 written)
    {
        m_written += written;
#ifdef SYNC_FILE_RANGE_WRITE
        constexpr qint64 stretch = 4 * 1024 * 1024;
        if (m_written - m_writebackFrom < stretch)
            return;
        ::sync_file_range(m_descriptor, m_writebackFrom, m_written - m_writebackFrom, SYNC_FILE_RANGE_WRITE);
        m_writebackFrom = m_written;
#endif
    }

    qint64 m_written = 0;
    qint64 m_writebackFrom = 0;
    int m_descriptor = -1;
    int m_writeError = 0;
    QByteArray m_name;
    bool m_renamed = false;
};

// Gives the new file the old one's owner, group and permission bits (owner first: changing it may
// clear the set-id bits). Without the right to change the owner or the group the file keeps ours.
// Returns the error of a failed change of the permission bits, 0 otherwise.
int TakeOverAttributes(int descriptor, const struct stat &old)
{
    [[maybe_unused]] const bool sameOwner =
        ::fchown(descriptor, old.st_uid, old.st_gid) == 0 || ::fchown(descriptor, uid_t(-1), old.st_gid) == 0;
    return ::fchmod(descriptor, old.st_mode & 07777) == 0 ? 0 : errno;
}

int SyncFolderOf(const QByteArray &file, TSyncFunction sync)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(file)).absolutePath());
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return errno;
    const int result = sync(descriptor) == 0 ? 0 : errno;
    ::close(descriptor);
    return result;
}

} // namespace

void WriteFileSafely(const QString &path, const std::function<void(QIODevice &)> &write, TSyncFunction sync)
{
    if (!sync)
        sync = ::fsync;
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.symLinkTarget() : path;
    struct stat old {
    };
    const bool replaces = ::stat(QFile::encodeName(target).constData(), &old) == 0;
    if (replaces && S_ISDIR(old.st_mode))
        ThrowSaveError(path, EISDIR);

    TTemporaryFile file(target);
    try {
        write(file);
    } catch (const EError &) {
        if (file.writeError() != 0)
            ThrowSaveError(path, file.writeError());
        throw;
    }
    if (replaces) {
        if (const int error = TakeOverAttributes(file.descriptor(), old))
            ThrowSaveError(path, error);
    }
    if (sync(file.descriptor()) != 0)
        ThrowSaveError(path, errno);
    if (const int error = file.closeDescriptor())
        ThrowSaveError(path, error);
    if (::rename(file.name().constData(), QFile::encodeName(target).constData()) != 0)
        ThrowSaveError(path, errno);
    file.renamed();
    if (const int error = SyncFolderOf(file.name(), sync))
        ThrowSaveError(path, error);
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
    TDataFile file(path, TDataFile::ReadExisting);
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
