#pragma once

#include <QImage>

// How many pixels of the picture have exactly this colour (alpha included).
inline int pixelsOfColour(const QImage &picture, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += picture.pixel(x, y) == colour;
    return count;
}
