// How each kind of element draws itself through a draw context, in page millimetres.

#include "document/ZereroduDocument.h"

#include "calendar/Kalender.h"
#include "pictures/BildManager.h"
#include "draw/BitmapDrawContext.h"
#include "platform/Numbers.h"
#include "richtext/RTFParser.h"

#include <algorithm>
#include <cmath>

namespace {

// Text shadow masks are 150 dpi whatever the output; drawing scales them bilinearly.
constexpr float kShadowMaskPixelsPerMm = 150 / 25.4f;
// A text box far larger than any page gets a coarser mask rather than one beyond memory.
constexpr float kLargestShadowMaskSide = 8192;
// The mask reaches 1 mm beyond the text box on every side, room for the blur.
constexpr float kShadowMaskMargin = 1;
constexpr float kTextShadowOffset = 0.5f;
constexpr float kPictureShadowOffset = 1.5f;
constexpr float kPictureShadowFalloff = 1.5f;
constexpr uint32_t kWhite = 0xFFFFFF;

int RoundedPixels(float value)
{
    return RoundToInt(value);
}

// A frame that fills its page exactly casts no shadow: there is nothing beside it to fall on.
bool CoversWholePage(const TFBPictureElement &frame, const TFBDocument &document)
{
    return frame.CenterX == document.PageWidth / 2 && frame.CenterY == document.PageHeight / 2 &&
           frame.Width == document.PageWidth && frame.Height == document.PageHeight;
}

// Which side of a frame's border stays open because the picture runs on across the spine.
enum class OpenSide { None, Left, Right };

OpenSide BorderOpenSide(const TFBPictureElement &frame)
{
    if (!frame.Link() || !frame.Page)
        return OpenSide::None;
    const float a = frame.Angle;
    if (!((a < 45 && a > -45) || a > 315))
        return OpenSide::None;
    const TRectF box = frame.BoundingRect();
    if (frame.Page->IsLeftPage())
        return box.Right >= frame.Page->Document->PageWidth - 1 ? OpenSide::Right : OpenSide::None;
    return box.Left <= 1 ? OpenSide::Left : OpenSide::None;
}

// The frame line, centred on the frame's edge, in the frame's own turned coordinates.
void DrawBorder(const TFBPictureElement &frame, TDrawContext &ctx)
{
    if (frame.BorderWidth() <= 0)
        return;
    const float x = frame.Width / 2;
    const float y = frame.Height / 2;
    const TPointF topLeft{-x, -y}, topRight{x, -y}, bottomRight{x, y}, bottomLeft{-x, y};
    TPointFArray corners;
    const OpenSide open = BorderOpenSide(frame);
    if (open == OpenSide::Right)
        corners = {bottomRight, bottomLeft, topLeft, topRight};
    else
        corners = {topLeft, topRight, bottomRight, bottomLeft};

    TSavedTransformation saved(ctx.Transformation());
    ctx.Transformation().Translate(frame.CenterX, frame.CenterY);
    ctx.Transformation().Rotate(frame.Angle);
    ctx.SetPenWidth(frame.BorderWidth());
    ctx.SetPenColor(frame.BorderColor());
    ctx.Brush().Style = TBrushStyle::Clear;
    ctx.BeginPath();
    ctx.MoveTo(corners[0].X, corners[0].Y);
    for (size_t i = 1; i < corners.size(); ++i)
        ctx.LineTo(corners[i].X, corners[i].Y);
    if (open == OpenSide::None)
        ctx.CloseFigure();
    ctx.EndPath();
    ctx.StrokePath();
    ctx.Brush().Style = TBrushStyle::Solid;
    ctx.SetPenWidth(0);
}

// Pictures that may be transparent: they are laid on white, whatever colour the page has.
bool MayBeTransparent(const QImage &image)
{
    return image.depth() == 32 && image.hasAlphaChannel();
}

} // namespace

void TFBPictureElement::Draw(TDrawContext &ctx, bool thumbnail)
{
    if (!HasPicture())
        return;
    const TFBDocument *document = Document();
    if (document && document->PicturesHaveShadows && !CoversWholePage(*this, *document)) {
        // The shadow may not fall on the picture itself.
        ctx.ClipRotatedRect(RGN_DIFF, CenterX, CenterY, Width, Height, Angle);
        const TClipScope clip(ctx);
        ctx.DrawShadowRect(CenterX + kPictureShadowOffset, CenterY + kPictureShadowOffset, Width, Height, Angle,
                           kPictureShadowFalloff);
    }
    TBildmanager &pictures = TBildmanager::Instance();
    const QImage image = thumbnail ? pictures.GetThumbnail(m_refIndex) : pictures.GetBitmap(m_refIndex);
    if (!image.isNull()) {
        if (MayBeTransparent(image)) {
            ctx.Brush().Color = kWhite;
            ctx.SetPenStyle(TPenStyle::Clear);
            ctx.RotatedRectangle(CenterX, CenterY, Width, Height, Angle);
            ctx.SetPenStyle(TPenStyle::Solid);
        }
        const TRect r = SourceRect(thumbnail);
        ctx.DrawImage(image, CenterX, CenterY, Width, Height, Angle, r.Left, r.Top, r.Width(), r.Height());
    }
    DrawBorder(*this, ctx);
}

