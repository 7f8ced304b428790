/*
 * Implements TDrawContext, which turns document coordinates in millimetres into device pixels
 * through m_transformation and draws on a QPainter that it either borrows or creates and owns. The
 * pen, brush and font are kept as fields and handed to the painter by applyPen and applyBrush just
 * before each drawing call. Calls made between BeginPath and EndPath collect into m_path, which
 * StrokePath, StrokeAndFillPath or ClipToPath later use and reset; outside a path, LineTo and
 * BezierTo draw at once. Clipping keeps a stack of earlier regions that RestoreClip pops. Text is
 * laid out at a fixed measuring resolution of 720 dpi. It is drawn with raw fonts at the device
 * size, one glyph per character at rounded cumulative positions, with right-to-left reordering and
 * fallback faces.
 */
#include "draw/DrawContext.h"

#include "platform/Error.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <QDebug>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>

namespace {

// Document units are millimetres: TextWidth divides measuring pixels by 720 and multiplies by
// this, and PrepareDeviceFont turns points into millimetres with it.
constexpr float kMillimetresPerInch = 25.4f;
// Layout is measured at this resolution so that a page looks the same on screen and on paper.
constexpr int kMeasuringDpi = 720;
// Images are sent to a device at no more than this resolution.
constexpr int kMaxBlitDpi = 360;
// Half of the circle constant 4(√2 − 1)/3 of cubic Bézier arcs.
constexpr float kEllipseKappa = 0.2761423749154f;

int roundToInt(double v)
{
    return RoundToInt(v);
}

// The colour is laid out as 0x00BBGGRR: red in the low byte, then green, then blue, and the top
// byte is ignored. For example, 0x0000FF00 gives pure green.
QColor qtColor(uint32_t colour)
{
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// A coordinate cut to four decimals (half up, toward zero) before it is rounded to a pixel, so that
// values a float error away from a half do not flip between neighbouring pixels.
int roundCoordinate(float v)
{
    // Example: 1.49999 becomes 14999.9 + 0.5 = 15000.4, which truncates to 15000 and so to 1.5
    // before RoundToInt rounds it.
    const double cut = std::trunc(static_cast<double>(v) * 1e4 + 0.5) / 1e4;
    return roundToInt(cut);
}

QPoint qtPoint(TPoint p)
{
    return {p.X, p.Y};
}

// Scales a design value of the font to a font of pixelHeight pixels per em.
int scaledMetric(int designValue, int emSize, int pixelHeight)
{
    // The product is taken in double so that a large design value times the pixel height cannot
    // overflow an int. Example: design 1638 at em 2048 and 100 pixels gives 79.98, which rounds to
    // 80.
    return roundToInt(static_cast<double>(designValue) * pixelHeight / emSize);
}

// Height is the sum of the already rounded ascent and descent, so the parts always add up.
// InternalLeading is whatever lies above the pixel height and is never negative. Fields not listed
// here keep their design values.
TTextMetric scaledMetrics(const TFontInfo &info, int pixelHeight)
{
    const TTextMetric &design = info.TextMetrics();
    const int em = info.EmSize();
    TTextMetric tm = design;
    tm.Ascent = scaledMetric(design.Ascent, em, pixelHeight);
    tm.Descent = scaledMetric(design.Descent, em, pixelHeight);
    tm.Height = tm.Ascent + tm.Descent;
    tm.InternalLeading = std::max(0, tm.Height - pixelHeight);
    tm.ExternalLeading = scaledMetric(design.ExternalLeading, em, pixelHeight);
    tm.AveCharWidth = scaledMetric(design.AveCharWidth, em, pixelHeight);
    tm.MaxCharWidth = scaledMetric(design.MaxCharWidth, em, pixelHeight);
    return tm;
}

// The font height used for measuring: the point size at 720 dpi.
int measuringPixels(const TFont &font)
{
    // Example: a 10 pt font gives 10 * 720 / 72 = 100 pixels. The floor of 1 keeps a zero or tiny
    // size from giving a zero height.
    return std::max(1, roundToInt(font.Size * kMeasuringDpi / 72.0));
}

// Width of a piece of text in pixels of the measuring resolution.
int measuredWidth(const TFontInfo &info, int pixels, QStringView text)
{
    // Advances are summed in design units in 64 bits and scaled and rounded only once at the end.
    // The width therefore carries a single rounding error, however long the text is. Example: 1500
    // units at em 1000 and 100 pixels gives 150.
    int64_t design = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        design += info.Advance(text, i);
    return roundToInt(static_cast<double>(design) * pixels / info.EmSize());
}

QRegion regionOfPath(const QPainterPath &path)
{
    // Each fill polygon is snapped to integer points and XOR-ed into the region, so areas where
    // sub-paths overlap cancel and become holes.
    QRegion region;
    for (const QPolygonF &polygon : path.toFillPolygons())
        region = region.xored(QRegion(polygon.toPolygon(), Qt::OddEvenFill));
    return region;
}

QRect qtRect(const TRect &r)
{
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}

// Resamples the source rectangle of 32-bit pixels onto the device rectangle at a reduced resolution
// (one sample per n device pixels) by mapping each sample back through the transformation.
QImage resampleForDevice(const uchar *scan0, int stride, QRect source, const TRectF &dest,
                         TTransformation &transformation, const TRect &device, int n, uint32_t background)
{
    // One sample covers n device pixels on each axis, but there is always at least one sample.
    // Example: a device width of 1000 with n = 2 gives 500 samples, so sx = 2.0.
    const int w = std::max(1, device.Width() / n);
    const int h = std::max(1, device.Height() / n);
    QImage out(w, h, QImage::Format_ARGB32);
    // Samples that map outside the source rectangle keep this background value.
    out.fill(background);
    const float sx = static_cast<float>(device.Width()) / w;
    const float sy = static_cast<float>(device.Height()) / h;
    for (int j = 0; j < h; ++j) {
        auto *row = reinterpret_cast<uint32_t *>(out.scanLine(j));
        for (int i = 0; i < w; ++i) {
            // The centre of each sample is mapped back into document space. Its position inside
            // dest then picks the nearest source pixel by flooring; no blending is done.
            const TPointF doc = transformation.InverseTransformPoint(device.Left + (i + 0.5f) * sx,
                                                                     device.Top + (j + 0.5f) * sy);
            const int u =
                FloorToInt(source.x() + (doc.X - dest.Left) / (dest.Right - dest.Left) * source.width());
            const int v =
                FloorToInt(source.y() + (doc.Y - dest.Top) / (dest.Bottom - dest.Top) * source.height());
            if (source.contains(u, v))
                row[i] = reinterpret_cast<const uint32_t *>(scan0 + static_cast<qsizetype>(v) * stride)[u];
        }
    }
    return out;
}

// The smallest n >= 1 with dpi / n <= kMaxBlitDpi.
int blitReduction(int dpi)
{
    // Examples: 360 dpi gives 1, 600 gives (600 + 359) / 360 = 2 (300 dpi), 721 gives 3, and 0 or
    // less gives 1.
    return std::max(1, (dpi + kMaxBlitDpi - 1) / kMaxBlitDpi);
}

} // namespace

// Scan0 points into the bitmap's own pixel buffer, so the data is valid only while the bitmap
// lives and keeps its size and format.
TBitmapData BitmapToBitmapData(QImage &bitmap)
{
    TBitmapData data;
    data.Width = static_cast<uint32_t>(bitmap.width());
    data.Height = static_cast<uint32_t>(bitmap.height());
    data.Stride = static_cast<int32_t>(bitmap.bytesPerLine());
    data.Scan0 = bitmap.bits();
    return data;
}

// The painter is borrowed. The initial pen and brush are applied at once, so drawing done before
// any setter still uses the default state.
TDrawContext::TDrawContext(QPainter &canvas) : m_canvas(&canvas)
{
    applyPen();
    applyBrush();
}

// The painter is created on the device and owned through m_ownCanvas; m_canvas points at it just
// as it points at a borrowed one.
TDrawContext::TDrawContext(QPaintDevice &device)
    : m_ownCanvas(std::make_unique<QPainter>(&device)), m_canvas(m_ownCanvas.get())
{
    applyPen();
    applyBrush();
}

TDrawContext::~TDrawContext()
{
    m_clipStack.clear();
}

// --- coordinates ---

TPoint TDrawContext::DocToDevice(float x, float y)
{
    // The transformed point is snapped with roundCoordinate on each axis. Every drawing and
    // clipping call goes through here, so all shapes land on whole device pixels.
    const TPointF p = m_transformation.TransformPoint(x, y);
    return {roundCoordinate(p.X), roundCoordinate(p.Y)};
}

TPointArray TDrawContext::TransformPoints(const TPointFArray &points)
{
    TPointArray result;
    result.reserve(points.size());
    for (const TPointF &p : points)
        result.push_back(DocToDevice(p.X, p.Y));
    return result;
}

TPoint TDrawContext::DocToDeviceVector(float x, float y)
{
    // Only the linear part of the matrix is used (x' = m0·x + m1·y, y' = m3·x + m4·y). Translation
    // is left out, so this maps lengths and directions, not positions.
    const TTransformation::TMatrix &m = m_transformation.Matrix();
    return {roundToInt(m[0] * x + m[1] * y), roundToInt(m[3] * x + m[4] * y)};
}

TPointF TDrawContext::DeviceToDoc(int px, int py)
{
    return m_transformation.InverseTransformPoint(static_cast<float>(px), static_cast<float>(py));
}

TPointF TDrawContext::DeviceToDocVectorRounded(int px, int py)
{
    // Rounds to whole document units with std::nearbyint, in the current rounding mode. DrawText
    // uses this to shift right-aligned text.
    const TPointF v = m_transformation.InverseTransformVector(static_cast<float>(px), static_cast<float>(py));
    return {std::nearbyint(v.X), std::nearbyint(v.Y)};
}

// --- drawing state ---

void TDrawContext::SetFont(const TFont &font)
{
    m_font = font;
}

void TDrawContext::SetPenColor(uint32_t colour)
{
    // These setters only store the value. The painter receives it at the next applyPen or
    // applyBrush, which each drawing call makes.
    m_penColor = colour;
}

void TDrawContext::SetPenStyle(TPenStyle style)
{
    m_penStyle = style;
}

void TDrawContext::SetPenWidth(float w)
{
    m_penWidth = w;
    // A width of 0 always means one device pixel, whatever the scale.
    if (w == 0) {
        m_devicePenWidth = 1;
        return;
    }
    // The device width is the length of the horizontal vector (w, 0) after transformation, using
    // components already rounded by DocToDeviceVector. Example: at 4 px/mm turned by 45°, w = 1
    // gives (3, 3), whose length √18 ≈ 4.24 rounds to 4.
    const TPoint v = DocToDeviceVector(w, 0);
    m_devicePenWidth = roundToInt(std::sqrt(double(v.X) * v.X + double(v.Y) * v.Y));
}

void TDrawContext::SetPenWidthPixels(int n)
{
    m_devicePenWidth = n;
    // The inverse of SetPenWidth: the document width is the length of n device pixels mapped back.
    // It is not recomputed if the transformation changes later.
    m_penWidth = VectorLength(m_transformation.InverseTransformVector(static_cast<float>(n), 0));
}

void TDrawContext::applyPen()
{
    // A Clear pen disables stroking completely. Any other style draws with round caps and joins,
    // and only Dot chooses a dotted line.
    if (m_penStyle == TPenStyle::Clear) {
        m_canvas->setPen(Qt::NoPen);
        return;
    }
    // Width 0 is the device's thinnest line, as wide as one pixel.
    QPen pen(qtColor(DeviceColor(m_penColor)), m_devicePenWidth,
             m_penStyle == TPenStyle::Dot ? Qt::DotLine : Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    m_canvas->setPen(pen);
}

void TDrawContext::applyBrush()
{
    if (m_brush.Style == TBrushStyle::Clear)
        m_canvas->setBrush(Qt::NoBrush);
    else
        m_canvas->setBrush(qtColor(DeviceColor(m_brush.Color)));
}

int TDrawContext::DeviceDpiY() const
{
    // With no device the painter is not active, and 96 dpi is assumed; blitReduction relies on
    // this value.
    return m_canvas->device() ? m_canvas->device()->logicalDpiY() : 96;
}

// --- vector drawing ---

void TDrawContext::fillAndStroke(const QPainterPath &path, bool fill, bool stroke)
{
    // Pen and brush are reapplied from the fields first, because the setters only store values.
    // Then the part that is not wanted is switched off, for this call only.
    applyPen();
    applyBrush();
    if (!fill)
        m_canvas->setBrush(Qt::NoBrush);
    if (!stroke)
        m_canvas->setPen(Qt::NoPen);
    m_canvas->drawPath(path);
}

void TDrawContext::MoveTo(float x, float y)
{
    // Outside a path this only moves the current point. Inside one it starts a new sub-path.
    const QPointF p = qtPoint(DocToDevice(x, y));
    if (m_inPath)
        m_path.moveTo(p);
    m_currentPoint = p;
}

void TDrawContext::LineTo(float x, float y)
{
    const QPointF p = qtPoint(DocToDevice(x, y));
    if (m_inPath) {
        m_path.lineTo(p);
    } else {
        // A direct line uses only the pen; the brush plays no part.
        applyPen();
        m_canvas->drawLine(m_currentPoint, p);
    }
    m_currentPoint = p;
}

void TDrawContext::BezierTo(float x1, float y1, float x2, float y2, float x3, float y3)
{
    const QPointF c1 = qtPoint(DocToDevice(x1, y1));
    const QPointF c2 = qtPoint(DocToDevice(x2, y2));
    const QPointF end = qtPoint(DocToDevice(x3, y3));
    if (m_inPath) {
        m_path.cubicTo(c1, c2, end);
    } else {
        QPainterPath curve(m_currentPoint);
        curve.cubicTo(c1, c2, end);
        // A direct curve is only stroked, never filled.
        fillAndStroke(curve, false, true);
    }
    m_currentPoint = end;
}

void TDrawContext::DrawLine(float x1, float y1, float x2, float y2)
{
    // Because this goes through MoveTo and LineTo, inside a path it adds a segment instead of
    // drawing one.
    MoveTo(x1, y1);
    LineTo(x2, y2);
}

void TDrawContext::Polyline(const TPointFArray &points)
{
    // An empty list draws nothing. The polyline is never closed or filled, and inside a path it
    // becomes its own sub-path.
    if (points.empty())
        return;
    QPainterPath line;
    const TPointArray device = TransformPoints(points);
    line.moveTo(qtPoint(device.front()));
    for (size_t k = 1; k < device.size(); ++k)
        line.lineTo(qtPoint(device[k]));
    if (m_inPath)
        m_path.addPath(line);
    else
        fillAndStroke(line, false, true);
}

void TDrawContext::addOrDrawPolygon(const TPointFArray &corners)
{
    QPolygon polygon;
    for (const TPoint &p : TransformPoints(corners))
        polygon << qtPoint(p);
    // Inside a path the polygon becomes a closed sub-path. Outside one it is drawn with both pen
    // and brush, so rectangles are filled while polylines are not.
    if (m_inPath) {
        m_path.addPolygon(polygon);
        m_path.closeSubpath();
        return;
    }
    applyPen();
    applyBrush();
    m_canvas->drawPolygon(polygon);
}

void TDrawContext::Rectangle(float left, float top, float right, float bottom)
{
    addOrDrawPolygon({{left, top}, {right, top}, {right, bottom}, {left, bottom}});
}

void TDrawContext::Rectangle(const TRectF &r)
{
    Rectangle(r.Left, r.Top, r.Right, r.Bottom);
}

void TDrawContext::CenteredRectangle(float cx, float cy, float w, float h)
{
    Rectangle(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2);
}

void TDrawContext::RotatedRectangle(float cx, float cy, float w, float h, float angle)
{
    // The rectangle is built around the origin in a frame moved to (cx, cy) and turned by angle,
    // so its corners turn with the shape.
    TSavedTransformation saved(m_transformation);
    m_transformation.Translate(cx, cy);
    m_transformation.Rotate(angle);
    Rectangle(-w / 2, -h / 2, w / 2, h / 2);
}

void TDrawContext::Ellipse(float cx, float cy, float w, float h)
{
    const float l = cx - w / 2, r = cx + w / 2, t = cy - h / 2, b = cy + h / 2;
    // The control offset for a quarter arc of radius w/2 is 0.5523·w/2 = 0.2761·w. Example: w = 20
    // gives a radius of 10 and a control offset of 5.52. The 13 points start and end at the left
    // middle: each arc takes two control points and an end point, running over the top, the right,
    // the bottom and back.
    const float kx = kEllipseKappa * w, ky = kEllipseKappa * h;
    const TPointArray p = TransformPoints({{l, cy},
                                           {l, cy - ky},
                                           {cx - kx, t},
                                           {cx, t},
                                           {cx + kx, t},
                                           {r, cy - ky},
                                           {r, cy},
                                           {r, cy + ky},
                                           {cx + kx, b},
                                           {cx, b},
                                           {cx - kx, b},
                                           {l, cy + ky},
                                           {l, cy}});
    // Ellipse starts a path of its own. Any path in progress is replaced, and path mode is off
    // afterwards.
    BeginPath();
    m_path.moveTo(qtPoint(p[0]));
    for (int arc = 0; arc < 4; ++arc)
        m_path.cubicTo(qtPoint(p[arc * 3 + 1]), qtPoint(p[arc * 3 + 2]), qtPoint(p[arc * 3 + 3]));
    EndPath();
    StrokeAndFillPath();
}

void TDrawContext::BeginPath()
{
    // Any earlier path is discarded here.
    m_path = QPainterPath();
    m_inPath = true;
}

void TDrawContext::EndPath()
{
    // Only the mode ends here; m_path is kept for StrokePath, StrokeAndFillPath or ClipToPath.
    m_inPath = false;
}

void TDrawContext::CloseFigure()
{
    m_path.closeSubpath();
}

void TDrawContext::StrokePath()
{
    // The path is used once and then emptied, so stroking it again draws nothing.
    fillAndStroke(m_path, false, true);
    m_path = QPainterPath();
}

void TDrawContext::StrokeAndFillPath()
{
    fillAndStroke(m_path, true, true);
    m_path = QPainterPath();
}

// --- clipping ---

bool TDrawContext::HasClipRegion() const
{
    return m_canvas->hasClipping();
}

QRegion TDrawContext::ClipRegion() const
{
    // An empty region is returned when there is no clipping at all.
    return m_canvas->hasClipping() ? m_canvas->clipRegion() : QRegion();
}

void TDrawContext::setClipRegion(const QRegion &region)
{
    m_canvas->setClipRegion(region, Qt::ReplaceClip);
}

void TDrawContext::ClipToPath(int mode)
{
    // Without a clip region the whole target is the region the path combines with.
    const QRegion current = HasClipRegion() ? ClipRegion() : QRegion(qtRect(m_targetBounds));
    // An earlier region is pushed only when clipping was on. RestoreClip on an empty stack then
    // switches clipping off, which brings back the unclipped state. Example: the first clip pushes
    // nothing, while a second clip pushes the first region.
    if (HasClipRegion())
        m_clipStack.push_back(current);
    const QRegion path = regionOfPath(m_path);
    // The path is used up and path mode ends, just as after a stroke.
    m_path = QPainterPath();
    m_inPath = false;
    switch (mode) {
    case RGN_AND:
        setClipRegion(current.intersected(path));
        break;
    case RGN_OR:
        setClipRegion(current.united(path));
        break;
    case RGN_XOR:
        setClipRegion(current.xored(path));
        break;
    case RGN_DIFF:
        setClipRegion(current.subtracted(path));
        break;
    // An unknown mode makes the path region replace the clip outright.
    default:
        setClipRegion(path);
        break;
    }
}

void TDrawContext::ClipRect(int mode, float left, float top, float right, float bottom)
{
    // The corners go through DocToDevice like drawn shapes, so clip edges round to the same
    // pixels. Any path in progress is replaced.
    BeginPath();
    MoveTo(left, top);
    LineTo(right, top);
    LineTo(right, bottom);
    LineTo(left, bottom);
    CloseFigure();
    EndPath();
    ClipToPath(mode);
}

void TDrawContext::ClipRotatedRect(int mode, float cx, float cy, float w, float h, float angle)
{
    {
        TSavedTransformation saved(m_transformation);
        m_transformation.RotateAt(cx, cy, angle);
        BeginPath();
        MoveTo(cx - w / 2, cy - h / 2);
        LineTo(cx + w / 2, cy - h / 2);
        LineTo(cx + w / 2, cy + h / 2);
        LineTo(cx - w / 2, cy + h / 2);
        CloseFigure();
        EndPath();
    }
    ClipToPath(mode);
}

void TDrawContext::RestoreClip()
{
    // Each call undoes one clip step; once the stack is empty, clipping is switched off.
    if (m_clipStack.empty()) {
        m_canvas->setClipping(false);
        return;
    }
    setClipRegion(m_clipStack.back());
    m_clipStack.pop_back();
}

// --- text ---

void TDrawContext::PrepareDeviceFont()
{
    // Example: 12 pt is 12 / 72 · 25.4 ≈ 4.233 mm. At 10 px/mm the vertical em vector is about
    // 42.33 px long, which gives 42 pixels. The escapement is stored in tenths of a degree, and
    // drawDeviceText divides it by 10.
    const float emHeight = m_font.Size / 72.0f * kMillimetresPerInch;
    const TPointF v = m_transformation.TransformVector(0, emHeight);
    m_deviceFontHeight = std::sqrt(v.X * v.X + v.Y * v.Y);
    m_deviceFontPixels = std::max(1, roundToInt(m_deviceFontHeight));
    m_escapement = roundToInt(VectorAngle(v.Y, v.X) * 10.0);
}

TTextMetric TDrawContext::GetTextMetrics()
{
    PrepareDeviceFont();
    // These metrics are at the device size, unlike the 720 dpi metrics that TextWidth and
    // TextHeight use.
    return scaledMetrics(FontCache().GetFontInfo(m_font), m_deviceFontPixels);
}

void TDrawContext::DrawText(const QString &text, int align, float x, float y)
{
    m_brush.Style = TBrushStyle::Clear;
    PrepareDeviceFont();
    TPoint p = DocToDevice(x, y);
    const TFontInfo &info = FontCache().GetFontInfo(m_font);
    const double q = std::fabs(m_deviceFontHeight);

    // Advances are rounded cumulatively so that the rounding error never adds up along the line.
    std::vector<int> positions;
    positions.reserve(text.size());
    double acc = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Each entry holds where character i ends, rounded once from the running sum. Example:
        // advances of 5.4 px give 5, 11 and 16, so the widths are 5, 6 and 5. It uses the
        // unrounded device height, not m_deviceFontPixels.
        acc += static_cast<double>(info.Advance(text, i)) / info.EmSize() * q;
        positions.push_back(SaturatedCast<int>(std::trunc(acc + 0.5)));
    }
    // For right alignment, the total device width is mapped back to a document vector and its
    // length is taken off x. Example: 200 px at 10 px/mm moves x left by 20 mm. Any other align
    // value draws from x.
    if (align == TEXT_ALIGN_RIGHT && !positions.empty()) {
        const TPointF a = DeviceToDocVectorRounded(positions.back(), 0);
        p = DocToDevice(x - std::sqrt(a.X * a.X + a.Y * a.Y), y);
    }
    drawDeviceText(text, p, positions);
    m_brush.Style = TBrushStyle::Solid;
}

// Text is drawn a word at a time; the device fonts are looked up again only when the font or its
// size changes. face is the font's own (empty) or a face that fills in for it.
const QRawFont &TDrawContext::deviceRawFont(const QString &face)
{
    // The cache holds raw fonts by face, with the empty key for the font's own face. It is emptied
    // whenever the name, the style or the device pixel size changes.
    if (m_rawFontFace.Name != m_font.Name || !m_rawFontFace.SameStyle(m_font) ||
        m_rawFontPixels != m_deviceFontPixels) {
        m_rawFonts.clear();
        m_rawFontFace = m_font;
        m_rawFontPixels = m_deviceFontPixels;
    }
    auto found = m_rawFonts.find(face);
    if (found == m_rawFonts.end()) {
        // A face without a bold or italic style of its own is emboldened or slanted by the engine.
        QFont deviceFont(face.isEmpty() ? m_font.Name : face);
        deviceFont.setPixelSize(m_deviceFontPixels);
        deviceFont.setBold(m_font.Bold);
        deviceFont.setItalic(m_font.Italic);
        deviceFont.setKerning(false);
        found = m_rawFonts.insert(face, QRawFont::fromFont(deviceFont));
    }
    return *found;
}

namespace {

// One character of a text in the order it is drawn: where it starts in the text, how many
// UTF-16 units it takes, and its advance in device pixels.
struct VisualCharacter {
    qsizetype index;
    int units;
    int advance;
};

bool isRightToLeft(QChar::Direction direction)
{
    // Only DirR and DirAL count as right-to-left characters; embedding and override marks do not.
    return direction == QChar::DirR || direction == QChar::DirAL;
}

// Right-to-left runs are put into drawing order: in a text that starts left-to-right each run of
// right-to-left characters (with what stands between them) turns round; in one that starts
// right-to-left the whole text turns and its left-to-right runs and numbers turn back. A
// combining mark stays with the character before it.
void reorderRightToLeft(const QString &text, std::vector<VisualCharacter> &characters)
{
    // Surrogates cannot be classified one unit at a time, so they also lead to the full pass
    // below, which reads whole code points.
    if (!std::any_of(text.begin(), text.end(), [](QChar c) { return isRightToLeft(c.direction()) || c.isSurrogate(); }))
        return;
    std::vector<std::vector<VisualCharacter>> clusters;
    std::vector<QChar::Direction> directions;
    for (const VisualCharacter &c : characters) {
        const QChar::Direction d = QChar::direction(CharacterAt(text, c.index));
        // A non-spacing mark joins the cluster before it. A mark at the very start gets a cluster
        // of its own.
        if ((d == QChar::DirNSM) && !clusters.empty()) {
            clusters.back().push_back(c);
            continue;
        }
        clusters.push_back({c});
        directions.push_back(d);
    }
    const auto strong = std::find_if(directions.begin(), directions.end(), [](QChar::Direction d) {
        return d == QChar::DirL || isRightToLeft(d);
    });
    // Past this check at least one direction is right-to-left, so strong points at a strong
    // direction and can be dereferenced.
    if (std::none_of(directions.begin(), directions.end(), isRightToLeft))
        return;
    const size_t n = clusters.size();
    // Example of a right-to-left base with clusters [a, b, 1, 2] and directions R R EN EN.
    // Reversing everything gives [2, 1, b, a]. Turning back the run at 0..2 gives [1, 2, b, a].
    if (isRightToLeft(*strong)) {
        std::reverse(clusters.begin(), clusters.end());
        std::reverse(directions.begin(), directions.end());
        const auto keepsOrder = [](QChar::Direction d) {
            return d == QChar::DirL || d == QChar::DirEN || d == QChar::DirAN;
        };
        for (size_t a = 0; a < n;) {
            size_t b = a;
            while (b < n && keepsOrder(directions[b]))
                ++b;
            std::reverse(clusters.begin() + qsizetype(a), clusters.begin() + qsizetype(b));
            // The cluster that ended the run does not keep its order, so scanning resumes after
            // it.
            a = b + 1;
        }
    } else {
        for (size_t a = 0; a < n; ++a) {
            if (!isRightToLeft(directions[a]))
                continue;
            size_t last = a;
            // A stretch runs from a right-to-left cluster up to the next DirL. It is turned only
            // up to its last right-to-left cluster, so neutrals that trail it stay in place.
            // Example: x A , B . y becomes x B , A . y.
            for (size_t b = a; b < n && directions[b] != QChar::DirL; ++b)
                last = isRightToLeft(directions[b]) ? b : last;
            std::reverse(clusters.begin() + qsizetype(a), clusters.begin() + qsizetype(last) + 1);
            a = last;
        }
    }
    characters.clear();
    for (const auto &cluster : clusters)
        characters.insert(characters.end(), cluster.begin(), cluster.end());
}

// One entry per character, a surrogate pair being one character with one glyph.
std::vector<VisualCharacter> visualOrder(const QString &text, const std::vector<int> &positions)
{
    std::vector<VisualCharacter> characters;
    int previous = 0;
    for (qsizetype i = 0; i < text.size();) {
        int units = 1;
        CharacterAt(text, i, &units);
        // positions has one entry per UTF-16 unit, giving each unit's cumulative end. Taking the
        // entry of a character's last unit makes the advance of a surrogate pair span both units.
        // Example: 5, 11 and 16 give advances 5, 6 and 5.
        const int end = positions[size_t(i + units - 1)];
        characters.push_back({i, units, end - previous});
        previous = end;
        i += units;
    }
    reorderRightToLeft(text, characters);
    return characters;
}

} // namespace

void TDrawContext::drawDeviceText(const QString &text, TPoint origin, const std::vector<int> &positions)
{
    // Empty text, or an unusable own font, draws nothing.
    if (text.isEmpty())
        return;
    const TFontInfo &info = FontCache().GetFontInfo(m_font);
    const QRawFont &own = deviceRawFont(QString());
    if (!own.isValid())
        return;
    // Glyphs sit on a baseline one ascent below the origin, so the given point is the top of the
    // text cell.
    const int ascent = scaledMetrics(info, m_deviceFontPixels).Ascent;
    const std::vector<VisualCharacter> characters = visualOrder(text, positions);

    // Every position below is relative to the origin in the turned frame of the text. restore
    // undoes the transform and the pen.
    m_canvas->save();
    m_canvas->translate(origin.X, origin.Y);
    // The escapement turns counter-clockwise on the device, QPainter turns clockwise.
    m_canvas->rotate(-m_escapement / 10.0);
    const QColor colour = qtColor(DeviceColor(m_font.Color));
    m_canvas->setPen(colour);
    // Characters the font lacks come from the face that fills in for it, one glyph run per face.
    int x = 0;
    // Consecutive characters with the same fallback face form one glyph run. x carries on across
    // runs, so a run skipped for an invalid font still leaves its space.
    for (size_t k = 0; k < characters.size();) {
        const QString face = info.FallbackFace(text, characters[k].index);
        QString run;
        QList<QPointF> glyphPositions;
        for (; k < characters.size() && info.FallbackFace(text, characters[k].index) == face; ++k) {
            run += QStringView(text).mid(characters[k].index, characters[k].units);
            glyphPositions.append(QPointF(x, ascent));
            x += characters[k].advance;
        }
        const QRawFont &raw = face.isEmpty() ? own : deviceRawFont(face);
        if (!raw.isValid())
            continue;
        QList<quint32> glyphs = raw.glyphIndexesForString(run);
        // QGlyphRun pairs glyphs and positions by index, so the glyph list is cut or padded to one
        // entry per character.
        glyphs.resize(glyphPositions.size());
        QGlyphRun glyphRun;
        glyphRun.setRawFont(raw);
        glyphRun.setGlyphIndexes(glyphs);
        glyphRun.setPositions(glyphPositions);
        drawGlyphs(glyphRun, run);
    }
    // The lines span the advances of the characters, in the turned frame of the text.
    const qreal thickness = std::max<qreal>(1, own.lineThickness());
    if (m_font.Underline)
        m_canvas->fillRect(QRectF(0, ascent + own.underlinePosition(), positions.back(), thickness), colour);
    if (m_font.StrikeOut)
        m_canvas->fillRect(QRectF(0, ascent - own.xHeight() / 2 - thickness / 2, positions.back(), thickness),
                           colour);
    m_canvas->restore();
}

void TDrawContext::drawGlyphs(const QGlyphRun &run, const QString &)
{
    // The glyph positions already carry every offset, so the run is drawn at the painter's origin.
    m_canvas->drawGlyphRun(QPointF(0, 0), run);
}

float TDrawContext::TextWidth(const QString &text) const
{
    // The width is independent of the transformation and the device. Example: 10 pt with advances
    // summing 1500 units at em 1000 gives 150 px, and 150 / 720 · 25.4 ≈ 5.29 mm.
    const int pixels = measuringPixels(m_font);
    return measuredWidth(FontCache().GetFontInfo(m_font), pixels, text) / float(kMeasuringDpi) *
           kMillimetresPerInch;
}

float TDrawContext::TextHeight(const QString &) const
{
    // The text is not looked at; every string gives the font's line height.
    const int pixels = measuringPixels(m_font);
    return scaledMetrics(FontCache().GetFontInfo(m_font), pixels).Height / float(kMeasuringDpi) *
           kMillimetresPerInch;
}

// One pass over each line: the width of the line so far grows by one character's advance at a
// time, so a text of n characters wraps in time proportional to n (the words after a break are
// measured again on the next line).
void TDrawContext::WrapText(const QString &text, QList<TWrappedLine> &lines, float width) const
{
    const TFontInfo &info = FontCache().GetFontInfo(m_font);
    const int pixels = measuringPixels(m_font);
    // A negative width (paddings beyond the rectangle) wraps as no width at all.
    const int limit = std::max(0, roundToInt(width / kMillimetresPerInch * kMeasuringDpi));
    const auto tooWide = [&](int64_t design) {
        return roundToInt(static_cast<double>(design) * pixels / info.EmSize()) > limit;
    };
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype candidate = start; // the space the line breaks at, if it must
        int64_t design = 0;          // the width from start to i
        for (qsizetype i = start;; ++i) {
            // The width is tested before character i is added, so design covers start to i − 1. On
            // overflow the line ends at the last space seen; that space is dropped, and the next
            // line starts after it.
            if (tooWide(design)) {
                if (candidate != start) {
                    lines.append({text.mid(start, candidate - start), false});
                    start = candidate + 1;
                } else {
                    // A word longer than the line is cut; at least one character goes on each line
                    // so that the text always makes progress.
                    const qsizetype end = std::max(i - 1, start + 1);
                    lines.append({text.mid(start, end - start), false});
                    start = end;
                }
                break;
            }
            if (i >= n) {
                // Lines that end the text or end at \r get true, and wrapped lines get false.
                // Empty text gives no lines, and a text ending in \r gives no empty last line.
                lines.append({text.mid(start), true});
                start = n;
                break;
            }
            // A \r\n pair counts as one break. A \n without \r is measured as an ordinary
            // character.
            if (text[i] == u'\r') {
                lines.append({text.mid(start, i - start), true});
                start = i + 1;
                if (start < n && text[start] == u'\n')
                    ++start;
                break;
            }
            if (text[i] == u' ')
                candidate = i;
            design += info.Advance(text, i);
        }
    }
}

