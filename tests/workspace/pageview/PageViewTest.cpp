/*
 * Tests the page view: zooming and scrolling, the page keys, hit-testing, painting and its
 * agreement with the spread's rendering at zoom 1 and at any screen density, the context menu and
 * its rules for inserting and deleting pages, selecting and editing elements, the shortcut of
 * repainting only what changed, and how a failing paint is reported. PageViewTest builds a view of
 * 800 × 600 on a new album, and PageViewPhotoTest also fills an 8-page book with photos and shows
 * spread 1. Context menus are read by right-clicking and hiding the menu again, and then reading
 * the enabled or visible state of its entries. Several tests swap in a shared helper, such as a
 * colour dialog, a picture edit dialog or an element change handler, and put the previous one back
 * before they end.
 */
#include "document/ZereroduColor.h"
#include "draw/BitmapDrawContext.h"
#include "ModalAnswers.h"
#include "PageViewFixture.h"
#include "pictures/BildManager.h"
#include "render/DocDrawer.h"
#include "workspace/common/Multicaster.h"
#include "workspace/pageview/ZereroduMainview.h"
#include "workspace/pageview/ZereroduMainviewMenu.h"
#include "workspace/panels/RichTextEdit.h"
#include "workspace/panels/SFormDlgRTFText.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

using namespace PageViewFixture;

namespace {

// A page view of 800 × 600 on an album of the type.
class PageViewTest : public ::testing::Test
{
protected:
    // Events are processed after show so that the viewport has its final size before a test
    // measures anything in it.
    void open(int type, int count)
    {
        MakeAlbum(doc, type, count);
        view = std::make_unique<TFBMainView>(&doc);
        view->resize(800, 600);
        view->show();
        QCoreApplication::processEvents();
    }
    void rightClick(QPoint at)
    {
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
        // The context menu is hidden right after the click so the test can go on and read its
        // entries.
        view->ContextMenu().Menu().hide();
    }
    bool enabled(TMainViewMenu::Entry entry) { return view->ContextMenu().Action(entry)->isEnabled(); }
    bool visible(TMainViewMenu::Entry entry) { return view->ContextMenu().Action(entry)->isVisible(); }
    void wheel(QPoint at, int delta)
    {
        // The Control modifier makes the wheel zoom the view; without it the same event goes to
        // the element under the mouse, as the gesture tests show.
        QWheelEvent event(at, view->viewport()->mapToGlobal(at), {}, {0, delta}, Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &event);
    }
    void shiftDrag(QPoint from, QPoint to)
    {
        // A single move from start to end; the view scrolls by the whole offset in one step.
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, from);
        QTest::mouseMove(view->viewport(), to);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, to);
    }
    static void answerYesToNextQuestion()
    {
        // The zero-time timer fires only once an event loop runs, which is the question box's own
        // loop; if the active modal widget then is no message box, nothing is clicked.
        QTimer::singleShot(0, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Yes)->click();
        });
    }

    TFBDocument doc;
    std::unique_ptr<TFBMainView> view;
};

TEST_F(PageViewTest, ZoomOneHasNoScrollBarsAndShiftDoesNotPan)
{
    open(kBookA5, 24);
    // At zoom 1 the spread fits, so both scroll ranges are empty and a Shift drag has nothing to
    // scroll.
    EXPECT_EQ(view->HorzScrollMax(), 0);
    EXPECT_EQ(view->VertScrollMax(), 0);
    shiftDrag({400, 300}, {300, 200});
    EXPECT_EQ(view->HorzScrollPos(), 0);
    EXPECT_EQ(view->VertScrollPos(), 0);
}

TEST_F(PageViewTest, ZoomTwoStartsCentredAndShiftDragPans)
{
    open(kBookA5, 24);
    view->SetZoom(2);
    QCoreApplication::processEvents();
    ASSERT_GT(view->HorzScrollMax(), 0);
    ASSERT_GT(view->VertScrollMax(), 0);
    // The spread's centre stays in the middle of the client area.
    const TPointF size = doc.SpreadSize();
    view->SetupTransformation();
    const TPointF centre = view->Transformation().TransformPoint(size.X / 2, size.Y / 2);
    // Within 2.5 pixels the spread's centre sits in the middle of the viewport, and the horizontal
    // position sits halfway along its range.
    EXPECT_NEAR(centre.X, view->viewport()->width() / 2.0, 2.5);
    EXPECT_NEAR(centre.Y, view->viewport()->height() / 2.0, 2.5);
    EXPECT_NEAR(view->HorzScrollPos(), view->HorzScrollMax() / 2, 3);

    const QPoint start(view->HorzScrollPos(), view->VertScrollPos());
    shiftDrag({400, 300}, {370, 280});
    // Dragging 30 pixels left and 20 up scrolls by +30 and +20: the content follows the mouse.
    EXPECT_EQ(view->HorzScrollPos(), start.x() + 30);
    EXPECT_EQ(view->VertScrollPos(), start.y() + 20);
}

