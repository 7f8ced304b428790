// What the page view accepts by drag and drop: picture files on a frame fill it and the frames
// after it, a colour on a frame makes it a colour area, a layout on a page arranges its frames,
// clip-art goes onto a page where it is dropped.
#include "document/ZereroduColor.h"
#include "document/ZereroduDocument.h"
#include "document/ZereroduPageTemplate.h"
#include "localization/Format.h"
#include "localization/Localize.h"
#include "platform/Error.h"
#include "workspace/history/UndoManager.h"
#include "workspace/pageview/ZereroduMainview.h"
#include "workspace/transfer/DragFormats.h"
#include "workspace/transfer/PictureDrop.h"

#include <QApplication>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>

namespace {

// Printf-style templates that FormatText fills in: the file's position and the total here, the
// file name below.
const QString kLoadingPicture = QStringLiteral("Bild %d von %d wird geladen");
const QString kCannotLoad = QStringLiteral("Bild %s konnte nicht geladen werden.");

} // namespace

TFBPictureElement *TFBMainView::frameAt(const QDropEvent &event)
{
    const QPoint at = event.position().toPoint();
    // Only picture frames are hit-tested, so a drop on a text or on empty paper gives null.
    return dynamic_cast<TFBPictureElement *>(ElementAt(at.x(), at.y(), HitPictures));
}

// Files and colours go on a frame, a layout on a page.
bool TFBMainView::canDrop(const QDropEvent &event)
{
    // A dragged frame lands only where FrameDropsOn accepts the frame under the point, which may
    // be null.
    if (event.mimeData()->hasFormat(DragFormats::Pic))
        return DragFormats::FrameDropsOn(*event.mimeData(), frameAt(event));
    const QPoint at = event.position().toPoint();
    // The page test and the frame test are passed as callables rather than as results; each one
    // runs a hit test that rebuilds the transformation.
    return DragFormats::Lands(
        *event.mimeData(), [&] { return PageAt(at.x(), at.y()) != nullptr; }, [&] { return frameAt(event) != nullptr; });
}

void TFBMainView::dragEnterEvent(QDragEnterEvent *event)
{
    // Entering is accepted for any known format, whatever the position; dragMoveEvent then decides
    // for each point.
    if (DragFormats::Offers(*event->mimeData()))
        event->acceptProposedAction();
}

void TFBMainView::dragMoveEvent(QDragMoveEvent *event)
{
    if (canDrop(*event)) {
        // DragFormats derives the action, copy or move, from the data and the proposed action.
        event->setDropAction(DragFormats::DropEffect(*event->mimeData(), event->proposedAction()));
        event->accept();
    } else {
        event->ignore();
    }
}

void TFBMainView::dropEvent(QDropEvent *event)
{
    // The test is made again at the drop, because the branches below take the frame or page at the
    // point as present.
    if (!canDrop(*event)) {
        event->ignore();
        return;
    }
    event->setDropAction(DragFormats::DropEffect(*event->mimeData(), event->proposedAction()));
    event->accept();
    const QMimeData &data = *event->mimeData();
    const QPoint at = event->position().toPoint();
    TFBPageTemplate layout;
    TFBColor color;
    // Branch order: a dragged frame, a layout, a colour, clip-art (only the first file), and
    // otherwise picture files; a frame is copied only when the action is CopyAction.
    if (data.hasFormat(DragFormats::Pic))
        dropFrame(*DragFormats::DraggedFrame(data, *m_doc), *frameAt(*event), event->dropAction() == Qt::CopyAction);
    else if (DragFormats::ReadLayout(data, layout))
        dropLayout(layout, *PageAt(at.x(), at.y()));
    else if (DragFormats::ReadColor(data, color))
        dropColor(color, *frameAt(*event));
    else if (const QStringList clipart = DragFormats::ClipartFiles(data); !clipart.isEmpty())
        dropClipart(clipart.first(), *PageAt(at.x(), at.y()), at);
    else
        dropFiles(DragFormats::PictureFiles(data), *frameAt(*event));
}

