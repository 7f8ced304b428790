// Arbitrary bytes loaded as an album and the result saved again. A load may stop with the
// container's format error; the document then holds what was read so far, which must save too.

#include "document/AlbumFile.h"
#include "datafile/DataFile.h"
#include "document/ZereroduDocument.h"
#include "platform/Error.h"

#include <cstdint>
#include <QBuffer>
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
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    TFBDocument document;
    try {
        TMemoryDataFile file(&input);
        document.LoadFromDataFile(file);
    } catch (const EError &) {
    }
    QBuffer output;
    output.open(QIODevice::ReadWrite);
    WriteAlbum(document, output);
    return 0;
}