// As on the rest of the desktop, turning the wheel away from the user (a positive delta) zooms in.
TEST_F(PageViewTest, CtrlWheelAwayFromTheUserZoomsInFivePercentStepsAboutTheMouseAndStops)
{
    open(kBookA5, 24);
    QSignalSpy zoomed(view.get(), &TFBMainView::OnZoomChanged);
    const QPoint mouse(250, 200);
    wheel(mouse, 120);
    // Each notch multiplies the zoom by 1.05, so two notches give 1.1025.
    EXPECT_FLOAT_EQ(view->ZoomFactor(), 1.05f);
    // The scroll bars that appeared with the first step took their room from the client area.
    QCoreApplication::processEvents();
    view->SetupTransformation();
    // The page point under the mouse is taken after the first step, and after the second it must
    // map back to the mouse within 1.5 pixels, so the zoom keeps the point under the mouse where
    // it is.
    const TPointF under = view->Transformation().InverseTransformPoint(250, 200);
    wheel(mouse, 120);
    EXPECT_FLOAT_EQ(view->ZoomFactor(), 1.05f * 1.05f);
    EXPECT_EQ(zoomed.count(), 2);
    QCoreApplication::processEvents();
    view->SetupTransformation();
    const TPointF after = view->Transformation().TransformPoint(under.X, under.Y);
    EXPECT_NEAR(after.X, mouse.x(), 1.5);
    EXPECT_NEAR(after.Y, mouse.y(), 1.5);

    for (int i = 0; i < 60; ++i)
        wheel(mouse, 120);
    // 1.05 to the 60th power is about 18.7, so the zoom stops at 8; sixty notches back would give
    // about 0.43 and stop at 1.
    EXPECT_FLOAT_EQ(view->ZoomFactor(), 8);
    for (int i = 0; i < 60; ++i)
        wheel(mouse, -120);
    EXPECT_FLOAT_EQ(view->ZoomFactor(), 1);
    const int changes = zoomed.count();
    wheel(mouse, -120);
    EXPECT_EQ(zoomed.count(), changes) << "no zoom change below 1";
}

// The page keys go to the spreads, not to the scroll bars, also when the view can scroll.
TEST_F(PageViewTest, PageKeysPageThroughTheSpreadsAndHomeAndEndGoToTheEnds)
{
    // At zoom 2 the view can scroll, yet the vertical position must stay where it is while the
    // keys change the spread.
    open(kSinglePages, 4);
    view->SetZoom(2);
    view->setFocus();
    QSignalSpy shown(view.get(), &TFBMainView::ViewChanged);
    const int scroll = view->VertScrollPos();
    const struct {
        Qt::Key key;
        int spread;
    } steps[] = {{Qt::Key_PageUp, 0}, {Qt::Key_PageDown, 1}, {Qt::Key_PageDown, 2}, {Qt::Key_End, 3},
                 {Qt::Key_PageDown, 3}, {Qt::Key_Home, 0}, {Qt::Key_PageUp, 0}};
    for (const auto &step : steps) {
        QTest::keyClick(view.get(), step.key);
        EXPECT_EQ(view->ViewIndex(), step.spread) << QKeySequence(step.key).toString().toStdString();
    }
    EXPECT_EQ(view->VertScrollPos(), scroll);
    // Of the seven keys, four change the spread (PageDown twice, End, Home); PageUp on spread 0
    // and PageDown on the last spread change nothing and emit nothing.
    ASSERT_EQ(shown.count(), 4) << "only real changes are announced";
    EXPECT_EQ(shown.last().at(0).toInt(), 0);
}

TEST_F(PageViewTest, HitTestingOnBothPagesOfABookSpreadAndTheEmptyCoverHalf)
{
    open(kBookA5, 24);
    const float w = doc.PageWidth;
    const float h = doc.PageHeight;

    // Half a page width left of the first page, spread 0 shows no page, so neither a page nor an
    // element is found there.
    const QPoint coverHalf = ClientPoint(*view, doc.Pages.first(), -w / 2, h / 2);
    EXPECT_EQ(view->PageAt(coverHalf.x(), coverHalf.y()), nullptr);
    EXPECT_EQ(view->ElementAt(coverHalf.x(), coverHalf.y(), TFBMainView::HitAll), nullptr);
    const QPoint firstPage = ClientPoint(*view, doc.Pages.first(), w / 2, h / 2);
    EXPECT_EQ(view->PageAt(firstPage.x(), firstPage.y()), doc.Pages.first());
    // The point (5, 5) is near the viewport's corner, on the backdrop outside both pages.
    EXPECT_EQ(view->PageAt(5, 5), nullptr);

    view->SetViewIndex(3);
    for (TFBPage *page : {doc.LeftPage(3), doc.RightPage(3)}) {
        const QPoint centre = ClientPoint(*view, page, w / 2, h / 2);
        EXPECT_EQ(view->PageAt(centre.x(), centre.y()), page);
        ASSERT_FALSE(page->Piclist.isEmpty());
        const TFBElement *frame = page->Piclist.first();
        const QPoint onFrame = ElementCentre(*view, *frame);
        // A picture frame is found with HitAll but not with HitElements, which leaves the frames
        // out.
        EXPECT_EQ(view->ElementAt(onFrame.x(), onFrame.y(), TFBMainView::HitAll), frame);
        EXPECT_EQ(view->ElementAt(onFrame.x(), onFrame.y(), TFBMainView::HitElements), nullptr);
    }
}

