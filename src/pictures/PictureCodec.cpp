#include "pictures/PictureCodec.h"

#include <cmath>
#include <new>
#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>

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

TDecodedPicture decodePicture(const QByteArray &data, TColourProfiles profiles, const TDecodeScale &scale)
{
    raiseAllocationLimitOnce();
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);

    TDecodedPicture result;
    QSize target;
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
    } else if (!reader.canRead()) {
        result.status = statusOf(reader.error());
        return result;
    }

    const QSize expected = reader.scaledSize().isValid() ? reader.scaledSize() : storedSize;
    QImage image = readPicture(reader, expected, result.status);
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
