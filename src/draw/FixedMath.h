#pragma once

#include <cstdint>

// 16.16 signed fixed-point numbers in 32-bit integers, used by the pixel loops so that they never
// touch floating point per pixel.

constexpr int32_t IntToFixed(int32_t n)
{
    return static_cast<int32_t>(static_cast<uint32_t>(n) << 16);
}

// Floor of the fixed-point value.
constexpr int32_t FixedToInt(int32_t f)
{
    return f >> 16;
}

constexpr int32_t FixedMul(int32_t a, int32_t b)
{
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16);
}
