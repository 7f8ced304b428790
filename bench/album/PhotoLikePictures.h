#pragma once

#include <QByteArray>
#include <QSize>

// JPEGs that look like photographs to a decoder: a sky and a textured landscape with objects,
// fine detail and sensor noise, different for every seed. Flat test pictures would decode far
// faster than real photos and make a benchmark lie.
QByteArray photoLikeJpeg(quint32 seed, QSize size);
