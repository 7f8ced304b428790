// The page view's element editing: the left mouse button selects, moves text and clip-art, drags
// the tracker's handles and pans photos in their frames; the wheel zooms a photo; the arrow keys
// move and Delete removes. Each gesture records its undo step when it starts.

#include "document/ZereroduDocument.h"
#include "draw/DrawContext.h"
#include "pictures/BildManager.h"
#include "workspace/common/Cursors.h"
#include "workspace/history/UndoManager.h"
#include "workspace/pageview/ZereroduMainview.h"

#include <QKeyEvent>
#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>

namespace {

// The undo history is one process-wide instance; gestures, the wheel zoom and the arrow-key moves
// all record their steps through it.
TUndoManager &History()
{
    return TUndoManager::Instance();
}

// Only sizeable elements get the tracker, the move gesture and the arrow keys.
bool isSizeable(const TFBElement *element)
{
    return dynamic_cast<const TFBSizeableElement *>(element) != nullptr;
}

// Where a photo lies against its frame, page millimetres: the picture at its zoom placed by the
// frame's offsets over the frame (for a linked frame, the box of the whole link).
struct TPanGeometry {
    float picLeft, picTop, picWidth, picHeight;
    float frameLeft, frameTop, frameWidth, frameHeight;
};

// The picture is first scaled to cover the frame: its width becomes the frame's and its height
// follows the aspect ratio, and if that height falls short of the frame's, height is fitted and
// width derived. Example: frame 100×50, picture 400×300 px gives 100×75, zoom 2 gives 200×150, and
// OffsetX 0.5 puts picLeft at frameLeft − (200 − 100)·0.5 = frameLeft − 50. An offset of 0 lines
// up the picture's left or top edge with the frame's, and 1 its right or bottom edge.
TPanGeometry panGeometry(const TFBPictureElement &frame)
{
    const TRectF box = frame.Link() ? frame.Link()->UnionRect(frame)
                                    : RectF(frame.Left(), frame.Top(), frame.Right(), frame.Bottom());
    TPanGeometry g{};
    g.frameLeft = box.Left;
    g.frameTop = box.Top;
    g.frameWidth = box.Right - box.Left;
    g.frameHeight = box.Bottom - box.Top;
    const TBildManagerListItem *entry = TBildmanager::Instance().Find(frame.RefIndex());
    // A missing entry gives a 1×1 aspect, and sizes below 1 are raised to 1, so neither division
    // below is by zero.
    const float pw = entry ? float(std::max(1, entry->PicWidth)) : 1;
    const float ph = entry ? float(std::max(1, entry->PicHeight)) : 1;
    g.picWidth = g.frameWidth;
    g.picHeight = ph * g.frameWidth / pw;
    if (g.picHeight < g.frameHeight) {
        g.picHeight = g.frameHeight;
        g.picWidth = pw * g.frameHeight / ph;
    }
    g.picWidth *= frame.Zoom();
    g.picHeight *= frame.Zoom();
    g.picLeft = g.frameLeft - (g.picWidth - g.frameWidth) * frame.OffsetX();
    g.picTop = g.frameTop - (g.picHeight - g.frameHeight) * frame.OffsetY();
    return g;
}

// The offset that puts the picture's edge at picStart against the frame's edge at frameStart.
float offsetFor(float frameStart, float picStart, float picSize, float frameSize)
{
    // This inverts panGeometry's placement picStart = frameStart − room·offset. When picture and
    // frame are the same size, every offset shows the same, so 0.5 is returned. The clamp stops
    // the offset at the picture's edges: with room 100 and the frame at 0, a picture dragged to
    // start at 30 gives −0.3, which becomes 0.
    const float room = picSize - frameSize;
    if (std::abs(room) <= 1e-4f)
        return 0.5f;
    return std::clamp((frameStart - picStart) / room, 0.0f, 1.0f);
}

// Passes the view's arrow keys and Delete to its element editing before the view sees them.
class TEditKeys : public QObject
{
public:
    explicit TEditKeys(TFBMainView &view) : QObject(&view), m_view(view) { view.installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // EditKey's result is returned, so a handled key is consumed and never reaches the view;
        // every other event passes on.
        if (watched == &m_view && event->type() == QEvent::KeyPress)
            return m_view.EditKey(static_cast<QKeyEvent *>(event)->key());
        return false;
    }

private:
    TFBMainView &m_view;
};

} // namespace

