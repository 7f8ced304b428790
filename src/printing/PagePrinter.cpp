#include "printing/PagePrinter.h"

#include "document/ZereroduDocument.h"
#include "draw/BitmapDrawContext.h"
#include "draw/PrinterDrawContext.h"
#include "draw/VectorLib.h"
#include "pictures/BildManager.h"
#include "pictures/PictureCodec.h"
#include "printing/PdfDrawContext.h"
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
constexpr float kBeyondEdge = 0.2f;

// The part of reduced (the bitmap of whole) that shows the part of whole.
TRect partOf(const TRect &reduced, const TRect &whole, const TRect &part)
{
    const auto scaled = [](int from, int wholeFrom, int wholeLength, int reducedFrom, int reducedLength) {
        return reducedFrom + int(std::floor(double(from - wholeFrom) * reducedLength / std::max(1, wholeLength)));
    };
    const int ww = whole.Right - whole.Left + 1, wh = whole.Bottom - whole.Top + 1;
    const int rw = reduced.Right - reduced.Left + 1, rh = reduced.Bottom - reduced.Top + 1;
    return {scaled(part.Left, whole.Left, ww, reduced.Left, rw), scaled(part.Top, whole.Top, wh, reduced.Top, rh),
            scaled(part.Right + 1, whole.Left, ww, reduced.Left, rw) - 1,
            scaled(part.Bottom + 1, whole.Top, wh, reduced.Top, rh) - 1};
}

// Millimetres a page reaches beyond its trim: the bleed of a PDF, nothing on paper.
float bleedOf(TPrinterDrawContext &ctx)
{
    const auto *pdf = dynamic_cast<TPdfDrawContext *>(&ctx);
    return pdf ? pdf->Bleed() : 0;
}

