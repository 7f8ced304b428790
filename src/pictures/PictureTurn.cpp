#include "pictures/PictureTurn.h"

#include <algorithm>
#include <QTransform>

namespace {

// Pixels a side of the square tiles the result is written in: a tile of the result and the one of
// the picture it comes from, 16 KiB each, stay in the caches nearest the core while it is written
// (64 measured fastest against 16 and 32 for a photo of 3.9 megapixels).
constexpr int TileSide = 64;
// Pixels a side of the blocks inside a tile: four runs of four pixels are read from the picture's
// rows and written as four runs along the result's rows, instead of one pixel from each row.
constexpr int BlockSide = 4;

// A bitmap of 32-bit pixels seen as rows.
template <typename Pixel> struct TRows {
    Pixel *first;
    qsizetype stride; // pixels from one row to the next
    Pixel *row(int y) const { return first + y * stride; }
};

// A quarter turn, Step +1 clockwise, -1 the other way: the pixel (x, y) of the result is the
// picture's pixel (column(y), row(x)), with columns taken in the direction Step and rows against it.
template <int Step> struct TQuarterTurn {
    int firstColumn;
    int firstRow;
    int column(int y) const { return firstColumn + Step * y; }
    int row(int x) const { return firstRow - Step * x; }
};

template <int Step>
void turnBlock(const TRows<const quint32> &picture, const TRows<quint32> &result, const TQuarterTurn<Step> &turn,
               int x, int y)
{
    quint32 block[BlockSide][BlockSide];
    for (int i = 0; i < BlockSide; ++i) {
        const quint32 *row = picture.row(turn.row(x + i));
        for (int k = 0; k < BlockSide; ++k)
            block[k][i] = row[turn.column(y + k)];
    }
    for (int k = 0; k < BlockSide; ++k)
        std::copy_n(block[k], BlockSide, result.row(y + k) + x);
}

template <int Step>
void turnPixels(const TRows<const quint32> &picture, const TRows<quint32> &result, const TQuarterTurn<Step> &turn,
                QRect area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            result.row(y)[x] = picture.row(turn.row(x))[turn.column(y)];
    }
}

// The result, of size, tile by tile, in blocks where whole ones fit and pixel by pixel at the edges.
template <int Step>
void turnByTiles(const TRows<const quint32> &picture, const TRows<quint32> &result, QSize size,
                 const TQuarterTurn<Step> &turn)
{
    for (int top = 0; top < size.height(); top += TileSide) {
        const int bottom = std::min(size.height(), top + TileSide);
        const int blocksBottom = top + (bottom - top) / BlockSide * BlockSide;
        for (int left = 0; left < size.width(); left += TileSide) {
            const int right = std::min(size.width(), left + TileSide);
            const int blocksRight = left + (right - left) / BlockSide * BlockSide;
            for (int y = top; y < blocksBottom; y += BlockSide) {
                for (int x = left; x < blocksRight; x += BlockSide)
                    turnBlock(picture, result, turn, x, y);
            }
            turnPixels(picture, result, turn, QRect(QPoint(blocksRight, top), QPoint(right - 1, bottom - 1)));
            turnPixels(picture, result, turn, QRect(QPoint(left, blocksBottom), QPoint(blocksRight - 1, bottom - 1)));
        }
    }
}

void turnHalf(const TRows<const quint32> &picture, const TRows<quint32> &result, QSize size)
{
    for (int y = 0; y < size.height(); ++y) {
        const quint32 *row = picture.row(size.height() - 1 - y);
        std::reverse_copy(row, row + size.width(), result.row(y));
    }
}

QImage turnedHere(const QImage &picture, int clockwise)
{
    const QSize size = clockwise == 180 ? picture.size() : picture.size().transposed();
    QImage result(size, picture.format());
    if (result.isNull())
        return result;
    result.setDotsPerMeterX(picture.dotsPerMeterX());
    result.setDotsPerMeterY(picture.dotsPerMeterY());
    result.setDevicePixelRatio(picture.devicePixelRatio());
    for (const QString &key : picture.textKeys())
        result.setText(key, picture.text(key));
    const TRows<const quint32> from{reinterpret_cast<const quint32 *>(picture.constBits()), picture.bytesPerLine() / 4};
    const TRows<quint32> to{reinterpret_cast<quint32 *>(result.bits()), result.bytesPerLine() / 4};
    if (clockwise == 90) // the picture's left column becomes the top row
        turnByTiles(from, to, size, TQuarterTurn<1>{0, picture.height() - 1});
    else if (clockwise == 270) // the picture's right column becomes the top row
        turnByTiles(from, to, size, TQuarterTurn<-1>{picture.width() - 1, 0});
    else
        turnHalf(from, to, size);
    return result;
}

// The clockwise quarter or half turn that QTransform::rotate makes exact, 0 for any other angle
// (another way round to the same turn leaves rounding errors that Qt draws as they are).
int exactTurn(int degrees)
{
    switch (degrees) {
    case 90:
    case -270:
        return 90;
    case 180:
        return 180;
    case 270:
    case -90:
        return 270;
    default:
        return 0;
    }
}

} // namespace

QImage turnedPicture(const QImage &picture, int degrees)
{
    const int clockwise = exactTurn(degrees);
    if (picture.isNull() || picture.depth() != 32 || clockwise == 0)
        return picture.transformed(QTransform().rotate(degrees));
    return turnedHere(picture, clockwise);
}