// The view paints only where the spread leaves the backdrop visible; after the spread turns, what
// the portrait spread covered must be backdrop again. (The view's backdrop spans its back bitmap,
// which is larger than the window, so the gradient may differ by two levels from the rendering's.)
TEST_F(PageViewTest, PaintsTheSpreadAsTheRenderingAtZoomOneAlsoAfterItTurns)
{
    // The view's backdrop spans its back bitmap, larger than the window, so its gradient may
    // differ from the rendering by up to 2 levels per channel; with a tolerance of 2 a pixel of
    // (100, 100, 100) against (102, 99, 100) still counts as the same.
    constexpr int kBackdropTolerance = 2;
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= kBackdropTolerance &&
               std::abs(qGreen(a) - qGreen(b)) <= kBackdropTolerance &&
               std::abs(qBlue(a) - qBlue(b)) <= kBackdropTolerance;
    };
    for (const int type : {kBookA5, kSinglePages}) {
        open(type, 24);
        view->SetViewIndex(1);
        for (const bool turned : {false, true}) {
            if (turned)
                view->ToggleOrientation();
            view->viewport()->repaint();
            const QRect client = view->viewport()->rect();
            // The same spread rendered on its own at the client size is the reference; every pixel
            // of the back bitmap must match it within the tolerance, before the spread turns and
            // after.
            const QImage expected = RenderSpreadPicture(doc, 1, client.size(), false);
            int different = 0;
            for (int y = 0; y < client.height(); ++y)
                for (int x = 0; x < client.width(); ++x)
                    different += !near(view->BackBitmap().pixel(x, y), expected.pixel(x, y));
            EXPECT_EQ(different, 0) << type << (turned ? " turned" : "");
        }
    }
}

// On a high-density screen (this test runs at the ratios 1 and 2) the view draws at the screen's
// resolution: its thin lines are one device pixel wide, not doubled ones. The mouse still works in
// the window's coordinates: where the view's fitted mapping puts a frame, a click finds it.
TEST_F(PageViewTest, DrawsAtTheScreensDensityAndHitTestsInWindowCoordinates)
{
    open(kBookA5, 8);
    view->SetViewIndex(1);
    const qreal ratio = view->devicePixelRatioF();
    EXPECT_EQ(ratio, ScreenRatio());
    // The grab is the viewport's size times the ratio, as is the back bitmap.
    const QImage shot = view->viewport()->grab().toImage();
    ASSERT_EQ(shot.size(), view->viewport()->size() * ratio);
    EXPECT_EQ(view->BackBitmap().devicePixelRatio(), ratio);
    EXPECT_GT(MixedBlocks(shot, 2), 100) << "the grey outlines of the empty frames are hairlines";

    TTransformation fitted;
    // The mapping is computed independently of the view, and clicks at the frame centres it gives
    // must select those frames, so the view's hit-tests use the same window coordinates as its
    // fitted drawing.
    FitSpreadTransformation(doc, 1, view->viewport()->width(), view->viewport()->height(), fitted);
    for (TFBPage *page : {doc.LeftPage(1), doc.RightPage(1)}) {
        const TFBElement *frame = page->Piclist.first();
        TSavedTransformation saved(fitted);
        doc.PlacePageInSpread(fitted, page);
        const TPointF centre = fitted.TransformPoint(frame->CenterX, frame->CenterY);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(int(centre.X), int(centre.Y)));
        EXPECT_EQ(view->FocusedElement(), frame);
    }
}

TEST_F(PageViewTest, CoverIsWrittenOnTheEmptyLeftHalfOfSpreadZero)
{
    open(kBookA5, 24);
    view->viewport()->repaint();
    // The area runs from one page width left of the first page to just before the gutter,
    // Stegbreite, over the page's full height.
    const QPoint from = ClientPoint(*view, doc.Pages.first(), -doc.PageWidth, 0);
    const QPoint to = ClientPoint(*view, doc.Pages.first(), -doc.Stegbreite - 1, doc.PageHeight);
    int coverBackground = 0;
    int coverText = 0;
    for (int y = from.y(); y < to.y(); ++y) {
        for (int x = from.x(); x < to.x(); ++x) {
            const QRgb pixel = BitmapPixel(*view, {x, y});
            // Only the exact greys are counted: more than 1000 pixels of background in 240 grey
            // and more than 200 of lettering in 208 grey.
            coverBackground += pixel == qRgb(240, 240, 240);
            coverText += pixel == qRgb(208, 208, 208);
        }
    }
    EXPECT_GT(coverBackground, 1000);
    EXPECT_GT(coverText, 200) << "the word Cover in light grey";
}