void InstallEditKeys(TFBMainView &view)
{
    // The view is the filter's parent and owns it, so the result of new is not kept here; the
    // constructor installs the filter itself.
    new TEditKeys(view);
}

// Runs f in the coordinates of the given page. The view transformation is rebuilt and then placed
// on the page within the spread, inside a TSavedTransformation scope that lasts for the call; f's
// result is returned.
template <class F> auto TFBMainView::onPage(const TFBPage *page, F f)
{
    SetupTransformation();
    TSavedTransformation saved(m_transformation);
    m_doc->PlacePageInSpread(m_transformation, page);
    return f(m_transformation);
}

// The old handle area is invalidated before the reload and the new one after it, so both the place
// the handles leave and the place they move to are repainted. The tracker stays hidden while a
// gesture runs.
void TFBMainView::syncTracker()
{
    invalidateTracker();
    m_tracker.Visible = isSizeable(m_focusedElement) && !m_gesture;
    if (isSizeable(m_focusedElement))
        m_tracker.LoadFrom(*m_focusedElement);
    invalidateTracker();
}

void TFBMainView::invalidateTracker()
{
    // Marks the handles' view rectangle dirty for a later paint; nothing is drawn here.
    if (m_tracker.Visible && m_focusedElement)
        viewport()->update(onPage(m_focusedElement->Page, [this](TTransformation &t) { return m_tracker.HandlesRect(t); }));
}

void TFBMainView::paintTracker(TDrawContext &ctx)
{
    if (!m_tracker.Visible || !isSizeable(m_focusedElement))
        return;
    TSavedTransformation saved(ctx.Transformation());
    m_doc->PlacePageInSpread(ctx.Transformation(), m_focusedElement->Page);
    m_tracker.Draw(ctx, m_backBitmap.devicePixelRatio());
}

QRegion TFBMainView::elementRegion(TFBElement &element)
{
    QRegion region(elementRect(element));
    // A linked frame's picture spans its whole link, so the region takes in every member's
    // rectangle.
    if (auto *frame = dynamic_cast<TFBPictureElement *>(&element); frame && frame->Link()) {
        for (TFBPictureElement *member : frame->Link()->Elements)
            region += elementRect(*member);
    }
    return region;
}

// Panning and zooming change only what a frame shows inside its edges; its border and shadow stay.
QRegion TFBMainView::pictureRegion(TFBPictureElement &frame)
{
    QRegion region;
    // Each member's area is the view-pixel bounds of its rotated rectangle, widened by one pixel
    // on every side.
    const auto inside = [this](const TFBPictureElement &member) {
        return onPage(member.Page, [&](TTransformation &t) {
            TSavedTransformation saved(t);
            t.Translate(member.CenterX, member.CenterY);
            t.Rotate(member.Angle);
            const TRect r = t.TransformedBounds(-member.Width / 2, -member.Height / 2, member.Width / 2, member.Height / 2);
            return QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom)).adjusted(-1, -1, 1, 1);
        });
    };
    if (frame.Link()) {
        for (const TFBPictureElement *member : frame.Link()->Elements)
            region += inside(*member);
    } else {
        region += inside(frame);
    }
    return region;
}

void TFBMainView::repaintNow(const QRegion &region)
{
    // Unlike update, repaint paints at once, so each drag step shows before the next mouse event
    // is handled.
    viewport()->repaint(region);
}

