/*
 * Keeps the geometry of the focused element while its handles are dragged. LoadFrom copies the
 * element in; StartDrag picks the handle under the mouse; each Drag resizes or rotates from the
 * last mouse point; EndDrag makes the size positive; ApplyTo copies the result back. Handle
 * positions combine the caller's transformation with the tracker's own centre and angle, and are
 * compared with mouse points in device pixels.
 */
#include "workspace/pageview/Tracker.h"

#include "document/ZereroduDocument.h"
#include "draw/DrawContext.h"
#include "draw/Transformation.h"
#include "workspace/common/Cursors.h"

#include <cmath>

namespace {

constexpr int kHandleSize = 6;
constexpr int kHitDistance = 4;
constexpr float kRotateHandlePixels = 12;

// Handle positions as multiples of half the width and half the height.
constexpr float kHandleX[] = {0, -1, 0, 1, 1, 1, 0, -1, -1};
// The index is the handle number: 1 is (-1,-1), 2 is (0,-1), going round to 8 at (-1,0). Slot 0
// belongs to NoHandle, and the rotate handle has no entry.
constexpr float kHandleY[] = {0, -1, -1, -1, 0, 1, 1, 1, 0};

// A rotation snap band: distances under below snap the angle to multiples of step and show cursor.
struct TSnapStep {
    float below;
    float step;
    int cursor;
};

// Further from the centre, finer steps.
constexpr TSnapStep kSnapSteps[] = {
    {50, 15, CursorRotate15}, {75, 10, CursorRotate10}, {150, 5, CursorRotate5}, {225, 1, CursorRotate1}};

// Enters the tracker's own frame: origin at the centre, x along its width.
void enter(TTransformation &t, const TTracker &tracker)
{
    t.Translate(tracker.CenterX, tracker.CenterY);
    t.Rotate(tracker.Angle);
}

} // namespace

void TTracker::LoadFrom(const TFBElement &element)
{
    CenterX = element.CenterX;
    CenterY = element.CenterY;
    Width = element.Width;
    Height = element.Height;
    Angle = element.Angle;
}

void TTracker::ApplyTo(TFBElement &element) const
{
    element.CenterX = CenterX;
    element.CenterY = CenterY;
    element.Width = std::abs(Width);
    element.Height = std::abs(Height);
    element.Angle = Angle;
}

QPointF TTracker::handlePoint(TTransformation &t, int handle, float rotatePixels) const
{
    TSavedTransformation saved(t);
    enter(t, *this);
    if (handle == RotateHandle) {
        // A few pixels beyond the middle of the right edge, whatever the zoom.
        const TPointF axis = t.TransformVector(1, 0);
        // Device pixels per unit along the element's x axis, inverted; the clamp keeps a
        // degenerate transformation from dividing by zero. At 4 pixels per unit, 12 pixels become
        // 3 units beyond the edge.
        const float mmPerPixel = 1 / std::max(1e-6f, std::hypot(axis.X, axis.Y));
        const TPointF p = t.TransformPoint(Width / 2 + rotatePixels * mmPerPixel, 0);
        return QPointF(p.X, p.Y);
    }
    const TPointF p = t.TransformPoint(kHandleX[handle] * Width / 2, kHandleY[handle] * Height / 2);
    return QPointF(p.X, p.Y);
}

void TTracker::Draw(TDrawContext &ctx, qreal pixelRatio) const
{
    TTransformation &t = ctx.Transformation();
    const float ratio = float(pixelRatio);
    // Slot 0 stays unused so that indices match handle numbers. Positions are taken before the
    // reset, while the page transformation still applies.
    QPointF points[10];
    for (int handle = 1; handle <= RotateHandle; ++handle)
        points[handle] = handlePoint(t, handle, kRotateHandlePixels * ratio);
    // The squares and the circle are drawn in device pixels.
    TSavedTransformation saved(t);
    t.Reset();
    t.Update();
    ctx.SetPenStyle(TPenStyle::Solid);
    ctx.SetPenWidthPixels(std::max(1, int(std::lround(ratio))));
    ctx.SetPenColor(0x000000);
    ctx.Brush().Style = TBrushStyle::Solid;
    ctx.Brush().Color = 0x00FF00;
    // Sizes scale with the pixel ratio and centres are rounded to whole pixels. At ratio 2 a
    // square is 12 pixels wide, 6 on either side.
    const float size = std::round(kHandleSize * ratio);
    const float h = size / 2.0f;
    for (int handle = 1; handle < RotateHandle; ++handle) {
        const QPointF p = points[handle];
        ctx.Rectangle(std::round(p.x()) - h, std::round(p.y()) - h, std::round(p.x()) + h, std::round(p.y()) + h);
    }
    ctx.Brush().Color = 0x0000FF;
    const QPointF r = points[RotateHandle];
    ctx.Ellipse(std::round(r.x()), std::round(r.y()), size, size);
    ctx.Brush().Color = 0xFFFFFF;
}

QRect TTracker::HandlesRect(TTransformation &t) const
{
    QRect area;
    for (int handle = 1; handle <= RotateHandle; ++handle) {
        const QPoint p = handlePoint(t, handle).toPoint();
        // Each handle adds its hit square of four pixels either side, widened by two more pixels
        // each way. Uniting with the initial null rectangle yields the first square itself.
        area |= QRect(p - QPoint(kHitDistance, kHitDistance), p + QPoint(kHitDistance, kHitDistance)).adjusted(-2, -2, 2, 2);
    }
    return area;
}

