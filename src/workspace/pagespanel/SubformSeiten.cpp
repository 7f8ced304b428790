/*
 * Shows every spread of the document as a cell in one horizontal strip inside a scroll area. The
 * strip's child widget passes its paint, mouse and drag events to the panel. Cell width follows
 * the viewport height, and the strip is spread count times that width wide, so every hit-test
 * finds a cell by dividing strip x by the cell width. Painting renders each exposed cell into one
 * shared bitmap (shading, highlight, thumbnail, caption) and copies it into the strip. Hit-tests
 * rebuild the thumbnail transformation used for drawing and invert it to find pages and frames.
 */
#include "workspace/pagespanel/SubformSeiten.h"

#include "document/ZereroduDocument.h"
#include "draw/BitmapDrawContext.h"
#include "localization/Localize.h"
#include "render/DocDrawer.h"
#include "workspace/common/Spreads.h"
#include "workspace/history/UndoManager.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

namespace {

// Returned by GapAt when x is near no cell boundary; it equals the -3 the drag code uses for "no
// marker", so the two can be compared.
constexpr int kNoGap = -3;
// Light grey that drawBookShading lays over cells from the shaded spread on.
const QColor kShadingColor(245, 245, 245);

// The painted strip inside the scroll area; the panel does the work.
class TSeitenStrip : public QWidget
{
public:
    explicit TSeitenStrip(TSFormSeiten &panel) : m_panel(panel)
    {
        // paintEvent fills the exposed rectangle itself, so Qt need not erase the background
        // first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAcceptDrops(true);
        // Tracking delivers moves with no button held, so MoveAt can set the cursor on hover.
        setMouseTracking(true); // the cursor shows what can be dragged
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        // The marker is painted after the cells so the reorder line lies on top of the thumbnails.
        painter.fillRect(event->rect(), Qt::white);
        m_panel.PaintStrip(painter, event->rect());
        m_panel.PaintMarker(painter);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // The local position is a strip point because the strip widget itself is shifted by the
        // scroll; the global point is only used to place the pop-up menu.
        m_panel.PressAt(event->position().toPoint(), event->button(), event->globalPosition().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent *event) override { m_panel.ReleaseAt(event->position().toPoint()); }
    void mouseMoveEvent(QMouseEvent *event) override { m_panel.MoveAt(event->position().toPoint(), event->buttons()); }
    void dragEnterEvent(QDragEnterEvent *event) override { m_panel.DragOver(*event); }
    void dragMoveEvent(QDragMoveEvent *event) override { m_panel.DragOver(*event); }
    void dropEvent(QDropEvent *event) override { m_panel.Drop(*event); }
    void dragLeaveEvent(QDragLeaveEvent *) override { m_panel.DragLeft(); }

private:
    TSFormSeiten &m_panel;
};

// Half-open test of a point against a w by h rectangle at the origin, applied to points already
// mapped back into spread units.
bool within(const TPointF &p, float w, float h)
{
    return p.X >= 0 && p.X < w && p.Y >= 0 && p.Y < h;
}

} // namespace

TSFormSeiten::TSFormSeiten(QWidget *parent) : QScrollArea(parent), m_strip(new TSeitenStrip(*this))
{
    // The strip's height always follows the viewport, so only horizontal scrolling is needed.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setWidget(m_strip);
    // These six literals are the same ones configurePopup later passes to Translate.
    for (const char *text : {"Seite davor einfügen", "Seite dahinter einfügen", "Seite löschen",
                             "Doppelseite davor einfügen", "Doppelseite dahinter einfügen", "Doppelseite löschen"})
        RegisterString(QString::fromUtf8(text));
    // Actions start with empty text; configurePopup sets texts and enabled state before each
    // pop-up.
    m_insertBefore = m_popup.addAction(QString(), this, [this] { InsertSpread(false); });
    m_insertAfter = m_popup.addAction(QString(), this, [this] { InsertSpread(true); });
    m_delete = m_popup.addAction(QString(), this, &TSFormSeiten::DeleteSpread);
    RegisterString(QStringLiteral("Seiten"));
    InstallAccessibleCells();
}

int TSFormSeiten::CellCount() const
{
    // With no document the panel has no cells.
    return m_doc ? m_doc->SpreadCount() : 0;
}

QString TSFormSeiten::CellName(int index) const
{
    return m_doc->SpreadCaption(index);
}

int TSFormSeiten::CellAt(QPoint at) const
{
    // The x >= 0 check matters because integer division truncates toward zero: with width 150, x =
    // -50 would otherwise give cell 0.
    const int index = at.x() / m_cellWidth;
    return at.x() >= 0 && index < CellCount() ? index : -1;
}

void TSFormSeiten::SetDocument(TFBDocument *document)
{
    m_doc = document;
    // Rebuild keeps the current index only if it is still valid in the new document.
    Rebuild();
}

void TSFormSeiten::updateStripSize()
{
    const int count = m_doc ? m_doc->SpreadCount() : 0;
    // The strip is placed at minus the scroll value; the width is at least 1 so an empty document
    // still gets a valid widget. Example: 12 spreads at 150 px gives 1800.
    m_strip->setGeometry(-horizontalScrollBar()->value(), 0, std::max(1, count * m_cellWidth),
                         viewport()->height());
}

void TSFormSeiten::Rebuild()
{
    // Updates are off while the scroll bar passes through intermediate values, so no half-updated
    // frame is painted.
    setUpdatesEnabled(false);
    const int current = m_current;
    const int scroll = horizontalScrollBar()->value();
    // The mark and scroll are reset before the strip is resized, then restored only if the old
    // index survives. Example: current 9 after spreads were removed leaving 9 makes the mark -1
    // and the scroll 0.
    m_current = -1;
    horizontalScrollBar()->setValue(0);
    updateStripSize();
    if (m_doc && current >= 0 && current < m_doc->SpreadCount()) {
        m_current = current;
        horizontalScrollBar()->setValue(scroll);
        EnsureVisible(current);
    }
    setUpdatesEnabled(true);
    m_strip->update();
}

void TSFormSeiten::SetCurrentView(int index)
{
    const int count = m_doc ? m_doc->SpreadCount() : 0;
    // Clamps to -1 through count - 1; with no spreads only -1 is possible, and 20 with 5 spreads
    // becomes 4. An unchanged index returns early, so nothing is repainted or announced twice.
    index = std::clamp(index, -1, count - 1);
    if (index == m_current)
        return;
    m_current = index;
    EnsureVisible(index);
    m_strip->update();
    AnnounceCurrentCell(this);
}

void TSFormSeiten::selectSpread(int index)
{
    const int before = m_current;
    SetCurrentView(index);
    // Compared after SetCurrentView's clamping, so a request that leaves the mark where it was
    // emits nothing.
    if (m_current != before)
        emit ViewChanged(m_current);
}

void TSFormSeiten::EnsureVisible(int index)
{
    if (!m_doc || index < 0 || index >= m_doc->SpreadCount())
        return;
    QScrollBar *bar = horizontalScrollBar();
    const int client = viewport()->width();
    // The right edge is checked first and the left edge second, so a cell wider than the viewport
    // ends up left-aligned. Example: width 150, viewport 400, scroll 0, index 3: the right edge
    // 600 moves the scroll to 200, and the left edge 450 stays in view.
    if (m_cellWidth * (index + 1) >= client + bar->value())
        bar->setValue(m_cellWidth * (index + 1) - client);
    if (index * m_cellWidth < bar->value())
        bar->setValue(index * m_cellWidth);
}

void TSFormSeiten::ElementChanged()
{
    m_strip->update();
}

void TSFormSeiten::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // Cell width is the viewport height minus 18, kept within 100 to 200: height 160 gives 142,
    // height 300 gives 200. One scroll step is a sixth of a cell.
    m_cellWidth = std::clamp(viewport()->height() - 18, 100, 200);
    horizontalScrollBar()->setSingleStep(m_cellWidth / 6);
    updateStripSize();
    // Deferred to the event loop so it runs after the resize has been handled, then re-clamps the
    // mark and scrolls it into view at the new cell width.
    QTimer::singleShot(0, this, [this] {
        SetCurrentView(m_current);
        EnsureVisible(m_current);
    });
    m_strip->update();
}

