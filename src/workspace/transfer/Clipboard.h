#pragma once

#include <QByteArray>
#include <QString>

class QImage;
class TFBDocument;
class TFBElement;
class TFBPictureElement;

// The album's elements on the system clipboard, one block of ElementClipboardBlock each, under
// MIME types named after the block's kind.
namespace Clipboard {

inline const QString DataFormat = QStringLiteral("application/x-dazivevud-cf-vx-zererodudata");
inline const QString PicFormat = QStringLiteral("application/x-dazivevud-cf-vx-zererodupic");
inline const QString KalenderFormat = QStringLiteral("application/x-dazivevud-cf-vx-zererodukalender");

// Puts the bytes on the clipboard under the format, replacing everything it held.
void CopyStreamToClipboard(const QString &format, const QByteArray &bytes);
// The clipboard's block of the format; throws EError when it holds none.
QByteArray CopyStreamFromClipboard(const QString &format);
bool ClipboardHas(const QString &format);

// The format the element's block goes under.
QString ElementFormat(const TFBElement &element);

// Puts the element's block on the clipboard under its format, and what other programs take: a
// photo as image/png (the stored picture, turned and filtered as the frame shows it) and, when it
// came from a file that is still there, that file as text/uri-list; a text as text/plain and
// text/html.
void CopyElementToClipboard(const TFBElement &element, const QByteArray &block);

// The picture of a picture-frame block goes into the frame, which keeps its place and size, after
// its undo item. False (nothing changed) when the block holds another class; throws EError with a
// message for the user, nothing changed, when the block is damaged.
bool PastePictureBlock(const QByteArray &block, TFBPictureElement &frame);
// A picture copied in another program (PNG, JPEG or any image the clipboard offers) goes into the
// frame as a new picture, after the frame's undo item.
void PasteImage(const QImage &image, TFBPictureElement &frame);
// A new text or clip-art element from the block on the spread's page, the left one when it was
// copied from a left page (else the right one), where there is such a page, after its undo item;
// none when the block holds another class. Throws EError as above for a damaged block.
TFBElement *PasteElementBlock(const QByteArray &block, TFBDocument &doc, int spread);

} // namespace Clipboard
