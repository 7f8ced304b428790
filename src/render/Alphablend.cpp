/*
 * Blends 32-bit pixels. BlendPixels combines each pair with BlendPixel. BlendRow mixes all four
 * bytes of each pixel, weighted by keep. BlendBitmap clips a source placed at (x, y) to the
 * destination and blends it row by row.
 */
#include "render/Alphablend.h"

#include "platform/Error.h"

#include <QImage>

#include <algorithm>
#include <cmath>

void BlendPixels(const uint32_t *src, uint32_t *dst, int count)
{
    for (int k = 0; k < count; ++k)
        dst[k] = BlendPixel(src[k], dst[k]);
}

void BlendRow(const uint32_t *src, uint32_t *dst, int n, uint8_t keep)
{
    // The weight a runs from 0 to 128. keep 0 gives a = 0, so v = s and the source is copied. keep
    // 128 gives a = 64, so s = 0 and d = 200 give 455·64/128 − 128 = 99.
    const int a = static_cast<int>(std::nearbyint(keep * 128.0 / 255.0));
    for (int k = 0; k < n; ++k) {
        if (src[k] == dst[k])
            continue;
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const int s = (src[k] >> shift) & 0xFF;
            const int d = (dst[k] >> shift) & 0xFF;
            const int v = s + (d - s + 255) * a / 128 - 2 * a;
            out |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << shift;
        }
        dst[k] = out;
    }
}

void BlendBitmap(QImage &dst, int x, int y, const QImage &src, uint8_t keep)
{
    if (dst.depth() != 32 || src.depth() != 32)
        throw EError(QStringLiteral("BlendBitmap: 32-bit bitmaps expected"));
    // For a destination 100 wide and a source 30 wide: at x = −10 the width is 20, starting at
    // source column 10; at x = 90 it is 10.
    const int w = dst.width() < src.width() + x ? dst.width() - std::max(x, 0) : src.width() + std::min(x, 0);
    const int h = dst.height() < src.height() + y ? dst.height() - std::max(y, 0) : src.height() + std::min(y, 0);
    if (w <= 0 || h <= 0)
        return;
    for (int k = 0; k < h; ++k) {
        const auto *srcRow = reinterpret_cast<const uint32_t *>(src.constScanLine(k - std::min(y, 0)));
        auto *dstRow = reinterpret_cast<uint32_t *>(dst.scanLine(k + std::max(y, 0)));
        BlendRow(srcRow - std::min(x, 0), dstRow + std::max(x, 0), w, keep);
    }
}
