#include "workspace/transfer/Clipboard.h"

#include "document/ClipboardBlock.h"
#include "document/ZereroduDocument.h"
#include "pictures/BildManager.h"
#include "platform/Error.h"
#include "workspace/history/UndoManager.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace Clipboard {

namespace {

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
    auto *data = new QMimeData;
    data->setData(format, bytes);
    QGuiApplication::clipboard()->setMimeData(data);
}

QByteArray CopyStreamFromClipboard(const QString &format)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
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
    return DataFormat;
}

bool PastePictureBlock(const QByteArray &block, TFBPictureElement &frame)
{
    // Read into a stand-in first, so a block that breaks off leaves the frame as it was.
    const TClipboardElement read = ReadClipboardBlock(block, frame.Page);
    const auto *copied = dynamic_cast<const TFBPictureElement *>(read.element.get());
    if (!copied)
        return false;
    TUndoManager::Instance().RecordPictureInsert(frame);
    frame.CopyPictureFrom(*copied);
    frame.SetBorderWidth(copied->BorderWidth());
    frame.SetBorderColor(copied->BorderColor());
    return true;
}

void PasteImage(const QImage &image, TFBPictureElement &frame)
{
    TUndoManager::Instance().RecordPictureInsert(frame);
    TBildmanager &pictures = TBildmanager::Instance();
    const int picture = pictures.AddBitmap(image.convertToFormat(QImage::Format_RGB32));
    frame.SetRefIndex(picture);
    pictures.Release(picture); // the frame holds the one reference
    frame.SetCanZoomAndTrack(true);
    frame.SetZoom(1);
    frame.SetOffsetX(0.5f);
    frame.SetOffsetY(0.5f);
    frame.Document()->Modified = true;
}

TFBElement *PasteElementBlock(const QByteArray &block, TFBDocument &doc, int spread)
{
    TClipboardElement read = ReadClipboardBlock(block, pageFor(doc, spread, true));
    TFBPage *page = pageFor(doc, spread, read.isLeftPage);
    if (!page || !read.element || dynamic_cast<TFBPictureElement *>(read.element.get()))
        return nullptr;
    read.element->Page = page;
    TFBElement *pasted = page->Elementlist.add(std::move(read.element));
    TUndoManager::Instance().RecordElementInsert(*pasted);
    return pasted;
}

} // namespace Clipboard
