#include "ModalAnswers.h"
#include "PageViewFixture.h"

#include "document/AlbumFile.h"
#include "document/ZereroduDocument.h"
#include "workspace/common/Multicaster.h"
#include "workspace/pagespanel/SubformSeiten.h"
#include "workspace/pageview/ZereroduMainview.h"
#include "workspace/panels/RichTextEdit.h"
#include "workspace/panels/SFormDlgRTFText.h"
#include "workspace/transfer/DragFormats.h"
#include "workspace/window/MainActions.h"
#include "workspace/window/Mainform.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace PageViewFixture;

namespace {

ModalAnswers::Answer pressYes()
{
    return [](QWidget *modal) { qobject_cast<QMessageBox *>(modal)->button(QMessageBox::Yes)->click(); };
}

// The main window, active, on a book of 24 pages saved in a file, showing spread 3.
class WindowFocusTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        {
            TFBDocument album;
            MakeAlbum(album, kBookA5, 24);
            SaveAlbum(album, dir.filePath(QStringLiteral("album.pmp")));
        }
        window.show();
        window.OpenAlbum(dir.filePath(QStringLiteral("album.pmp")));
        view = window.findChild<TFBMainView *>();
        panel = window.findChild<TSFormSeiten *>();
        ASSERT_TRUE(view && panel);
        Multicaster().NotifyViewChanged(nullptr, 3);
        activate();
    }
    // The window becomes the active one again, as the desktop makes it after a progress window.
    void activate()
    {
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    TFBDocument &doc() { return window.Document(); }
    QString shownTab() const { return window.PropertyTabs()->currentWidget()->objectName(); }
    // The entry of the pages panel's menu for the spread.
    void panelCommand(int spread, int entry)
    {
        panel->PressAt(panel->CellRect(spread, TSFormSeiten::ThumbnailArea).center(), Qt::RightButton, {});
        panel->PopupMenu().hide();
        panel->PopupMenu().actions().at(entry)->trigger();
    }

    QTemporaryDir dir;
    TMaster window;
    TFBMainView *view = nullptr;
    TSFormSeiten *panel = nullptr;
    ModalAnswers answers;
};

struct LeaveCase {
    const char *name;
    std::function<void(WindowFocusTest &)> change;
};

class FocusLeavesTest : public WindowFocusTest, public ::testing::WithParamInterface<LeaveCase>
{
};

// When the page of the focused element leaves the spread on show, or the album, the focus goes
// (before the view paints: a deleted spread's element would be drawn after it was freed), and the
// panels show no element.
TEST_P(FocusLeavesTest, TheFocusGoesWithTheSpreadOnShow)
{
    TFBPictureElement *frame = doc().LeftPage(3)->Picture(0);
    view->SetFocusedElement(frame);
    ASSERT_EQ(shownTab(), QStringLiteral("tsBild"));
    GetParam().change(*this);
    ASSERT_EQ(view->ViewIndex(), 3);
    ASSERT_NE(doc().LeftPage(3), frame->Page);
    EXPECT_EQ(view->FocusedElement(), nullptr);
    EXPECT_EQ(shownTab(), QStringLiteral("tsSeiten"));
    view->RepaintView();
}

const LeaveCase kLeaves[] = {
    {"panel_deletes_the_spread",
     [](WindowFocusTest &t) {
         t.answers.add(pressYes());
         t.panelCommand(3, 2);
     }},
    {"panel_inserts_before_the_spread", [](WindowFocusTest &t) { t.panelCommand(3, 0); }},
    {"view_inserts_before_the_spread", [](WindowFocusTest &t) { t.view->InsertPages(false); }},
    {"a_spread_dropped_on_the_spread",
     [](WindowFocusTest &t) {
         t.window.PropertyTabs()->setCurrentIndex(0); // the pages panel's tab, where the drag goes
         QCoreApplication::processEvents();
         QMimeData data;
         data.setData(DragFormats::View, QByteArray::number(QCoreApplication::applicationPid()) + " 5");
         const QPoint gap(3 * t.panel->CellWidth(), 60);
         QDragEnterEvent enter(gap, Qt::MoveAction, &data, Qt::LeftButton, {});
         QApplication::sendEvent(t.panel->widget(), &enter);
         QDragMoveEvent move(gap, Qt::MoveAction, &data, Qt::LeftButton, {});
         QApplication::sendEvent(t.panel->widget(), &move);
         QDropEvent drop(QPointF(gap), Qt::MoveAction, &data, Qt::LeftButton, {});
         QApplication::sendEvent(t.panel->widget(), &drop);
     }},
};

INSTANTIATE_TEST_SUITE_P(Changes, FocusLeavesTest, ::testing::ValuesIn(kLeaves),
                         [](const auto &info) { return std::string(info.param.name); });

// After a save (and its progress window) the keyboard focus is where it was: the arrow keys move
// the focused text instead of switching the tabs of the tool area.
TEST_F(WindowFocusTest, SavingGivesTheKeyboardFocusBack)
{
    window.InsertTextCommand();
    TFBElement *text = view->FocusedElement();
    ASSERT_TRUE(text);
    view->setFocus();
    ASSERT_TRUE(window.SaveAlbum());
    activate();
    ASSERT_EQ(QApplication::focusWidget(), view);
    const float x = text->CenterX;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(text->CenterX, x + 1);
}

// After a paste into an empty focused frame the commands and the tab are those of what it holds.
TEST_F(WindowFocusTest, CommandsAndTabFollowAPasteIntoAnEmptyFrame)
{
    TFBPictureElement *area = doc().RightPage(3)->Picture(0);
    area->SetSolidColor(0x00FF00);
    view->SetFocusedElement(area);
    window.CopyCommand();
    const std::pair<std::function<void()>, QString> pastes[] = {
        {[] {}, QStringLiteral("tsFarbflaeche")},
        {[] {
             QImage photo(64, 48, QImage::Format_RGB32);
             photo.fill(Qt::darkCyan);
             QGuiApplication::clipboard()->setImage(photo);
         },
         QStringLiteral("tsBild")},
    };
    TMainActions &actions = *window.Actions();
    for (int i = 0; i < 2; ++i) {
        const auto &[copy, tab] = pastes[i];
        copy();
        TFBPictureElement *frame = doc().LeftPage(3)->Picture(i);
        ASSERT_FALSE(frame->HasPicture());
        view->SetFocusedElement(frame);
        ASSERT_FALSE(actions.tbEntfernen->isEnabled());
        window.PasteCommand();
        ASSERT_TRUE(frame->HasPicture()) << i;
        EXPECT_EQ(shownTab(), tab);
        EXPECT_TRUE(actions.tbEntfernen->isEnabled()) << i;
        EXPECT_TRUE(actions.mnuKopieren->isEnabled()) << i;
    }
}

// After "Text", and after a double click on a text, typing goes into the text.
TEST_F(WindowFocusTest, TypingFillsTheTextAfterTextOrADoubleClick)
{
    auto *editor = window.findChild<TSFormDlgRTFText *>()->Editor();
    window.Actions()->tbText->trigger();
    auto *text = static_cast<TFBTextElement *>(view->FocusedElement());
    ASSERT_TRUE(text);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Sommer"));
    EXPECT_TRUE(text->RTF().contains(QStringLiteral("Sommer")));

    view->setFocus();
    const QPoint centre = ElementCentre(*view, *text);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Meer"));
    EXPECT_TRUE(text->RTF().contains(QStringLiteral("Meer")));
}

} // namespace
