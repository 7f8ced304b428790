/*
 * Checks the conversions from double to integer: rounding is half to even, flooring is plain,
 * out-of-range values clamp to the limits, and NaN gives zero.
 */
#include "platform/Numbers.h"

#include <gtest/gtest.h>
#include <limits>

TEST(NumbersTest, ConversionsToIntegersSaturateAndNotANumberGivesZero)
{
    constexpr int most = std::numeric_limits<int>::max();
    constexpr int least = std::numeric_limits<int>::min();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int rounded;
        int floored;
    } cases[] = {
        {2.5, 2, 2},
        {3.5, 4, 3},
        {-2.5, -2, -3},
        {nan, 0, 0},
        {inf, most, most},
        {-inf, least, least},
        {3e9, most, most},
        {-3e9, least, least},
        {2147483646.6, most, 2147483646},
        {-2147483648.4, least, least},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(RoundToInt(c.value), c.rounded);
        EXPECT_EQ(FloorToInt(c.value), c.floored);
    }
    // The template clamps to the target type's own limits.
    EXPECT_EQ(SaturatedCast<long long>(1e300), std::numeric_limits<long long>::max());
    EXPECT_EQ(SaturatedCast<unsigned char>(-4.0), 0);
}
