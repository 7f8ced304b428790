// The page view's paint: the spread through the page drawer into the part of the back bitmap
// being renewed, then the view's own marks (focus and text outlines, the mark of a text taller
// than its box, the marker of spread 0).

#include "document/ZereroduDocument.h"
#include "draw/BitmapDrawContext.h"
#include "localization/Debug.h"
#include "localization/Localize.h"
#include "platform/Error.h"
#include "render/DocDrawer.h"
#include "workspace/pageview/ZereroduMainview.h"

#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QRegion>
#include <cmath>

namespace {

constexpr uint32_t kFocusColor = 0xFF0000; // pure blue
constexpr uint32_t kMarkColor = 0xD0D0D0;
constexpr float kCornerMark = 2;
constexpr uint32_t kOverflowColor = 0x0000FF; // pure red
constexpr float kOverflowMark = 2;

struct TMarker {
    int printSetting;
    TRectF rect;
};

// Where the picture of the first page of these print settings shows through the cover.
const TMarker kCoverMarkers[] = {
    {1, {20.5f, 31, 60, 70.5f}}, {2, {48.5f, 70, 117, 134.5f}}, {5, {47, 70, 117, 125}},
    {6, {47, 70, 117, 125}},     {12, {19, 45, 73, 107}},       {15, {49, 25, 117, 90}},
};

// A frame in its own coordinates: centred on the origin, turned with the element.
void enterElement(TDrawContext &ctx, const TFBDocument &doc, const TFBElement &element)
{
    doc.PlacePageInSpread(ctx.Transformation(), element.Page);
    ctx.Transformation().Translate(element.CenterX, element.CenterY);
    ctx.Transformation().Rotate(element.Angle);
}

} // namespace

void TFBMainView::PaintContents(QPainter &painter)
{
    resizeBackBitmap(); // the window may have moved to a screen of another density
    const qreal ratio = m_backBitmap.devicePixelRatio();
    const QRectF area = UpdateRect().intersected(viewport()->rect());
    const QRect pixels =
        QRectF(area.topLeft() * ratio, area.size() * ratio).toAlignedRect().intersected(m_backBitmap.rect());
    if (pixels.isEmpty())
        return;
    try {
        paintSpread(pixels);
    } catch (const std::exception &error) {
        // What was drawn stays visible; the next paint tries again.
        paintFailed(error);
    }
    // The window shows the back bitmap as an opaque picture, whatever its alpha bytes say; seen
    // that way it is copied as it is instead of being converted for the window.
    QImage opaque(m_backBitmap.constBits(), m_backBitmap.width(), m_backBitmap.height(), m_backBitmap.bytesPerLine(),
                  QImage::Format_RGB32);
    opaque.setDevicePixelRatio(ratio);
    painter.drawImage(QRectF(QPointF(pixels.topLeft()) / ratio, QSizeF(pixels.size()) / ratio), opaque, pixels);
    if (hasFocus())
        paintFocusRing(painter);
}

// A frame of the highlight colour along the edges of the view while it has the keyboard.
void TFBMainView::paintFocusRing(QPainter &painter)
{
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(viewport()->rect()).adjusted(1, 1, -1, -1));
}

int TFBMainView::bitmapPixels(int n) const
{
    return std::max(1, int(std::lround(n * m_backBitmap.devicePixelRatio())));
}

void TFBMainView::paintSpread(const QRect &pixels)
{
    SetupTransformation();
    TTransformation toBitmap;
    BitmapTransformation(toBitmap);
    const QRegion covered = DocumentDrawer().ViewSpreadCover(*m_doc, toBitmap, m_viewIndex);
    PaintViewBackground(m_backBitmap, QRegion(pixels) - covered);
    // Everything is drawn where a paint of the whole view draws it, clipped to the area: the
    // pixels inside come out the same, glyphs and resampled pictures cut by its edges included.
    // The drawing speaks in the bitmap's own pixels, whatever the screen's density.
    QImage whole(m_backBitmap.bits(), m_backBitmap.width(), m_backBitmap.height(), m_backBitmap.bytesPerLine(),
                 QImage::Format_ARGB32);
    TBitmapDrawContext ctx(whole);
    const TRect area{pixels.left(), pixels.top(), pixels.right() + 1, pixels.bottom() + 1};
    ctx.SetClipRectangle(area);
    ctx.SetShowsHeldShadows(true); // the view lets go of them after a pause in typing
    ctx.ClipRect(RGN_AND, float(area.Left), float(area.Top), float(area.Right), float(area.Bottom));
    const TClipScope clip(ctx);
    ctx.Transformation().Assign(toBitmap);
    ctx.Transformation().Update();
    TBildmanager::Instance().SetShownPictures(m_doc->PicturesOfSpread(m_viewIndex));
    DocumentDrawer().DrawViewSpread(*m_doc, ctx, false, m_viewIndex);
    paintMarks(ctx);
}

