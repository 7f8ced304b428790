#pragma once

#include "document/ZereroduDocument.h"

#include <QImage>
#include <QPoint>
#include <QStringList>
#include <QTemporaryDir>

class TFBMainView;

// Albums and photo files for the page view and pages panel tests.
namespace PageViewFixture {

constexpr int kBookA5 = 31;      // book of A5 portrait pages, cover shown on spread 0
constexpr int kSinglePages = 11; // one page per spread
constexpr int kCalendarA4 = 61;

// Fresh document of the type with count pages (for calendars the year).
void MakeAlbum(TFBDocument &doc, int type, int count);
// count JPEG photos of size in dir, each of its own colours.
QStringList MakePhotos(const QTemporaryDir &dir, int count, QSize size);
// Fills the album's frames from its first frame on.
void FillAlbum(TFBDocument &doc, const QStringList &photos);
// The client pixel showing the page point (x, y) of the page in the view.
QPoint ClientPoint(TFBMainView &view, const TFBPage *page, float x, float y);
QPoint ElementCentre(TFBMainView &view, const TFBElement &element);
// The back bitmap's pixel under the client point.
QRgb BitmapPixel(TFBMainView &view, QPoint client);
// The aligned squares of size × size pixels that are not of one colour. A picture drawn at the
// window's resolution and enlarged twice for the screen has none.
int MixedBlocks(const QImage &image, int size);
// The device pixel ratio the tests run at: QT_SCALE_FACTOR when it is set, else 1.
qreal ScreenRatio();

} // namespace PageViewFixture
