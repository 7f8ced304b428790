// Arbitrary bytes loaded as an album and every spread drawn, at a width taken from the input, as
// the page view and the pages panel draw them. The drawing is where numbers from the file turn
// into pixel coordinates; anything that is undefined there is a finding.

#include "datafile/DataFile.h"
#include "document/ZereroduDocument.h"
#include "platform/Error.h"
#include "render/DocDrawer.h"

#include <algorithm>
#include <cstdint>
#include <QBuffer>
#include <QGuiApplication>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose the width (16 to 527 pixels) and whether thumbnails are drawn.
    const int width = 16 + (data[0] | ((data[1] & 1) << 8));
    const bool thumbnails = data[1] & 2;
    QByteArray bytes(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    TFBDocument document;
    try {
        TMemoryDataFile file(&input);
        document.LoadFromDataFile(file);
    } catch (const EError &) {
    }
    for (int spread = 0; spread < std::min(document.SpreadCount(), 4); ++spread)
        RenderSpreadPicture(document, spread, SpreadPictureSize(document, spread, width), thumbnails);
    document.Clear();
    return 0;
}
