/*
 * Exercises the main window's file-level desktop behaviour through its public commands: the
 * recent-albums list and menu, the desktop's recently-used file, autosave recovery copies, album
 * locks between program copies, changes on disk noticed at save, and the desktop entries written
 * for the user. Each fixture test builds a fresh TMaster over a cleared recent list and recovery
 * folder, then answers every modal dialog in advance through ModalAnswers callbacks and checks the
 * order of the dialogs seen. Autosave checks always pair SaveNow with WaitForWriter so the copy is
 * finished before it is inspected. Recovery tests fake a crashed run by leaving a run folder whose
 * lock names a process that has already exited.
 */
#include "document/AlbumFile.h"
#include "document/AlbumJson.h"
#include "document/AlbumLock.h"
#include "document/AlbumSnapshot.h"
#include "document/Recovery.h"
#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "localization/ZQRegistry.h"
#include "ModalAnswers.h"
#include "workspace/window/Autosave.h"
#include "workspace/window/DesktopIntegration.h"
#include "workspace/window/MainActions.h"
#include "workspace/window/Mainform.h"
#include "workspace/window/RecentAlbums.h"

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file compares
// equal to empty content.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds an answer that clicks the first button whose text matches exactly; with no match the
// modal is rejected, so a renamed button makes the dialog close as cancelled rather than hang the
// test.
ModalAnswers::Answer clickButton(const QString &text)
{
    return [text](QWidget *modal) {
        for (QAbstractButton *button : modal->findChildren<QAbstractButton *>())
            if (button->text() == text) {
                button->click();
                return;
            }
        // Queued, so the reject runs from the modal's event loop after this callback has returned.
        QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
    };
}

// Clicks a standard button of a QMessageBox; the modal must be a message box offering that button,
// or the call dereferences null.
ModalAnswers::Answer press(QMessageBox::StandardButton which)
{
    return [which](QWidget *modal) { qobject_cast<QMessageBox *>(modal)->button(which)->click(); };
}