float TDrawContext::DrawTextInRect(const QString &text, int flags, float left, float top, float right,
                                   float bottom)
{
    // Empty text returns 0 without drawing anything.
    if (text.isEmpty())
        return 0;
    const auto alignedY = [&](float height) {
        float y = top;
        // DT_BOTTOM is tested after DT_VCENTER and wins if both are set. Likewise DT_RIGHT wins
        // over DT_CENTER.
        if (flags & DT_VCENTER)
            y = (top + bottom - height) / 2;
        if (flags & DT_BOTTOM)
            y = bottom - height;
        return y;
    };
    const auto alignedX = [&](float width) {
        float x = left;
        if (flags & DT_CENTER)
            x = (left + right - width) / 2;
        if (flags & DT_RIGHT)
            x = right - width;
        return x;
    };
    // Without DT_WORDBREAK the text is one unwrapped line. Its height is returned whether or not
    // DT_CALCRECT prevents drawing.
    if (!(flags & DT_WORDBREAK)) {
        const float h = TextHeight(text);
        if (!(flags & DT_CALCRECT))
            DrawText(text, 0, alignedX(TextWidth(text)), alignedY(h));
        return h;
    }
    QList<TWrappedLine> lines;
    WrapText(text, lines, right - left);
    if (lines.isEmpty())
        return 0;
    // TextHeight ignores its text, so this sample gives the font's line height.
    const float lineHeight = TextHeight(QStringLiteral("Xy"));
    // Example: 3 lines of 4.5 mm give a block of 13.5 mm.
    const float total = lines.size() * lineHeight;
    if (flags & DT_CALCRECT)
        return total;
    // An overflowing block runs out at the bottom, never above the top.
    float y = std::max(top, alignedY(total));
    for (const TWrappedLine &line : lines) {
        // Each line is aligned horizontally on its own.
        DrawText(line.Text, 0, alignedX(TextWidth(line.Text)), y);
        y += lineHeight;
    }
    return total;
}

