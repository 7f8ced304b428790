/*
 * Tests the picture commands of a page view, which open edit dialogs for the picture in a photo
 * frame. Each test starts from an eight-page A5 album filled with four 240×160 photos. The view is
 * shown at spread 1 with the picture edit dialogs installed, and the first frame of the left page
 * is right-clicked so the context menu refers to it; the menu is then hidden. Modal dialogs are
 * answered by ModalAnswers callbacks queued before a command is triggered. Results are checked
 * against the bitmap the picture manager holds, the undo count taken in SetUp and the document's
 * Modified flag.
 */
#include "ModalAnswers.h"
#include "PageViewFixture.h"

#include "pictures/BildManager.h"
#include "platform/Error.h"
#include "workspace/filterdialogs/FilterDialogs.h"
#include "workspace/filterdialogs/FilterRoteAugen.h"
#include "workspace/history/UndoManager.h"
#include "workspace/pageview/PictureCommands.h"
#include "workspace/pageview/ZereroduMainview.h"
#include "workspace/pageview/ZereroduMainviewMenu.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace PageViewFixture;

namespace {

// Clicks the push button with this object name inside the dialog. The result of findChild is not
// checked, so a wrong name crashes the test instead of failing it.
void click(QWidget *dialog, const char *button)
{
    dialog->findChild<QPushButton *>(QString::fromLatin1(button))->click();
}

// A page view on a photo book whose frames show photos, with the picture dialogs in place.
class PictureCommandsTest : public ::testing::Test
{
protected:
    // ASSERT failures here end the test before its body runs. The view is resized and shown before
    // the right click so that ElementCentre yields a point on the visible viewport.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        MakeAlbum(doc, kBookA5, 8);
        FillAlbum(doc, MakePhotos(dir, 4, {240, 160}));
        view = std::make_unique<TFBMainView>(&doc);
        view->resize(800, 600);
        view->show();
        view->SetViewIndex(1);
        InstallPictureEditDialogs(view.get());
        frame = static_cast<TFBPictureElement *>(doc.LeftPage(1)->Piclist.first());
        ASSERT_TRUE(frame->HasPicture());
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, ElementCentre(*view, *frame));
        view->ContextMenu().Menu().hide();
        // The baseline undo count and the cleared Modified flag are taken after the click, so
        // later checks see only what the command under test records.
        undoCount = TUndoManager::Instance().UndoCount();
        doc.Modified = false;
    }
    void TearDown() override { RemovePictureEditDialogs(); }

    // Looks the bitmap up by the frame's current reference index, so it also follows an edit that
    // gives the frame a new picture entry.
    QImage picture() const { return TBildmanager::Instance().GetBitmap(frame->RefIndex()); }
    void trigger(TMainViewMenu::Entry entry) { view->ContextMenu().Action(entry)->trigger(); }

    QTemporaryDir dir;
    TFBDocument doc;
    std::unique_ptr<TFBMainView> view;
    TFBPictureElement *frame = nullptr;
    // Undo count right after SetUp; each test compares against this rather than against zero.
    int undoCount = 0;
    // Queued callbacks that each answer the next modal widget; seen() lists the class names of the
    // modals that came up.
    ModalAnswers answers;
};

// Each context menu entry must be the very same QAction as the matching picture command, and
// enabled while a photo frame is focused. After Update, HSL is disabled both with no focused
// element and when the frame shows a solid colour instead of a photo.
TEST_F(PictureCommandsTest, TheContextMenuAndOtherMenusShareTheCommandsOfAPhotoFrame)
{
    const std::pair<TMainViewMenu::Entry, TPictureEdit> entries[] = {
        {TMainViewMenu::ToneFilter, TPictureEdit::Tone},
        {TMainViewMenu::HueFilter, TPictureEdit::HSL},
        {TMainViewMenu::BlackWhiteFilter, TPictureEdit::BlackWhite},
        {TMainViewMenu::RedEyeFilter, TPictureEdit::RedEye},
    };
    for (const auto &[entry, kind] : entries) {
        EXPECT_EQ(view->ContextMenu().Action(entry), view->PictureCommands().Action(kind));
        EXPECT_TRUE(view->ContextMenu().Action(entry)->isEnabled()) << entry;
    }
    view->SetFocusedElement(nullptr);
    view->PictureCommands().Update();
    EXPECT_FALSE(view->PictureCommands().Action(TPictureEdit::HSL)->isEnabled()) << "no frame";
    frame->SetSolidColor(0x00FF00);
    view->SetFocusedElement(frame);
    view->PictureCommands().Update();
    EXPECT_FALSE(view->PictureCommands().Action(TPictureEdit::HSL)->isEnabled()) << "a colour area";
}