// The main window on the start document, with a folder for albums and an empty recent list.
class DesktopTest : public ::testing::Test
{
protected:
    // Runs before SetUp, so the window built there reads an empty recent list and finds no left
    // recovery copies from earlier tests.
    DesktopTest()
    {
        // Clears every slot File1..FilekRecentAlbums in the Recent group, one key per slot.
        for (int i = 1; i <= kRecentAlbums; ++i)
            Settings().DeleteValue(QStringLiteral("Recent"), QStringLiteral("File%1").arg(i));
        QDir(RecoveryFolder()).removeRecursively();
    }
    void SetUp() override
    {
        window = std::make_unique<TMaster>();
        window->show();
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    // Writes a fresh album of document type 31 with the given page count and returns its full
    // path; a second call with the same name overwrites the file.
    QString makeAlbum(const QString &name, int pages = 24) const
    {
        TFBDocument album;
        SetupDocument(album, 31, pages);
        SaveAlbum(album, path(name));
        return path(name);
    }
    TFBDocument &document() const { return window->Document(); }
    void clickToolButton(QAction *action) const
    {
        QTest::mouseClick(window->Actions()->ToolBar->widgetForAction(action), Qt::LeftButton);
    }
    // Sums text elements over all pages; used to compare the window's document, a recovery copy
    // and a restored album.
    int textElements(const TFBDocument &album) const
    {
        int count = 0;
        for (const TFBPage *page : album.Pages)
            count += page->Elementlist.count();
        return count;
    }

    // The run folder of an ended run holding a copy of the album (as a crash leaves it).
    QString leaveCopyOfEndedRun(TFBDocument &album, const QString &albumPath)
    {
        // A fixed folder name inside the recovery folder, so the tests can check later that
        // recovery or discard removed it.
        const QString folder = RecoveryFolder() + QStringLiteral("/run-ended");
        {
            // The scope ends the run object before the lock file is written, so only the copied
            // files and the hand-made lock describe the ended run.
            TRecoveryRun run(RecoveryFolder());
            run.WriteCopy(CaptureAlbum(album), albumPath);
            QDir().mkpath(folder);
            // Copies exactly the album copy and its info file out of the live run's folder into
            // the ended run's folder.
            for (const QString &file : {QStringLiteral("album.pmp"), QStringLiteral("album.info")})
                QFile::copy(run.Folder() + QLatin1Char('/') + file, folder + QLatin1Char('/') + file);
        }
        // Runs a process that exits at once and waits for it, so its pid names no running process
        // when the lock is read.
        QProcess ended;
        ended.start(QStringLiteral("true"), {});
        ended.waitForStarted();
        const qint64 pid = ended.processId();
        ended.waitForFinished();
        QFile lock(folder + QStringLiteral("/run.lock"));
        EXPECT_TRUE(lock.open(QIODevice::WriteOnly));
        // Lock lines: the pid, a fixed tag line, and this machine's host name, so the lock looks
        // like one left on this machine by an ended process.
        lock.write(QByteArray::number(pid) + "\ndazivevud\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        return folder;
    }

    QTemporaryDir dir;
    std::unique_ptr<TMaster> window;
    ModalAnswers answers;
};

} // namespace

// Ten albums of two pages each are opened in order; the list keeps only the newest kRecentAlbums
// entries.
TEST_F(DesktopTest, RecentAlbumsKeepTheLastEightNewestFirstAndGreyOutMissingOnes)
{
    QStringList albums;
    for (int i = 0; i < 10; ++i)
        albums.append(makeAlbum(QStringLiteral("a%1.pmp").arg(i), 2));
    for (const QString &album : albums)
        window->OpenAlbum(album);
    // After the loop the list is a9, a8 … a2; reopening a4 moves it to the front and a2 stays
    // last: a4, a9, a8, a7, a6, a5, a3, a2.
    window->OpenAlbum(albums[4]); // listed already: moves up

    const QStringList expected{albums[4], albums[9], albums[8], albums[7],
                               albums[6], albums[5], albums[3], albums[2]};
    EXPECT_EQ(RecentAlbums(), expected);

    // Deleting a9's neighbour a8 from disk makes its entry, the third, the only one expected to be
    // disabled.
    QFile::remove(albums[8]);
    QMenu *menu = window->RecentMenu();
    // The menu rebuilds its entries when it is about to show, so the signal is emitted by hand to
    // make it read the list and the files now.
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), kRecentAlbums);
    for (int i = 0; i < kRecentAlbums; ++i) {
        EXPECT_TRUE(menu->actions()[i]->text().endsWith(QFileInfo(expected[i]).fileName()));
        EXPECT_EQ(menu->actions()[i]->isEnabled(), expected[i] != albums[8]) << i;
    }
    // Entry 1 is a9; triggering it opens that album and moves it to the front of the list.
    menu->actions()[1]->trigger();
    EXPECT_EQ(document().FileName, albums[9]);
    EXPECT_EQ(RecentAlbums().first(), albums[9]);
}

TEST_F(DesktopTest, TheRecentMenuIsDisabledWhileTheListIsEmpty)
{
    // With no recent entries the whole submenu is disabled; the first Save as both fills the list
    // and enables it.
    EXPECT_FALSE(window->RecentMenu()->menuAction()->isEnabled());
    answers.add(chooseFile(path(QStringLiteral("neu.pmp"))));
    window->SaveAlbumAs();
    EXPECT_TRUE(window->RecentMenu()->menuAction()->isEnabled());
    EXPECT_EQ(RecentAlbums(), QStringList{path(QStringLiteral("neu.pmp"))});
}

