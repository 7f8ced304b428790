#pragma once

#include "draw/PrinterDrawContext.h"
#include "printing/PdfDocument.h"

#include <memory>
#include <optional>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QTransform>

// The pages of a PDF as the draw contexts see them: device pixels at Dpi from the page's trim
// corner, y down. Bleed and crop marks lie outside the trim, at negative coordinates and beyond
// the page's size.
struct TPdfPageLayout {
    static constexpr int Dpi = 600;
    QSizeF Trim;         // millimetres
    float Bleed = 0;     // millimetres on every side
    bool CropMarks = false;

    // The boxes in points; the medium takes the crop marks outside the bleed.
    TPdfPageBoxes Boxes() const;
    float Margin() const; // from the medium's edge to the trim, millimetres
};

// Turns what a QPainter draws into the operators of a PDF content stream: paths filled and
// stroked, images placed, clips as clip paths. Text comes through DrawGlyphs as real text.
class TPdfPaintEngine : public QPaintEngine
{
public:
    TPdfPaintEngine(TPdfDocument &document, const TPdfPageLayout &layout);

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState &state) override;
    void drawPath(const QPainterPath &path) override;
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override;
    void drawRects(const QRectF *rects, int count) override;
    void drawRects(const QRect *rects, int count) override;
    void drawPixmap(const QRectF &r, const QPixmap &pixmap, const QRectF &source) override;
    void drawImage(const QRectF &r, const QImage &image, const QRectF &source,
                   Qt::ImageConversionFlags flags = Qt::AutoColor) override;

    // The glyphs of the run under the transformation in the colour, each standing for a character
    // of text; glyphs of colour fonts are drawn as images.
    void DrawGlyphs(const QGlyphRun &run, const QString &text, const QTransform &transform, const QColor &colour);
    // Places the image of that resource name and pixel size: pixelToDevice takes its pixel grid to
    // the device, and only what lies in the clip (device pixels) shows.
    void PlaceImage(const QByteArray &name, QSize size, const QTransform &pixelToDevice, const QPainterPath &clip);
    // Hands the page's content to the document and starts another.
    void FinishPage();

private:
    bool applyClip();
    QByteArray colourOperands(const QColor &colour, const char *op) const;
    QByteArray penOperators() const;
    void drawShape(const QPainterPath &path, bool fillAllowed);
    void placeImage(const QByteArray &name, QSizeF size, const QTransform &toDevice);
    void startPage();

    TPdfDocument &m_document;
    TPdfPageLayout m_layout;
    QByteArray m_content;
    QTransform m_matrix;
    QPen m_pen;
    QBrush m_brush;
    double m_opacity = 1;
    std::optional<QPainterPath> m_clip; // device pixels; none when unclipped
    bool m_clipDirty = false;
    bool m_clipOpen = false;
};

// The page device the draw context draws on: its metrics, and the engine.
class TPdfPageDevice : public QPaintDevice
{
public:
    TPdfPageDevice(TPdfDocument &document, const TPdfPageLayout &layout);
    QPaintEngine *paintEngine() const override { return &m_engine; }
    TPdfPaintEngine &Engine() { return m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    TPdfPageLayout m_layout;
    mutable TPdfPaintEngine m_engine;
};

namespace Detail {
// Holds the page device so that it is made before the draw context that paints on it.
struct TPdfPageHolder {
    TPdfPageHolder(TPdfDocument &document, const TPdfPageLayout &layout) : Page(document, layout) {}
    TPdfPageDevice Page;
};
} // namespace Detail

// A draw context whose pages go into a PDF document, with text as text and stored JPEGs placed
// as they are. Call Finish after the last page.
class TPdfDrawContext : private Detail::TPdfPageHolder, public TPrinterDrawContext
{
public:
    TPdfDrawContext(TPdfDocument &document, const TPdfPageLayout &layout);

    void NewPage() override;
    void Finish();
    // Millimetres the page extends beyond its trim on every side.
    float Bleed() const { return m_bleed; }
    // Places stored JPEG bytes of that pixel size, or pixels, as TPdfPaintEngine::PlaceImage does,
    // under the painter's clip.
    void PlaceJpeg(const QByteArray &jpeg, QSize size, const QTransform &pixelToDevice, const QPainterPath &clip);
    void PlacePixels(const QImage &pixels, const QTransform &pixelToDevice, const QPainterPath &clip);

protected:
    void drawGlyphs(const QGlyphRun &run, const QString &text) override;

private:
    void flushPainter();

    TPdfDocument &m_document;
    float m_bleed;
};
