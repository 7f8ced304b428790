// Arbitrary bytes as the user's own files, which a crash or a full disk may have damaged: the
// settings INI file read through the settings store, and "custcolo.dat" read as the custom
// colour list. Every read must give a value or its default.

#include "document/ColorList.h"
#include "localization/ZQRegistry.h"

#include <cstdint>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace {
QTemporaryDir *folder = nullptr;

QString writeFile(const char *name, const uint8_t *data, size_t size)
{
    const QString path = folder->filePath(QString::fromLatin1(name));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    static QTemporaryDir dir;
    folder = &dir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        TZQRegIniFile settings(writeFile("settings.ini", data, size));
        for (const QString &section :
             {QString(), QStringLiteral("Drucker"), QStringLiteral("Fenster\\Haupt")}) {
            settings.ReadString(section, QStringLiteral("Sprache"), QString());
            settings.ReadInteger(section, QStringLiteral("Left"), 0);
            settings.ReadFloat(section, QStringLiteral("Shift"), 0.5);
            settings.GetDataSize(section, QStringLiteral("DevMode"));
            try {
                settings.ReadBinary(section, QStringLiteral("DevMode"));
            } catch (const ERegistryError &) {
                // A value that is not binary data is the clear error the store promises.
            }
        }
    }
    TColorList colours;
    colours.LoadFromFile(writeFile("custcolo.dat", data, size));
    colours.Count();
    colours.Add(0x123456, 3);
    return 0;
}
