/*
 * Builds the albums, photo files and view lookups the page view tests share. MakeAlbum and
 * FillAlbum prepare a document and MakePhotos writes distinct JPEGs for it. ClientPoint,
 * ElementCentre and BitmapPixel carry a page point through the view's transformation to a client
 * pixel and then to the back bitmap's device pixel.
 */
#include "PageViewFixture.h"

#include "document/ZereroduDocumentHelper.h"
#include "workspace/pageview/ZereroduMainview.h"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>

namespace PageViewFixture {

void MakeAlbum(TFBDocument &doc, int type, int count)
{
    SetupDocument(doc, type, count);
}

QStringList MakePhotos(const QTemporaryDir &dir, int count, QSize size)
{
    QStringList files;
    for (int i = 0; i < count; ++i) {
        QImage photo(size, QImage::Format_RGB32);
        QPainter painter(&photo);
        QLinearGradient sky(0, 0, 0, size.height());
        // Hues step by 67 degrees per photo and wrap at 360, so photo 6 starts at 402 % 360 = 42.
        sky.setColorAt(0, QColor::fromHsv((i * 67) % 360, 120, 250));
        sky.setColorAt(1, QColor::fromHsv((i * 67 + 40) % 360, 200, 120));
        painter.fillRect(photo.rect(), sky);
        painter.setBrush(QColor::fromHsv((i * 67 + 180) % 360, 180, 220));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(size.width() / 3, size.height() / 2), size.height() / 4, size.height() / 4);
        painter.end();
        const QString file = dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
        photo.save(file, "JPEG", 90);
        files << file;
    }
    return files;
}

void FillAlbum(TFBDocument &doc, const QStringList &photos)
{
    // Only the first page that has frames is used; filling starts at its first frame and the
    // function returns right after.
    for (TFBPage *page : doc.Pages) {
        if (!page->Piclist.isEmpty()) {
            FillFramesFromFiles(photos, page->Picture(0));
            return;
        }
    }
}

QPoint ClientPoint(TFBMainView &view, const TFBPage *page, float x, float y)
{
    view.SetupTransformation();
    TTransformation &t = view.Transformation();
    TSavedTransformation saved(t);
    view.Document()->PlacePageInSpread(t, page);
    const TPointF p = t.TransformPoint(x, y);
    // lround takes halves away from zero, so 10.5 lands on pixel 11.
    return QPoint(int(std::lround(p.X)), int(std::lround(p.Y)));
}

QPoint ElementCentre(TFBMainView &view, const TFBElement &element)
{
    return ClientPoint(view, element.Page, element.CenterX, element.CenterY);
}

QRgb BitmapPixel(TFBMainView &view, QPoint client)
{
    const QImage &bitmap = view.BackBitmap();
    // Client points are logical pixels; at ratio 2, client (10, 7) reads bitmap pixel (20, 14).
    return bitmap.pixel((QPointF(client) * bitmap.devicePixelRatio()).toPoint());
}

int MixedBlocks(const QImage &image, int size)
{
    int mixed = 0;
    for (int y = 0; y + size <= image.height(); y += size) {
        for (int x = 0; x + size <= image.width(); x += size) {
            const QRgb first = image.pixel(x, y);
            bool same = true;
            // Every pixel of the block is compared with its top left one; partial blocks at the
            // right and bottom edges are never counted.
            for (int i = 0; i < size * size && same; ++i)
                same = image.pixel(x + i % size, y + i / size) == first;
            mixed += !same;
        }
    }
    return mixed;
}

qreal ScreenRatio()
{
    return qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1;
}

} // namespace PageViewFixture
