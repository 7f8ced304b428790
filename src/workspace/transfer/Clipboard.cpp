/*
 * Moves album elements between the document and the system clipboard. Copying puts the element's
 * serialized block under a MIME format chosen by its class, and adds standard formats for pictures
 * and texts. Pasting first reads the block through ReadClipboardBlock into an element of its own.
 * Only when that succeeds does it record an undo item and then change the target frame or add the
 * element to a page.
 */
#include "workspace/transfer/Clipboard.h"

#include "document/ClipboardBlock.h"
#include "document/ZereroduDocument.h"
#include "pictures/BildManager.h"
#include "platform/Error.h"
#include "richtext/RTFDocument.h"
#include "workspace/history/UndoManager.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QTextDocument>
#include <QUrl>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace Clipboard {

namespace {

// Returns the requested side of the spread, or the other side when that one is missing. The result
// is null only when the spread has neither page.
TFBPage *pageFor(TFBDocument &doc, int spread, bool leftPage)
{
    TFBPage *left = doc.LeftPage(spread);
    TFBPage *right = doc.RightPage(spread);
    if (leftPage)
        return left ? left : right;
    return right ? right : left;
}

} // namespace

void CopyStreamToClipboard(const QString &format, const QByteArray &bytes)
{
    // The clipboard takes ownership of the QMimeData and drops whatever it held before.
    auto *data = new QMimeData;
    data->setData(format, bytes);
    QGuiApplication::clipboard()->setMimeData(data);
}

QByteArray CopyStreamFromClipboard(const QString &format)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // mimeData() may be null, for example when the clipboard is empty.
    if (!data || !data->hasFormat(format))
        throw EError(QStringLiteral("CopyStreamFromClipboard: get no global handle from clipboard!"));
    return data->data(format);
}

bool ClipboardHas(const QString &format)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(format);
}

QString ElementFormat(const TFBElement &element)
{
    if (dynamic_cast<const TFBPictureElement *>(&element))
        return PicFormat;
    if (dynamic_cast<const TFBKalenderElement *>(&element))
        return KalenderFormat;
    // Every other class, texts included, goes under DataFormat.
    return DataFormat;
}

namespace {

void addPicture(QMimeData &data, const TFBPictureElement &frame)
{
    // A frame without a picture, or one that cannot zoom and track, gets only its block, with no
    // image and no file link.
    if (!frame.HasPicture() || !frame.CanZoomAndTrack())
        return;
    const QImage picture = TBildmanager::Instance().GetBitmap(frame.RefIndex());
    QByteArray png;
    QBuffer buffer(&png);
    // The PNG is added only when the bitmap exists, the buffer opens and encoding succeeds;
    // otherwise it is left out without an error.
    if (!picture.isNull() && buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"))
        data.setData(QStringLiteral("image/png"), png);
    // The picture manager prefixes names of pictures that are no longer the file's.
    const TBildManagerListItem *item = TBildmanager::Instance().Find(frame.RefIndex());
    // With no item the name is empty, which is not absolute, so no URL is set.
    const QFileInfo file(item ? item->FileName : QString());
    // Only a file that still exists on disk is offered as a link.
    if (file.isAbsolute() && file.isFile())
        data.setUrls({QUrl::fromLocalFile(file.absoluteFilePath())});
}

void addText(QMimeData &data, const TFBTextElement &text)
{
    QTextDocument document;
    // The RTF is loaded into one QTextDocument, so the plain text and the HTML come from the same
    // content.
    RTFToDocument(text.RTF(), document);
    data.setText(document.toPlainText());
    data.setHtml(document.toHtml());
}

} // namespace

void CopyElementToClipboard(const TFBElement &element, const QByteArray &block)
{
    auto *data = new QMimeData;
    // The block goes on under every class; the extra formats below depend on the class.
    data->setData(ElementFormat(element), block);
    if (const auto *frame = dynamic_cast<const TFBPictureElement *>(&element))
        addPicture(*data, *frame);
    else if (const auto *text = dynamic_cast<const TFBTextElement *>(&element))
        addText(*data, *text);
    QGuiApplication::clipboard()->setMimeData(data);
}

bool PastePictureBlock(const QByteArray &block, TFBPictureElement &frame)
{
    // Read into a stand-in first, so a block that breaks off leaves the frame as it was.
    const TClipboardElement read = ReadClipboardBlock(block, frame.Page);
    const auto *copied = dynamic_cast<const TFBPictureElement *>(read.element.get());
    // The block may hold any class; only a picture frame can go into the frame.
    if (!copied)
        return false;
    // Recorded before any change, so the undo item holds the frame's earlier state.
    TUndoManager::Instance().RecordPictureInsert(frame);
    frame.CopyPictureFrom(*copied);
    // The border is taken over along with the picture.
    frame.SetBorderWidth(copied->BorderWidth());
    frame.SetBorderColor(copied->BorderColor());
    return true;
}

void PasteImage(const QImage &image, TFBPictureElement &frame)
{
    TUndoManager::Instance().RecordPictureInsert(frame);
    TBildmanager &pictures = TBildmanager::Instance();
    // RGB32 drops any alpha channel of the copied image.
    const int picture = pictures.AddBitmap(image.convertToFormat(QImage::Format_RGB32));
    frame.SetRefIndex(picture);
    pictures.Release(picture); // the frame holds the one reference
    frame.SetCanZoomAndTrack(true);
    // Zoom and offsets are reset, so the framing of the frame's old picture does not carry over to
    // the new one.
    frame.SetZoom(1);
    frame.SetOffsetX(0.5f);
    frame.SetOffsetY(0.5f);
    frame.Document()->Modified = true;
}

TFBElement *PasteElementBlock(const QByteArray &block, TFBDocument &doc, int spread)
{
    // The block is read against the left page (the right one if there is no left page). The
    // element then goes to the side given by isLeftPage.
    TClipboardElement read = ReadClipboardBlock(block, pageFor(doc, spread, true));
    TFBPage *page = pageFor(doc, spread, read.isLeftPage);
    // Picture-frame blocks are refused here; they go into an existing frame through
    // PastePictureBlock. A spread without pages also gives null.
    if (!page || !read.element || dynamic_cast<TFBPictureElement *>(read.element.get()))
        return nullptr;
    // Page is set before adding, so the element points at the page whose list now owns it.
    read.element->Page = page;
    TFBElement *pasted = page->Elementlist.add(std::move(read.element));
    // The undo item is recorded after insertion, for the element as it is stored in the list.
    TUndoManager::Instance().RecordElementInsert(*pasted);
    return pasted;
}

} // namespace Clipboard
