/*
 * Decodes a PNG held in memory straight to a smaller bitmap, and strips text chunks from PNG bytes
 * before a decoder sees them. decodePngInBands points libpng at a MemorySource, caps chunk sizes
 * and picture sides, and reads the header with readHeader. It then streams every row through
 * readRows into a RowAverager, which sums each row into the result row it lands on and writes that
 * row out when the next one begins. A libpng error reaches collectError, which records the message
 * in TPngBands::messages and jumps back to the setjmp of readHeader or readRows, whichever is
 * running; that function returns false and the outcome stays Damaged.
 */
#include "pictures/PngBands.h"

#include <csetjmp>
#include <cstring>
#include <png.h>
#include <QColorSpace>
#include <QtEndian>
#include <vector>

namespace {

// Read position over the caller's bytes; position never passes size, because readFromMemory
// advances it only after checking the remaining length.
struct MemorySource {
    const png_byte *data;
    size_t size;
    size_t position;
};

void readFromMemory(png_structp png, png_bytep out, size_t length)
{
    auto *source = static_cast<MemorySource *>(png_get_io_ptr(png));
    // Written as size minus position so the test cannot wrap around. png_error does not return: it
    // ends in collectError's jump, so a short file stops decoding instead of reading past the
    // buffer.
    if (length > source->size - source->position)
        png_error(png, "the data end before the picture does");
    std::memcpy(out, source->data + source->position, length);
    source->position += length;
}

// libpng's messages go into the result, never to stderr.
void collectError(png_structp png, png_const_charp message)
{
    // The error pointer is the messages list given to png_create_read_struct. The jump has to
    // follow, because libpng must not go on after its error callback returns.
    static_cast<QStringList *>(png_get_error_ptr(png))->append(QString::fromUtf8(message));
    png_longjmp(png, 1);
}

void collectWarning(png_structp png, png_const_charp message)
{
    // Warnings are only recorded, and decoding continues.
    static_cast<QStringList *>(png_get_error_ptr(png))->append(QString::fromUtf8(message));
}

// The sums of the source pixels that fall on one row of the result. With alpha the colours are
// summed weighted by their alpha, so transparent pixels lend no colour to their neighbours.
class RowAverager
{
public:
    // Each source column is mapped once to the result column it falls on, and the per-column sums
    // and counts are sized by the result width.
    RowAverager(QSize source, QImage &result, bool alpha)
        : m_sourceHeight(source.height()), m_result(result), m_alpha(alpha),
          m_columnOf(size_t(source.width())), m_sums(size_t(result.width()) * 4),
          m_counts(size_t(result.width()))
    {
        // floor(x * result width / source width), taken in 64 bits: shrinking 1000 columns to 300
        // sends columns 0 to 3 to column 0 and column 999 to 299.
        for (int x = 0; x < source.width(); ++x)
            m_columnOf[size_t(x)] = int(qint64(x) * result.width() / source.width());
    }

    // Adds a source row of B, G, R, A bytes.
    void addRow(int y, const png_byte *pixels)
    {
        // Rows arrive in increasing y, so result rows only grow and a change of row means the
        // previous one is complete. With 10 source rows going into 3, rows 0-3 go to row 0, rows
        // 4-6 to row 1 and rows 7-9 to row 2.
        const int row = int(qint64(y) * m_result.height() / m_sourceHeight);
        if (row != m_row)
            flush();
        m_row = row;
        for (size_t x = 0; x < m_columnOf.size(); ++x, pixels += 4) {
            const size_t column = size_t(m_columnOf[x]);
            // Without alpha every pixel weighs 1. With alpha, colour is weighted by alpha while
            // alpha itself is summed plainly, so flush can take a plain mean of it.
            const quint64 weight = m_alpha ? pixels[3] : 1;
            quint64 *sum = &m_sums[column * 4];
            sum[0] += pixels[0] * weight;
            sum[1] += pixels[1] * weight;
            sum[2] += pixels[2] * weight;
            sum[3] += pixels[3];
            ++m_counts[column];
        }
    }

