/*
 * Turns QPainter drawing into PDF content-stream operators, one page at a time. TPdfPageDevice
 * gives Qt a device the size of the trim at TPdfPageLayout::Dpi and owns the engine. The engine
 * keeps the painter's matrix, pen, brush, opacity and clip from updateState, wraps each shape,
 * image and glyph run in its own q … Q, and writes the clip only when a drawing call needs it.
 * TPdfDrawContext places pictures and glyph runs on the engine directly, after flushPainter has
 * made the painter pass on its pending state.
 */
#include "printing/PdfDrawContext.h"

#include <cmath>
#include <QGlyphRun>
#include <QPainter>
#include <QPixmap>

namespace {

constexpr double kPointsPerMm = 72 / 25.4;
constexpr double kPointsPerPixel = 72.0 / TPdfPageLayout::Dpi;
// Crop marks: how far outside the bleed they start, how long they are, and their width in points.
constexpr float kMarkGap = 2;
constexpr float kMarkLength = 5;
constexpr double kMarkWidth = 0.25;

// The six operands a b c d e f of cm or Tm are QTransform's m11 m12 m21 m22 dx dy, in the same
// row-vector order.
QByteArray matrix(const QTransform &m)
{
    return Pdf::Number(m.m11()) + " " + Pdf::Number(m.m12()) + " " + Pdf::Number(m.m21()) + " " +
           Pdf::Number(m.m22()) + " " + Pdf::Number(m.dx()) + " " + Pdf::Number(m.dy());
}

QByteArray point(QPointF p)
{
    return Pdf::Number(p.x()) + " " + Pdf::Number(p.y());
}

// The path's figures as path construction operators.
QByteArray pathOperators(const QPainterPath &path)
{
    QByteArray ops;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            ops += point(e) + " m\n";
            break;
        case QPainterPath::LineToElement:
            ops += point(e) + " l\n";
            break;
        // A cubic is stored as this element, which holds the first control point, then two data
        // elements holding the second control point and the end point; all three feed c and are
        // skipped past.
        case QPainterPath::CurveToElement:
            ops += point(e) + " " + point(path.elementAt(i + 1)) + " " + point(path.elementAt(i + 2)) + " c\n";
            i += 2;
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    return ops;
}

// Crop marks at the trim's corners, outside the bleed, in points of the medium.
QByteArray cropMarks(const TPdfPageLayout &layout)
{
    // With a 3 mm bleed the marks run from 5 mm to 10 mm outside the trim. Trim.top() is the lower
    // edge in medium points, so sy = −1 sends the vertical mark downward there, and sx = −1 sends
    // the horizontal mark leftward at the left edge.
    const TPdfPageBoxes boxes = layout.Boxes();
    const QRectF trim = boxes.Trim;
    const double from = (layout.Bleed + kMarkGap) * kPointsPerMm;
    const double to = from + kMarkLength * kPointsPerMm;
    QByteArray ops = "q 0 0 0 RG " + Pdf::Number(kMarkWidth) + " w\n";
    for (const double x : {trim.left(), trim.right()}) {
        for (const double y : {trim.top(), trim.bottom()}) {
            const double sx = x == trim.left() ? -1 : 1, sy = y == trim.top() ? -1 : 1;
            ops += point({x + sx * from, y}) + " m " + point({x + sx * to, y}) + " l S\n";
            ops += point({x, y + sy * from}) + " m " + point({x, y + sy * to}) + " l S\n";
        }
    }
    return ops + "Q\n";
}

} // namespace

float TPdfPageLayout::Margin() const
{
    // This is the bleed plus the room the crop marks need: a 3 mm bleed gives 10 mm with marks and
    // 3 mm without.
    return Bleed + (CropMarks ? kMarkGap + kMarkLength : 0);
}

TPdfPageBoxes TPdfPageLayout::Boxes() const
{
    // The trim sits one margin in from the medium's lower left corner, and the bleed box grows it
    // by the bleed on each side. For example, an A4 trim with a 10 mm margin gets a medium of 230
    // by 317 mm, about 651.97 by 898.58 points.
    const double margin = Margin() * kPointsPerMm;
    const QSizeF trim = Trim * kPointsPerMm;
    const QRectF trimBox(QPointF(margin, margin), trim);
    const double bleed = Bleed * kPointsPerMm;
    return {QSizeF(trim.width() + 2 * margin, trim.height() + 2 * margin), trimBox,
            trimBox.adjusted(-bleed, -bleed, bleed, bleed)};
}

