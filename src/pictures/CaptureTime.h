#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// When a photo was taken: the EXIF DateTimeOriginal of a JPEG (read from its first APP1 segment
// within the bytes given, every offset checked), invalid when there is none.
QDateTime ExifCaptureTime(const QByteArray &jpegStart);
// The capture time of the file: its EXIF DateTimeOriginal, else the time the file was last
// written. Reads at most the start of the file.
QDateTime PictureCaptureTime(const QString &path);
