#pragma once

#include <QImage>

// The picture turned clockwise by degrees as QImage::transformed(QTransform().rotate(degrees))
// turns it: the same pixels, resolution, texts and device pixel ratio, neither offset nor colour
// profile. A quarter or half turn that Qt makes exact (90, 180, 270, -90, -270) of a picture of
// 32-bit pixels is made here, tile by tile so that what is read and written stays in the cache;
// any other turn goes through Qt. Reentrant.
QImage turnedPicture(const QImage &picture, int degrees);
