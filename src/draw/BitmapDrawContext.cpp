#include "draw/BitmapDrawContext.h"

#include "draw/Alphablend.h"
#include "draw/RowBands.h"
#include "draw/ShadowBitmap.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <QImage>
#include <QPainter>

#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace {

int roundToInt(double v)
{
    return RoundToInt(v);
}

QImage &asArgb32(QImage &bitmap)
{
    if (bitmap.format() != QImage::Format_ARGB32)
        bitmap = bitmap.convertToFormat(QImage::Format_ARGB32);
    return bitmap;
}

const uint32_t *sourceRow(const TBitmapData &data, int y)
{
    return reinterpret_cast<const uint32_t *>(data.Scan0 + static_cast<qsizetype>(y) * data.Stride);
}

// A source rectangle that lies wholly inside the source.
bool insideSource(int x, int y, int w, int h, uint32_t width, uint32_t height)
{
    return x >= 0 && y >= 0 && w > 0 && h > 0 && int64_t(x) + w <= width && int64_t(y) + h <= height;
}

// Steps a fixed-point inverse along device rows: the source position of device pixel (px, py) is
// (px·f0 + py·f1 + f2, px·f3 + py·f4 + f5), in 32-bit wrap-around arithmetic.
struct TRowStepper {
    uint32_t x;
    uint32_t y;
    uint32_t dx;
    uint32_t dy;

    TRowStepper(const TTransformation::TFixedMatrix &f, int px, int py)
        : x(uint32_t(px) * uint32_t(f[0]) + uint32_t(py) * uint32_t(f[1]) + uint32_t(f[2])),
          y(uint32_t(px) * uint32_t(f[3]) + uint32_t(py) * uint32_t(f[4]) + uint32_t(f[5])),
          dx(uint32_t(f[0])), dy(uint32_t(f[3]))
    {
    }
    int32_t X() const { return static_cast<int32_t>(x); }
    int32_t Y() const { return static_cast<int32_t>(y); }
    TRowStepper at(int steps) const
    {
        TRowStepper s = *this;
        s.x += uint32_t(steps) * dx;
        s.y += uint32_t(steps) * dy;
        return s;
    }
    void next()
    {
        x += dx;
        y += dy;
    }
    // The same pixel some device rows further down.
    TRowStepper rowsBelow(int rows, const TTransformation::TFixedMatrix &f) const
    {
        TRowStepper s = *this;
        s.x += uint32_t(rows) * uint32_t(f[1]);
        s.y += uint32_t(rows) * uint32_t(f[4]);
        return s;
    }
};

// The rows of a turned picture are met in a staircase that the hardware prefetcher does not
// follow; asking for the source pixel a few device rows ahead hides most of the memory latency.
constexpr int kPrefetchRows = 4;

void prefetch(const TBitmapData &source, const TRowStepper &s)
{
    // Integer arithmetic: the position may lie outside the picture, and prefetching never faults.
    const uintptr_t address = reinterpret_cast<uintptr_t>(source.Scan0) +
                              uintptr_t(intptr_t(s.Y() >> 12) * source.Stride + intptr_t(s.X() >> 12) * 4);
    __builtin_prefetch(reinterpret_cast<const void *>(address));
}

// The run [first, last] of row py from left to right whose pixels map inside the source; inside
// is asked with the stepper at the pixel and the pixel's coordinates. The set of such pixels is
// an interval because both source coordinates move monotonically along a row.
template <typename Inside>
bool insideRun(const TRowStepper &start, int left, int right, int py, Inside inside, int &first, int &last)
{
    first = left;
    TRowStepper s = start;
    while (first < right && !inside(s, first, py)) {
        ++first;
        s.next();
    }
    if (first == right)
        return false;
    last = right - 1;
    s = start.at(last - left);
    while (last > first && !inside(s, last, py)) {
        --last;
        s.x -= s.dx;
        s.y -= s.dy;
    }
    return true;
}