bool TFBPictureElement::ShowsOpaquePicture(bool preview) const
{
    if (!HasPicture())
        return false;
    TBildmanager &pictures = TBildmanager::Instance();
    const QImage image = preview ? pictures.GetThumbnail(m_refIndex) : pictures.GetBitmap(m_refIndex);
    if (image.isNull() || MayBeTransparent(image))
        return false;
    // The crop lies inside the picture and is stretched over the whole frame.
    const TRect r = SourceRect(preview);
    return r.Width() > 0 && r.Height() > 0;
}

TRTFDrawer &TFBTextElement::Drawer()
{
    if (m_drawer.RTF() != m_rtf) {
        try {
            m_drawer.SetRTF(m_rtf);
        } catch (const RTFParseException &) {
            // A damaged text shows what could be read before the damage.
            m_drawer.Measure(720);
        }
        ShadowDirty = true;
    }
    return m_drawer;
}

void TFBTextElement::Draw(TDrawContext &ctx, bool /*thumbnail*/)
{
    // A changed text is laid out again first; that makes the shadow stale.
    Drawer();
    if (!reachesClip(ctx))
        return;
    drawShadow(ctx);
    DrawTextOnly(ctx);
}

void TFBTextElement::DrawShadowOnly(TDrawContext &ctx)
{
    Drawer();
    if (reachesClip(ctx))
        drawShadow(ctx);
}

bool TFBTextElement::reachesClip(TDrawContext &ctx) const
{
    TTransformation &t = ctx.Transformation();
    TRect bounds;
    {
        TSavedTransformation saved(t);
        t.Translate(CenterX, CenterY);
        t.Rotate(Angle);
        // The shadow reaches the mask's margin beyond the box.
        const float x = Width / 2 + kShadowMaskMargin + kTextShadowOffset;
        const float y = Height / 2 + kShadowMaskMargin + kTextShadowOffset;
        bounds = t.TransformedBounds(-x, -y, x, y);
    }
    return !IntersectRect({bounds.Left, bounds.Top, bounds.Right + 1, bounds.Bottom + 1}, ctx.ClipRectangle())
                .IsEmpty();
}

void TFBTextElement::makeShadowCurrent(bool held)
{
    bool remake = ShadowDirty && !(ShadowOnHold && held);
    if (!ShadowBitmap) {
        ShadowBitmap = std::make_unique<TShadowBitmap>();
        remake = true;
    }
    if (Width != ShadowWidth || Height != ShadowHeight || HorzAlign != m_shadowHorzAlign ||
        VertAlign != m_shadowVertAlign)
        remake = true;
    if (remake)
        RebuildShadow();
}

TRectF TFBTextElement::ShadowInkBounds()
{
    Drawer();
    if (!m_hasShadow)
        return {};
    makeShadowCurrent(false);
    const QRect ink = ShadowBitmap->InkRect();
    if (ink.isEmpty())
        return {};
    // A device pixel samples the mask between two of its pixels: one more each side.
    const float mmPerPixelX = ShadowBitmapWidth / float(ShadowBitmap->width());
    const float mmPerPixelY = ShadowBitmapHeight / float(ShadowBitmap->height());
    const float left = CenterX + kTextShadowOffset - ShadowBitmapWidth / 2;
    const float top = CenterY + kTextShadowOffset - ShadowBitmapHeight / 2;
    return {left + float(ink.left() - 1) * mmPerPixelX, top + float(ink.top() - 1) * mmPerPixelY,
            left + float(ink.right() + 2) * mmPerPixelX, top + float(ink.bottom() + 2) * mmPerPixelY};
}

TRectF TFBTextElement::InkBounds()
{
    TRectF ink = ShadowInkBounds();
    if (ink.Left < ink.Right) {
        ink.Left -= kTextShadowOffset;
        ink.Top -= kTextShadowOffset;
    }
    return ink;
}

