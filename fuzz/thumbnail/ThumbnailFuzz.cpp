// Arbitrary bytes as an album file given to the thumbnailer, which file managers run on any
// ".pmp" they show: the preview load of the first spread and its drawing from the thumbnails.
// A load may stop with the container's format error; nothing else may go wrong.

#include "document/AlbumPreview.h"
#include "document/ZereroduDocument.h"
#include "platform/Error.h"
#include "render/DocDrawer.h"

#include <cstdint>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Picture decoding and drawing need the application object; it never opens a window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("album.pmp"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    TFBDocument document;
    try {
        LoadAlbumForSpread(document, path, 0);
        if (document.SpreadCount() > 0)
            RenderSpreadPicture(document, 0, SpreadPictureSize(document, 0, 64), true);
    } catch (const EError &) {
    }
    return 0;
}