// The source position of a device pixel by the inverse of the matrix in double precision. The
// fixed-point steppers drift from it by up to a few thousandths of a source pixel for each device
// pixel of distance, which over an enlarged picture adds up to whole device rows.
class TExactInverse
{
public:
    explicit TExactInverse(const TTransformation::TMatrix &m)
    {
        const double det = double(m[0]) * m[4] - double(m[1]) * m[3];
        m_a = m[4] / det;
        m_b = -double(m[1]) / det;
        m_d = -double(m[3]) / det;
        m_e = m[0] / det;
        m_c = -(m_a * m[2] + m_b * m[5]);
        m_f = -(m_d * m[2] + m_e * m[5]);
    }
    double X(int px, int py) const { return m_a * px + m_b * py + m_c; }
    double Y(int px, int py) const { return m_d * px + m_e * py + m_f; }

private:
    double m_a, m_b, m_c, m_d, m_e, m_f;
};

// Whether a device pixel falls on the source rectangle, decided exactly; its sample is then the
// stepper's position held inside the rectangle (see clampedSample).
auto insideSourceExactly(const TExactInverse &exact, int xSrc, int ySrc, int w, int h)
{
    return [=](const TRowStepper &, int px, int py) {
        const double u = exact.X(px, py) - xSrc, v = exact.Y(px, py) - ySrc;
        return u >= 0 && u < w && v >= 0 && v < h;
    };
}

// The source pixel at the stepper's position, held inside the source rectangle: the pixels that
// fall on the rectangle sample the picture up to its last row and column at every scale.
struct TSourceRectangle {
    int left, top, right, bottom; // inclusive
    uint32_t at(const TBitmapData &data, const TRowStepper &s) const
    {
        return sourceRow(data, std::clamp(s.Y() >> 12, top, bottom))[std::clamp(s.X() >> 12, left, right)];
    }
};

// How many steps of step a fixed-point value that lies in [low, high] can take without leaving it.
int64_t stepsWithin(int32_t value, uint32_t step, int64_t low, int64_t high)
{
    const int32_t delta = static_cast<int32_t>(step);
    if (delta > 0)
        return (high - value) / delta;
    if (delta < 0)
        return (value - low) / -int64_t(delta);
    return INT32_MAX;
}

void writeByAlpha(uint32_t source, uint32_t &target)
{
    const uint32_t alpha = source >> 24;
    if (alpha == 255)
        target = source;
    else if (alpha != 0)
        target = BlendPixel(source, target);
}

} // namespace

