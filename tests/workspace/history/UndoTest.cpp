#include "AlbumSnapshot.h"
#include "document/AlbumFile.h"
#include "PageViewFixture.h"
#include "pictures/BildManager.h"
#include "workspace/common/Multicaster.h"
#include "workspace/history/UndoManager.h"
#include "workspace/pageview/PictureCommands.h"
#include "workspace/pageview/ZereroduMainview.h"
#include "workspace/panels/RichTextEdit.h"
#include "workspace/panels/SFormDlgRTFText.h"
#include "workspace/window/MainActions.h"
#include "workspace/window/Mainform.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <functional>

using namespace PageViewFixture;

namespace {

TUndoManager &History()
{
    return TUndoManager::Instance();
}

void answerYesToNextQuestion()
{
    QTimer::singleShot(0, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Yes)->click();
    });
}

// A book of photos in a page view, on spread 2, with an empty history.
class UndoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MakeAlbum(doc, kBookA5, 12);
        photos = MakePhotos(dir, 6, QSize(160, 120));
        // Every frame gets a photo; the photos are shared by several frames.
        QStringList files;
        for (int round = 0; round < 10; ++round)
            files += photos;
        FillAlbum(doc, files);
        view = std::make_unique<TFBMainView>(&doc);
        view->resize(800, 600);
        view->show();
        view->SetViewIndex(2);
        History().Clear();
    }
    void TearDown() override
    {
        view->SetFocusedElement(nullptr);
        History().Clear();
        History().SetMemoryLimit(TUndoManager::kDefaultMemoryLimit);
    }
    TFBPage *leftPage() const { return doc.LeftPage(2); }
    TFBPictureElement *firstFrame() const { return leftPage()->Picture(0); }
    // The frames of the album in page order.
    QList<TFBPictureElement *> frames() const
    {
        QList<TFBPictureElement *> all;
        for (TFBPage *page : doc.Pages) {
            for (int i = 0; i < page->Piclist.count(); ++i)
                all << page->Picture(i);
        }
        return all;
    }
    void undo()
    {
        view->SetFocusedElement(nullptr);
        History().Undo(doc);
    }
    void redo()
    {
        view->SetFocusedElement(nullptr);
        History().Redo(doc);
    }
    QTemporaryDir dir;
    QStringList photos;
    TFBDocument doc;
    std::unique_ptr<TFBMainView> view;
};

struct EditCase {
    const char *name;
    std::function<void(TFBMainView &, TFBPictureElement &, const QStringList &)> edit;
};

const EditCase kEdits[] = {
    {"insert text", [](TFBMainView &v, auto &, auto &) { v.InsertTextElement(); }},
    {"delete text",
     [](TFBMainView &v, auto &, auto &) {
         v.InsertTextElement();
         History().Clear();
         v.DeleteElement();
     }},
    {"delete clip-art",
     [](TFBMainView &v, TFBPictureElement &frame, const QStringList &photos) {
         auto clipart = std::make_unique<TFBClipartElement>(frame.Page);
         clipart->SetClipartFile(photos.last());
         v.SetFocusedElement(frame.Page->Elementlist.add(std::move(clipart)));
         v.DeleteElement();
     }},
    {"remove picture",
     [](TFBMainView &v, TFBPictureElement &frame, auto &) {
         v.SetFocusedElement(&frame);
         v.RemovePicture();
     }},
    {"rotate a shared picture",
     [](TFBMainView &v, TFBPictureElement &frame, auto &) {
         frame.Page->Picture(1)->CopyPictureFrom(frame);
         History().Clear();
         v.SetFocusedElement(&frame);
         v.RotateFocusedPicture(0);
     }},
    {"insert pages after", [](TFBMainView &v, auto &, auto &) { v.InsertPages(true); }},
    {"insert pages before", [](TFBMainView &v, auto &, auto &) { v.InsertPages(false); }},
    {"delete pages",
     [](TFBMainView &v, auto &, auto &) {
         answerYesToNextQuestion();
         v.DeletePages();
     }},
    {"orientation", [](TFBMainView &v, auto &, auto &) { v.ToggleOrientation(); }},
};

