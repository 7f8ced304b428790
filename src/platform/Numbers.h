#pragma once

// Numbers from outside the program (album files, clipboard payloads, RTF) and the integers
// drawing computes from them.
//
// Converting a floating-point value the int cannot hold is undefined behaviour, and a damaged album
// can make any size or position arbitrarily large, infinite or not a number. Two defences:
// loading clamps every stored number to the range below that its field can sensibly hold, and
// every conversion of a computed coordinate to an integer saturates (not a number gives 0).

#include <algorithm>
#include <cmath>
#include <limits>

// The value converted to Int, saturated at Int's limits; not a number gives 0.
template <class Int = int> constexpr Int SaturatedCast(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= double(std::numeric_limits<Int>::lowest()))
        return std::numeric_limits<Int>::lowest();
    if (value >= double(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    return Int(value);
}

// Round to nearest, ties to even, saturating.
inline int RoundToInt(double value)
{
    return SaturatedCast<int>(std::nearbyint(value));
}

inline int FloorToInt(double value)
{
    return SaturatedCast<int>(std::floor(value));
}

// The range a stored number of one kind is clamped to when it is loaded; a value that is not
// finite takes the field's default instead.
struct TStoredRange {
    double Lowest;
    double Highest;

    // A value beyond what a float holds counts as not finite.
    float Clamp(double value, double fallback) const
    {
        const bool finite = std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max();
        return float(finite ? std::clamp(value, Lowest, Highest) : fallback);
    }
};

namespace StoredRange {
// Page and paper sizes, mm: a label of one millimetre up to a five-metre banner.
inline constexpr TStoredRange PageLength{1, 5000};
// Spine strip and cover margin of a book, mm.
inline constexpr TStoredRange Margin{0, 1000};
// Element centres, mm from the page's corner: far beyond any page, but bounded.
inline constexpr TStoredRange Position{-100000, 100000};
// Element widths and heights, mm.
inline constexpr TStoredRange Length{0, 100000};
// Frame border widths, mm.
inline constexpr TStoredRange BorderWidth{0, 1000};
// Percentages of a calendar's heights, paddings and spacings.
inline constexpr TStoredRange Percent{-1000, 1000};
// Font sizes, points (RTF may give a size with a sign, which only its magnitude is clamped to).
inline constexpr TStoredRange FontPoints{0, 1638};
} // namespace StoredRange

// An angle in degrees, turned into (-360, 360); not finite gives the fallback.
inline float StoredAngle(double degrees, double fallback)
{
    return float(std::isfinite(degrees) ? std::fmod(degrees, 360.0) : fallback);
}
