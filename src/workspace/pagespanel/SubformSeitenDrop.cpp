// What the pages panel accepts by drag and drop: picture files on a frame of a thumbnail fill it
// and the frames after it, a colour on a frame makes it a colour area, a layout on a page
// arranges its frames.
#include "document/ZereroduColor.h"
#include "document/ZereroduDocument.h"
#include "document/ZereroduPageTemplate.h"
#include "draw/BitmapDrawContext.h"
#include "localization/Format.h"
#include "localization/Infoausgabe.h"
#include "localization/Localize.h"
#include "workspace/common/Cursors.h"
#include "workspace/history/UndoManager.h"
#include "workspace/pagespanel/SubformSeiten.h"
#include "workspace/transfer/DragFormats.h"
#include "workspace/transfer/PictureDrop.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>

namespace {

// Two %d fields, filled by FormatText in dropFiles with the 1-based picture number and the total.
const QString kLoadingPicture = QStringLiteral("Bild %d von %d wird geladen");
// Must equal GapAt's no-gap value and the initial m_marker, since both are compared with it.
constexpr int kNoGapMarker = -3;

} // namespace

bool TSFormSeiten::canDrop(const QDropEvent &event) const
{
    // The drop event's position is a strip point, as the hit-tests expect.
    const QPoint at = event.position().toPoint();
    if (event.mimeData()->hasFormat(DragFormats::Pic))
        return DragFormats::FrameDropsOn(*event.mimeData(), FrameAt(at.x(), at.y()));
    if (DragFormats::Carried(*event.mimeData()) == DragFormats::TCarried::Clipart)
        return false; // clip-art is placed on the page view only
    // The page and frame hit-tests are passed as callables, so Lands decides which of them to run.
    return DragFormats::Lands(
        *event.mimeData(), [&] { return PageAt(at.x(), at.y()) != nullptr; }, [&] { return FrameAt(at.x(), at.y()) != nullptr; });
}

int TSFormSeiten::CursorAt(const QPoint &stripPoint) const
{
    // A label takes precedence over a frame; a label that cannot be dragged shows the default
    // cursor.
    const int label = LabelAt(stripPoint.x(), stripPoint.y());
    if (label >= 0)
        return CanDragSpread(label) ? CursorDragSpread : 0;
    const TFBPictureElement *frame = FrameAt(stripPoint.x(), stripPoint.y());
    return frame && frame->HasPicture() ? CursorDragPicture : 0;
}

