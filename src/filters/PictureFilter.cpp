#include "filters/PictureFilter.h"

#include "filters/HSLUtil.h"
#include "platform/Error.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numeric>
#include <QtConcurrent/QtConcurrentMap>
#include <QThread>
#include <vector>

#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace {

using ByteTable = std::array<uint8_t, 256>;

// number * numerator / denominator rounded to nearest, halves up; -1 for a zero denominator,
// which is what a picture one row high reports as its progress.
int mulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    return (number * numerator + denominator / 2) / denominator;
}

void checkFormat(const TPixelData &data)
{
    if (data.PixelFormat != PixelFormat32bppRGB && data.PixelFormat != PixelFormat32bppARGB &&
        data.PixelFormat != PixelFormat32bppPARGB)
        throw EError(QStringLiteral("nur 32bit Bilder werden unterstützt"));
}

// Inclusive bounds; NaN is outside too.
void checkRange(float value, float lower, float upper, const char *message)
{
    if (!(value >= lower && value <= upper))
        throw EError(QString::fromUtf8(message));
}

void reportRow(const TFilterProgressEvent &progress, int row, int height)
{
    if (progress)
        progress(mulDiv(100, row, height - 1));
}

// The rows of the picture in order; rowWork gets the address of each row's first pixel.
template <typename RowWork>
void eachRow(const TPixelData &data, const TFilterProgressEvent &progress, const RowWork &rowWork)
{
    for (int row = 0; row < data.Height; ++row) {
        rowWork(data.Scan0 + row * data.Stride);
        reportRow(progress, row, data.Height);
    }
}

// Rows are independent, so bands of them are shared out among the cores; after each band the
// calling thread reports its rows, so progress keeps coming from the thread that asked for it.
template <typename RowWork>
void eachRowOnAllCores(const TPixelData &data, const TFilterProgressEvent &progress, const RowWork &rowWork)
{
    // Every band wakes the pool's threads and waits for them, so bands are not made small.
    constexpr int kRowsPerCoreInBand = 64;
    const int band = std::max(1, QThread::idealThreadCount()) * kRowsPerCoreInBand;
    std::vector<int> rows;
    for (int first = 0; first < data.Height; first += band) {
        const int end = std::min(data.Height, first + band);
        rows.resize(end - first);
        std::iota(rows.begin(), rows.end(), first);
        QtConcurrent::blockingMap(rows, [&](int row) { rowWork(data.Scan0 + row * data.Stride); });
        for (int row = first; row < end; ++row)
            reportRow(progress, row, data.Height);
    }
}

// A pixel as a little-endian 32-bit word: blue in the lowest byte, then green, red and alpha.
static_assert(std::endian::native == std::endian::little);
constexpr uint32_t kAlphaBits = 0xFF000000;

uint32_t packed(uint8_t red, uint8_t green, uint8_t blue)
{
    return uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
}

uint8_t clampByte(long value)
{
    return static_cast<uint8_t>(std::clamp(value, 0L, 255L));
}

// The tone curve: gamma, brightness, contrast and intensity one after the other, each rounding
// its result; nothing is clamped until the end.
ByteTable toneTable(float brightness, float contrast, float intensity, float gamma)
{
    std::array<long, 256> table;
    for (int i = 0; i < 256; ++i)
        table[i] = std::lrint(255 * std::pow(i / 255.0, 1.0 / gamma));
    const long lift = std::lrint(255.0 * brightness);
    const float slope = contrast >= 0 ? 128 / (128 - 127.0 * contrast) : (128 + 127.0 * contrast) / 128;
    const float scale = 1 + intensity;
    ByteTable bytes;
    for (int i = 0; i < 256; ++i) {
        long value = table[i] + lift;
        value = std::lrint(double(slope) * (value - 128) + 128);
        value = std::lrint(double(scale) * value);
        bytes[i] = clampByte(value);
    }
    return bytes;
}

// The grey level of a pixel, (red + green + blue) / 3, by a multiply and a shift where there is
// no vector division; exact for every sum of three bytes.
constexpr int kThirdFactor = 683;
constexpr int kThirdShift = 11;
static_assert([] {
    for (int sum = 0; sum <= 3 * 255; ++sum)
        if ((sum * kThirdFactor) >> kThirdShift != sum / 3)
            return false;
    return true;
}());

#ifdef __x86_64__
#define DZ_TARGET_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

bool hasVbmi()
{
    static const bool has = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
    return has;
}

