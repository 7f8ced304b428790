/*
 * Blends 32-bit pixels in place with integer arithmetic. BlendPixels and BlendConstant apply the
 * per-pixel alpha rule of BlendPixel. BlendConstant tries AVX2 first on x86-64 processors that
 * report it, then SSE2 where that is compiled in, then handles the rest one pixel at a time.
 * BlendBitmap clips two bitmaps against each other and passes each row to BlendRow, which mixes by
 * one fixed weight. OpaqueCopy sets every alpha to full.
 */
#include "draw/Alphablend.h"

#include "platform/Error.h"

#include <algorithm>
#include <cmath>
#include <QImage>

#ifdef __x86_64__
#include <immintrin.h>
#endif

void BlendPixels(const uint32_t *src, uint32_t *dst, int count)
{
    for (int k = 0; k < count; ++k)
        dst[k] = BlendPixel(src[k], dst[k]);
}

namespace {

#ifdef __x86_64__
// D + ((S + 256 − D) × a >> 7) − 2a in sixteen 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i blendLanesAvx2(__m256i d, __m256i sourcePlus256,
                                                              __m256i weight, __m256i twoA)
{
    // Adding 256 keeps S − D positive for the unsigned multiply and logical shift, and adds
    // exactly 2a after the shift, which is then taken off. For S 200, D 100, a 127: 356 × 127 =
    // 45212, >> 7 = 353, and 100 + 353 − 254 = 199.
    const __m256i t = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(sourcePlus256, d), weight), 7);
    return _mm256_sub_epi16(_mm256_add_epi16(d, t), twoA);
}

// Eight pixels at a time where the processor has AVX2; returns how many pixels it blended.
__attribute__((target("avx2"))) int blendConstantAvx2(uint32_t src, uint32_t *dst, int count)
{
    // Half the alpha, from 0 to 127, so every product (S + 256 − D) × a fits in 16 bits (511 × 127
    // = 64897).
    const short a = static_cast<short>((src >> 24) >> 1);
    const __m256i zero = _mm256_setzero_si256();
    // Each 128-bit half holds src twice as 16-bit channel lanes, lined up with the two destination
    // pixels unpacked beside it.
    const __m256i sourcePlus256 = _mm256_add_epi16(
        _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(src)), zero), _mm256_set1_epi16(256));
    const __m256i weight = _mm256_set1_epi16(a);
    const __m256i twoA = _mm256_set1_epi16(static_cast<short>(2 * a));
    int k = 0;
    for (; k + 8 <= count; k += 8) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(dst + k));
        const __m256i low = blendLanesAvx2(_mm256_unpacklo_epi8(d, zero), sourcePlus256, weight, twoA);
        const __m256i high = blendLanesAvx2(_mm256_unpackhi_epi8(d, zero), sourcePlus256, weight, twoA);
        // packus narrows low and high in the order they were unpacked within each 128-bit half, so
        // every pixel keeps its place.
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + k), _mm256_packus_epi16(low, high));
    }
    return k;
}
#endif

} // namespace

void BlendConstant(uint32_t src, uint32_t *dst, int count)
{
    int k = 0;
#ifdef __x86_64__
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (hasAvx2)
        k = blendConstantAvx2(src, dst, count);
#endif
#ifdef __SSE2__
    // Four pixels at a time in 16-bit lanes: D + ((S + 256 − D) × a >> 7) − 2a per channel.
    const uint16_t a = static_cast<uint16_t>((src >> 24) >> 1);
    const __m128i zero = _mm_setzero_si128();
    const __m128i source = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(src)), zero);
    const __m128i sourcePlus256 = _mm_add_epi16(source, _mm_set1_epi16(256));
    const __m128i weight = _mm_set1_epi16(static_cast<short>(a));
    const __m128i twoA = _mm_set1_epi16(static_cast<short>(2 * a));
    const auto blendHalf = [&](__m128i d) {
        const __m128i t = _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(sourcePlus256, d), weight), 7);
        return _mm_sub_epi16(_mm_add_epi16(d, t), twoA);
    };
    // After AVX2 at most one group of four is left, so count 15 blends 8 pixels, then 4, then the
    // last 3 one by one.
    for (; k + 4 <= count; k += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(dst + k));
        const __m128i low = blendHalf(_mm_unpacklo_epi8(d, zero));
        const __m128i high = blendHalf(_mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + k), _mm_packus_epi16(low, high));
    }
#endif
    for (; k < count; ++k)
        dst[k] = BlendPixel(src, dst[k]);
}

void BlendRow(const uint32_t *src, uint32_t *dst, int n, uint8_t keep)
{
    // Turns keep 0 to 255 into a weight of 0 to 128: keep 0 gives v = s, and keep 128 gives
    // round(64.25) = 64.
    const int a = static_cast<int>(std::nearbyint(keep * 128.0 / 255.0));
    for (int k = 0; k < n; ++k) {
        if (src[k] == dst[k])
            continue;
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const int s = (src[k] >> shift) & 0xFF;
            const int d = (dst[k] >> shift) & 0xFF;
            // Adding 255 keeps the numerator non-negative, so the division rounds down. With keep
            // 128, s 0 and d 200: 0 + 455 × 64 / 128 − 128 = 227 − 128 = 99.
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
    // Width of the overlap: for dst 100 and src 50, x −10 gives 40 columns starting at source
    // column 10, and x 80 gives 100 − 80 = 20.
    const int w = dst.width() < src.width() + x ? dst.width() - std::max(x, 0) : src.width() + std::min(x, 0);
    const int h =
        dst.height() < src.height() + y ? dst.height() - std::max(y, 0) : src.height() + std::min(y, 0);
    if (w <= 0 || h <= 0)
        return;
    for (int k = 0; k < h; ++k) {
        const auto *srcRow = reinterpret_cast<const uint32_t *>(src.constScanLine(k - std::min(y, 0)));
        auto *dstRow = reinterpret_cast<uint32_t *>(dst.scanLine(k + std::max(y, 0)));
        BlendRow(srcRow - std::min(x, 0), dstRow + std::max(x, 0), w, keep);
    }
}

QImage OpaqueCopy(const QImage &bitmap)
{
    QImage opaque = bitmap.convertToFormat(QImage::Format_ARGB32);
    // Gives the copy its own pixels before any row is written, so bitmap keeps its alpha.
    opaque.detach();
    for (int y = 0; y < opaque.height(); ++y) {
        auto *row = reinterpret_cast<uint32_t *>(opaque.scanLine(y));
        for (int x = 0; x < opaque.width(); ++x)
            row[x] |= 0xFF000000;
    }
    // Only the format tag changes; the pixels, now with full alpha, stay as they are.
    opaque.reinterpretAsFormat(QImage::Format_RGB32);
    return opaque;
}
