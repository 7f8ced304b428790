#include "render/DocDrawer.h"

#include "document/ZereroduDocument.h"
#include "localization/Localize.h"
#include "platform/Error.h"
#include "draw/BitmapDrawContext.h"
#include "draw/RowBands.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <vector>

namespace {

constexpr uint32_t kEmptyFrameColor = 0xC0C0C0;
constexpr uint32_t kPageOutlineColor = 0xD0D0D0;
constexpr uint32_t kCoverColor = 0xF0F0F0;
constexpr uint32_t kCoverShadowColor = 0xC0C0C0;
constexpr uint32_t kCoverOutlineColor = 0x808080;
constexpr uint32_t kCoverTextColor = 0xD0D0D0;
// Ring binders punch three holes along the top edge of these pages.
constexpr uint8_t kPrintSettingPunched = 4;

// Which of a page's element lists a pass of the page view draws.
enum class ElementKind { Pictures, Calendars, TextAndClipart };

QString CoverText()
{
    static const bool registered = [] {
        RegisterString(QStringLiteral("Cover"));
        return true;
    }();
    Q_UNUSED(registered);
    return Translate(QStringLiteral("Cover"));
}

// The page outline along the top edge, around a punch hole centred at x.
void AddPunchHole(TDrawContext &ctx, float x)
{
    ctx.LineTo(x - 0.7f, 0);
    ctx.LineTo(x - 0.7f, 4.25f);
    ctx.LineTo(x - 3.1f, 4.55f);
    ctx.BezierTo(x - 3.3f, 4.6f, x - 3.5f, 4.8f, x - 3.5f, 5.25f);
    ctx.BezierTo(x - 3.5f, 5.8f, x - 1.8f, 7, x, 7);
    ctx.BezierTo(x + 1.8f, 7, x + 3.5f, 5.8f, x + 3.5f, 5.25f);
    ctx.BezierTo(x + 3.5f, 4.8f, x + 3.3f, 4.6f, x + 3.1f, 4.55f);
    ctx.LineTo(x + 0.7f, 4.25f);
    ctx.LineTo(x + 0.7f, 0);
}

bool KeepsRectanglesUpright(const TTransformation &t)
{
    const TTransformation::TMatrix &m = t.Matrix();
    return (IsNearZero(m[1]) && IsNearZero(m[3])) || (IsNearZero(m[0]) && IsNearZero(m[4]));
}

// The device pixels the rectangle fills where the transformation keeps it upright.
QRect DeviceRect(TTransformation &t, float left, float top, float right, float bottom)
{
    const TRect r = t.TransformedBounds(left, top, right, bottom);
    return {r.Left, r.Top, r.Width(), r.Height()};
}

// The pages of the spread, each once; a missing page is null.
std::array<TFBPage *, 2> SpreadPages(const TFBDocument &doc, int spread)
{
    TFBPage *left = doc.LeftPage(spread);
    TFBPage *right = doc.RightPage(spread);
    return {left, right == left ? nullptr : right};
}

// The device pixels the spread's page backgrounds fill, where they are upright rectangles.
QRegion PageBackgroundsCover(const TFBDocument &doc, TTransformation &t, int spread)
{
    if (doc.PrintSetting == kPrintSettingPunched || !KeepsRectanglesUpright(t))
        return {};
    QRegion cover;
    for (TFBPage *page : SpreadPages(doc, spread)) {
        if (!page)
            continue;
        TSavedTransformation saved(t);
        doc.PlacePageInSpread(t, page);
        cover += DeviceRect(t, 0, 0, doc.PageWidth, doc.PageHeight);
    }
    return cover;
}

// The device pixels the page's opaque pictures paint over whatever lies beneath them, where their
// frames stay upright. Pixels on a frame's edge may be only partly inside it and are left out.
QRegion OpaquePicturesCover(const TFBPage &page, TTransformation &t, bool thumbnail)
{
    if (!KeepsRectanglesUpright(t))
        return {};
    QRegion cover;
    for (int i = 0; i < page.Piclist.count(); ++i) {
        const TFBPictureElement &frame = *page.Picture(i);
        TSavedTransformation saved(t);
        t.Translate(frame.CenterX, frame.CenterY);
        t.Rotate(frame.Angle);
        if (!KeepsRectanglesUpright(t) || !frame.ShowsOpaquePicture(thumbnail))
            continue;
        const float x = frame.Width / 2, y = frame.Height / 2;
        cover += DeviceRect(t, -x, -y, x, y).adjusted(1, 1, -1, -1);
    }
    return cover;
}

void FillDeviceRect(TDrawContext &ctx, const QRect &r, uint32_t colour)
{
    ctx.Canvas().fillRect(r, QColor(int(colour & 0xFF), int(colour >> 8 & 0xFF), int(colour >> 16 & 0xFF)));
}

// Axis-parallel rectangles are filled and outlined by the painter's rectangle fill where the
// transformation keeps them axis-parallel: on 32-bit bitmaps that is many times faster than
// filling or stroking the same rectangle as a polygon.

// Fills the rectangle without outline.
void FillRectangle(TDrawContext &ctx, float left, float top, float right, float bottom, uint32_t colour)
{
    if (!KeepsRectanglesUpright(ctx.Transformation())) {
        ctx.SetPenStyle(TPenStyle::Clear);
        ctx.Brush().Color = colour;
        ctx.Rectangle(left, top, right, bottom);
        ctx.SetPenStyle(TPenStyle::Solid);
        return;
    }
    FillDeviceRect(ctx, DeviceRect(ctx.Transformation(), left, top, right, bottom), colour);
}

// Outlines the rectangle with the thinnest pen in the colour.
void OutlineRectangle(TDrawContext &ctx, float left, float top, float right, float bottom, uint32_t colour)
{
    ctx.SetPenColor(colour);
    ctx.SetPenWidth(0);
    if (!KeepsRectanglesUpright(ctx.Transformation()) || ctx.DevicePenWidth() != 1) {
        ctx.Brush().Style = TBrushStyle::Clear;
        ctx.Rectangle(left, top, right, bottom);
        ctx.Brush().Style = TBrushStyle::Solid;
        return;
    }
    const TRect r = ctx.Transformation().TransformedBounds(left, top, right, bottom);
    FillDeviceRect(ctx, QRect(r.Left, r.Top, r.Width() + 1, 1), colour);
    FillDeviceRect(ctx, QRect(r.Left, r.Bottom, r.Width() + 1, 1), colour);
    FillDeviceRect(ctx, QRect(r.Left, r.Top, 1, r.Height() + 1), colour);
    FillDeviceRect(ctx, QRect(r.Right, r.Top, 1, r.Height() + 1), colour);
}

} // namespace