float TDrawContext::DrawTextInRect(const TRectF &r, const QString &text, int flags)
{
    return DrawTextInRect(text, flags, r.Left, r.Top, r.Right, r.Bottom);
}

// --- images ---

void TDrawContext::DrawImageOrthogonalBlt(const QImage &image, float xDest, float yDest, float wDest,
                                          float hDest)
{
    // The image is converted so that resampling can read plain 32-bit pixels; a null result is
    // only logged.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    if (pixels.isNull()) {
        qDebug("DrawImageOrthogonalBlt: Lockbits failed %d", 2);
        return;
    }
    // The destination's bounding box on the device decides the output size; an empty box draws
    // nothing.
    const TRect device = m_transformation.TransformedBounds(xDest, yDest, xDest + wDest, yDest + hDest);
    if (device.IsEmpty())
        return;
    const QImage reduced = resampleForDevice(pixels.constBits(), static_cast<int>(pixels.bytesPerLine()),
                                             pixels.rect(), {xDest, yDest, xDest + wDest, yDest + hDest},
                                             m_transformation, device, blitReduction(DeviceDpiY()), 0);
    m_canvas->drawImage(qtRect(device), reduced);
}

void TDrawContext::DrawBitmapDataOrthogonalBlt(const TBitmapData &data, float xDest, float yDest, float wDest,
                                               float hDest, int xSrc, int ySrc, int wSrc, int hSrc)
{
    const QRect source(xSrc, ySrc, wSrc, hSrc);
    // The source rectangle must have positive size and lie wholly inside the bitmap.
    if (wSrc <= 0 || hSrc <= 0 || !QRect(0, 0, int(data.Width), int(data.Height)).contains(source))
        return;
    const TRect device = m_transformation.TransformedBounds(xDest, yDest, xDest + wDest, yDest + hDest);
    if (device.IsEmpty())
        return;
    const QImage reduced =
        resampleForDevice(data.Scan0, data.Stride, source, {xDest, yDest, xDest + wDest, yDest + hDest},
                          m_transformation, device, blitReduction(DeviceDpiY()), 0xFF800080);
    m_canvas->save();
    // Smooth transformation is off, so the reduced image is scaled up without blending between its
    // pixels.
    m_canvas->setRenderHint(QPainter::SmoothPixmapTransform, false);
    m_canvas->drawImage(qtRect(device), reduced);
    m_canvas->restore();
}