TEST_F(PageViewTest, RightClickOnEmptyCanvasShowsThePageCommands)
{
    open(kBookA5, 24);
    // The point (3, 3) lies on the backdrop, off any page, so neither a context element nor a
    // context page is set.
    rightClick({3, 3});
    EXPECT_EQ(view->ContextElement(), nullptr);
    EXPECT_EQ(view->ContextPage(), nullptr);
    for (auto entry : {TMainViewMenu::ToggleOrientation, TMainViewMenu::InsertBefore,
                       TMainViewMenu::DeletePage, TMainViewMenu::NextPage})
        EXPECT_TRUE(visible(entry)) << entry;
    for (auto entry : {TMainViewMenu::RotateLeft, TMainViewMenu::Cut, TMainViewMenu::Delete,
                       TMainViewMenu::PageBackground, TMainViewMenu::PageFrame})
        EXPECT_FALSE(visible(entry)) << entry;
    // On spread 0 there is no previous spread, so that entry is shown but disabled.
    EXPECT_FALSE(enabled(TMainViewMenu::PreviousPage));
    EXPECT_TRUE(enabled(TMainViewMenu::NextPage));
    EXPECT_EQ(view->ContextMenu().Action(TMainViewMenu::InsertBefore)->text(),
              QString::fromUtf8("Seite davor einfügen"));
}

// One row of the insert and delete rules: the album type, the screen mode forced onto the
// document, the spread right-clicked, and whether the insert and delete entries are expected to be
// enabled.
struct TPageRuleCase {
    int type;
    int screenMode; // -1: as the type sets it
    int spread;     // -1: the last one
    bool canInsert;
    bool canDelete;
};

class PageRulesTest : public PageViewTest, public ::testing::WithParamInterface<TPageRuleCase>
{
};

TEST_P(PageRulesTest, InsertAndDeleteEntriesFollowTheRules)
{
    const TPageRuleCase c = GetParam();
    // The calendar type is opened with 2027 as the count passed to MakeAlbum, the other types with
    // 8 pages.
    open(c.type, c.type == kCalendarA4 ? 2027 : 8);
    if (c.screenMode >= 0)
        doc.ScreenMode = uint8_t(c.screenMode);
    view->SetViewIndex(c.spread < 0 ? doc.SpreadCount() - 1 : c.spread);
    rightClick({3, 3});
    EXPECT_EQ(enabled(TMainViewMenu::InsertBefore), c.canInsert);
    EXPECT_EQ(enabled(TMainViewMenu::InsertAfter), c.canInsert);
    EXPECT_EQ(enabled(TMainViewMenu::DeletePage), c.canDelete);
}

// In single pages with mode 0 both first and last spread allow inserting and deleting; in mode 1
// of the book and mode 2 of single pages the first and the last spread allow neither, while a
// spread inside does; the calendar allows neither.
INSTANTIATE_TEST_SUITE_P(Modes, PageRulesTest,
                         ::testing::Values(TPageRuleCase{kSinglePages, 0, 0, true, true},
                                           TPageRuleCase{kSinglePages, 0, -1, true, true},
                                           TPageRuleCase{kBookA5, 1, 0, false, false},
                                           TPageRuleCase{kBookA5, 1, 2, true, true},
                                           TPageRuleCase{kBookA5, 1, -1, false, false},
                                           TPageRuleCase{kSinglePages, 2, 0, false, false},
                                           TPageRuleCase{kSinglePages, 2, 1, true, true},
                                           TPageRuleCase{kSinglePages, 2, -1, false, false},
                                           TPageRuleCase{kCalendarA4, -1, 3, false, false}),
                         [](const ::testing::TestParamInfo<TPageRuleCase> &info) {
                             const TPageRuleCase &c = info.param;
                             // The names read, for example, BookA5_Mode1_LastSpread, or
                             // CalendarA4_TypeMode_Spread3 when no mode is forced.
                             const char *type = c.type == kSinglePages ? "SinglePages"
                                                : c.type == kBookA5    ? "BookA5"
                                                                       : "CalendarA4";
                             const std::string mode = c.screenMode < 0 ? "TypeMode" : "Mode" + std::to_string(c.screenMode);
                             const std::string spread = c.spread < 0 ? "LastSpread" : "Spread" + std::to_string(c.spread);
                             // The part in brackets is built first, so that a std::string is on
                             // one side of each plus; type plus a string literal alone would be
                             // adding two plain character pointers.
                             return type + ("_" + mode) + "_" + spread;
                         });

TEST_F(PageViewTest, InsertingAfterShowsTheNewSpreadAndDeletingTheLastStaysOnAPage)
{
    open(kSinglePages, 3);
    QSignalSpy shown(view.get(), &TFBMainView::ViewChanged);
    view->SetViewIndex(2);
    // Inserting after the last of 3 single pages makes 4, moves the view to spread 3 and announces
    // that once.
    view->InsertPages(true);
    EXPECT_EQ(doc.Pages.count(), 4);
    EXPECT_EQ(view->ViewIndex(), 3);
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.takeFirst().at(0).toInt(), 3);

    // The deletion asks a question first; the timer set up here answers it with Yes.
    answerYesToNextQuestion();
    view->DeletePages();
    EXPECT_EQ(doc.Pages.count(), 3);
    // Deleting the last page leaves spread 2 on show, which still has a page.
    EXPECT_EQ(view->ViewIndex(), 2) << "the view stays on the new last spread";
    EXPECT_NE(doc.LeftPage(view->ViewIndex()), nullptr);
}

