#pragma once

#include <array>
#include <cstdint>

class QImage;

// The Gaussian blur that turns a grey drawing into a soft alpha mask.

// The kernel the blur uses, cut where the tails weigh less than 1/256 and quantised to integer
// taps that sum to exactly 256. Taps are indexed by offset + 100.
struct TGaussKernel {
    double Sigma = 0;
    std::array<float, 201> Taps{};
    int Radius = 1;
    std::array<int, 201> IntTaps{};
};

// Builds the kernel for sigma unless it is the current one.
void PrepareGaussKernel(double sigma);
const TGaussKernel &GaussKernel();

// Blurs the red channel of n pixels with the current kernel into red and alpha of dst; edge pixels
// repeat.
void BlurLine(const uint32_t *src, uint32_t *dst, int n);

// Blurs the red channel of a 32-bit bitmap into its red and alpha channels, then gives every pixel
// the colour (0x00BBGGRR) with that alpha.
void BlurMask(QImage &bitmap, uint32_t colour, double sigma);