    void flush()
    {
        // Nothing has been added since the last flush, so there is nothing to write.
        if (m_row < 0)
            return;
        auto *out = reinterpret_cast<uchar *>(m_result.scanLine(m_row));
        for (size_t column = 0; column < m_counts.size(); ++column, out += 4) {
            // A column that received no pixel is divided by 1 instead of 0.
            const quint64 count = std::max<quint64>(m_counts[column], 1);
            const quint64 *sum = &m_sums[column * 4];
            // With alpha the colour is the alpha-weighted mean, rounded by adding half the
            // divisor. A red of 200 at alpha 255 and a red of 0 at alpha 0 give red 200 and alpha
            // (255 + 1) / 2 = 128. If every pixel is transparent, the colour is 0.
            const quint64 weight = m_alpha ? sum[3] : count;
            for (int channel = 0; channel < 3; ++channel)
                out[channel] = uchar(weight ? (sum[channel] + weight / 2) / weight : 0);
            // Without alpha the fourth byte is written as 0xFF.
            out[3] = m_alpha ? uchar((sum[3] + count / 2) / count) : 0xFF;
        }
        // Sums and counts are reset so the next result row starts from zero.
        std::fill(m_sums.begin(), m_sums.end(), 0);
        std::fill(m_counts.begin(), m_counts.end(), 0);
        m_row = -1;
    }

private:
    const int m_sourceHeight;
    QImage &m_result;
    const bool m_alpha;
    std::vector<int> m_columnOf;
    std::vector<quint64> m_sums;
    std::vector<quint32> m_counts;
    // -1 while no result row is pending.
    int m_row = -1;
};

// What readHeader learns. rowBytes is the row length after the conversions readHeader sets up, and
// decodePngInBands requires it to be four bytes per pixel.
struct Header {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool interlaced = false;
    bool alpha = false;
    size_t rowBytes = 0;
};

// Reads the header and sets up B, G, R, A rows of eight bits. No C++ object lives here: a
// libpng error jumps back to the setjmp.
bool readHeader(png_structp png, png_infop info, Header &header)
{
    // Each function that calls libpng sets its own jump point, so the jump always lands in a frame
    // that is still live; errors during the rows are caught by readRows' own setjmp.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &header.width, &header.height, &depth, &colour, &interlace, nullptr, nullptr);
    header.interlaced = interlace != PNG_INTERLACE_NONE;
    // Alpha counts as present for an alpha colour type or a tRNS chunk, since png_set_expand turns
    // tRNS into an alpha channel.
    header.alpha = (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    // Palette, low bit depths and tRNS are expanded, 16-bit samples are cut to 8, grey becomes
    // RGB, the order becomes B, G, R, and a 0xFF filler fills the fourth byte where there is no
    // alpha, so every pixel comes out as four bytes.
    png_set_expand(png);
    png_set_scale_16(png);
    if (!(colour & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Applies these transforms to info, so png_get_rowbytes reports the converted row.
    png_read_update_info(png, info);
    header.rowBytes = png_get_rowbytes(png, info);
    return true;
}

// Reads every row in order. An error jumps back here and returns false with the averager partly
// filled, and the caller then discards the image.
bool readRows(png_structp png, png_bytep row, png_uint_32 height, RowAverager &averager)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, row, nullptr);
        averager.addRow(int(y), row);
    }
    return true;
}

QColorSpace colourSpaceOf(png_structp png, png_infop info)
{
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    // An embedded ICC profile takes precedence.
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length))
        return QColorSpace::fromIccProfile(
            QByteArray(reinterpret_cast<const char *>(profile), qsizetype(length)));
    double gamma = 0;
    // gAMA stores the file gamma, so the transfer uses its inverse: 0.45455 gives about 2.2. It is
    // ignored when an sRGB chunk is present.
    if (!png_get_valid(png, info, PNG_INFO_sRGB) && png_get_gAMA(png, info, &gamma) && gamma > 0)
        return QColorSpace(QColorSpace::Primaries::SRgb, float(1.0 / gamma));
    // A default-constructed colour space when neither chunk applies.
    return QColorSpace();
}