TEST_F(PageViewTest, LeftClickSelectsAndTheSelectionCommandsFollowTheElementKind)
{
    open(kCalendarA4, 2027);
    QSignalSpy selected(view.get(), &TFBMainView::OnSelectionChanged);
    TFBPage *page = doc.Pages.at(1);
    view->SetViewIndex(1);
    const TFBElement *calendar = page->Kalenderlist.first();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, ElementCentre(*view, *calendar));
    EXPECT_EQ(view->FocusedElement(), calendar);
    // One click, one selection signal.
    EXPECT_EQ(selected.count(), 1);
    // The calendar element can be selected but not deleted.
    EXPECT_FALSE(view->CanDelete());

    view->InsertTextElement();
    ASSERT_EQ(page->Elementlist.count(), 1);
    TFBElement *text = page->Elementlist.first();
    EXPECT_EQ(view->FocusedElement(), text);
    EXPECT_TRUE(view->CanDelete());
    EXPECT_TRUE(view->CanDuplicate());
    EXPECT_TRUE(doc.Modified);
    // Deleting the selection removes the text from the page and leaves nothing focused.
    view->DeleteSelection();
    EXPECT_TRUE(page->Elementlist.isEmpty());
    EXPECT_EQ(view->FocusedElement(), nullptr);

    const TFBElement *frame = page->Piclist.first();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, ElementCentre(*view, *frame));
    EXPECT_EQ(view->FocusedElement(), frame);
    // An empty frame can be selected, but neither deleted nor duplicated.
    EXPECT_FALSE(view->CanDelete()) << "an empty frame";
    EXPECT_FALSE(view->CanDuplicate());
}

// Pictures for the tests that paint them.
class PageViewPhotoTest : public PageViewTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        open(kBookA5, 8);
        // Twelve photos of 600 × 400 fill the 8-page book, and spread 1 is shown so its pictures
        // get painted.
        FillAlbum(doc, MakePhotos(dir, 12, {600, 400}));
        view->SetViewIndex(1);
    }
    QTemporaryDir dir;
};

// Typing repaints only the lines that changed, and the view then shows what a full repaint shows,
// pixel for pixel, over the photos: with and without the shadow (made again after a pause), at a
// paragraph's end, in its middle (the rest of the paragraph flows again) and in a new paragraph.
TEST_F(PageViewPhotoTest, TypedTextLooksAsAFullRepaintOfIt)
{
    struct Edit {
        const char *where;
        int paragraph;
        bool atEnd;
        QString typed;
    };
    const Edit edits[] = {
        {"end of a paragraph", 0, true, QStringLiteral(" Grüße Ω")},
        {"middle of a paragraph", 1, false, QStringLiteral("xyz ")},
        {"new paragraph", 2, true, QStringLiteral("\nNeu")},
    };
    TFBPage &page = *doc.LeftPage(1);
    QString rtf = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs16 ");
    // 120 words, every seventh one (i % 7 == 3) a bold one, with a paragraph break after words 39,
    // 79 and 119, give three paragraphs of 40 words each, numbered 0, 1 and 2 below.
    for (int i = 0; i < 120; ++i)
        rtf += (i % 7 == 3 ? QStringLiteral("{\\b Sommer} ") : QStringLiteral("Meer ")) +
               (i % 40 == 39 ? QStringLiteral("\\par ") : QString());
    for (const bool shadow : {false, true}) {
        auto element = std::make_unique<TFBTextElement>(&page);
        element->SetRTF(rtf + '}');
        element->SetHasShadow(shadow);
        element->Width = doc.PageWidth * 0.8f;
        element->Height = doc.PageHeight * 0.8f;
        element->CenterX = doc.PageWidth / 2;
        element->CenterY = doc.PageHeight / 2;
        // The element is added straight to the page's list, not through the view, and removed
        // again at the end of each round.
        auto *text = static_cast<TFBTextElement *>(page.Elementlist.add(std::move(element)));
        // A full repaint first, so that later repaints start from a complete picture.
        view->viewport()->repaint();
        QWidget tab;
        TSFormDlgRTFText panel(&tab);
        // Each change the panel reports repaints only the changed element, which is the partial
        // repaint this test checks against a full one.
        Multicaster().OnElementChanged = [&](QObject *, TFBPage *, TFBElement *changed) {
            view->RepaintElement(changed);
        };
        panel.ShowElement(text);
        for (const Edit &edit : edits) {
            QTextCursor cursor(panel.Editor()->document()->findBlockByNumber(edit.paragraph));
            // At the end of a paragraph the cursor moves to its end once; otherwise it moves 20
            // words into it.
            cursor.movePosition(edit.atEnd ? QTextCursor::EndOfBlock : QTextCursor::NextWord, QTextCursor::MoveAnchor,
                                edit.atEnd ? 1 : 20);
            panel.Editor()->setTextCursor(cursor);
            for (const QChar c : edit.typed) {
                panel.Editor()->insertPlainText(c);
                // Events are processed after each character, so each keystroke gets its own
                // partial repaint, as when typing.
                QCoreApplication::processEvents();
            }
            if (shadow) {
                EXPECT_TRUE(text->ShadowDirty) << edit.where; // held while typing
                // The shadow is made again only after a pause; 400 ms is enough in this test for
                // it to be made.
                QTest::qWait(400);
                EXPECT_FALSE(text->ShadowDirty) << edit.where;
            }
            const QImage typed = view->BackBitmap().copy();
            view->viewport()->repaint();
            // The bitmap left by the partial repaints must equal the one a full repaint makes,
            // pixel for pixel.
            EXPECT_TRUE(typed == view->BackBitmap()) << edit.where << (shadow ? " with shadow" : "");
        }
        // The alignment and the shadow chosen in the panel show at once too.
        for (const char *button : {"sbZentriert", "sbMitte", "sbSchatten"}) {
            panel.findChild<QToolButton *>(QString::fromLatin1(button))->click();
            QCoreApplication::processEvents();
            const QImage changed = view->BackBitmap().copy();
            view->viewport()->repaint();
            EXPECT_TRUE(changed == view->BackBitmap()) << button << (shadow ? " with shadow" : "");
        }
        // The handler is cleared before the panel and the view it captures go out of scope, so no
        // later change calls into this test.
        Multicaster().OnElementChanged = {};
        page.Elementlist.remove(text);
    }
}

