/*
 * Tests how the main window saves and opens albums when things go wrong: a full disk, a
 * write-protected file, an album locked by another holder, and a lock that cannot be made on a
 * full disk. Each test queues answers in the ModalAnswers member for the dialogs the window
 * raises, in the order they appear. It then checks the file on disk, the document's Modified flag
 * and name, the title, and the list of dialogs met. The full-disk tests are skipped when the small
 * file system cannot be mounted.
 */
#include "document/AlbumFile.h"
#include "document/AlbumLock.h"
#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "localization/ZQRegistry.h"
#include "ModalAnswers.h"
#include "SmallDisk.h"
#include "workspace/dialogs/ProgressDlg.h"
#include "workspace/window/Mainform.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace {

// An unreadable or missing file gives an empty array, so it compares equal to an empty file.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ModalAnswers::Answer press(QMessageBox::StandardButton which)
{
    // Clicking the standard button closes the box with that button's result.
    return [which](QWidget *modal) { qobject_cast<QMessageBox *>(modal)->button(which)->click(); };
}

// Notes the text of a message and closes it.
ModalAnswers::Answer readMessage(QString &text)
{
    return [&text](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        // A modal that is not a message box leaves a marker text, so the test's checks on the
        // message fail visibly instead of reading an empty string.
        text = box ? box->text() : QStringLiteral("(not a message)");
        // Queued, so the dialog is closed from the event loop after the answer returns rather than
        // from inside it.
        QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
    };
}

ModalAnswers::Answer clickButton(const QString &text)
{
    return [text](QWidget *modal) {
        // Button texts are compared exactly, and only the first match is clicked.
        for (QAbstractButton *button : modal->findChildren<QAbstractButton *>())
            if (button->text() == text) {
                button->click();
                return;
            }
        // With no matching button the dialog is rejected, so the test does not wait on an open
        // modal.
        QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
    };
}

// Only a visible progress dialog counts; a hidden one that still exists is not reported.
bool progressWindowShown()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<TProgressDlg *>(widget) && widget->isVisible())
            return true;
    return false;
}

// The main window on the start document and a folder for albums.
class SavingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<TMaster>();
        window->show();
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    // An album of four pages at the path, its first page showing a picture of noise that does
    // not compress, so that writing the album reaches the disk before its last records.
    QString makeAlbum(const QString &album) const
    {
        QImage noise(500, 500, QImage::Format_RGB32);
        QRandomGenerator random(7);
        // The fixed seed gives the same picture, and so the same album, on every run.
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, random.generate() | 0xFF000000u);
        const QString picture = path(QStringLiteral("noise.jpg"));
        EXPECT_TRUE(noise.save(picture, "JPEG", 90));
        TFBDocument document;
        SetupDocument(document, 31, 4);
        TFBPage &page = *document.Pages.at(0);
        auto *frame =
            static_cast<TFBPictureElement *>(page.Piclist.add(std::make_unique<TFBPictureElement>(&page)));
        frame->SetPictureFile(picture);
        SaveAlbum(document, album);
        return album;
    }
    TFBDocument &document() const { return window->Document(); }

    // Declared before window, so the window is destroyed before the folder and its albums are
    // removed.
    QTemporaryDir dir;
    std::unique_ptr<TMaster> window;
    ModalAnswers answers;
};

} // namespace

