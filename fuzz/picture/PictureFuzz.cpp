// Arbitrary bytes decoded as a picture, reduced as a picture of an album is, and as a thumbnail.
// run-fuzzers gives this target a small malloc limit: a small input that allocates a lot (a
// picture bomb) is a finding.

#include "pictures/PictureCodec.h"

#include <cstdint>
#include <QGuiApplication>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const TDecodedPicture reduced =
        decodePicture(bytes, TColourProfiles::Apply, [](QSize s) { return reducedPictureSize(s); });
    decodePicture(bytes, TColourProfiles::Ignore, [](QSize s) { return thumbnailSize(s, 160); });
    if (!reduced.image.isNull())
        encodePicture(reduced.image);
    return 0;
}