// The desktop's list gets our album and keeps what other programs put there.
TEST(RecentlyUsedTest, AddsTheAlbumAndKeepsOtherEntries)
{
    // Works on a private xbel file in a temporary folder, so the user's real recently-used list is
    // never touched.
    QTemporaryDir dir;
    const QString xbel = dir.filePath(QStringLiteral("recently-used.xbel"));
    QFile file(xbel);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A minimal xbel holding one bookmark of another program, which must survive our writes.
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\" "
               "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
               "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "<bookmark href=\"file:///home/u/brief.odt\" added=\"2026-01-01T00:00:00Z\"/>\n</xbel>\n");
    file.close();

    const QString album = dir.filePath(QStringLiteral("Ferien 2026.pmp"));
    ASSERT_TRUE(AddToRecentlyUsed(xbel, album, QStringLiteral("application/x-dazivevud-album")));
    // The second add of the same album must update the existing bookmark, giving one entry with
    // count 2 instead of a duplicate.
    ASSERT_TRUE(AddToRecentlyUsed(xbel, album, QStringLiteral("application/x-dazivevud-album")));
    const QString text = QString::fromUtf8(contentOf(xbel));
    EXPECT_TRUE(text.contains(QStringLiteral("file:///home/u/brief.odt")));
    // The space in the file name appears percent-encoded in the bookmark's href.
    EXPECT_EQ(text.count(QStringLiteral("Ferien%202026.pmp")), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("type=\"application/x-dazivevud-album\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("count=\"2\"")));

    // An unparsable xbel must make the add fail and leave the file byte for byte as it was.
    QFile broken(xbel);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<xbel><bookmark");
    broken.close();
    EXPECT_FALSE(AddToRecentlyUsed(xbel, album, QStringLiteral("application/x-dazivevud-album")));
    EXPECT_EQ(contentOf(xbel), QByteArray("<xbel><bookmark"));
}

// A copy is written while the album has unsaved changes, never over the album and without
// changing its modified state; saving removes it.
TEST_F(DesktopTest, AutosaveWritesARecoveryCopyAndSavingRemovesIt)
{
    const QString album = makeAlbum(QStringLiteral("album.pmp"));
    window->OpenAlbum(album);
    const QByteArray onDisk = contentOf(album);
    window->Autosave().SaveNow();
    window->Autosave().WaitForWriter();
    // The album was just opened, so there is nothing unsaved and no copy is written.
    EXPECT_FALSE(window->Autosave().Run().HasCopy()); // nothing unsaved yet

    // Inserting a text through the toolbar makes the document modified.
    clickToolButton(window->Actions()->tbText);
    ASSERT_TRUE(document().Modified);
    window->Autosave().SaveNow();
    window->Autosave().WaitForWriter();
    ASSERT_TRUE(window->Autosave().Run().HasCopy());
    EXPECT_TRUE(document().Modified);
    // The autosave writes only into its run's folder; the album file keeps the bytes read right
    // after opening.
    EXPECT_EQ(contentOf(album), onDisk);
    {
        const int expected = textElements(document());
        TFBDocument copy;
        // The copy must load as an album with the same number of text elements as the window's
        // document.
        LoadAlbum(copy, window->Autosave().Run().CopyPath());
        EXPECT_EQ(textElements(copy), expected);
    }

    window->Actions()->mnuSpeichern->trigger();
    EXPECT_FALSE(document().Modified);
    EXPECT_FALSE(window->Autosave().Run().HasCopy());

    // Closing without saving drops the changes and their copy.
    clickToolButton(window->Actions()->tbText);
    window->Autosave().SaveNow();
    window->Autosave().WaitForWriter();
    ASSERT_TRUE(window->Autosave().Run().HasCopy());
    // The prompt at close is answered No, which drops the changes; the copy must go with them.
    answers.add(press(QMessageBox::No));
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->Autosave().Run().HasCopy());
}

