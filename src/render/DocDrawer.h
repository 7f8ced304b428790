#pragma once

class TDrawContext;
class TFBDocument;
class TFBElement;
class TFBPage;
class TFBPictureElement;
class TTransformation;
class QImage;
class QRect;
class QRegion;
class QSize;

// Draws the spreads and pages of an album, and the elements on them, through a draw context in
// document millimetres. The context's transformation maps the origin of the spread or page to the
// device. One piece of code serves the page view (full pictures), the pages panel (thumbnail set:
// the pictures' thumbnails) and printing (bare set: no page background, no outline of empty frames).
// The drawer keeps no state; DocumentDrawer() is the one the program uses.
class TDocumentDrawer
{
public:
    // The spread as the pages panel shows it: in book mode the cover and its shadow behind the pages.
    void DrawSpread(const TFBDocument &doc, TDrawContext &ctx, bool thumbnail, int spread) const;
    // The page's background and outline (unless bare), then its elements clipped to the page.
    void DrawPage(TFBPage &page, TDrawContext &ctx, bool bare, bool thumbnail) const;
    // A frame with its picture, or the grey outline of an empty frame (nothing when bare).
    void DrawPictureElement(TFBPictureElement &element, TDrawContext &ctx, bool bare, bool thumbnail) const;
    void DrawCalendarElement(TFBElement &element, TDrawContext &ctx, bool thumbnail) const;
    void DrawListElement(TFBElement &element, TDrawContext &ctx, bool thumbnail) const;

    // The spread as the page view shows it, without its selection marks: the soft shadow behind
    // the spread, in book mode the cover, the page backgrounds, then the picture frames, the
    // calendars and the text and clip-art of both pages, each clipped to its page.
    void DrawViewSpread(const TFBDocument &doc, TDrawContext &ctx, bool thumbnail, int spread) const;
    // The device pixels DrawViewSpread paints opaque whatever the elements are, where t maps the
    // spread to the device: in book mode the cover, otherwise the page backgrounds. Nothing behind
    // them needs painting first. Empty where t turns rectangles out of the upright.
    QRegion ViewSpreadCover(const TFBDocument &doc, const TTransformation &t, int spread) const;

private:
    void drawViewBackdrop(const TFBDocument &doc, TDrawContext &ctx, int spread) const;
    void drawViewPageBackground(const TFBPage &page, TDrawContext &ctx, bool thumbnail) const;
};

TDocumentDrawer &DocumentDrawer();

// Sets t to the page view's mapping at zoom 1 for a device area of width × height pixels: the
// spread fitted with a margin of 30 pixels on its limiting side and centred, a landscape spread
// turned by the document's screen angle.
void FitSpreadTransformation(const TFBDocument &doc, int spread, int width, int height, TTransformation &t);

// The page view's background behind the spread, in the region of the bitmap: a faint gradient from
// the top-left to the bottom-right corner of the whole bitmap.
void PaintViewBackground(QImage &bitmap, const QRegion &region);

// The size of a picture width pixels wide that holds the spread as the page view fits it.
QSize SpreadPictureSize(const TFBDocument &doc, int spread, int width);
// The spread as the page view shows it at zoom 1 in a window of that size, without selection
// marks; with thumbnail the pictures' thumbnails stand in for the pictures.
QImage RenderSpreadPicture(const TFBDocument &doc, int spread, QSize size, bool thumbnail);
// The same into the whole of an existing bitmap of Format_ARGB32.
void PaintSpreadPicture(QImage &bitmap, const TFBDocument &doc, int spread, bool thumbnail);
