#pragma once

#include <memory>
#include <QDateTime>
#include <QString>

class QLockFile;

// Who has an album open: a lock file beside it (".NAME.lock", holding the process id, the program
// and the host), so that a second copy of the program, on this machine or through a shared
// folder on another, notices before both edit the album. A lock left by a process on this machine
// that is gone is taken over; a lock of another host counts as long as it is there.
class TAlbumLock
{
public:
    explicit TAlbumLock(const QString &albumPath);
    ~TAlbumLock(); // releases the lock
    TAlbumLock(const TAlbumLock &) = delete;
    TAlbumLock &operator=(const TAlbumLock &) = delete;

    enum Result {
        Locked,
        HeldByOther,
        NotPossible, // a folder we may not write to: no lock, no warning
        Failed       // the lock file could not be written (a full disk)
    };
    Result TryLock();

    // Who holds the lock (after HeldByOther).
    struct Holder {
        qint64 pid = 0;
        QString host;
        QString program;
    };
    Holder CurrentHolder() const;

    static QString LockPathFor(const QString &albumPath);

private:
    std::unique_ptr<QLockFile> m_lock;
};

// The state of a file on disk when it was opened or saved, to notice at the next save that another
// program (or a sync tool) changed it meanwhile.
struct TFileStamp {
    QDateTime modified;
    qint64 size = -1;

    static TFileStamp Of(const QString &path);
    friend bool operator==(const TFileStamp &, const TFileStamp &) = default;
};
