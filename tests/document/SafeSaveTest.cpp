/*
 * Checks that saving an album replaces its file so that a save killed or failing at any write
 * leaves either the old bytes or the new ones, never a mix, and leaves no partial file behind.
 * InterruptingDevice wraps the device that WriteFileSafely hands to the writer and either kills
 * the process or fails at its n-th write; the tests raise n until a save gets through. The fixture
 * first saves a small one-page album to disk as the old state, then renders a large album into
 * memory as the expected new bytes. Further tests cover the order of syncs, kept permissions and
 * owner, hard links, write-protected files, a full disk and a read-only folder.
 */
#include "document/AlbumFile.h"
#include "DocumentFixture.h"
#include "platform/Error.h"
#include "SmallDisk.h"

#include <cerrno>
#include <csignal>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Passes an album save through to the file until its n-th write, which then either kills the
// process (after the bytes reached the file) or fails like a full disk.
class InterruptingDevice : public QIODevice
{
public:
    enum Action { Kill, Fail };
    // The device must be opened before QIODevice lets anything write to it. Opening it unbuffered
    // means each write by the album writer reaches writeData as one call, so the write count
    // follows the writer's calls.
    InterruptingDevice(QIODevice &target, int at, Action action)
        : m_target(target), m_at(at), m_action(action)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    // It reports itself as random-access, with the target's size, so that the album writer can
    // seek in it as it would in the real file.
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_target.size(); }
    // Both positions move together, so a write after a seek lands at the same offset in the
    // target.
    bool seek(qint64 pos) override { return QIODevice::seek(pos) && m_target.seek(pos); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // Every call counts, starting at 1. With Fail, the n-th call returns -1 without touching the
    // target, and QIODevice::write passes that back to the writer as a failed write. With Kill,
    // the n-th call's bytes are written first, so the file really holds a partial album when the
    // process dies.
    qint64 writeData(const char *data, qint64 length) override
    {
        ++m_writes;
        if (m_writes == m_at && m_action == Fail)
            return -1;
        const qint64 written = m_target.write(data, length);
        if (m_writes == m_at && m_action == Kill) {
            // The bytes are pushed out of Qt's buffers before the kill. Otherwise the file could
            // hold less than was written, and the test would not cover a file that was cut off
            // after those bytes.
            m_target.waitForBytesWritten(-1);
            static_cast<QFileDevice &>(m_target).flush();
            // SIGKILL cannot be caught, so none of the save's own cleanup, sync or rename runs
            // after this point.
            raise(SIGKILL);
        }
        return written;
    }

private:
    QIODevice &m_target;
    int m_writes = 0;
    const int m_at;
    const Action m_action;
};

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    // A missing file reads as a marker text rather than an empty array, so it can never equal the
    // expected album bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Saves in a child process that is killed at its n-th write; returns whether the save completed.
bool saveInChildKilledAt(TFBDocument &document, const QString &path, int n)
{
    // The child runs the save and leaves through _exit, so it never returns into the test runner
    // or runs the parent's teardown. An exception thrown by the save gives exit code 3.
    const pid_t child = fork();
    if (child == 0) {
        try {
            WriteFileSafely(path, [&](QIODevice &device) {
                InterruptingDevice interrupting(device, n, InterruptingDevice::Kill);
                WriteAlbum(document, interrupting);
            });
        } catch (...) {
            _exit(3);
        }
        _exit(0);
    }
    EXPECT_GT(child, 0);
    int status = 0;
    QElapsedTimer timer;
    timer.start();
    // The parent polls every 2 ms. A child still running after 30 s is killed and reported, and
    // returning true ends the caller's loop.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (timer.elapsed() > 30000) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the saving child hung";
            return true;
        }
        QThread::msleep(2);
    }
    // Death by signal means the n-th write happened and the save did not complete. Any signal
    // other than SIGKILL, such as a crash, fails the test.
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        return false;
    }
    // A normal exit with code 0 means n lay past the save's last write, so the save finished.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return true;
}

} // namespace

class SafeSaveTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // The old album is a one-page document saved for real. Its bytes are what every
        // interrupted or failed save must leave in place.
        album = path(QStringLiteral("album.pmp"));
        TFBDocument old;
        old.Dokumentname = QStringLiteral("old album");
        old.Pages.add(std::make_unique<TFBPage>(&old));
        SaveAlbum(old, album);
        oldBytes = contentOf(album);

        // Five 400 x 300 noise pictures are added on page 2 so that the save takes many writes;
        // the test asserts more than 300 KiB. The expected new bytes come from writing the same
        // document into a memory buffer.
        fillRichAlbum(document);
        TFBPage &page = *document.Pages.at(2);
        for (int i = 0; i < 5; ++i) {
            auto *frame = static_cast<TFBPictureElement *>(
                page.Piclist.add(std::make_unique<TFBPictureElement>(&page)));
            frame->SetPictureFile(noisyJpeg(QStringLiteral("noise%1.jpg").arg(i), 400, 300, quint32(i)));
        }
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        WriteAlbum(document, buffer);
        newBytes = buffer.data();
    }

    // Files in the album's folder other than the album and the pictures.
    QStringList strayFiles() const
    {
        // Only names containing ".pmp" other than the album itself are kept. Pictures and other
        // files in the folder do not count as strays.
        QStringList files = QDir(QFileInfo(album).path()).entryList(QDir::Files);
        files.removeIf([](const QString &name) {
            return name == QLatin1String("album.pmp") || !name.contains(QLatin1String(".pmp"));
        });
        return files;
    }

    QString album;
    QByteArray oldBytes;
    QByteArray newBytes;
    TFBDocument document;
};

// Each n from 1 upward kills a fresh save at its n-th write. Every killed save must leave exactly
// the old bytes, the first save that completes must leave exactly the new bytes, and at least five
// kills show the save really spans several writes.
TEST_F(SafeSaveTest, AKilledSaveLeavesTheOldAlbumOrTheNewOne)
{
    ASSERT_NE(oldBytes, newBytes);
    ASSERT_GT(newBytes.size(), 300 * 1024);
    int kills = 0;
    for (int n = 1; n < 1000; ++n) {
        SCOPED_TRACE(n);
        const bool completed = saveInChildKilledAt(document, album, n);
        const QByteArray now = contentOf(album);
        if (completed) {
            EXPECT_EQ(now, newBytes);
            break;
        }
        ++kills;
        ASSERT_EQ(now, oldBytes);
        // A killed process cannot tidy up; its half-written file lies beside the album.
        for (const QString &stray : strayFiles())
            QFile::remove(QFileInfo(album).dir().filePath(stray));
    }
    RecordProperty("kills", kills);
    EXPECT_GE(kills, 5);
}

// Here the process survives the failed write, so WriteFileSafely must throw an EError with a
// message, keep the old album and remove its own partial file itself.
TEST_F(SafeSaveTest, AFailedWriteReportsTheErrorAndLeavesTheOldAlbum)
{
    int failures = 0;
    for (int n = 1; n < 1000; ++n) {
        SCOPED_TRACE(n);
        bool failed = false;
        try {
            WriteFileSafely(album, [&](QIODevice &device) {
                InterruptingDevice failing(device, n, InterruptingDevice::Fail);
                WriteAlbum(document, failing);
            });
        } catch (const EError &error) {
            failed = true;
            EXPECT_FALSE(error.message().isEmpty());
        }
        if (!failed) {
            EXPECT_EQ(contentOf(album), newBytes);
            break;
        }
        ++failures;
        ASSERT_EQ(contentOf(album), oldBytes);
        ASSERT_EQ(strayFiles(), QStringList());
    }
    RecordProperty("failures", failures);
    EXPECT_GE(failures, 5);
}

