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
// The colour of each grey level, as a pixel word without alpha.
using TintTable = std::array<uint32_t, 256>;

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
// A small picture, such as a dialog's preview, stays on the calling thread: sharing it out would
// gain a fraction of a millisecond and take every core away from the window meanwhile.
template <typename RowWork>
void eachRowOnAllCores(const TPixelData &data, const TFilterProgressEvent &progress, const RowWork &rowWork)
{
    constexpr qint64 kPixelsForOneThread = 256 * 1024;
    if (qint64(data.Width) * data.Height <= kPixelsForOneThread) {
        eachRow(data, progress, rowWork);
        return;
    }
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
// The table applied to the colour bytes of sixteen pixels at a time: each byte permute looks up
// 128 entries, the index's top bit picks the half. Alpha bytes stay. Returns the pixels done.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int applyToColourBytesVbmi(uint32_t *pixels, int count,
                                                                                  const ByteTable &table)
{
    const __m512i lowA = _mm512_loadu_si512(table.data());
    const __m512i lowB = _mm512_loadu_si512(table.data() + 64);
    const __m512i highA = _mm512_loadu_si512(table.data() + 128);
    const __m512i highB = _mm512_loadu_si512(table.data() + 192);
    constexpr __mmask64 colourBytes = 0x7777777777777777;
    int k = 0;
    for (; k + 16 <= count; k += 16) {
        const __m512i p = _mm512_loadu_si512(pixels + k);
        const __m512i low = _mm512_permutex2var_epi8(lowA, p, lowB);
        const __m512i high = _mm512_permutex2var_epi8(highA, p, highB);
        const __m512i looked = _mm512_mask_blend_epi8(_mm512_movepi8_mask(p), low, high);
        _mm512_storeu_si512(pixels + k, _mm512_mask_blend_epi8(colourBytes, p, looked));
    }
    return k;
}

bool hasAvx512()
{
    static const bool has = __builtin_cpu_supports("avx512f");
    return has;
}

// Sixteen pixels at a time take the colour of their grey level, gathered from the table; alpha
// stays. Returns the pixels done.
__attribute__((target("avx512f"))) int tintAvx512(uint32_t *pixels, int count, const TintTable &tinted)
{
    using Words = uint32_t __attribute__((vector_size(64)));
    int k = 0;
    for (; k + 16 <= count; k += 16) {
        const __m512i p = _mm512_loadu_si512(pixels + k);
        const Words words = Words(p);
        const Words grey =
            ((words >> 16 & 0xFF) + (words >> 8 & 0xFF) + (words & 0xFF)) * kThirdFactor >> kThirdShift;
        // Gathered over a copy of the pixels in all sixteen lanes, so nothing starts undefined.
        const __m512i colours = _mm512_mask_i32gather_epi32(p, 0xFFFF, __m512i(grey), tinted.data(), 4);
        _mm512_storeu_si512(pixels + k, __m512i((words & kAlphaBits) | Words(colours)));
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
        static const bool hasVbmi =
            __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
        if (hasVbmi)
            x = applyToColourBytesVbmi(pixel, width, table);
#endif
        for (; x < width; ++x)
            pixel[x] = (pixel[x] & kAlphaBits) | uint32_t(table[pixel[x] >> 16 & 0xFF]) << 16 |
                       uint32_t(table[pixel[x] >> 8 & 0xFF]) << 8 | table[pixel[x] & 0xFF];
    };
}

// A row function replacing every pixel's colour by the tint of its grey level.
auto eachPixelTinted(int width, const TintTable &tinted)
{
    return [width, &tinted](uint8_t *row) {
        auto *pixel = reinterpret_cast<uint32_t *>(row);
        int x = 0;
#ifdef __x86_64__
        if (hasAvx512())
            x = tintAvx512(pixel, width, tinted);
#endif
        for (; x < width; ++x) {
            const uint32_t grey = ((pixel[x] >> 16 & 0xFF) + (pixel[x] >> 8 & 0xFF) + (pixel[x] & 0xFF)) / 3;
            pixel[x] = (pixel[x] & kAlphaBits) | tinted[grey];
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
    TintTable tinted;
    for (int grey = 0; grey < 256; ++grey) {
        const uint32_t colour = HSLToRGB(tintHue, tintSaturation, grey / 255.0);
        tinted[grey] = packed(RedOf(colour), GreenOf(colour), BlueOf(colour));
    }
    eachRow(data, progress, eachPixelTinted(data.Width, tinted));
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