// The table entry of each of 64 index bytes: each byte permute looks up 128 entries, the
// index's top bit picks the half.
[[gnu::always_inline]] DZ_TARGET_VBMI inline __m512i lookUp(const ByteTable &table, __m512i indices)
{
    const __m512i low = _mm512_permutex2var_epi8(_mm512_loadu_si512(table.data()), indices,
                                                 _mm512_loadu_si512(table.data() + 64));
    const __m512i high = _mm512_permutex2var_epi8(_mm512_loadu_si512(table.data() + 128), indices,
                                                  _mm512_loadu_si512(table.data() + 192));
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(indices), low, high);
}

// Byte masks of sixteen pixels: each colour byte, and all three.
constexpr __mmask64 kBlueBytes = 0x1111111111111111;
constexpr __mmask64 kGreenBytes = kBlueBytes << 1;
constexpr __mmask64 kRedBytes = kBlueBytes << 2;
constexpr __mmask64 kColourBytes = kBlueBytes | kGreenBytes | kRedBytes;

// The table applied to the colour bytes of sixteen pixels at a time; alpha bytes stay.
// Returns the pixels done.
DZ_TARGET_VBMI int applyToColourBytesVbmi(uint32_t *pixels, int count, const ByteTable &table)
{
    int k = 0;
    for (; k + 16 <= count; k += 16) {
        const __m512i p = _mm512_loadu_si512(pixels + k);
        _mm512_storeu_si512(pixels + k, _mm512_mask_blend_epi8(kColourBytes, p, lookUp(table, p)));
    }
    return k;
}

// Each colour byte of sixteen pixels at a time replaced by its table's entry for the pixel's
// grey level; alpha bytes stay. Returns the pixels done.
DZ_TARGET_VBMI int tintVbmi(uint32_t *pixels, int count, const ByteTable &red, const ByteTable &green,
                            const ByteTable &blue)
{
    using Words = uint32_t __attribute__((vector_size(64)));
    int k = 0;
    for (; k + 16 <= count; k += 16) {
        const __m512i p = _mm512_loadu_si512(pixels + k);
        const Words words = Words(p);
        const Words grey =
            ((words >> 16 & 0xFF) + (words >> 8 & 0xFF) + (words & 0xFF)) * kThirdFactor >> kThirdShift;
        const __m512i greyInEveryByte = __m512i(grey * 0x01010101);
        __m512i tinted = _mm512_mask_blend_epi8(kBlueBytes, p, lookUp(blue, greyInEveryByte));
        tinted = _mm512_mask_blend_epi8(kGreenBytes, tinted, lookUp(green, greyInEveryByte));
        tinted = _mm512_mask_blend_epi8(kRedBytes, tinted, lookUp(red, greyInEveryByte));
        _mm512_storeu_si512(pixels + k, tinted);
    }
    return k;
}
#endif

// A row function putting every colour byte of a row through the table.
auto eachColourByteThrough(int width, const ByteTable &table)
{
    return [width, &table](uint8_t *row) {
        auto *pixel = reinterpret_cast<uint32_t *>(row);
        int x = 0;
#ifdef __x86_64__
        if (hasVbmi())
            x = applyToColourBytesVbmi(pixel, width, table);
#endif
        for (; x < width; ++x)
            pixel[x] = (pixel[x] & kAlphaBits) | uint32_t(table[pixel[x] >> 16 & 0xFF]) << 16 |
                       uint32_t(table[pixel[x] >> 8 & 0xFF]) << 8 | table[pixel[x] & 0xFF];
    };
}

// The colour each grey level is tinted to, as one table per channel.
struct TintTables {
    ByteTable red, green, blue;
};

// A row function replacing every pixel's colour by the tint of its grey level.
auto eachPixelTinted(int width, const TintTables &tint)
{
    return [width, &tint](uint8_t *row) {
        auto *pixel = reinterpret_cast<uint32_t *>(row);
        int x = 0;
#ifdef __x86_64__
        if (hasVbmi())
            x = tintVbmi(pixel, width, tint.red, tint.green, tint.blue);
#endif
        for (; x < width; ++x) {
            const uint32_t sum = (pixel[x] >> 16 & 0xFF) + (pixel[x] >> 8 & 0xFF) + (pixel[x] & 0xFF);
            const uint32_t grey = sum / 3;
            pixel[x] = (pixel[x] & kAlphaBits) | packed(tint.red[grey], tint.green[grey], tint.blue[grey]);
        }
    };
}