void TFBMainView::dropClipart(const QString &file, TFBPage &page, QPoint at)
{
    setFocus();
    // Held by unique_ptr until it is added, so that each early return below frees it.
    auto clipart = std::make_unique<TFBClipartElement>(&page);
    try {
        clipart->SetClipartFile(file);
    } catch (const EError &error) {
        QMessageBox::warning(this, QApplication::applicationName(), error.message());
        return;
    }
    // A file that does not decode would make an invisible element: it is named and nothing changes.
    const TBildManagerListItem *picture = TBildmanager::Instance().Find(clipart->RefIndex());
    // A missing item or a zero size means the file did not decode, so the user is told and the
    // page stays as it was.
    if (!picture || picture->PicWidth <= 0 || picture->PicHeight <= 0) {
        QMessageBox::warning(this, QApplication::applicationName(), FormatText(Translate(kCannotLoad), file));
        return;
    }
    // On a landscape page the clip-art is turned back by the angle through which
    // SetupTransformation rotates a landscape spread.
    if (page.Seitenausrichtung == 1)
        clipart->Angle = -m_doc->ScreenQuerformatWinkel;
    // The view's transformation is rebuilt, and the page's placement is added to it, so that the
    // inverse maps the drop point into the page's millimetres for the centre.
    SetupTransformation();
    TSavedTransformation saved(m_transformation);
    m_doc->PlacePageInSpread(m_transformation, &page);
    const TPointF centre = m_transformation.InverseTransformPoint(float(at.x()), float(at.y()));
    clipart->CenterX = centre.X;
    clipart->CenterY = centre.Y;
    // The page's element list takes ownership, and the returned pointer is used from here on.
    TFBElement *element = page.Elementlist.add(std::move(clipart));
    // The insertion is recorded for undo only after the element is in the list.
    TUndoManager::Instance().RecordElementInsert(*element);
    InvalidateElement(element);
    ElementModified(element);
    SetFocusedElement(element);
    m_doc->Modified = true;
}

void TFBMainView::dropFrame(TFBPictureElement &dragged, TFBPictureElement &target, bool copy)
{
    DropFramePicture(dragged, target, copy);
    // A move changes the dragged frame too, so it is repainted and announced; a copy changes only
    // the target.
    if (!copy) {
        InvalidateElement(&dragged);
        ElementModified(&dragged);
    }
    InvalidateElement(&target);
    ElementModified(&target);
}

void TFBMainView::dropFiles(const QStringList &files, TFBPictureElement &frame)
{
    setFocus();
    // FillFramesFromFiles announces each frame it fills; the remaining steps here mark the album
    // modified and refresh the commands that depend on the selection.
    FillFramesFromFiles(files, &frame);
    m_doc->Modified = true;
    InvalidateElement(&frame);
    ElementModified(m_focusedElement);
    emit OnSelectionChanged();
}

void TFBMainView::dropLayout(const TFBPageTemplate &layout, TFBPage &page)
{
    // The focus is dropped before the layout changes the page, and then the whole viewport is
    // repainted and the page announced, instead of single elements.
    SetFocusedElement(nullptr);
    DropLayout(layout, page);
    viewport()->update();
    emit PageChanged(&page);
}

void TFBMainView::dropColor(const TFBColor &color, TFBPictureElement &frame)
{
    setFocus();
    DropColor(color, frame);
    InvalidateElement(&frame);
    ElementModified(&frame);
}

void TFBMainView::FillFramesFromFiles(const QStringList &files, TFBPictureElement *frame)
{
    // i counts from 0 but the text counts from 1: for the first of three files the text shows 1
    // and 3, and the bar stands at 0 of 3.
    const auto progress = [this](int i, int n) { showProgress(FormatText(Translate(kLoadingPicture), i + 1, n), i, n); };
    // Each filled frame is announced, but it is painted at once only when its page belongs to the
    // spread on show.
    const auto shown = [this](TFBPictureElement &filled) {
        ElementModified(&filled);
        if (filled.Page->SpreadOfPage() == m_viewIndex)
            repaintNow(elementRegion(filled));
    };
    DropPictureFiles(this, files, frame, progress, shown);
    // The panel exists only after a first progress report, so it may be null.
    if (m_messagePanel)
        m_messagePanel->hide();
}

// The progress of a long drop, half the view wide, in its middle: the text on a bar of step of total.
void TFBMainView::showProgress(const QString &text, int step, int total)
{
    // Created once as a child of the view and then reused by later drops.
    if (!m_messagePanel)
        m_messagePanel = new QProgressBar(this);
    m_messagePanel->setRange(0, total);
    m_messagePanel->setValue(step);
    m_messagePanel->setTextVisible(true);
    m_messagePanel->setFormat(text);
    m_messagePanel->setAlignment(Qt::AlignCenter);
    // A view of 800 by 600 gives a bar of 400 by 50 at (200, 275).
    const QSize size(width() / 2, 50);
    m_messagePanel->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    m_messagePanel->show();
    m_messagePanel->raise();
    // repaint draws the bar at once instead of waiting for the event loop.
    m_messagePanel->repaint();
}