TEST_F(SafeSaveTest, AnAlbumThatCannotBeWrittenThereIsReported)
{
    // A path in a folder that does not exist and a path that names a folder both fail with EError
    // and leave no stray file. The later save to the real path then succeeds, and loading records
    // that path as the file name.
    EXPECT_THROW(SaveAlbum(document, path(QStringLiteral("no such folder/album.pmp"))), EError);
    EXPECT_THROW(SaveAlbum(document, QFileInfo(album).path()), EError);
    EXPECT_EQ(strayFiles(), QStringList());

    SaveAlbum(document, album);
    EXPECT_EQ(contentOf(album), newBytes);
    TFBDocument loaded;
    LoadAlbum(loaded, album);
    EXPECT_EQ(loaded.FileName, album);
    ExpectSameDocument(document, loaded);
}

TEST_F(SafeSaveTest, AnAlbumLoadedFromItsFileNeedsTheFileNoMore)
{
    SaveAlbum(document, album);
    TFBDocument loaded;
    LoadAlbum(loaded, album);
    // Pictures this large share the memory the file was read into.
    ASSERT_GT(pictures().Items.front()->Data.size(), 64 * 1024);

    // Another program writes over the file in place; saving over it again gives the same bytes.
    QFile file(album);
    // The file is truncated and filled with zeros of the same length. The following save must
    // still write the original bytes, and every picture must still decode, so the loaded document
    // holds its own copy of what it needs.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(newBytes.size(), '\0'));
    file.close();
    SaveAlbum(loaded, album);
    EXPECT_EQ(contentOf(album), newBytes);
    for (const auto &item : pictures().Items)
        EXPECT_FALSE(pictures().GetBitmap(item->RefIndex).isNull()) << item->FileName.toStdString();
}

namespace {
// A sync that records what it was asked to sync (a folder or a file) and fails like a failing
// disk at a chosen call.
struct SyncRecord {
    // One entry per sync call, true when the descriptor was a folder, so a test can check which
    // was synced and in what order.
    std::vector<bool> folders;
    size_t failAt = 0; // 1-based; 0: never
};
// It is global so that recordingSync, which receives only a descriptor, can reach it; each test
// resets it before use.
SyncRecord syncRecord;

// fstat tells a folder from a file. On the chosen call the function reports EIO without syncing
// anything; every other call does a real fsync.
int recordingSync(int descriptor)
{
    struct stat info {
    };
    fstat(descriptor, &info);
    syncRecord.folders.push_back(S_ISDIR(info.st_mode));
    if (syncRecord.folders.size() == syncRecord.failAt) {
        errno = EIO;
        return -1;
    }
    return fsync(descriptor);
}

// It returns WriteFileSafely's result, which is the warning text, or empty when there is none.
QString saveWithSync(TFBDocument &document, const QString &path)
{
    return WriteFileSafely(
        path, [&](QIODevice &device) { WriteAlbum(document, device); }, recordingSync);
}
} // namespace

TEST_F(SafeSaveTest, TheNewFileIsSyncedBeforeTheRenameAndItsFolderAfterAndAFailedSyncFailsTheSave)
{
    // failAt 1 fails the very first sync, which is the new file's sync before the rename. The save
    // must throw with the album path and the system's I/O error text, and keep the old album. A
    // clean save then records the file first and the folder second.
    syncRecord = {{}, 1};
    try {
        saveWithSync(document, album);
        ADD_FAILURE() << "a failed sync went unnoticed";
    } catch (const EError &error) {
        EXPECT_TRUE(error.message().contains(album)) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QStringLiteral("Ein-/Ausgabefehler")))
            << error.message().toStdString();
    }
    EXPECT_EQ(contentOf(album), oldBytes);
    EXPECT_EQ(strayFiles(), QStringList());

    syncRecord = {{}, 0};
    saveWithSync(document, album);
    EXPECT_EQ(syncRecord.folders, (std::vector<bool>{false, true}));
    EXPECT_EQ(contentOf(album), newBytes);
}