void TSFormSeiten::keyPressEvent(QKeyEvent *event)
{
    if (!m_doc) {
        QScrollArea::keyPressEvent(event);
        return;
    }
    // Left and Right move one spread; at either end the key is still swallowed rather than passed
    // on. With no mark (-1) Right selects spread 0.
    if (event->key() == Qt::Key_Left && m_current >= 1)
        selectSpread(m_current - 1);
    else if (event->key() == Qt::Key_Right && m_current < m_doc->SpreadCount() - 1)
        selectSpread(m_current + 1);
    else if (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right) {
        QScrollArea::keyPressEvent(event);
        return;
    }
    EnsureVisible(m_current);
}

QRect TSFormSeiten::CellRect(int index, TCellPart part) const
{
    // Rectangles are in strip pixels; drawing code passes index 0 to get the same shapes relative
    // to the one-cell bitmap.
    const int h = m_strip->height();
    const QRect cell(index * m_cellWidth, 0, m_cellWidth, h);
    switch (part) {
    case ThumbnailArea:
        // The thumbnail is inset 10 px on three sides and 30 px at the bottom for the label: at
        // height 160 it spans y 10 to 129.
        return cell.adjusted(10, 10, -10, -30);
    case LabelArea:
        // The label is an 18 px band from h - 28 to h - 11, inset 10 px sideways: y 132 to 149 at
        // height 160.
        return QRect(QPoint(cell.left() + 10, h - 28), QPoint(cell.right() - 10, h - 10 - 1));
    default:
        return cell;
    }
}

