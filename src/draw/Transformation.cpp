/*
 * Holds a 3×3 row-major affine matrix, applied to column vectors, that maps document coordinates
 * to device pixels, together with its inverse in float, 12-bit and 16-bit fixed point. Translate,
 * Scale, Rotate and MultiplyRight compose on the right, so the step added last acts on points
 * first; MultiplyLeft composes on the left. Changes only clear m_upToDate, and the next query
 * recomputes the inverses through ensureUpdated. Update, Pop and TransformedBounds recompute them
 * at once. Push and Pop save and restore the forward matrix only.
 */
#include "draw/Transformation.h"

#include "draw/FixedMath.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr TTransformation::TMatrix kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Row times column: entry (row, col) sums a[row][k] * b[k][col]; applied to a point, the result
// applies b first and a second.
TTransformation::TMatrix product(const TTransformation::TMatrix &a, const TTransformation::TMatrix &b)
{
    TTransformation::TMatrix r;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            r[row * 3 + col] =
                a[row * 3] * b[col] + a[row * 3 + 1] * b[3 + col] + a[row * 3 + 2] * b[6 + col];
    return r;
}

// The inverse by the adjugate; the identity for a (nearly) singular matrix so that inverse mappings
// stay defined.
TTransformation::TMatrix inverted(const TTransformation::TMatrix &m)
{
    // c0, c1 and c2 are the cofactors of the first row; they give the determinant and the first
    // column of the inverse.
    const float c0 = m[4] * m[8] - m[5] * m[7];
    const float c1 = m[5] * m[6] - m[3] * m[8];
    const float c2 = m[3] * m[7] - m[4] * m[6];
    const float det = m[0] * c0 + m[1] * c1 + m[2] * c2;
    // Below this determinant the matrix counts as singular, for example a scale of 0 on one axis.
    if (std::fabs(det) < 1e-5f)
        return kIdentity;
    const float f = 1.0f / det;
    return {c0 * f, (m[2] * m[7] - m[1] * m[8]) * f, (m[1] * m[5] - m[2] * m[4]) * f,
            c1 * f, (m[0] * m[8] - m[2] * m[6]) * f, (m[2] * m[3] - m[0] * m[5]) * f,
            c2 * f, (m[1] * m[6] - m[0] * m[7]) * f, (m[0] * m[4] - m[1] * m[3]) * f};
}

// Saturates: a coordinate or a matrix entry far beyond the device gives the integer limit.
int32_t roundToInt(double v)
{
    return RoundToInt(v);
}

// 32-bit wrap-around arithmetic, as the fixed-point forms are specified.
int32_t wrap(int64_t v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

} // namespace

TTransformation::TTransformation() : m_matrix(kIdentity), m_inverse(kIdentity)
{
}

TTransformation::~TTransformation()
{
    PopAll();
}

void TTransformation::multiplyBy(const TMatrix &t)
{
    m_matrix = product(m_matrix, t);
    // The inverses are now stale; they are rebuilt only when something reads them.
    m_upToDate = false;
}

void TTransformation::Reset()
{
    m_matrix = kIdentity;
    m_upToDate = false;
}

void TTransformation::Translate(float dx, float dy)
{
    multiplyBy({1, 0, dx, 0, 1, dy, 0, 0, 1});
}

void TTransformation::Scale(float sx, float sy)
{
    multiplyBy({sx, 0, 0, 0, sy, 0, 0, 0, 1});
}

void TTransformation::Scale(float s)
{
    Scale(s, s);
}

void TTransformation::Rotate(float angle)
{
    const double a = angle * std::numbers::pi / 180.0;
    const float c = static_cast<float>(std::cos(a));
    const float s = static_cast<float>(std::sin(a));
    // A positive angle turns +x towards +y; at 90 degrees c = 0 and s = 1, so (1, 0) maps to (0,
    // 1).
    multiplyBy({c, -s, 0, s, c, 0, 0, 0, 1});
}

void TTransformation::RotateAt(float cx, float cy, float angle)
{
    // Skips two translations that would cancel out.
    if (cx == 0 && cy == 0) {
        Rotate(angle);
        return;
    }
    // Because each step is composed on the right, points are first moved by (-cx, -cy), then
    // rotated, then moved back, so (cx, cy) stays fixed.
    Translate(cx, cy);
    Rotate(angle);
    Translate(-cx, -cy);
}

void TTransformation::MultiplyRight(const TTransformation &other)
{
    multiplyBy(other.m_matrix);
}

// Here other acts after the current mapping, for example a device offset added on top of a
// document transform.
void TTransformation::MultiplyLeft(const TTransformation &other)
{
    m_matrix = product(other.m_matrix, m_matrix);
    m_upToDate = false;
}