namespace {

// With transparentAsZero, a window whose four pixels are all transparent gives 0 at once, which
// the alpha rule skips just as the interpolated (transparent) colour.
template <bool transparentAsZero>
inline uint32_t bilinearSample(const TBitmapData &data, int32_t u, int32_t v)
{
    int x = u >> 16;
    int y = v >> 16;
    if (data.Width == 1 || data.Height == 1)
        return sourceRow(data, y)[x];
    if (x == int(data.Width) - 1)
        --x;
    if (y == int(data.Height) - 1)
        --y;
    const uint32_t *upperRow = sourceRow(data, y);
    const uint32_t *lowerRow = sourceRow(data, y + 1);
    const uint32_t p00 = upperRow[x], p10 = upperRow[x + 1], p01 = lowerRow[x], p11 = lowerRow[x + 1];
    if (transparentAsZero && ((p00 | p10 | p01 | p11) >> 24) == 0)
        return 0;
    const uint32_t wx = 255 - ((u >> 8) & 0xFF);
    const uint32_t wy = 255 - ((v >> 8) & 0xFF);
    // Per channel ⌊(w·p0 + (256 − w)·p1) / 256⌋, two channels per 32-bit word.
    const auto lerp = [](uint32_t p0, uint32_t p1, uint32_t w) {
        const uint32_t rb = (((p0 & 0x00FF00FF) * w + (p1 & 0x00FF00FF) * (256 - w)) >> 8) & 0x00FF00FF;
        const uint32_t ag =
            (((p0 >> 8) & 0x00FF00FF) * w + ((p1 >> 8) & 0x00FF00FF) * (256 - w)) & 0xFF00FF00;
        return rb | ag;
    };
    return lerp(lerp(p00, p10, wx), lerp(p01, p11, wx), wy);
}

// Calls drawRun(row, first, last, stepper at first) for every device row of the rectangles that has
// pixels mapping inside the source. Big drawings share their rows out among the cores.
template <typename Inside, typename DrawRun>
void forEachInsideRun(QImage &bitmap, const std::vector<TRect> &rects, const TTransformation::TFixedMatrix &f,
                      Inside inside, DrawRun drawRun)
{
    if (rects.empty())
        return;
    uchar *const bits = bitmap.bits();
    const qsizetype stride = bitmap.bytesPerLine();
    int64_t pixels = 0;
    int top = INT32_MAX, bottom = INT32_MIN;
    for (const TRect &r : rects) {
        pixels += int64_t(r.Width()) * r.Height();
        top = std::min(top, r.Top);
        bottom = std::max(bottom, r.Bottom);
    }
    TRowBands::Draw(top, bottom, pixels, [&](int firstRow, int lastRow) {
        for (const TRect &r : rects) {
            for (int py = std::max(firstRow, r.Top); py < std::min(lastRow, r.Bottom); ++py) {
                const TRowStepper start(f, r.Left, py);
                int first, last;
                if (insideRun(start, r.Left, r.Right, py, inside, first, last))
                    drawRun(reinterpret_cast<uint32_t *>(bits + py * stride), first, last,
                            start.at(first - r.Left));
            }
        }
    });
}

// Source pixel positions of an axis-aligned destination rectangle to device pixels.
void mapSourceRectangle(TTransformation &t, float xDest, float yDest, float scaleX, float scaleY, int xSrc,
                        int ySrc)
{
    t.Translate(xDest, yDest);
    t.Scale(scaleX, scaleY);
    t.Translate(-xSrc, -ySrc);
    t.Update();
}


// Whether each row holds a pixel that is not wholly transparent; only the rows from first to last
// are looked at, the others count as inked.
std::vector<bool> rowsWithInk(const TBitmapData &data, int first, int last)
{
    std::vector<bool> inked(data.Height, true);
    for (uint32_t y = uint32_t(std::max(first, 0)); y <= uint32_t(last) && y < data.Height; ++y) {
        const uint32_t *row = sourceRow(data, int(y));
        uint32_t all = 0;
        for (uint32_t x = 0; x < data.Width; ++x)
            all |= row[x];
        inked[y] = (all >> 24) != 0;
    }
    return inked;
}

#ifdef __x86_64__
// Per 32-bit lane ⌊(w·p0 + (256 − w)·p1) / 256⌋ for each channel, two channels per word.
__attribute__((target("avx2"))) inline __m256i lerpLanes(__m256i p0, __m256i p1, __m256i w)
{
    const __m256i mask = _mm256_set1_epi32(0x00FF00FF);
    const __m256i rest = _mm256_sub_epi32(_mm256_set1_epi32(256), w);
    const __m256i rb = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(p0, mask), w),
                                        _mm256_mullo_epi32(_mm256_and_si256(p1, mask), rest));
    const __m256i ag =
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(p0, 8), mask), w),
                         _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(p1, 8), mask), rest));
    return _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(rb, 8), mask),
                           _mm256_and_si256(ag, _mm256_set1_epi32(int(0xFF00FF00))));
}

// BlendPixel in 32-bit lanes; alpha 0 leaves the destination as it is.
__attribute__((target("avx2"))) inline __m256i blendLanes(__m256i src, __m256i dst)
{
    const __m256i mask = _mm256_set1_epi32(0x00FF00FF);
    const __m256i a = _mm256_srli_epi32(src, 25);
    const __m256i twoA = _mm256_mullo_epi32(a, _mm256_set1_epi32(0x00020002));
    const __m256i bias = _mm256_set1_epi32(0x01000100);
    const __m256i lanes = _mm256_set1_epi32(0x01FF01FF);
    const __m256i dRb = _mm256_and_si256(dst, mask);
    const __m256i dAg = _mm256_and_si256(_mm256_srli_epi32(dst, 8), mask);
    const __m256i rb = _mm256_and_si256(
        _mm256_srli_epi32(
            _mm256_mullo_epi32(_mm256_sub_epi32(_mm256_add_epi32(_mm256_and_si256(src, mask), bias), dRb), a),
            7),
        lanes);
    const __m256i ag = _mm256_and_si256(
        _mm256_srli_epi32(
            _mm256_mullo_epi32(
                _mm256_sub_epi32(_mm256_add_epi32(_mm256_and_si256(_mm256_srli_epi32(src, 8), mask), bias),
                                 dAg),
                a),
            7),
        lanes);
    const __m256i outRb = _mm256_and_si256(_mm256_sub_epi32(_mm256_add_epi32(dRb, rb), twoA), mask);
    const __m256i outAg = _mm256_and_si256(_mm256_sub_epi32(_mm256_add_epi32(dAg, ag), twoA), mask);
    return _mm256_or_si256(outRb, _mm256_slli_epi32(outAg, 8));
}

