#include "pictures/PictureCodec.h"

#include "pictures/PictureTurn.h"
#include "pictures/PngBands.h"

#include <cmath>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>
#include <mutex>
#include <memory>
#include <new>
#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>

#include <jpeglib.h>
#include <lcms2.h>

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

thread_local QStringList *t_decoderMessages = nullptr;
QtMessageHandler g_otherMessages = nullptr;

void collectDecoderMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (t_decoderMessages && type != QtFatalMsg)
        t_decoderMessages->append(message);
    else
        g_otherMessages(type, context, message);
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

struct TJpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void leaveJpeg(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<TJpegError *>(info->err)->jump, 1);
}

void keepJpegQuiet(j_common_ptr)
{
}

// libjpeg's errors for one decode or encode: a fault jumps back out of the step, messages stay unsaid.
jpeg_error_mgr *quietJpegErrors(TJpegError &error)
{
    jpeg_error_mgr *manager = jpeg_std_error(&error.manager);
    manager->error_exit = leaveJpeg;
    manager->output_message = keepJpegQuiet;
    return manager;
}

// What the header of a JPEG says, as libjpeg itself reads it. libjpeg keeps every coefficient of
// a JPEG of several scans (progressive ones above all) until its last scan, at full size whatever
// size it decodes to: 64 coefficients of two bytes per block of eight by eight samples of each
// component; multiScanBytes is 0 for a JPEG of one scan or bytes libjpeg cannot read.
struct TJpegHeaderFacts {
    qint64 multiScanBytes = 0;
    bool cmyk = false;
};

TJpegHeaderFacts jpegHeaderFacts(const QByteArray &data)
{
    jpeg_decompress_struct info{};
    TJpegError error{};
    info.err = quietJpegErrors(error);
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(data.constData()), (unsigned long)data.size());
    jpeg_read_header(&info, TRUE);
    TJpegHeaderFacts facts;
    facts.cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    if (jpeg_has_multiple_scans(&info)) {
        for (int c = 0; c < info.num_components; ++c) {
            const jpeg_component_info &component = info.comp_info[c];
            const qint64 across = (qint64(component.width_in_blocks) + component.h_samp_factor - 1) /
                                  component.h_samp_factor * component.h_samp_factor;
            const qint64 down = (qint64(component.height_in_blocks) + component.v_samp_factor - 1) /
                                component.v_samp_factor * component.v_samp_factor;
            facts.multiScanBytes += across * down * 128;
        }
    }
    jpeg_destroy_decompress(&info);
    return facts;
}

// Text of a JPEG comment as Qt's reader names it: "Key: value", or all of it a description.
std::pair<QString, QString> commentText(const jpeg_saved_marker_ptr marker)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(marker->data), int(marker->data_length));
    const qsizetype colon = text.indexOf(QLatin1String(": "));
    if (colon == -1 || text.indexOf(QLatin1Char(' ')) < colon)
        return {QStringLiteral("Description"), text};
    return {text.left(colon), text.mid(colon + 2)};
}

// What the JFIF header says of the resolution, as Qt's reader sets it.
void setDensity(QImage &image, const jpeg_decompress_struct &info)
{
    const double perUnit = info.density_unit == 1 ? 100. / 2.54 : info.density_unit == 2 ? 100. : 0;
    if (perUnit == 0)
        return;
    image.setDotsPerMeterX(int(perUnit * info.X_density));
    image.setDotsPerMeterY(int(perUnit * info.Y_density));
}

// Steps of libjpeg that may jump out; they must hold no objects with destructors.
template <typename Step> bool jpegStep(TJpegError &error, Step step)
{
    if (setjmp(error.jump))
        return false;
    step();
    return true;
}

// The embedded colour profile of a JPEG whose header was read; empty when it has none.
QByteArray jpegProfile(jpeg_decompress_struct &info)
{
    JOCTET *profile = nullptr;
    unsigned int profileLength = 0;
    if (!jpeg_read_icc_profile(&info, &profile, &profileLength))
        return QByteArray();
    QByteArray bytes(reinterpret_cast<const char *>(profile), qsizetype(profileLength));
    std::free(profile);
    return bytes;
}