// Claiming every feature makes QPainter pass each operation to the engine instead of emulating
// any. The first page's stream opens at once.
TPdfPaintEngine::TPdfPaintEngine(TPdfDocument &document, const TPdfPageLayout &layout)
    : QPaintEngine(AllFeatures), m_document(document), m_layout(layout)
{
    startPage();
}

// Device pixels from the trim corner, y down, onto the points of the medium, y up.
void TPdfPaintEngine::startPage()
{
    const TPdfPageBoxes boxes = m_layout.Boxes();
    // y is negated and the origin moved so that device row 0 lands on the trim's upper edge.
    // Because the margin is the same above and below, Media.height − Trim.top() is that edge.
    m_content = "q " + matrix(QTransform(kPointsPerPixel, 0, 0, -kPointsPerPixel, boxes.Trim.left(),
                                         boxes.Media.height() - boxes.Trim.top())) +
                " cm\n";
    // A clip carried over from the last page must be written again in the new stream, and no clip
    // group is open yet.
    m_clipDirty = m_clip.has_value();
    m_clipOpen = false;
}

void TPdfPaintEngine::FinishPage()
{
    // This closes the clip group, then the page-matrix group from startPage, so the crop marks
    // appended after it are drawn in points of the medium.
    if (m_clipOpen)
        m_content += "Q\n";
    m_content += "Q\n";
    if (m_layout.CropMarks)
        m_content += cropMarks(m_layout);
    m_document.AddPage(m_layout.Boxes(), m_content);
    startPage();
}

void TPdfPaintEngine::updateState(const QPaintEngineState &state)
{
    const DirtyFlags flags = state.state();
    // Clip paths arrive in the painter's coordinates and are stored in device pixels, mapped with
    // m_matrix, which is why the transform is taken first.
    if (flags & DirtyTransform)
        m_matrix = state.transform();
    if (flags & DirtyPen)
        m_pen = state.pen();
    if (flags & DirtyBrush)
        m_brush = state.brush();
    if (flags & DirtyOpacity)
        m_opacity = state.opacity();
    if (flags & (DirtyClipPath | DirtyClipRegion)) {
        QPainterPath clip;
        if (flags & DirtyClipPath) {
            clip = state.clipPath();
        } else {
            clip.addRegion(state.clipRegion());
        }
        clip = m_matrix.map(clip);
        switch (state.clipOperation()) {
        case Qt::NoClip:
            m_clip.reset();
            break;
        case Qt::IntersectClip:
            m_clip = m_clip ? m_clip->intersected(clip) : clip;
            break;
        case Qt::ReplaceClip:
            m_clip = clip;
            break;
        }
        m_clipDirty = true;
    }
    if ((flags & DirtyClipEnabled) && !state.isClipEnabled()) {
        m_clip.reset();
        m_clipDirty = true;
    }
}

// Brings the clip in force up to date; false when nothing can show.
bool TPdfPaintEngine::applyClip()
{
    // A PDF clip can only narrow within its group. Changing it therefore means closing the group
    // that holds the old clip and opening a new q with the new path, W and n. That group stays
    // open across later drawing calls until the clip changes again or the page finishes.
    if (m_clipDirty) {
        if (m_clipOpen)
            m_content += "Q\n";
        m_clipOpen = m_clip.has_value();
        if (m_clip)
            m_content += "q\n" + pathOperators(*m_clip) +
                         (m_clip->fillRule() == Qt::OddEvenFill ? "W* n\n" : "W n\n");
        m_clipDirty = false;
    }
    return !m_clip || !m_clip->isEmpty();
}

QByteArray TPdfPaintEngine::colourOperands(const QColor &colour, const char *op) const
{
    // Alpha is dropped here; drawShape and placeImage carry it as a graphics state. Pure red gives
    // 1 0 0 followed by rg for fills or RG for strokes.
    const QColor rgb = colour.toRgb();
    return Pdf::Number(rgb.redF()) + " " + Pdf::Number(rgb.greenF()) + " " + Pdf::Number(rgb.blueF()) + " " + op +
           "\n";
}