TEST_F(PageViewPhotoTest, ContextMenuTurnsTheFramesPicture)
{
    auto *frame = static_cast<TFBPictureElement *>(doc.LeftPage(1)->Piclist.first());
    ASSERT_TRUE(frame->HasPicture());
    rightClick(ElementCentre(*view, *frame));
    EXPECT_EQ(view->ContextElement(), frame);
    EXPECT_TRUE(visible(TMainViewMenu::RotateLeft));
    EXPECT_FALSE(visible(TMainViewMenu::InsertBefore));
    // Whether the turn entries or the colour entry are enabled depends on the frame: a frame whose
    // picture can be zoomed and moved can be turned, and otherwise its colour can be changed.
    EXPECT_EQ(enabled(TMainViewMenu::RotateLeft), frame->CanZoomAndTrack());
    EXPECT_EQ(enabled(TMainViewMenu::ChangeColor), !frame->CanZoomAndTrack());
    EXPECT_TRUE(enabled(TMainViewMenu::Delete));
    // Nothing is offered that would do nothing: no edit dialog is registered. A frame with a
    // picture can go to the clipboard.
    for (auto entry : {TMainViewMenu::ToneFilter, TMainViewMenu::HueFilter, TMainViewMenu::BlackWhiteFilter,
                       TMainViewMenu::RedEyeFilter})
        EXPECT_FALSE(enabled(entry)) << entry;
    EXPECT_TRUE(enabled(TMainViewMenu::Cut));
    EXPECT_TRUE(enabled(TMainViewMenu::Copy));
    // An edit dialog is registered for HSL before the right click, since the entries take their
    // state when the menu opens; it is cleared again at once.
    TBildmanager::Instance().SetEditDialog(TPictureEdit::HSL, [](QImage &, int) { return false; });
    rightClick(ElementCentre(*view, *frame));
    TBildmanager::Instance().SetEditDialog(TPictureEdit::HSL, {});
    EXPECT_EQ(enabled(TMainViewMenu::HueFilter), frame->CanZoomAndTrack());
    EXPECT_FALSE(enabled(TMainViewMenu::ToneFilter));

    const QSize before = TBildmanager::Instance().GetBitmap(frame->RefIndex()).size();
    view->ContextMenu().Action(TMainViewMenu::RotateRight)->trigger();
    const QSize after = TBildmanager::Instance().GetBitmap(frame->RefIndex()).size();
    // A right turn swaps the bitmap's width and height, e.g. 600 × 400 becomes 400 × 600.
    EXPECT_EQ(after, before.transposed());
}

TEST_F(PageViewPhotoTest, ScrollingAndZoomingDecodeNoPictureAgain)
{
    view->viewport()->repaint();
    QList<qint64> decoded;
    for (const auto &item : TBildmanager::Instance().Items) {
        ASSERT_TRUE(item->Bitmap.has_value());
        // The cache key of each decoded bitmap is noted; a key that stayed the same afterwards
        // shows that picture was not decoded again.
        decoded << item->Bitmap->cacheKey();
    }
    view->SetZoom(3);
    view->viewport()->repaint();
    view->SetHorzScrollPos(view->HorzScrollPos() + 40);
    view->viewport()->repaint();
    view->SetZoomAt(100, 100, 1.5f);
    view->viewport()->repaint();
    QList<qint64> after;
    for (const auto &item : TBildmanager::Instance().Items)
        after << (item->Bitmap ? item->Bitmap->cacheKey() : 0);
    EXPECT_EQ(after, decoded);
}

