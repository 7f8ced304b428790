#pragma once

#include <QByteArray>
#include <QSize>
#include <QStringList>

// JPEGs that look like photographs to a decoder: a sky and a textured landscape with objects,
// fine detail and sensor noise, different for every seed. Flat test pictures would decode far
// faster than real photos and make a benchmark lie.
QByteArray photoLikeJpeg(quint32 seed, QSize size);

// count such JPEG files of the size (seeds 1 to count) in the folder, their paths in order.
QStringList writePhotoLikeJpegs(const QString &folder, int count, QSize size);

// The same files kept in a folder from one run to the next: only the missing ones are written
// (beside and renamed, so that an interrupted run leaves none half written).
QStringList cachedPhotoLikeJpegs(const QString &folder, int count, QSize size);
