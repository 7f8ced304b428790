#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Decodes JPEG bytes of the program's own into a 32-bit picture with the picture decoder. Throws
// EError for bytes that are no picture, or that the decoder found damaged or cut short.
QImage DecodeJpeg(const QByteArray &bytes);

// The program's JPEG resource of the name (":/jpeg/<name>.jpg"), decoded. Throws EError when the
// resource is missing or does not decode.
QImage LoadJpegResource(const QString &name);
