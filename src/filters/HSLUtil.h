#pragma once

#include <cstdint>

// Conversions between RGB and HSL and shifts of one colour in HSL. The picture filters, the
// red-eye brush, the text panel and the new-document wizard rest on them.
//
// Colours are 0x00BBGGRR (red in the low byte). Hue, saturation and lightness are fractions in
// [0, 1]; hue is a fraction of a full turn (0 red, 1/3 green, 2/3 blue). Rounding to bytes is to
// nearest with halves to the even neighbour.

uint32_t RGBColor(uint8_t red, uint8_t green, uint8_t blue);
inline uint8_t RedOf(uint32_t color)
{
    return color & 0xFF;
}
inline uint8_t GreenOf(uint32_t color)
{
    return (color >> 8) & 0xFF;
}
inline uint8_t BlueOf(uint32_t color)
{
    return (color >> 16) & 0xFF;
}

void RGBToHSL(uint32_t color, double &hue, double &saturation, double &lightness);
uint32_t HSLToRGB(double hue, double saturation, double lightness);

// One channel of HSLToRGB: t is the hue moved by a third of a turn for red and blue; p and q
// are the lower and upper channel values of the lightness and saturation.
uint8_t HueToChannel(double p, double q, double t);

// Shifts one pixel in HSL: the hue turns by hueShift (wrapping round), saturation and lightness
// move by their shifts and stay within [0, 1]. The shifts must be finite. The channel fractions
// are single precision, the rest double (HSLToRGB's extended precision would keep it from
// working on several pixels at once).
void AdjustHSL(uint8_t &red, uint8_t &green, uint8_t &blue, float hueShift, float saturationShift,
               float lightnessShift);
uint32_t AdjustColorHSL(uint32_t color, float hueShift, float saturationShift, float lightnessShift);
// AdjustHSL on count pixels of 4 bytes each (blue, green, red, alpha; alpha is kept), several at
// a time where the processor allows; the result is exactly that of one pixel after the other.
void AdjustHSLPixels(uint8_t *pixels, int count, float hueShift, float saturationShift, float lightnessShift);

double ClampUnit(double value, double lower, double upper);
// Brings the value into (lower, upper] by adding or subtracting (upper - lower).
double WrapUnit(double value, double lower, double upper);

// One colour held as red, green, blue bytes and as hue, saturation, lightness at once; every
// write keeps both forms describing the same colour (up to rounding to bytes).
class TRGBHSL
{
public:
    explicit TRGBHSL(uint32_t color);

    uint32_t Color() const;
    void SetColor(uint32_t color);

    uint8_t Red() const { return m_red; }
    uint8_t Green() const { return m_green; }
    uint8_t Blue() const { return m_blue; }
    void SetRed(uint8_t red);
    void SetGreen(uint8_t green);
    void SetBlue(uint8_t blue);

    double Hue() const { return m_hue; }
    double Saturation() const { return m_saturation; }
    double Lightness() const { return m_lightness; }
    // Keeps hue and saturation and recomputes the bytes.
    void SetLightness(double lightness);

private:
    void updateHSL();

    uint8_t m_blue = 0;
    uint8_t m_red = 0;
    uint8_t m_green = 0;
    double m_lightness = 0;
    double m_hue = 0;
    double m_saturation = 0;
};