// lcms2's conversion of a CMYK picture through its profile to sRGB, from libjpeg's four bytes a
// pixel into the layout of Format_RGB32; null when the profile is no CMYK profile lcms2 can apply.
// Adobe's CMYK JPEGs store their inks inverted.
struct TCmykTransform {
    explicit TCmykTransform(const QByteArray &profile, bool inverted)
    {
        cmsHPROFILE cmyk = cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
        if (!cmyk)
            return;
        if (cmsGetColorSpace(cmyk) == cmsSigCmykData) {
            cmsHPROFILE srgb = cmsCreate_sRGBProfile();
            transform = cmsCreateTransform(cmyk, inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, srgb, TYPE_BGRA_8,
                                           INTENT_PERCEPTUAL, 0);
            cmsCloseProfile(srgb);
        }
        cmsCloseProfile(cmyk);
    }
    ~TCmykTransform()
    {
        if (transform)
            cmsDeleteTransform(transform);
    }
    TCmykTransform(const TCmykTransform &) = delete;
    TCmykTransform &operator=(const TCmykTransform &) = delete;

    // Converts the row of width CMYK pixels in place into opaque 32-bit pixels.
    void convertRow(uchar *row, int width) const
    {
        cmsDoTransform(transform, row, row, cmsUInt32Number(width));
        auto *pixels = reinterpret_cast<quint32 *>(row);
        for (int x = 0; x < width; ++x)
            pixels[x] |= 0xFF000000;
    }

    cmsHTRANSFORM transform = nullptr;
};

// A JPEG of colour or grey decoded by libjpeg-turbo straight into the 32-bit layout of
// Format_RGB32, with what Qt's reader attaches: colour profile, resolution, comments. A CMYK JPEG
// with a colour profile is converted through it to sRGB here, as Qt's colour spaces know no CMYK;
// one whose profile cannot be applied is refused rather than shown in wrong colours. As stored
// (no EXIF turn). Sets the result's status and whether libjpeg made up for damage. CMYK without
// a profile is left to Qt's reader: handled is then false.
QImage decodeJpegDirect(const QByteArray &data, TDecodedPicture &result, bool &handled)
{
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "Format_RGB32 is B, G, R, A in memory");
    jpeg_decompress_struct info{};
    TJpegError error{};
    info.err = quietJpegErrors(error);
    jpeg_create_decompress(&info);
    handled = false;
    result.status = PictureInvalidParameter;
    QImage image;
    bool ok = jpegStep(error, [&] {
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(data.constData()), (unsigned long)data.size());
        jpeg_save_markers(&info, JPEG_COM, 0xFFFF);
        jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
        jpeg_read_header(&info, TRUE);
    });
    const QByteArray profile = ok ? jpegProfile(info) : QByteArray();
    const bool cmyk = ok && (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK);
    const bool colourModel = ok && (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB ||
                                    info.jpeg_color_space == JCS_GRAYSCALE || (cmyk && !profile.isEmpty()));
    std::unique_ptr<TCmykTransform> inks;
    if (colourModel && cmyk) {
        inks = std::make_unique<TCmykTransform>(profile, info.saw_Adobe_marker);
        if (!inks->transform) {
            result.messages << QStringLiteral("the colour profile of the CMYK picture cannot be applied");
            ok = false;
        }
    }
    if (colourModel) {
        handled = true;
        ok = ok && jpegStep(error, [&] {
            info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
            jpeg_start_decompress(&info);
        });
    }
    if (colourModel && ok) {
        try {
            image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
        } catch (const std::bad_alloc &) {
        }
        if (image.isNull())
            result.status = PictureOutOfMemory;
        ok = !image.isNull() && jpegStep(error, [&] {
            while (info.output_scanline < info.output_height) {
                JSAMPROW row = image.scanLine(int(info.output_scanline));
                jpeg_read_scanlines(&info, &row, 1);
            }
        });
    }
    if (colourModel && ok) {
        result.status = PictureOk;
        result.madeUpForDamage = error.manager.num_warnings > 0;
        if (result.madeUpForDamage) {
            char message[JMSG_LENGTH_MAX] = {};
            error.manager.format_message(reinterpret_cast<j_common_ptr>(&info), message);
            result.messages << QString::fromLatin1(message);
        }
        setDensity(image, info);
        if (inks) {
            for (int y = 0; y < image.height(); ++y)
                inks->convertRow(image.scanLine(y), image.width());
        } else if (!profile.isEmpty()) {
            if (const QColorSpace space = QColorSpace::fromIccProfile(profile); space.isValid())
                image.setColorSpace(space);
        }
        for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
            if (marker->marker == JPEG_COM) {
                const auto [key, value] = commentText(marker);
                image.setText(key, value);
            }
        }
    }
    jpeg_destroy_decompress(&info);
    return ok ? image : QImage();
}

