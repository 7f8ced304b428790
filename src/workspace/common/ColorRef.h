#pragma once

#include <cstdint>
#include <QColor>

// The album's colours are 0x00BBGGRR values; widgets paint with QColor.
inline QColor ColorRefToQColor(uint32_t color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

inline uint32_t QColorToColorRef(const QColor &color)
{
    return uint32_t(color.red()) | uint32_t(color.green()) << 8 | uint32_t(color.blue()) << 16;
}
