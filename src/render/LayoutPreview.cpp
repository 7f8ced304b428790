/*
 * Draws a page layout's thumbnail. Its size, two pages wide for a spread, goes to FitSize in whole
 * micrometres, and the transformation centres the fitted size in rect and scales millimetres to
 * it. A spread draws its left page first, with LeftFrames or else the mirrored Frames, then moves
 * the origin one page width right for the right page.
 */
#include "render/LayoutPreview.h"

#include "document/ZereroduPageTemplate.h"
#include "draw/BitmapDrawContext.h"
#include "platform/Numbers.h"

#include <QImage>
#include <QRect>
#include <cmath>

namespace {

constexpr uint32_t kOutlineColor = 0x808080;
constexpr uint32_t kPageColor = 0xFFFFFF;

// Sizes are compared in whole thousandths of a millimetre.
int Micrometres(float mm)
{
    return RoundToInt(double(mm) * 1000);
}

void DrawBoxes(TDrawContext &ctx, const TFBElementList &boxes, bool mirrored, float pageWidth)
{
    for (const TFBElement *box : boxes) {
        // Mirroring reflects about the page's vertical centre line: on a 200 mm page a box centred
        // at 30 mm lands at 170 mm.
        const float cx = mirrored ? pageWidth - box->CenterX : box->CenterX;
        ctx.RotatedRectangle(cx, box->CenterY, box->Width, box->Height, box->Angle);
    }
}

} // namespace

void DrawLayoutPreview(const TFBPageTemplate &layout, QImage &bitmap, const QRect &rect)
{
    if (layout.Width <= 0 || layout.Height <= 0 || rect.isEmpty())
        return;
    const float totalWidth = layout.IsSpread ? 2 * layout.Width : layout.Width;
    int w = Micrometres(totalWidth);
    int h = Micrometres(layout.Height);
    FitSize(w, h, rect.width(), rect.height());

    TBitmapDrawContext ctx(bitmap);
    TTransformation &t = ctx.Transformation();
    t.Translate(float(rect.left() + (rect.width() - w) / 2), float(rect.top() + (rect.height() - h) / 2));
    t.Scale(float(w) / totalWidth, float(h) / layout.Height);
    ctx.SetPenColor(kOutlineColor);
    ctx.Brush().Color = kPageColor;
    if (layout.IsSpread) {
        ctx.Rectangle(0, 0, layout.Width, layout.Height);
        const bool ownLeftFrames = !layout.LeftFrames.isEmpty();
        DrawBoxes(ctx, ownLeftFrames ? layout.LeftFrames : layout.Frames, !ownLeftFrames, layout.Width);
        t.Translate(layout.Width, 0);
    }
    ctx.Rectangle(0, 0, layout.Width, layout.Height);
    DrawBoxes(ctx, layout.Frames, false, layout.Width);
}