TEST_F(UndoTest, UndoAndRedoOfEveryEditAreExactInversesAndKeepTheCounts)
{
    for (const EditCase &c : kEdits) {
        SCOPED_TRACE(c.name);
        c.edit(*view, *firstFrame(), photos);
        ASSERT_EQ(History().UndoCount(), 1);
        const std::string after = AlbumSnapshot(doc);
        undo();
        const std::string before = AlbumSnapshot(doc);
        EXPECT_NE(before, after);
        EXPECT_EQ(ReferenceCountErrors(doc), QString());
        EXPECT_EQ(History().RedoCount(), 1);
        redo();
        EXPECT_EQ(AlbumSnapshot(doc), after);
        EXPECT_EQ(ReferenceCountErrors(doc), QString());
        undo();
        EXPECT_EQ(AlbumSnapshot(doc), before);
        EXPECT_EQ(ReferenceCountErrors(doc), QString());
        History().Clear();
    }
}

TEST_F(UndoTest, AnItemWhoseElementIsGoneIsDroppedWithoutTouchingOthers)
{
    // Items for the last spread's text and frame; then its pages go without items of their own,
    // as no edit of the program would do.
    view->SetViewIndex(doc.SpreadCount() - 2);
    view->InsertTextElement();
    TFBElement *text = view->FocusedElement();
    const int pageIndex = text->Page->Index();
    History().Clear();
    History().RecordElementSizePos(*text);
    History().RecordPictureDelete(*text->Page->Picture(0));
    view->SetFocusedElement(nullptr);
    while (doc.Pages.count() > pageIndex)
        doc.Pages.removeAt(doc.Pages.count() - 1);
    const std::string album = AlbumSnapshot(doc);
    undo();
    EXPECT_EQ(AlbumSnapshot(doc), album);
    EXPECT_FALSE(History().CanUndo());
    EXPECT_FALSE(History().CanRedo());
    EXPECT_EQ(ReferenceCountErrors(doc), QString());
}

TEST_F(UndoTest, WheelNotchesOnOneFrameMergeIntoOneItem)
{
    TFBPictureElement &a = *firstFrame();
    TFBPictureElement &b = *leftPage()->Picture(1);
    for (int notch = 0; notch < 10; ++notch)
        History().RecordZoomPan(a, true);
    EXPECT_EQ(History().UndoCount(), 1);
    History().RecordZoomPan(b, true);
    History().RecordZoomPan(a, true);
    EXPECT_EQ(History().UndoCount(), 3);
    History().RecordZoomPan(a, false);
    EXPECT_EQ(History().UndoCount(), 4);
}

TEST_F(UndoTest, ANewEditAfterAnUndoClearsTheRedoList)
{
    view->InsertTextElement();
    undo();
    ASSERT_TRUE(History().CanRedo());
    view->InsertTextElement();
    EXPECT_FALSE(History().CanRedo());
    EXPECT_EQ(History().UndoCount(), 1);
}

// A wheel notch joins the zoom step before it only while that step is the newest edit: after an
// undo, or at the saved album, it is a step of its own, and it ends the redo list.
TEST_F(UndoTest, AWheelZoomAfterAnUndoOrASaveIsAStepOfItsOwn)
{
    TFBPictureElement &frame = *firstFrame();
    const QPoint centre = ElementCentre(*view, frame);
    ASSERT_TRUE(view->WheelZoomPicture(centre, -120));
    const float once = frame.Zoom();
    ASSERT_TRUE(view->WheelZoomPicture(ElementCentre(*view, *leftPage()->Picture(1)), -120));
    undo();
    ASSERT_TRUE(History().CanRedo());
    view->WheelZoomPicture(centre, -120);
    EXPECT_FALSE(History().CanRedo());
    EXPECT_EQ(History().UndoCount(), 2);
    undo();
    EXPECT_EQ(frame.Zoom(), once);

    History().MarkSaved();
    doc.Modified = false;
    view->WheelZoomPicture(centre, -120);
    EXPECT_EQ(History().UndoCount(), 2);
    undo();
    EXPECT_EQ(frame.Zoom(), once);
    EXPECT_FALSE(doc.Modified);
}

// A filter dialog records its step before it opens; cancelling it takes the step back and leaves
// what could be redone as it was.
TEST_F(UndoTest, ACancelledFilterDialogLeavesTheRedoListAlone)
{
    TBildmanager::Instance().SetEditDialog(TPictureEdit::Tone, [](QImage &, int) { return false; });
    view->InsertTextElement();
    undo();
    view->SetFocusedElement(firstFrame());
    view->PictureCommands().Run(TPictureEdit::Tone);
    TBildmanager::Instance().SetEditDialog(TPictureEdit::Tone, {});
    EXPECT_EQ(History().UndoCount(), 0);
    ASSERT_EQ(History().RedoCount(), 1);
    redo();
    EXPECT_EQ(leftPage()->Elementlist.count(), 1);
}