void TDrawContext::DrawImage(const QImage &image, float cxDest, float cyDest, float wDest, float hDest,
                             float angle, int xSrc, int ySrc, int wSrc, int hSrc)
{
    if (wSrc <= 0 || hSrc <= 0)
        return;
    // The three corners are taken in a frame moved to the centre and turned by angle.
    TPoint upperLeft, upperRight, lowerLeft;
    {
        TSavedTransformation saved(m_transformation);
        m_transformation.Translate(cxDest, cyDest);
        m_transformation.Rotate(angle);
        upperLeft = DocToDevice(-wDest / 2, -hDest / 2);
        upperRight = DocToDevice(wDest / 2, -hDest / 2);
        lowerLeft = DocToDevice(-wDest / 2, hDest / 2);
    }
    // The source rectangle goes into the parallelogram of the three corners.
    const qreal m11 = qreal(upperRight.X - upperLeft.X) / wSrc,
                m12 = qreal(upperRight.Y - upperLeft.Y) / wSrc;
    const qreal m21 = qreal(lowerLeft.X - upperLeft.X) / hSrc, m22 = qreal(lowerLeft.Y - upperLeft.Y) / hSrc;
    const QTransform toDevice(m11, m12, m21, m22, upperLeft.X - m11 * xSrc - m21 * ySrc,
                              upperLeft.Y - m12 * xSrc - m22 * ySrc);
    m_canvas->save();
    // setTransform replaces the painter's transform, not combines with it, between save and
    // restore.
    m_canvas->setTransform(toDevice);
    m_canvas->setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRectF source(xSrc, ySrc, wSrc, hSrc);
    m_canvas->drawImage(source, image, source);
    m_canvas->restore();
}