// A press on a handle of the visible tracker wins over any element beneath it. Otherwise the
// element under the mouse takes the focus: a frame holding a picture starts a pan, and a sizeable
// element starts a move. Empty space or any other element only changes the focus.
void TFBMainView::pressLeft(QPoint at)
{
    if (m_tracker.Visible && isSizeable(m_focusedElement) &&
        onPage(m_focusedElement->Page, [&](TTransformation &t) { return m_tracker.StartDrag(t, at); })) {
        startTrackerDrag(m_focusedElement);
        return;
    }
    TFBElement *element = ElementAt(at.x(), at.y(), HitAll);
    SetFocusedElement(element);
    if (auto *frame = dynamic_cast<TFBPictureElement *>(element); frame && frame->HasPicture())
        startPan(frame, at);
    else if (isSizeable(element))
        startMove(element, at);
}

bool TFBMainView::runGestureMove(QPoint at)
{
    if (!m_gesture)
        return false;
    // begin runs once, on the first move, so a click that does not move records no undo step.
    if (!m_gesture->moved) {
        m_gesture->moved = true;
        if (m_gesture->begin)
            m_gesture->begin();
    }
    if (m_gesture->move)
        m_gesture->move(at);
    return true;
}

bool TFBMainView::endGesture()
{
    if (!m_gesture)
        return false;
    // The gesture is moved out of the member before up runs, so m_gesture is already empty and
    // syncTracker called from up can show the tracker again.
    const std::unique_ptr<TGesture> gesture = std::move(m_gesture);
    if (gesture->up)
        gesture->up(gesture->moved);
    return true;
}

// Each move places the centre at its press position plus the mouse travel since the press, both
// mapped to page millimetres, so rounding does not build up over many events.
void TFBMainView::startMove(TFBElement *element, QPoint at)
{
    invalidateTracker();
    m_tracker.Visible = false;
    // The press point is shared because the move step shifts it when the element changes page.
    auto press = std::make_shared<QPoint>(at);
    const float startX = element->CenterX;
    const float startY = element->CenterY;
    m_gesture = std::make_unique<TGesture>();
    m_gesture->begin = [element] { History().RecordElementSizePos(*element); };
    m_gesture->move = [this, element, press, startX, startY](QPoint to) {
        QRegion dirty = elementRegion(*element);
        TFBPage *page = PageAt(to.x(), to.y());
        // If the new page's origin lies 500 px right of the old one, the press moves 500 px right.
        // The travel then shrinks by that distance, so the centre, now measured from the new page,
        // keeps its place on screen.
        if (page && page != element->Page) {
            // The element keeps its place under the mouse in the new page's frame.
            SetupTransformation();
            const TPointF oldOrigin = onPage(element->Page, [](TTransformation &t) { return t.TransformPoint(0, 0); });
            const TPointF newOrigin = onPage(page, [](TTransformation &t) { return t.TransformPoint(0, 0); });
            m_doc->MoveElementToPage(element, page);
            *press += QPoint(int(std::lround(newOrigin.X - oldOrigin.X)), int(std::lround(newOrigin.Y - oldOrigin.Y)));
        }
        SetupTransformation();
        const TPointF p0 = m_transformation.InverseTransformPoint(float(press->x()), float(press->y()));
        const TPointF p1 = m_transformation.InverseTransformPoint(float(to.x()), float(to.y()));
        element->CenterX = startX + (p1.X - p0.X);
        element->CenterY = startY + (p1.Y - p0.Y);
        m_tracker.CenterX = element->CenterX;
        m_tracker.CenterY = element->CenterY;
        // dirty was taken before the change, so the old and the new place both repaint.
        repaintNow(dirty + elementRegion(*element));
        ElementModified(element);
    };
    m_gesture->up = [this, element](bool moved) {
        // Completes the step only when begin recorded one.
        if (moved)
            History().CompleteElementSizePos(*element);
        syncTracker();
    };
}

