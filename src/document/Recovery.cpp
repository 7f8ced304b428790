/*
 * Manages recovery copies in folders named "run-<uuid>" under a root. TRecoveryRun creates its own
 * folder only on the first WriteCopy or Adopt, holds that folder's lock for as long as it lives,
 * and on destruction removes the copy, the info, the lock and the then-empty folder.
 * FindLeftCopies walks the other run folders, takes each lock that is free and hands the folder
 * over as a TLeftCopy that keeps holding it. The caller then discards that copy, sets it aside in
 * "damaged", adopts it into its own run, or drops it. A left copy counts as whole only when its
 * info's size matches the file and its records read to the end.
 */
#include "document/Recovery.h"

#include "datafile/DataFile.h"
#include "document/AlbumFile.h"
#include "document/AlbumSnapshot.h"
#include "platform/Error.h"

#include <algorithm>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QUuid>

namespace {

const QString kCopyName = QStringLiteral("album.pmp");
const QString kInfoName = QStringLiteral("album.info");
const QString kLockName = QStringLiteral("run.lock");
const QString kDamagedFolder = QStringLiteral("damaged");
const QString kRunPrefix = QStringLiteral("run-");

// Parsed info file. A size of -1 marks an info that is missing or unreadable, and it can never
// equal a real file size.
struct TCopyInfo {
    qint64 size = -1;
    QString albumPath;
};

// "size\npath": the path is the rest of the file, so any character it holds survives.
QByteArray infoText(qint64 size, const QString &albumPath)
{
    // Example: size 5120 with "/home/u/Trip.pmp" gives "5120\n/home/u/Trip.pmp". An untitled album
    // leaves nothing after the newline.
    return QByteArray::number(size) + '\n' + albumPath.toUtf8();
}

TCopyInfo readInfo(const QString &path)
{
    QFile file(path);
    TCopyInfo info;
    if (!file.open(QIODevice::ReadOnly))
        return info;
    const QByteArray text = file.readAll();
    // Only the first newline splits the text, so a path with newlines survives. With no newline,
    // left(-1) yields the whole text and the newline check below rejects it, so the size stays -1.
    const qsizetype newline = text.indexOf('\n');
    bool ok = false;
    const qint64 size = text.left(newline).toLongLong(&ok);
    if (newline >= 0 && ok) {
        info.size = size;
        info.albumPath = QString::fromUtf8(text.mid(newline + 1));
    }
    return info;
}

// The records of the container run to its end without a damaged one.
bool recordsComplete(const QString &path)
{
    // A read error thrown by the container counts as an incomplete copy instead of ending the
    // scan.
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        TMemoryDataFile container(&file);
        bool complete = false;
        container.ListEntries(&complete);
        return complete;
    } catch (const EError &) {
        return false;
    }
}

// The caller owns the returned lock; whether tryLock succeeds on it decides whether the folder's
// run is still alive.
std::unique_ptr<QLockFile> lockFor(const QString &folder)
{
    auto lock = std::make_unique<QLockFile>(folder + QLatin1Char('/') + kLockName);
    // A lock counts as stale only when its process is gone, never by its age: a run may last days.
    lock->setStaleLockTime(0);
    return lock;
}

} // namespace

QString RecoveryFolder()
{
    // Falls back to ~/.local/state when XDG_STATE_HOME is unset, empty or relative. The
    // application name keeps the folders of different programs apart.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/Brevoni/") + QCoreApplication::applicationName() +
           QStringLiteral("/recovery");
}

