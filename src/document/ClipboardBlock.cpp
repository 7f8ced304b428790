/*
 * Turns one element into a self-contained clipboard block and back. Writing saves the element into
 * the section and then the completion flag. Reading checks the class name, whether the stream was
 * cut short and that flag before it makes the element, then loads it, and for a picture frame
 * insists on a picture that decoded. Each failure while reading reaches the caller as the same
 * translated EError.
 */
#include "document/ClipboardBlock.h"

#include "datafile/DataFile.h"
#include "document/ZereroduDocument.h"
#include "localization/Localize.h"
#include "pictures/BildManager.h"
#include "platform/Error.h"

#include <QBuffer>

namespace {

const QString kSection = QStringLiteral("Clipboard");
const QString kComplete = QStringLiteral("Komplett");
const QString kDamaged = QStringLiteral("Der Inhalt der Zwischenablage ist beschädigt und wurde nicht eingefügt.");

// Registers the message text and throws it translated, so every damaged block reports alike.
[[noreturn]] void damaged()
{
    RegisterString(kDamaged);
    throw EError(Translate(kDamaged));
}

bool hasDecodedPicture(const TFBPictureElement &frame)
{
    const TBildManagerListItem *picture = TBildmanager::Instance().Find(frame.RefIndex());
    return picture && picture->PicWidth > 0 && picture->PicHeight > 0;
}

} // namespace

QByteArray ElementClipboardBlock(const TFBElement &element)
{
    QByteArray bytes;
    QBuffer stream(&bytes);
    {
        TMemoryDataFile file(&stream);
        element.SaveForClipboard(file, kSection);
        // Written last: a block cut short anywhere lacks it.
        file.WriteBool(kSection, kComplete, true);
    }
    return bytes;
}

TClipboardElement ReadClipboardBlock(const QByteArray &block, TFBPage *page)
{
    // QBuffer takes a pointer to a modifiable array, hence the copy of the const block.
    QByteArray bytes = block;
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    TClipboardElement read;
    try {
        TMemoryDataFile file(&stream);
        const QString className = file.ReadString(kSection, QStringLiteral("Classname"), QString());
        // Blocks of other writers may lack our key "Komplett"; the stream still tells one cut short.
        if (className.isEmpty() || file.CutShort() || !file.ReadBool(kSection, kComplete, true))
            damaged();
        for (const char *pastable : {"TFBPictureElement", "TFBTextElement", "TFBClipartElement"}) {
            if (className.compare(QLatin1String(pastable), Qt::CaseInsensitive) == 0)
                read.element = CreateElement(QLatin1String(pastable), page);
        }
        // Another class yields no element and no error; isLeftPage then stays true.
        if (!read.element)
            return read;
        read.isLeftPage = file.ReadBool(kSection, QStringLiteral("IsLeftPage"), true);
        read.element->LoadForClipboard(file, kSection);
        // A frame is copied only with its picture: a block without one that decodes was cut short.
        if (auto *frame = dynamic_cast<TFBPictureElement *>(read.element.get()); frame && !hasDecodedPicture(*frame))
            damaged();
    } catch (const EError &) {
        // Any EError from reading, including the one thrown by damaged() above, ends in the same
        // message.
        damaged();
    }
    return read;
}
