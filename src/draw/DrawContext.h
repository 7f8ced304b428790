#pragma once

#include "draw/Fontcache.h"
#include "draw/Transformation.h"
#include "draw/VectorLib.h"

#include <memory>
#include <QList>
#include <QPainterPath>
#include <QHash>
#include <QRawFont>
#include <QRegion>
#include <QString>
#include <vector>

class QGlyphRun;
class QImage;
class QPainter;
class QPaintDevice;

// How a path or rectangle combines with the current clip region.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

// Flags of DrawTextInRect. Where both bits of one axis are set, DT_RIGHT and DT_BOTTOM win.
constexpr int DT_LEFT = 0;
constexpr int DT_TOP = 0;
constexpr int DT_CENTER = 1;
constexpr int DT_RIGHT = 2;
constexpr int DT_VCENTER = 4;
constexpr int DT_BOTTOM = 8;
constexpr int DT_WORDBREAK = 16;
constexpr int DT_CALCRECT = 1024;

// The align value of DrawText that makes x the right end of the line.
constexpr int TEXT_ALIGN_RIGHT = 2;

constexpr int32_t PixelFormat32bppARGB = 2498570;

// Locked 32-bit pixels (B, G, R, A bytes), described in place; Stride is negative for rows stored
// bottom-up.
struct TBitmapData {
    uint32_t Width = 0;
    uint32_t Height = 0;
    int32_t Stride = 0;
    int32_t PixelFormat = PixelFormat32bppARGB;
    uchar *Scan0 = nullptr;
    uint32_t Reserved = 0;
};

// Describes the pixels of a 32-bit bitmap (Format_ARGB32) without copying them.
TBitmapData BitmapToBitmapData(QImage &bitmap);

enum class TPenStyle { Solid, Clear, Dot };
enum class TBrushStyle { Solid, Clear };

struct TBrush {
    uint32_t Color = 0xFFFFFF; // 0x00BBGGRR
    TBrushStyle Style = TBrushStyle::Solid;
};

// One line of WrapText: ParagraphEnd is set where the text broke at a CR or ended, clear where
// the line was wrapped.
struct TWrappedLine {
    QString Text;
    bool ParagraphEnd = false;
    bool operator==(const TWrappedLine &) const = default;
};

// The one surface through which everything is drawn.
//
// Callers speak in document millimetres; the context's transformation maps them to device pixels,
// rounds, scales and turns fonts, clips and resamples images. This base class draws on any
// QPainter with the painter's own primitives; TBitmapDrawContext replaces the image and shadow
// operations by pixel loops on its bitmap, TPrinterDrawContext draws on a printer page.
//
// The painter's world transform stays the identity: every coordinate handed to it is already a
// device pixel, so its clip region is a device region as well.
class TDrawContext
{
public:
    explicit TDrawContext(QPainter &canvas);
    virtual ~TDrawContext();
    TDrawContext(const TDrawContext &) = delete;
    TDrawContext &operator=(const TDrawContext &) = delete;

    // Coordinates.
    TPoint DocToDevice(float x, float y);
    TPointArray TransformPoints(const TPointFArray &points);
    TPoint DocToDeviceVector(float x, float y);
    TPointF DeviceToDoc(int px, int py);
    TPointF DeviceToDocVectorRounded(int px, int py);

    // Drawing state.
    TTransformation &Transformation() { return m_transformation; }
    QPainter &Canvas() { return *m_canvas; }
    TBrush &Brush() { return m_brush; }
    void SetFont(const TFont &font);
    const TFont &Font() const { return m_font; }
    void SetPenColor(uint32_t colour);
    void SetPenStyle(TPenStyle style);
    // Width in document units; 0 gives a one-pixel pen.
    void SetPenWidth(float w);
    void SetPenWidthPixels(int n);
    float PenWidth() const { return m_penWidth; }
    int DevicePenWidth() const { return m_devicePenWidth; }
    // Unrounded pixel height of the device font last prepared.
    float DeviceFontHeight() const { return m_deviceFontHeight; }
    // Angle of the device font's baseline in tenths of degrees, counter-clockwise on the device.
    int DeviceFontEscapement() const { return m_escapement; }
    const TRect &TargetBounds() const { return m_targetBounds; }
    // The area the image, shadow and text operations draw into; everything outside is skipped.
    const TRect &ClipRectangle() const { return m_clipRectangle; }
    void SetClipRectangle(const TRect &r) { m_clipRectangle = r; }
    // Set by the screen's previews only: a text being typed may then show the shadow it had
    // before the last keys. Printing, export and saved thumbnails always get the text's own.
    bool ShowsHeldShadows() const { return m_showsHeldShadows; }
    void SetShowsHeldShadows(bool shows) { m_showsHeldShadows = shows; }

    // Vector drawing with the pen and brush; between BeginPath and EndPath the figures go into
    // the current path instead of onto the device.
    void MoveTo(float x, float y);
    void LineTo(float x, float y);
    void BezierTo(float x1, float y1, float x2, float y2, float x3, float y3);
    void DrawLine(float x1, float y1, float x2, float y2);
    void Polyline(const TPointFArray &points);
    void Rectangle(float left, float top, float right, float bottom);
    void Rectangle(const TRectF &r);
    void CenteredRectangle(float cx, float cy, float w, float h);
    void RotatedRectangle(float cx, float cy, float w, float h, float angle);
    void Ellipse(float cx, float cy, float w, float h);
    void BeginPath();
    void EndPath();
    void CloseFigure();
    void StrokePath();
    void StrokeAndFillPath();