TDocumentDrawer &DocumentDrawer()
{
    static TDocumentDrawer drawer;
    return drawer;
}

void TDocumentDrawer::DrawSpread(const TFBDocument &doc, TDrawContext &ctx, bool thumbnail, int spread) const
{
    if (doc.ScreenMode == 1) {
        const TPointF size = doc.SpreadSize();
        FillRectangle(ctx, 3, 3, size.X + 3, size.Y + 3, kCoverShadowColor);
        FillRectangle(ctx, 0, 0, size.X, size.Y, kCoverColor);
    }
    for (TFBPage *page : SpreadPages(doc, spread)) {
        if (!page)
            continue;
        TSavedTransformation saved(ctx.Transformation());
        doc.PlacePageInSpread(ctx.Transformation(), page);
        DrawPage(*page, ctx, false, thumbnail);
    }
}

void TDocumentDrawer::DrawPage(TFBPage &page, TDrawContext &ctx, bool bare, bool thumbnail) const
{
    const float width = page.Document->PageWidth;
    const float height = page.Document->PageHeight;
    if (!bare) {
        FillRectangle(ctx, 0, 0, width, height, page.Seitenfarbe);
        OutlineRectangle(ctx, 0, 0, width, height, kPageOutlineColor);
    }
    ctx.ClipRect(RGN_AND, 0, 0, width, height);
    const TClipScope clip(ctx);
    for (int i = 0; i < page.Piclist.count(); ++i)
        DrawPictureElement(*page.Picture(i), ctx, bare, thumbnail);
    for (TFBElement *element : page.Kalenderlist)
        DrawCalendarElement(*element, ctx, thumbnail);
    for (TFBElement *element : page.Elementlist)
        DrawListElement(*element, ctx, thumbnail);
}