// Only builds the path; nothing is created on disk until ensureFolder. The random UUID keeps
// parallel instances apart.
TRecoveryRun::TRecoveryRun(const QString &root)
    : m_root(root),
      m_folder(root + QLatin1Char('/') + kRunPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

TRecoveryRun::~TRecoveryRun()
{
    // Without a lock this run never created its folder, so there is nothing to remove.
    if (m_lock) {
        RemoveCopy();
        m_lock->unlock();
        // rmdir removes only an empty directory. If anything besides the copy, the info and the
        // lock file (removed by unlock) is left, the folder stays.
        QDir().rmdir(m_folder);
    }
}

// The folder and its lock come with the first copy, so a run that never needs one leaves nothing.
bool TRecoveryRun::ensureFolder()
{
    if (m_lock)
        return true;
    if (!QDir().mkpath(m_folder))
        return false;
    auto lock = lockFor(m_folder);
    // tryLock(0) does not wait. If another process already holds this lock, the call fails and
    // nothing is written.
    if (!lock->tryLock(0))
        return false;
    m_lock = std::move(lock);
    return true;
}

void TRecoveryRun::WriteCopy(const TAlbumSnapshot &snapshot, const QString &albumPath)
{
    if (!ensureFolder())
        throw EError(QStringLiteral("%1: Der Ordner kann nicht angelegt werden").arg(m_folder));
    qint64 size = 0;
    // The size is read from the device inside the callback, after the snapshot is written, and
    // goes into the info.
    WriteFileSafely(CopyPath(), [&](QIODevice &device) {
        WriteAlbumSnapshot(snapshot, device);
        size = device.size();
    });
    // The info follows the copy. If the run stops between the two, the old info's size no longer
    // matches the new copy, and a later scan marks it not whole.
    WriteFileSafely(m_folder + QLatin1Char('/') + kInfoName,
                    [&](QIODevice &device) { device.write(infoText(size, albumPath)); });
}

void TRecoveryRun::RemoveCopy() const
{
    QFile::remove(CopyPath());
    QFile::remove(m_folder + QLatin1Char('/') + kInfoName);
}

bool TRecoveryRun::HasCopy() const
{
    return QFileInfo::exists(CopyPath());
}

QString TRecoveryRun::CopyPath() const
{
    return m_folder + QLatin1Char('/') + kCopyName;
}

TLeftCopy::TLeftCopy() = default;
TLeftCopy::~TLeftCopy() = default;
TLeftCopy::TLeftCopy(TLeftCopy &&) noexcept = default;
TLeftCopy &TLeftCopy::operator=(TLeftCopy &&) noexcept = default;

std::vector<TLeftCopy> FindLeftCopies(const QString &root)
{
    std::vector<TLeftCopy> copies;
    const QDir dir(root);
    for (const QFileInfo &run :
         dir.entryInfoList({kRunPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        TLeftCopy copy;
        copy.folder = run.absoluteFilePath();
        copy.lock = lockFor(copy.folder);
        // The lock stays held in the TLeftCopy from here on.
        if (!copy.lock->tryLock(0))
            continue; // a live run, or one we may not touch
        copy.copyPath = copy.folder + QLatin1Char('/') + kCopyName;
        const QFileInfo file(copy.copyPath);
        // The run ended before writing any copy: the lock is released and the whole folder
        // deleted.
        if (!file.exists()) {
            copy.lock->unlock();
            QDir(copy.folder).removeRecursively();
            continue;
        }
        // A missing info leaves size -1 and an empty album path, so such a copy is never whole.
        const TCopyInfo info = readInfo(copy.folder + QLatin1Char('/') + kInfoName);
        copy.albumPath = info.albumPath;
        copy.written = file.lastModified();
        // The records are read only when the sizes already match.
        copy.whole = info.size == file.size() && recordsComplete(copy.copyPath);
        copies.push_back(std::move(copy));
    }
    // Oldest first, by the copy's modification time.
    std::sort(copies.begin(), copies.end(),
              [](const TLeftCopy &a, const TLeftCopy &b) { return a.written < b.written; });
    return copies;
}

void DiscardLeftCopy(TLeftCopy &copy)
{
    copy.lock->unlock();
    QDir(copy.folder).removeRecursively();
}

QString SetLeftCopyAside(TLeftCopy &copy, const QString &root)
{
    const QString damaged = root + QLatin1Char('/') + kDamagedFolder;
    QDir().mkpath(damaged);
    // Example: "/home/u/Trip.2.pmp" gives "Trip.2", and an untitled album gives "album". The
    // target becomes "<root>/damaged/Trip.2-<yyyyMMdd-HHmmss>.pmp".
    const QString name = QFileInfo(copy.albumPath.isEmpty() ? kCopyName : copy.albumPath).completeBaseName();
    const QString stem = damaged + QLatin1Char('/') + name + QLatin1Char('-') +
                         copy.written.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = stem + QStringLiteral(".pmp");
    // Names already taken get "-2", "-3", … until one is free, so earlier set-aside copies are not
    // overwritten.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = stem + QStringLiteral("-%1.pmp").arg(n);
    // Kept in its run folder when it cannot be moved: never deleted.
    if (!QFile::rename(copy.copyPath, target))
        return copy.copyPath;
    // Only the info and the lock are left, and these go with the folder.
    DiscardLeftCopy(copy);
    return target;
}

bool TRecoveryRun::Adopt(TLeftCopy &copy)
{
    if (!ensureFolder())
        return false;
    // QFile::rename does not overwrite, so this run's own copy and info are removed first.
    RemoveCopy();
    const QString info = m_folder + QLatin1Char('/') + kInfoName;
    // The info moves first. If either move fails, the info goes back, so the left folder again
    // holds both files.
    if (!QFile::rename(copy.folder + QLatin1Char('/') + kInfoName, info) ||
        !QFile::rename(copy.copyPath, CopyPath())) {
        QFile::rename(info, copy.folder + QLatin1Char('/') + kInfoName);
        return false;
    }
    DiscardLeftCopy(copy);
    return true;
}