QByteArray TPdfPaintEngine::penOperators() const
{
    // Widths are in user units because cm applies m_matrix afterwards. Dividing by the square root
    // of |det|, the matrix's mean scale, keeps a cosmetic pen's width in device pixels, with zero
    // counting as one: width 1 under a scale of 4 becomes 0.25.
    const double scale = std::sqrt(std::abs(m_matrix.determinant()));
    double width = m_pen.widthF();
    if (m_pen.isCosmetic() || width <= 0)
        width = std::max(width, 1.0) / (scale > 0 ? scale : 1);
    // PDF numbers caps 0 butt, 1 round and 2 projecting square, so the table reorders Qt's choice;
    // PDF joins are 0 miter, 1 round and 2 bevel.
    static const char *const caps[] = {"0", "2", "1"}; // flat, square, round
    const int cap = m_pen.capStyle() == Qt::SquareCap ? 1 : m_pen.capStyle() == Qt::RoundCap ? 2 : 0;
    const int join = m_pen.joinStyle() == Qt::RoundJoin ? 1 : m_pen.joinStyle() == Qt::BevelJoin ? 2 : 0;
    QByteArray ops = Pdf::Number(width) + " w " + caps[cap] + " J " + QByteArray::number(join) + " j\n";
    if (m_pen.style() != Qt::SolidLine) {
        ops += "[";
        // Qt gives dashes in units of the pen width, PDF in user units: a 4, 2 pattern at width
        // 0.5 becomes [2 1 ] 0 d.
        for (const qreal dash : m_pen.dashPattern())
            ops += Pdf::Number(dash * width) + " ";
        ops += "] 0 d\n";
    }
    return ops + colourOperands(m_pen.color(), "RG");
}

void TPdfPaintEngine::drawShape(const QPainterPath &path, bool fillAllowed)
{
    const bool fill = fillAllowed && m_brush.style() != Qt::NoBrush;
    const bool stroke = m_pen.style() != Qt::NoPen;
    // Nothing is written without fill or stroke, for a path with empty bounds (such as the empty
    // rectangle flushPainter draws), or under an empty clip. applyClip appends before ops, so the
    // clip lies outside this shape's own q … Q.
    if ((!fill && !stroke) || path.boundingRect().isEmpty() || !applyClip())
        return;
    QByteArray ops = "q " + matrix(m_matrix) + " cm\n";
    // Painter opacity scales both alphas: a brush at alpha 0.5 under an opacity of 0.8 fills at
    // 0.4.
    const double fillAlpha = m_brush.color().alphaF() * m_opacity, strokeAlpha = m_pen.color().alphaF() * m_opacity;
    if (fillAlpha < 1 || strokeAlpha < 1)
        ops += m_document.Opacity(fillAlpha, strokeAlpha) + " gs\n";
    if (fill)
        ops += colourOperands(m_brush.color(), "rg");
    if (stroke)
        ops += penOperators();
    const bool evenOdd = path.fillRule() == Qt::OddEvenFill;
    const char *paint = fill && stroke ? (evenOdd ? "B*" : "B") : fill ? (evenOdd ? "f*" : "f") : "S";
    m_content += ops + pathOperators(path) + paint + "\nQ\n";
}

void TPdfPaintEngine::drawPath(const QPainterPath &path)
{
    drawShape(path, true);
}

void TPdfPaintEngine::drawPolygon(const QPointF *points, int count, PolygonDrawMode mode)
{
    if (count < 2)
        return;
    QPainterPath path;
    path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
    path.moveTo(points[0]);
    for (int i = 1; i < count; ++i)
        path.lineTo(points[i]);
    if (mode != PolylineMode)
        path.closeSubpath();
    drawShape(path, mode != PolylineMode);
}

void TPdfPaintEngine::drawRects(const QRectF *rects, int count)
{
    QPainterPath path;
    for (int i = 0; i < count; ++i)
        path.addRect(rects[i]);
    drawShape(path, true);
}