int TTracker::HandleAt(TTransformation &t, QPoint at) const
{
    for (int handle = 1; handle <= RotateHandle; ++handle) {
        const QPointF p = handlePoint(t, handle);
        // The test uses a square, not a circle. Where handles overlap on a small element, the
        // lower number wins.
        if (std::abs(p.x() - at.x()) <= kHitDistance && std::abs(p.y() - at.y()) <= kHitDistance)
            return handle;
    }
    return NoHandle;
}

bool TTracker::StartDrag(TTransformation &t, QPoint at)
{
    Handle = HandleAt(t, at);
    if (Handle == NoHandle)
        return false;
    Last = at;
    return true;
}

void TTracker::Drag(TTransformation &t, QPoint at)
{
    if (Handle == RotateHandle)
        rotate(t, at);
    else if (Handle != NoHandle)
        resize(t, at);
    // Storing the point makes each Drag step relative to the previous one rather than to the
    // press.
    Last = at;
}

void TTracker::EndDrag()
{
    Width = std::abs(Width);
    Height = std::abs(Height);
    Handle = NoHandle;
}

// The edges the handle owns follow the mouse; the opposite edges stay. An edge pulled across its
// opposite gives a negative size, which the element stores as its absolute value.
void TTracker::resize(TTransformation &t, QPoint at)
{
    // Both points are mapped into the tracker's frame as it stands before this step, so dx and dy
    // run along its width and height.
    TPointF last, now;
    {
        TSavedTransformation saved(t);
        enter(t, *this);
        last = t.InverseTransformPoint(float(Last.x()), float(Last.y()));
        now = t.InverseTransformPoint(float(at.x()), float(at.y()));
    }
    const float dx = now.X - last.X;
    const float dy = now.Y - last.Y;
    float left = -Width / 2, top = -Height / 2, right = Width / 2, bottom = Height / 2;
    if (kHandleX[Handle] < 0)
        left += dx;
    if (kHandleX[Handle] > 0)
        right += dx;
    if (kHandleY[Handle] < 0)
        top += dy;
    if (kHandleY[Handle] > 0)
        bottom += dy;
    Width = right - left;
    Height = bottom - top;
    TTransformation turn;
    turn.Rotate(Angle);
    // The new centre is the midpoint of the moved edges, turned back to page axes. Example: Width
    // 10, right handle moved by 2, gives left -5, right 7, Width 12 and a shift of 1 along the
    // element's axis, so the left edge stays put.
    const TPointF shift = turn.TransformPoint(left + Width / 2, top + Height / 2);
    CenterX += shift.X;
    CenterY += shift.Y;
}

void TTracker::rotate(TTransformation &t, QPoint at)
{
    TPointF local, centre;
    {
        TSavedTransformation saved(t);
        enter(t, *this);
        local = t.InverseTransformPoint(float(at.x()), float(at.y()));
        centre = t.TransformPoint(0, 0);
    }
    // The angle VectorAngle gives for the mouse in the tracker's own frame is added to Angle. The
    // rotate handle lies on that frame's positive x axis.
    Angle += VectorAngle(local.X, local.Y);
    // Measured in device pixels from the centre. At 100 pixels the third band applies and the
    // angle snaps to 5 degrees; from 225 on it stays free.
    const float distance = std::hypot(float(at.x()) - centre.X, float(at.y()) - centre.Y);
    for (const TSnapStep &snap : kSnapSteps) {
        if (distance < snap.below) {
            Angle = SnapToGrid(Angle, snap.step);
            return;
        }
    }
}

int TTracker::RotationCursor(float distance)
{
    for (const TSnapStep &snap : kSnapSteps) {
        if (distance < snap.below)
            return snap.cursor;
    }
    // Uses the same bands that rotate snaps to, so the cursor shows the step a drag at this
    // distance would use.
    return CursorRotateFree;
}

int TTracker::HandleCursor(TTransformation &t, QPoint at) const
{
    const int handle = HandleAt(t, at);
    if (handle == NoHandle)
        return 0;
    if (handle == RotateHandle)
        return CursorRotateFree;
    const QPointF origin = [&] {
        TSavedTransformation saved(t);
        enter(t, *this);
        const TPointF p = t.TransformPoint(0, 0);
        return QPointF(p.X, p.Y);
    }();
    const QPointF edge = handlePoint(t, 4);
    float a = VectorAngle(float(edge.x() - origin.x()), float(edge.y() - origin.y()));
    // The direction from the centre to handle 4 gives the element's axis on screen. Handles 4 and
    // 8 keep it; 2 and 6 add 90, 1 and 5 add 45, and 3 and 7 add 135.
    switch (handle) {
    case 2:
    case 6:
        a += 90;
        break;
    case 3:
    case 7:
        a += 135;
        break;
    case 1:
    case 5:
        a += 45;
        break;
    default:
        break;
    }
    // Resize cursors point both ways, so the angle is folded into 0 to 180: 200 becomes 20 and
    // gives the horizontal cursor.
    while (a >= 180)
        a -= 180;
    while (a < 0)
        a += 180;
    if (a < 22.5f)
        return CursorResizeHorizontal;
    if (a < 67.5f)
        return CursorResizeFalling;
    if (a < 112.5f)
        return CursorResizeVertical;
    if (a < 157.5f)
        return CursorResizeRising;
    return CursorResizeHorizontal;
}