TEST_F(SafeSaveTest, TheSavedFileKeepsTheOldFilesPermissionsOwnerAndGroup)
{
    const QByteArray name = QFile::encodeName(album);
    // The old file gets mode 0640, and, when running as root, owner 1234 and group 5678. The new
    // file that replaces it must carry the same values.
    ASSERT_EQ(chmod(name.constData(), 0640), 0);
    // Only root may give a file away; anyone else checks the permission bits alone.
    const bool mayChown = geteuid() == 0;
    if (mayChown) {
        ASSERT_EQ(chown(name.constData(), 1234, 5678), 0);
    }
    SaveAlbum(document, album);
    EXPECT_EQ(contentOf(album), newBytes);
    struct stat info {
    };
    ASSERT_EQ(stat(name.constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    if (mayChown) {
        EXPECT_EQ(info.st_uid, 1234u);
        EXPECT_EQ(info.st_gid, 5678u);
    }

    // A new file gets the usual permissions of a new file.
    const QString fresh = path(QStringLiteral("fresh.pmp"));
    // With umask 022 a new file gets 0666 & ~022 = 0644. The old mask is restored right away so
    // other tests are unaffected.
    const mode_t mask = umask(022);
    SaveAlbum(document, fresh);
    umask(mask);
    ASSERT_EQ(stat(QFile::encodeName(fresh).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(SafeSaveTest, AFailedSyncOfTheFolderAfterTheRenameLeavesTheAlbumSavedWithAWarning)
{
    // failAt 2 fails the folder sync, which comes after the rename. The album already holds the
    // new bytes, so the save returns a warning naming the album and the error instead of throwing.
    // A clean save afterwards returns an empty warning.
    syncRecord = {{}, 2};
    const QString warning = saveWithSync(document, album);
    EXPECT_EQ(syncRecord.folders, (std::vector<bool>{false, true}));
    EXPECT_EQ(contentOf(album), newBytes);
    EXPECT_TRUE(warning.contains(album)) << warning.toStdString();
    EXPECT_TRUE(warning.contains(QStringLiteral("Ein-/Ausgabefehler"))) << warning.toStdString();

    syncRecord = {{}, 0};
    EXPECT_EQ(saveWithSync(document, album), QString());
}

TEST_F(SafeSaveTest, AFullDiskIsReportedAndLeavesTheOldAlbum)
{
    const QString folder = path(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // TSmallDisk provides a small file system mounted at the folder, and the test is skipped where
    // it cannot be mounted. Filling it makes the save run out of space; afterwards only the old
    // album and the filler file may be in the folder.
    const TSmallDisk disk(folder);
    if (!disk.IsMounted())
        GTEST_SKIP() << "mounting a small file system takes the right to administer the system";
    const QString onDisk = folder + QStringLiteral("/album.pmp");
    ASSERT_TRUE(QFile::copy(album, onDisk));
    disk.Fill();
    try {
        SaveAlbum(document, onDisk);
        ADD_FAILURE() << "saving on a full disk went unnoticed";
    } catch (const EError &error) {
        EXPECT_TRUE(error.message().contains(onDisk)) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QStringLiteral("Der Datenträger ist voll"))) << error.message().toStdString();
    }
    EXPECT_EQ(contentOf(onDisk), oldBytes);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{QStringLiteral("album.pmp"), QStringLiteral("filler")}));
}

// A file with a second name is written in place, so that both names show the new album.
TEST_F(SafeSaveTest, AHardLinkedAlbumKeepsItsLink)
{
    const QString other = path(QStringLiteral("other name.pmp"));
    // A second name for the same file is made with link(2). Saving must keep the inode and a link
    // count of 2, so both names show the new bytes.
    ASSERT_EQ(::link(QFile::encodeName(album).constData(), QFile::encodeName(other).constData()), 0);
    struct stat before {
    };
    ASSERT_EQ(stat(QFile::encodeName(album).constData(), &before), 0);
    SaveAlbum(document, album);
    EXPECT_EQ(contentOf(album), newBytes);
    EXPECT_EQ(contentOf(other), newBytes);
    struct stat after {
    };
    ASSERT_EQ(stat(QFile::encodeName(album).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(strayFiles(), QStringList{QStringLiteral("other name.pmp")});
}

// As editors do: a file nobody may write to is replaced only when the user says so, and keeps
// its permissions.
TEST_F(SafeSaveTest, AWriteProtectedAlbumIsReplacedOnlyWhenAsked)
{
    const QByteArray name = QFile::encodeName(album);
    // With mode 0444, a plain save must throw EWriteProtected, whose message names the file and
    // says it is write-protected, and must change nothing. TWriteProtection::Replace then replaces
    // the file and keeps mode 0444.
    ASSERT_EQ(chmod(name.constData(), 0444), 0);
    try {
        SaveAlbum(document, album);
        ADD_FAILURE() << "a write-protected album was replaced unasked";
    } catch (const EWriteProtected &error) {
        EXPECT_TRUE(error.message().contains(album)) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QStringLiteral("schreibgeschützt"))) << error.message().toStdString();
    }
    EXPECT_EQ(contentOf(album), oldBytes);
    EXPECT_EQ(strayFiles(), QStringList());

    SaveAlbum(document, album, TWriteProtection::Replace);
    EXPECT_EQ(contentOf(album), newBytes);
    struct stat info {
    };
    ASSERT_EQ(stat(name.constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0444u);
}

namespace {
// Runs the save in a child process as an ordinary user (the superuser may write in any folder);
// returns the child's exit code: 0 saved, 1 an EError, with its message in message.
int saveAsOrdinaryUser(TFBDocument &document, const QString &path, QString &message)
{
    // The child writes its error message into the pipe. The parent reads until end of file, which
    // comes once the child has exited and the parent has closed its own write end.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        // The group is dropped before the user, because after setuid the process may no longer
        // change its group. If either call fails, the child exits with 3.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        try {
            SaveAlbum(document, path);
        } catch (const EError &error) {
            const QByteArray text = error.message().toUtf8();
            [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], text.constData(), size_t(text.size()));
            _exit(1);
        }
        _exit(0);
    }
    ::close(pipeEnds[1]);
    QByteArray text;
    char buffer[512];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, got);
    ::close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    message = QString::fromUtf8(text);
    // A child that did not exit normally gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

// A writable album in a folder closed to us is written in place after a complete copy elsewhere;
// a new file there is refused with the folder as the reason.
TEST_F(SafeSaveTest, AWritableAlbumInAReadOnlyFolderIsSavedInPlace)
{
    // The temporary folder is opened to everyone so that the unprivileged child can reach the
    // folder inside it.
    QTemporaryDir open;
    ASSERT_EQ(chmod(QFile::encodeName(open.path()).constData(), 0777), 0);
    const QString folder = open.filePath(QStringLiteral("closed"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString inside = folder + QStringLiteral("/album.pmp");
    ASSERT_TRUE(QFile::copy(album, inside));
    // The album is writable by anyone, but folder mode 0555 forbids new files there. The save must
    // therefore write in place, which the unchanged inode shows, while a new file in the folder is
    // refused with the folder as the reason.
    ASSERT_EQ(chmod(QFile::encodeName(inside).constData(), 0666), 0);
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0555), 0);
    struct stat before {
    };
    ASSERT_EQ(stat(QFile::encodeName(inside).constData(), &before), 0);

    QString message;
    EXPECT_EQ(saveAsOrdinaryUser(document, inside, message), 0) << message.toStdString();
    EXPECT_EQ(contentOf(inside), newBytes);
    struct stat after {
    };
    ASSERT_EQ(stat(QFile::encodeName(inside).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);

    const QString fresh = folder + QStringLiteral("/fresh.pmp");
    EXPECT_EQ(saveAsOrdinaryUser(document, fresh, message), 1);
    EXPECT_TRUE(message.contains(fresh)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("In den Ordner \"%1\" darf nicht geschrieben werden").arg(folder)))
        << message.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("album.pmp")});
    // Write permission is given back to the folder so that QTemporaryDir can remove it.
    chmod(QFile::encodeName(folder).constData(), 0755);
}
