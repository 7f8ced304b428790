/*
 * Wraps QLockFile for one album: the constructor fixes the lock's path, TryLock tries once and
 * maps failures onto Result, and CurrentHolder reads the holder; TFileStamp records modification
 * time and size.
 */
#include "document/AlbumLock.h"

#include <QFileInfo>
#include <QLockFile>

TAlbumLock::TAlbumLock(const QString &albumPath) : m_lock(std::make_unique<QLockFile>(LockPathFor(albumPath)))
{
    // Never stale by age: an album may stay open for days.
    m_lock->setStaleLockTime(0);
}

TAlbumLock::~TAlbumLock() = default;

QString TAlbumLock::LockPathFor(const QString &albumPath)
{
    const QFileInfo album(albumPath);
    // For example, "/albums/trip.alb" gives "/albums/.trip.alb.lock".
    return album.absolutePath() + QStringLiteral("/.") + album.fileName() + QStringLiteral(".lock");
}

TAlbumLock::Result TAlbumLock::TryLock()
{
    // A timeout of 0 means one attempt without waiting.
    if (m_lock->tryLock(0))
        return Locked;
    switch (m_lock->error()) {
    case QLockFile::LockFailedError:
        return HeldByOther;
    case QLockFile::PermissionError:
        return NotPossible;
    default:
        return Failed;
    }
}

TAlbumLock::Holder TAlbumLock::CurrentHolder() const
{
    Holder holder;
    m_lock->getLockInfo(&holder.pid, &holder.host, &holder.program);
    return holder;
}

TFileStamp TFileStamp::Of(const QString &path)
{
    const QFileInfo file(path);
    // A missing file gives the default stamp, with a null date and size -1.
    if (!file.exists())
        return {};
    return {file.lastModified(), file.size()};
}
