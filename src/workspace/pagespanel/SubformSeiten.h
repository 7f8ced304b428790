#pragma once

#include <QImage>
#include <QMenu>
#include <QScrollArea>

#include "localization/Localize.h"
#include "workspace/common/AccessibleCells.h"
#include "workspace/common/ViewLinks.h"

class QDropEvent;
class TFBDocument;
class TFBElement;
class TFBPage;
class TFBPictureElement;
class TTransformation;

// The pages panel: every spread of the album as a thumbnail cell in one horizontal strip, the
// spread on show marked. A click or the arrow keys pick a spread; a pop-up menu inserts and
// deletes spreads. Cells are painted one at a time through a reusable cell bitmap, and only the
// cells in sight. Positions given to the hit-tests are strip pixels (mouse point plus scroll).
class TSFormSeiten : public QScrollArea, public TPagesPanelCommands, public TAccessibleCells
{
    Q_OBJECT

public:
    enum TCellPart { CellArea, ThumbnailArea, LabelArea };

    explicit TSFormSeiten(QWidget *parent = nullptr);

    void SetDocument(TFBDocument *document) override;
    void Rebuild() override;
    // Marks the spread without announcing it: the views that show it already know.
    void SetCurrentView(int index) override;
    int CurrentView() const { return m_current; }
    void EnsureVisible(int index);
    // Repaints after changes made elsewhere.
    void ElementChanged();
    void RepaintPanel() override { ElementChanged(); }
    int CellWidth() const { return m_cellWidth; }
    QRect CellRect(int index, TCellPart part) const;

    // Screen readers hear the spreads as the panel's cells, named by their captions.
    QString CellsName() const override { return Translate(QStringLiteral("Seiten")); }
    int CellCount() const override;
    QString CellName(int index) const override;
    QAccessible::Role CellRole(int) const override { return QAccessible::ListItem; }
    QRect CellRect(int index) const override { return CellRect(index, CellArea); }
    int CellAt(QPoint at) const override;
    int CurrentCell() const override { return m_current; }
    void SelectCell(int index) override { selectSpread(index); }
    QWidget *CellWidget() const override { return m_strip; }
    QMenu &PopupMenu() { return m_popup; }

    int LabelAt(int x, int y) const;
    TFBPictureElement *FrameAt(int x, int y) const;
    TFBPage *PageAt(int x, int y) const;
    // The boundary between cells near x (0 before the first cell), or -3 for none.
    int GapAt(int x) const;

    // Spreads are reordered by dragging their labels: not in calendars, and in a book neither the
    // cover nor the last spread, nor before the first or after the last.
    bool CanDragSpread(int spread) const;
    bool CanMoveSpreadTo(int spread, int gap) const;
    // The gap where the reorder line shows; -3 for none.
    int InsertionMarker() const { return m_marker; }

    void InsertSpread(bool after);
    void DeleteSpread();

    // Used by the strip widget.
    void PaintStrip(QPainter &painter, const QRect &exposed);
    void PressAt(const QPoint &stripPoint, Qt::MouseButton button, const QPoint &globalPoint);
    void ReleaseAt(const QPoint &stripPoint);
    // With the left button held: drags the picture of the frame pressed once the mouse has left
    // the drag distance.
    void MoveAt(const QPoint &stripPoint, Qt::MouseButtons buttons);
    // The cursor over the strip point: 124 on the label of a spread that can be dragged, 123 on a
    // frame whose picture can be dragged, 0 (the default cursor) elsewhere.
    int CursorAt(const QPoint &stripPoint) const;
    // What a frame's picture drag shows: the frame as its thumbnail draws it, on transparent ground.
    QPixmap FrameDragImage(TFBPictureElement &frame) const;
    // Drags over the strip and drops on it; the event's position is a strip point.
    void DragOver(QDropEvent &event);
    void Drop(QDropEvent &event);
    void DragLeft();
    void PaintMarker(QPainter &painter);

signals:
    // The panel picked another spread.
    void ViewChanged(int index);
    void PageListChanged();
    // An element, or a page, was changed here.
    void ElementEdited(TFBElement *element);
    void PageEdited(TFBPage *page);
    // A layout is about to rearrange the page: the page view lets go of an element focused on it.
    void LayoutDropping(TFBPage *page);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateStripSize();
    void thumbnailTransformation(int spread, const QRect &area, TTransformation &t) const;
    void drawCell(int index);
    void drawBookShading(QPainter &painter, int index);
    void configurePopup();
    // A spread the user picked here: marked and announced.
    void selectSpread(int index);
    bool canDrop(const QDropEvent &event) const;
    void dropFiles(const QStringList &files, TFBPictureElement &frame);
    // The spread a spread drag carries; -1 for none of this program's album.
    int draggedSpread(const QDropEvent &event) const;
    bool dragSpreadOver(QDropEvent &event);
    void dropSpread(int spread, int gap);
    void startDrag(const QByteArray &format, const QByteArray &payload, Qt::DropActions actions,
                   const QPixmap &picture = {});
    void setMarker(int gap);

    TFBDocument *m_doc = nullptr;
    QWidget *m_strip;
    QImage m_cellBitmap;
    int m_cellWidth = 250;
    int m_current = -1;
    int m_contextSpread = -1;
    int m_pressSpread = -1;
    QPoint m_pressPoint;
    int m_marker = -3;
    int m_lastContentPage = -1;
    QMenu m_popup;
    QAction *m_insertBefore;
    QAction *m_insertAfter;
    QAction *m_delete;
};
