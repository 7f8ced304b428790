#include "filters/HSLUtil.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

// The vector helpers below never leave this file and are inlined, so the note that their
// calling convention depends on AVX does not concern us.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

// AdjustHSL's arithmetic is written once, as templates over the number type: a double for one
// pixel, or a vector of doubles for several pixels at once (the compiler's vector extension, in
// which comparisons give lane masks and ?: selects lane by lane). Both run the same operations in
// the same order, so they give the same results bit for bit. Unlike HSLToRGB, which forms the
// channel values of single colours in extended precision, it forms them in double precision;
// the two can differ by one only where 255 times a channel value lies a rounding error from a
// half.
// A group of pixels worked on together: four lanes fill one AVX register, eight one AVX-512
// register.
template <int N> struct LaneGroup;
template <> struct LaneGroup<4> {
    using Doubles = double __attribute__((vector_size(32)));
    using Floats = float __attribute__((vector_size(16)));
    using Ints = int __attribute__((vector_size(16)));
};
template <> struct LaneGroup<8> {
    using Doubles = double __attribute__((vector_size(64)));
    using Floats = float __attribute__((vector_size(32)));
    using Ints = int __attribute__((vector_size(32)));
};

template <typename D> [[gnu::always_inline]] inline D splat(double value)
{
    return D{} + value;
}

// The thirds of a turn are held in extended precision. 2/3 is only used where t lies in
// [1/2, 2/3); there its high part minus t is exact, and adding the low part gives 2/3 - t as
// the extended constant does.
constexpr long double kOneThird = 1.0L / 3.0L;
constexpr long double kTwoThirds = 2.0L / 3.0L;
constexpr double kTwoThirdsHigh = double(kTwoThirds);
constexpr double kTwoThirdsLow = double(kTwoThirds - kTwoThirdsHigh);

// The hue turned by a third, summed in extended precision and then rounded to double.
double turnedBy(double hue, long double third)
{
    return double(hue + third);
}

template <typename D, size_t... Lane>
[[gnu::always_inline]] inline D turnedLanes(D hue, long double third, std::index_sequence<Lane...>)
{
    // Lane by lane into separate doubles: storing the lanes and loading them back as one vector
    // would stall the processor.
    return D{turnedBy(hue[Lane], third)...};
}

template <typename D> [[gnu::always_inline]] inline D turnedBy(D hue, long double third)
{
    return turnedLanes(hue, third, std::make_index_sequence<sizeof(D) / sizeof(double)>());
}

// Rounds to nearest with halves to even (the default rounding mode) for magnitudes below 2^51:
// adding and removing 1.5 * 2^52 leaves no bits below the units. Needs strict floating point
// (no -ffast-math), which the project builds with.
template <typename D> [[gnu::always_inline]] inline D roundHalfEven(D value)
{
    constexpr double kShift = 0x1.8p52;
    return (value + kShift) - kShift;
}

// round(255 * value) of the exact product. The double product may itself have been rounded onto
// a half; its exact remainder (255 v = 256 v - v, with 256 v exact, split by the fast two-sum)
// then says which way the true product lies.
template <typename D> [[gnu::always_inline]] inline D rounded255Times(D value)
{
    const D times256 = 256 * value;
    const D product = times256 - value;
    const D remainder = -value - (product - times256);
    const D rounded = roundHalfEven(product);
    const D offset = rounded - product;
    // On a half, the step that undoes rounding up (-1) or down (+1); taken where the remainder
    // points the same way. (Written as selects on single comparisons: joined conditions would
    // be worked out lane by lane.)
    const D tieStep = offset == 0.5 ? splat<D>(-1) : offset == -0.5 ? splat<D>(1) : splat<D>(0);
    return remainder * tieStep > 0 ? rounded + tieStep : rounded;
}

template <typename D> [[gnu::always_inline]] inline D clampToUnit(D value)
{
    return value < 0 ? splat<D>(0) : value > 1 ? splat<D>(1) : value;
}

double wrapHue(double hue)
{
    return WrapUnit(hue, 0, 1);
}

// WrapUnit for hues shifted by at most one turn either way: from [0, 1] they reach [-1, 2], where
// it takes at most two steps up or one down.
template <typename D> [[gnu::always_inline]] inline D wrapHue(D hue)
{
    hue = hue <= 0 ? hue + 1 : hue;
    hue = hue <= 0 ? hue + 1 : hue;
    return hue > 1 ? hue - 1 : hue;
}

// Hue, saturation and lightness of three channel fractions (exact doubles of the single or
// double precision fractions).
template <typename D>
[[gnu::always_inline]] inline void toHSL(D r, D g, D b, D &hue, D &saturation, D &lightness)
{
    const D max = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const D min = r < g ? (r < b ? r : b) : (g < b ? g : b);
    const D d = max - min;
    lightness = (max + min) / 2;
    const auto grey = max == min;
    saturation = grey ? splat<D>(0) : d / (lightness < 0.5 ? max + min : 2 - max - min);
    // A tie between maxima goes to red, then green.
    const auto redMax = r == max;
    const auto greenMax = g == max;
    const D difference = redMax ? g - b : greenMax ? b - r : r - g;
    const D sector = redMax ? splat<D>(0) : greenMax ? splat<D>(2) : splat<D>(4);
    hue = (difference / d + sector) / 6;
    hue = grey ? splat<D>(0) : hue < 0 ? hue + 1 : hue;
}