// The fixed-point source positions of eight neighbouring device pixels of a row, and their step.
struct TLanePositions {
    __m256i x, y, dx, dy;

    __attribute__((target("avx2"))) explicit TLanePositions(const TRowStepper &start)
    {
        const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        x = _mm256_add_epi32(_mm256_set1_epi32(start.X()),
                             _mm256_mullo_epi32(steps, _mm256_set1_epi32(int32_t(start.dx))));
        y = _mm256_add_epi32(_mm256_set1_epi32(start.Y()),
                             _mm256_mullo_epi32(steps, _mm256_set1_epi32(int32_t(start.dy))));
        dx = _mm256_set1_epi32(int32_t(start.dx) * 8);
        dy = _mm256_set1_epi32(int32_t(start.dy) * 8);
    }
    __attribute__((target("avx2"))) void next()
    {
        x = _mm256_add_epi32(x, dx);
        y = _mm256_add_epi32(y, dy);
    }
};

// Writes eight samples by the alpha rule; a source known to be opaque is written as it is.
template <bool opaqueSource>
__attribute__((target("avx2"))) inline void writeSamples(uint32_t *pixels, __m256i sample)
{
    auto *target = reinterpret_cast<__m256i *>(pixels);
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000));
    if (opaqueSource) {
        _mm256_storeu_si256(target, _mm256_or_si256(sample, opaque));
    } else {
        const __m256i dst = _mm256_loadu_si256(target);
        const __m256i isOpaque = _mm256_cmpeq_epi32(_mm256_and_si256(sample, opaque), opaque);
        _mm256_storeu_si256(target, _mm256_blendv_epi8(blendLanes(sample, dst), sample, isOpaque));
    }
}

// The nearest-sample picture drawer for eight device pixels at a time; every position of the run
// maps inside the source. Returns how many of the count pixels it drew.
template <bool opaqueSource>
__attribute__((target("avx2"))) int drawNearestRunAvx2(const TBitmapData &source, const TSourceRectangle &rect,
                                                       uint32_t *row, int count, const TRowStepper &start,
                                                       const TTransformation::TFixedMatrix &f)
{
    TLanePositions at(start);
    const __m256i stride = _mm256_set1_epi32(source.Stride / 4);
    const __m256i left = _mm256_set1_epi32(rect.left), right = _mm256_set1_epi32(rect.right);
    const __m256i top = _mm256_set1_epi32(rect.top), bottom = _mm256_set1_epi32(rect.bottom);
    const auto *pixels = reinterpret_cast<const int *>(source.Scan0);
    const TRowStepper ahead = start.rowsBelow(kPrefetchRows, f);
    // Along a source row, eight pixels of a reduced picture reach over more than one cache line.
    const bool alongRow = start.dy == 0 && int32_t(start.dx) > (2 << 12);
    int k = 0;
    for (; k + 8 <= count; k += 8, at.next()) {
        prefetch(source, ahead.at(k));
        if (alongRow)
            prefetch(source, ahead.at(k + 4));
        const __m256i x = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(at.x, 12), left), right);
        const __m256i y = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(at.y, 12), top), bottom);
        const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(y, stride), x);
        writeSamples<opaqueSource>(row + k, _mm256_i32gather_epi32(pixels, index, 4));
    }
    return k;
}