// What decoding the picture will hold at most, its result included.
// The logical screen a GIF's header gives. Qt's reader paints the picture into a canvas of that
// size, which may be far larger than the picture itself.
QSize gifScreenSize(const QByteArray &data)
{
    if (data.size() < 10)
        return QSize();
    const auto word = [&data](qsizetype at) { return uchar(data[at]) | uchar(data[at + 1]) << 8; };
    return QSize(word(6), word(8));
}

qint64 workingSetOf(const QByteArray &format, const QByteArray &data, QSize stored, QSize decoded, bool inBands)
{
    if (format == "gif")
        stored = stored.expandedTo(gifScreenSize(data));
    if (inBands)
        return bitmapBytes(decoded) + qint64(stored.width()) * 16;
    if (format == "jpeg")
        return 2 * bitmapBytes(decoded) + jpegHeaderFacts(data).multiScanBytes;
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

// Whether a GIF ends before its trailer: the blocks are walked by their lengths, and bytes that
// end inside a block or before the trailer mean the file was cut short. Qt's reader shows what it
// decoded of such a file without a word.
bool gifCutShort(const QByteArray &data)
{
    const auto byteAt = [&data](qsizetype at) { return at < data.size() ? uchar(data[at]) : -1; };
    const auto colourTableBytes = [](int flags) { return flags & 0x80 ? 3 * (2 << (flags & 7)) : 0; };
    // Sub-blocks: a length byte and that many bytes, up to a length of zero.
    const auto skipSubBlocks = [&](qsizetype at) {
        while (at < data.size() && byteAt(at) != 0)
            at += 1 + byteAt(at);
        return at + 1;
    };
    constexpr qsizetype screenDescriptorEnd = 13;
    qsizetype at = screenDescriptorEnd + colourTableBytes(byteAt(10));
    while (at < data.size()) {
        switch (byteAt(at)) {
        case 0x3B: // trailer
            return false;
        case 0x21: // extension: label, sub-blocks
            at = skipSubBlocks(at + 2);
            break;
        case 0x2C: // image: descriptor, colour table, code size, sub-blocks
            at = skipSubBlocks(at + 10 + colourTableBytes(byteAt(at + 9)) + 1);
            break;
        default: // not a block: damage of another kind, left to the decoder
            return false;
        }
    }
    return true;
}

// The orientation a header asks for, applied to a picture decoded as stored. Qt's turn forgets
// the colour profile; the turned picture keeps it, so that it is still converted to sRGB.
QImage oriented(QImage image, QImageIOHandler::Transformations transformation)
{
    const bool mirror = transformation & QImageIOHandler::TransformationMirror;
    const bool flip = transformation & QImageIOHandler::TransformationFlip;
    if (mirror || flip)
        image = image.mirrored(mirror, flip);
    if (transformation & QImageIOHandler::TransformationRotate90) {
        const QColorSpace profile = image.colorSpace();
        image = turnedPicture(image, 90);
        image.setColorSpace(profile);
    }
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

TDecoderMessages::TDecoderMessages(QStringList &messages) : m_outer(t_decoderMessages)
{
    static const bool installed = [] {
        g_otherMessages = qInstallMessageHandler(collectDecoderMessage);
        return true;
    }();
    Q_UNUSED(installed);
    t_decoderMessages = &messages;
}

TDecoderMessages::~TDecoderMessages()
{
    t_decoderMessages = m_outer;
}

bool isAcceptedPictureFormat(const QByteArray &format)
{
    static const QByteArray accepted[] = {"jpeg", "png", "bmp", "gif", "tiff", "webp"};
    return std::find(std::begin(accepted), std::end(accepted), format) != std::end(accepted);
}

TDecodedPicture decodePicture(const QByteArray &stored, TColourProfiles profiles, const TDecodeScale &scale)
{
    raiseAllocationLimitOnce();
    const QByteArray data = WithoutTextChunks(stored);
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    // The reader's own turning forgets the colour profile: the picture is turned here instead.
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);

    TDecodedPicture result;
    const TDecoderMessages decoderMessages(result.messages);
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
        // PNG goes through our own libpng reader, also at full size: Qt's lets libpng print its
        // errors on stderr, ours keeps them for the caller to report.
        const QSize scaled = reader.scaledSize();
        inBands = format == "png" && !interlacedPng(data) &&
                  (!scaled.isValid() || (scaled.width() <= storedSize.width() && scaled.height() <= storedSize.height()));
    } else if (!reader.canRead()) {
        result.status = statusOf(reader.error());
        return result;
    }

    // Our own JPEG decoder decodes at full size; it takes every JPEG not to be scaled, and CMYK
    // ones, which only it converts through their profiles, at any size.
    const bool directJpeg = format == "jpeg" && (!reader.scaledSize().isValid() || jpegHeaderFacts(data).cmyk);
    const QSize expected = reader.scaledSize().isValid() && !directJpeg ? reader.scaledSize() : storedSize;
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
        result.messages += bands.messages;
        if (bands.outcome == TPngBands::Damaged) {
            result.status = PictureInvalidParameter;
            return result;
        }
        image = oriented(std::move(bands.image), reader.transformation());
    }
    if (image.isNull() && directJpeg) {
        bool handled = false;
        image = decodeJpegDirect(data, result, handled);
        if (!handled)
            result.status = PictureOk;
        else if (result.status == PictureOk)
            image = oriented(std::move(image), reader.transformation());
        else
            return result;
    }
    if (image.isNull()) {
        image = readPicture(reader, expected, result.status);
        if (result.status == PictureOk)
            image = oriented(std::move(image), reader.transformation());
    }
    if (result.status != PictureOk)
        return result;
    if (format == "gif" && gifCutShort(data)) {
        result.madeUpForDamage = true;
        result.messages << QStringLiteral("the GIF ends before its pictures are complete");
    }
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

