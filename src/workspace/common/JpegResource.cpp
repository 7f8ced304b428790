/*
 * Turns JPEG bytes, from memory or from the program's compiled-in resources, into a QImage, and
 * turns every complaint of the picture decoder into an EError.
 */
#include "workspace/common/JpegResource.h"

#include "pictures/PictureCodec.h"
#include "platform/Error.h"
#include "workspace/common/Resources.h"

#include <QFile>

QImage DecodeJpeg(const QByteArray &bytes)
{
    // Colour profiles in the file are ignored while decoding.
    const TDecodedPicture picture = decodePicture(bytes, TColourProfiles::Ignore);
    // The program's pictures are its own: damage the decoder made up for is an error too.
    if (picture.image.isNull() || picture.madeUpForDamage || !picture.messages.isEmpty())
        throw EError(QStringLiteral("JPEG: ") + (picture.messages.isEmpty()
                                                     ? QStringLiteral("the picture is damaged or no JPEG")
                                                     : picture.messages.join(QLatin1Char(' '))));
    return picture.image;
}

QImage LoadJpegResource(const QString &name)
{
    // The resource files must be registered before a ':/jpeg' path can be opened; after the first
    // call this does nothing.
    InitWorkspaceResources();
    QFile file(QStringLiteral(":/jpeg/") + name + QStringLiteral(".jpg"));
    if (!file.open(QIODevice::ReadOnly))
        throw EError(QStringLiteral("Resource not found: ") + name);
    return DecodeJpeg(file.readAll());
}