void TSFormSeiten::thumbnailTransformation(int spread, const QRect &area, TTransformation &t) const
{
    const float w = float(area.width());
    // A negative height is replaced by 10, so the scale cannot go negative on a strip too short
    // for the thumbnail.
    const float c = area.height() < 0 ? 10 : float(area.height());
    const float q = std::min(w, c) - 3;
    const TPointF size = m_doc->SpreadSize();
    // Uniform scale fitting both spread dimensions into a square of side min(w, h) - 3; the max
    // with 1 avoids dividing by a zero size. Example: area 122 by 120 and spread 600 by 400 give q
    // 117 and factor 0.195.
    const float factor = std::min(q / std::max(size.X, 1.0f), q / std::max(size.Y, 1.0f));
    t.Reset();
    // Read backwards, a spread point is moved so the spread's centre is at the origin, optionally
    // rotated, scaled, and then moved to the centre of the area.
    t.Translate(float(area.left()), float(area.top()));
    t.Translate(w / 2, c / 2);
    t.Scale(factor);
    if (m_doc->SpreadOrientation(spread) != 0)
        t.Rotate(m_doc->ScreenQuerformatWinkel);
    t.Translate(-size.X / 2, -size.Y / 2);
    t.Update();
}

void TSFormSeiten::PaintStrip(QPainter &painter, const QRect &exposed)
{
    if (!m_doc)
        return;
    // Cached before the cells are drawn because drawBookShading reads it for every cell.
    m_lastContentPage = m_doc->LastUsedPageIndex();
    const int count = m_doc->SpreadCount();
    // Draws only the cells that touch the exposed rectangle: with width 150 and exposed x 200 to
    // 500, cells 1 to 3.
    for (int i = std::max(0, exposed.left() / m_cellWidth); i < count && i * m_cellWidth <= exposed.right(); ++i) {
        drawCell(i);
        painter.drawImage(i * m_cellWidth, 0, m_cellBitmap);
    }
}