    // Clipping. Every ClipToPath (ClipRect, ClipRotatedRect) is matched by one RestoreClip.
    void ClipToPath(int mode);
    void ClipRect(int mode, float left, float top, float right, float bottom);
    void ClipRotatedRect(int mode, float cx, float cy, float w, float h, float angle);
    void RestoreClip();
    bool HasClipRegion() const;
    QRegion ClipRegion() const;
    int ClipStackDepth() const { return static_cast<int>(m_clipStack.size()); }

    // Text; sizes and positions in document units.
    void PrepareDeviceFont();
    // One line with (x, y) the top-left of the text cell; align TEXT_ALIGN_RIGHT makes x its end.
    void DrawText(const QString &text, int align, float x, float y);
    // Returns the height of the (wrapped) text; draws nothing with DT_CALCRECT.
    float DrawTextInRect(const QString &text, int flags, float left, float top, float right, float bottom);
    float DrawTextInRect(const TRectF &r, const QString &text, int flags);
    // Measured at 720 dpi, independent of the transformation and the device.
    float TextWidth(const QString &text) const;
    float TextHeight(const QString &text) const;
    // Appends the lines of text broken to width (document units) at spaces and CR.
    void WrapText(const QString &text, QList<TWrappedLine> &lines, float width) const;
    // Metrics of the prepared device font in pixels.
    TTextMetric GetTextMetrics();

    // Images and shadows.
    virtual void DrawImageOrthogonalBlt(const QImage &image, float xDest, float yDest, float wDest,
                                        float hDest);
    virtual void DrawBitmapDataOrthogonalBlt(const TBitmapData &data, float xDest, float yDest, float wDest,
                                             float hDest, int xSrc, int ySrc, int wSrc, int hSrc);
    virtual void DrawImage(const QImage &image, float cxDest, float cyDest, float wDest, float hDest,
                           float angle, int xSrc, int ySrc, int wSrc, int hSrc);
    virtual void DrawBitmapData(const TBitmapData &data, float xDest, float yDest, float wDest, float hDest,
                                int xSrc, int ySrc, int wSrc, int hSrc);
    // Not available on this class: throws EError.
    virtual void DrawImageAlpha(const TBitmapData &data, float xDest, float yDest, float wDest, float hDest,
                                int xSrc, int ySrc, int wSrc, int hSrc);
    // Not available on this class: logs a warning and draws nothing.
    virtual void DrawShadowRect(float cxDest, float cyDest, float wDest, float hDest, float angle,
                                float blurWidth);

protected:
    // For subclasses that draw on a device of their own: the painter is begun on it and owned.
    explicit TDrawContext(QPaintDevice &device);

    void SetTargetBounds(const TRect &bounds) { m_targetBounds = bounds; }
    // The colour pens, brushes and fonts take on the device; a shadow bitmap forces its grey.
    virtual uint32_t DeviceColor(uint32_t colour) const { return colour; }
    // Draws a run of glyphs at the canvas' origin, each standing for a character of text.
    virtual void drawGlyphs(const QGlyphRun &run, const QString &text);
    int DeviceDpiY() const;

private:
    void applyPen();
    void applyBrush();
    void fillAndStroke(const QPainterPath &path, bool fill, bool stroke);
    void addOrDrawPolygon(const TPointFArray &corners);
    void setClipRegion(const QRegion &region);
    void drawDeviceText(const QString &text, TPoint origin, const std::vector<int> &positions);
    const QRawFont &deviceRawFont(const QString &face);

    std::unique_ptr<QPainter> m_ownCanvas;
    float m_deviceFontHeight = 0;
    float m_penWidth = 0;
    int m_devicePenWidth = 1;
    TFont m_font;
    TRect m_targetBounds{-32000, -32000, 32000, 32000};
    TRect m_clipRectangle{-32000, -32000, 32000, 32000};
    bool m_showsHeldShadows = false;
    QPainter *m_canvas = nullptr;
    TTransformation m_transformation;
    std::vector<QRegion> m_clipStack;

    uint32_t m_penColor = 0;
    TPenStyle m_penStyle = TPenStyle::Solid;
    TBrush m_brush;
    int m_deviceFontPixels = 1;
    int m_escapement = 0;
    bool m_inPath = false;
    QPainterPath m_path;
    QPointF m_currentPoint;
    QHash<QString, QRawFont> m_rawFonts; // by face, empty for the font's own
    TFont m_rawFontFace;
    int m_rawFontPixels = 0;
};

// Undoes one clip of a draw context (ClipToPath, ClipRect or ClipRotatedRect) when the scope ends,
// also when drawing throws. Make it right after the clip it undoes.
class TClipScope
{
public:
    explicit TClipScope(TDrawContext &ctx) : m_ctx(ctx) {}
    ~TClipScope() { m_ctx.RestoreClip(); }
    TClipScope(const TClipScope &) = delete;
    TClipScope &operator=(const TClipScope &) = delete;

private:
    TDrawContext &m_ctx;
};
