#include "document/AlbumFile.h"

#include "datafile/DataFile.h"
#include "document/ZereroduDocument.h"
#include "platform/Error.h"
#include "localization/Localize.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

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
              "Der Ordner existiert nicht", "Das ist ein Ordner", "Die Datei \"%1\" ist schreibgeschützt.",
              "In den Ordner \"%1\" darf nicht geschrieben werden", "Eine vollständige Kopie liegt in \"%1\".",
              "Die Datei \"%1\" wurde gespeichert, doch ihr Ordner konnte nicht auf den Datenträger "
              "geschrieben werden: %2"})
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

// The file the new bytes go to; removed again unless it was renamed into place or is kept.
// Remembers why its last write failed.
class TTemporaryFile : public QFile
{
public:
    // Creates the file, like any new file (the umask applies), under a name nobody else uses that
    // starts with base. Returns the error of a failed creation, 0 otherwise.
    int create(const QByteArray &base)
    {
        for (int attempt = 0; attempt <= 100; ++attempt) {
            const QByteArray name = base + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
            m_descriptor = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_descriptor >= 0) {
                m_name = name;
                open(m_descriptor, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle);
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }
    ~TTemporaryFile() override
    {
        close();
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        if (!m_kept && !m_name.isEmpty())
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
    // The file stays: it was renamed into place, or it is the one complete copy left.
    void keep() { m_kept = true; }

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
    bool m_kept = false;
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

// Without a single write permission bit a file is write-protected even for the superuser, who
// could write it anyway; for anyone else, whenever they may not write it.
bool IsWriteProtected(const QByteArray &name, const struct stat &info)
{
    return (info.st_mode & 0222) == 0 || ::access(name.constData(), W_OK) != 0;
}

// Puts what write gives into the file; a failed write is reported with its cause.
void WriteInto(TTemporaryFile &file, const QString &path, const std::function<void(QIODevice &)> &write)
{
    try {
        write(file);
    } catch (const EError &) {
        if (file.writeError() != 0)
            ThrowSaveError(path, file.writeError());
        throw;
    }
}

// Copies the whole content of the file from into the file to from its start, cuts to off what the
// old content had beyond it and syncs it. Returns the error of the first step that failed, or 0.
int CopyContent(int from, int to, TSyncFunction sync)
{
    std::vector<char> buffer(1 << 20);
    off_t offset = 0;
    while (true) {
        const ssize_t got = ::pread(from, buffer.data(), buffer.size(), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(to, buffer.data() + done, size_t(got - done), offset + done);
            if (put < 0 && errno != EINTR)
                return errno;
            done += std::max<ssize_t>(put, 0);
        }
        offset += got;
    }
    return ::ftruncate(to, offset) == 0 && sync(to) == 0 ? 0 : errno;
}

// Writes the complete, synced copy over the file at target, which keeps its identity (its other
// names, its folder entry). Should that fail once the file is opened, the copy stays and the
// error names it.
void CopyInPlace(TTemporaryFile &copy, const QByteArray &target, const QString &path, TSyncFunction sync)
{
    const int descriptor = ::open(target.constData(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0)
        ThrowSaveError(path, errno);
    const int error = CopyContent(copy.descriptor(), descriptor, sync);
    ::close(descriptor);
    if (error == 0)
        return;
    copy.keep();
    throw EError(TrSave("Die Datei \"%1\" kann nicht gespeichert werden: %2").arg(path, CauseText(error)) +
                 QLatin1Char('\n') +
                 TrSave("Eine vollständige Kopie liegt in \"%1\".").arg(QFile::decodeName(copy.name())));
}

} // namespace

QString WriteFileSafely(const QString &path, const std::function<void(QIODevice &)> &write, TSyncFunction sync,
                        TWriteProtection protection)
{
    if (!sync)
        sync = ::fsync;
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.isSymLink() ? info.symLinkTarget() : path);
    struct stat old {
    };
    const bool replaces = ::stat(target.constData(), &old) == 0;
    if (replaces && S_ISDIR(old.st_mode))
        ThrowSaveError(path, EISDIR);
    if (replaces && protection == TWriteProtection::Refuse && IsWriteProtected(target, old))
        throw EWriteProtected(TrSave("Die Datei \"%1\" ist schreibgeschützt.").arg(path));

    TTemporaryFile file;
    int created = file.create(target);
    const bool folderClosed = created == EACCES || created == EPERM;
    const bool inPlace = replaces && S_ISREG(old.st_mode) &&
                         (old.st_nlink > 1 || (folderClosed && ::access(target.constData(), W_OK) == 0));
    if (folderClosed && inPlace)
        created = file.create(QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + info.fileName()));
    if (folderClosed && !inPlace)
        throw EError(TrSave("Die Datei \"%1\" kann nicht gespeichert werden: %2")
                         .arg(path, TrSave("In den Ordner \"%1\" darf nicht geschrieben werden").arg(info.absolutePath())));
    if (created != 0)
        ThrowSaveError(path, created);

    WriteInto(file, path, write);
    if (replaces && !inPlace) {
        if (const int error = TakeOverAttributes(file.descriptor(), old))
            ThrowSaveError(path, error);
    }
    if (sync(file.descriptor()) != 0)
        ThrowSaveError(path, errno);
    if (inPlace) {
        CopyInPlace(file, target, path, sync);
        return {};
    }
    if (const int error = file.closeDescriptor())
        ThrowSaveError(path, error);
    if (::rename(file.name().constData(), target.constData()) != 0)
        ThrowSaveError(path, errno);
    file.keep();
    if (const int error = SyncFolderOf(file.name(), sync))
        return TrSave("Die Datei \"%1\" wurde gespeichert, doch ihr Ordner konnte nicht auf den Datenträger "
                      "geschrieben werden: %2")
            .arg(path, CauseText(error));
    return {};
}

void WriteAlbum(TFBDocument &document, QIODevice &device)
{
    TDeviceDataFile file(device);
    document.SaveToDataFile(file);
    file.Flush();
}

QString SaveAlbum(TFBDocument &document, const QString &path, TWriteProtection protection)
{
    return WriteFileSafely(
        path, [&](QIODevice &device) { WriteAlbum(document, device); }, nullptr, protection);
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
