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

#include <QDropEvent>
#include <QMimeData>

namespace {

const QString kLoadingPicture = QStringLiteral("Bild %d von %d wird geladen");

} // namespace

bool TSFormSeiten::canDrop(const QDropEvent &event) const
{
    const QPoint at = event.position().toPoint();
    return DragFormats::Lands(
        *event.mimeData(), [&] { return PageAt(at.x(), at.y()) != nullptr; }, [&] { return FrameAt(at.x(), at.y()) != nullptr; });
}

void TSFormSeiten::DragOver(QDropEvent &event)
{
    if (event.type() == QEvent::DragEnter && DragFormats::Carried(*event.mimeData()) != DragFormats::TCarried::Nothing) {
        event.acceptProposedAction();
        return;
    }
    if (canDrop(event)) {
        event.setDropAction(Qt::CopyAction);
        event.accept();
    } else {
        event.ignore();
    }
}

void TSFormSeiten::Drop(QDropEvent &event)
{
    if (!canDrop(event)) {
        event.ignore();
        return;
    }
    event.setDropAction(Qt::CopyAction);
    event.accept();
    const QMimeData &data = *event.mimeData();
    const QPoint at = event.position().toPoint();
    TFBPageTemplate layout;
    TFBColor color;
    if (DragFormats::ReadLayout(data, layout)) {
        TFBPage &page = *PageAt(at.x(), at.y());
        emit LayoutDropping(&page);
        DropLayout(layout, page);
        m_strip->update();
        emit PageEdited(&page);
    } else if (DragFormats::ReadColor(data, color)) {
        TFBPictureElement &frame = *FrameAt(at.x(), at.y());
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
    const auto progress = [](int i, int n) { ShowProgressStep(FormatText(Translate(kLoadingPicture), i + 1, n), i, n); };
    const auto shown = [this](TFBPictureElement &filled) {
        m_strip->repaint();
        emit ElementEdited(&filled);
    };
    DropPictureFiles(this, files, &frame, progress, shown);
    ShowProgress(QString());
    m_doc->Modified = true;
}
