/*
 * Tests the transformation that maps document coordinates to device coordinates, along with the
 * vector helpers and the 16.16 fixed-point arithmetic beside it. Each test builds a
 * TTransformation from a chain of operations and then checks points, vectors, bounds or the
 * inverse. Together they show that the latest operation applies to a point first, that a change
 * only marks the inverse stale until the next inverse query rebuilds it, and that Push, Pop,
 * PopAll and TSavedTransformation bring back an earlier matrix. The last tests check vector
 * angles, grid snapping, aspect-ratio fitting, rectangle helpers and fixed-point rounding.
 */
#include "draw/Transformation.h"

#include "draw/FixedMath.h"
#include "draw/VectorLib.h"

#include <gtest/gtest.h>

namespace {

// The 1e-5 tolerance absorbs float error from the sine and cosine of rotations while still
// catching a wrong sign or a swapped axis.
void expectNear(TPointF actual, TPointF expected)
{
    EXPECT_NEAR(actual.X, expected.X, 1e-5);
    EXPECT_NEAR(actual.Y, expected.Y, 1e-5);
}

TEST(TransformationTest, NewTransformationIsIdentity)
{
    TTransformation t;
    expectNear(t.TransformPoint(3.5f, -7), {3.5f, -7});
    expectNear(t.InverseTransformPoint(3.5f, -7), {3.5f, -7});
    EXPECT_EQ(t.TransformedBounds(0, 0, 10, 20), (TRect{0, 0, 10, 20}));
}

TEST(TransformationTest, LastOperationActsFirst)
{
    TTransformation translateThenScale;
    translateThenScale.Translate(5, 0);
    translateThenScale.Scale(2);
    // Translate then Scale: (1, 0) is scaled first to (2, 0) and then shifted to (7, 0). Reversing
    // the calls gives (1 + 5) × 2 = 12.
    expectNear(translateThenScale.TransformPoint(1, 0), {7, 0});

    TTransformation scaleThenTranslate;
    scaleThenTranslate.Scale(2);
    scaleThenTranslate.Translate(5, 0);
    expectNear(scaleThenTranslate.TransformPoint(1, 0), {12, 0});
}

TEST(TransformationTest, RotationsTurnClockwiseOnTheDevice)
{
    TTransformation rotate;
    rotate.Rotate(90);
    // Rotate(90) sends the x axis (1, 0) to (0, 1), which is clockwise on a device whose y grows
    // downwards.
    expectNear(rotate.TransformPoint(1, 0), {0, 1});
    expectNear(rotate.TransformVector(0, 1), {-1, 0});

    TTransformation rotateAt;
    rotateAt.RotateAt(10, 10, 180);
    // RotateAt(10, 10, 180) mirrors (0, 0) through the centre (10, 10) to (20, 20), and the
    // inverse maps it back.
    expectNear(rotateAt.TransformPoint(0, 0), {20, 20});
    expectNear(rotateAt.InverseTransformPoint(20, 20), {0, 0});
}

TEST(TransformationTest, InverseUndoesTheMapping)
{
    TTransformation t;
    t.Translate(12, -3);
    t.Rotate(33);
    t.Scale(2.5f, 0.5f);
    const TPointF device = t.TransformPoint(4, 9);
    const TPointF back = t.InverseTransformPoint(device.X, device.Y);
    EXPECT_NEAR(back.X, 4, 1e-4);
    EXPECT_NEAR(back.Y, 9, 1e-4);
    // The vector round trip is checked with the tighter 1e-5, while the point round trip allows
    // 1e-4.
    const TPointF vector = t.InverseTransformVector(t.TransformVector(1, 0).X, t.TransformVector(1, 0).Y);
    EXPECT_NEAR(vector.X, 1, 1e-5);
    EXPECT_NEAR(vector.Y, 0, 1e-5);
}

TEST(TransformationTest, SingularMatrixGetsIdentityInverse)
{
    TTransformation t;
    t.Translate(4, 4);
    // Scale(0) makes the matrix singular. Both the float and the fixed inverse then act as
    // identity, so (7, -2) maps to itself instead of failing.
    t.Scale(0);
    expectNear(t.InverseTransformPoint(7, -2), {7, -2});
    EXPECT_EQ(t.InverseTransformPointFixed(7, -2), (TPoint{7, -2}));
}

TEST(TransformationTest, FixedInverseRoundsExactHalvesDown)
{
    TTransformation t;
    t.Scale(2);
    // The inverse of Scale(2) halves and rounds halves down (floor, not toward zero): 5 → 2.5 → 2,
    // −5 → −2.5 → −3, 7 → 3.5 → 3. The cached inverse holds 0.5 as 2048 (× 4096) in the 12-bit
    // form and as 32768 (× 65536) in the 16-bit form.
    EXPECT_EQ(t.InverseTransformPointFixed(5, 0), (TPoint{2, 0}));
    EXPECT_EQ(t.InverseTransformPointFixed(-5, 0), (TPoint{-3, 0}));
    EXPECT_EQ(t.InverseTransformPointFixed(7, 6), (TPoint{3, 3}));
    EXPECT_EQ(t.InverseFixed12()[0], 2048);
    EXPECT_EQ(t.InverseFixed16()[0], 32768);
}

TEST(TransformationTest, Inverse16MapsSixteenSixteenPositions)
{
    TTransformation t;
    t.Translate(10, 0);
    t.Scale(4);
    // Update builds the cached inverse explicitly before the 16.16 lookups.
    t.Update();
    // Device x 30 is document (30 - 10) / 4 = 5.
    EXPECT_EQ(t.InverseTransformPoint16(IntToFixed(30), IntToFixed(8)),
              (TPoint{IntToFixed(5), IntToFixed(2)}));
    // Device x 31 gives (31 − 10) / 4 = 5.25, and the quarter is 16384 in 16.16.
    EXPECT_EQ(t.InverseTransformPoint16(IntToFixed(31), 0), (TPoint{IntToFixed(5) + 16384, 0}));
}

TEST(TransformationTest, ChangesOnlyMarkTheInverseStale)
{
    TTransformation t;
    t.Update();
    ASSERT_TRUE(t.IsUpToDate());
    t.Scale(3);
    EXPECT_FALSE(t.IsUpToDate());
    // The first inverse query after Scale(3) rebuilds the inverse: (9, 3) / 3 = (3, 1), and the
    // transformation reports itself up to date again.
    EXPECT_EQ(t.InverseTransformPointFixed(9, 3), (TPoint{3, 1}));
    EXPECT_TRUE(t.IsUpToDate());
}

TEST(TransformationTest, TransformedBoundsAreTheRoundedExtremes)
{
    TTransformation t;
    t.RotateAt(5, 5, 45);
    // The corners of the 10 × 10 square turned by 45° reach 5 ± 7.07.
    EXPECT_EQ(t.TransformedBounds(0, 0, 10, 10), (TRect{-2, -2, 12, 12}));
    TTransformation halves;
    halves.Translate(0.5f, 1.5f);
    // The translated square spans x 0.5..2.5 and y 1.5..3.5. These become 0..2 and 2..4, which
    // matches rounding halves to the even neighbour.
    EXPECT_EQ(halves.TransformedBounds(0, 0, 2, 2), (TRect{0, 2, 2, 4}));
}

TEST(TransformationTest, PushAndPopRestoreTheMatrix)
{
    TTransformation t;
    t.Translate(3, 4);
    t.Pop(); // nothing pushed: unchanged
    expectNear(t.TransformPoint(0, 0), {3, 4});

    const TTransformation::TMatrix before = t.Matrix();
    t.Push();
    t.Rotate(30);
    t.Pop();
    EXPECT_EQ(t.Matrix(), before);
    // IsUpToDate reports true straight after Pop, with no inverse query in between.
    EXPECT_TRUE(t.IsUpToDate());

    t.Push();
    t.Scale(2);
    t.Push();
    t.Scale(5);
    // PopAll unwinds both nested pushes in one call, back to the first saved matrix, and leaves
    // the stack empty.
    t.PopAll();
    EXPECT_EQ(t.Matrix(), before);
    EXPECT_EQ(t.StackDepth(), 0);
}

TEST(TransformationTest, SavedTransformationPopsOnException)
{
    TTransformation t;
    try {
        // The saved transformation restores the matrix when it leaves scope, and that includes
        // unwinding from the throw, which undoes Scale(4).
        TSavedTransformation saved(t);
        t.Scale(4);
        throw 1;
    } catch (int) {
    }
    expectNear(t.TransformPoint(1, 1), {1, 1});
}

TEST(TransformationTest, MultiplyAndAssign)
{
    TTransformation scale;
    scale.Scale(2);
    TTransformation shift;
    shift.Translate(5, 0);

    TTransformation right;
    right.Assign(shift);
    // With MultiplyRight, the scale acts first: 1 × 2 + 5 = 7. With MultiplyLeft below, the shift
    // acts first: (1 + 5) × 2 = 12.
    right.MultiplyRight(scale); // shift after scale
    expectNear(right.TransformPoint(1, 0), {7, 0});

    TTransformation left;
    left.Assign(shift);
    left.MultiplyLeft(scale); // scale after shift
    expectNear(left.TransformPoint(1, 0), {12, 0});
}

struct AngleCase {
    float x, y, degrees;
};

TEST(VectorLibTest, VectorAngle)
{
    // Angles come out in 0..360, so (1, −1) gives 315 rather than −45. The zero vector gives 270.
    const AngleCase cases[] = {{0, 0, 270}, {0, 5, 90}, {-1, 0, 180}, {1, -1, 315}, {1, 1, 45}, {3, 0, 0}};
    for (const AngleCase &c : cases)
        EXPECT_NEAR(VectorAngle(c.x, c.y), c.degrees, 1e-4) << c.x << ", " << c.y;
}

TEST(VectorLibTest, SnapToGridRoundsTiesToEven)
{
    // Snapping rounds to the nearest multiple of the grid with ties to even (2.5 → 2, 3.5 → 4).
    // Grid 0 leaves the value unchanged, and 7.3 on grid 5 gives 5.
    EXPECT_EQ(SnapToGrid(2.5f, 1), 2);
    EXPECT_EQ(SnapToGrid(3.5f, 1), 4);
    EXPECT_FLOAT_EQ(SnapToGrid(7.3f, 0), 7.3f);
    EXPECT_FLOAT_EQ(SnapToGrid(7.3f, 5), 5);
}

struct FitCase {
    int w, h, maxW, maxH, fittedW, fittedH;
};

TEST(VectorLibTest, FitSizeTouchesTheBoxOnOneSide)
{
    const FitCase cases[] = {{400, 300, 200, 200, 200, 150},
                             {300, 400, 200, 200, 150, 200},
                             {3, 2, 5, 100, 5, 3},  // 3.333 rounds down
                             {2, 3, 100, 5, 3, 5},  // 3.333 rounds down
                             {4, 1, 2, 100, 2, 1}}; // a half rounds away from zero
    for (const FitCase &c : cases) {
        int w = c.w, h = c.h;
        // The size is scaled keeping its aspect ratio until one side touches the box. For example,
        // 400 × 300 into 200 × 200 scales by 0.5 to 200 × 150, and 4 × 1 into 2 × 100 gives a
        // height of 0.5, which rounds up to 1.
        FitSize(w, h, c.maxW, c.maxH);
        EXPECT_EQ(w, c.fittedW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.fittedH) << c.w << "x" << c.h;
    }
    float w = 400, h = 300;
    // In the float form the height limits: the factor 50 / 300 gives a width of 400 / 6 ≈ 66.67,
    // with no rounding.
    FitSizeF(w, h, 100, 50);
    EXPECT_FLOAT_EQ(w, 66.666664f);
    EXPECT_FLOAT_EQ(h, 50);
}

TEST(VectorLibTest, RectangleHelpers)
{
    EXPECT_EQ(CenteredRectF(10, 20, 4, 6), RectF(8, 17, 12, 23));
    EXPECT_EQ(OffsetRectF(RectF(1, 2, 3, 4), 10, 20), RectF(11, 22, 13, 24));
    EXPECT_EQ(UnionRectF(RectF(0, 5, 2, 6), RectF(1, 1, 4, 3)), RectF(0, 1, 4, 6));
    EXPECT_EQ(IntersectRect({0, 0, 10, 10}, {5, -5, 20, 5}), (TRect{5, 0, 10, 5}));
    EXPECT_TRUE(IntersectRect({0, 0, 10, 10}, {10, 0, 20, 10}).IsEmpty());
    EXPECT_FLOAT_EQ(VectorLength(PointF(3, 4)), 5);
    // The near-zero test is strict: 9e-7 counts as zero, but 1e-6 itself does not.
    EXPECT_TRUE(IsNearZero(9e-7));
    EXPECT_FALSE(IsNearZero(1e-6));
}

TEST(FixedMathTest, SixteenSixteenArithmetic)
{
    // A whole number is shifted by 16 bits (3 × 65536 = 196608). FixedToInt floors, so the
    // smallest negative step −1 gives −1. FixedMul keeps the floor too: 1 × 1 is 1/65536 → 0, and
    // −1 × 1 → −1.
    EXPECT_EQ(IntToFixed(3), 196608);
    EXPECT_EQ(IntToFixed(-1), -65536);
    EXPECT_EQ(FixedToInt(-1), -1); // floor
    EXPECT_EQ(FixedToInt(IntToFixed(7) + 65535), 7);
    EXPECT_EQ(FixedMul(IntToFixed(3), 32768), IntToFixed(1) + 32768);
    EXPECT_EQ(FixedMul(IntToFixed(-3), 32768), -IntToFixed(1) - 32768);
    EXPECT_EQ(FixedMul(1, 1), 0);
    EXPECT_EQ(FixedMul(-1, 1), -1);
}

} // namespace