TEST_F(PictureCommandsTest, OkFiltersThePictureAsOneUndoStepAndCancelLeavesNothing)
{
    const QImage before = picture();
    // Button2 closes the dialog without OK; the test expects neither an undo step nor any change
    // to the picture.
    answers.add([](QWidget *modal) { click(modal, "Button2"); });
    trigger(TMainViewMenu::HueFilter);
    EXPECT_EQ(TUndoManager::Instance().UndoCount(), undoCount) << "cancelled";
    EXPECT_EQ(picture(), before);

    answers.add([](QWidget *modal) {
        auto *dialog = qobject_cast<TDlgFilterHSL *>(modal);
        ASSERT_NE(dialog, nullptr);
        // Slider 1 at -100 must leave the sample pixel with equal red, green and blue; (120, 80)
        // is the centre of the 240×160 photo.
        dialog->Slider(1)->SetPosition(-100);
        click(dialog, "BtnOK");
    });
    trigger(TMainViewMenu::HueFilter);
    EXPECT_TRUE(answers.allUsed());
    EXPECT_EQ(TUndoManager::Instance().UndoCount(), undoCount + 1);
    const QColor grey = picture().pixelColor(120, 80);
    EXPECT_TRUE(grey.red() == grey.green() && grey.green() == grey.blue()) << qPrintable(grey.name());
    EXPECT_TRUE(doc.Modified);

    // One Undo must bring the sample pixel back, which shows the whole edit was a single step.
    TUndoManager::Instance().Undo(doc);
    EXPECT_EQ(picture().pixelColor(120, 80), before.pixelColor(120, 80));
}

TEST_F(PictureCommandsTest, ADamagedPictureIsReportedAndNothingIsRecorded)
{
    // The decoded bitmap is dropped and the raw data replaced with bytes that are not an image, so
    // the tone command cannot load the picture. Only a message box may come up, with no undo item
    // and the same reference index on the frame.
    TBildManagerListItem *entry = TBildmanager::Instance().Find(frame->RefIndex());
    entry->Bitmap.reset();
    entry->Data = QByteArray("no picture at all");
    const int refIndex = frame->RefIndex();
    trigger(TMainViewMenu::ToneFilter);
    EXPECT_EQ(answers.seen(), QStringList{QStringLiteral("QMessageBox")});
    EXPECT_EQ(TUndoManager::Instance().UndoCount(), undoCount);
    EXPECT_EQ(frame->RefIndex(), refIndex);
}

TEST_F(PictureCommandsTest, ADialogThatFailsIsReportedAndLeavesNeitherAChangeNorAnUndoItem)
{
    const QImage before = picture();
    // Replaces the HSL dialog with a function that blackens its working copy and then throws. The
    // check that the picture is unchanged shows the edited copy is discarded on an exception.
    TBildmanager::Instance().SetEditDialog(TPictureEdit::HSL, [](QImage &edited, int) -> bool {
        edited.fill(Qt::black);
        throw EError(QStringLiteral("Nicht genug Arbeitsspeicher"));
    });
    trigger(TMainViewMenu::HueFilter);
    EXPECT_EQ(answers.seen(), QStringList{QStringLiteral("QMessageBox")});
    EXPECT_EQ(TUndoManager::Instance().UndoCount(), undoCount);
    EXPECT_EQ(picture(), before);
    EXPECT_FALSE(doc.Modified);
}

TEST_F(PictureCommandsTest, RedEyeStrokesReachTheFrameOnOk)
{
    // The photo's red spot: the first photo of the fixture is red at its top-left corner.
    QImage red = picture();
    // Paints a 10×10 red block into the top-left corner of a copy and stores it as the manager's
    // bitmap, so the dialog opens on it.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            red.setPixel(x, y, qRgb(220, 30, 40));
    TBildmanager::Instance().Find(frame->RefIndex())->Bitmap = red;
    answers.add([](QWidget *modal) {
        auto *dialog = qobject_cast<TDlgRoteAugen *>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->SetTool(TDlgRoteAugen::Brush);
        QWidget *area = dialog->PaintArea();
        // A press followed by a release at (4, 4), inside the red block, makes one brush stroke.
        // The press carries the left button in its button state and the release carries none.
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(4, 4), area->mapToGlobal(QPointF(4, 4)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
            QApplication::sendEvent(area, &event);
        }
        click(dialog, "BtnOK");
    });
    trigger(TMainViewMenu::RedEyeFilter);
    EXPECT_EQ(TUndoManager::Instance().UndoCount(), undoCount + 1);
    // On OK the stroke must reach the frame's picture as one undo step with this colour at the
    // stroked point, and the new entry's file name must start with "C ".
    EXPECT_EQ(picture().pixelColor(4, 4), QColor(35, 30, 40));
    EXPECT_TRUE(TBildmanager::Instance().Find(frame->RefIndex())->FileName.startsWith(QLatin1String("C ")));
}

} // namespace
