// Arbitrary bytes pasted from the clipboard: read as an element's block onto a page, and the
// element read copied again. A damaged block may only end in the program's error.

#include "document/ClipboardBlock.h"
#include "document/ZereroduDocument.h"
#include "platform/Error.h"

#include <cstdint>
#include <QGuiApplication>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Picture decoding needs the application object; it never opens a window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static TFBDocument document;
    static TFBPage page(&document);
    const QByteArray block(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const TClipboardElement read = ReadClipboardBlock(block, &page);
        if (read.element)
            ElementClipboardBlock(*read.element);
    } catch (const EError &) {
    }
    return 0;
}