void TSFormSeiten::drawBookShading(QPainter &painter, int index)
{
    const int last = m_lastContentPage;
    // Only applies when ScreenMode is 1 and the document has a used page.
    if (m_doc->ScreenMode != 1 || last < 0)
        return;
    // The shading starts at the spread of the last used page, or at the next spread when that page
    // is not a left page.
    const int shadedFrom = m_doc->SpreadOfPage(last) + (m_doc->IsLeftPage(last) ? 0 : 1);
    if (shadedFrom > index)
        return;
    // The bitmap holds a single cell at the origin, so the rectangle comes from the bitmap, not
    // from the strip position.
    const QRect cell = QRect(QPoint(0, 0), m_cellBitmap.deviceIndependentSize().toSize());
    // Cells after the start are shaded whole; the start cell is shaded only from the middle of its
    // thumbnail on, with a red edge.
    if (shadedFrom < index) {
        painter.fillRect(cell, kShadingColor);
        return;
    }
    const QRect thumb = CellRect(0, ThumbnailArea);
    painter.setPen(Qt::red);
    // An upright spread is split at the thumbnail's vertical middle; otherwise it is split at its
    // horizontal middle.
    if (m_doc->SpreadOrientation(index) == 0) {
        const int middle = thumb.left() + thumb.width() / 2;
        painter.fillRect(QRect(QPoint(middle, 0), cell.bottomRight()), kShadingColor);
        painter.drawLine(middle, 0, middle, cell.bottom());
    } else {
        const int middle = thumb.top() + thumb.height() / 2;
        painter.fillRect(QRect(QPoint(0, middle), cell.bottomRight()), kShadingColor);
        painter.drawLine(0, middle, cell.right(), middle);
        painter.drawLine(0, middle, 0, cell.bottom());
        painter.drawLine(cell.right(), middle, cell.right(), 0);
    }
}

// The cell bitmap has the screen's pixels, the cell's size times the device pixel ratio; the
// painter's drawing and the thumbnail are scaled to it, the hit-tests stay in the strip's pixels.
void TSFormSeiten::drawCell(int index)
{
    // The bitmap is reallocated only when the cell size or the screen's pixel ratio changes, and
    // is reused for every other cell.
    const qreal ratio = m_strip->devicePixelRatioF();
    const QSize size(m_cellWidth, m_strip->height());
    if (m_cellBitmap.deviceIndependentSize().toSize() != size || m_cellBitmap.devicePixelRatio() != ratio) {
        m_cellBitmap = QImage(QSizeF(size * ratio).toSize(), QImage::Format_ARGB32);
        m_cellBitmap.setDevicePixelRatio(ratio);
    }
    // The bitmap is shared across cells, so each cell starts from a fresh white fill.
    m_cellBitmap.fill(Qt::white);
    {
        QPainter painter(&m_cellBitmap);
        drawBookShading(painter, index);
        if (index == m_current) {
            // The current spread gets a 4 px highlight frame inset by 4 px.
            painter.setPen(QPen(palette().highlight().color(), 4));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRect(QPoint(0, 0), m_cellBitmap.deviceIndependentSize().toSize()).adjusted(4, 4, -4, -4));
        }
    }
    {
        // The draw context works in the bitmap's own pixels.
        QImage pixels(m_cellBitmap.bits(), m_cellBitmap.width(), m_cellBitmap.height(), m_cellBitmap.bytesPerLine(),
                      QImage::Format_ARGB32);
        // The wrapping QImage points at m_cellBitmap's bytes, so the draw context paints straight
        // into the cell bitmap.
        TBitmapDrawContext ctx(pixels);
        ctx.SetShowsHeldShadows(true); // redrawn when the page view lets go of them
        // The thumbnail transformation is in logical pixels; composing it with a scale by the
        // ratio maps it to device pixels, so with ratio 2 a logical (60, 60) lands on pixel (120,
        // 120).
        thumbnailTransformation(index, CellRect(0, ThumbnailArea), ctx.Transformation());
        TTransformation toPixels;
        toPixels.Scale(float(ratio));
        ctx.Transformation().MultiplyLeft(toPixels);
        ctx.Transformation().Update();
        DocumentDrawer().DrawSpread(*m_doc, ctx, true, index);
    }
    // The caption is drawn last, over any thumbnail overflow; this painter honours the device
    // pixel ratio, so the label rectangle stays in logical pixels.
    QPainter painter(&m_cellBitmap);
    const QRect label = CellRect(0, LabelArea);
    painter.fillRect(label, palette().base());
    painter.setPen(palette().highlight().color());
    painter.drawRect(label);
    painter.setPen(palette().text().color());
    painter.setFont(font());
    painter.drawText(label, Qt::AlignCenter | Qt::TextSingleLine, m_doc->SpreadCaption(index));
}

