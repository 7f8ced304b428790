#pragma once

#include <functional>
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QStringList>

// Decoding and encoding of the pictures the program keeps, over Qt's image readers and writers.
// Every function here is reentrant: it may run on several threads at once on different data.

// The outcome of a decode, numbered as the picture store's diagnostics report it.
enum TPictureStatus : int {
    PictureOk = 0,
    PictureGenericError = 1,
    PictureInvalidParameter = 2, // not a picture, damaged, or refused for its size
    PictureOutOfMemory = 3,
    PictureReadError = 7,
};

// A picture whose header promises more pixels than this is refused before anything is allocated.
inline constexpr qint64 MaxDecodablePixels = 250'000'000;

// What decoding may hold beyond the input bytes. All decodes running at once share one budget and
// wait for room in it; a single decode may use more than the free allowance only in proportion to
// its input (a few kilobytes cannot justify a gigabyte, whatever their header claims). A picture
// that would need more is refused like a damaged one. PNG pictures decoded at a smaller size hold
// only their result and a few rows, whatever their size.
inline constexpr qint64 DecodeMemoryBudget = qint64(512) << 20;
inline constexpr qint64 FreeDecodeMemory = qint64(64) << 20;
inline constexpr qint64 DecodeMemoryPerInputByte = 256;

// The formats the program accepts as pictures, as Qt names them; any other image plugin Qt has
// installed is refused.
bool isAcceptedPictureFormat(const QByteArray &format);

enum class TColourProfiles { Apply, Ignore };

struct TDecodedPicture {
    QImage image; // Format_ARGB32 when the picture has alpha, Format_RGB32 otherwise; null on failure
    int status = PictureOk;
    QSize fullSize; // upright size the header promised, before any scaling; invalid if unreadable
    QStringList messages; // what the decoder had to say about damage, for the caller to report
    // The file is cut short or its data corrupt (JPEG, GIF) and the decoder filled in what was
    // missing; messages say what it found.
    bool madeUpForDamage = false;
};

// Maps the upright size of a picture onto the upright size to decode it at (an invalid size keeps it).
using TDecodeScale = std::function<QSize(QSize)>;

// Decodes a picture upright (EXIF orientation applied). With Apply, an embedded colour profile is
// converted to sRGB. With a scale, formats that can (JPEG) decode straight at a smaller size and
// the result is then smoothed to the exact size asked for.
TDecodedPicture decodePicture(const QByteArray &data, TColourProfiles profiles,
                              const TDecodeScale &scale = {});

// While it lives, what Qt's image plugins say on this thread (libpng's and libjpeg's warnings and
// errors come through Qt's warning output) is appended to the list instead of reaching stderr.
// Other threads and messages of other kinds still go to the previous message handler.
class TDecoderMessages
{
public:
    explicit TDecoderMessages(QStringList &messages);
    ~TDecoderMessages();
    TDecoderMessages(const TDecoderMessages &) = delete;
    TDecoderMessages &operator=(const TDecoderMessages &) = delete;

private:
    QStringList *m_outer;
};

// The image format of the bytes as Qt names it ("jpeg", "png", ...), empty if not a picture.
QByteArray pictureFormat(const QByteArray &data);

// The upright size (EXIF orientation applied) a picture's header promises, read without decoding;
// invalid when the format is not accepted, the header is unreadable or the size is refused.
QSize pictureHeaderSize(const QByteArray &data);

// The size of a JPEG that a PDF reader shows as it stands and that decodes here to the same
// pixels: three colour components, no colour profile but sRGB, no EXIF turn. An invalid size for
// any other picture.
QSize plainJpegSize(const QByteArray &data);

// A baseline JPEG (4:2:0) of a Format_RGB32 or Format_ARGB32 picture at the quality, its alpha
// ignored, encoded by libjpeg straight from the 32-bit pixels; empty for another format or when
// it cannot be encoded. The bytes go into room's allocation when that is large enough: a caller
// encoding many pictures hands back the arrays it is done with instead of having new memory
// touched for each.
QByteArray encodeJpeg(const QImage &picture, int quality, QByteArray room = QByteArray());

// The quality of the JPEGs the album keeps its pictures in.
constexpr int StoredJpegQuality = 90;

// PNG for pictures with an alpha channel, JPEG of StoredJpegQuality otherwise. An opaque 32-bit picture
// is encoded by libjpeg straight from its pixels, to the bytes Qt's JPEG writer gives.
QByteArray encodePicture(const QImage &image);
bool encodesAsPng(const QImage &image);
// The encoding of a picture turned from the encoded source: PNG when the source kept every pixel
// (PNG, BMP, GIF, TIFF, lossless WebP) or the picture has alpha, otherwise a JPEG of
// StoredJpegQuality that keeps the colour of every pixel instead of halving it, so that a turn
// does not blur the colours of small graphics.
QByteArray encodeTurnedPicture(const QImage &image, const QByteArray &source);

// The size above which a decoded picture is reduced by default, and the size it is reduced to (an
// invalid size when the picture is small enough). A larger threshold reduces to 2000 pixels below it.
inline constexpr qint64 ReductionThresholdPixels = 3'873'488;
inline constexpr qint64 ReductionTargetPixels = 3'871'488;
QSize reducedPictureSize(QSize size);
QSize reducedPictureSizeAbove(QSize size, qint64 threshold);

// The picture's size scaled so that its longer side is longestSide (small pictures grow).
QSize thumbnailSize(QSize size, int longestSide);
QImage makeThumbnail(const QImage &picture, int longestSide);