template <typename Filter> void filterBitmap(QImage &bitmap, const Filter &filter)
{
    TBitmapLock lock(bitmap);
    if (!lock.isLocked())
        return;
    filter(lock.data());
    lock.writeBack();
}

bool holdsColours(QImage::Format format)
{
    const QPixelFormat::ColorModel model = QImage::toPixelFormat(format).colorModel();
    return model == QPixelFormat::RGB || model == QPixelFormat::BGR;
}

uint32_t pixelFormatOf(QImage::Format format)
{
    return format == QImage::Format_RGB32 ? PixelFormat32bppRGB : PixelFormat32bppARGB;
}

} // namespace

void FilterHKIG(const TPixelData &data, float brightness, float contrast, float intensity, float gamma,
                const TFilterProgressEvent &progress)
{
    checkFormat(data);
    checkRange(brightness, -1, 1, "prozHelligkeit außerhalb von -1..1");
    checkRange(contrast, -1, 1, "prozKontrast außerhalb von -1..1");
    checkRange(intensity, -1, 1, "prozIntensitaet außerhalb von -1..1");
    checkRange(gamma, 0.0001f, 100, "gamma außerhalb von 0,0001..100");
    const ByteTable table = toneTable(brightness, contrast, intensity, gamma);
    eachRow(data, progress, eachColourByteThrough(data.Width, table));
}

void FilterHKIG(QImage &bitmap, float brightness, float contrast, float intensity, float gamma,
                const TFilterProgressEvent &progress)
{
    filterBitmap(bitmap, [&](const TPixelData &data) {
        FilterHKIG(data, brightness, contrast, intensity, gamma, progress);
    });
}

void FilterHSL(const TPixelData &data, float hueShift, float saturationShift, float lightnessShift,
               const TFilterProgressEvent &progress)
{
    checkFormat(data);
    eachRowOnAllCores(data, progress, [&](uint8_t *row) {
        AdjustHSLPixels(row, data.Width, hueShift, saturationShift, lightnessShift);
    });
}

void FilterHSL(QImage &bitmap, float hueShift, float saturationShift, float lightnessShift,
               const TFilterProgressEvent &progress)
{
    filterBitmap(bitmap, [&](const TPixelData &data) {
        FilterHSL(data, hueShift, saturationShift, lightnessShift, progress);
    });
}

void FilterSWCol(const TPixelData &data, float tintHue, float tintSaturation,
                 const TFilterProgressEvent &progress)
{
    checkFormat(data);
    TintTables tint;
    for (int grey = 0; grey < 256; ++grey) {
        const uint32_t colour = HSLToRGB(tintHue, tintSaturation, grey / 255.0);
        tint.red[grey] = RedOf(colour);
        tint.green[grey] = GreenOf(colour);
        tint.blue[grey] = BlueOf(colour);
    }
    eachRow(data, progress, eachPixelTinted(data.Width, tint));
}

void FilterSWCol(QImage &bitmap, float tintHue, float tintSaturation, const TFilterProgressEvent &progress)
{
    filterBitmap(bitmap,
                 [&](const TPixelData &data) { FilterSWCol(data, tintHue, tintSaturation, progress); });
}

TBitmapLock::TBitmapLock(QImage &bitmap) : m_bitmap(bitmap)
{
    if (bitmap.isNull())
        return;
    QImage *locked = &bitmap;
    if (bitmap.format() != QImage::Format_ARGB32 && bitmap.format() != QImage::Format_RGB32) {
        m_converted = bitmap.convertToFormat(QImage::Format_ARGB32);
        if (m_converted.isNull())
            return;
        locked = &m_converted;
    }
    m_data.Width = locked->width();
    m_data.Height = locked->height();
    m_data.Stride = locked->bytesPerLine();
    m_data.PixelFormat = pixelFormatOf(locked->format());
    m_data.Scan0 = locked->bits();
}

void TBitmapLock::writeBack()
{
    if (m_converted.isNull())
        return;
    const QImage::Format own = m_bitmap.format();
    const QImage::Format back = holdsColours(own)            ? own
                                : m_bitmap.hasAlphaChannel() ? QImage::Format_ARGB32
                                                             : QImage::Format_RGB32;
    // Short of memory for the way back, the picture stays as it was rather than becoming empty.
    QImage result = m_converted.convertToFormat(back);
    if (!result.isNull())
        m_bitmap = std::move(result);
}