void TFBMainView::paintFailed(const std::exception &error)
{
    Debug().Log(QString::fromUtf8(error.what()));
    if (std::exchange(m_paintErrorShown, true))
        return;
    static const QString kCannotShow = QStringLiteral("Die Seite kann nicht ganz gezeigt werden: %1");
    static const QString kOutOfMemory = QStringLiteral("Der Arbeitsspeicher reicht nicht aus.");
    RegisterString(kCannotShow);
    RegisterString(kOutOfMemory);
    const auto *ours = dynamic_cast<const EError *>(&error);
    const QString reason = ours ? ours->message()
                           : dynamic_cast<const std::bad_alloc *>(&error) ? Translate(kOutOfMemory)
                                                                           : QString::fromLocal8Bit(error.what());
    // Not from inside the paint: the message box would paint the view again.
    QMetaObject::invokeMethod(
        this,
        [this, text = Translate(kCannotShow).arg(reason)] {
            QMessageBox::warning(this, QApplication::applicationName(), text);
        },
        Qt::QueuedConnection);
}

void TFBMainView::paintMarks(TDrawContext &ctx)
{
    if (m_focusedElement) {
        if (auto *frame = dynamic_cast<TFBPictureElement *>(m_focusedElement); frame && frame->Link()) {
            for (TFBPictureElement *member : frame->Link()->Elements)
                paintFocusOutline(ctx, *member);
        } else if (!dynamic_cast<TFBSizeableElement *>(m_focusedElement)) {
            paintFocusOutline(ctx, *m_focusedElement);
        }
    }
    TFBPage *left = m_doc->LeftPage(m_viewIndex);
    TFBPage *right = m_doc->RightPage(m_viewIndex);
    if (left)
        paintTextOutlines(ctx, *left);
    if (right && right != left)
        paintTextOutlines(ctx, *right);
    if (m_viewIndex == 0)
        paintCoverMarker(ctx);
    paintTracker(ctx);
}

void TFBMainView::paintFocusOutline(TDrawContext &ctx, const TFBElement &element)
{
    TSavedTransformation saved(ctx.Transformation());
    enterElement(ctx, *m_doc, element);
    ctx.SetPenStyle(TPenStyle::Solid);
    ctx.SetPenWidthPixels(bitmapPixels(2));
    ctx.SetPenColor(kFocusColor);
    ctx.Brush().Style = TBrushStyle::Clear;
    ctx.CenteredRectangle(0, 0, element.Width, element.Height);
    ctx.Brush().Style = TBrushStyle::Solid;
    ctx.SetPenWidthPixels(1);
}

void TFBMainView::paintTextOutlines(TDrawContext &ctx, const TFBPage &page)
{
    ctx.SetPenColor(kMarkColor);
    ctx.SetPenWidthPixels(bitmapPixels(1));
    for (TFBElement *element : page.Elementlist) {
        if (!dynamic_cast<TFBTextElement *>(element))
            continue;
        TSavedTransformation saved(ctx.Transformation());
        enterElement(ctx, *m_doc, *element);
        const float w = element->Width / 2;
        const float h = element->Height / 2;
        if (static_cast<TFBTextElement *>(element)->Overflows())
            paintOverflowMark(ctx, h);
        if (element == m_focusedElement) {
            ctx.SetPenStyle(TPenStyle::Dot);
            ctx.Brush().Style = TBrushStyle::Clear;
            ctx.Rectangle(-w, -h, w, h);
            ctx.Brush().Style = TBrushStyle::Solid;
            ctx.SetPenStyle(TPenStyle::Solid);
            continue;
        }
        for (const float sx : {-1.0f, 1.0f}) {
            for (const float sy : {-1.0f, 1.0f}) {
                ctx.DrawLine(sx * w, sy * h, sx * (w - kCornerMark), sy * h);
                ctx.DrawLine(sx * w, sy * h, sx * w, sy * (h - kCornerMark));
            }
        }
    }
}

// A text taller than its box: a red triangle under the middle of the box's lower edge points to
// the lines that are not drawn. Only the page view shows it, never print.
void TFBMainView::paintOverflowMark(TDrawContext &ctx, float halfHeight)
{
    const TBrush brush = ctx.Brush();
    ctx.SetPenColor(kOverflowColor);
    ctx.Brush() = {kOverflowColor, TBrushStyle::Solid};
    ctx.BeginPath();
    ctx.MoveTo(-kOverflowMark, halfHeight);
    ctx.LineTo(kOverflowMark, halfHeight);
    ctx.LineTo(0, halfHeight + kOverflowMark);
    ctx.CloseFigure();
    ctx.EndPath();
    ctx.StrokeAndFillPath();
    ctx.Brush() = brush;
    ctx.SetPenColor(kMarkColor);
}

void TFBMainView::paintCoverMarker(TDrawContext &ctx)
{
    if (m_doc->Pages.isEmpty())
        return;
    for (const TMarker &marker : kCoverMarkers) {
        if (marker.printSetting != m_doc->PrintSetting)
            continue;
        TSavedTransformation saved(ctx.Transformation());
        m_doc->PlacePageInSpread(ctx.Transformation(), m_doc->Pages.first());
        ctx.SetPenStyle(TPenStyle::Solid);
        ctx.SetPenWidthPixels(bitmapPixels(2));
        ctx.SetPenColor(kMarkColor);
        ctx.Brush().Style = TBrushStyle::Clear;
        ctx.Rectangle(marker.rect);
        ctx.Brush().Style = TBrushStyle::Solid;
        ctx.SetPenWidthPixels(1);
    }
}
