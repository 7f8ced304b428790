/*
 * Builds the preview picture and caption for one wizard step. MakeWizzardPreview runs the step's
 * action on a fresh album and takes the caption from the album's first page and size. It then
 * fills the frames of the first two spreads with the sample photos from the resources and draws
 * the first two spreads into one image. If the album has a second spread, the first spread sits
 * top left and the second bottom right, overlapping it.
 */
#include "workspace/dialogs/WizzardPicture.h"

#include "calendar/Kalender.h"
#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "draw/BitmapDrawContext.h"
#include "draw/Transformation.h"
#include "platform/Error.h"
#include "render/DocDrawer.h"

#include <QDir>
#include <QLocale>
#include <QRegion>

namespace {

// The picture shows the first spread behind the second, each in this share of the picture.
constexpr double kSpreadShare = 0.78;
constexpr int kShownSpreads = 2;

// Gives the frames of the first spreads the sample photos, one after the other.
void fillFirstSpreads(TFBDocument &album, int spreads)
{
    TFBPictureElement *first = nullptr;
    int frames = 0;
    // Stops at the first page beyond the wanted spreads, counting the frames of all pages before
    // it and noting the first picture frame found.
    for (int i = 0; i < album.Pages.count() && album.SpreadOfPage(i) < spreads; ++i) {
        const TFBPage &page = *album.Pages.at(i);
        if (!first && page.Piclist.count() > 0)
            first = page.Picture(0);
        frames += page.Piclist.count();
    }
    const QStringList photos = WizzardSamplePhotos();
    // Returns with the album unchanged if there is no frame or no sample photo.
    if (!first || photos.isEmpty())
        return;
    QStringList files;
    // Cycles through the photos: 5 frames and 3 photos give photos 0, 1, 2, 0, 1.
    for (int i = 0; i < frames; ++i)
        files.append(photos.at(i % photos.size()));
    FillFramesFromFiles(files, first);
}

void drawSpread(const TFBDocument &album, int spread, QImage &picture, const QRect &area)
{
    TTransformation fit;
    // Fits the spread into the area's size, then shifts the result to the area's corner with the
    // translation below.
    FitSpreadTransformation(album, spread, area.width(), area.height(), fit);
    TBitmapDrawContext ctx(picture);
    ctx.Transformation().Translate(float(area.x()), float(area.y()));
    ctx.Transformation().MultiplyRight(fit);
    DocumentDrawer().DrawViewSpread(album, ctx, false, spread);
}

QImage drawFirstSpreads(const TFBDocument &album, QSize pixels)
{
    QImage picture(pixels, QImage::Format_ARGB32);
    // Throws when the image could not be allocated, for example for very large sizes.
    if (picture.isNull())
        throw EError(QStringLiteral("Kein Speicher für ein Bild von %1 × %2 Pixeln").arg(pixels.width()).arg(pixels.height()));
    PaintViewBackground(picture, QRegion(picture.rect()));
    // With a single spread it fills the whole picture.
    if (album.SpreadCount() < 2) {
        drawSpread(album, 0, picture, picture.rect());
        return picture;
    }
    // Example: 1000 × 600 pixels gives 780 × 468 per spread, and the second spread starts at (220,
    // 132).
    const QSize share(int(pixels.width() * kSpreadShare), int(pixels.height() * kSpreadShare));
    drawSpread(album, 0, picture, QRect(QPoint(0, 0), share));
    drawSpread(album, 1, picture, QRect(QPoint(pixels.width() - share.width(), pixels.height() - share.height()), share));
    return picture;
}

QString centimetres(float millimetres)
{
    // Four significant digits in the user's locale: 297 mm gives "29.7" and 210 mm gives "21".
    return QLocale().toString(double(millimetres) / 10, 'g', 4);
}

QString captionOf(const TFBDocument &album, const TWizzardTranslate &tr)
{
    QStringList parts;
    const TFBPage *first = album.Pages.count() > 0 ? album.Pages.at(0) : nullptr;
    if (first && first->Kalenderlist.count() > 0) {
        // A calendar album is described by its first calendar's month and year; any other album by
        // its page count.
        const auto &calendar = static_cast<const TFBKalenderElement &>(*first->Kalenderlist.at(0));
        parts.append(tr(QStringLiteral("12 Monate ab %1"))
                         .arg(MonthName(calendar.KalenderData->Monat()) + QLatin1Char(' ') +
                              QString::number(calendar.KalenderData->Jahr())));
    } else {
        parts.append(tr(QStringLiteral("%1 Seiten")).arg(album.Pages.count()));
    }
    // When the first page's orientation is 1, width and height are swapped in the caption.
    const bool landscape = first && first->Seitenausrichtung == 1;
    parts.append(tr(QStringLiteral("%1 × %2 cm"))
                     .arg(centimetres(landscape ? album.PageHeight : album.PageWidth),
                          centimetres(landscape ? album.PageWidth : album.PageHeight)));
    if (album.PrintBorderless)
        parts.append(tr(QStringLiteral("randlos gedruckt")));
    return parts.join(QStringLiteral(" · "));
}

} // namespace

QStringList WizzardSamplePhotos()
{
    // Read once on first use and sorted by name; later calls return the cached list.
    static const QStringList photos = [] {
        const QDir folder(QStringLiteral(":/samples"));
        QStringList paths;
        for (const QString &name : folder.entryList(QDir::Files, QDir::Name))
            paths.append(folder.filePath(name));
        return paths;
    }();
    return photos;
}

TWizzardPreview MakeWizzardPreview(const TWizzardStep &step, QSize pixels, const TWizzardTranslate &tr)
{
    TFBDocument album{TFBDocument::TBeside{}};
    // An action that fails yields an empty preview.
    if (!RunWizzardAction(album, step, tr))
        return {};
    // The caption first: a single print turns its page after the photo it gets.
    const QString caption = captionOf(album, tr);
    fillFirstSpreads(album, kShownSpreads);
    return {drawFirstSpreads(album, pixels), caption};
}