QSize pictureHeaderSize(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(WithoutTextChunks(data));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize stored = reader.size();
    if (!isAcceptedPictureFormat(reader.format()) || !stored.isValid() || stored.isEmpty() ||
        qint64(stored.width()) * stored.height() > MaxDecodablePixels)
        return QSize();
    return reader.transformation() & QImageIOHandler::TransformationRotate90 ? stored.transposed() : stored;
}

bool encodesAsPng(const QImage &image)
{
    return image.hasAlphaChannel();
}

QSize reducedPictureSize(QSize size)
{
    return reducedPictureSizeAbove(size, ReductionThresholdPixels);
}

QSize reducedPictureSizeAbove(QSize size, qint64 threshold)
{
    const double pixels = double(size.width()) * size.height();
    if (pixels <= threshold)
        return QSize();
    const qint64 target = threshold - (ReductionThresholdPixels - ReductionTargetPixels);
    const double factor = std::sqrt(pixels / double(target));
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

QSize plainJpegSize(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    if (!reader.canRead() || reader.transformation() != QImageIOHandler::TransformationNone)
        return QSize();
    jpeg_decompress_struct info{};
    TJpegError error{};
    info.err = quietJpegErrors(error);
    jpeg_create_decompress(&info);
    const bool read = jpegStep(error, [&] {
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(data.constData()), (unsigned long)data.size());
        jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
        jpeg_read_header(&info, TRUE);
    });
    bool plain = read && info.num_components == 3 &&
                 (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB);
    JOCTET *profile = nullptr;
    unsigned int profileLength = 0;
    if (plain && jpeg_read_icc_profile(&info, &profile, &profileLength)) {
        const QByteArray icc(reinterpret_cast<const char *>(profile), qsizetype(profileLength));
        plain = QColorSpace::fromIccProfile(icc) == QColorSpace(QColorSpace::SRgb);
        std::free(profile);
    }
    const QSize size(int(info.image_width), int(info.image_height));
    jpeg_destroy_decompress(&info);
    return plain ? size : QSize();
}

