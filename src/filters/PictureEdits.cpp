/*
 * Turns slider settings into filter parameters and wraps each confirmed edit as a
 * TPictureEditDialog callable. Each callable captures its settings by value, ignores its int
 * argument, applies the edit to the picture it is given and returns true. The red-eye edit checks
 * every position before it paints any.
 */
#include "filters/PictureEdits.h"

#include "filters/HSLUtil.h"
#include "filters/PixPinsel.h"
#include "filters/RedEyeTool.h"
#include "platform/Error.h"

void ApplyTone(QImage &picture, const TToneSliders &sliders, const TFilterProgressEvent &progress)
{
    // Brightness, contrast and intensity are divided by 100, while gamma is passed on as it is.
    FilterHKIG(picture, sliders.brightness / 100, sliders.contrast / 100, sliders.intensity / 100,
               sliders.gamma, progress);
}

void ApplyHSL(QImage &picture, const THSLSliders &sliders, const TFilterProgressEvent &progress)
{
    // Hue is scaled by 200 rather than 100, so a hue slider of 100 gives 0.5.
    FilterHSL(picture, sliders.hue / 200, sliders.saturation / 100, sliders.lightness / 100, progress);
}

void ApplyTint(QImage &picture, const TTintSliders &sliders, const TFilterProgressEvent &progress)
{
    // Both values are mapped by (v + 100) / 200: -100 gives 0, 0 gives 0.5 and 100 gives 1.
    FilterSWCol(picture, (sliders.hue + 100) / 200, (sliders.saturation + 100) / 200, progress);
}

TPictureEditDialog ConfirmedToneEdit(const TToneSliders &sliders)
{
    return [sliders](QImage &picture, int) {
        ApplyTone(picture, sliders);
        return true;
    };
}

TPictureEditDialog ConfirmedHSLEdit(const THSLSliders &sliders)
{
    return [sliders](QImage &picture, int) {
        ApplyHSL(picture, sliders);
        return true;
    };
}

TPictureEditDialog ConfirmedTintEdit(const TTintSliders &sliders)
{
    return [sliders](QImage &picture, int) {
        ApplyTint(picture, sliders);
        return true;
    };
}

TPictureEditDialog ConfirmedRedEyeEdit(const QList<QPoint> &positions, int brushSize)
{
    return [positions, brushSize](QImage &picture, int) {
        for (const QPoint &position : positions) {
            // All positions are checked before any stroke, so a position outside the picture
            // throws EError and leaves the picture unchanged.
            if (!picture.rect().contains(position))
                throw EError(QStringLiteral("%1,%2 lies outside the picture of %3 x %4 pixels")
                                 .arg(position.x())
                                 .arg(position.y())
                                 .arg(picture.width())
                                 .arg(picture.height()));
        }
        // One circular brush, brushSize on each side, and one probe colour are shared by every
        // stroke, in list order.
        TPixPinsel brush(brushSize, brushSize);
        brush.MakeCircle();
        TRGBHSL probe(RGBColor(0, 0, 0));
        for (const QPoint &position : positions)
            RedEye::Stroke(picture, position, 1, brush, probe);
        return true;
    };
}
