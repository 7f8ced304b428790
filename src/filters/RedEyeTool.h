#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

class TPixPinsel;
class TRGBHSL;

// The picture work of red-eye removal, apart from any window: a brush stroke on the working
// copy, the zoom steps of the view that shows it, and where the brush outline goes.
//
// View points are pixels of the zoomed paint area (the whole picture scaled by the zoom, of
// which the scroll box shows a part); zoom 1 shows one picture pixel per view pixel.
namespace RedEye {

constexpr int kDefaultBrushSize = 5;
constexpr float kMinZoom = 0.25f;
constexpr float kMaxZoom = 20;
constexpr float kZoomFactor = 1.5f;
// No side of the zoomed paint area may exceed this many pixels.
constexpr int kMaxPaintSide = 30000;

// Hues below and above these bounds count as red: the brush treats those pixels.
constexpr double kRedBandLow = 0.09;
constexpr double kRedBandHigh = 0.9;

// The picture pixel at the top-left corner of the square a stroke at the view point covers.
QPoint StrokeOrigin(QPoint viewPoint, float zoom, int brushSize);

// One application of the brush at the view point: every pixel of the picture under the brush
// whose hue lies in the red band gets red := (green + blue) div 2; green, blue and alpha stay.
// Parts of the brush outside the picture are skipped. probe is the colour used for the hue test.
void Stroke(QImage &picture, QPoint viewPoint, float zoom, const TPixPinsel &brush, TRGBHSL &probe);

// The zoom one step in or out, within its limits: at most kMaxZoom, small enough that the
// paint area stays within kMaxPaintSide, and at least kMinZoom.
float ZoomStep(float zoom, bool zoomIn, QSize picture);

// The view after a zoom step about a point given relative to the visible area: the picture
// point under it ends up in the middle of the visible area.
struct TZoomedView {
    float zoom;
    QSize paintArea;
    QPoint scroll;
};
TZoomedView ZoomAbout(QPoint pointInVisibleArea, QPoint scroll, QSize visibleArea, float zoom, bool zoomIn,
                      QSize picture);

// The bounding box of the brush outline (an ellipse) for the mouse at the view point: over the
// square of picture pixels a stroke there would cover, one pixel wider and higher. Its right and
// bottom edges are x() + width() and y() + height(), as for an ellipse drawn into the box.
QRect BrushOutline(QPoint viewPoint, float zoom, int brushSize);

} // namespace RedEye