// The channel value (before scaling to bytes) of the hue moved by t.
template <typename D> [[gnu::always_inline]] inline D channelValue(D p, D q, D t)
{
    t = t < 0 ? t + 1 : t > 1 ? t - 1 : t;
    const D rising = p + (q - p) * 6 * t;
    const D falling = p + (q - p) * ((kTwoThirdsHigh - t) + kTwoThirdsLow) * 6;
    return 6 * t < 1 ? rising : 2 * t < 1 ? q : 3 * t < 2 ? falling : p;
}

// Red, green and blue of an HSL colour, as 255 times the channel value rounded.
template <typename D>
[[gnu::always_inline]] inline void toRGB(D hue, D saturation, D lightness, D &red, D &green, D &blue)
{
    const D q =
        lightness <= 0.5 ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
    const D p = 2 * lightness - q;
    const auto grey = saturation == 0;
    red = rounded255Times(grey ? lightness : channelValue(p, q, turnedBy(hue, kOneThird)));
    green = rounded255Times(grey ? lightness : channelValue(p, q, hue));
    blue = rounded255Times(grey ? lightness : channelValue(p, q, turnedBy(hue, -kOneThird)));
}

// AdjustHSL on channel fractions (exact doubles of the single precision fractions); the results
// are the new bytes as whole numbers.
template <typename D>
[[gnu::always_inline]] inline void shiftedHSL(D r, D g, D b, float hueShift, float saturationShift,
                                              float lightnessShift, D &red, D &green, D &blue)
{
    D hue, saturation, lightness;
    toHSL(r, g, b, hue, saturation, lightness);
    toRGB(wrapHue(hue + double(hueShift)), clampToUnit(saturation + double(saturationShift)),
          clampToUnit(lightness + double(lightnessShift)), red, green, blue);
}

// The channel in the low byte of each lane as the single precision fraction AdjustHSL uses.
template <typename Lanes>
[[gnu::always_inline]] inline typename Lanes::Doubles fraction(typename Lanes::Ints channel)
{
    return __builtin_convertvector(__builtin_convertvector(channel & 0xFF, typename Lanes::Floats) / 255.0f,
                                   typename Lanes::Doubles);
}

uint8_t toByte(double value)
{
    return static_cast<uint8_t>(value);
}

} // namespace

uint32_t RGBColor(uint8_t red, uint8_t green, uint8_t blue)
{
    return uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16;
}

void RGBToHSL(uint32_t color, double &hue, double &saturation, double &lightness)
{
    toHSL(RedOf(color) / 255.0, GreenOf(color) / 255.0, BlueOf(color) / 255.0, hue, saturation, lightness);
}

uint8_t HueToChannel(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    else if (t > 1)
        t -= 1;
    const long double low = p, high = q;
    long double v;
    if (6 * t < 1)
        v = low + (high - low) * 6 * t;
    else if (2 * t < 1)
        v = high;
    else if (3 * t < 2)
        v = low + (high - low) * (kTwoThirds - t) * 6;
    else
        v = low;
    return static_cast<uint8_t>(std::lrint(255 * v));
}

uint32_t HSLToRGB(double hue, double saturation, double lightness)
{
    if (saturation == 0) {
        const auto grey = static_cast<uint8_t>(std::lrint(255.0L * lightness));
        return RGBColor(grey, grey, grey);
    }
    const double q =
        lightness <= 0.5 ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
    const double p = 2 * lightness - q;
    return RGBColor(HueToChannel(p, q, turnedBy(hue, kOneThird)), HueToChannel(p, q, hue),
                    HueToChannel(p, q, turnedBy(hue, -kOneThird)));
}

void AdjustHSL(uint8_t &red, uint8_t &green, uint8_t &blue, float hueShift, float saturationShift,
               float lightnessShift)
{
    double newRed, newGreen, newBlue;
    shiftedHSL<double>(red / 255.0f, green / 255.0f, blue / 255.0f, hueShift, saturationShift, lightnessShift,
                       newRed, newGreen, newBlue);
    red = toByte(newRed);
    green = toByte(newGreen);
    blue = toByte(newBlue);
}

uint32_t AdjustColorHSL(uint32_t color, float hueShift, float saturationShift, float lightnessShift)
{
    uint8_t red = RedOf(color), green = GreenOf(color), blue = BlueOf(color);
    AdjustHSL(red, green, blue, hueShift, saturationShift, lightnessShift);
    return RGBColor(red, green, blue);
}

