#include "filters/HSLUtil.h"

#include <algorithm>
#include <cmath>

namespace {

// The thirds of a turn are kept in extended precision, and the products with 255 are formed
// there too, so that they are exact before rounding.
constexpr long double kOneThird = 1.0L / 3.0L;
constexpr long double kTwoThirds = 2.0L / 3.0L;

uint8_t roundToByte(long double value)
{
    return static_cast<uint8_t>(std::lrint(value));
}

// Hue, saturation and lightness of three channel fractions. The fractions come in single
// precision for AdjustHSL and in double for RGBToHSL; the results are always double.
template <typename Fraction>
void channelsToHSL(Fraction r, Fraction g, Fraction b, double &hue, double &saturation, double &lightness)
{
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    lightness = (max + min) / 2;
    if (max == min) {
        hue = 0;
        saturation = 0;
        return;
    }
    const double d = max - min;
    saturation = lightness < 0.5 ? d / (max + min) : d / (2 - max - min);
    // A tie between maxima goes to red, then green.
    if (r == max)
        hue = (double(g) - double(b)) / d;
    else if (g == max)
        hue = (double(b) - double(r)) / d + 2;
    else
        hue = (double(r) - double(g)) / d + 4;
    hue /= 6;
    if (hue < 0)
        hue += 1;
}

} // namespace

uint32_t RGBColor(uint8_t red, uint8_t green, uint8_t blue)
{
    return uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16;
}

void RGBToHSL(uint32_t color, double &hue, double &saturation, double &lightness)
{
    channelsToHSL(RedOf(color) / 255.0, GreenOf(color) / 255.0, BlueOf(color) / 255.0, hue, saturation,
                  lightness);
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
    return roundToByte(255 * v);
}

uint32_t HSLToRGB(double hue, double saturation, double lightness)
{
    if (saturation == 0) {
        const uint8_t grey = roundToByte(255.0L * lightness);
        return RGBColor(grey, grey, grey);
    }
    const double q = lightness <= 0.5 ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
    const double p = 2 * lightness - q;
    return RGBColor(HueToChannel(p, q, double(hue + kOneThird)), HueToChannel(p, q, hue),
                    HueToChannel(p, q, double(hue - kOneThird)));
}

void AdjustHSL(uint8_t &red, uint8_t &green, uint8_t &blue, float hueShift, float saturationShift,
               float lightnessShift)
{
    double hue, saturation, lightness;
    channelsToHSL(red / 255.0f, green / 255.0f, blue / 255.0f, hue, saturation, lightness);
    const uint32_t shifted = HSLToRGB(WrapUnit(hue + hueShift, 0, 1), ClampUnit(saturation + saturationShift, 0, 1),
                                      ClampUnit(lightness + lightnessShift, 0, 1));
    red = RedOf(shifted);
    green = GreenOf(shifted);
    blue = BlueOf(shifted);
}

uint32_t AdjustColorHSL(uint32_t color, float hueShift, float saturationShift, float lightnessShift)
{
    uint8_t red = RedOf(color), green = GreenOf(color), blue = BlueOf(color);
    AdjustHSL(red, green, blue, hueShift, saturationShift, lightnessShift);
    return RGBColor(red, green, blue);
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