namespace {

constexpr qsizetype kLeastJpegBuffer = 64 * 1024;

// libjpeg's output written straight into a byte array that doubles whenever it is full.
struct TArrayDestination : jpeg_destination_mgr {
    // The bytes go into room's allocation when it is large enough and no other array shares it.
    TArrayDestination(qsizetype size, QByteArray room)
        : Bytes(room.isDetached() && room.capacity() >= size ? std::move(room) : QByteArray(size, Qt::Uninitialized))
    {
        Bytes.resize(size);
        init_destination = [](j_compress_ptr info) {
            auto *self = static_cast<TArrayDestination *>(info->dest);
            self->next_output_byte = reinterpret_cast<JOCTET *>(self->Bytes.data());
            self->free_in_buffer = size_t(self->Bytes.size());
        };
        empty_output_buffer = [](j_compress_ptr info) -> boolean {
            auto *self = static_cast<TArrayDestination *>(info->dest);
            const qsizetype full = self->Bytes.size();
            self->Bytes.resize(2 * full);
            self->next_output_byte = reinterpret_cast<JOCTET *>(self->Bytes.data()) + full;
            self->free_in_buffer = size_t(self->Bytes.size() - full);
            return TRUE;
        };
        term_destination = [](j_compress_ptr info) {
            auto *self = static_cast<TArrayDestination *>(info->dest);
            self->Bytes.truncate(self->Bytes.size() - qsizetype(self->free_in_buffer));
        };
    }
    QByteArray Bytes;
};

// What a JPEG says beside its pixels: nothing, or what Qt's JPEG writer writes: the resolution,
// the texts as comments ("Key: value", sorted by key) and the colour profile.
enum class TJpegHeader { Plain, AsQtWrites };

// The resolution as Qt's writer gives it: in dots per inch or per centimetre, whichever whole
// numbers come closer.
void setQtDensity(jpeg_compress_struct &info, const QImage &picture)
{
    const auto offWhole = [](double value) { return std::abs(value - qRound(value)); };
    const int x = picture.dotsPerMeterX();
    const int y = picture.dotsPerMeterY();
    const double offInches = offWhole(x * 2.54 / 100.) + offWhole(y * 2.54 / 100.);
    const double offCentimetres = (offWhole(x / 100.) + offWhole(y / 100.)) * 2.54;
    if (offInches < offCentimetres) {
        info.density_unit = 1;
        info.X_density = UINT16(qRound(x * 2.54 / 100.));
        info.Y_density = UINT16(qRound(y * 2.54 / 100.));
    } else {
        info.density_unit = 2;
        info.X_density = UINT16((x + 50) / 100);
        info.Y_density = UINT16((y + 50) / 100);
    }
}

void writeQtHeader(jpeg_compress_struct &info, const QImage &picture)
{
    for (const QString &key : picture.textKeys()) {
        if (key.isEmpty())
            continue;
        const QByteArray comment = (key + QLatin1String(": ") + picture.text(key)).toUtf8().left(65530);
        jpeg_write_marker(&info, JPEG_COM, reinterpret_cast<const JOCTET *>(comment.constData()),
                          unsigned(comment.size()));
    }
    const QByteArray profile = picture.colorSpace().iccProfile();
    if (!profile.isEmpty())
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET *>(profile.constData()), unsigned(profile.size()));
}