TEST_F(DesktopTest, AFailingAutosaveIsReportedOnceAndEditingGoesOn)
{
    // Keeps the real XDG_STATE_HOME so it can be restored right after the window is built.
    const QByteArray state = qgetenv("XDG_STATE_HOME");
    // A plain file named state stands where the state folder would need to be created, so recovery
    // files cannot be written under it.
    QFile blocker(path(QStringLiteral("state")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_STATE_HOME", path(QStringLiteral("state")).toUtf8());
    // The window from SetUp is dropped first, so the new one reads the changed environment when it
    // sets up its autosave.
    window.reset();
    window = std::make_unique<TMaster>();
    qputenv("XDG_STATE_HOME", state);
    window->show();
    // Counts failed signals from the new window's autosave; the spy must be made after the window
    // is rebuilt.
    QSignalSpy failures(&window->Autosave(), &TAutosave::failed);

    clickToolButton(window->Actions()->tbText);
    window->Autosave().SaveNow();
    window->Autosave().WaitForWriter();
    EXPECT_TRUE(window->statusBar()->currentMessage().startsWith(
        QStringLiteral("Automatische Sicherung fehlgeschlagen")));
    // A second failing autosave must not emit failed again.
    clickToolButton(window->Actions()->tbText);
    window->Autosave().SaveNow();
    window->Autosave().WaitForWriter();
    EXPECT_EQ(failures.count(), 1);
    // Both inserted texts are still in the document and it stays modified: failing autosaves do
    // not undo or block editing.
    EXPECT_EQ(textElements(document()), 2);
    EXPECT_TRUE(document().Modified);
}

// A second copy of the program is warned and may open the album read-only; its Save then asks
// for another file.
TEST_F(DesktopTest, AnAlbumOpenElsewhereIsOpenedReadOnlyOnRequest)
{
    const QString album = makeAlbum(QStringLiteral("album.pmp"));
    // Holds the album's lock as another program copy would, before the window tries to open it.
    TAlbumLock other(album);
    ASSERT_EQ(other.TryLock(), TAlbumLock::Locked);

    // The warning is cancelled: nothing is opened and the start document with no file name stays.
    answers.add(press(QMessageBox::Cancel));
    window->OpenAlbum(album);
    EXPECT_TRUE(document().FileName.isEmpty());

    answers.add(clickButton(QStringLiteral("Schreibgeschützt öffnen")));
    window->OpenAlbum(album);
    EXPECT_EQ(document().FileName, album);
    EXPECT_TRUE(window->IsReadOnly());
    const QByteArray onDisk = contentOf(album);

    document().Modified = true;
    answers.add(chooseFile(path(QStringLiteral("kopie.pmp"))));
    // A save from a read-only album goes through a file dialog, answered with kopie.pmp, and never
    // writes the locked album.
    EXPECT_TRUE(window->SaveAlbum());
    EXPECT_EQ(contentOf(album), onDisk);
    EXPECT_EQ(document().FileName, path(QStringLiteral("kopie.pmp")));
    EXPECT_FALSE(window->IsReadOnly());
    // Three modals in order: the two lock warnings and the save dialog.
    EXPECT_EQ(answers.seen(), (QStringList{QStringLiteral("QMessageBox"), QStringLiteral("QMessageBox"),
                                           QStringLiteral("QFileDialog")}));

    // Nor does a save under another name write over the album the other copy has open.
    document().FileName = album;
    answers.add([](QWidget *modal) { qobject_cast<QMessageBox *>(modal)->accept(); });
    // The accepted warning ends the save with false and the album's bytes unchanged; a fourth
    // modal was seen.
    EXPECT_FALSE(window->SaveAlbum());
    EXPECT_EQ(contentOf(album), onDisk);
    EXPECT_EQ(answers.seen().size(), 4);
}

TEST_F(DesktopTest, AnAlbumOpenHereIsLockedForOthers)
{
    const QString album = makeAlbum(QStringLiteral("album.pmp"));
    window->OpenAlbum(album);
    TAlbumLock other(album);
    // The open album holds the lock, and the holder it reports is this process.
    EXPECT_EQ(other.TryLock(), TAlbumLock::HeldByOther);
    EXPECT_EQ(other.CurrentHolder().pid, QCoreApplication::applicationPid());
    window->NewAlbum(); // the wizard is cancelled: the album stays open
    EXPECT_EQ(other.TryLock(), TAlbumLock::HeldByOther);
}

// Saving over an album that another program changed since it was opened asks first.
TEST_F(DesktopTest, AChangeOnDiskSinceOpeningIsNoticedAtSave)
{
    // Opens the album, marks it modified, then rewrites the file from outside with only ten pages.
    const QString album = makeAlbum(QStringLiteral("album.pmp"));
    window->OpenAlbum(album);
    document().Modified = true;
    QTest::qWait(1100); // file times of some file systems count whole seconds
    makeAlbum(QStringLiteral("album.pmp"), 10);
    const QByteArray theirs = contentOf(album);

    // Answering No to the warning keeps the other program's file and leaves the changes unsaved.
    answers.add(press(QMessageBox::No));
    EXPECT_FALSE(window->SaveAlbum());
    EXPECT_EQ(contentOf(album), theirs);
    EXPECT_TRUE(document().Modified);

    answers.add(press(QMessageBox::Yes));
    EXPECT_TRUE(window->SaveAlbum());
    EXPECT_NE(contentOf(album), theirs);
    // A third answer is queued but must stay unused; only two modals are seen in all.
    answers.add(press(QMessageBox::Yes)); // not asked again: the file is ours now
    EXPECT_TRUE(window->SaveAlbum());
    EXPECT_EQ(answers.seen().size(), 2);
}

TEST_F(DesktopTest, RestoringALeftCopyGivesTheUnsavedAlbumUnderItsOwnName)
{
    const QString album = makeAlbum(QStringLiteral("album.pmp"));
    window->OpenAlbum(album);
    clickToolButton(window->Actions()->tbText);
    // The JSON of the edited album is kept to compare with the restored and the saved album.
    const QJsonObject edited = AlbumToJson(document(), TBildmanager::Instance());
    // The ended run's copy holds the edited album under its own path, as a crash would leave it.
    const QString folder = leaveCopyOfEndedRun(document(), album);
    // Rebuilding the window stands for the next start of the program, which then finds the left
    // copy.
    window.reset();
    window = std::make_unique<TMaster>();
    window->show();

    answers.add(clickButton(QStringLiteral("Wiederherstellen")));
    EXPECT_TRUE(window->OfferRecovery());
    EXPECT_EQ(document().FileName, album);
    EXPECT_TRUE(document().Modified);
    // One text element: the one inserted before the copy was left.
    EXPECT_EQ(textElements(document()), 1);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brevoni DazivEvud - album.pmp[*]"));
    EXPECT_TRUE(window->isWindowModified()) << "a restored album is not saved yet";
    // Restoring removes the ended run's folder, and the restored, unsaved album gets a copy in the
    // new run at once.
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(window->Autosave().Run().HasCopy());

    EXPECT_EQ(AlbumToJson(document(), TBildmanager::Instance()), edited);

    // Saving writes to the original album path and removes the new run's copy; the saved album
    // matches the edited JSON.
    EXPECT_TRUE(window->SaveAlbum());
    EXPECT_FALSE(window->Autosave().Run().HasCopy());
    TFBDocument saved;
    LoadAlbum(saved, album);
    EXPECT_EQ(AlbumToJson(saved, TBildmanager::Instance()), edited);
}

TEST_F(DesktopTest, ADamagedLeftCopyIsReportedAndSetAsideNotOffered)
{
    const QString album = makeAlbum(QStringLiteral("album.pmp"));
    const QString folder = leaveCopyOfEndedRun(document(), album);
    const QByteArray whole = contentOf(folder + QStringLiteral("/album.pmp"));
    QFile copy(folder + QStringLiteral("/album.pmp"));
    // Cuts the left copy to half its size so it cannot be loaded.
    ASSERT_TRUE(copy.resize(whole.size() / 2));

    // The report of the damaged copy is accepted; no offer to restore follows.
    answers.add([](QWidget *modal) { qobject_cast<QMessageBox *>(modal)->accept(); });
    EXPECT_FALSE(window->OfferRecovery());
    ASSERT_EQ(answers.seen(), QStringList{QStringLiteral("QMessageBox")});
    // The damaged copy is moved to the damaged folder as exactly one file with the cut bytes, not
    // deleted.
    const QStringList aside = QDir(RecoveryFolder() + QStringLiteral("/damaged")).entryList(QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(contentOf(RecoveryFolder() + QStringLiteral("/damaged/") + aside[0]),
              whole.left(whole.size() / 2));
    EXPECT_TRUE(document().FileName.isEmpty());
}

TEST_F(DesktopTest, DiscardingALeftCopyDeletesIt)
{
    // An empty album path: the left copy is of an album never saved under a name.
    const QString folder = leaveCopyOfEndedRun(document(), QString());
    answers.add(clickButton(QStringLiteral("Verwerfen")));
    EXPECT_FALSE(window->OfferRecovery());
    EXPECT_FALSE(QFileInfo::exists(folder));
    // After discarding, no left copies are found anywhere in the recovery folder.
    EXPECT_TRUE(FindLeftCopies().empty());
}

// At its first start the program registers its thumbnailer for the user, naming the tool by path.
TEST_F(DesktopTest, TheThumbnailerIsRegisteredForTheUser)
{
    // The entry must already exist after the window is built; the test writes nothing itself.
    const QString entry = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                          QStringLiteral("/thumbnailers/dazivevud.thumbnailer");
    const QString text = QString::fromUtf8(contentOf(entry));
    EXPECT_TRUE(text.contains(QStringLiteral("MimeType=application/x-dazivevud-album;")));
    EXPECT_TRUE(text.contains(QStringLiteral(" thumbnail %i %o --size %s")));
    // The Exec line quotes the tool path given to ThumbnailerEntryText and passes it the
    // thumbnailer's input, output and size placeholders.
    EXPECT_TRUE(ThumbnailerEntryText(QStringLiteral("/opt/dz/dazivevud-tool"))
                    .contains(QStringLiteral("Exec=\"/opt/dz/dazivevud-tool\" thumbnail %i %o --size %s")));
}

// The entries the program writes for the user follow its path, and give way to installed ones:
// a stale entry under the installed name would hide the installed program from menus.
TEST(DesktopRegistrationTest, OwnEntriesFollowTheProgramAndGiveWayToInstalledOnes)
{
    QTemporaryDir dir;
    // User data folder first, then the list of system data folders, all inside the temporary
    // folder.
    const TDesktopFolders folders{dir.filePath(QStringLiteral("user")), {dir.filePath(QStringLiteral("system"))}};
    const QString entry = folders.user + QStringLiteral("/applications/dazivevud.desktop");
    const QString mime = folders.user + QStringLiteral("/mime/packages/dazivevud.xml");

    // The first registration writes the program's desktop entry, its MIME package and a scalable
    // icon into the user folder.
    RegisterAlbumFileType(folders, QStringLiteral("/opt/old/dazivevud"));
    EXPECT_TRUE(contentOf(entry).contains("Exec=\"/opt/old/dazivevud\" %f"));
    EXPECT_TRUE(contentOf(mime).contains("ZQ DataFile"));
    EXPECT_TRUE(QFile::exists(folders.user + QStringLiteral("/icons/hicolor/scalable/apps/dazivevud.svg")));

    // Registering again from another path rewrites the entry's Exec to the new path.
    RegisterAlbumFileType(folders, QStringLiteral("/opt/new/dazivevud"));
    EXPECT_TRUE(contentOf(entry).contains("Exec=\"/opt/new/dazivevud\" %f")) << "moved: the entry follows";

    // An empty file under the same name in a system folder stands for an installed entry.
    ASSERT_TRUE(QDir().mkpath(folders.system.first() + QStringLiteral("/applications")));
    QFile installed(folders.system.first() + QStringLiteral("/applications/dazivevud.desktop"));
    ASSERT_TRUE(installed.open(QIODevice::WriteOnly));
    installed.close();
    RegisterAlbumFileType(folders, QStringLiteral("/opt/new/dazivevud"));
    EXPECT_FALSE(QFile::exists(entry)) << "installed system-wide: the program's own entry goes";

    // An entry written by the user has content other than ours; registration must keep it even
    // with the installed entry present.
    QFile handMade(entry);
    ASSERT_TRUE(handMade.open(QIODevice::WriteOnly));
    handMade.write("[Desktop Entry]\nExec=mine\n");
    handMade.close();
    RegisterAlbumFileType(folders, QStringLiteral("/opt/new/dazivevud"));
    EXPECT_EQ(contentOf(entry), QByteArray("[Desktop Entry]\nExec=mine\n")) << "an entry of the user's own stays";
}