// The pixels are read and written as little-endian 32-bit words.
static_assert(std::endian::native == std::endian::little);

namespace {

// AdjustHSL on the whole groups of N pixels from the start; returns the number of pixels done.
template <int N>
[[gnu::always_inline]] inline int adjustGroups(uint8_t *pixels, int count, float hueShift,
                                               float saturationShift, float lightnessShift)
{
    using Lanes = LaneGroup<N>;
    int first = 0;
    for (; first + N <= count; first += N) {
        uint8_t *pixel = pixels + 4 * first;
        typename Lanes::Ints packed; // blue, green, red, alpha from the lowest byte up
        std::memcpy(&packed, pixel, sizeof packed);
        typename Lanes::Doubles red, green, blue;
        shiftedHSL(fraction<Lanes>(packed >> 16), fraction<Lanes>(packed >> 8), fraction<Lanes>(packed),
                   hueShift, saturationShift, lightnessShift, red, green, blue);
        using Ints = typename Lanes::Ints;
        packed = (packed & int(0xFF000000)) | __builtin_convertvector(red, Ints) << 16 |
                 __builtin_convertvector(green, Ints) << 8 | __builtin_convertvector(blue, Ints);
        std::memcpy(pixel, &packed, sizeof packed);
    }
    return first;
}

// On x86 the groups are as wide as the processor's registers: eight doubles with AVX-512, four
// with AVX2.
#ifdef __x86_64__
__attribute__((target("avx512f,avx512dq"))) int
adjustGroupsOfEight(uint8_t *pixels, int count, float hueShift, float saturationShift, float lightnessShift)
{
    return adjustGroups<8>(pixels, count, hueShift, saturationShift, lightnessShift);
}

__attribute__((target("avx2"))) int adjustGroupsOfFourAvx2(uint8_t *pixels, int count, float hueShift,
                                                           float saturationShift, float lightnessShift)
{
    return adjustGroups<4>(pixels, count, hueShift, saturationShift, lightnessShift);
}
#endif

int adjustInGroups(uint8_t *pixels, int count, float hueShift, float saturationShift, float lightnessShift)
{
#ifdef __x86_64__
    static const bool hasAvx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (hasAvx512)
        return adjustGroupsOfEight(pixels, count, hueShift, saturationShift, lightnessShift);
    if (hasAvx2)
        return adjustGroupsOfFourAvx2(pixels, count, hueShift, saturationShift, lightnessShift);
#endif
    return adjustGroups<4>(pixels, count, hueShift, saturationShift, lightnessShift);
}

} // namespace

void AdjustHSLPixels(uint8_t *pixels, int count, float hueShift, float saturationShift, float lightnessShift)
{
    // The lanes wrap the hue in at most three steps; larger shifts go one pixel at a time.
    const int first = std::abs(hueShift) <= 1
                          ? adjustInGroups(pixels, count, hueShift, saturationShift, lightnessShift)
                          : 0;
    for (int index = first; index < count; ++index) {
        uint8_t *pixel = pixels + 4 * index;
        AdjustHSL(pixel[2], pixel[1], pixel[0], hueShift, saturationShift, lightnessShift);
    }
}

double ClampUnit(double value, double lower, double upper)
{
    if (value < lower)
        return lower;
    if (value > upper)
        return upper;
    return value;
}

double WrapUnit(double value, double lower, double upper)
{
    const double range = upper - lower;
    // Far outside, the steps below would take very long (or, for huge values, never end);
    // removing whole turns first is exact and leaves them a step or two.
    if (std::abs(value - lower) > 2 * range)
        value = lower + std::fmod(value - lower, range);
    while (value <= lower)
        value += range;
    while (value > upper)
        value -= range;
    return value;
}

TRGBHSL::TRGBHSL(uint32_t color) : m_blue(BlueOf(color)), m_red(RedOf(color)), m_green(GreenOf(color))
{
    updateHSL();
}

uint32_t TRGBHSL::Color() const
{
    return RGBColor(m_red, m_green, m_blue);
}

void TRGBHSL::SetColor(uint32_t color)
{
    if (color == Color())
        return;
    m_red = RedOf(color);
    m_green = GreenOf(color);
    m_blue = BlueOf(color);
    updateHSL();
}

void TRGBHSL::SetRed(uint8_t red)
{
    m_red = red;
    updateHSL();
}

void TRGBHSL::SetGreen(uint8_t green)
{
    m_green = green;
    updateHSL();
}

void TRGBHSL::SetBlue(uint8_t blue)
{
    m_blue = blue;
    updateHSL();
}

void TRGBHSL::SetLightness(double lightness)
{
    m_lightness = lightness;
    const uint32_t color = HSLToRGB(m_hue, m_saturation, m_lightness);
    m_red = RedOf(color);
    m_green = GreenOf(color);
    m_blue = BlueOf(color);
}

void TRGBHSL::updateHSL()
{
    RGBToHSL(Color(), m_hue, m_saturation, m_lightness);
}
