/*
 * Maps view points to picture pixels by dividing by the zoom and truncating. It then either edits
 * the locked picture under the brush mask, or computes the zoom, scroll and outline for the view.
 * Stroke locks the picture, clips the brush square to it and writes the lock back. Its hue test
 * overwrites the colour of the caller's probe.
 */
#include "filters/RedEyeTool.h"

#include "filters/HSLUtil.h"
#include "filters/PictureFilter.h"
#include "filters/PixPinsel.h"

#include <algorithm>
#include <cmath>

namespace RedEye {

namespace {

int truncated(double value)
{
    // Truncates toward zero, not down: -1.5 becomes -1.
    return static_cast<int>(std::trunc(value));
}

bool inRedBand(TRGBHSL &probe, uint8_t red, uint8_t green, uint8_t blue)
{
    probe.SetRed(red);
    probe.SetGreen(green);
    probe.SetBlue(blue);
    // The bounds are exclusive: a hue exactly at 0.09 or 0.9 is not treated as red.
    return probe.Hue() < kRedBandLow || probe.Hue() > kRedBandHigh;
}

} // namespace

QPoint StrokeOrigin(QPoint viewPoint, float zoom, int brushSize)
{
    // The 0.5 takes the middle of the view pixel. For example, view x 7 at zoom 2 gives
    // trunc(3.75) = 3, and minus 5 / 2 = 2 this gives origin x 1.
    return QPoint(truncated((viewPoint.x() + 0.5) / zoom) - brushSize / 2,
                  truncated((viewPoint.y() + 0.5) / zoom) - brushSize / 2);
}

void Stroke(QImage &picture, QPoint viewPoint, float zoom, const TPixPinsel &brush, TRGBHSL &probe)
{
    const int size = brush.Width();
    const QPoint origin = StrokeOrigin(viewPoint, zoom, size);
    TBitmapLock lock(picture);
    if (!lock.isLocked())
        return;
    const TPixelData &data = lock.data();
    // Clipping keeps both loops inside the picture, while mask indexes stay relative to the
    // origin, so a brush hanging off the left or top still reads the matching mask cells.
    const int firstRow = std::max(origin.y(), 0), endRow = std::min(origin.y() + size, data.Height);
    const int firstColumn = std::max(origin.x(), 0), endColumn = std::min(origin.x() + size, data.Width);
    for (int row = firstRow; row < endRow; ++row) {
        uint8_t *pixel = data.Scan0 + row * data.Stride + 4 * firstColumn;
        for (int column = firstColumn; column < endColumn; ++column, pixel += 4) {
            if (brush.Mask(column - origin.x(), row - origin.y()) == 0)
                continue;
            const uint8_t blue = pixel[0], green = pixel[1], red = pixel[2];
            // The hue test sees the original bytes, and only the red byte is rewritten.
            if (inRedBand(probe, red, green, blue))
                pixel[2] = uint8_t((green + blue) / 2);
        }
    }
    // Without this, a picture converted for the lock would keep its old pixels.
    lock.writeBack();
}

float ZoomStep(float zoom, bool zoomIn, QSize picture)
{
    zoom = zoomIn ? zoom * kZoomFactor : zoom / kZoomFactor;
    zoom = std::min(zoom, kMaxZoom);
    if (!picture.isEmpty()) {
        // Computed in double to avoid int-to-float loss. An empty picture skips both caps, so
        // neither divides by zero.
        zoom = std::min(zoom, float(double(kMaxPaintSide) / picture.width()));
        zoom = std::min(zoom, float(double(kMaxPaintSide) / picture.height()));
    }
    // The lower bound comes last, so it overrides the paint-side cap. A picture 200000 pixels wide
    // would allow 0.15, but it gets 0.25.
    return std::max(zoom, kMinZoom);
}

TZoomedView ZoomAbout(QPoint pointInVisibleArea, QPoint scroll, QSize visibleArea, float zoom, bool zoomIn,
                      QSize picture)
{
    // The picture point under the mouse at the old zoom. For example, point 100 with scroll 0 at
    // zoom 2 is picture x 50; after a step to 3, the scroll becomes 150 minus half the visible
    // width.
    const int centreX = truncated((pointInVisibleArea.x() + scroll.x()) / double(zoom));
    const int centreY = truncated((pointInVisibleArea.y() + scroll.y()) / double(zoom));
    TZoomedView view;
    view.zoom = ZoomStep(zoom, zoomIn, picture);
    view.paintArea = QSize(truncated(picture.width() * double(view.zoom)),
                           truncated(picture.height() * double(view.zoom)));
    view.scroll = QPoint(truncated(centreX * double(view.zoom)) - visibleArea.width() / 2,
                         truncated(centreY * double(view.zoom)) - visibleArea.height() / 2);
    return view;
}

QRect BrushOutline(QPoint viewPoint, float zoom, int brushSize)
{
    const int x0 = truncated(viewPoint.x() / double(zoom)) - brushSize / 2;
    const int y0 = truncated(viewPoint.y() / double(zoom)) - brushSize / 2;
    const int left = std::lrint(double(zoom) * x0), top = std::lrint(double(zoom) * y0);
    // For example, zoom 2, view x 10 and size 5 give x0 = 5 - 2 = 3, left 6, and right 2 * 8 + 1 =
    // 17, so the width is 11.
    const int right = std::lrint(double(zoom) * (x0 + brushSize)) + 1;
    const int bottom = std::lrint(double(zoom) * (y0 + brushSize)) + 1;
    return QRect(left, top, right - left, bottom - top);
}

} // namespace RedEye
