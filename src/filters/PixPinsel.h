#pragma once

#include <cstdint>
#include <vector>

// The red-eye brush's shape: a square byte mask, 255 inside the brush and 0 outside, indexed
// [column, row]. Changing the size only marks the mask; it is reallocated (without keeping its
// contents, and at least 1 x 1) at the next read, write or fill. Indexes are not checked: the
// caller keeps them inside the size.
class TPixPinsel
{
public:
    TPixPinsel(int width, int height);

    void SetSize(int width, int height);
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Fills the mask with the largest circle (an ellipse for a non-square size) it holds.
    void MakeCircle();

    uint8_t Mask(int column, int row) const;
    void SetMask(int column, int row, uint8_t value);

private:
    void reallocateIfDirty() const;

    mutable std::vector<uint8_t> m_mask; // Width columns of Height bytes each
    mutable bool m_dirty = true;
    mutable int m_height = 0;
    mutable int m_width = 0;
};
