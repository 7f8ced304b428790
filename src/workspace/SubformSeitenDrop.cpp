// What the pages panel accepts by drag and drop: picture files on a frame of a thumbnail fill it
// and the frames after it, a colour on a frame makes it a colour area, a layout on a page
// arranges its frames.
#include "document/ZereroduColor.h"
#include "document/ZereroduDocument.h"
#include "document/ZereroduPageTemplate.h"
#include "localization/Format.h"
#include "localization/Infoausgabe.h"
#include "localization/Localize.h"
#include "workspace/DragFormats.h"
#include "workspace/PictureDrop.h"
#include "workspace/SubformSeiten.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>

namespace {

const QString kLoadingPicture = QStringLiteral("Bild %d von %d wird geladen");

} // namespace

bool TSFormSeiten::canDrop(const QDropEvent &event) const
{
    const QPoint at = event.position().toPoint();
    // A dragged frame picture is judged only by the frame under the point. Other formats go to
    // Lands with both tests as lambdas, so Lands chooses whether the page or the frame under the
    // point matters.
    if (event.mimeData()->hasFormat(DragFormats::Pic))
        return DragFormats::FrameDropsOn(*event.mimeData(), FrameAt(at.x(), at.y()));
    return DragFormats::Lands(
        *event.mimeData(), [&] { return PageAt(at.x(), at.y()) != nullptr; }, [&] { return FrameAt(at.x(), at.y()) != nullptr; });
}

void TSFormSeiten::MoveAt(const QPoint &stripPoint, Qt::MouseButtons buttons)
{
    // A drag starts only with the left button held, a press still pending (m_pressSpread not -1),
    // and the pointer moved at least the platform's drag distance from the press point.
    if (!buttons.testFlag(Qt::LeftButton) || m_pressSpread < 0 ||
        (stripPoint - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    // The frame is looked up at the press point, not the current one, so the drag carries the
    // frame that was pressed.
    TFBPictureElement *frame = FrameAt(m_pressPoint.x(), m_pressPoint.y());
    if (!frame || !frame->HasPicture())
        return;
    m_pressSpread = -1; // the press became a drag, not a click
    auto *data = new QMimeData;
    data->setData(DragFormats::Pic, DragFormats::FramePayload(*frame));
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    // Copy and move are both offered, with move as the default; Drop reads which one happened from
    // the drop action.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
}

void TSFormSeiten::DragOver(QDropEvent &event)
{
    // On enter only the data formats are checked, so the drag is taken up anywhere on the panel;
    // the later move events check the point.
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
    // Every branch below relies on canDrop having found the frame or page that it dereferences.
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
        const bool copy = event.dropAction() == Qt::CopyAction;
        DropFramePicture(dragged, target, copy);
        m_strip->update();
        // A move also changes the dragged frame, so that frame is announced as well; a copy leaves
        // it untouched.
        if (!copy)
            emit ElementEdited(&dragged);
        emit ElementEdited(&target);
    } else if (DragFormats::ReadLayout(data, layout)) {
        TFBPage &page = *PageAt(at.x(), at.y());
        // LayoutDropping goes out before the layout changes the page, and PageEdited goes out
        // after.
        emit LayoutDropping(&page);
        DropLayout(layout, page);
        m_strip->update();
        emit PageEdited(&page);
    } else if (DragFormats::ReadColor(data, color)) {
        TFBPictureElement &frame = *FrameAt(at.x(), at.y());
        // DropColor reports whether the frame changed; if it did not, nothing is repainted or
        // announced.
        if (DropColor(color, frame)) {
            m_strip->update();
            emit ElementEdited(&frame);
        }
    } else {
        // Any other accepted data is taken as picture files, filled in from this frame onward.
        dropFiles(DragFormats::PictureFiles(data), *FrameAt(at.x(), at.y()));
    }
}

void TSFormSeiten::dropFiles(const QStringList &files, TFBPictureElement &frame)
{
    // The step index i counts from 0 but the text counts from 1, e.g. i 0 with n 5 reads as
    // picture 1 of 5.
    const auto progress = [](int i, int n) { ShowProgressStep(FormatText(Translate(kLoadingPicture), i + 1, n), i, n); };
    // Uses repaint, not update, so each filled frame appears at once while the remaining files are
    // still loading.
    const auto shown = [this](TFBPictureElement &filled) {
        m_strip->repaint();
        emit ElementEdited(&filled);
    };
    DropPictureFiles(this, files, &frame, progress, shown);
    ShowProgress(QString());
    m_doc->Modified = true;
}
