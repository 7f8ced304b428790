#include "printing/PagePrinter.h"

#include "document/ZereroduDocument.h"
#include "draw/BitmapDrawContext.h"
#include "draw/PrinterDrawContext.h"
#include "draw/VectorLib.h"
#include "pictures/BildManager.h"
#include "pictures/PictureCodec.h"
#include "printing/PrintStatus.h"
#include "render/DocDrawer.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>
#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kBackgroundSize = 64;
// What a frame's shadow and a text's shadow reach beyond the element's box.
constexpr float kShadowReach = 2;
constexpr float kMmPerInch = 25.4f;

QColor modelColor(uint32_t colour)
{
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

void printBackground(const TFBPage &page, TPrinterDrawContext &ctx)
{
    if (page.Seitenfarbe == kWhite)
        return;
    QImage background(kBackgroundSize, kBackgroundSize, QImage::Format_RGB32);
    background.fill(modelColor(page.Seitenfarbe));
    const TRect r = ctx.Transformation().TransformedBounds(0, 0, page.Document->PageWidth, page.Document->PageHeight);
    ctx.DrawBitmap(background, r.Left, r.Top, r.Right + 1, r.Bottom + 1);
}

// The element's box in page millimetres, widened by what it throws beyond it, and the turn under
// which that box is measured (text and clip-art are measured in their own turned frame).
struct TComposedBounds {
    TRectF Box;
    float Angle = 0;
};

// A frame's shadow falls to the lower right of it: the box takes in the frame with its border and
// the strips right of it and below it; the rest around it shows what lies beneath unchanged.
TComposedBounds pictureBounds(const TFBPictureElement &frame)
{
    const TFBDocument &doc = *frame.Document();
    const TPointF size = frame.Angle == 0 ? TPointF{frame.Width, frame.Height} : frame.RotatedSize();
    const float border = std::max(0.0f, frame.BorderWidth());
    const float shadow = doc.PicturesHaveShadows ? kShadowReach : 0;
    return {{frame.CenterX - size.X / 2 - border, frame.CenterY - size.Y / 2 - border,
             frame.CenterX + size.X / 2 + border + shadow, frame.CenterY + size.Y / 2 + border + shadow},
            0};
}

// A text's shadow lies beyond its box; the composed bitmap takes it in.
TComposedBounds elementBounds(const TFBElement &element)
{
    const float margin = element.HasShadow() ? kShadowReach : 0;
    return {{element.Left() - margin, element.Top() - margin, element.Right() + margin, element.Bottom() + margin},
            element.Angle};
}

// A text with a shadow changes the page only where it puts ink: the composed bitmap need hold no
// more, elsewhere the device shows what lies beneath already. Under a text drawn as text over the
// bitmap, that is its shadow's ink alone. Empty without ink.
TComposedBounds inkBounds(TFBTextElement &text, bool textOver)
{
    const TComposedBounds bounds = elementBounds(text);
    if (text.Angle != 0)
        return bounds;
    const TRectF ink = textOver ? text.ShadowInkBounds() : text.InkBounds();
    return {{std::max(bounds.Box.Left, ink.Left), std::max(bounds.Box.Top, ink.Top),
             std::min(bounds.Box.Right, ink.Right), std::min(bounds.Box.Bottom, ink.Bottom)},
            0};
}

TRect deviceBounds(TTransformation &t, const TFBElement &element, const TComposedBounds &bounds)
{
    TSavedTransformation saved(t);
    if (bounds.Angle != 0)
        t.RotateAt(element.CenterX, element.CenterY, bounds.Angle);
    return t.TransformedBounds(bounds.Box.Left, bounds.Box.Top, bounds.Box.Right, bounds.Box.Bottom);
}

// Draws what the element shows together with everything beneath it on the page into a bitmap at
// no more than the options' dpi, and copies that onto the element's place on the device.
template <typename DrawBeneathAndElement>
void printComposed(const TFBElement &element, const TComposedBounds &bounds, TPrinterDrawContext &ctx,
                   const TPagePrintOptions &options, DrawBeneathAndElement drawContent)
{
    TTransformation &t = ctx.Transformation();
    const TRect device = deviceBounds(t, element, bounds);
    const int factor = ReductionFactor(ctx.Canvas().device()->logicalDpiY(), options.MaxDpi);
    QImage bitmap;
    {
        TSavedTransformation saved(t);
        t.Scale(1.0f / factor);
        const TRect reduced = deviceBounds(t, element, bounds);
        const QSize size(reduced.Right - reduced.Left + 1, reduced.Bottom - reduced.Top + 1);
        bitmap = ctx.NewBitmap ? ctx.NewBitmap(size) : QImage(size, QImage::Format_ARGB32);
        if (bitmap.isNull())
            return;
        bitmap.fill(Qt::white);
        TBitmapDrawContext composed(bitmap);
        composed.Transformation().Translate(float(-reduced.Left), float(-reduced.Top));
        composed.Transformation().MultiplyRight(t);
        const TFBPage &page = *element.Page;
        if (page.Seitenfarbe != kWhite) {
            composed.SetPenStyle(TPenStyle::Clear);
            composed.Brush().Color = page.Seitenfarbe;
            composed.Rectangle(0, 0, page.Document->PageWidth, page.Document->PageHeight);
        }
        drawContent(composed);
    }
    ctx.DrawBitmap(bitmap, device.Left, device.Top, device.Right + 1, device.Bottom + 1);
}

// The pixel size of the frame's stored JPEG when the page shows its pixels unchanged, so that the
// device may take it as it stands: an opaque picture in an unturned frame without border, at no
// more than the options' dpi. An invalid size otherwise.
QSize storedJpegSize(const TFBPictureElement &frame, TPrinterDrawContext &ctx, const TPagePrintOptions &options)
{
    if (!ctx.JpegStandIn || frame.Angle != 0 || frame.BorderWidth() > 0 || !frame.ShowsOpaquePicture(false))
        return QSize();
    const TRect source = frame.SourceRect(false);
    if (source.Width() / (frame.Width / kMmPerInch) > options.MaxDpi ||
        source.Height() / (frame.Height / kMmPerInch) > options.MaxDpi)
        return QSize();
    TBildmanager &pictures = TBildmanager::Instance();
    const QSize size = pictures.GetBitmap(frame.RefIndex()).size();
    const TBildManagerListItem *item = pictures.Find(frame.RefIndex());
    return item && plainJpegSize(item->Data) == size ? size : QSize();
}

// Hands the frame's stored JPEG of that size to the device, placed, scaled and clipped to show
// the part of it the frame shows; the PDF's matrix turns it with the page.
void printStoredJpeg(const TFBPictureElement &frame, TPrinterDrawContext &ctx, QSize size)
{
    TTransformation &t = ctx.Transformation();
    const TRect source = frame.SourceRect(false);
    const float left = frame.CenterX - frame.Width / 2;
    const float top = frame.CenterY - frame.Height / 2;
    const float right = left + frame.Width;
    const float bottom = top + frame.Height;
    const auto onDevice = [&t](float x, float y) {
        const TPointF p = t.TransformPoint(x, y);
        return QPointF(p.X, p.Y);
    };
    // The picture's pixel (0, 0) and the steps of one pixel across and down, on the device.
    const float mmPerPixelX = frame.Width / float(source.Width());
    const float mmPerPixelY = frame.Height / float(source.Height());
    const QPointF origin = onDevice(left - float(source.Left) * mmPerPixelX, top - float(source.Top) * mmPerPixelY);
    const QPointF across = onDevice(left + mmPerPixelX, top) - onDevice(left, top);
    const QPointF down = onDevice(left, top + mmPerPixelY) - onDevice(left, top);
    QPainterPath clip;
    clip.addPolygon(
        QPolygonF({onDevice(left, top), onDevice(right, top), onDevice(right, bottom), onDevice(left, bottom)}));
    clip.closeSubpath();
    QPainter &canvas = ctx.Canvas();
    canvas.save();
    canvas.setClipPath(clip, Qt::IntersectClip);
    canvas.setTransform(QTransform(across.x(), across.y(), down.x(), down.y(), origin.x(), origin.y()), true);
    canvas.drawImage(QRectF(QPointF(0, 0), QSizeF(size)),
                     ctx.JpegStandIn(TBildmanager::Instance().Find(frame.RefIndex())->Data, size));
    canvas.restore();
}

// The two strips, right of an unturned frame and below it, that its shadow may fall on.
std::array<TRectF, 2> shadowStrips(const TFBPictureElement &frame)
{
    const float left = frame.CenterX - frame.Width / 2;
    const float top = frame.CenterY - frame.Height / 2;
    const float right = left + frame.Width;
    const float bottom = top + frame.Height;
    const float m = kShadowReach;
    return {{{right, top, right + m, bottom + m}, {left, bottom, right, bottom + m}}};
}

// Draws the page's frames up to last that reach into the area composed for the element; the others
// would be clipped away whole, and drawing them would decode their pictures for nothing.
void drawFramesUnder(TFBPage &page, int last, const TFBElement &element, const TComposedBounds &bounds,
                     TPrinterDrawContext &ctx, TDrawContext &composed)
{
    TTransformation &t = ctx.Transformation();
    const TRect area = deviceBounds(t, element, bounds);
    for (int i = 0; i <= last; ++i) {
        TFBPictureElement &frame = *page.Picture(i);
        const TRect reach = deviceBounds(t, frame, pictureBounds(frame));
        if (!IntersectRect({area.Left, area.Top, area.Right + 1, area.Bottom + 1},
                           {reach.Left, reach.Top, reach.Right + 1, reach.Bottom + 1})
                 .IsEmpty())
            DocumentDrawer().DrawPictureElement(frame, composed, true, false);
    }
}

void printFrame(TFBPage &page, int index, TPrinterDrawContext &ctx, const TPagePrintOptions &options)
{
    TFBPictureElement &frame = *page.Picture(index);
    const auto printWithBeneath = [&](const TComposedBounds &bounds) {
        printComposed(frame, bounds, ctx, options, [&](TDrawContext &composed) {
            drawFramesUnder(page, index, frame, bounds, ctx, composed);
        });
    };
    const QSize stored = storedJpegSize(frame, ctx, options);
    if (!stored.isValid()) {
        printWithBeneath(pictureBounds(frame));
        return;
    }
    // What the shadow falls on is composed around the frame; the picture goes over it as it stands.
    if (frame.Document()->PicturesHaveShadows) {
        for (const TRectF &strip : shadowStrips(frame))
            printWithBeneath({strip, 0});
    }
    printStoredJpeg(frame, ctx, stored);
}

void printOverlay(TFBPage &page, TFBElement &element, TPrinterDrawContext &ctx, const TPagePrintOptions &options)
{
    auto *text = dynamic_cast<TFBTextElement *>(&element);
    const bool textOver = text && options.TextOverComposed;
    const TComposedBounds bounds = text ? inkBounds(*text, textOver) : elementBounds(element);
    if (bounds.Box.Left < bounds.Box.Right && bounds.Box.Top < bounds.Box.Bottom) {
        printComposed(element, bounds, ctx, options, [&](TDrawContext &composed) {
            drawFramesUnder(page, int(page.Piclist.count()) - 1, element, bounds, ctx, composed);
            for (TFBElement *calendar : page.Kalenderlist)
                calendar->Draw(composed, false);
            for (TFBElement *beneath : page.Elementlist) {
                if (beneath == &element)
                    break;
                beneath->Draw(composed, false);
            }
            // Text drawn as text over the bitmap needs only its shadow in it.
            if (textOver)
                text->DrawShadowOnly(composed);
            else
                element.Draw(composed, false);
        });
    }
    if (textOver)
        text->DrawTextOnly(ctx);
}

// A job goes through every picture of the album; the pictures that printing a page decodes are let
// go once the page is done, so that no more than one page's pictures are held decoded for it.
class TPageDecodes
{
public:
    TPageDecodes()
    {
        for (const auto &item : TBildmanager::Instance().Items) {
            if (!item->Bitmap)
                m_undecoded.push_back(item->RefIndex);
        }
    }
    ~TPageDecodes()
    {
        for (int id : m_undecoded)
            TBildmanager::Instance().DiscardBitmap(id);
    }
    TPageDecodes(const TPageDecodes &) = delete;
    TPageDecodes &operator=(const TPageDecodes &) = delete;

private:
    std::vector<int> m_undecoded;
};

} // namespace

int ReductionFactor(int dpi, int maxDpi)
{
    return std::max(1, (dpi + maxDpi - 1) / maxDpi);
}

void PrintPage(TFBPage &page, TPrinterDrawContext &ctx, const TPagePrintOptions &options, TPrintStatus &status)
{
    const TPageDecodes decodes;
    printBackground(page, ctx);
    for (int i = 0; i < page.Piclist.count(); ++i) {
        if (status.Cancelled())
            return;
        if (page.Picture(i)->HasPicture())
            printFrame(page, i, ctx, options);
    }
    for (TFBElement *calendar : page.Kalenderlist) {
        if (status.Cancelled())
            return;
        calendar->Draw(ctx, false);
    }
    for (TFBElement *element : page.Elementlist) {
        if (status.Cancelled())
            return;
        if (element->HasShadow())
            printOverlay(page, *element, ctx, options);
        else
            element->Draw(ctx, false);
    }
}