// The cached inverses and the flag come along with the matrix, so no recomputation is needed; the
// push stack is not copied.
void TTransformation::Assign(const TTransformation &other)
{
    m_matrix = other.m_matrix;
    m_inverse = other.m_inverse;
    m_inverse12 = other.m_inverse12;
    m_inverse16 = other.m_inverse16;
    m_upToDate = other.m_upToDate;
}

void TTransformation::ensureUpdated()
{
    if (!m_upToDate)
        Update();
}

void TTransformation::Update()
{
    m_inverse = inverted(m_matrix);
    for (int k = 0; k < 9; ++k) {
        // Example: an inverse entry of 0.5 becomes 2048 in the 12-bit form and 32768 in the 16-bit
        // form; huge entries saturate in roundToInt.
        m_inverse12[k] = roundToInt(static_cast<double>(m_inverse[k]) * 4096.0);
        m_inverse16[k] = roundToInt(static_cast<double>(m_inverse[k]) * 65536.0);
    }
    m_upToDate = true;
}

TPointF TTransformation::TransformPoint(float x, float y)
{
    ensureUpdated();
    const TMatrix &m = m_matrix;
    return {m[0] * x + m[1] * y + m[2], m[3] * x + m[4] * y + m[5]};
}

TPointF TTransformation::TransformVector(float x, float y)
{
    ensureUpdated();
    const TMatrix &m = m_matrix;
    return {m[0] * x + m[1] * y, m[3] * x + m[4] * y};
}

TPointF TTransformation::InverseTransformPoint(float x, float y)
{
    ensureUpdated();
    const TMatrix &i = m_inverse;
    return {i[0] * x + i[1] * y + i[2], i[3] * x + i[4] * y + i[5]};
}

TPointF TTransformation::InverseTransformVector(float x, float y)
{
    ensureUpdated();
    const TMatrix &i = m_inverse;
    return {i[0] * x + i[1] * y, i[3] * x + i[4] * y};
}

TPoint TTransformation::InverseTransformPointFixed(int x, int y)
{
    ensureUpdated();
    const TFixedMatrix &f = m_inverse12;
    // Adding 2047 before the floor shift rounds to the nearest pixel, with exact halves going
    // down: 1.5 (6144) gives 8191 >> 12 = 1, while 6145 gives 2.
    const int32_t sx = wrap(int64_t(x) * f[0] + int64_t(y) * f[1] + f[2] + 2047);
    const int32_t sy = wrap(int64_t(x) * f[3] + int64_t(y) * f[4] + f[5] + 2047);
    return {sx >> 12, sy >> 12};
}

// Reads m_inverse16 without ensureUpdated, so it is current only if Update or an accessor has run
// since the last change. The result stays in 16.16 fixed point.
TPoint TTransformation::InverseTransformPoint16(int32_t x, int32_t y) const
{
    const TFixedMatrix &g = m_inverse16;
    return {wrap(int64_t(FixedMul(x, g[0])) + FixedMul(y, g[1]) + g[2]),
            wrap(int64_t(FixedMul(x, g[3])) + FixedMul(y, g[4]) + g[5])};
}

TRect TTransformation::TransformedBounds(float left, float top, float right, float bottom)
{
    // The four corners are taken separately because a rotation can make any of them the extreme
    // one.
    Update();
    const TPointF corners[4] = {TransformPoint(left, top), TransformPoint(right, top),
                                TransformPoint(right, bottom), TransformPoint(left, bottom)};
    // Starts inverted so that the first corner sets every side.
    TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const TPointF &c : corners) {
        const int x = roundToInt(c.X);
        const int y = roundToInt(c.Y);
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x);
        r.Bottom = std::max(r.Bottom, y);
    }
    return r;
}

void TTransformation::Push()
{
    m_stack.push_back(m_matrix);
}

void TTransformation::Pop()
{
    // Popping an empty stack leaves the matrix unchanged.
    if (m_stack.empty())
        return;
    m_matrix = m_stack.back();
    m_stack.pop_back();
    // Recomputes the inverses at once for the restored matrix.
    Update();
}

void TTransformation::PopAll()
{
    while (!m_stack.empty())
        Pop();
}

const TTransformation::TMatrix &TTransformation::Inverse()
{
    // Each accessor refreshes the stale inverses before handing out a reference into the object.
    ensureUpdated();
    return m_inverse;
}

const TTransformation::TFixedMatrix &TTransformation::InverseFixed12()
{
    ensureUpdated();
    return m_inverse12;
}

const TTransformation::TFixedMatrix &TTransformation::InverseFixed16()
{
    ensureUpdated();
    return m_inverse16;
}
