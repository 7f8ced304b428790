#pragma once

#include "draw/VectorLib.h"

#include <array>
#include <cstdint>
#include <vector>

// The affine mapping from document millimetres to device pixels.
//
// A point (x, y) maps to (m0·x + m1·y + m2, m3·x + m4·y + m5). Translate, Scale and Rotate compose
// on the right, so the operation issued last acts first on a document point. Push and Pop save and
// restore the matrix around temporary changes. The inverse and its two fixed-point copies (20.12 for
// nearest sampling, 16.16 for bilinear sampling) are rebuilt lazily by Update after a change; the
// pixel loops of the draw contexts step through those fixed-point forms.
class TTransformation
{
public:
    using TMatrix = std::array<float, 9>;
    using TFixedMatrix = std::array<int32_t, 9>;

    TTransformation();
    ~TTransformation();
    TTransformation(const TTransformation &) = delete;
    TTransformation &operator=(const TTransformation &) = delete;

    void Reset();
    void Translate(float dx, float dy);
    void Scale(float sx, float sy);
    void Scale(float s);
    // Degrees; with y pointing down a positive angle turns clockwise on the device.
    void Rotate(float angle);
    // Rotation of the document plane about (cx, cy).
    void RotateAt(float cx, float cy, float angle);
    void MultiplyRight(const TTransformation &other);
    void MultiplyLeft(const TTransformation &other);
    // Copies the matrix and its derived forms, not the save stack.
    void Assign(const TTransformation &other);

    TPointF TransformPoint(float x, float y);
    TPointF TransformVector(float x, float y);
    TPointF InverseTransformPoint(float x, float y);
    TPointF InverseTransformVector(float x, float y);
    // Device pixel to document through the 20.12 inverse; an exact half rounds down.
    TPoint InverseTransformPointFixed(int x, int y);
    // 16.16 in, 16.16 out. Expects an up-to-date transformation (call Update first).
    TPoint InverseTransformPoint16(int32_t x, int32_t y) const;
    // The rounded extremes of the four transformed corners (the extreme values, not one past).
    TRect TransformedBounds(float left, float top, float right, float bottom);

    void Push();
    // Restores the last pushed matrix; does nothing when nothing is pushed.
    void Pop();
    void PopAll();
    void Update();

    const TMatrix &Matrix() const { return m_matrix; }
    // These run Update when the matrix changed since the last one.
    const TMatrix &Inverse();
    const TFixedMatrix &InverseFixed12();
    const TFixedMatrix &InverseFixed16();
    bool IsUpToDate() const { return m_upToDate; }
    int StackDepth() const { return static_cast<int>(m_stack.size()); }

private:
    void multiplyBy(const TMatrix &t);
    void ensureUpdated();

    std::vector<TMatrix> m_stack;
    bool m_upToDate = false;
    TMatrix m_matrix;
    TMatrix m_inverse;
    TFixedMatrix m_inverse12{};
    TFixedMatrix m_inverse16{};
};

// Pushes the transformation for the lifetime of the guard and pops it on the way out, also when an
// exception leaves the drawing code.
class TSavedTransformation
{
public:
    explicit TSavedTransformation(TTransformation &transformation) : m_transformation(transformation)
    {
        m_transformation.Push();
    }
    ~TSavedTransformation() { m_transformation.Pop(); }
    TSavedTransformation(const TSavedTransformation &) = delete;
    TSavedTransformation &operator=(const TSavedTransformation &) = delete;

private:
    TTransformation &m_transformation;
};