void TDrawContext::DrawBitmapData(const TBitmapData &data, float xDest, float yDest, float wDest, float hDest,
                                  int xSrc, int ySrc, int wSrc, int hSrc)
{
    const TTransformation::TMatrix &m = m_transformation.Matrix();
    // A matrix whose axes stay on the device axes, plainly or swapped, goes through the resampling
    // blit. Rotated or sheared ones are drawn through a painter transform.
    if ((IsNearZero(m[0]) && IsNearZero(m[4])) || (IsNearZero(m[1]) && IsNearZero(m[3]))) {
        DrawBitmapDataOrthogonalBlt(data, xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc);
        return;
    }
    if (wSrc <= 0 || hSrc <= 0 || xSrc < 0 || ySrc < 0 || uint32_t(xSrc + wSrc) > data.Width ||
        uint32_t(ySrc + hSrc) > data.Height)
        return;
    // QImage wraps Scan0 without copying it, so the pixels must stay valid for this call.
    const QImage source(data.Scan0, int(data.Width), int(data.Height), data.Stride, QImage::Format_ARGB32);
    // Source pixel coordinates to device pixels: the destination rectangle under the transformation.
    const qreal sx = wDest / wSrc, sy = hDest / hSrc;
    const QTransform toDocument(sx, 0, 0, sy, xDest - sx * xSrc, yDest - sy * ySrc);
    const QTransform toDevice(m[0], m[3], m[1], m[4], m[2], m[5]);
    m_canvas->save();
    m_canvas->setTransform(toDocument * toDevice);
    m_canvas->setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRectF rect(xSrc, ySrc, wSrc, hSrc);
    // Conversion to RGB32 drops alpha, so the bitmap is drawn opaque.
    m_canvas->drawImage(rect, source.convertToFormat(QImage::Format_RGB32), rect);
    m_canvas->restore();
}

void TDrawContext::DrawImageAlpha(const TBitmapData &, float, float, float, float, int, int, int, int)
{
    throw EError(QStringLiteral("TDrawContext.DrawImageAlpha ist nicht implementiert"));
}

void TDrawContext::DrawShadowRect(float, float, float, float, float, float)
{
    // The core has no window to show a message in; the warning goes to the log.
    qWarning("DrawShadowRect(cxDest, cyDest, wDest, hDest, angle, BlurWidth: single) in TDrawContext noch "
             "nicht implementiert");
}