void TPdfPaintEngine::drawRects(const QRect *rects, int count)
{
    QPainterPath path;
    for (int i = 0; i < count; ++i)
        path.addRect(QRectF(rects[i]));
    drawShape(path, true);
}

void TPdfPaintEngine::drawPixmap(const QRectF &r, const QPixmap &pixmap, const QRectF &source)
{
    drawImage(r, pixmap.toImage(), source);
}

void TPdfPaintEngine::drawImage(const QRectF &r, const QImage &image, const QRectF &source, Qt::ImageConversionFlags)
{
    if (image.isNull() || r.isEmpty() || !applyClip())
        return;
    // The source is widened to whole pixels and cut to the image. The image is copied only when
    // part of it is cut away, so a whole image keeps its cacheKey and is embedded once.
    const QRect part = source.toAlignedRect().intersected(image.rect());
    if (part.isEmpty())
        return;
    const QImage pixels = part == image.rect() ? image : image.copy(part);
    // The whole pixels of the part fill r as the source rectangle's share of them does.
    const QRectF placed(r.x() - (source.x() - part.x()) * r.width() / source.width(),
                        r.y() - (source.y() - part.y()) * r.height() / source.height(),
                        part.width() * r.width() / source.width(), part.height() * r.height() / source.height());
    // For a source from x 10.5, 20 wide, drawn into an r 40 wide, part runs from 10 and is 21
    // wide, so placed starts one unit left of r and is 42 wide. The scale then fits each pixel
    // into it before m_matrix applies.
    placeImage(m_document.Image(pixels), pixels.size(),
               QTransform(placed.width() / pixels.width(), 0, 0, placed.height() / pixels.height(), placed.x(),
                          placed.y()) *
                   m_matrix);
}

// Draws the image whose pixel grid toDevice takes onto the device.
void TPdfPaintEngine::placeImage(const QByteArray &name, QSizeF size, const QTransform &toDevice)
{
    // An image fills the unit square from its last row up; the pixel grid has its first row on top.
    const QTransform unitToPixels(size.width(), 0, 0, -size.height(), 0, size.height());
    m_content += "q " + (m_opacity < 1 ? m_document.Opacity(m_opacity, m_opacity) + " gs " : QByteArray()) +
                 matrix(unitToPixels * toDevice) + " cm " + name + " Do Q\n";
}

void TPdfPaintEngine::PlaceImage(const QByteArray &name, QSize size, const QTransform &pixelToDevice,
                                 const QPainterPath &clip)
{
    // The clip path is in device pixels, like the clip that applyClip writes, and nests inside it,
    // so the picture shows only where both allow.
    if (!applyClip())
        return;
    m_content += "q\n" + pathOperators(clip) + "W n\n";
    placeImage(name, size, pixelToDevice);
    m_content += "Q\n";
}

void TPdfPaintEngine::DrawGlyphs(const QGlyphRun &run, const QString &text, const QTransform &transform,
                                 const QColor &colour)
{
    const QRawFont font = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    if (glyphs.isEmpty() || positions.size() != glyphs.size() || !applyClip())
        return;
    if (TPdfFonts::HasColourGlyphs(font)) {
        // Colour glyphs go in as an image of themselves, drawn at the device's resolution.
        const QPointF last = positions.back() + font.advancesForGlyphIndexes({glyphs.back()}).value(0);
        // The area runs from the first pen position up by the ascent and down by the descent, and
        // across to the end of the last glyph's advance, all in the run's own coordinates.
        const QRectF area(positions.front().x(), positions.front().y() - font.ascent(),
                          last.x() - positions.front().x(), font.ascent() + font.descent());
        const QRect pixels = area.toAlignedRect();
        if (pixels.isEmpty())
            return;
        QImage image(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setPen(colour);
            painter.translate(-pixels.topLeft());
            painter.drawGlyphRun(QPointF(0, 0), run);
        }
        placeImage(m_document.Image(image), image.size(),
                   QTransform::fromTranslate(pixels.x(), pixels.y()) * transform);
        return;
    }
    const QList<uint> characters = text.toUcs4();
    const int object = m_document.Fonts().Use(font, glyphs, characters);
    const double size = font.pixelSize();
    // Glyph space has y up, so the text matrix flips y and starts at the first glyph's position
    // before the run's transform applies.
    const QTransform textMatrix = QTransform(1, 0, 0, -1, positions[0].x(), positions[0].y()) * transform;
    QByteArray shown = "[";
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        shown += "<" + QByteArray::number(glyphs[i], 16).rightJustified(4, '0') + ">";
        if (i + 1 < glyphs.size()) {
            // The advance the text has here against the one the font gives.
            const double wanted = (positions[i + 1].x() - positions[i].x()) * 1000 / size;
            // TJ numbers are in thousandths of the font size and move the next glyph left by that
            // amount. At size 40 with glyphs 20 apart, the wanted advance is 500, so a font width
            // of 520 gives 20 and pulls the next glyph back by 0.8; differences under 0.01 are
            // left out.
            const double adjustment = m_document.Fonts().Width(object, glyphs[i]) - wanted;
            if (std::abs(adjustment) >= 0.01)
                shown += Pdf::Number(adjustment);
        }
    }
    m_content += "q BT " + colourOperands(colour, "rg") + TPdfDocument::FontName(object) + " " + Pdf::Number(size) +
                 " Tf " + matrix(textMatrix) + " Tm " + shown + "] TJ ET Q\n";
}

