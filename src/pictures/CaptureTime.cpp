#include "pictures/CaptureTime.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The EXIF block sits in the first segments of a JPEG; a thumbnail makes it up to 64 KiB long.
constexpr qint64 kHeadBytes = 128 * 1024;
constexpr quint16 kExifPointerTag = 0x8769;
constexpr quint16 kDateTimeOriginalTag = 0x9003;
constexpr quint16 kAsciiType = 2;

// The TIFF structure inside the EXIF segment, in its own byte order; every read is checked.
class TiffReader
{
public:
    explicit TiffReader(QByteArrayView tiff) : m_tiff(tiff), m_bigEndian(tiff.startsWith("MM")) {}

    bool valid() const { return m_tiff.size() >= 8 && (m_tiff.startsWith("MM") || m_tiff.startsWith("II")); }
    quint32 firstDirectory() const { return number(4, 4); }

    // The value offset (or the value itself, for short values) of the tag in the directory at
    // offset; 0 when the tag is absent. type and count are set from the entry.
    quint32 find(quint32 directory, quint16 tag, quint16 &type, quint32 &count) const
    {
        const quint32 entries = number(directory, 2);
        for (quint32 i = 0; i < entries; ++i) {
            const quint64 entry = quint64(directory) + 2 + 12 * quint64(i);
            if (entry + 12 > quint64(m_tiff.size()))
                return 0;
            if (number(entry, 2) == tag) {
                type = quint16(number(entry + 2, 2));
                count = number(entry + 4, 4);
                return number(entry + 8, 4);
            }
        }
        return 0;
    }

    QByteArrayView bytes(quint64 offset, quint64 length) const
    {
        if (offset + length > quint64(m_tiff.size()))
            return {};
        return m_tiff.sliced(qsizetype(offset), qsizetype(length));
    }

private:
    quint32 number(quint64 offset, int size) const
    {
        if (offset + quint64(size) > quint64(m_tiff.size()))
            return 0;
        quint32 value = 0;
        for (int i = 0; i < size; ++i) {
            const quint32 byte = quint8(m_tiff[qsizetype(offset) + (m_bigEndian ? i : size - 1 - i)]);
            value = (value << 8) | byte;
        }
        return value;
    }

    QByteArrayView m_tiff;
    bool m_bigEndian;
};

// The TIFF structure of the JPEG's EXIF segment; empty when there is none.
QByteArrayView exifTiff(QByteArrayView jpeg)
{
    if (!jpeg.startsWith("\xFF\xD8"))
        return {};
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && quint8(jpeg[at]) == 0xFF) {
        const quint8 marker = quint8(jpeg[at + 1]);
        const qsizetype length = (qsizetype(quint8(jpeg[at + 2])) << 8) | quint8(jpeg[at + 3]);
        if (marker == 0xDA || length < 2)
            return {}; // the picture's data begins: no EXIF before it
        const QByteArrayView segment = jpeg.sliced(at + 4, std::min(length - 2, jpeg.size() - at - 4));
        if (marker == 0xE1 && segment.startsWith(QByteArrayView("Exif\0\0", 6)))
            return segment.sliced(6);
        at += 2 + length;
    }
    return {};
}

} // namespace

QDateTime ExifCaptureTime(const QByteArray &jpegStart)
{
    const TiffReader tiff(exifTiff(jpegStart));
    if (!tiff.valid())
        return {};
    quint16 type = 0;
    quint32 count = 0;
    const quint32 exif = tiff.find(tiff.firstDirectory(), kExifPointerTag, type, count);
    if (exif == 0)
        return {};
    const quint32 offset = tiff.find(exif, kDateTimeOriginalTag, type, count);
    if (offset == 0 || type != kAsciiType || count < 19)
        return {};
    const QByteArrayView text = tiff.bytes(offset, 19);
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
}

QDateTime PictureCaptureTime(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        if (const QDateTime taken = ExifCaptureTime(file.read(kHeadBytes)); taken.isValid())
            return taken;
    }
    return QFileInfo(path).lastModified();
}
