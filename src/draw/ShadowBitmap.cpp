/*
 * Keeps an ARGB32 bitmap together with one grey level. SetSize replaces and clears the pixels.
 * SetDensity sets the level, GreyColor copies it into the three colour bytes, and InkRect finds
 * the drawn area by its alpha.
 */
#include "draw/ShadowBitmap.h"

#include "draw/BitmapEffects.h"

#include <algorithm>
#include <cmath>

TShadowBitmap::TShadowBitmap() : QImage(0, 0, QImage::Format_ARGB32)
{
}

void TShadowBitmap::SetSize(int width, int height)
{
    QImage::operator=(QImage(width, height, QImage::Format_ARGB32));
    Clear();
}

uint32_t TShadowBitmap::GreyColor() const
{
    return m_level | m_level << 8 | m_level << 16;
}

void TShadowBitmap::Clear()
{
    fill(0);
}

void TShadowBitmap::SetDensity(float percent)
{
    const float clamped = std::clamp(percent, 0.0f, 100.0f);
    // Example: 25 % gives (100 - 25) / 100 * 255 = 191.25, rounded to level 191.
    m_level = static_cast<uint8_t>(std::nearbyint((100 - clamped) / 100 * 255));
}

void TShadowBitmap::Blur(uint32_t colour, float sigma)
{
    BlurMask(*this, colour, sigma);
}

QRect TShadowBitmap::InkRect() const
{
    const int w = width();
    const int h = height();
    int left = w, top = h, right = -1, bottom = -1;
    for (int y = 0; y < h; ++y) {
        const auto *row = reinterpret_cast<const uint32_t *>(constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (row[x] >> 24 == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = y;
        }
    }
    // right stays -1 when no pixel has alpha, which gives the empty rectangle; rows are scanned
    // downwards, so bottom ends on the last row with ink.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}