TPdfPageDevice::TPdfPageDevice(TPdfDocument &document, const TPdfPageLayout &layout)
    : m_layout(layout), m_engine(document, layout)
{
}

int TPdfPageDevice::metric(PaintDeviceMetric metric) const
{
    // The device covers the trim only, in pixels at Dpi rounded from its millimetres. Bleed and
    // margin are reached through coordinates outside it, which TPdfDrawContext allows through its
    // target bounds.
    const double pixelsPerMm = TPdfPageLayout::Dpi / 25.4;
    switch (metric) {
    case PdmWidth:
        return qRound(m_layout.Trim.width() * pixelsPerMm);
    case PdmHeight:
        return qRound(m_layout.Trim.height() * pixelsPerMm);
    case PdmWidthMM:
        return qRound(m_layout.Trim.width());
    case PdmHeightMM:
        return qRound(m_layout.Trim.height());
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return TPdfPageLayout::Dpi;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
}

TPdfDrawContext::TPdfDrawContext(TPdfDocument &document, const TPdfPageLayout &layout)
    : TPdfPageHolder(document, layout), TPrinterDrawContext(Page), m_document(document), m_bleed(layout.Bleed)
{
    // The target bounds reach the whole margin beyond the trim on every side, rounded up to whole
    // pixels, so content in the bleed is not cut away.
    const int reach = int(std::ceil(layout.Margin() * TPdfPageLayout::Dpi / 25.4));
    SetTargetBounds({-reach, -reach, Page.width() + reach, Page.height() + reach});
}

// The painter hands its state to the engine when it draws: what it drew past the painter needs it
// handed over first. An empty rectangle draws nothing.
void TPdfDrawContext::flushPainter()
{
    const QRectF nothing;
    Canvas().drawRects(&nothing, 1);
}

void TPdfDrawContext::NewPage()
{
    // Finishing a page also opens the next stream, so drawing goes on with the same device.
    Page.Engine().FinishPage();
}

void TPdfDrawContext::Finish()
{
    Page.Engine().FinishPage();
}

void TPdfDrawContext::PlaceJpeg(const QByteArray &jpeg, QSize size, const QTransform &pixelToDevice,
                                const QPainterPath &clip)
{
    // Flushing first makes the engine's clip and state match what the painter last set, before
    // PlaceImage applies them.
    flushPainter();
    Page.Engine().PlaceImage(m_document.JpegImage(jpeg, size), size, pixelToDevice, clip);
}

void TPdfDrawContext::PlacePixels(const QImage &pixels, const QTransform &pixelToDevice, const QPainterPath &clip)
{
    flushPainter();
    Page.Engine().PlaceImage(m_document.Image(pixels), pixels.size(), pixelToDevice, clip);
}

void TPdfDrawContext::drawGlyphs(const QGlyphRun &run, const QString &text)
{
    flushPainter();
    // The painter's transform and pen colour are read at call time; only the clip comes from the
    // engine, hence the flush.
    Page.Engine().DrawGlyphs(run, text, Canvas().transform(), Canvas().pen().color());
}
