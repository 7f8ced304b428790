/*
 * Paints reproducible photo-like pictures and encodes them as JPEG. One seeded xorshift generator
 * drives each picture: the landscape pass shades every pixel from a sky or ground gradient, varied
 * by a fractal texture sampled at two scales and by per-pixel noise, then a painter pass draws 40
 * translucent shapes on top. The texture is built once and shared by all pictures, so seed and
 * size alone decide a picture. The writers store the JPEGs of seeds 1 to count as numbered files;
 * the cached one writes only files not yet present.
 */
#include "PhotoLikePictures.h"

#include <algorithm>
#include <cmath>
#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <vector>

namespace {

// xorshift32: cheap, reproducible randomness for noise.
class Random
{
public:
    // Multiplying by an odd constant is a bijection on 32 bits and spreads consecutive seeds such
    // as 1, 2, 3 far apart.
    explicit Random(quint32 seed) : m_state(seed * 2654435761u + 1) {}
    quint32 next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // limit must be positive; below(30) yields 0 to 29.
    int below(int limit) { return int(next() % quint32(limit)); }

private:
    quint32 m_state;
};

constexpr int TextureSide = 1024; // a power of two: coordinates wrap with a mask

// Fractal value noise: coarse shapes with finer and finer detail on top, 0..255.
QImage makeDetailTexture()
{
    QImage texture(TextureSide, TextureSide, QImage::Format_Grayscale8);
    std::vector<float> sum(size_t(TextureSide) * TextureSide, 0.0f);
    Random random(7);
    float amplitude = 1.0f;
    // Seven octaves with cells of 128, 64, 32, 16, 8, 4 and 2 pixels, each weighted three quarters
    // of the one before, so coarse shapes dominate.
    for (int cell = 128; cell >= 2; cell /= 2, amplitude *= 0.75f) {
        // For a cell of 128 the lattice is 8 by 8; the modulo on x1 and y1 wraps the last cell
        // onto the first, so the texture tiles without seams.
        const int lattice = TextureSide / cell;
        std::vector<float> values(size_t(lattice) * lattice);
        for (float &value : values)
            value = float(random.next() % 1000) / 1000.0f;
        for (int y = 0; y < TextureSide; ++y) {
            const int y0 = y / cell, y1 = (y0 + 1) % lattice;
            const float fy = float(y % cell) / cell;
            for (int x = 0; x < TextureSide; ++x) {
                const int x0 = x / cell, x1 = (x0 + 1) % lattice;
                const float fx = float(x % cell) / cell;
                // Bilinear interpolation: blend the upper and lower lattice pairs by fx, then
                // those two results by fy.
                const float top = values[y0 * lattice + x0] * (1 - fx) + values[y0 * lattice + x1] * fx;
                const float bottom = values[y1 * lattice + x0] * (1 - fx) + values[y1 * lattice + x1] * fx;
                sum[size_t(y) * TextureSide + x] += amplitude * (top * (1 - fy) + bottom * fy);
            }
        }
    }
    // All sums are non-negative, so dividing by the largest maps the brightest pixel to 255 and
    // the rest into 0..255.
    const float largest = *std::max_element(sum.begin(), sum.end());
    for (int y = 0; y < TextureSide; ++y) {
        uchar *line = texture.scanLine(y);
        for (int x = 0; x < TextureSide; ++x)
            line[x] = uchar(255.0f * sum[size_t(y) * TextureSide + x] / largest);
    }
    return texture;
}

const QImage &detailTexture()
{
    // A function-local static is initialised once even when photoLikeJpeg runs on several threads
    // at the same time.
    static const QImage texture = makeDetailTexture();
    return texture;
}

struct Rgb {
    int r, g, b;
    explicit Rgb(QColor colour) : r(colour.red()), g(colour.green()), b(colour.blue()) {}
};

// From a towards b by t (0..256), lightened or darkened by shade, with noise on every channel.
QRgb mixed(const Rgb &a, const Rgb &b, int t, int shade, quint32 noise)
{
    const auto channel = [&](int from, int to, int bits) {
        // Five noise bits per channel, at shifts 0, 5 and 10, give grain from -16 to 15.
        const int grain = int((noise >> bits) & 31) - 16;
        // t counts 256ths: from 100 to 200 at t = 128 gives 100 + 50 = 150 before shade and grain;
        // the clamp keeps the result a valid channel.
        return std::clamp(from + (((to - from) * t) >> 8) + shade + grain, 0, 255);
    };
    return qRgb(channel(a.r, b.r, 0), channel(a.g, b.g, 5), channel(a.b, b.b, 10));
}

void paintLandscape(QImage &image, Random &random)
{
    const QImage &texture = detailTexture();
    const int width = image.width(), height = image.height();
    const int offsetX = random.below(TextureSide), offsetY = random.below(TextureSide);
    const Rgb skyTop(QColor::fromHsv(200 + random.below(30), 120 + random.below(80), 200));
    const Rgb skyLow(QColor::fromHsv(190 + random.below(30), 30 + random.below(40), 240));
    const Rgb groundNear(QColor::fromHsv(random.below(120), 90 + random.below(120), 70 + random.below(60)));
    const Rgb groundFar(QColor::fromHsv(random.below(120), 40 + random.below(60), 140 + random.below(60)));
    // below(100) / 20000 adds 0 to 0.00495, so the horizon's frequency lies between 0.002 and
    // about 0.007.
    const double wave = 0.002 + random.below(100) / 20000.0;
    std::vector<int> horizon(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        horizon[size_t(x)] =
            int(height * (0.4 + 0.06 * std::sin(x * wave) + 0.02 * std::sin(x * wave * 5.3)));
    for (int y = 0; y < height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Two samplings of the texture at different scales hide its repetition.
        const uchar *coarse = texture.constScanLine((y / 2 + offsetY) & (TextureSide - 1));
        const uchar *fine = texture.constScanLine((y * 3 + offsetX) & (TextureSide - 1));
        for (int x = 0; x < width; ++x) {
            // detail runs from -192 to 190; the sky takes a sixth of it as shade, the ground three
            // quarters.
            const int detail = coarse[(x / 2 + offsetX) & (TextureSide - 1)] +
                               fine[(x * 3 + offsetY) & (TextureSide - 1)] / 2 - 192;
            const quint32 noise = random.next();
            const int top = horizon[size_t(x)];
            if (y < top)
                line[x] = mixed(skyTop, skyLow, y * 256 / top, detail / 6, noise);
            else
                line[x] =
                    mixed(groundFar, groundNear, (y - top) * 256 / (height - top), detail * 3 / 4, noise);
        }
    }
}

void paintObjects(QImage &image, Random &random)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int width = image.width(), height = image.height();
    // Every third shape is a narrow rectangle a quarter as wide, the rest ellipses; alpha 80 to
    // 229 lets the landscape show through.
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(
            QColor::fromHsv(random.below(360), random.below(256), random.below(256), 80 + random.below(150)));
        const int w = 20 + random.below(width / 6), h = 20 + random.below(height / 5);
        // y is the shape's bottom, in the lower two thirds; parts past the image edges are clipped
        // by the painter.
        const int x = random.below(width), y = height / 3 + random.below(height * 2 / 3);
        if (i % 3 == 0)
            painter.drawRect(x, y - h, w / 4, h); // posts, trunks, buildings: hard edges
        else
            painter.drawEllipse(x, y - h, w, h); // bushes, rocks, people: soft shapes
    }
}

} // namespace

QByteArray photoLikeJpeg(quint32 seed, QSize size)
{
    Random random(seed);
    QImage image(size, QImage::Format_RGB32);
    paintLandscape(image, random);
    paintObjects(image, random);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

QStringList writePhotoLikeJpegs(const QString &folder, int count, QSize size)
{
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("photo%1.jpg").arg(i));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(photoLikeJpeg(quint32(i + 1), size));
        files << path;
    }
    return files;
}

QStringList cachedPhotoLikeJpegs(const QString &folder, int count, QSize size)
{
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 0; i < count; ++i) {
        // Three-digit names such as photo007.jpg for seed 8; an existing file of that name is kept
        // as it is.
        const QString path = QDir(folder).filePath(QStringLiteral("photo%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        if (!QFile::exists(path)) {
            QSaveFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(photoLikeJpeg(quint32(i + 1), size));
            file.commit();
        }
        files << path;
    }
    return files;
}
