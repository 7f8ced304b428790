// The page view's geometry: its mapping of the spread to the client area, zoom and scrolling,
// and hit-testing.

#include "document/ZereroduDocument.h"
#include "localization/Debug.h"
#include "workspace/pageview/ZereroduMainview.h"

#include <QResizeEvent>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// The back bitmap gets this many pixels more than the client on each axis, and is made again only
// when it exceeds the client by more than the slack.
constexpr int kBitmapReserve = 50;
constexpr int kBitmapShrinkSlack = 150;
// The zoom range that SetZoomAt clamps to.
constexpr float kMinZoom = 1;
constexpr float kMaxZoom = 8;

// The size of a back bitmap on one axis for a client of this size.
int backBitmapSize(int current, int client)
{
    // For a client of 900, a bitmap of 850 grows to 950; for 880, a bitmap of 950 is kept; for
    // 700, a bitmap of 950 (250 over) shrinks to 750, so small resizes allocate nothing.
    if (current < client || current - client > kBitmapShrinkSlack)
        return client + kBitmapReserve;
    return current;
}

TPointF spreadSizeOf(const TFBDocument &doc)
{
    TPointF size = doc.SpreadSize();
    // A zero side is logged and replaced by 1, so that the fit in SetupTransformation and the
    // bounds of the hit tests have a non-empty spread to work with.
    if (size.X == 0 || size.Y == 0) {
        Debug().Log(QStringLiteral("TFBMainView.SetupTransformation: FDoc.GetDisplaySize ist (0,0)"));
        size.X = size.X == 0 ? 1 : size.X;
        size.Y = size.Y == 0 ? 1 : size.Y;
    }
    return size;
}

} // namespace

void TFBMainView::SetupTransformation()
{
    const TPointF size = spreadSizeOf(*m_doc);
    // A landscape spread is drawn turned, so its width and height swap roles when fitting.
    const bool landscape = m_doc->SpreadOrientation(m_viewIndex) != 0;
    const float across = landscape ? size.Y : size.X;
    const float down = landscape ? size.X : size.Y;
    const QSize client = viewport()->size();
    // The fit leaves 30 pixels on each side and never drops below 0.1; a client of 860 by 660 and
    // a portrait spread of 400 by 300 mm give 2, so at zoom 1 the spread covers 800 by 600 pixels.
    const float f = std::min(std::max(0.1f, float(client.width() - 60) / across),
                             std::max(0.1f, float(client.height() - 60) / down));
    TTransformation &t = m_transformation;
    t.Reset();
    // Read bottom up for a spread point: centred on the origin, scaled, turned when landscape,
    // moved to the middle of the virtual area, then shifted by the scroll offset.
    t.Translate(-float(HorzScrollPos()), -float(VertScrollPos()));
    t.Translate(float(VirtualSize().width()) / 2, float(VirtualSize().height()) / 2);
    if (landscape)
        t.Rotate(m_doc->ScreenQuerformatWinkel);
    t.Scale(f * m_zoomFactor);
    t.Translate(-size.X / 2, -size.Y / 2);
    t.Update();
}

void TFBMainView::UpdateVirtualSize()
{
    const QSize client = viewport()->size();
    // The virtual area is the client scaled by the zoom, less one: a client 800 wide at zoom 2
    // gives 1599.
    SetVirtualSize(int(std::nearbyint(float(client.width()) * m_zoomFactor - 1)),
                   int(std::nearbyint(float(client.height()) * m_zoomFactor - 1)));
}

bool TFBMainView::CanScroll() const
{
    return HorzScrollMax() > 0 || VertScrollMax() > 0;
}

// The back bitmap has the screen's pixels: its size in the window's coordinates times the
// screen's device pixel ratio.
void TFBMainView::resizeBackBitmap()
{
    const qreal ratio = viewport()->devicePixelRatioF();
    const QSize client = viewport()->size();
    const QSize current = m_backBitmap.deviceIndependentSize().toSize();
    const QSize size(backBitmapSize(current.width(), client.width()),
                     backBitmapSize(current.height(), client.height()));
    // The image is made again only when its size or the screen's pixel ratio changes; otherwise
    // the old one stays in use.
    if (size == current && ratio == m_backBitmap.devicePixelRatio())
        return;
    m_backBitmap = QImage(QSizeF(size * ratio).toSize(), QImage::Format_ARGB32);
    m_backBitmap.setDevicePixelRatio(ratio);
}