void TDocumentDrawer::DrawPictureElement(TFBPictureElement &element, TDrawContext &ctx, bool bare,
                                         bool thumbnail) const
{
    if (element.HasPicture()) {
        element.Draw(ctx, thumbnail);
    } else if (!bare) {
        ctx.SetPenColor(kEmptyFrameColor);
        ctx.Brush().Style = TBrushStyle::Clear;
        ctx.RotatedRectangle(element.CenterX, element.CenterY, element.Width, element.Height, element.Angle);
        ctx.Brush().Style = TBrushStyle::Solid;
    }
}

void TDocumentDrawer::DrawCalendarElement(TFBElement &element, TDrawContext &ctx, bool thumbnail) const
{
    element.Draw(ctx, thumbnail);
}

void TDocumentDrawer::DrawListElement(TFBElement &element, TDrawContext &ctx, bool thumbnail) const
{
    element.Draw(ctx, thumbnail);
}

void TDocumentDrawer::DrawViewSpread(const TFBDocument &doc, TDrawContext &ctx, bool thumbnail,
                                     int spread) const
{
    drawViewBackdrop(doc, ctx, spread);
    const std::array<TFBPage *, 2> pages = SpreadPages(doc, spread);
    for (TFBPage *page : pages) {
        if (!page)
            continue;
        TSavedTransformation saved(ctx.Transformation());
        doc.PlacePageInSpread(ctx.Transformation(), page);
        drawViewPageBackground(*page, ctx, thumbnail);
    }
    // Kind by kind across both pages, as the view's paint steps go.
    for (const ElementKind kind :
         {ElementKind::Pictures, ElementKind::Calendars, ElementKind::TextAndClipart}) {
        for (TFBPage *page : pages) {
            if (!page)
                continue;
            TSavedTransformation saved(ctx.Transformation());
            doc.PlacePageInSpread(ctx.Transformation(), page);
            ctx.ClipRect(RGN_AND, 0, 0, doc.PageWidth, doc.PageHeight);
            const TClipScope clip(ctx);
            switch (kind) {
            case ElementKind::Pictures:
                for (int i = 0; i < page->Piclist.count(); ++i)
                    DrawPictureElement(*page->Picture(i), ctx, false, thumbnail);
                break;
            case ElementKind::Calendars:
                for (TFBElement *element : page->Kalenderlist)
                    DrawCalendarElement(*element, ctx, thumbnail);
                break;
            case ElementKind::TextAndClipart:
                for (TFBElement *element : page->Elementlist)
                    DrawListElement(*element, ctx, thumbnail);
                break;
            }
        }
    }
}

void TDocumentDrawer::drawViewBackdrop(const TFBDocument &doc, TDrawContext &ctx, int spread) const
{
    const TPointF size = doc.SpreadSize();
    const float w = size.X;
    const float h = size.Y;
    const float p = w >= 175 || h >= 175 ? 2 : 1;
    {
        // The shadow falls to the lower right on the screen, also when the spread is turned.
        TSavedTransformation saved(ctx.Transformation());
        float sw = w, sh = h;
        if (doc.SpreadOrientation(spread) != 0) {
            ctx.Transformation().Translate(w / 2, h / 2);
            ctx.Transformation().Rotate(-doc.ScreenQuerformatWinkel);
            ctx.Transformation().Translate(-h / 2, -w / 2);
            std::swap(sw, sh);
        }
        ctx.ClipRect(RGN_DIFF, 0, 0, sw, sh);
        const TClipScope clip(ctx);
        ctx.DrawShadowRect(sw / 2 + p, sh / 2 + p, sw, sh, 0, p);
    }
    if (doc.ScreenMode != 1)
        return;
    // The pages cover most of the cover; their pixels are filled once, with the page colour.
    const QRegion pages = PageBackgroundsCover(doc, ctx.Transformation(), spread);
    if (pages.isEmpty()) {
        FillRectangle(ctx, 0, 0, w, h, kCoverColor);
    } else {
        for (const QRect &r : QRegion(DeviceRect(ctx.Transformation(), 0, 0, w, h)) - pages)
            FillDeviceRect(ctx, r, kCoverColor);
    }
    OutlineRectangle(ctx, 0, 0, w, h, kCoverOutlineColor);
    TFont font;
    font.Bold = true;
    font.Size = std::nearbyint(h / 5);
    font.Color = kCoverTextColor;
    ctx.SetFont(font);
    // The word lies where the page of its half goes; it shows only on a half without a page, and
    // large glyphs are costly enough to leave out where a page covers them anyway.
    const QString cover = CoverText();
    if (!doc.LeftPage(spread))
        ctx.DrawTextInRect(cover, DT_CENTER | DT_VCENTER, 0, 0, w / 2, h);
    if (!doc.RightPage(spread))
        ctx.DrawTextInRect(cover, DT_CENTER | DT_VCENTER, w / 2, 0, w, h);
}

