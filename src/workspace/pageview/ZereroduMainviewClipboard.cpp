// Cut, copy and paste of the page view's focused element.
#include "document/ClipboardBlock.h"
#include "document/ZereroduDocument.h"
#include "platform/Error.h"
#include "workspace/pageview/ZereroduMainview.h"
#include "workspace/transfer/Clipboard.h"
#include "workspace/transfer/DragFormats.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>

namespace {

// Empty when the clipboard offers no data at all.
QStringList copiedFiles()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data ? DragFormats::PictureFiles(*data) : QStringList();
}

// A picture another program copied: the image it offers, unless it offers files (a file manager
// may add their icons as an image).
QImage copiedImage()
{
    // A null image stands for no image; it is also null whenever files are offered.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasImage() || !copiedFiles().isEmpty())
        return {};
    return qvariant_cast<QImage>(data->imageData());
}

} // namespace

void TFBMainView::CopySelection()
{
    // Nothing is written unless CanCopy allows it; the element's block goes along with it.
    if (!CanCopy())
        return;
    Clipboard::CopyElementToClipboard(*m_focusedElement, ElementClipboardBlock(*m_focusedElement));
}

void TFBMainView::CutSelection()
{
    // The check is repeated here so that nothing is deleted when CopySelection would copy nothing;
    // the copy has to come first, while the element still exists.
    if (!CanCopy())
        return;
    CopySelection();
    DeleteSelection();
}

bool TFBMainView::CanPaste() const
{
    using namespace Clipboard;
    // Any of three picture sources will do for a focused frame, and calendar data for a focused
    // calendar; an element block can be pasted whatever has the focus.
    if (focusedPicture() && (ClipboardHas(PicFormat) || !copiedFiles().isEmpty() || !copiedImage().isNull()))
        return true;
    if (dynamic_cast<TFBKalenderElement *>(m_focusedElement) && ClipboardHas(KalenderFormat))
        return true;
    return ClipboardHas(DataFormat);
}

void TFBMainView::PasteClipboard()
{
    if (!CanPaste())
        return;
    // Only EError is turned into a warning box; other exceptions pass on to the caller.
    try {
        pasteFromClipboard();
    } catch (const EError &error) {
        QMessageBox::warning(this, QApplication::applicationName(), error.message());
    }
}

void TFBMainView::pasteFromClipboard()
{
    using namespace Clipboard;
    TFBPictureElement *frame = focusedPicture();
    TFBElement *changed = nullptr;
    // The sources are tried in this order: picture block, copied files, copied image, element
    // block.
    if (frame && ClipboardHas(PicFormat)) {
        // A picture block that PastePictureBlock does not take leaves changed null, so nothing is
        // announced.
        if (PastePictureBlock(CopyStreamFromClipboard(PicFormat), *frame))
            changed = frame;
    } else if (frame && !copiedFiles().isEmpty()) {
        FillFramesFromFiles(copiedFiles(), frame);
        changed = frame;
    } else if (const QImage image = copiedImage(); frame && !image.isNull()) {
        PasteImage(image, *frame);
        changed = frame;
    } else if (ClipboardHas(DataFormat)) {
        // The element block lands on the spread on show and yields the new element, or null.
        changed = PasteElementBlock(CopyStreamFromClipboard(DataFormat), *m_doc, m_viewIndex);
    }
    if (!changed)
        return;
    InvalidateElement(changed);
    ElementModified(changed);
    // A frame that was already focused keeps the focus, and only the selection signal is sent.
    if (changed == m_focusedElement)
        emit OnSelectionChanged(); // the commands and tabs follow what the element has become
    else
        SetFocusedElement(changed);
}