// The saved album's place in the history: Modified is clear exactly there, however undo and redo
// reach it, and for good once an edit after an undo past it, or one the history does not record,
// leaves it behind.
TEST_F(UndoTest, ModifiedIsClearExactlyAtTheSavedPlace)
{
    const auto edit = [this] {
        view->InsertTextElement();
        doc.Modified = true;
    };
    edit();
    edit();
    History().MarkSaved();
    doc.Modified = false;
    const std::vector<std::pair<std::function<void()>, bool>> steps = {
        {[this] { undo(); }, true},  {[this] { redo(); }, false}, {[&] { edit(); }, true},
        {[this] { undo(); }, false}, {[this] { undo(); }, true},  {[this] { undo(); }, true},
        {[this] { redo(); }, true},  {[this] { redo(); }, false}, {[this] { undo(); }, true},
        {[&] { edit(); }, true},     {[this] { undo(); }, true},  {[this] { undo(); }, true},
        {[this] { redo(); }, true},  {[this] { redo(); }, true},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].first();
        EXPECT_EQ(doc.Modified, steps[i].second) << "step " << i;
    }

    History().MarkSaved();
    doc.Modified = false;
    edit();
    History().ChangedOutsideHistory();
    undo();
    EXPECT_TRUE(doc.Modified) << "the change outside the history stays";
}

TEST_F(UndoTest, TheOldestItemsGoWhenTheCapturedPicturesPassTheLimit)
{
    const auto bytes = [this](int frame) {
        return TBildmanager::Instance().Find(frames().at(frame)->RefIndex())->Data;
    };
    std::vector<qint64> sizes;
    for (int i = 0; i < 4; ++i) {
        const qint64 before = History().MemoryUsed();
        History().RecordPictureRotate(*frames().at(i));
        sizes.push_back(History().MemoryUsed() - before);
        EXPECT_GE(sizes.back(), bytes(i).size()) << "a picture item keeps the stored bytes";
    }
    History().SetMemoryLimit(History().MemoryUsed() - sizes[0]);
    EXPECT_EQ(History().UndoCount(), 3);
    EXPECT_LE(History().MemoryUsed(), History().MemoryLimit());
    // The newest items stay: undoing them all turns back frames 3, 2, 1 and not frame 0.
    QList<QByteArray> original;
    for (int i = 0; i < 4; ++i)
        original << bytes(i);
    for (int i = 0; i < 4; ++i)
        frames().at(i)->RotatePicture(0);
    const QByteArray turned = bytes(0);
    while (History().CanUndo())
        undo();
    EXPECT_EQ(bytes(0), turned);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(bytes(i), original[i]) << i;
    EXPECT_EQ(ReferenceCountErrors(doc), QString());
    // A single step larger than the limit still stays undoable.
    History().Clear();
    History().SetMemoryLimit(100);
    History().RecordPictureRotate(*firstFrame());
    EXPECT_EQ(History().UndoCount(), 1);
}

} // namespace

namespace {

TEST(MainWindowUndoTest, UndoAndRedoBringBackTheSpreadAndSavingKeepsTheHistory)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("album.pmp"));
    {
        TFBDocument album;
        MakeAlbum(album, kBookA5, 24);
        SaveAlbum(album, path);
    }
    TMaster window;
    window.show();
    window.OpenAlbum(path);
    TFBDocument &doc = window.Document();
    TMainActions &actions = *window.Actions();
    Multicaster().NotifyViewChanged(nullptr, 3);
    window.InsertTextCommand();
    ASSERT_EQ(doc.LeftPage(3)->Elementlist.count(), 1);
    Multicaster().NotifyViewChanged(nullptr, 5);

    actions.mnuRueckgaengig->trigger();
    EXPECT_EQ(doc.LeftPage(3)->Elementlist.count(), 0);
    EXPECT_EQ(window.ViewIndex(), 3);
    Multicaster().NotifyViewChanged(nullptr, 6);
    actions.mnuWiederholen->trigger();
    EXPECT_EQ(doc.LeftPage(3)->Elementlist.count(), 1);
    EXPECT_EQ(window.ViewIndex(), 3);
    EXPECT_TRUE(actions.mnuWiederholen->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
    EXPECT_TRUE(actions.mnuWiederholen->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Y)));

    // Saving keeps the history; the caption's mark follows undo and redo away from the saved
    // album and back.
    ASSERT_TRUE(window.SaveAlbum());
    EXPECT_FALSE(window.isWindowModified());
    actions.mnuRueckgaengig->trigger();
    EXPECT_EQ(doc.LeftPage(3)->Elementlist.count(), 0);
    EXPECT_TRUE(doc.Modified);
    EXPECT_TRUE(window.isWindowModified());
    actions.mnuWiederholen->trigger();
    EXPECT_EQ(doc.LeftPage(3)->Elementlist.count(), 1);
    EXPECT_FALSE(window.isWindowModified());
}

