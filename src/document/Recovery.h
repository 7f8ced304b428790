#pragma once

#include <memory>
#include <QDateTime>
#include <QString>
#include <vector>

class QLockFile;
struct TAlbumSnapshot;
struct TLeftCopy;

// Recovery copies of albums with unsaved changes, so that a crash, a kill or a power cut costs no
// more than the time since the last copy. They live in the program's state folder
// (RecoveryFolder()); every run of the program keeps a folder of its own there, held by a lock
// file for as long as the run lives. A run folder whose lock can be taken belongs to a run that
// did not end cleanly, and its copy is left for the next start to offer (FindLeftCopies).
//
// A run folder holds "album.pmp", the copy (written beside and renamed, like every album file),
// and "album.info", written after the copy: the copy's size and the album's own path (empty for
// an untitled album). A copy whose size differs from its info was cut short or replaced halfway.

// "$XDG_STATE_HOME/Brevoni/Brevoni DazivEvud/recovery" ($XDG_STATE_HOME defaults to ~/.local/state).
QString RecoveryFolder();

// The recovery folder of this run. Not copyable; destroying it (a clean end) removes the folder
// with its copy. WriteCopy may run on a worker thread while the owner's thread waits for it or
// does not touch the run; the other operations belong to the owner's thread.
class TRecoveryRun
{
public:
    explicit TRecoveryRun(const QString &root = RecoveryFolder());
    ~TRecoveryRun();
    TRecoveryRun(const TRecoveryRun &) = delete;
    TRecoveryRun &operator=(const TRecoveryRun &) = delete;

    // Writes the copy safely, then its info. Throws an EError (folder not writable, disk full);
    // the previous copy then stays as it was.
    void WriteCopy(const TAlbumSnapshot &snapshot, const QString &albumPath);
    // Makes a left copy (just restored) this run's copy, with its info; its old folder goes.
    // False when it cannot be moved (it then stays where it was).
    bool Adopt(TLeftCopy &copy);
    // The copy goes (the album was saved, or closed without saving).
    void RemoveCopy() const;
    bool HasCopy() const;
    QString CopyPath() const;
    const QString &Folder() const { return m_folder; }

private:
    bool ensureFolder();

    QString m_root;
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
};

// A copy left behind by a run that ended without cleaning up. Holds that run's lock, so no other
// copy of the program takes it meanwhile; dropping it without Discard or SetAside releases the lock
// and leaves the copy for the next start.
struct TLeftCopy {
    TLeftCopy();
    ~TLeftCopy();
    TLeftCopy(TLeftCopy &&) noexcept;
    TLeftCopy &operator=(TLeftCopy &&) noexcept;

    QString folder;
    QString copyPath;
    QString albumPath; // empty for an untitled album
    QDateTime written;
    // The copy is complete: its size matches its info and its records run to the end.
    bool whole = false;
    std::unique_ptr<QLockFile> lock;
};

// The copies of ended runs under root, oldest first. Live runs (another copy of the program that
// is still running) are passed over; folders of ended runs without a copy are removed.
std::vector<TLeftCopy> FindLeftCopies(const QString &root = RecoveryFolder());

// Deletes the copy and its run folder.
void DiscardLeftCopy(TLeftCopy &copy);
// Moves a copy that cannot be used to root/damaged/ (never deletes it) and removes its run folder.
// Returns the copy's new path.
QString SetLeftCopyAside(TLeftCopy &copy, const QString &root = RecoveryFolder());
