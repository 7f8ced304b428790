/*
 * Keeps the brush mask lazily sized. SetSize only records the size and marks the mask dirty, and
 * every read, write or fill first calls reallocateIfDirty, which raises each side to at least 1
 * and zeroes all bytes.
 */
#include "filters/PixPinsel.h"

#include <algorithm>

TPixPinsel::TPixPinsel(int width, int height)
{
    SetSize(width, height);
}

void TPixPinsel::SetSize(int width, int height)
{
    m_width = width;
    m_height = height;
    m_dirty = true;
}

void TPixPinsel::MakeCircle()
{
    reallocateIfDirty();
    for (int row = 0; row < m_height; ++row) {
        // a and b place the pixel centre between -1 and 1 from the middle. For size 5, row 0 gives
        // (0 - 2) / 5 * 2 = -0.8, so corner (0, 0) has 0.64 + 0.64 > 1 and stays 0, while (2, 0)
        // has 0.64 and gets 255.
        const double a = (row - (m_height - 1) / 2.0) / m_height * 2;
        for (int column = 0; column < m_width; ++column) {
            const double b = (column - (m_width - 1) / 2.0) / m_width * 2;
            const float distance = a * a + b * b;
            SetMask(column, row, distance > 1 ? 0 : 255);
        }
    }
}

uint8_t TPixPinsel::Mask(int column, int row) const
{
    reallocateIfDirty();
    // Column-major: column c starts at byte c * height.
    return m_mask[column * m_height + row];
}

void TPixPinsel::SetMask(int column, int row, uint8_t value)
{
    reallocateIfDirty();
    m_mask[column * m_height + row] = value;
}

void TPixPinsel::reallocateIfDirty() const
{
    if (!m_dirty)
        return;
    m_width = std::max(m_width, 1);
    m_height = std::max(m_height, 1);
    m_mask.assign(size_t(m_width) * size_t(m_height), 0);
    m_dirty = false;
}
