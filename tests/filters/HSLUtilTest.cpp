/*
 * Tests the conversions between packed RGB colours and hue, saturation and lightness held as
 * doubles in 0..1, and the colour adjustment built on them. The tests cover exact results for
 * primaries and greys, a lossless round trip over a grid of colours, the piecewise helper that
 * turns a hue into one channel, the wrap and clamp helpers, the shifts of AdjustColorHSL, and
 * TRGBHSL, which keeps an RGB form and an HSL form of one colour in step.
 */
#include "filters/HSLUtil.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A spread of colours: every 15th level per channel (0, 15, ..., 255), plus a few odd ones.
std::vector<uint32_t> sampleColours()
{
    std::vector<uint32_t> colours;
    // Stepping by 15 from 0 reaches 255 exactly (17 × 15), giving 18 levels per channel and 18³ =
    // 5832 colours, including both extremes.
    for (int red = 0; red < 256; red += 15)
        for (int green = 0; green < 256; green += 15)
            for (int blue = 0; blue < 256; blue += 15)
                colours.push_back(RGBColor(red, green, blue));
    for (uint32_t odd : {0x010203u, 0x7F8081u, 0xFEFDFCu, 0x00C0FFu})
        colours.push_back(odd);
    return colours;
}

int largestChannelDifference(uint32_t a, uint32_t b)
{
    // Largest absolute difference over the three channels, used as the rounding tolerance.
    return std::max(
        {std::abs(RedOf(a) - RedOf(b)), std::abs(GreenOf(a) - GreenOf(b)), std::abs(BlueOf(a) - BlueOf(b))});
}

bool isGrey(uint32_t colour)
{
    return RedOf(colour) == GreenOf(colour) && GreenOf(colour) == BlueOf(colour);
}

} // namespace

TEST(HSLUtil, ConvertsPrimariesAndGreys)
{
    struct Case {
        uint32_t colour;
        double hue, saturation, lightness;
    };
    const Case cases[] = {
        {RGBColor(255, 0, 0), 0.0, 1.0, 0.5},
        {RGBColor(0, 255, 0), 1.0 / 3, 1.0, 0.5},
        {RGBColor(0, 0, 255), 2.0 / 3, 1.0, 0.5},
        {RGBColor(255, 0, 255), 5.0 / 6, 1.0, 0.5}, // red and blue tie: red wins, hue below 0 wraps
        {RGBColor(255, 255, 0), 1.0 / 6, 1.0, 0.5}, // red and green tie: red wins
        {RGBColor(0, 0, 0), 0.0, 0.0, 0.0},
        {RGBColor(128, 128, 128), 0.0, 0.0, 128 / 255.0},
        {RGBColor(255, 128, 128), 0.0, 1.0, (255 + 128) / 510.0}, // light: S = d / (2 - max - min)
    };
    for (const Case &c : cases) {
        double hue, saturation, lightness;
        RGBToHSL(c.colour, hue, saturation, lightness);
        EXPECT_NEAR(hue, c.hue, 1e-12) << std::hex << c.colour;
        EXPECT_NEAR(saturation, c.saturation, 1e-12) << std::hex << c.colour;
        EXPECT_NEAR(lightness, c.lightness, 1e-12) << std::hex << c.colour;
        // Converting back must give the original colour exactly, not just a close one.
        EXPECT_EQ(HSLToRGB(hue, saturation, lightness), c.colour) << std::hex << c.colour;
    }
}

TEST(HSLUtil, RoundTripKeepsEveryColour)
{
    for (uint32_t colour : sampleColours()) {
        double hue, saturation, lightness;
        RGBToHSL(colour, hue, saturation, lightness);
        ASSERT_EQ(HSLToRGB(hue, saturation, lightness), colour) << std::hex << colour;
    }
}

TEST(HSLUtil, HueToChannelFollowsTheFourSectionsAndWrapsOnce)
{
    // p 0, q 1: up over the first sixth, flat to a half, down to two thirds, then p.
    struct Case {
        double t;
        int channel;
    };
    const Case cases[] = {
        {0.0625, 96},      // 255 * 0.375 = 95.625
        {0.25, 255},       // plateau
        {0.6, 102},        // 255 * (2/3 - 0.6) * 6 = 102
        {0.9, 0},          // p
        {-1 + 0.0625, 96}, // one step up
        {1.25, 255},       // one step down
        {2.25, 0},         // only one step: 1.25 is past two thirds, so p
    };
    // The channel value is the piecewise result scaled to 0..255 and rounded, as in 255 × 0.375 =
    // 95.625 → 96.
    for (const Case &c : cases)
        EXPECT_EQ(HueToChannel(0, 1, c.t), c.channel) << c.t;
}

