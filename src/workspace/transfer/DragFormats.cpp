/*
 * Reads and builds the drag-and-drop payloads that the header names, and keeps no state between
 * calls. File lists are split into lines. Layouts and colours are streamed in through readStream.
 * Carried ranks what a drag brings in a fixed order (layout, clip-art, colour, files), and Offers
 * and Lands build on that order. A frame drag carries the text "pid page frame", built by
 * FramePayload and checked by OwnNumbers, so DraggedFrame only finds frames dragged within this
 * same process.
 */
#include "workspace/transfer/DragFormats.h"

#include "document/ZereroduColor.h"
#include "document/ZereroduPageTemplate.h"
#include "platform/Error.h"

#include "document/ZereroduDocument.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QMimeData>
#include <QUrl>

namespace DragFormats {

namespace {

// Splits on LF and drops one trailing CR, so both CR LF and bare LF lines read. Empty lines,
// including the one after the last line break, are skipped: "a\r\nb\r\n" gives ["a", "b"].
QStringList fileListLines(const QByteArray &payload)
{
    QStringList files;
    for (const QByteArray &line : payload.split('\n')) {
        const QString path = QString::fromUtf8(line.endsWith('\r') ? line.chopped(1) : line);
        if (!path.isEmpty())
            files.append(path);
    }
    return files;
}

// Only file: URLs count, so a drag of web links alone gives an empty list.
QStringList localFiles(const QList<QUrl> &urls)
{
    QStringList files;
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    return files;
}

template <class T> bool readStream(const QMimeData &data, const QString &format, T &value)
{
    if (!data.hasFormat(format))
        return false;
    // A local copy is needed because QBuffer wants a non-const byte array to read from.
    QByteArray bytes = data.data(format);
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    // Any EError thrown while loading becomes false, so a payload that does not read counts as not
    // carried.
    try {
        value.LoadFromStream(stream);
        return true;
    } catch (const EError &) {
        return false;
    }
}

} // namespace

QStringList PictureFiles(const QMimeData &data)
{
    // The program's own list wins outright; a text/uri-list in the same drag is then ignored, not
    // merged.
    if (data.hasFormat(FileList))
        return fileListLines(data.data(FileList));
    return data.hasUrls() ? localFiles(data.urls()) : QStringList();
}

bool HasFiles(const QMimeData &data)
{
    return !PictureFiles(data).isEmpty();
}

QStringList ClipartFiles(const QMimeData &data)
{
    // A missing format gives empty bytes, which fileListLines turns into an empty list.
    return fileListLines(data.data(Clipart));
}

bool ReadLayout(const QMimeData &data, TFBPageTemplate &layout)
{
    return readStream(data, PageTemplate, layout);
}

bool ReadColor(const QMimeData &data, TFBColor &color)
{
    return readStream(data, Color, color);
}

// The order decides mixed drags: one carrying both a layout and a colour counts as a layout. A
// layout and a colour must actually read, while clip-art and files only need to be non-empty.
TCarried Carried(const QMimeData &data)
{
    TFBPageTemplate layout;
    TFBColor color;
    if (ReadLayout(data, layout))
        return TCarried::Layout;
    if (!ClipartFiles(data).isEmpty())
        return TCarried::Clipart;
    if (ReadColor(data, color))
        return TCarried::Color;
    return HasFiles(data) ? TCarried::Files : TCarried::Nothing;
}

bool Offers(const QMimeData &data)
{
    // Pic and View count by their presence alone, without the process check that DraggedFrame
    // makes.
    return data.hasFormat(Pic) || data.hasFormat(View) || Carried(data) != TCarried::Nothing;
}

QByteArray FramePayload(const TFBPictureElement &frame)
{
    // Process 4711, page 3, frame 1 gives "4711 3 1", which OwnNumbers(payload, 2) reads back as
    // [3, 1].
    return QByteArray::number(QCoreApplication::applicationPid()) + ' ' + QByteArray::number(frame.Page->Index()) + ' ' +
           QByteArray::number(frame.IndexInPage());
}

QList<int> OwnNumbers(const QByteArray &payload, int count)
{
    const QList<QByteArray> words = payload.split(' ');
    // Exactly count numbers must follow this process's id. With count 2, both "4711 3" and "4711 3
    // 1 5" give an empty list.
    if (words.size() != count + 1 || words[0] != QByteArray::number(QCoreApplication::applicationPid()))
        return {};
    QList<int> numbers;
    for (int i = 1; i <= count; ++i) {
        bool read = false;
        // One word that is not a number empties the whole result.
        numbers.append(words[i].toInt(&read));
        if (!read)
            return {};
    }
    return numbers;
}

TFBPictureElement *DraggedFrame(const QMimeData &data, const TFBDocument &doc)
{
    const QList<int> numbers = OwnNumbers(data.data(Pic), 2);
    if (numbers.isEmpty())
        return nullptr;
    const int page = numbers[0];
    const int frame = numbers[1];
    // The indexes are checked against the document as it is now before at() is called, so any
    // out-of-range page or frame gives no frame.
    if (page < 0 || page >= doc.Pages.count() || frame < 0 || frame >= doc.Pages.at(page)->Piclist.count())
        return nullptr;
    TFBPictureElement *dragged = doc.Pages.at(page)->Picture(frame);
    // A frame without a picture has nothing to drag.
    return dragged->HasPicture() ? dragged : nullptr;
}

bool FrameDropsOn(const QMimeData &data, const TFBPictureElement *target)
{
    // The dragged frame is looked up in the target's own document. A null target gives false, and
    // so does a drop onto the dragged frame itself.
    const TFBPictureElement *dragged = target ? DraggedFrame(data, *target->Document()) : nullptr;
    return dragged && dragged != target;
}

Qt::DropAction DropEffect(const QMimeData &data, Qt::DropAction proposed)
{
    // Only a frame drag can move. Any proposed action other than Copy becomes Move, so Pic with
    // Move gives Move and Pic with Copy gives Copy. All other drags give Copy.
    return data.hasFormat(Pic) && proposed != Qt::CopyAction ? Qt::MoveAction : Qt::CopyAction;
}

bool Lands(const QMimeData &data, const std::function<bool()> &pageThere, const std::function<bool()> &frameThere)
{
    // Only the callback matching what the drag carries runs, at most once; Nothing calls neither.
    switch (Carried(data)) {
    case TCarried::Layout:
    case TCarried::Clipart:
        return pageThere();
    case TCarried::Color:
    case TCarried::Files:
        return frameThere();
    case TCarried::Nothing:
        break;
    }
    return false;
}

} // namespace DragFormats