// The bilinear mask drawer for eight device pixels at a time, for sources at least 2 × 2 pixels
// with a stride of whole pixels. Returns how many of the count pixels it drew.
__attribute__((target("avx2"))) int drawBilinearRunAvx2(const TBitmapData &data, uint32_t *row, int count,
                                                        const TRowStepper &start, int32_t x0, int32_t x1,
                                                        int32_t y0, int32_t y1)
{
    TLanePositions at(start);
    const __m256i lowU = _mm256_set1_epi32(x0), highU = _mm256_set1_epi32(x1 - 1);
    const __m256i lowV = _mm256_set1_epi32(y0), highV = _mm256_set1_epi32(y1 - 1);
    const __m256i lastColumn = _mm256_set1_epi32(int(data.Width) - 1);
    const __m256i lastRow = _mm256_set1_epi32(int(data.Height) - 1);
    const __m256i stride = _mm256_set1_epi32(data.Stride / 4);
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000));
    const auto *pixels = reinterpret_cast<const int *>(data.Scan0);
    int k = 0;
    for (; k + 8 <= count; k += 8, at.next()) {
        const __m256i cu = _mm256_min_epi32(_mm256_max_epi32(at.x, lowU), highU);
        const __m256i cv = _mm256_min_epi32(_mm256_max_epi32(at.y, lowV), highV);
        __m256i x = _mm256_srai_epi32(cu, 16);
        __m256i y = _mm256_srai_epi32(cv, 16);
        x = _mm256_add_epi32(x, _mm256_cmpeq_epi32(x, lastColumn)); // the window moves inside
        y = _mm256_add_epi32(y, _mm256_cmpeq_epi32(y, lastRow));
        const __m256i upper = _mm256_add_epi32(_mm256_mullo_epi32(y, stride), x);
        const __m256i lower = _mm256_add_epi32(upper, stride);
        const __m256i p00 = _mm256_i32gather_epi32(pixels, upper, 4);
        const __m256i p10 = _mm256_i32gather_epi32(pixels + 1, upper, 4);
        const __m256i p01 = _mm256_i32gather_epi32(pixels, lower, 4);
        const __m256i p11 = _mm256_i32gather_epi32(pixels + 1, lower, 4);
        const __m256i any = _mm256_or_si256(_mm256_or_si256(p00, p10), _mm256_or_si256(p01, p11));
        if (_mm256_testz_si256(any, opaque))
            continue; // all eight windows are transparent
        const __m256i wx = _mm256_sub_epi32(byteMask, _mm256_and_si256(_mm256_srli_epi32(cu, 8), byteMask));
        const __m256i wy = _mm256_sub_epi32(byteMask, _mm256_and_si256(_mm256_srli_epi32(cv, 8), byteMask));
        writeSamples<false>(row + k, lerpLanes(lerpLanes(p00, p10, wx), lerpLanes(p01, p11, wx), wy));
    }
    return k;
}
#endif

} // namespace

uint32_t BilinearSample(const TBitmapData &data, int32_t u, int32_t v)
{
    return bilinearSample<false>(data, u, v);
}

TBitmapDrawContext::TBitmapDrawContext(QImage &bitmap) : TDrawContext(asArgb32(bitmap)), m_bitmap(bitmap)
{
    SetTargetBounds({0, 0, bitmap.width(), bitmap.height()});
}

TBitmapDrawContext::TBitmapDrawContext(TShadowBitmap &bitmap)
    : TBitmapDrawContext(static_cast<QImage &>(bitmap))
{
    m_shadow = &bitmap;
}

TBitmapDrawContext::~TBitmapDrawContext() = default;

uint32_t TBitmapDrawContext::DeviceColor(uint32_t colour) const
{
    return m_shadow ? m_shadow->GreyColor() : colour;
}

