#pragma once

#include <cstdint>
#include <functional>
#include <QImage>

// The three filters with which the user edits a picture in a frame: tone (brightness, contrast,
// intensity, gamma), a shift of hue, saturation and lightness, and black-and-white with a tint.
// Each rewrites the blue, green and red bytes of a 32-bit picture in place and never touches
// alpha. The filters know nothing of documents or dialogs and keep no state.
//
// Each filter comes in two forms: on locked pixel data, which checks its arguments before it
// changes anything and raises EError with the message the user sees; and on a QImage, which
// locks the picture in 32-bit B, G, R, A (converting it for the lock and back if it is held in
// another format) and runs the first form; after an error the picture is left as it was. A
// picture that cannot be locked (a null image) is left as it is without an error.
//
// Rows are processed from the top; after each row the progress callback, if any, receives
// 100 * row / (height - 1) rounded, so the last row reports 100 (and a picture one row high,
// whose divisor is 0, reports -1).
//
// Threads: FilterHKIG and FilterSWCol run on the calling thread. FilterHSL shares the rows of a
// picture of more than 256 K pixels out among all cores of the global thread pool and returns when
// every row is done; its result is the same as AdjustHSL applied pixel by pixel. Its progress
// callback is still called on the calling thread only, once per row and in row order, after that
// row is finished. While a filter
// runs, the caller must not touch the pixels from any other thread.

// The three 32-bit pixel formats the filters accept, under their established numbers; a locked
// QImage reports one of them.
constexpr uint32_t PixelFormat32bppRGB = 0x00022009;
constexpr uint32_t PixelFormat32bppARGB = 0x0026200A;
constexpr uint32_t PixelFormat32bppPARGB = 0x000E200B;

// A locked picture: row r starts at Scan0 + r * Stride; a pixel is 4 bytes: blue, green, red,
// alpha.
struct TPixelData {
    int Width = 0;
    int Height = 0;
    qsizetype Stride = 0;
    uint32_t PixelFormat = 0;
    uint8_t *Scan0 = nullptr;
};

// Receives the percentage done; an empty function means no progress is wanted.
using TFilterProgressEvent = std::function<void(int percent)>;

// Brightness, contrast and intensity in [-1, 1], gamma in [0.0001, 100]; all zero and gamma 1
// change nothing.
void FilterHKIG(const TPixelData &data, float brightness, float contrast, float intensity, float gamma,
                const TFilterProgressEvent &progress = {});
void FilterHKIG(QImage &bitmap, float brightness, float contrast, float intensity, float gamma,
                const TFilterProgressEvent &progress = {});

// Shifts as for AdjustHSL; finite values, not range-checked.
void FilterHSL(const TPixelData &data, float hueShift, float saturationShift, float lightnessShift,
               const TFilterProgressEvent &progress = {});
void FilterHSL(QImage &bitmap, float hueShift, float saturationShift, float lightnessShift,
               const TFilterProgressEvent &progress = {});

// Every pixel becomes its grey level (blue + green + red) div 3 coloured with the tint's hue and
// saturation; saturation 0 gives plain black-and-white.
void FilterSWCol(const TPixelData &data, float tintHue, float tintSaturation,
                 const TFilterProgressEvent &progress = {});
void FilterSWCol(QImage &bitmap, float tintHue, float tintSaturation,
                 const TFilterProgressEvent &progress = {});

// Locks a QImage for reading and writing its pixels as 32-bit B, G, R, A. A picture held in
// another format is converted into a copy for the lock, and writeBack() puts the changed copy
// into the picture; a lock given up without it leaves the picture as it was. A picture whose
// format cannot hold colours (grey or indexed) comes back as 32-bit RGB, so that a tint is kept.
class TBitmapLock
{
public:
    explicit TBitmapLock(QImage &bitmap);
    TBitmapLock(const TBitmapLock &) = delete;
    TBitmapLock &operator=(const TBitmapLock &) = delete;

    // False for a null picture, or one that could not be converted.
    bool isLocked() const { return m_data.Scan0 != nullptr; }
    const TPixelData &data() const { return m_data; }
    void writeBack();

private:
    QImage &m_bitmap;
    QImage m_converted; // null while the picture is locked in place
    TPixelData m_data;
};