void TDocumentDrawer::drawViewPageBackground(const TFBPage &page, TDrawContext &ctx, bool thumbnail) const
{
    const TFBDocument &doc = *page.Document;
    const float w = doc.PageWidth;
    const float h = doc.PageHeight;
    if (doc.PrintSetting != kPrintSettingPunched) {
        // Opaque pictures paint over the background anyway: it is filled only around them.
        const QRegion hidden = OpaquePicturesCover(page, ctx.Transformation(), thumbnail);
        if (hidden.isEmpty()) {
            FillRectangle(ctx, 0, 0, w, h, page.Seitenfarbe);
        } else {
            for (const QRect &r : QRegion(DeviceRect(ctx.Transformation(), 0, 0, w, h)) - hidden)
                FillDeviceRect(ctx, r, page.Seitenfarbe);
        }
        if (doc.ScreenMode != 1)
            OutlineRectangle(ctx, 0, 0, w, h, kPageOutlineColor);
        return;
    }
    ctx.Brush().Color = page.Seitenfarbe;
    ctx.SetPenColor(kPageOutlineColor);
    ctx.BeginPath();
    ctx.MoveTo(0, 0);
    for (const float x : {13.0f, w / 2, w - 13})
        AddPunchHole(ctx, x);
    ctx.LineTo(w, 0);
    ctx.LineTo(w, h);
    ctx.LineTo(0, h);
    ctx.CloseFigure();
    ctx.EndPath();
    ctx.StrokeAndFillPath();
}

QRegion TDocumentDrawer::ViewSpreadCover(const TFBDocument &doc, const TTransformation &t, int spread) const
{
    TTransformation spreadToDevice;
    spreadToDevice.Assign(t);
    if (doc.ScreenMode != 1)
        return PageBackgroundsCover(doc, spreadToDevice, spread);
    if (!KeepsRectanglesUpright(spreadToDevice))
        return {};
    const TPointF size = doc.SpreadSize();
    return DeviceRect(spreadToDevice, 0, 0, size.X, size.Y);
}

void FitSpreadTransformation(const TFBDocument &doc, int spread, int width, int height, TTransformation &t)
{
    const TPointF size = doc.SpreadSize();
    const float w = size.X > 0 ? size.X : 1;
    const float h = size.Y > 0 ? size.Y : 1;
    const bool landscape = doc.SpreadOrientation(spread) != 0;
    const float across = landscape ? h : w;
    const float down = landscape ? w : h;
    const float f =
        std::min(std::max(0.1f, float(width - 60) / across), std::max(0.1f, float(height - 60) / down));
    t.Reset();
    // At zoom 1 the view's virtual area is one pixel smaller than its client area.
    t.Translate(float(width - 1) / 2, float(height - 1) / 2);
    if (landscape)
        t.Rotate(doc.ScreenQuerformatWinkel);
    t.Scale(f);
    t.Translate(-w / 2, -h / 2);
    t.Update();
}

namespace {

// The view's backdrop: a faint gradient from the top-left corner of the bitmap to the bottom-right.
const QColor kBackdropFrom(252, 252, 254);
const QColor kBackdropTo(244, 243, 238);

uint32_t backdropColourAt(double t)
{
    const auto channel = [t](int from, int to) { return uint32_t(std::lround(from + (to - from) * t)); };
    return 0xFF000000 | channel(kBackdropFrom.red(), kBackdropTo.red()) << 16 |
           channel(kBackdropFrom.green(), kBackdropTo.green()) << 8 |
           channel(kBackdropFrom.blue(), kBackdropTo.blue());
}

// The backdrop's few colours along the gradient: colours[k] holds from changes[k − 1] to changes[k],
// the gradient positions t in [0, 1] at which some channel, round(from + (to − from)·t), moves on.
struct TBackdropLevels {
    std::vector<double> changes;
    std::vector<uint32_t> colours;
};

TBackdropLevels backdropLevels()
{
    TBackdropLevels levels;
    for (const auto &[from, to] : {std::pair{kBackdropFrom.red(), kBackdropTo.red()},
                                   std::pair{kBackdropFrom.green(), kBackdropTo.green()},
                                   std::pair{kBackdropFrom.blue(), kBackdropTo.blue()}}) {
        for (int level = std::min(from, to); level < std::max(from, to); ++level)
            levels.changes.push_back((level + 0.5 - from) / (to - from));
    }
    std::sort(levels.changes.begin(), levels.changes.end());
    levels.changes.erase(std::unique(levels.changes.begin(), levels.changes.end()), levels.changes.end());
    double previous = 0;
    for (const double change : levels.changes) {
        levels.colours.push_back(backdropColourAt((previous + change) / 2));
        previous = change;
    }
    levels.colours.push_back(backdropColourAt((previous + 1) / 2));
    return levels;
}

} // namespace