std::vector<TRect> TBitmapDrawContext::visibleRects(TRect bounds)
{
    SetTargetBounds({0, 0, m_bitmap.width(), m_bitmap.height()});
    bounds = IntersectRect(IntersectRect(bounds, TargetBounds()), ClipRectangle());
    if (bounds.IsEmpty())
        return {};
    if (!HasClipRegion())
        return {bounds};
    std::vector<TRect> rects;
    const QRegion visible =
        ClipRegion().intersected(QRect(bounds.Left, bounds.Top, bounds.Width(), bounds.Height()));
    for (const QRect &r : visible)
        rects.push_back({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    return rects;
}

void TBitmapDrawContext::DrawImage(const QImage &image, float cxDest, float cyDest, float wDest, float hDest,
                                   float angle, int xSrc, int ySrc, int wSrc, int hSrc)
{
    const int w = std::max(1, wSrc);
    const int h = std::max(1, hSrc);
    if (!insideSource(xSrc, ySrc, w, h, image.width(), image.height()))
        return;
    const bool direct = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32;
    const QImage pixels = direct ? image : image.convertToFormat(QImage::Format_ARGB32);
    if (pixels.isNull())
        return;
    TBitmapData source;
    source.Width = pixels.width();
    source.Height = pixels.height();
    source.Stride = static_cast<int32_t>(pixels.bytesPerLine());
    source.Scan0 = const_cast<uchar *>(pixels.constBits());

    TTransformation &context = Transformation();
    TRect bounds;
    {
        TSavedTransformation saved(context);
        context.RotateAt(cxDest, cyDest, angle);
        bounds = context.TransformedBounds(cxDest - wDest / 2, cyDest - hDest / 2, cxDest + wDest / 2,
                                           cyDest + hDest / 2);
    }
    bounds = {bounds.Left - 1, bounds.Top - 1, bounds.Right + 1, bounds.Bottom + 1};
    const std::vector<TRect> rects = visibleRects(bounds);
    if (rects.empty())
        return;

    TTransformation t;
    t.Assign(context);
    t.RotateAt(cxDest, cyDest, angle);
    t.Translate(cxDest - wDest / 2, cyDest - hDest / 2);
    t.Scale(wDest / w, hDest / h);
    t.Translate(-xSrc, -ySrc);
    t.Update();
    const TTransformation::TFixedMatrix &f = t.InverseFixed12();
    const bool opaque = pixels.format() == QImage::Format_RGB32;
    const TSourceRectangle rect{xSrc, ySrc, xSrc + w - 1, ySrc + h - 1};
    forEachInsideRun(m_bitmap, rects, f, insideSourceExactly(TExactInverse(t.Matrix()), xSrc, ySrc, w, h),
                     [&](uint32_t *row, int first, int last, TRowStepper s) {
                         int px = first;
#ifdef __x86_64__
                         static const bool hasAvx2 = __builtin_cpu_supports("avx2");
                         if (hasAvx2) {
                             const int count = last - first + 1;
                             const int done =
                                 opaque ? drawNearestRunAvx2<true>(source, rect, row + first, count, s, f)
                                        : drawNearestRunAvx2<false>(source, rect, row + first, count, s, f);
                             px += done;
                             s = s.at(done);
                         }
#endif
                         TRowStepper ahead = s.rowsBelow(kPrefetchRows, f);
                         for (; px <= last; ++px, s.next(), ahead.next()) {
                             prefetch(source, ahead);
                             const uint32_t pixel = rect.at(source, s);
                             if (opaque)
                                 row[px] = pixel | 0xFF000000;
                             else
                                 writeByAlpha(pixel, row[px]);
                         }
                     });
}

void TBitmapDrawContext::DrawBitmapData(const TBitmapData &data, float xDest, float yDest, float wDest,
                                        float hDest, int xSrc, int ySrc, int wSrc, int hSrc)
{
    const int w = std::max(1, wSrc);
    const int h = std::max(1, hSrc);
    if (!insideSource(xSrc, ySrc, w, h, data.Width, data.Height))
        return;
    TTransformation &context = Transformation();
    TRect bounds = context.TransformedBounds(xDest, yDest, xDest + wDest, yDest + hDest);
    bounds = {bounds.Left, bounds.Top, bounds.Right + 1, bounds.Bottom + 1};
    const std::vector<TRect> rects = visibleRects(bounds);
    if (rects.empty())
        return;

    TTransformation t;
    t.Assign(context);
    mapSourceRectangle(t, xDest, yDest, wDest / w, hDest / h, xSrc, ySrc);
    const TSourceRectangle rect{xSrc, ySrc, xSrc + w - 1, ySrc + h - 1};
    forEachInsideRun(m_bitmap, rects, t.InverseFixed12(), insideSourceExactly(TExactInverse(t.Matrix()), xSrc, ySrc, w, h),
                     [&](uint32_t *row, int first, int last, TRowStepper s) {
                         for (int px = first; px <= last; ++px, s.next())
                             row[px] = rect.at(data, s);
                     });
}

void TBitmapDrawContext::DrawImageAlpha(const TBitmapData &data, float xDest, float yDest, float wDest,
                                        float hDest, int xSrc, int ySrc, int wSrc, int hSrc)
{
    if (!insideSource(xSrc, ySrc, wSrc, hSrc, data.Width, data.Height))
        return;
    TTransformation &context = Transformation();
    const std::vector<TRect> rects =
        visibleRects(context.TransformedBounds(xDest, yDest, xDest + wDest, yDest + hDest));
    if (rects.empty())
        return;

    TTransformation t;
    t.Assign(context);
    mapSourceRectangle(t, xDest, yDest, wDest / wSrc, hDest / hSrc, xSrc, ySrc);
    const TTransformation::TFixedMatrix &g = t.InverseFixed16();
    const int32_t x0 = xSrc * 65536, x1 = (xSrc + wSrc) * 65536;
    const int32_t y0 = ySrc * 65536, y1 = (ySrc + hSrc) * 65536;
    // Positions one unit outside the source edge are pulled onto it.
    const auto inside = [&](const TRowStepper &s, int, int) {
        return s.X() >= x0 - 1 && s.X() <= x1 && s.Y() >= y0 - 1 && s.Y() <= y1;
    };
    // Masks are mostly empty: a device row whose sampling window rows are wholly transparent is
    // skipped at once.
    // Only the source rows that the drawn rectangles sample are looked at.
    float top = float(data.Height);
    float bottom = 0;
    for (const TRect &r : rects) {
        for (const auto &[x, y] : {std::pair(r.Left, r.Top), {r.Right, r.Top}, {r.Left, r.Bottom}, {r.Right, r.Bottom}}) {
            const float v = t.InverseTransformPoint(float(x), float(y)).Y;
            top = std::min(top, v);
            bottom = std::max(bottom, v);
        }
    }
    const std::vector<bool> inked = rowsWithInk(data, int(std::floor(top)) - 2, int(std::ceil(bottom)) + 2);
    const auto windowHasInk = [&](int32_t v) {
        int y = v >> 16;
        if (data.Height == 1)
            return bool(inked[y]);
        if (y == int(data.Height) - 1)
            --y;
        return inked[y] || inked[y + 1];
    };
    forEachInsideRun(m_bitmap, rects, g, inside, [&](uint32_t *row, int first, int last, TRowStepper s) {
        if (g[3] == 0 && !windowHasInk(std::clamp(s.Y(), y0, y1 - 1)))
            return; // the device row samples only transparent source rows
        int px = first;
#ifdef __x86_64__
        static const bool hasAvx2 = __builtin_cpu_supports("avx2");
        if (hasAvx2 && data.Width > 1 && data.Height > 1 && data.Stride % 4 == 0) {
            const int done = drawBilinearRunAvx2(data, row + first, last - first + 1, s, x0, x1, y0, y1);
            px += done;
            s = s.at(done);
        }
#endif
        for (; px <= last; ++px, s.next()) {
            const int32_t u = std::clamp(s.X(), x0, x1 - 1);
            const int32_t v = std::clamp(s.Y(), y0, y1 - 1);
            writeByAlpha(bilinearSample<true>(data, u, v), row[px]);
        }
    });
}

void TBitmapDrawContext::DrawShadowRect(float cxDest, float cyDest, float wDest, float hDest, float angle,
                                        float blurWidth)
{
    TTransformation &context = Transformation();
    const int w = roundToInt(VectorLength(context.TransformVector(0, wDest)));
    const int h = roundToInt(VectorLength(context.TransformVector(0, hDest)));
    const int b = std::max(1, roundToInt(VectorLength(context.TransformVector(0, blurWidth))));
    if (w <= 0 || h <= 0)
        return;
    TRect bounds;
    {
        TSavedTransformation saved(context);
        context.RotateAt(cxDest, cyDest, angle);
        bounds = context.TransformedBounds(cxDest - wDest / 2, cyDest - hDest / 2, cxDest + wDest / 2,
                                           cyDest + hDest / 2);
    }
    bounds = {bounds.Left, bounds.Top, bounds.Right + 1, bounds.Bottom + 1};
    const std::vector<TRect> rects = visibleRects(bounds);
    if (rects.empty())
        return;

    TTransformation t;
    t.Assign(context);
    t.RotateAt(cxDest, cyDest, angle);
    t.Translate(cxDest - wDest / 2, cyDest - hDest / 2);
    t.Scale(wDest / w, hDest / h);
    t.Update();
    const TTransformation::TFixedMatrix &f = t.InverseFixed12();

    // Distance into the fall-off, squared, per shadow column and row; index 0 is the position −1
    // and index size + 1 the position size, both pulled onto the edge.
    const auto falloffSquares = [b](int size) {
        std::vector<int> squares(size + 2);
        for (int k = -1; k <= size; ++k) {
            const int i = std::clamp(k, 0, size - 1);
            const int d = i < b ? b - i : (i > size - b ? i + b - size : 0);
            squares[k + 1] = d * d;
        }
        return squares;
    };
    const std::vector<int> dxSquares = falloffSquares(w);
    const std::vector<int> dySquares = falloffSquares(h);
    // The shadow pixel for each squared distance inside the fall-off; 0 where nothing is drawn.
    std::vector<uint32_t> shadeOfSquare(size_t(b) * b + 1);
    for (size_t s = 0; s < shadeOfSquare.size(); ++s) {
        const int m = std::clamp(roundToInt(std::sqrt(double(s)) / b * 192), 0, 192);
        shadeOfSquare[s] = m == 192 ? 0 : uint32_t(192 - m) << 24 | 0x606060;
    }
    const auto inside = [&](const TRowStepper &s, int, int) {
        return s.X() >> 12 >= -1 && s.X() >> 12 <= w && s.Y() >> 12 >= -1 && s.Y() >> 12 <= h;
    };
    // Columns (rows) outside the left and right (top and bottom) fall-off.
    const auto inMiddle = [b](int k, int size) { return k >= b && k <= size - b; };
    const auto shadeAt = [&](const TRowStepper &s) {
        const size_t square = size_t(dxSquares[(s.X() >> 12) + 1]) + dySquares[(s.Y() >> 12) + 1];
        return square < shadeOfSquare.size() ? shadeOfSquare[square] : 0;
    };
    forEachInsideRun(m_bitmap, rects, f, inside, [&](uint32_t *row, int first, int last, TRowStepper s) {
        for (int px = first; px <= last;) {
            const uint32_t shade = shadeAt(s);
            const int i = s.X() >> 12, j = s.Y() >> 12;
            if (!inMiddle(i, w)) {
                // In the left and right fall-off the shade changes from pixel to pixel.
                if (shade != 0)
                    row[px] = BlendPixel(shade, row[px]);
                ++px;
                s.next();
                continue;
            }
            // Away from the left and right fall-off the shade depends on the shadow row alone, so
            // runs of one shade (above all the inside of the shadow) are blended at once.
            const bool middleRow = inMiddle(j, h);
            const int64_t rowLow = middleRow ? b : j, rowHigh = middleRow ? h - b : j;
            const int more = int(std::min(
                {stepsWithin(s.X(), s.dx, int64_t(b) * 4096, int64_t(w - b + 1) * 4096 - 1),
                 stepsWithin(s.Y(), s.dy, rowLow * 4096, (rowHigh + 1) * 4096 - 1), int64_t(last - px)}));
            if (shade != 0)
                BlendConstant(shade, row + px, more + 1);
            px += more + 1;
            s = s.at(more + 1);
        }
    });
}