int TSFormSeiten::LabelAt(int x, int y) const
{
    // Negative x is rejected because truncating division would map it to cell 0.
    if (!m_doc || x < 0)
        return -1;
    const int index = x / m_cellWidth;
    // A point counts only if it lies inside that cell's label band, not just in the cell.
    if (index < m_doc->SpreadCount() && CellRect(index, LabelArea).contains(x, y))
        return index;
    return -1;
}

TFBPictureElement *TSFormSeiten::FrameAt(int x, int y) const
{
    if (!m_doc || x < 0)
        return nullptr;
    const int spread = x / m_cellWidth;
    TFBPage *left = m_doc->LeftPage(spread);
    TFBPage *right = m_doc->RightPage(spread);
    TTransformation t;
    thumbnailTransformation(spread, CellRect(spread, ThumbnailArea), t);
    // The left page is tested before the right; when both are the same page it is tested once. The
    // first frame hit, in Piclist order, wins.
    for (TFBPage *page : {left, right == left ? nullptr : right}) {
        if (!page)
            continue;
        // The page placement is scoped, so each page starts again from the thumbnail
        // transformation.
        TSavedTransformation placed(t);
        m_doc->PlacePageInSpread(t, page);
        for (int i = 0; i < page->Piclist.count(); ++i) {
            TFBPictureElement *frame = page->Picture(i);
            TSavedTransformation own(t);
            t.Translate(frame->CenterX, frame->CenterY);
            t.Rotate(frame->Angle);
            // The strip point is mapped into the frame's own centred, unrotated coordinates, so a
            // rotated frame is tested against its true outline.
            const TPointF p = t.InverseTransformPoint(float(x), float(y));
            if (std::abs(p.X) < frame->Width / 2 && std::abs(p.Y) < frame->Height / 2)
                return frame;
        }
    }
    return nullptr;
}

TFBPage *TSFormSeiten::PageAt(int x, int y) const
{
    if (!m_doc || x < 0)
        return nullptr;
    const int spread = x / m_cellWidth;
    if (spread >= m_doc->SpreadCount())
        return nullptr;
    TTransformation t;
    thumbnailTransformation(spread, CellRect(spread, ThumbnailArea), t);
    const TPointF size = m_doc->SpreadSize();
    // The transformed bounding box is a cheap first reject; it can be looser than the spread when
    // the spread is rotated.
    const TRect bounds = t.TransformedBounds(0, 0, size.X, size.Y);
    if (x < bounds.Left || x > bounds.Right || y < bounds.Top || y > bounds.Bottom)
        return nullptr;
    // The exact test is done in spread units, and SpreadPageAt then picks the page holding that
    // point.
    const TPointF d = t.InverseTransformPoint(float(x), float(y));
    if (!within(d, size.X, size.Y))
        return nullptr;
    return SpreadPageAt(*m_doc, spread, d);
}

int TSFormSeiten::GapAt(int x) const
{
    if (!m_doc)
        return kNoGap;
    const int count = m_doc->SpreadCount();
    // Each boundary has a band of width/10 + 10 on either side. Example: width 150 gives 25, so x
    // below 25 gives gap 0, x from 126 to 174 gives gap 1, and x above count * 150 - 25 gives gap
    // count.
    const int b = m_cellWidth / 10 + 10;
    if (x < b)
        return 0;
    if (x > count * m_cellWidth - b)
        return count;
    for (int g = 1; g < count; ++g) {
        if (g * m_cellWidth - b < x && x < g * m_cellWidth + b)
            return g;
    }
    return kNoGap;
}