void LimitChunks(png_structp png)
{
    // libpng takes the memory for a chunk by the length the chunk claims, before it reads it.
    constexpr png_alloc_size_t largestChunk = 16 * 1024 * 1024; // room for a large colour profile
    // png_read_info rejects a width or height above 2^20, which also keeps both within int for the
    // casts in decodePngInBands.
    constexpr png_uint_32 largestSide = 1 << 20;
    png_set_chunk_malloc_max(png, largestChunk);
    png_set_user_limits(png, largestSide, largestSide);
    // At most 128 ancillary chunks are kept in memory.
    png_set_chunk_cache_max(png, 128);
    // Nothing here shows a PNG's words.
    static const png_byte text[] = {'t', 'E', 'X', 't', '\0', 'z', 'T', 'X', 't', '\0', 'i', 'T', 'X', 't', '\0'};
    // Asks libpng to drop these three chunk types while reading.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, text, 3);
}

} // namespace

QByteArray WithoutTextChunks(const QByteArray &data)
{
    // The eight-byte PNG signature. Data that do not start with it are returned unchanged.
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (!data.startsWith(signature))
        return data;
    constexpr qsizetype frame = 12; // length, type and checksum around a chunk's data
    std::vector<std::pair<qsizetype, qsizetype>> kept; // offset and size of each chunk kept
    bool dropped = false;
    bool cut = false;
    qsizetype at = signature.size();
    // Walks the chunks while a whole frame remains: a big-endian length, then the type, then the
    // data and checksum. A trailing piece shorter than 12 bytes ends the walk.
    while (at + frame <= data.size()) {
        const quint32 length = qFromBigEndian<quint32>(data.constData() + at);
        // Compared in 64 bits against what follows the frame: a chunk that claims 100 data bytes
        // with only 50 left is cut.
        if (length > quint64(data.size() - at - frame)) {
            dropped = cut = true; // a chunk that claims more than there is, and all behind it
            break;
        }
        const QByteArrayView type(data.constData() + at + 4, 4);
        const bool text = type == "tEXt" || type == "zTXt" || type == "iTXt";
        dropped = dropped || text;
        if (!text)
            kept.emplace_back(at, frame + qsizetype(length));
        at += frame + qsizetype(length);
        // Stops at IEND. When the data are rebuilt, bytes after it are not copied.
        if (type == "IEND")
            break;
    }
    // When nothing was dropped, the input comes back whole, including any trailing bytes.
    if (!dropped)
        return data;
    QByteArray result = signature;
    for (const auto &[offset, size] : kept)
        result.append(data.constData() + offset, size);
    if (cut) // the end, so that a decoder reads no further
        result.append(QByteArray("\0\0\0\0IEND\xAE\x42\x60\x82", 12));
    return result;
}

TPngBands decodePngInBands(const QByteArray &data, QSize size)
{
    TPngBands result;
    // The result's messages list serves as the error pointer, so everything libpng reports ends up
    // there.
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &result.messages, collectError, collectWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // If either struct cannot be created, the result stays Damaged with no messages.
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return result;
    }
    MemorySource source{reinterpret_cast<const png_byte *>(data.constData()), size_t(data.size()), 0};
    png_set_read_fn(png, &source, readFromMemory);
    // The limits have to be in place before readHeader reads any chunk.
    LimitChunks(png);

    Header header;
    if (readHeader(png, info, header)) {
        // Interlaced pictures are reported as such and their rows are left unread.
        if (header.interlaced) {
            result.outcome = TPngBands::Interlaced;
        } else if (header.rowBytes == size_t(header.width) * 4 && !size.isEmpty() &&
                   size.width() <= qint64(header.width) && size.height() <= qint64(header.height)) {
            // Decoding happens only when conversion gave four bytes per pixel and the requested
            // size is non-empty and no larger than the picture in either side; otherwise the
            // outcome stays Damaged.
            QImage image(size, header.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            std::vector<png_byte> row(header.rowBytes);
            // A null image means the allocation failed, and the outcome stays Damaged.
            if (!image.isNull()) {
                RowAverager averager(QSize(int(header.width), int(header.height)), image, header.alpha);
                if (readRows(png, row.data(), header.height, averager)) {
                    // The last result row is written only by this flush.
                    averager.flush();
                    image.setColorSpace(colourSpaceOf(png, info));
                    result.image = std::move(image);
                    result.outcome = TPngBands::Decoded;
                }
            }
        }
    }
    // Frees both structs on every path once they exist.
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
}
