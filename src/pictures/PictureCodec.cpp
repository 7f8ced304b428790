#include "pictures/PictureCodec.h"

#include "pictures/PngBands.h"

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <new>
#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>

namespace {

// Qt refuses images above 128 MB by default; the program's own limit is the pixel count above,
// checked from the header, so Qt's must leave room for a picture just below it.
void raiseAllocationLimitOnce()
{
    static const bool raised = [] {
        constexpr qint64 bytesPerPixel = 4;
        QImageReader::setAllocationLimit(int(MaxDecodablePixels * bytesPerPixel / (1024 * 1024)) + 64);
        return true;
    }();
    Q_UNUSED(raised);
}

int statusOf(QImageReader::ImageReaderError error)
{
    switch (error) {
    case QImageReader::UnsupportedFormatError:
    case QImageReader::InvalidDataError:
        return PictureInvalidParameter;
    case QImageReader::DeviceError:
    case QImageReader::FileNotFoundError:
        return PictureReadError;
    case QImageReader::UnknownError:
        break;
    }
    return PictureGenericError;
}

// A read that failed on a picture whose header was fine failed for lack of memory when a buffer
// of the picture's size cannot be had either.
bool outOfMemoryFor(QSize size)
{
    try {
        return QImage(size, QImage::Format_ARGB32).isNull();
    } catch (const std::bad_alloc &) {
        return true;
    }
}

// The memory the decodes running at once hold, within DecodeMemoryBudget.
class TDecodeMemory
{
public:
    static TDecodeMemory &instance()
    {
        static TDecodeMemory memory;
        return memory;
    }
    void acquire(qint64 bytes)
    {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [&] { return m_used + bytes <= DecodeMemoryBudget; });
        m_used += bytes;
    }
    void release(qint64 bytes)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_used -= bytes;
        }
        m_room.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_room;
    qint64 m_used = 0;
};

// A share of the decode budget, held while one decode runs.
class TDecodeLease
{
public:
    explicit TDecodeLease(qint64 bytes) : m_bytes(bytes) { TDecodeMemory::instance().acquire(m_bytes); }
    ~TDecodeLease() { TDecodeMemory::instance().release(m_bytes); }
    TDecodeLease(const TDecodeLease &) = delete;
    TDecodeLease &operator=(const TDecodeLease &) = delete;

private:
    const qint64 m_bytes;
};

qint64 allowanceFor(qint64 inputBytes)
{
    return std::min(DecodeMemoryBudget, std::max(FreeDecodeMemory, inputBytes * DecodeMemoryPerInputByte));
}

qint64 bitmapBytes(QSize size)
{
    return size.isValid() ? qint64(size.width()) * size.height() * 4 : 0;
}

int byteAt(const QByteArray &data, qsizetype at)
{
    return at < data.size() ? int(uchar(data[at])) : -1;
}

// Where the frame header (SOF) of a JPEG starts, walking the segments from the start of the file;
// -1 if it cannot be found. marker gets its marker byte.
qsizetype jpegFrameHeader(const QByteArray &data, int &marker)
{
    qsizetype at = 2;
    while (byteAt(data, at) == 0xFF) {
        marker = byteAt(data, at + 1);
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return at;
        const qsizetype length = byteAt(data, at + 2) * 256 + byteAt(data, at + 3);
        if (length < 2)
            return -1;
        at += 2 + length;
    }
    return -1;
}

// libjpeg keeps every coefficient of a progressive JPEG until its last scan, at full size whatever
// size it decodes to: 64 coefficients of two bytes per block of eight by eight samples of each
// component. 0 for a baseline JPEG (or bytes whose frame header cannot be found).
qint64 progressiveJpegBytes(const QByteArray &data)
{
    int marker = 0;
    const qsizetype frame = jpegFrameHeader(data, marker);
    if (frame < 0 || (marker != 0xC2 && marker != 0xC6 && marker != 0xCA && marker != 0xCE))
        return 0;
    const qint64 height = byteAt(data, frame + 5) * 256 + byteAt(data, frame + 6);
    const qint64 width = byteAt(data, frame + 7) * 256 + byteAt(data, frame + 8);
    const int components = std::max(0, byteAt(data, frame + 9));
    const auto sampling = [&](int c) { return std::max(0, byteAt(data, frame + 11 + 3 * c)); };
    int maxH = 1, maxV = 1;
    for (int c = 0; c < components; ++c) {
        maxH = std::max(maxH, sampling(c) >> 4);
        maxV = std::max(maxV, sampling(c) & 15);
    }
    qint64 bytes = 0;
    for (int c = 0; c < components; ++c) {
        const int h = std::max(1, sampling(c) >> 4), v = std::max(1, sampling(c) & 15);
        const qint64 blocksAcross = (width * h + 8 * maxH - 1) / (8 * maxH);
        const qint64 blocksDown = (height * v + 8 * maxV - 1) / (8 * maxV);
        bytes += blocksAcross * blocksDown * 128;
    }
    return bytes;
}

// What decoding the picture will hold at most, its result included.
qint64 workingSetOf(const QByteArray &format, const QByteArray &data, QSize stored, QSize decoded, bool inBands)
{
    if (inBands)
        return bitmapBytes(decoded) + qint64(stored.width()) * 16;
    if (format == "jpeg")
        return 2 * bitmapBytes(decoded) + progressiveJpegBytes(data);
    // The whole picture, and its conversion to 32 bits beside it.
    return 2 * bitmapBytes(stored) + bitmapBytes(decoded);
}