// Undo and redo of a move give the moved text the focus where they put it, also when the move
// took it across the spine onto the other page.
TEST(MainWindowUndoTest, UndoAndRedoOfAMoveFocusTheMovedText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("album.pmp"));
    {
        TFBDocument album;
        MakeAlbum(album, kBookA5, 24);
        SaveAlbum(album, path);
    }
    TMaster window;
    window.show();
    window.OpenAlbum(path);
    TFBDocument &doc = window.Document();
    Multicaster().NotifyViewChanged(nullptr, 3);
    window.InsertTextCommand();
    auto *view = window.findChild<TFBMainView *>();
    TFBElement *text = view->FocusedElement();
    ASSERT_TRUE(text);
    view->MoveElementBy(text, false, doc.PageWidth, 0);
    ASSERT_EQ(text->Page, doc.RightPage(3));
    TMainActions &actions = *window.Actions();
    for (const bool undo : {true, false, true, false}) {
        (undo ? actions.mnuRueckgaengig : actions.mnuWiederholen)->trigger();
        EXPECT_EQ(text->Page, undo ? doc.LeftPage(3) : doc.RightPage(3));
        EXPECT_EQ(view->FocusedElement(), text) << (undo ? "undo" : "redo");
    }
}

} // namespace

// A text's alignment set in the text panel is an undo step of the window; after it the panel shows
// the text as the step left it.
TEST(MainWindowUndoTest, TheTextPanelFollowsAnUndoneAlignment)
{
    TMaster window;
    window.show();
    window.InsertTextCommand();
    auto *panel = window.findChild<TSFormDlgRTFText *>();
    ASSERT_TRUE(panel && panel->Element());
    TFBTextElement *text = panel->Element();
    auto *centre = panel->findChild<QToolButton *>(QStringLiteral("sbZentriert"));
    auto *left = panel->findChild<QToolButton *>(QStringLiteral("sbLinks"));
    centre->click();
    EXPECT_EQ(text->HorzAlign, 1);
    EXPECT_TRUE(window.Document().Modified);

    window.Actions()->mnuRueckgaengig->trigger();
    EXPECT_EQ(text->HorzAlign, 0);
    // The undo gives the text the focus again, and the panel shows it afresh.
    ASSERT_EQ(panel->Element(), text);
    EXPECT_TRUE(left->isChecked());
    EXPECT_FALSE(centre->isChecked());
}

// Undo goes to the focused text editor while it has steps of its own and then to the album: typed
// text first, then the insertion of the text itself. The commands are offered only while a step is.
TEST(MainWindowUndoTest, UndoTakesBackTheTypingThenTheTextItself)
{
    TMaster window;
    window.show();
    window.activateWindow();
    window.InsertTextCommand();
    auto *panel = window.findChild<TSFormDlgRTFText *>();
    ASSERT_TRUE(panel && panel->Element());
    const auto &elements = panel->Element()->Page->Elementlist;
    QTextEdit *editor = panel->Editor();
    editor->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), editor);
    QTest::keyClicks(editor, QStringLiteral("Hallo"));
    TMainActions &actions = *window.Actions();

    actions.mnuRueckgaengig->trigger();
    EXPECT_TRUE(editor->toPlainText().isEmpty()) << "the typing goes first";
    EXPECT_EQ(elements.count(), 1);
    actions.mnuRueckgaengig->trigger();
    EXPECT_EQ(elements.count(), 0) << "then the text itself";
    actions.mnuWiederholen->trigger();
    EXPECT_EQ(elements.count(), 1);
}
