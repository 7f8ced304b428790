#pragma once

#include <cstdint>
#include <vector>

// Small geometry types of the drawing layer: float points and rectangles in document millimetres,
// integer points and rectangles in device pixels, and a handful of helpers around them.

struct TPointF {
    float X = 0;
    float Y = 0;
    bool operator==(const TPointF &) const = default;
};

// A rectangle in document units; Left <= Right is the caller's business.
struct TRectF {
    float Left = 0;
    float Top = 0;
    float Right = 0;
    float Bottom = 0;
    bool operator==(const TRectF &) const = default;
};

// A device pixel position.
struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint &) const = default;
};

// A device rectangle. As a pixel area it covers Left..Right-1 and Top..Bottom-1.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TRect &) const = default;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
};

using TPointArray = std::vector<TPoint>;
using TPointFArray = std::vector<TPointF>;

bool IsNearZero(double x);
TPointF PointF(float x, float y);
TRectF RectF(float left, float top, float right, float bottom);
TRectF CenteredRectF(float cx, float cy, float w, float h);
TRectF OffsetRectF(const TRectF &r, float dx, float dy);
TRectF UnionRectF(const TRectF &a, const TRectF &b);

// The overlap of two pixel areas; an empty rectangle (all zero) when they do not meet.
TRect IntersectRect(const TRect &a, const TRect &b);

// Scales (w, h) to touch the box (maxW, maxH) on one side, keeping the aspect ratio.
void FitSize(int &w, int &h, int maxW, int maxH);
void FitSizeF(float &w, float &h, float maxW, float maxH);

float VectorLength(const TPointF &v);
// Direction of (x, y) in degrees, 0 <= angle < 360.
float VectorAngle(float x, float y);
// value rounded to a multiple of grid (ties to even); value itself for a grid of about 0.
float SnapToGrid(float value, float grid);
