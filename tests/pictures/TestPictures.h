#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QPainter>

// Pictures the picture tests make for themselves.
namespace TestPictures {

// A picture of the size with a red square in its top-left corner on blue, so turns can be told.
inline QImage marked(QSize size, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    image.fill(QColor(0, 0, 255));
    QPainter painter(&image);
    painter.fillRect(0, 0, std::max(1, size.width() / 4), std::max(1, size.height() / 4), QColor(255, 0, 0));
    return image;
}

inline QByteArray encoded(const QImage &image, const char *format, int quality = 95)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

inline QByteArray jpeg(QSize size)
{
    return encoded(marked(size), "JPEG");
}

// The JPEG with an EXIF block whose orientation tag is the given value (6: turn clockwise to view).
inline QByteArray withExifOrientation(const QByteArray &jpeg, int orientation)
{
    QByteArray tiff("MM\0\x2a\0\0\0\x08", 8);          // big-endian TIFF header, first directory at 8
    tiff += QByteArray("\0\x01", 2);                   // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8); // Orientation, SHORT, count 1
    tiff += char(0);
    tiff += char(orientation);
    tiff += QByteArray(2, '\0');
    tiff += QByteArray(4, '\0'); // no next directory
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    return jpeg.left(2) + segment + payload + jpeg.mid(2);
}

// The JPEG with an EXIF block that says when the photo was taken (DateTimeOriginal in the EXIF
// directory that the first directory points to), in either byte order.
inline QByteArray withCaptureTime(const QByteArray &jpeg, const QDateTime &taken, bool bigEndian = false)
{
    const auto number = [bigEndian](quint32 value, int size) {
        QByteArray bytes;
        for (int i = 0; i < size; ++i)
            bytes += char(value >> (8 * (bigEndian ? size - 1 - i : i)));
        return bytes;
    };
    const auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
        return number(tag, 2) + number(type, 2) + number(count, 4) + number(value, 4);
    };
    QByteArray tiff = QByteArray(bigEndian ? "MM" : "II") + number(42, 2) + number(8, 4);
    tiff += number(1, 2) + entry(0x8769, 4, 1, 26) + number(0, 4);  // the EXIF directory at 26
    tiff += number(1, 2) + entry(0x9003, 2, 20, 44) + number(0, 4); // the date at 44
    tiff += taken.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toLatin1() + '\0';
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    return jpeg.left(2) + segment + payload + jpeg.mid(2);
}

// The JPEG with the size in its frame header replaced: what the header promises, not what it holds.
inline QByteArray withForgedSize(QByteArray jpeg, QSize size)
{
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    // marker (2), length (2), precision (1), height (2), width (2)
    jpeg[frame + 5] = char(size.height() >> 8);
    jpeg[frame + 6] = char(size.height() & 0xFF);
    jpeg[frame + 7] = char(size.width() >> 8);
    jpeg[frame + 8] = char(size.width() & 0xFF);
    return jpeg;
}

// A GIF of the size, red on its left half and blue on its right, written by hand (Qt writes no GIF):
// a four-colour table and LZW codes of three bits, the table cleared after every two pixels so that
// the code width never grows.
inline QByteArray gif(QSize size)
{
    QByteArray bytes("GIF89a", 6);
    const auto word = [&bytes](int value) {
        bytes += char(value & 0xFF);
        bytes += char(value >> 8);
    };
    word(size.width());
    word(size.height());
    bytes += QByteArray("\x81\0\0", 3);                                  // a table of 4 colours follows
    bytes += QByteArray("\xFF\0\0\0\0\xFF\0\0\0\0\0\0", 12);   // red, blue, black, black
    bytes += ',';
    word(0);
    word(0);
    word(size.width());
    word(size.height());
    bytes += char(0); // no table of its own, not interlaced
    bytes += char(2); // the smallest code size
    constexpr int clear = 4, end = 5;
    QByteArray data;
    quint32 bits = 0;
    int count = 0;
    const auto code = [&](int value) {
        bits |= quint32(value) << count;
        count += 3;
        while (count >= 8) {
            data += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    const qsizetype pixels = qsizetype(size.width()) * size.height();
    for (qsizetype i = 0; i < pixels; ++i) {
        if (i % 2 == 0)
            code(clear);
        code(i % size.width() < size.width() / 2 ? 0 : 1);
    }
    code(end);
    if (count > 0)
        data += char(bits & 0xFF);
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        bytes += char(block.size());
        bytes += block;
    }
    bytes += char(0);
    bytes += ';';
    return bytes;
}

} // namespace TestPictures