// The page colour, on into the bleed.
void printBackground(const TFBPage &page, TPrinterDrawContext &ctx)
{
    if (page.Seitenfarbe == kWhite)
        return;
    // A little beyond the edge, so that rounding to device pixels leaves no hairline there.
    const float bleed = bleedOf(ctx) + kBeyondEdge;
    const TBrush brush = ctx.Brush();
    ctx.SetPenStyle(TPenStyle::Clear);
    ctx.Brush() = {page.Seitenfarbe, TBrushStyle::Solid};
    ctx.Rectangle(-bleed, -bleed, page.Document->PageWidth + bleed, page.Document->PageHeight + bleed);
    ctx.Brush() = brush;
    ctx.SetPenStyle(TPenStyle::Solid);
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
// no more than the options' dpi, and copies that onto the element's place on the device. The
// bitmap holds no more than what lies on the device (the page and its bleed).
template <typename DrawBeneathAndElement>
void printComposed(const TFBElement &element, const TComposedBounds &bounds, TPrinterDrawContext &ctx,
                   const TPagePrintOptions &options, DrawBeneathAndElement drawContent)
{
    TTransformation &t = ctx.Transformation();
    const TRect &target = ctx.TargetBounds();
    const TRect whole = deviceBounds(t, element, bounds);
    const TRect device{std::max(whole.Left, target.Left), std::max(whole.Top, target.Top),
                       std::min(whole.Right, target.Right), std::min(whole.Bottom, target.Bottom)};
    if (device.Left > device.Right || device.Top > device.Bottom)
        return;
    const int factor = ReductionFactor(ctx.Canvas().device()->logicalDpiY(), options.MaxDpi);
    QImage bitmap;
    {
        TSavedTransformation saved(t);
        t.Scale(1.0f / factor);
        const TRect reduced = partOf(deviceBounds(t, element, bounds), whole, device);
        const QSize size(reduced.Right - reduced.Left + 1, reduced.Bottom - reduced.Top + 1);
        bitmap = QImage(size, QImage::Format_ARGB32);
        if (bitmap.isNull())
            throw std::bad_alloc();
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


// Print workflows downsample a picture only above this share of the target resolution.
constexpr float kDownsampleThreshold = 1.5f;

// Whether a PDF takes the frame's picture as it stands instead of composing the frame: its pixels
// at no more than 1.5 times the options' dpi, in a frame without border (and, when pictures throw
// shadows, unturned: the strips of an unturned frame's shadow are composed around it).
bool placesPicture(const TFBPictureElement &frame, TPrinterDrawContext &ctx, const TPagePrintOptions &options)
{
    if (!dynamic_cast<TPdfDrawContext *>(&ctx) || frame.BorderWidth() > 0 ||
        (frame.Angle != 0 && frame.Document()->PicturesHaveShadows))
        return false;
    if (TBildmanager::Instance().GetBitmap(frame.RefIndex()).isNull())
        return false;
    const TRect source = frame.SourceRect(false);
    const float most = kDownsampleThreshold * float(options.MaxDpi);
    return source.Width() > 0 && source.Height() > 0 && source.Width() / (frame.Width / kMmPerInch) <= most &&
           source.Height() / (frame.Height / kMmPerInch) <= most;
}

// The frame's box in page millimetres, reaching on into the bleed on every side where it touches
// the trim edge: there the picture shows more of itself where it has more.
TRectF frameClip(const TFBPictureElement &frame, float bleed)
{
    const float left = frame.CenterX - frame.Width / 2, top = frame.CenterY - frame.Height / 2;
    TRectF box{left, top, left + frame.Width, top + frame.Height};
    if (bleed <= 0 || frame.Angle != 0)
        return box;
    constexpr float kTouching = 0.01f;
    const TFBDocument &doc = *frame.Document();
    if (box.Left <= kTouching)
        box.Left = -bleed;
    if (box.Top <= kTouching)
        box.Top = -bleed;
    if (box.Right >= doc.PageWidth - kTouching)
        box.Right = doc.PageWidth + bleed;
    if (box.Bottom >= doc.PageHeight - kTouching)
        box.Bottom = doc.PageHeight + bleed;
    return box;
}

// Places the frame's picture in the PDF, scaled, turned with the frame and clipped to it, so that
// it shows the part of the picture the frame shows: the album's JPEG as it is stored where it
// decodes to the pixels shown, else the pixels (with their alpha over white, as the page shows
// them).
void printPlacedPicture(const TFBPictureElement &frame, TPdfDrawContext &ctx)
{
    TBildmanager &pictures = TBildmanager::Instance();
    const QImage image = pictures.GetBitmap(frame.RefIndex());
    if (!frame.ShowsOpaquePicture(false)) {
        const TBrush brush = ctx.Brush();
        ctx.Brush() = {kWhite, TBrushStyle::Solid};
        ctx.SetPenStyle(TPenStyle::Clear);
        ctx.RotatedRectangle(frame.CenterX, frame.CenterY, frame.Width, frame.Height, frame.Angle);
        ctx.SetPenStyle(TPenStyle::Solid);
        ctx.Brush() = brush;
    }
    TTransformation &t = ctx.Transformation();
    TSavedTransformation saved(t);
    t.RotateAt(frame.CenterX, frame.CenterY, frame.Angle);
    const TRect source = frame.SourceRect(false);
    const float left = frame.CenterX - frame.Width / 2;
    const float top = frame.CenterY - frame.Height / 2;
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
    const TRectF box = frameClip(frame, ctx.Bleed());
    QPainterPath clip;
    clip.addPolygon(QPolygonF({onDevice(box.Left, box.Top), onDevice(box.Right, box.Top),
                               onDevice(box.Right, box.Bottom), onDevice(box.Left, box.Bottom)}));
    clip.closeSubpath();
    const QTransform pixelToDevice(across.x(), across.y(), down.x(), down.y(), origin.x(), origin.y());
    const QByteArray &stored = pictures.Find(frame.RefIndex())->Data;
    if (plainJpegSize(stored) == image.size())
        ctx.PlaceJpeg(stored, image.size(), pixelToDevice, clip);
    else
        ctx.PlacePixels(image, pixelToDevice, clip);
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
    if (!placesPicture(frame, ctx, options)) {
        printWithBeneath(pictureBounds(frame));
        return;
    }
    // What the shadow falls on is composed around the frame; the picture goes over it as it stands.
    if (frame.Document()->PicturesHaveShadows) {
        for (const TRectF &strip : shadowStrips(frame))
            printWithBeneath({strip, 0});
    }
    printPlacedPicture(frame, dynamic_cast<TPdfDrawContext &>(ctx));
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
