#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Decodes JPEG bytes with libjpeg into a 32-bit picture. Throws EError for bytes that are no
// JPEG or are cut short.
QImage DecodeJpeg(const QByteArray &bytes);

// The program's JPEG resource of the name (":/jpeg/<name>.jpg"), decoded. Throws EError when the
// resource is missing or does not decode.
QImage LoadJpegResource(const QString &name);
