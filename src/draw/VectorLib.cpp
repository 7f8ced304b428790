/*
 * Free geometry helpers for the drawing layer. They build and combine float rectangles, intersect
 * pixel rectangles, fit a size into a box while keeping its aspect ratio, and give a vector's
 * length, its angle in degrees, and a value snapped to a grid.
 */
#include "draw/VectorLib.h"

#include <algorithm>
#include <cmath>
#include <numbers>

bool IsNearZero(double x)
{
    return std::fabs(x) < 1e-6;
}

TPointF PointF(float x, float y)
{
    return {x, y};
}

TRectF RectF(float left, float top, float right, float bottom)
{
    return {left, top, right, bottom};
}

TRectF CenteredRectF(float cx, float cy, float w, float h)
{
    return {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
}

TRectF OffsetRectF(const TRectF &r, float dx, float dy)
{
    return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

TRectF UnionRectF(const TRectF &a, const TRectF &b)
{
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

TRect IntersectRect(const TRect &a, const TRect &b)
{
    const TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                  std::min(a.Bottom, b.Bottom)};
    return r.IsEmpty() ? TRect{} : r;
}

namespace {

// a × b / c rounded to nearest, halves away from zero; 0 for c = 0.
int mulDivRounded(int a, int b, int c)
{
    if (c == 0)
        return 0;
    // The product is formed in 64 bits, so a × b cannot overflow int before the division; for
    // example (3, 5, 2) gives llround(7.5) = 8.
    return static_cast<int>(std::llround(static_cast<double>(int64_t(a) * b) / c));
}

} // namespace

void FitSize(int &w, int &h, int maxW, int maxH)
{
    // Tries fitting to the width first and falls back to the height when that overflows; 200 × 100
    // into 100 × 100 gives fittedH 50, so the result is 100 × 50.
    const int fittedH = mulDivRounded(h, maxW, w);
    if (fittedH > maxH) {
        w = mulDivRounded(w, maxH, h);
        h = maxH;
    } else {
        w = maxW;
        h = fittedH;
    }
}

void FitSizeF(float &w, float &h, float maxW, float maxH)
{
    const float fittedH = h * maxW / w;
    if (fittedH > maxH) {
        w = w * maxH / h;
        h = maxH;
    } else {
        w = maxW;
        h = fittedH;
    }
}

float VectorLength(const TPointF &v)
{
    return std::sqrt(v.X * v.X + v.Y * v.Y);
}

float VectorAngle(float x, float y)
{
    float angle;
    // atan2 is skipped for x = 0, where y > 0 gives 90 and every other y gives 270, the zero
    // vector included.
    if (x != 0)
        angle = static_cast<float>(std::atan2(y, x) * 180.0 / std::numbers::pi);
    else
        angle = y > 0 ? 90.0f : 270.0f;
    // atan2 yields (-180, 180], and these loops fold that into [0, 360); for example -90 becomes
    // 270.
    while (angle < 0)
        angle += 360;
    while (angle >= 360)
        angle -= 360;
    return angle;
}

float SnapToGrid(float value, float grid)
{
    if (IsNearZero(grid))
        return value;
    // nearbyint follows the current rounding mode, by default ties to even: value 7.5 on grid 5
    // gives 7.5 / 5 = 1.5, which rounds to 2, so the result is 10.
    return grid * std::nearbyint(value / grid);
}