TEST(HSLUtil, WrapAndClampUnit)
{
    struct Case {
        double value, wrapped;
    };
    // Wrapping maps into the half-open range (low, high]: 0 becomes 1, −0.25 becomes 0.75, 7.5
    // becomes 0.5, and −3 and even 1e30 land on 1.
    const Case cases[] = {{0.25, 0.25}, {0.0, 1.0},  {1.0, 1.0}, {-0.25, 0.75},
                          {1.25, 0.25}, {-3.0, 1.0}, {7.5, 0.5}, {1e30, 1.0}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(WrapUnit(c.value, 0, 1), c.wrapped) << c.value;
    EXPECT_DOUBLE_EQ(WrapUnit(-1, -2, 2), -1);
    // The same half-open rule holds for −2..2, so the low end −2 wraps to 2.
    EXPECT_DOUBLE_EQ(WrapUnit(-2, -2, 2), 2);

    EXPECT_EQ(ClampUnit(-0.5, 0, 1), 0);
    EXPECT_EQ(ClampUnit(1.5, 0, 1), 1);
    EXPECT_EQ(ClampUnit(0.5, 0, 1), 0.5);
}

TEST(HSLUtil, ZeroShiftKeepsColoursUpToRounding)
{
    // Even with zero shifts, the trip through HSL may move a channel by one step of rounding,
    // hence the tolerance of 1.
    for (uint32_t colour : sampleColours())
        ASSERT_LE(largestChannelDifference(AdjustColorHSL(colour, 0, 0, 0), colour), 1) << std::hex << colour;
}

TEST(HSLUtil, GreyStaysGreyUnderAnyHueShift)
{
    // A grey has saturation 0, so no hue shift changes it, including shifts of more than one full
    // turn such as 3.7.
    for (int level : {0, 1, 77, 128, 200, 255})
        for (float shift : {-0.5f, -0.1f, 0.25f, 0.5f, 1.0f, 3.7f}) {
            const uint32_t grey = RGBColor(level, level, level);
            EXPECT_EQ(AdjustColorHSL(grey, shift, 0, 0), grey) << level << " " << shift;
        }
}

TEST(HSLUtil, SaturationMinusOneMakesGrey)
{
    for (uint32_t colour : sampleColours())
        ASSERT_TRUE(isGrey(AdjustColorHSL(colour, 0, -1, 0))) << std::hex << colour;
    // The grey is the colour's lightness: (255 + 0) / 2.
    EXPECT_EQ(AdjustColorHSL(RGBColor(255, 0, 0), 0, -1, 0), RGBColor(128, 128, 128));
}

TEST(HSLUtil, ShiftsTurnHueAndMoveLightness)
{
    // A shift of a third turns red (0) into green (1/3), and blue (2/3) into 1, which is red
    // again.
    EXPECT_EQ(AdjustColorHSL(RGBColor(255, 0, 0), 1.0f / 3, 0, 0), RGBColor(0, 255, 0));
    EXPECT_EQ(AdjustColorHSL(RGBColor(0, 0, 255), 1.0f / 3, 0, 0), RGBColor(255, 0, 0));
    // A shift landing exactly on 0 or 1 gives the same colour as no shift.
    EXPECT_EQ(AdjustColorHSL(RGBColor(0, 255, 0), -1.0f / 3, 0, 0), RGBColor(255, 0, 0));
    EXPECT_EQ(AdjustColorHSL(RGBColor(255, 0, 0), 1, 0, 0), RGBColor(255, 0, 0));
    // A lightness shift of +1 gives white and −1 gives black, whatever the hue.
    EXPECT_EQ(AdjustColorHSL(RGBColor(255, 0, 0), 0, 0, 1), RGBColor(255, 255, 255));
    EXPECT_EQ(AdjustColorHSL(RGBColor(255, 0, 0), 0, 0, -1), RGBColor(0, 0, 0));
}

TEST(HSLUtil, RGBHSLKeepsBothFormsInStep)
{
    TRGBHSL colour(RGBColor(0, 0, 0));
    EXPECT_EQ(colour.Lightness(), 0);
    // Each channel setter recomputes the HSL form: from black, red 255 gives hue 0 and saturation
    // 1, and then blue 255 gives magenta at hue 5/6.
    colour.SetRed(255);
    EXPECT_DOUBLE_EQ(colour.Hue(), 0);
    EXPECT_DOUBLE_EQ(colour.Saturation(), 1);
    colour.SetBlue(255);
    EXPECT_DOUBLE_EQ(colour.Hue(), 5.0 / 6);
    colour.SetGreen(128);
    EXPECT_EQ(colour.Color(), RGBColor(255, 128, 255));
    EXPECT_GT(colour.Lightness(), 0.5);

    colour.SetColor(RGBColor(0, 0, 255));
    EXPECT_DOUBLE_EQ(colour.Hue(), 2.0 / 3);
    // Setting the lightness keeps hue and saturation and recomputes RGB: blue at lightness 0.25
    // has a channel of 127.5, which rounds to 128. Lightness stays exactly 0.25 and is not taken
    // back from the rounded RGB.
    colour.SetLightness(0.25);
    EXPECT_EQ(colour.Color(), RGBColor(0, 0, 128)); // 127.5 rounds to 128
    EXPECT_DOUBLE_EQ(colour.Hue(), 2.0 / 3);
    EXPECT_EQ(colour.Lightness(), 0.25);
}
