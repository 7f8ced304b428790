/*
 * Tests the mouse, wheel and key gestures of the page view on a book open at spread 3: resizing by
 * a tracker handle, mirroring, snapped rotation, moving across the spine, arrow keys on a turned
 * page, wheel zoom and panning of a photo. Each gesture is checked both by the element's new
 * geometry and by the number of steps it leaves in the undo history, which is a shared single
 * instance and is cleared before and after each test. drag presses, moves in even steps and
 * releases at the end point; handle works out where a tracker handle is on the screen with the
 * view's own transformation, so the tests press exactly where the view draws it.
 */
#include "PageViewFixture.h"
#include "workspace/history/UndoManager.h"
#include "workspace/pageview/ZereroduMainview.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <functional>

using namespace PageViewFixture;

namespace {

// The one undo history that every view shares.
TUndoManager &History()
{
    return TUndoManager::Instance();
}

// A book with photos in a page view of 1000 x 800 on spread 3, with an empty history.
class GestureTest : public ::testing::Test
{
protected:
    // Four photos repeated eight times give 32 files for FillAlbum. The history is cleared last,
    // so what the setup did is never counted in a test's undo steps.
    void SetUp() override
    {
        MakeAlbum(doc, kBookA5, 12);
        photos = MakePhotos(dir, 4, QSize(300, 200));
        QStringList files;
        for (int round = 0; round < 8; ++round)
            files += photos;
        FillAlbum(doc, files);
        view = std::make_unique<TFBMainView>(&doc);
        view->resize(1000, 800);
        view->show();
        view->SetViewIndex(3);
        QCoreApplication::processEvents();
        History().Clear();
    }
    void TearDown() override
    {
        // The element is unfocused before the history is cleared, so no tracker still points at an
        // element during the clearing.
        view->SetFocusedElement(nullptr);
        History().Clear();
    }
    QWidget *port() const { return view->viewport(); }
    // The moves are spread over steps equal parts: from (0,0) to (40,0) in 4 steps the mouse
    // passes x = 10, 20, 30 and 40, integer division rounding each point down.
    void drag(QPoint from, QPoint to, int steps = 4)
    {
        QTest::mousePress(port(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(port(), from + (to - from) * i / steps);
        QTest::mouseRelease(port(), Qt::LeftButton, {}, to);
    }
    void wheel(QPoint at, int delta)
    {
        // An unmodified wheel event with only a vertical delta; the caller passes 120 per notch,
        // negative toward the user.
        QWheelEvent event(at, port()->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(port(), &event);
    }
    // A focused text in the middle of the spread's left page.
    TFBElement *insertText()
    {
        view->InsertTextElement();
        // The insertion itself leaves a step in the history; clearing it makes each test count
        // only the steps of its own gesture.
        History().Clear();
        return view->FocusedElement();
    }
    // The client point of a tracker handle of the focused element.
    QPoint handle(int number)
    {
        const TFBElement &e = *view->FocusedElement();
        // Handle n lies at hx[n] and hy[n] half-widths and half-heights from the element's centre,
        // with y growing downward: 0 is the centre, 1 to 3 run along the top edge from left to
        // right, 4 is the right middle, 5 to 7 run along the bottom edge from right to left, and 8
        // is the left middle. Only numbers 0 to 8 are valid.
        static const float hx[] = {0, -1, 0, 1, 1, 1, 0, -1, -1};
        static const float hy[] = {0, -1, -1, -1, 0, 1, 1, 1, 0};
        // The point goes through the same steps the view draws with: the page's place in the
        // spread, then the element's centre, then its angle; saved holds the transformation while
        // these steps are applied.
        view->SetupTransformation();
        TTransformation &t = view->Transformation();
        TSavedTransformation saved(t);
        doc.PlacePageInSpread(t, e.Page);
        t.Translate(e.CenterX, e.CenterY);
        t.Rotate(e.Angle);
        const TPointF p = t.TransformPoint(hx[number] * e.Width / 2, hy[number] * e.Height / 2);
        // Rounding to the nearest pixel, rather than cutting off, keeps the press on the handle
        // when the point falls between pixels.
        return QPoint(int(std::lround(p.X)), int(std::lround(p.Y)));
    }

    QTemporaryDir dir;
    QStringList photos;
    TFBDocument doc;
    std::unique_ptr<TFBMainView> view;
};

TEST_F(GestureTest, AHandleOfTheFocusedTextBeatsThePhotoBelowIt)
{
    TFBElement *text = insertText();
    const TFBPictureElement *frame = text->Page->Picture(0);
    text->CenterX = frame->CenterX;
    text->CenterY = frame->CenterY;
    // The text is centred on the photo frame and made half as wide, so its right handle lies over
    // the photo.
    text->Width = frame->Width / 2;
    view->SetFocusedElement(text);
    const float width = text->Width;
    const QPoint right = handle(4);
    ASSERT_NE(dynamic_cast<TFBPictureElement *>(view->ElementAt(right.x(), right.y(), TFBMainView::HitPictures)), nullptr)
        << "a photo lies under the handle";
    drag(right, right + QPoint(40, 0));
    EXPECT_EQ(view->FocusedElement(), text);
    EXPECT_GT(text->Width, width);
    // The drag resizes the text rather than panning the photo, and it makes exactly one undo step.
    EXPECT_EQ(History().UndoCount(), 1);
}

TEST_F(GestureTest, PullingAnEdgeAcrossTheOppositeOneMirrorsTheElement)
{
    TFBElement *text = insertText();
    const float left = text->Left();
    const float width = text->Width;
    const QPoint right = handle(4);
    const QPoint leftEdge = handle(8);
    // Past the left edge by half the width's pixels.
    drag(right, leftEdge - QPoint((right.x() - leftEdge.x()) / 2, 0), 8);
    // If the right handle is at x = 500 and the left edge at 300, the drag ends at 200: the box
    // now spans 200 to 300, half the old width, with its right edge on the old left edge.
    EXPECT_GT(text->Width, 0);
    EXPECT_NEAR(text->Width, width / 2, 0.5);
    EXPECT_NEAR(text->Right(), left, 0.5) << "the old left edge stays where it was";
    // The tracker follows the mirrored element at once, with the same width and centre.
    EXPECT_TRUE(view->Tracker().Visible);
    EXPECT_FLOAT_EQ(view->Tracker().Width, text->Width);
    EXPECT_FLOAT_EQ(view->Tracker().CenterX, text->CenterX);
}

TEST_F(GestureTest, RotationSnapsInCoarserStepsNearTheCentre)
{
    struct Case {
        int distance;
        float step; // 0: free
    };
    // The closer the mouse is to the centre, the coarser the snap: 40 pixels snap to 15 degrees,
    // 60 to 10, 100 to 5, 180 to 1, and 300 not at all.
    for (const Case c : {Case{40, 15}, Case{60, 10}, Case{100, 5}, Case{180, 1}, Case{300, 0}}) {
        SCOPED_TRACE(c.distance);
        TFBElement *text = insertText();
        const QPoint centre = ElementCentre(*view, *text);
        // Pull handle 9 round to a direction about 37 degrees below the right.
        const QPoint handle9 = handle(4) + QPoint(12, 0);
        // The offset (0.8, 0.6) times the distance points at about 36.87 degrees; for example 40
        // pixels give (32, 24).
        const QPoint to = centre + QPoint(int(c.distance * 0.8), int(c.distance * 0.6));
        drag(handle9, to, 6);
        const float expected = std::atan2(float(to.y() - centre.y()), float(to.x() - centre.x())) * 180 / float(M_PI);
        // remainder brings the difference between the angle and the aimed direction into the range
        // -180 to 180, so that 359 and -1 count as the same. At 36.87 degrees a 15-degree step
        // gives 30 (6.87 off, within 7.5), a 10-degree step 40, a 5-degree step 35, and a 1-degree
        // step 37.
        const float off = std::remainder(text->Angle - expected, 360.0f);
        if (c.step > 0) {
            EXPECT_FLOAT_EQ(std::remainder(text->Angle, c.step), 0) << text->Angle;
            EXPECT_LE(std::abs(off), c.step / 2 + 0.01f) << text->Angle;
        } else {
            EXPECT_LE(std::abs(off), 0.5f) << text->Angle;
            // With no snapping the angle follows the mouse to within half a degree and is not a
            // whole number of degrees.
            EXPECT_GT(std::abs(std::remainder(text->Angle, 1.0f)), 0.01f) << "no snapping far away";
        }
        view->DeleteElement();
    }
}

TEST_F(GestureTest, TextDraggedAcrossTheSpineChangesPageAndStaysUnderTheMouse)
{
    TFBElement *text = insertText();
    TFBPage *left = doc.LeftPage(3);
    TFBPage *right = doc.RightPage(3);
    ASSERT_EQ(text->Page, left);
    const QPoint from = ElementCentre(*view, *text);
    const QPoint to = ClientPoint(*view, right, doc.PageWidth / 2, doc.PageHeight / 3);
    drag(from, to, 10);
    EXPECT_EQ(text->Page, right);
    EXPECT_EQ(right->Elementlist.last(), text);
    const QPoint at = ElementCentre(*view, *text);
    // The element's centre keeps under the mouse to within 2 pixels of the sum of the x and y
    // distances.
    EXPECT_LE((at - to).manhattanLength(), 2);
    // One undo step brings it back to its page and place.
    view->SetFocusedElement(nullptr);
    // Focus is taken off before the undo, so that the undo does not act on an element that is
    // still selected.
    History().Undo(doc);
    EXPECT_EQ(left->Elementlist.count(), 1);
    EXPECT_EQ(right->Elementlist.count(), 0);
    EXPECT_EQ(ElementCentre(*view, *left->Elementlist.last()), from);
}

TEST_F(GestureTest, ArrowKeysMoveAsSeenOnScreenOnALandscapePageAtMinus90)
{
    // With this angle set, toggling the orientation turns the spread's pages so that they are
    // drawn rotated on the screen.
    doc.ScreenQuerformatWinkel = -90;
    view->ToggleOrientation();
    ASSERT_EQ(doc.LeftPage(3)->Seitenausrichtung, 1);
    struct Case {
        Qt::Key key;
        QPoint direction;
    };
    for (const Case c : {Case{Qt::Key_Right, {1, 0}}, Case{Qt::Key_Left, {-1, 0}}, Case{Qt::Key_Down, {0, 1}},
                         Case{Qt::Key_Up, {0, -1}}}) {
        TFBElement *text = insertText();
        const QPoint before = ElementCentre(*view, *text);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(view.get(), c.key);
        const QPoint moved = ElementCentre(*view, *text) - before;
        // Five key presses move the text more than 5 pixels in the key's direction on the screen
        // and at most 1 pixel across it; the swapped point is the direction across.
        EXPECT_GT(QPoint::dotProduct(moved, c.direction), 5) << c.key;
        EXPECT_LE(std::abs(QPoint::dotProduct(moved, QPoint(c.direction.y(), c.direction.x()))), 1) << c.key;
        EXPECT_EQ(History().UndoCount(), 5) << "one step per key";
        view->DeleteElement();
    }
}

TEST_F(GestureTest, TenWheelNotchesAreOneStepAndAPanAfterThemASecond)
{
    TFBPictureElement *frame = doc.LeftPage(3)->Picture(0);
    const QPoint centre = ElementCentre(*view, *frame);
    for (int i = 0; i < 10; ++i)
        wheel(centre, -120);
    // Ten notches toward the user on the frame raise its picture's zoom from 1 to 1.3, select the
    // frame, and together make one undo step.
    EXPECT_NEAR(frame->Zoom(), 1.3f, 1e-4);
    EXPECT_EQ(view->FocusedElement(), frame);
    EXPECT_EQ(History().UndoCount(), 1);
    drag(centre, centre + QPoint(20, 10));
    // A pan after the notches is a step of its own, so two undos bring the zoom back to 1.
    EXPECT_EQ(History().UndoCount(), 2);
    view->SetFocusedElement(nullptr);
    History().Undo(doc);
    History().Undo(doc);
    EXPECT_FLOAT_EQ(frame->Zoom(), 1);
}

TEST_F(GestureTest, PanningFullyLeftStopsWithTheRightEdgesTogether)
{
    TFBPictureElement *frame = doc.LeftPage(3)->Picture(0);
    // At zoom 2 the picture can be moved; the drag goes 2000 pixels left, far past the end of its
    // travel.
    frame->SetZoom(2);
    const QPoint centre = ElementCentre(*view, *frame);
    drag(centre, centre - QPoint(2000, 0), 20);
    // The horizontal offset stops at 1, and the vertical one stays at 0.5 because the drag does
    // not move vertically.
    EXPECT_FLOAT_EQ(frame->OffsetX(), 1);
    EXPECT_FLOAT_EQ(frame->OffsetY(), 0.5f);
}

TEST_F(GestureTest, AClickThatMovesNothingLeavesTheHistoryAndTheAlbumAsTheyWere)
{
    TFBElement *text = insertText();
    TFBPictureElement *frame = doc.LeftPage(3)->Picture(0);
    drag(ElementCentre(*view, *frame), ElementCentre(*view, *frame) + QPoint(20, 10));
    // The pan and its undo leave one redo step; an action that made a step of its own would be
    // expected to change that count, so a count still at 1 afterwards shows that nothing was
    // recorded.
    History().Undo(doc);
    ASSERT_EQ(History().RedoCount(), 1);
    doc.Modified = false;
    struct Click {
        const char *what;
        std::function<QPoint()> at;
    };
    // The points are computed when each click happens, so each click sees the elements where they
    // are then; the third first focuses the text so that its tracker handles exist.
    const Click clicks[] = {
        {"a photo (pan)", [&] { return ElementCentre(*view, *frame); }},
        {"a text (move)", [&] { return ElementCentre(*view, *text); }},
        {"a handle (size)", [&] { view->SetFocusedElement(text); return handle(3); }},
    };
    for (const Click &click : clicks) {
        const QPoint at = click.at();
        QTest::mousePress(port(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(port(), Qt::LeftButton, {}, at);
        // Pressing and releasing on the same point must leave both counts and the modified flag as
        // they were.
        EXPECT_EQ(History().UndoCount(), 0) << click.what;
        EXPECT_EQ(History().RedoCount(), 1) << click.what;
        EXPECT_FALSE(doc.Modified) << click.what;
    }
}

} // namespace