void TFBMainView::startTrackerDrag(TFBElement *element)
{
    m_gesture = std::make_unique<TGesture>();
    m_gesture->begin = [element] { History().RecordElementSizePos(*element); };
    m_gesture->move = [this, element](QPoint to) {
        invalidateTracker();
        m_tracker.Visible = false;
        QRegion dirty = elementRegion(*element);
        // The handle was chosen by StartDrag in pressLeft; each move drags it in page coordinates
        // and copies the tracker's geometry to the element.
        onPage(element->Page, [&](TTransformation &t) { m_tracker.Drag(t, to); });
        m_tracker.ApplyTo(*element);
        if (m_tracker.Handle == TTracker::RotateHandle) {
            // The rotation cursor is chosen from the distance in view pixels between the mouse and
            // the element's centre.
            const TPointF centre = onPage(element->Page, [&](TTransformation &t) { return t.TransformPoint(element->CenterX, element->CenterY); });
            setViewCursor(ProgramCursor(TTracker::RotationCursor(std::hypot(float(to.x()) - centre.X, float(to.y()) - centre.Y))));
        }
        repaintNow(dirty + elementRegion(*element));
        ElementModified(element);
    };
    m_gesture->up = [this](bool) {
        m_tracker.EndDrag();
        syncTracker();
    };
}

void TFBMainView::startPan(TFBPictureElement *frame, QPoint at)
{
    // The geometry is fixed at the press, so each move shifts the starting picture by the whole
    // travel and converts the result back to offsets. The frame itself does not change, so only
    // its inside repaints.
    const TPanGeometry g = panGeometry(*frame);
    m_gesture = std::make_unique<TGesture>();
    m_gesture->begin = [frame] { History().RecordZoomPan(*frame, false); };
    m_gesture->move = [this, frame, at, g](QPoint to) {
        SetupTransformation();
        const TPointF p0 = m_transformation.InverseTransformPoint(float(at.x()), float(at.y()));
        const TPointF p1 = m_transformation.InverseTransformPoint(float(to.x()), float(to.y()));
        frame->SetOffsetX(offsetFor(g.frameLeft, g.picLeft + (p1.X - p0.X), g.picWidth, g.frameWidth));
        frame->SetOffsetY(offsetFor(g.frameTop, g.picTop + (p1.Y - p0.Y), g.picHeight, g.frameHeight));
        repaintNow(pictureRegion(*frame));
        ElementModified(frame);
    };
    m_gesture->up = [this](bool moved) {
        if (moved)
            ElementModified(m_focusedElement);
    };
}

bool TFBMainView::WheelZoomPicture(QPoint at, int delta)
{
    auto *frame = dynamic_cast<TFBPictureElement *>(ElementAt(at.x(), at.y(), HitPictures));
    if (!frame || !frame->HasPicture() || delta == 0)
        return false;
    SetFocusedElement(frame);
    History().RecordZoomPan(*frame, true);
    // One wheel notch of 120 gives a step of 0.03. A negative delta raises the zoom and a positive
    // one lowers it, and each event records its own undo step.
    const float step = float(std::abs(delta)) / 4000;
    frame->SetZoom(frame->Zoom() + (delta <= 0 ? step : -step));
    repaintNow(pictureRegion(*frame));
    ElementModified(frame);
    return true;
}

bool TFBMainView::EditKey(int key)
{
    // Delete on a picture frame removes the picture, and this is checked before the sizeable test.
    // Other keys act only on a sizeable focused element; false leaves the key to the view.
    if (key == Qt::Key_Delete && dynamic_cast<TFBPictureElement *>(m_focusedElement)) {
        RemovePicture();
        return true;
    }
    if (!isSizeable(m_focusedElement))
        return false;
    switch (key) {
    case Qt::Key_Left:
        MoveElementBy(m_focusedElement, true, -1, 0);
        return true;
    case Qt::Key_Up:
        MoveElementBy(m_focusedElement, true, 0, -1);
        return true;
    case Qt::Key_Right:
        MoveElementBy(m_focusedElement, true, 1, 0);
        return true;
    case Qt::Key_Down:
        MoveElementBy(m_focusedElement, true, 0, 1);
        return true;
    case Qt::Key_Delete:
        DeleteElement();
        return true;
    default:
        return false;
    }
}