TEST_F(PageViewPhotoTest, RepaintRenewsOnlyTheUpdateRectangle)
{
    view->viewport()->repaint();
    TFBPage *page = doc.LeftPage(1);
    // Both points lie 3 units above the bottom of the left page, one near its left edge and one
    // near its right edge, and both start out white.
    const QPoint inside = ClientPoint(*view, page, 3, doc.PageHeight - 3);
    const QPoint outside = ClientPoint(*view, page, doc.PageWidth - 3, doc.PageHeight - 3);
    ASSERT_EQ(BitmapPixel(*view, inside), qRgb(255, 255, 255));
    // The colour's channels run red in the low byte, as the colour dialog test below decodes them.
    page->Seitenfarbe = 0x0000FF; // red
    // Only a 9 × 9 square round the first point is repainted, so only that square takes the new
    // colour and the far point stays white.
    view->viewport()->repaint(QRect(inside - QPoint(4, 4), QSize(9, 9)));
    EXPECT_EQ(BitmapPixel(*view, inside), qRgb(255, 0, 0));
    EXPECT_EQ(BitmapPixel(*view, outside), qRgb(255, 255, 255));
}

} // namespace

// A colour dialog that answers at once: it notes the colour it opened on and confirms its answer,
// or cancels.
class TAnsweringColorDialog : public TColorDialog
{
public:
    // Notes the colour the dialog opened on; when not confirming it returns false and leaves the
    // colour untouched, otherwise it writes the answer back.
    bool Execute(uint32_t &color, QString &) override
    {
        shown = color;
        if (!confirm)
            return false;
        color = answer;
        return true;
    }
    uint32_t shown = 0;
    uint32_t answer = 0;
    bool confirm = true;
};

TEST_F(PageViewPhotoTest, ChangeColourRecoloursAColourAreaThroughTheColourDialog)
{
    TAnsweringColorDialog dialog;
    // The installed dialog is kept so that it can be put back when the test ends.
    TColorDialog *const installed = TColorDialog::Installed();
    TColorDialog::Install(&dialog);
    auto *frame = static_cast<TFBPictureElement *>(doc.LeftPage(1)->Piclist.first());
    frame->SetSolidColor(0x0000FF); // red
    // Colour areas are stored as JPEG pictures: a channel may be one or two off.
    const auto near = [](const QColor &c, int red, int green, int blue) {
        return std::abs(c.red() - red) <= 2 && std::abs(c.green() - green) <= 2 &&
               std::abs(c.blue() - blue) <= 2;
    };
    const auto frameShows = [&](int red, int green, int blue) {
        return near(TBildmanager::Instance().GetBitmap(frame->RefIndex()).pixelColor(0, 0), red, green, blue);
    };
    rightClick(ElementCentre(*view, *frame));
    EXPECT_TRUE(enabled(TMainViewMenu::ChangeColor));

    dialog.answer = 0x00FF00;
    view->ContextMenu().Action(TMainViewMenu::ChangeColor)->trigger();
    // The colour is read with red in the low byte, green in the next and blue in the third, so
    // 0x00FF00 is green and 0xFF0000 is blue.
    const QColor shown(dialog.shown & 0xFF, dialog.shown >> 8 & 0xFF, dialog.shown >> 16 & 0xFF);
    EXPECT_TRUE(near(shown, 255, 0, 0))
        << "the dialog opens on the frame's colour, not " << qPrintable(shown.name());
    EXPECT_TRUE(frameShows(0, 255, 0));

    dialog.confirm = false;
    dialog.answer = 0xFF0000;
    view->ContextMenu().Action(TMainViewMenu::ChangeColor)->trigger();
    // A cancelled dialog leaves the frame green.
    EXPECT_TRUE(frameShows(0, 255, 0)) << "cancelled";
    TColorDialog::Install(installed);
}

// On a screen of any density the tracker's handles are as large on the screen as where the mouse
// hits them: six of the window's pixels, drawn in the screen's own.
TEST_F(PageViewTest, TheHandlesHaveTheirSizeInTheWindowsPixelsAtEveryDensity)
{
    open(kBookA5, 4);
    view->SetViewIndex(1);
    view->InsertTextElement();
    view->RepaintView();
    const qreal ratio = view->BackBitmap().devicePixelRatio();
    ASSERT_EQ(ratio, ScreenRatio());
    // The element's rectangle is in window pixels; times the ratio it gives the bitmap pixel at
    // the top-right handle.
    const QPoint corner = view->ElementRect(*view->FocusedElement()).topRight() * ratio;
    // The search reaches 12 window pixels round the corner in every direction, scaled to device
    // pixels.
    const int reach = int(12 * ratio);
    int green = 0;
    for (int y = corner.y() - reach; y <= corner.y() + reach; ++y)
        for (int x = corner.x() - reach; x <= corner.x() + reach; ++x)
            green += view->BackBitmap().valid(x, y) && QColor(view->BackBitmap().pixel(x, y)) == QColor(0, 255, 0) ? 1 : 0;
    // Between 16 and 49 window pixels of pure green, that is, a square from 4 × 4 to 7 × 7 in
    // window pixels; at ratio 2 that is 64 to 196 device pixels.
    EXPECT_GE(green, int(16 * ratio * ratio)) << "handle 3 at " << corner.x() << "," << corner.y();
    EXPECT_LE(green, int(49 * ratio * ratio));
}

