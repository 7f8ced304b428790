#pragma once

#include <cstdint>

class QImage;

// Blending of 32-bit B, G, R, A pixels.

// Blends count source pixels over the destination in place, each by its own source alpha (alpha of
// the destination blended alike). Alpha 255 does not reproduce the source exactly: callers write
// opaque pixels directly.
void BlendPixels(const uint32_t *src, uint32_t *dst, int count);

// Blends one source pixel over count destination pixels, as BlendPixels would.
void BlendConstant(uint32_t src, uint32_t *dst, int count);

// Blends n source pixels into the destination with one weight keep for the destination
// (0: the source replaces it). Pixels equal to their source stay untouched.
void BlendRow(const uint32_t *src, uint32_t *dst, int n, uint8_t keep);

// Blends all of src onto dst with src's top-left at (x, y), clipped to both bitmaps (32-bit both).
void BlendBitmap(QImage &dst, int x, int y, const QImage &src, uint8_t keep);

// The bitmap's colours with their alpha dropped rather than blended (Format_RGB32): what a plain
// copy onto a device without alpha shows, as the page view does. Pictures leave the program so.
QImage OpaqueCopy(const QImage &bitmap);

// One pixel of BlendPixels: dst + ⌊(src − dst) × ⌊alpha/2⌋ / 128⌋ per channel, two channels per
// 16-bit lane pair at once.
inline uint32_t BlendPixel(uint32_t src, uint32_t dst)
{
    const uint32_t a = (src >> 24) >> 1;
    const uint32_t twoA = (2 * a) | ((2 * a) << 16);
    // Each lane holds S − D + 256 (1..511); times a (at most 127) it stays below 65536.
    const uint32_t rb = ((((src & 0x00FF00FF) + 0x01000100 - (dst & 0x00FF00FF)) * a) >> 7) & 0x01FF01FF;
    const uint32_t ag =
        (((((src >> 8) & 0x00FF00FF) + 0x01000100 - ((dst >> 8) & 0x00FF00FF)) * a) >> 7) & 0x01FF01FF;
    const uint32_t outRb = ((dst & 0x00FF00FF) + rb - twoA) & 0x00FF00FF;
    const uint32_t outAg = (((dst >> 8) & 0x00FF00FF) + ag - twoA) & 0x00FF00FF;
    return outRb | (outAg << 8);
}
