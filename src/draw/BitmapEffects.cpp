#include "draw/BitmapEffects.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <QImage>
#include <vector>

namespace {

constexpr int kMaxRadius = 100;

// Rebuilt only when another sigma is asked for.
TGaussKernel kernel;

int roundToInt(double v)
{
    return RoundToInt(v);
}

void normalise(std::array<float, 201> &taps, int radius)
{
    float sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += taps[i + kMaxRadius];
    for (int i = -radius; i <= radius; ++i)
        taps[i + kMaxRadius] /= sum;
}

// The inner loops of the blur run over whole lines; where the processor has wider vector units the
// compiler's copy for them is picked when the program loads.
#define DZ_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))

// Adds the weighted values of one tap to the accumulators of a line.
DZ_VECTOR_CLONES void accumulate(uint16_t *__restrict acc, const uint8_t *__restrict values, uint16_t weight,
                                 int n)
{
    for (int i = 0; i < n; ++i)
        acc[i] += static_cast<uint16_t>(weight * values[i]);
}

// The taps sum to 256, so an accumulator never exceeds 255 × 256 and its top byte is the result.
DZ_VECTOR_CLONES void storeTopBytes(const uint16_t *__restrict acc, uint8_t *__restrict dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = static_cast<uint8_t>(acc[i] >> 8);
}

// Blurs one line of 8-bit values; src holds the line with r values repeated on either side.
void blurValues(const uint8_t *src, uint8_t *dst, int n, std::vector<uint16_t> &acc)
{
    const int r = kernel.Radius;
    acc.assign(n, 0);
    for (int j = -r; j <= r; ++j)
        accumulate(acc.data(), src + r + j, static_cast<uint16_t>(kernel.IntTaps[j + kMaxRadius]), n);
    storeTopBytes(acc.data(), dst, n);
}

} // namespace

void PrepareGaussKernel(double sigma)
{
    if (sigma == kernel.Sigma)
        return;
    kernel.Sigma = sigma;
    std::array<float, 201> &k = kernel.Taps;
    for (int i = -kMaxRadius; i <= kMaxRadius; ++i)
        k[i + kMaxRadius] = static_cast<float>(std::exp(-std::pow(i / sigma, 2) / 2));
    normalise(k, kMaxRadius);
    // The tails are cut until the cut weight reaches 1/256; the tap that reaches it is cut too.
    int r = kMaxRadius;
    double removed = 0;
    while (removed < 1.0 / 256 && r > 1) {
        removed += 2 * k[r + kMaxRadius];
        --r;
    }
    kernel.Radius = r;
    normalise(k, r);
    kernel.IntTaps.fill(0);
    int sum = 0;
    for (int i = -r; i <= r; ++i) {
        kernel.IntTaps[i + kMaxRadius] = roundToInt(k[i + kMaxRadius] * 256.0);
        sum += kernel.IntTaps[i + kMaxRadius];
    }
    kernel.IntTaps[kMaxRadius] += 256 - sum;
}

const TGaussKernel &GaussKernel()
{
    return kernel;
}

void BlurLine(const uint32_t *src, uint32_t *dst, int n)
{
    const int r = kernel.Radius;
    for (int i = 0; i < n; ++i) {
        int acc = 0;
        for (int j = -r; j <= r; ++j)
            acc += kernel.IntTaps[j + kMaxRadius] * ((src[std::clamp(i + j, 0, n - 1)] >> 16) & 0xFF);
        const uint32_t v = acc < 65536 ? static_cast<uint32_t>(acc >> 8) : 255;
        dst[i] = (dst[i] & 0x0000FFFF) | (v << 16) | (v << 24);
    }
}

// The same arithmetic as BlurLine over rows and then columns, done on planes of 8-bit values and
// whole rows at a time so that both passes run over contiguous memory.
void BlurMask(QImage &bitmap, uint32_t colour, double sigma)
{
    PrepareGaussKernel(sigma);
    const int w = bitmap.width();
    const int h = bitmap.height();
    if (w <= 0 || h <= 0)
        return;
    const int r = kernel.Radius;
    std::vector<uint16_t> acc;

    // Horizontal pass: red of every row into a plane.
    std::vector<uint8_t> plane(static_cast<size_t>(w) * h);
    std::vector<uint8_t> padded(w + 2 * r);
    for (int y = 0; y < h; ++y) {
        const auto *row = reinterpret_cast<const uint32_t *>(bitmap.constScanLine(y));
        for (int x = 0; x < w; ++x)
            padded[r + x] = static_cast<uint8_t>(row[x] >> 16);
        std::fill(padded.begin(), padded.begin() + r, padded[r]);
        std::fill(padded.end() - r, padded.end(), padded[r + w - 1]);
        blurValues(padded.data(), plane.data() + static_cast<size_t>(y) * w, w, acc);
    }

    // Vertical pass: each output row is the weighted sum of the plane rows around it.
    const uint32_t rgb = (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
    for (int y = 0; y < h; ++y) {
        acc.assign(w, 0);
        for (int j = -r; j <= r; ++j)
            accumulate(acc.data(), plane.data() + static_cast<size_t>(std::clamp(y + j, 0, h - 1)) * w,
                       static_cast<uint16_t>(kernel.IntTaps[j + kMaxRadius]), w);
        auto *row = reinterpret_cast<uint32_t *>(bitmap.scanLine(y));
        const uint16_t *sums = acc.data();
        for (int x = 0; x < w; ++x)
            row[x] = rgb | static_cast<uint32_t>(sums[x] >> 8) << 24;
    }
}