QPixmap TSFormSeiten::FrameDragImage(TFBPictureElement &frame) const
{
    // Places the frame's page inside its thumbnail relative to a one-cell origin; only the size
    // and offset of the result are used.
    const auto placePage = [&](TTransformation &t) {
        thumbnailTransformation(frame.Page->SpreadOfPage(), CellRect(0, ThumbnailArea), t);
        m_doc->PlacePageInSpread(t, frame.Page);
    };
    TTransformation t;
    placePage(t);
    t.Translate(frame.CenterX, frame.CenterY);
    t.Rotate(frame.Angle);
    // The first pass only measures the frame's box in thumbnail pixels. Example: bounds 40, 25 to
    // 90, 60 give a 51 by 36 image.
    const TRect bounds = t.TransformedBounds(-frame.Width / 2, -frame.Height / 2, frame.Width / 2, frame.Height / 2);
    QImage picture(std::max(1, bounds.Right - bounds.Left + 1), std::max(1, bounds.Bottom - bounds.Top + 1),
                   QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    {
        TBitmapDrawContext ctx(picture);
        placePage(ctx.Transformation());
        TTransformation shift;
        // The second pass repeats the placement shifted by the box's top-left corner, so the frame
        // lands at the image origin.
        shift.Translate(float(-bounds.Left), float(-bounds.Top));
        ctx.Transformation().MultiplyLeft(shift);
        ctx.Transformation().Update();
        frame.Draw(ctx, true);
    }
    return QPixmap::fromImage(picture);
}

void TSFormSeiten::MoveAt(const QPoint &stripPoint, Qt::MouseButtons buttons)
{
    // The cursor is only updated while no button is held.
    if (!buttons.testFlag(Qt::LeftButton))
        m_strip->setCursor(ProgramCursor(CursorAt(stripPoint)));
    // A drag needs a left-button press in a cell and a move of at least the start distance,
    // measured as the Manhattan length: from (100, 50) to (103, 52) is 5.
    if (!buttons.testFlag(Qt::LeftButton) || m_pressSpread < 0 ||
        (stripPoint - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    // Spread drags carry the process id, a space and the spread index, which draggedSpread reads
    // back through DragFormats::OwnNumbers.
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
    const int label = LabelAt(m_pressPoint.x(), m_pressPoint.y());
    TFBPictureElement *frame = FrameAt(m_pressPoint.x(), m_pressPoint.y());
    // Clearing the press cell keeps later moves from starting another drag and keeps ReleaseAt
    // from selecting.
    m_pressSpread = -1; // the press became a drag, not a click
    // A draggable label takes precedence over a picture frame under the same press point.
    if (label >= 0 && CanDragSpread(label))
        startDrag(DragFormats::View.toLatin1(), pid + ' ' + QByteArray::number(label), Qt::MoveAction);
    else if (frame && frame->HasPicture())
        startDrag(DragFormats::Pic.toLatin1(), DragFormats::FramePayload(*frame), Qt::CopyAction | Qt::MoveAction,
                  FrameDragImage(*frame));
}

void TSFormSeiten::startDrag(const QByteArray &format, const QByteArray &payload, Qt::DropActions actions,
                             const QPixmap &picture)
{
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(format), payload);
    // The drag has the panel as its parent and is given the mime data.
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    if (!picture.isNull()) {
        drag->setPixmap(picture);
        // The hot spot is the centre, so the picture sits centred on the mouse.
        drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
    }
    // The hover cursor is removed before exec, which returns only when the drag ends; Move is the
    // default action.
    m_strip->unsetCursor();
    drag->exec(actions, Qt::MoveAction);
}

bool TSFormSeiten::CanDragSpread(int spread) const
{
    // The two PrintSetting values 7 and 8 forbid reordering altogether.
    if (!m_doc || m_doc->PrintSetting == 7 || m_doc->PrintSetting == 8)
        return false;
    // In ScreenMode 1 the first and last spreads stay put: with 10 spreads only 1 to 8 can be
    // dragged.
    return m_doc->ScreenMode != 1 || (spread > 0 && spread < m_doc->SpreadCount() - 1);
}

bool TSFormSeiten::CanMoveSpreadTo(int spread, int gap) const
{
    // The gaps just before and just after a spread would leave the order unchanged: spread 3
    // rejects gaps 3 and 4.
    if (!m_doc || gap == spread || gap == spread + 1)
        return false;
    // In ScreenMode 1 nothing may go before the first spread or after the last.
    return m_doc->ScreenMode != 1 || (gap != 0 && gap != m_doc->SpreadCount());
}

int TSFormSeiten::draggedSpread(const QDropEvent &event) const
{
    const QList<int> numbers = DragFormats::OwnNumbers(event.mimeData()->data(DragFormats::View), 1);
    // Only the first number is used; a missing or out-of-range spread gives -1.
    return !numbers.isEmpty() && m_doc && numbers[0] >= 0 && numbers[0] < m_doc->SpreadCount() ? numbers[0] : -1;
}

// A spread dragged over a gap it may go to shows the reorder line there.
bool TSFormSeiten::dragSpreadOver(QDropEvent &event)
{
    const int spread = draggedSpread(event);
    const int gap = GapAt(event.position().toPoint().x());
    // The marker is cleared whenever the point has no permitted gap, so the line never shows where
    // a drop would be refused.
    const bool lands = spread >= 0 && gap != kNoGapMarker && CanMoveSpreadTo(spread, gap);
    setMarker(lands ? gap : kNoGapMarker);
    if (lands) {
        event.setDropAction(Qt::MoveAction);
        event.accept();
    } else {
        event.ignore();
    }
    return lands;
}

void TSFormSeiten::setMarker(int gap)
{
    // Drag moves arrive for every mouse move, so the strip is repainted only when the gap changes.
    if (gap == m_marker)
        return;
    m_marker = gap;
    m_strip->update();
}

void TSFormSeiten::PaintMarker(QPainter &painter)
{
    if (m_marker == kNoGapMarker)
        return;
    // A 2 px line centred on the boundary, 10 px short of top and bottom: gap 2 at width 150
    // covers x 299 and 300.
    painter.fillRect(QRect(m_marker * m_cellWidth - 1, 10, 2, m_strip->height() - 20), QColor(0, 0, 128));
}

void TSFormSeiten::DragLeft()
{
    setMarker(kNoGapMarker);
}

void TSFormSeiten::dropSpread(int spread, int gap)
{
    // Moving right, the gap still counts the spread being moved, so one is taken off: spread 1 to
    // gap 4 goes to 3, and spread 4 to gap 1 goes to 1.
    const int destination = spread < gap ? gap - 1 : gap;
    // The undo record is taken before the document changes.
    TUndoManager::Instance().RecordPageMove(spread, destination);
    m_doc->MoveSpread(spread, destination);
    m_doc->Modified = true;
    Rebuild();
    SetCurrentView(destination);
    emit PageListChanged();
    emit ViewChanged(destination);
}

void TSFormSeiten::DragOver(QDropEvent &event)
{
    // Spread drags are handled only by the gap logic, never by canDrop.
    if (event.mimeData()->hasFormat(DragFormats::View)) {
        if (!dragSpreadOver(event) && event.type() == QEvent::DragEnter)
            event.accept(); // the line may find a gap further on
        return;
    }
    // Any drag that offers something is accepted on entry so that move events keep arriving; from
    // then on each move is judged by canDrop at the point.
    if (event.type() == QEvent::DragEnter && DragFormats::Offers(*event.mimeData())) {
        event.acceptProposedAction();
        return;
    }
    if (canDrop(event)) {
        event.setDropAction(DragFormats::DropEffect(*event.mimeData(), event.proposedAction()));
        event.accept();
    } else {
        event.ignore();
    }
}

void TSFormSeiten::Drop(QDropEvent &event)
{
    if (event.mimeData()->hasFormat(DragFormats::View)) {
        const int spread = draggedSpread(event);
        // The gap is judged again at the drop point, and the marker is cleared whether or not the
        // drop lands.
        const bool lands = dragSpreadOver(event);
        setMarker(kNoGapMarker);
        if (lands)
            dropSpread(spread, GapAt(event.position().toPoint().x()));
        return;
    }
    // canDrop is checked again, because the last drag move may have been at another point.
    if (!canDrop(event)) {
        event.ignore();
        return;
    }
    event.setDropAction(DragFormats::DropEffect(*event.mimeData(), event.proposedAction()));
    event.accept();
    const QMimeData &data = *event.mimeData();
    const QPoint at = event.position().toPoint();
    TFBPageTemplate layout;
    TFBColor color;
    if (data.hasFormat(DragFormats::Pic)) {
        TFBPictureElement &dragged = *DragFormats::DraggedFrame(data, *m_doc);
        TFBPictureElement &target = *FrameAt(at.x(), at.y());
        // On a move both frames change, so both are reported; on a copy only the target changes.
        const bool copy = event.dropAction() == Qt::CopyAction;
        DropFramePicture(dragged, target, copy);
        m_strip->update();
        if (!copy)
            emit ElementEdited(&dragged);
        emit ElementEdited(&target);
    } else if (DragFormats::ReadLayout(data, layout)) {
        TFBPage &page = *PageAt(at.x(), at.y());
        emit LayoutDropping(&page);
        DropLayout(layout, page);
        m_strip->update();
        emit PageEdited(&page);
    } else if (DragFormats::ReadColor(data, color)) {
        TFBPictureElement &frame = *FrameAt(at.x(), at.y());
        // The colour frame is repainted and reported only when DropColor reports a change.
        if (DropColor(color, frame)) {
            m_strip->update();
            emit ElementEdited(&frame);
        }
    } else {
        dropFiles(DragFormats::PictureFiles(data), *FrameAt(at.x(), at.y()));
    }
}

void TSFormSeiten::dropFiles(const QStringList &files, TFBPictureElement &frame)
{
    // The caption uses 1-based numbering: i 0 of n 3 shows 1 and 3.
    const auto progress = [](int i, int n) { ShowProgressStep(FormatText(Translate(kLoadingPicture), i + 1, n), i, n); };
    const auto shown = [this](TFBPictureElement &filled) {
        // repaint rather than update, so each filled frame appears at once while later files are
        // still loading.
        m_strip->repaint();
        emit ElementEdited(&filled);
    };
    DropPictureFiles(this, files, &frame, progress, shown);
    ShowProgress(QString());
    m_doc->Modified = true;
}