void PaintViewBackground(QImage &bitmap, const QRegion &region)
{
    // The gradient has few levels, so each row is a few runs of one colour, written without reading
    // anything: the view repaints it with every paint. Pixel (x, y) takes the gradient at its centre:
    // on row y the gradient reaches the level change t at column (t·(w² + h²) − (y + ½)·h) / w − ½.
    static const TBackdropLevels levels = backdropLevels();
    const double w = bitmap.width(), h = bitmap.height();
    std::vector<double> changeColumns;
    for (const double change : levels.changes)
        changeColumns.push_back(change * (w * w + h * h) / w - 0.5);
    uchar *const bits = bitmap.bits();
    for (const QRect &rect : region.intersected(bitmap.rect())) {
        const int64_t pixels = int64_t(rect.width()) * rect.height();
        TRowBands::Draw(rect.top(), rect.bottom() + 1, pixels, [&](int firstRow, int lastRow) {
            for (int y = firstRow; y < lastRow; ++y) {
                auto *line = reinterpret_cast<uint32_t *>(bits + y * bitmap.bytesPerLine());
                const double rowShift = (y + 0.5) * h / w;
                int x = rect.left();
                // The level of the first column: the changes the row has passed before it.
                size_t k = std::upper_bound(changeColumns.begin(), changeColumns.end(), x + rowShift) -
                           changeColumns.begin();
                for (; x <= rect.right(); ++k) {
                    const double next = k < changeColumns.size() ? std::ceil(changeColumns[k] - rowShift)
                                                                 : double(rect.right() + 1);
                    const int end = int(std::clamp(next, double(x), double(rect.right() + 1)));
                    std::fill(line + x, line + end, levels.colours[k]);
                    x = end;
                }
            }
        });
    }
}

QSize SpreadPictureSize(const TFBDocument &doc, int spread, int width)
{
    constexpr int margins = 60;
    constexpr int largestHeight = 16000;
    const TPointF size = doc.SpreadSize();
    const bool landscape = doc.SpreadOrientation(spread) != 0;
    const float across = std::max(landscape ? size.Y : size.X, 1.0f);
    const float down = std::max(landscape ? size.X : size.Y, 1.0f);
    const float height = std::nearbyint(float(std::max(width - margins, 1)) * down / across) + margins;
    return {width, std::clamp(SaturatedCast<int>(height), margins, largestHeight)};
}

void PaintSpreadPicture(QImage &bitmap, const TFBDocument &doc, int spread, bool thumbnail)
{
    TTransformation spreadToDevice;
    FitSpreadTransformation(doc, spread, bitmap.width(), bitmap.height(), spreadToDevice);
    const QRegion covered = DocumentDrawer().ViewSpreadCover(doc, spreadToDevice, spread);
    PaintViewBackground(bitmap, QRegion(bitmap.rect()) - covered);
    TBitmapDrawContext ctx(bitmap);
    ctx.Transformation().Assign(spreadToDevice);
    DocumentDrawer().DrawViewSpread(doc, ctx, thumbnail, spread);
}

QImage RenderSpreadPicture(const TFBDocument &doc, int spread, QSize size, bool thumbnail)
{
    QImage bitmap(size, QImage::Format_ARGB32);
    if (bitmap.isNull())
        throw EError(QStringLiteral("Kein Speicher für ein Bild von %1 × %2 Pixeln")
                         .arg(size.width())
                         .arg(size.height()));
    PaintSpreadPicture(bitmap, doc, spread, thumbnail);
    return bitmap;
}