void TSFormSeiten::PressAt(const QPoint &stripPoint, Qt::MouseButton button, const QPoint &globalPoint)
{
    setFocus();
    // The press cell is kept for ReleaseAt's click test and MoveAt's drag start; the context cell
    // is what the menu actions act on.
    m_pressSpread = m_contextSpread = stripPoint.x() / m_cellWidth;
    m_pressPoint = stripPoint;
    if (button == Qt::RightButton && m_doc) {
        // Texts and enabled states are set for the pressed spread before the menu is shown.
        configurePopup();
        m_popup.popup(globalPoint);
    }
}

void TSFormSeiten::ReleaseAt(const QPoint &stripPoint)
{
    // A click selects only when released in the cell that was pressed; after a drag has started
    // m_pressSpread is -1, so the release selects nothing.
    if (stripPoint.x() / m_cellWidth != m_pressSpread)
        return;
    selectSpread(m_pressSpread);
    EnsureVisible(m_current);
}

void TSFormSeiten::configurePopup()
{
    // A ScreenMode of 0 picks the first caption of each pair.
    const bool single = m_doc->ScreenMode == 0;
    m_insertBefore->setText(Translate(single ? QStringLiteral("Seite davor einfügen")
                                             : QStringLiteral("Doppelseite davor einfügen")));
    m_insertAfter->setText(Translate(single ? QStringLiteral("Seite dahinter einfügen")
                                            : QStringLiteral("Doppelseite dahinter einfügen")));
    m_delete->setText(Translate(single ? QStringLiteral("Seite löschen") : QStringLiteral("Doppelseite löschen")));
    m_insertBefore->setEnabled(m_doc->CanInsertSpread(m_contextSpread, false));
    m_insertAfter->setEnabled(m_doc->CanInsertSpread(m_contextSpread, true));
    m_delete->setEnabled(m_doc->CanDeleteSpread(m_contextSpread));
}

void TSFormSeiten::InsertSpread(bool after)
{
    const int c = m_contextSpread;
    // Checked again because the action can run without the menu having been configured for the
    // current state.
    if (!m_doc || !m_doc->CanInsertSpread(c, after))
        return;
    // The undo record is taken before the change, with the index the new spread will have: c + 1
    // when inserting after, c when inserting before. The second argument passed on is always the
    // context spread.
    TUndoManager::Instance().RecordPageInsert(after ? c + 1 : c);
    m_doc->InsertSpread(after ? c + 1 : c, c);
    m_doc->Modified = true;
    // Rebuild runs before SetCurrentView so the clamp already counts the new spread. Example:
    // inserting after spread 3 marks spread 4.
    Rebuild();
    emit PageListChanged();
    SetCurrentView(after ? c + 1 : c);
    emit ViewChanged(m_current);
}

void TSFormSeiten::DeleteSpread()
{
    const int c = m_contextSpread;
    // The confirmation can cancel the deletion after the document checks pass.
    if (!m_doc || !m_doc->CanDeleteSpread(c) || !ConfirmSpreadDeletion(this, *m_doc))
        return;
    // The undo record is taken while the spread still exists.
    TUndoManager::Instance().RecordPageDelete(*m_doc, c);
    m_doc->DeleteSpread(c);
    // Rebuild leaves the mark at -1 when the old index is now past the end: with 5 spreads, mark 4
    // and one deleted, the mark becomes -1 and then 3.
    Rebuild();
    emit PageListChanged();
    // The spread on show may be gone; the panel then marks the new last one.
    if (m_current < 0)
        SetCurrentView(m_doc->SpreadCount() - 1);
    emit ViewChanged(m_current);
}