void TFBMainView::BitmapTransformation(TTransformation &t) const
{
    TTransformation toPixels;
    // The window's coordinates are scaled by the pixel ratio: at a ratio of 2, client point (10,
    // 10) becomes bitmap pixel (20, 20).
    toPixels.Scale(float(m_backBitmap.devicePixelRatio()));
    t.Assign(m_transformation);
    t.MultiplyLeft(toPixels);
    t.Update();
}

void TFBMainView::resizeEvent(QResizeEvent *event)
{
    TPaintWindow::resizeEvent(event);
    const QPoint oldPosition(HorzScrollPos(), VertScrollPos());
    const QPoint oldMaximum(HorzScrollMax(), VertScrollMax());
    resizeBackBitmap();
    UpdateVirtualSize();
    SetupTransformation();
    // The scroll keeps its relative place: position 300 of a maximum of 600 becomes 500 of a new
    // maximum of 1000; an axis with no old maximum is left alone.
    if (oldMaximum.x() > 0)
        SetHorzScrollPos(int(std::lround(double(HorzScrollMax()) * oldPosition.x() / oldMaximum.x())));
    if (oldMaximum.y() > 0)
        SetVertScrollPos(int(std::lround(double(VertScrollMax()) * oldPosition.y() / oldMaximum.y())));
    // Built again because the transformation includes the scroll positions set just above.
    SetupTransformation();
    viewport()->update();
}

void TFBMainView::SetZoom(double factor)
{
    // The button zoom keeps the middle of the viewport in place.
    SetZoomAt(viewport()->width() / 2, viewport()->height() / 2, float(factor));
}

void TFBMainView::SetZoomAt(int x, int y, float factor)
{
    factor = std::clamp(factor, kMinZoom, kMaxZoom);
    SetupTransformation();
    // The anchor is the spread point under (x, y), taken with the old zoom.
    const TPointF anchor = m_transformation.InverseTransformPoint(float(x), float(y));
    const float oldZoom = m_zoomFactor;
    m_zoomFactor = factor;

    // Updates are off while the scroll passes through intermediate positions, so none of them gets
    // painted.
    viewport()->setUpdatesEnabled(false);
    UpdateVirtualSize();
    // With the scroll at zero, the new transformation gives the anchor's position in the virtual
    // area, and scrolling by its distance from (x, y) brings it back under the point.
    SetHorzScrollPos(0);
    SetVertScrollPos(0);
    SetupTransformation();
    const TPointF moved = m_transformation.TransformPoint(anchor.X, anchor.Y);
    SetHorzScrollPos(int(std::lround(moved.X - float(x))));
    SetVertScrollPos(int(std::lround(moved.Y - float(y))));
    SetupTransformation();
    viewport()->setUpdatesEnabled(true);

    viewport()->update();
    // The signal fires only on a real change, so a further zoom-in at 8 sends nothing.
    if (oldZoom != m_zoomFactor)
        emit OnZoomChanged();
}

void TFBMainView::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        // Without Ctrl the wheel zooms a photo; when there is none under the point the event is
        // ignored, and Qt passes it to the parent.
        if (!WheelZoomPicture(event->position().toPoint(), event->angleDelta().y()))
            event->ignore();
        return;
    }
    // As everywhere on the desktop: turning the wheel away from the user zooms in.
    const int delta = event->angleDelta().y();
    Debug().Log(QStringLiteral("Wheeldelta: %1").arg(delta));
    const QPoint at = event->position().toPoint();
    // 0.95238096 is 1/1.05, so a turn in followed by a turn out returns to the same zoom, up to
    // float rounding.
    if (delta != 0)
        SetZoomAt(at.x(), at.y(), m_zoomFactor * (delta > 0 ? 1.05f : 0.95238096f));
    event->accept();
}

TFBPage *TFBMainView::PageAt(int x, int y)
{
    SetupTransformation();
    const TPointF size = spreadSizeOf(*m_doc);
    const TRect bounds = m_transformation.TransformedBounds(0, 0, size.X, size.Y);
    // Points outside the transformed bounding box of the spread are rejected before the page
    // lookup.
    if (x < bounds.Left || x > bounds.Right || y < bounds.Top || y > bounds.Bottom)
        return nullptr;
    return SpreadPageAt(*m_doc, m_viewIndex, m_transformation.InverseTransformPoint(float(x), float(y)));
}