TEST_F(SavingTest, AFailedSaveOnAFullDiskLeavesTheWindowUsableAndSaveAsWorks)
{
    const QString folder = path(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const TSmallDisk disk(folder, 2048);
    if (!disk.IsMounted())
        GTEST_SKIP() << "mounting a small file system takes the right to administer the system";
    const QString album = makeAlbum(folder + QStringLiteral("/album.pmp"));
    window->OpenAlbum(album);
    const QByteArray before = contentOf(album);
    // The disk is filled only after the album is written and opened, so only the save meets the
    // full disk.
    disk.Fill();

    document().Modified = true;
    QString message;
    answers.add(readMessage(message));
    // The only queued answer reads the error message, so any further dialog would be left
    // unanswered.
    EXPECT_FALSE(window->SaveAlbum());
    EXPECT_TRUE(message.contains(album)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Der Datenträger ist voll"))) << message.toStdString();
    EXPECT_FALSE(progressWindowShown());
    EXPECT_TRUE(window->isEnabled());
    // A failed save leaves the earlier content of the album in place and the document still
    // modified.
    EXPECT_EQ(contentOf(album), before);
    EXPECT_TRUE(document().Modified);

    const QString elsewhere = path(QStringLiteral("elsewhere.pmp"));
    // The new name lies outside the full disk, so this save can succeed.
    answers.add(chooseFile(elsewhere));
    window->SaveAlbumAs();
    EXPECT_EQ(document().FileName, elsewhere);
    EXPECT_FALSE(document().Modified);
    TFBDocument saved;
    LoadAlbum(saved, elsewhere);
    EXPECT_EQ(saved.Pages.count(), 4);
    // Exactly one message box and then one file dialog were met, in that order.
    EXPECT_EQ(answers.seen(), (QStringList{QStringLiteral("QMessageBox"), QStringLiteral("QFileDialog")}));
}

TEST_F(SavingTest, AWriteProtectedAlbumIsWrittenOverOnlyWhenTheUserAgrees)
{
    const QString album = makeAlbum(path(QStringLiteral("album.pmp")));
    // 0444 makes the file read-only for everyone; chmod returns 0 on success.
    ASSERT_EQ(chmod(QFile::encodeName(album).constData(), 0444), 0);
    window->OpenAlbum(album);
    // With one page removed, the saved page count (3 instead of 4) tells the new content from the
    // old.
    document().Pages.removeAt(3);
    document().Modified = true;
    const QByteArray before = contentOf(album);

    // Refusing leaves the file unchanged and the document modified.
    answers.add(press(QMessageBox::No));
    EXPECT_FALSE(window->SaveAlbum());
    EXPECT_EQ(contentOf(album), before);
    EXPECT_TRUE(document().Modified);

    answers.add(press(QMessageBox::Yes));
    EXPECT_TRUE(window->SaveAlbum());
    TFBDocument saved;
    LoadAlbum(saved, album);
    EXPECT_EQ(saved.Pages.count(), 3);
    EXPECT_EQ(answers.seen(), (QStringList{QStringLiteral("QMessageBox"), QStringLiteral("QMessageBox")}));
}

// A second window on an album another edits says so in its title, and saves only under another
// name: the same name is refused with a word, and the name is asked again.
TEST_F(SavingTest, AReadOnlyWindowSaysSoInItsTitleAndSavesUnderAnotherName)
{
    const QString album = makeAlbum(path(QStringLiteral("album.pmp")));
    // The lock is held here, so the window's own lock attempt fails and it offers to open
    // read-only.
    TAlbumLock other(album);
    ASSERT_EQ(other.TryLock(), TAlbumLock::Locked);
    answers.add(clickButton(QStringLiteral("Schreibgeschützt öffnen")));
    window->OpenAlbum(album);
    ASSERT_TRUE(window->IsReadOnly());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brevoni DazivEvud - album.pmp (schreibgeschützt)[*]"));
    const QByteArray theirs = contentOf(album);

    document().Modified = true;
    QString message;
    const QString copy = path(QStringLiteral("kopie.pmp"));
    // The answers run in this order: the file dialog picks the album itself, the replace question
    // gets Yes, the refusal is read, then a second file dialog picks the copy.
    answers.add([&album](QWidget *modal) {
        // The file dialog asks whether to replace the file: accepted later, so that the question
        // is answered like any other.
        modal->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(album);
        QMetaObject::invokeMethod(modal, "accept", Qt::QueuedConnection);
    });
    answers.add(press(QMessageBox::Yes));
    answers.add(readMessage(message));
    answers.add(chooseFile(copy));
    EXPECT_TRUE(window->SaveAlbum());
    EXPECT_TRUE(message.contains(QStringLiteral("anderen Namen"))) << message.toStdString();
    // The locked album keeps the other holder's content.
    EXPECT_EQ(contentOf(album), theirs);
    EXPECT_EQ(document().FileName, copy);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brevoni DazivEvud - kopie.pmp[*]"));
}

TEST_F(SavingTest, AnAlbumThatCannotBeLockedOnAFullDiskIsOpenedWithAWord)
{
    const QString folder = path(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const TSmallDisk disk(folder, 2048);
    if (!disk.IsMounted())
        GTEST_SKIP() << "mounting a small file system takes the right to administer the system";
    const QString album = makeAlbum(folder + QStringLiteral("/album.pmp"));
    // Filled before opening, so the window cannot create its lock for the album.
    disk.Fill();

    QString message;
    answers.add(readMessage(message));
    window->OpenAlbum(album);
    // The album is still opened under its own name, after a single message.
    EXPECT_EQ(document().FileName, album);
    EXPECT_TRUE(message.contains(QStringLiteral("konnte nicht gesperrt werden"))) << message.toStdString();
    EXPECT_EQ(answers.seen(), QStringList{QStringLiteral("QMessageBox")});
}