namespace {

// An element whose drawing fails as a drawing out of memory does.
class TFailingElement : public TFBSizeableElement
{
public:
    using TFBSizeableElement::TFBSizeableElement;
    // Every draw throws, so each paint that reaches this element fails in the same way.
    void Draw(TDrawContext &, bool) override { throw std::bad_alloc(); }
};

// Whatever a paint throws is caught: the error is shown once, not at every paint, and the view
// paints again once the element is gone.
TEST_F(PageViewTest, APaintThatFailsSaysSoOnceAndTheViewGoesOn)
{
    open(kSinglePages, 2);
    TFBPage &page = *doc.Pages.first();
    auto failing = std::make_unique<TFailingElement>(&page);
    failing->CenterX = doc.PageWidth / 2;
    failing->CenterY = doc.PageHeight / 2;
    failing->Width = failing->Height = 20;
    view->viewport()->repaint();
    // The picture of the page without the failing element, to compare with once it is gone.
    const QImage before = view->BackBitmap().copy();
    TFBElement *element = page.Elementlist.add(std::move(failing));
    QString told;
    ModalAnswers answers;
    // Each modal box has its text noted and is closed through a queued call, which runs inside the
    // box's own event loop once it has started.
    answers.add([&told](QWidget *modal) {
        told = qobject_cast<QMessageBox *>(modal)->text();
        QMetaObject::invokeMethod(modal, "accept", Qt::QueuedConnection);
    });
    for (int paint = 0; paint < 3; ++paint) {
        EXPECT_NO_THROW(view->viewport()->repaint());
        QTest::qWait(50);
    }
    // Three failing paints show exactly one message box.
    EXPECT_EQ(answers.seen(), QStringList{QStringLiteral("QMessageBox")});
    EXPECT_EQ(told, QStringLiteral("Die Seite kann nicht ganz gezeigt werden: Der Arbeitsspeicher reicht nicht aus."));

    page.Elementlist.remove(element);
    view->viewport()->repaint();
    // Once the element is removed, the next paint is complete again and equals the picture taken
    // before it was added.
    EXPECT_TRUE(view->BackBitmap() == before) << "the page is painted again";
}

// A text taller than its box has a red mark under the middle of the box's lower edge in the page
// view; a text that fits has none, and the rendering of the page, as print draws it, has none.
TEST_F(PageViewTest, ATextTallerThanItsBoxIsMarkedInTheViewOnly)
{
    open(kSinglePages, 1);
    TFBPage &page = *doc.Pages.first();
    auto element = std::make_unique<TFBTextElement>(&page);
    element->SetRTF(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs48 Sommer\\par am\\par Meer}"));
    element->SetHasShadow(false);
    element->CenterX = doc.PageWidth / 2;
    element->CenterY = doc.PageHeight / 2;
    // 80 units wide with three 24-point lines; a box 10 high is too small for them and one 60 high
    // fits.
    element->Width = 80;
    auto *text = static_cast<TFBTextElement *>(page.Elementlist.add(std::move(element)));
    const auto isRed = [](QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60; };
    for (const auto &[height, overflows] : {std::pair{10.0f, true}, std::pair{60.0f, false}}) {
        text->Height = height;
        view->viewport()->repaint();
        // One unit below the middle of the box's lower edge is where the red mark shows when the
        // text overflows.
        const float below = text->CenterY + height / 2 + 1;
        EXPECT_EQ(isRed(BitmapPixel(*view, ClientPoint(*view, &page, text->CenterX, below))), overflows) << height;

        // The page is drawn as print draws it, into a white image of the back bitmap's size with
        // the view's own mapping, and no pixel of it may be red.
        QImage printed(view->BackBitmap().size(), QImage::Format_ARGB32);
        printed.fill(Qt::white);
        TBitmapDrawContext ctx(printed);
        TTransformation t;
        view->BitmapTransformation(t);
        ctx.Transformation().Assign(t);
        ctx.Transformation().Update();
        DocumentDrawer().DrawViewSpread(doc, ctx, false, 0);
        int red = 0;
        for (int y = 0; y < printed.height(); ++y) {
            for (int x = 0; x < printed.width(); ++x)
                red += isRed(printed.pixel(x, y));
        }
        EXPECT_EQ(red, 0) << height;
    }
}

} // namespace