TFBElement *TFBMainView::ElementAt(int x, int y, int kinds)
{
    SetupTransformation();
    const TPointF size = spreadSizeOf(*m_doc);
    const TRect bounds = m_transformation.TransformedBounds(0, 0, size.X, size.Y);
    if (x < bounds.Left || x > bounds.Right || y < bounds.Top || y > bounds.Bottom)
        return nullptr;
    const TPointF d = m_transformation.InverseTransformPoint(float(x), float(y));
    TFBPage *left = m_doc->LeftPage(m_viewIndex);
    TFBPage *right = m_doc->RightPage(m_viewIndex);
    const float w = m_doc->PageWidth;
    switch (m_doc->ScreenMode) {
    // A single page: the spread's coordinates are the page's.
    case 0:
        return left ? left->ElementAt(kinds, d.X, d.Y) : nullptr;
    case 1: {
        const float m = m_doc->Umschlagbreite;
        const float s = m_doc->Stegbreite;
        TFBElement *found = nullptr;
        // Here the cover margin m surrounds both pages and a spine s divides them; the left page
        // claims points up to the middle of the spine. With m 5, w 210 and s 10, d.X 300 is past
        // 205, so the right page is asked at 75.
        if (left && d.X - m < w - s / 2)
            found = left->ElementAt(kinds, d.X - m, d.Y - m);
        if (!found && right)
            found = right->ElementAt(kinds, d.X - w - s - m, d.Y - m);
        return found;
    }
    // Two pages side by side, with the right one shifted by the page width; a hit on the left page
    // wins.
    default: {
        TFBElement *found = left ? left->ElementAt(kinds, d.X, d.Y) : nullptr;
        if (!found && right)
            found = right->ElementAt(kinds, d.X - w, d.Y);
        return found;
    }
    }
}

QRect TFBMainView::elementRect(TFBElement &element)
{
    // One extra millimetre on each side, and below 10 pixels for the handles, so that invalidating
    // covers everything drawn around the element.
    const float w = element.Width / 2 + 1;
    const float h = element.Height / 2 + 1;
    // Room for the selection's handles.
    return elementRect(element, {-w, -h, w, h}).adjusted(-10, -10, 10, 10);
}

QRect TFBMainView::ElementRect(TFBElement &element)
{
    const float w = element.Width / 2;
    const float h = element.Height / 2;
    return elementRect(element, {-w, -h, w, h});
}

QRect TFBMainView::elementRect(TFBElement &element, const TRectF &area)
{
    SetupTransformation();
    TSavedTransformation saved(m_transformation);
    m_doc->PlacePageInSpread(m_transformation, element.Page);
    // The area is mapped through the page's placement, the element's centre and its rotation; the
    // axis-aligned bounds of the turned box are widened by a pixel on each side.
    m_transformation.Translate(element.CenterX, element.CenterY);
    m_transformation.Rotate(element.Angle);
    const TRect r = m_transformation.TransformedBounds(area.Left, area.Top, area.Right, area.Bottom);
    return QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom)).adjusted(-1, -1, 1, 1);
}

// A text the text panel changed is repainted only where it looks different.
void TFBMainView::RepaintElement(TFBElement *element)
{
    auto *text = dynamic_cast<TFBTextElement *>(element);
    if (!text) {
        InvalidateElement(element);
        return;
    }
    // The shadow is held while typing goes on; start restarts a running timer, so the shadows come
    // back only after a pause.
    text->ShadowOnHold = true;
    m_shadowPause->start();
    const TRectF area = text->ChangedArea();
    // An empty changed area (Right not beyond Left) repaints nothing.
    if (area.Right > area.Left)
        viewport()->update(elementRect(*text, area));
}

void TFBMainView::releaseShadows()
{
    m_shadowPause->stop();
    // Every page of the album is searched, not only the spread on show, since the held texts may
    // be on any page.
    for (TFBPage *page : m_doc->Pages) {
        for (TFBElement *element : page->Elementlist) {
            auto *text = dynamic_cast<TFBTextElement *>(element);
            if (!text || !text->ShadowOnHold)
                continue;
            text->ShadowOnHold = false;
            // Another drawing may have made the new shadow meanwhile; what showed the held one
            // is drawn again all the same.
            if (text->HasShadow()) {
                InvalidateElement(text);
                emit ElementChanged(text);
            }
        }
    }
}

void TFBMainView::InvalidateElement(TFBElement *element)
{
    if (!element)
        return;
    viewport()->update(elementRect(*element));
    auto *frame = dynamic_cast<TFBPictureElement *>(element);
    // Linked frames are repainted with the frame, since each member of the link is updated as
    // well.
    if (frame && frame->Link()) {
        for (TFBPictureElement *member : frame->Link()->Elements)
            viewport()->update(elementRect(*member));
    }
    // The tracker's handles are repainted along with the element.
    invalidateTracker();
}
