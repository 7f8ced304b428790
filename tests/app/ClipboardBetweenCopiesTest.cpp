// Two running copies of the program on one X display: a photo frame copied in the first pastes
// into a frame of the second, picture and all, through the system clipboard.
//
// The second copy is this test program started again with DZ_PASTE_ALBUM set: it opens that
// album, pastes into its first frame and saves it. The first copy keeps serving the clipboard
// while it waits for the second to end.

#include "document/AlbumFile.h"
#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "pictures/BildManager.h"
#include "ProgramCopyMain.h"
#include "workspace/pageview/ZereroduMainview.h"
#include "workspace/window/Mainform.h"
#include "workspace/window/StartUp.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const char kPasteVariable[] = "DZ_PASTE_ALBUM";

TFBPictureElement *firstFrame(TFBDocument &document)
{
    return static_cast<TFBPictureElement *>(document.Pages.at(0)->Piclist.at(0));
}

// The program on the album with its first frame focused.
void openWithFirstFrameFocused(TMaster &window, const QString &album)
{
    StartUp(window, {album}, 0);
    window.findChild<TFBMainView *>()->SetFocusedElement(firstFrame(window.Document()));
}

// The second copy: pastes into its first frame and saves; 0 when a picture arrived.
int pasteAndSave(const QString &album)
{
    TMaster window;
    openWithFirstFrameFocused(window, album);
    window.PasteCommand();
    if (!firstFrame(window.Document())->HasPicture())
        return 5;
    return window.SaveAlbum() ? 0 : 6;
}

QString g_folder;

QString emptyAlbum(const QString &path)
{
    TFBDocument document;
    SetupDocument(document, 31, 8);
    SaveAlbum(document, path);
    return path;
}

} // namespace

TEST(ClipboardBetweenCopiesTest, APhotoFrameCopiedInOneCopyPastesIntoAnother)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "two processes share a clipboard only on a display server";
    const QDir folder(g_folder);
    const QString source = emptyAlbum(folder.filePath(QStringLiteral("source.pmp")));
    const QString target = emptyAlbum(folder.filePath(QStringLiteral("target.pmp")));
    QImage photo(640, 480, QImage::Format_RGB32);
    photo.fill(QColor(20, 120, 40));
    ASSERT_TRUE(photo.save(folder.filePath(QStringLiteral("photo.jpg")), "JPEG"));

    TMaster window;
    openWithFirstFrameFocused(window, source);
    TFBPictureElement *copied = firstFrame(window.Document());
    FillFramesFromFiles({folder.filePath(QStringLiteral("photo.jpg"))}, copied);
    copied->SetZoom(1.5f);
    window.CopyCommand();

    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kPasteVariable), target);
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(second.waitForStarted());
    // This copy owns the clipboard: it answers the second one's request while waiting here.
    ASSERT_TRUE(QTest::qWaitFor([&second] { return second.state() == QProcess::NotRunning; }, 60000));
    ASSERT_EQ(second.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(second.exitCode(), 0);

    TBildmanager::Instance().Clear();
    TFBDocument pasted;
    LoadAlbum(pasted, target);
    TFBPictureElement *frame = firstFrame(pasted);
    ASSERT_TRUE(frame->HasPicture());
    EXPECT_FLOAT_EQ(frame->Zoom(), 1.5f);
    const QImage picture = TBildmanager::Instance().GetBitmap(frame->RefIndex());
    ASSERT_EQ(picture.size(), photo.size());
    const QColor centre = picture.pixelColor(320, 240);
    EXPECT_NEAR(centre.red(), 20, 6);
    EXPECT_NEAR(centre.green(), 120, 6);
    EXPECT_NEAR(centre.blue(), 40, 6);
}

int main(int argc, char **argv)
{
    return ProgramCopyTestMain(argc, argv, kPasteVariable, g_folder, pasteAndSave);
}