void TFBMainView::MoveElementBy(TFBElement *element, bool screenAligned, float dx, float dy)
{
    if (!isSizeable(element))
        return;
    InvalidateElement(element);
    History().RecordElementSizePos(*element);
    // On a page whose Seitenausrichtung is 1, the step is turned a quarter so the keys follow the
    // screen. Right (1,0) becomes (0,1), or (0,−1) when ScreenQuerformatWinkel is 90.
    if (screenAligned && element->Page->Seitenausrichtung == 1) {
        if (m_doc->ScreenQuerformatWinkel != 90)
            std::tie(dx, dy) = std::pair(-dy, dx);
        else
            std::tie(dx, dy) = std::pair(dy, -dx);
    }
    element->CenterX += dx;
    element->CenterY += dy;
    // In ScreenMode 1, on spreads other than the first and last, an element pushed across the gap
    // goes to the other page, and its X shifts by page width plus Stegbreite. With 210 and 10, a
    // right-page element at X −11 becomes X 209 on the left page.
    const int spread = element->Page->SpreadOfPage();
    if (m_doc->ScreenMode == 1 && spread > 0 && spread < m_doc->SpreadCount() - 1) {
        const float pw = m_doc->PageWidth;
        const float s = m_doc->Stegbreite;
        TFBPage *left = m_doc->LeftPage(spread);
        TFBPage *right = m_doc->RightPage(spread);
        if (element->Page == right && left && element->CenterX < -s) {
            m_doc->MoveElementToPage(element, left);
            element->CenterX += pw + s;
        } else if (element->Page == left && right && element->CenterX > pw + s) {
            m_doc->MoveElementToPage(element, right);
            element->CenterX -= pw + s;
        }
    }
    History().CompleteElementSizePos(*element);
    if (element == m_focusedElement) {
        m_tracker.CenterX = element->CenterX;
        m_tracker.CenterY = element->CenterY;
    }
    InvalidateElement(element);
    ElementModified(element);
}

void TFBMainView::setViewCursor(const QCursor &cursor)
{
    // Bitmap cursors all share the shape Qt::BitmapCursor, so they are always set; other cursors
    // are set only when the shape changes.
    if (viewport()->cursor().shape() != cursor.shape() || cursor.shape() == Qt::BitmapCursor)
        viewport()->setCursor(cursor);
}

void TFBMainView::hoverCursor(QPoint at, Qt::KeyboardModifiers modifiers)
{
    // The order is: Shift over a scrollable view shows the view-pan cursor, then a tracker handle
    // (0 means none), then the kind of element under the mouse.
    if (CanScroll() && (modifiers & Qt::ShiftModifier)) {
        setViewCursor(ProgramCursor(CursorPanView));
        return;
    }
    if (m_tracker.Visible && isSizeable(m_focusedElement)) {
        const int cursor = onPage(m_focusedElement->Page, [&](TTransformation &t) { return m_tracker.HandleCursor(t, at); });
        if (cursor != 0) {
            setViewCursor(ProgramCursor(cursor));
            return;
        }
    }
    TFBElement *element = ElementAt(at.x(), at.y(), HitAll);
    auto *frame = dynamic_cast<TFBPictureElement *>(element);
    if (isSizeable(element))
        setViewCursor(ProgramCursor(CursorMove));
    else if (frame && frame->HasPicture() && frame->CanZoomAndTrack())
        setViewCursor(ProgramCursor(CursorPanPicture));
    else
        setViewCursor(QCursor(Qt::ArrowCursor));
}