// Whether the colour (chroma) is kept at every pixel or halved both ways, as JPEGs usually do.
enum class TChroma { Halved, Full };

QByteArray encodeJpegWith(const QImage &picture, int quality, TJpegHeader header, QByteArray room = QByteArray(),
                          TChroma chroma = TChroma::Halved)
{
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "Format_RGB32 is B, G, R, A in memory");
    if ((picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32) || picture.isNull())
        return QByteArray();
    std::vector<JSAMPROW> rows(size_t(picture.height()));
    for (int y = 0; y < picture.height(); ++y)
        rows[size_t(y)] = const_cast<JSAMPROW>(picture.constScanLine(y));
    jpeg_compress_struct info{};
    TJpegError error{};
    info.err = quietJpegErrors(error);
    jpeg_create_compress(&info);
    // Half a byte a pixel holds a photo at high quality; the array grows should it need more.
    TArrayDestination destination(qsizetype(picture.width()) * picture.height() / 2 + kLeastJpegBuffer,
                                  std::move(room));
    const bool encoded = jpegStep(error, [&] {
        info.dest = &destination;
        info.image_width = JDIMENSION(picture.width());
        info.image_height = JDIMENSION(picture.height());
        info.input_components = 4;
        info.in_color_space = JCS_EXT_BGRX;
        jpeg_set_defaults(&info);
        if (header == TJpegHeader::AsQtWrites)
            setQtDensity(info, picture);
        jpeg_set_quality(&info, quality, TRUE);
        if (chroma == TChroma::Full) {
            for (int c = 0; c < info.num_components; ++c)
                info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
        }
        jpeg_start_compress(&info, TRUE);
        if (header == TJpegHeader::AsQtWrites)
            writeQtHeader(info, picture);
        while (info.next_scanline < info.image_height)
            jpeg_write_scanlines(&info, rows.data() + info.next_scanline,
                                 info.image_height - info.next_scanline);
        jpeg_finish_compress(&info);
    });
    jpeg_destroy_compress(&info);
    return encoded ? destination.Bytes : QByteArray();
}

} // namespace

QByteArray encodeJpeg(const QImage &picture, int quality, QByteArray room)
{
    return encodeJpegWith(picture, quality, TJpegHeader::Plain, std::move(room));
}

namespace {

QByteArray storedJpeg(const QImage &image, TChroma chroma)
{
    QByteArray bytes = encodeJpegWith(image, StoredJpegQuality, TJpegHeader::AsQtWrites, QByteArray(), chroma);
    bytes.squeeze(); // kept for long: without the room the encoder reserved
    return bytes;
}

QByteArray encodeWithQt(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (QByteArrayView(format) == "jpeg")
        writer.setQuality(StoredJpegQuality);
    writer.write(image);
    return bytes;
}

// Formats that keep every pixel as it was given: a WebP does so in its VP8L form.
bool isLosslessPicture(const QByteArray &data)
{
    const QByteArray format = pictureFormat(data);
    return format == "png" || format == "bmp" || format == "gif" || format == "tiff" ||
           (format == "webp" && data.mid(12, 4) == "VP8L");
}

} // namespace

QByteArray encodePicture(const QImage &image)
{
    if (image.format() == QImage::Format_RGB32)
        return storedJpeg(image, TChroma::Halved);
    return encodeWithQt(image, encodesAsPng(image) ? "png" : "jpeg");
}

QByteArray encodeTurnedPicture(const QImage &image, const QByteArray &source)
{
    if (encodesAsPng(image) || isLosslessPicture(source))
        return encodeWithQt(image, "png");
    return storedJpeg(image.convertToFormat(QImage::Format_RGB32), TChroma::Full);
}