void TFBTextElement::drawShadow(TDrawContext &ctx)
{
    if (!m_hasShadow) {
        ShadowBitmap.reset();
        return;
    }
    makeShadowCurrent(ctx.ShowsHeldShadows());
    TTransformation &t = ctx.Transformation();
    TSavedTransformation saved(t);
    t.Translate(CenterX + kTextShadowOffset, CenterY + kTextShadowOffset);
    t.Rotate(Angle);
    ctx.DrawImageAlpha(BitmapToBitmapData(*ShadowBitmap), -ShadowBitmapWidth / 2, -ShadowBitmapHeight / 2,
                       ShadowBitmapWidth, ShadowBitmapHeight, 0, 0, ShadowBitmap->width(),
                       ShadowBitmap->height());
}

TRectF TFBTextElement::ChangedArea()
{
    TRTFDrawer &drawer = Drawer();
    if (drawer.LayoutWidth() != double(Width))
        drawer.Layout(Width);
    float top = 0;
    float bottom = 0;
    const bool textCompared = drawer.ChangedBand(Height, VertAlign, top, bottom);
    // The comparison of the lines holds for the box, alignment and shadow they were compared in.
    const TShownBox box{Width, Height, HorzAlign, VertAlign, m_hasShadow};
    const bool sameBox = box == m_shownBox;
    m_shownBox = box;
    if (!textCompared || !sameBox) {
        top = -Height / 2;
        bottom = Height / 2;
    }
    // The text is clipped to the box; its shadow falls beyond it, blurred and offset.
    top = std::max(top, -Height / 2);
    bottom = std::min(bottom, Height / 2);
    if (top >= bottom)
        return {};
    const float reach = kShadowMaskMargin + kTextShadowOffset;
    return {-Width / 2 - reach, top - reach, Width / 2 + reach, bottom + reach};
}

void TFBTextElement::DrawTextOnly(TDrawContext &ctx)
{
    TRTFDrawer &drawer = Drawer();
    TTransformation &t = ctx.Transformation();
    ctx.Brush().Style = TBrushStyle::Clear;
    {
        TSavedTransformation saved(t);
        t.Translate(CenterX, CenterY);
        t.Rotate(Angle);
        ctx.BeginPath();
        ctx.Rectangle(-Width / 2, -Height / 2, Width / 2, Height / 2);
        ctx.EndPath();
        ctx.ClipToPath(RGN_AND);
        const TClipScope clip(ctx);
        drawer.Draw(ctx, 0, 0, Width, Height, HorzAlign, VertAlign);
    }
    ctx.Brush().Style = TBrushStyle::Solid;
}

void TFBTextElement::RebuildShadow()
{
    if (!ShadowBitmap)
        return;
    ShadowDirty = false;
    ShadowWidth = Width;
    ShadowHeight = Height;
    m_shadowHorzAlign = HorzAlign;
    m_shadowVertAlign = VertAlign;
    ShadowBitmapWidth = Width + 2 * kShadowMaskMargin;
    ShadowBitmapHeight = Height + 2 * kShadowMaskMargin;
    const float pixelsPerMm =
        std::min(kShadowMaskPixelsPerMm, kLargestShadowMaskSide / std::max(ShadowBitmapWidth, ShadowBitmapHeight));
    ShadowBitmap->SetSize(std::max(10, RoundedPixels(ShadowBitmapWidth * pixelsPerMm)),
                          std::max(10, RoundedPixels(ShadowBitmapHeight * pixelsPerMm)));
    ShadowBitmap->SetDensity(50); // grey 128: the blurred shadow is at most half opaque
    {
        TBitmapDrawContext mask(*ShadowBitmap);
        mask.Transformation().Scale(pixelsPerMm);
        mask.ClipRect(RGN_AND, kShadowMaskMargin, kShadowMaskMargin, kShadowMaskMargin + Width,
                      kShadowMaskMargin + Height);
        const TClipScope clip(mask);
        Drawer().Draw(mask, ShadowBitmapWidth / 2, ShadowBitmapHeight / 2, Width, Height, HorzAlign, VertAlign);
    }
    ShadowBitmap->Blur(0, 1.5f);
}

void TFBClipartElement::Draw(TDrawContext &ctx, bool /*thumbnail*/)
{
    if (m_refIndex == -1)
        return;
    const QImage image = TBildmanager::Instance().GetBitmap(m_refIndex);
    if (!image.isNull())
        ctx.DrawImage(image, CenterX, CenterY, Width, Height, Angle, 0, 0, image.width(), image.height());
}

void TFBKalenderElement::Draw(TDrawContext &ctx, bool /*thumbnail*/)
{
    TFBDocument *document = Document();
    TKalenderTageListe noDays;
    const std::unique_ptr<TKalenderPainter> painter =
        CreateKalenderPainter(*KalenderData, document ? document->Feiertage : noDays,
                              document ? document->Geburtstage : noDays);
    painter->Paint(ctx, CenterX - Width / 2, CenterY - Height / 2, Width, Height);
}