// The interlace method of a PNG's header (the byte after width, height, depth, colour type,
// compression and filter method). Adam7 passes need the whole picture at once.
bool interlacedPng(const QByteArray &data)
{
    constexpr qsizetype interlaceOffset = 28;
    return data.size() > interlaceOffset && data[interlaceOffset] != 0;
}

// The orientation a header asks for, applied to a picture decoded as stored.
QImage oriented(QImage image, QImageIOHandler::Transformations transformation)
{
    const bool mirror = transformation & QImageIOHandler::TransformationMirror;
    const bool flip = transformation & QImageIOHandler::TransformationFlip;
    if (mirror || flip)
        image = image.mirrored(mirror, flip);
    if (transformation & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

QImage withUniformFormat(QImage image)
{
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (image.format() != format)
        image.convertTo(format);
    return image;
}

QImage readPicture(QImageReader &reader, QSize expectedSize, int &status)
{
    QImage image;
    try {
        if (reader.read(&image)) {
            status = PictureOk;
            return image;
        }
        status = expectedSize.isValid() && outOfMemoryFor(expectedSize) ? PictureOutOfMemory
                                                                        : statusOf(reader.error());
    } catch (const std::bad_alloc &) {
        status = PictureOutOfMemory;
    }
    return QImage();
}

} // namespace

bool isAcceptedPictureFormat(const QByteArray &format)
{
    static const QByteArray accepted[] = {"jpeg", "png", "bmp", "gif", "tiff", "webp"};
    return std::find(std::begin(accepted), std::end(accepted), format) != std::end(accepted);
}

TDecodedPicture decodePicture(const QByteArray &data, TColourProfiles profiles, const TDecodeScale &scale)
{
    raiseAllocationLimitOnce();
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);

    TDecodedPicture result;
    const QByteArray format = reader.format();
    if (!isAcceptedPictureFormat(format)) {
        result.status = PictureInvalidParameter;
        return result;
    }
    QSize target;
    bool inBands = false;
    const QSize storedSize = reader.size();
    if (storedSize.isValid()) {
        if (qint64(storedSize.width()) * storedSize.height() > MaxDecodablePixels) {
            result.status = PictureInvalidParameter;
            return result;
        }
        // The header's size is as stored; the reader's scaled size is too, and it turns afterwards.
        const bool turns = reader.transformation() & QImageIOHandler::TransformationRotate90;
        result.fullSize = turns ? storedSize.transposed() : storedSize;
        target = scale ? scale(result.fullSize) : QSize();
        if (target.isValid() && target != result.fullSize)
            reader.setScaledSize(turns ? target.transposed() : target);
        const QSize scaled = reader.scaledSize();
        inBands = format == "png" && !interlacedPng(data) && scaled.isValid() &&
                  scaled.width() <= storedSize.width() && scaled.height() <= storedSize.height();
    } else if (!reader.canRead()) {
        result.status = statusOf(reader.error());
        return result;
    }

    const QSize expected = reader.scaledSize().isValid() ? reader.scaledSize() : storedSize;
    const qint64 workingSet = workingSetOf(format, data, storedSize, expected, inBands);
    if (workingSet > allowanceFor(data.size())) {
        result.status = PictureInvalidParameter;
        result.messages << QStringLiteral("decoding would take %1 MB, more than %2 bytes of %3 justify")
                               .arg(workingSet >> 20)
                               .arg(data.size())
                               .arg(QString::fromLatin1(format));
        return result;
    }
    const TDecodeLease lease(workingSet);
    QImage image;
    if (inBands) {
        TPngBands bands = decodePngInBands(data, expected);
        result.messages = bands.messages;
        if (bands.outcome == TPngBands::Damaged) {
            result.status = PictureInvalidParameter;
            return result;
        }
        image = oriented(std::move(bands.image), reader.transformation());
    }
    if (image.isNull())
        image = readPicture(reader, expected, result.status);
    if (result.status != PictureOk)
        return result;
    if (!result.fullSize.isValid())
        result.fullSize = image.size();
    image = withUniformFormat(std::move(image));
    if (profiles == TColourProfiles::Apply && image.colorSpace().isValid() &&
        image.colorSpace() != QColorSpace(QColorSpace::SRgb))
        image.convertToColorSpace(QColorSpace::SRgb);
    if (target.isValid() && image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    result.image = std::move(image);
    return result;
}

QByteArray pictureFormat(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader::imageFormat(&buffer);
}

bool encodesAsPng(const QImage &image)
{
    return image.hasAlphaChannel();
}

QByteArray encodePicture(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool png = encodesAsPng(image);
    QImageWriter writer(&buffer, png ? "png" : "jpeg");
    if (!png)
        writer.setQuality(90);
    writer.write(image);
    return bytes;
}

QSize reducedPictureSize(QSize size)
{
    const double pixels = double(size.width()) * size.height();
    if (pixels <= ReductionThresholdPixels)
        return QSize();
    const double factor = std::sqrt(pixels / double(ReductionTargetPixels));
    return QSize(int(std::nearbyint(size.width() / factor)), int(std::nearbyint(size.height() / factor)));
}

QSize thumbnailSize(QSize size, int longestSide)
{
    if (size.isEmpty())
        return QSize();
    const auto shorter = [longestSide](int side, int longer) {
        return std::max(1, int(std::nearbyint(double(side) * longestSide / longer)));
    };
    if (size.width() >= size.height())
        return QSize(longestSide, shorter(size.height(), size.width()));
    return QSize(shorter(size.width(), size.height()), longestSide);
}

QImage makeThumbnail(const QImage &picture, int longestSide)
{
    const QSize size = thumbnailSize(picture.size(), longestSide);
    if (size.isEmpty())
        return QImage();
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
