// Reads arbitrary bytes as a language file and uses everything it finds the way the localizer
// does: every section, every key, every value, editing, and writing the file back.
#include "localization/Localize.h"
#include "localization/MemIni.h"
#include "platform/Windows1252.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TMyMemIniFile ini;
    ini.LoadFromData(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (const QString &section : ini.ReadSections()) {
        for (const QString &key : ini.ReadSection(section))
            TLocalizer::Unescape(ini.ReadString(section, key, QString()));
        ini.ReadSectionValues(section);
    }
    const QByteArray saved = ini.SaveToData();
    TMyMemIniFile reread;
    reread.LoadFromData(saved);
    // Writing back and reading again keeps every section whose name the code page can hold.
    const QString names = ini.ReadSections().join(QString());
    if (Windows1252::canEncode(names) && reread.ReadSections().size() != ini.ReadSections().size())
        __builtin_trap();
    const QStringList sections = ini.ReadSections();
    if (!sections.isEmpty()) {
        ini.WriteString(sections.first(), QStringLiteral("Neu"), QStringLiteral("x"));
        ini.DeleteKey(sections.first(), QStringLiteral("Neu"));
        ini.EraseSection(sections.last());
    }
    ini.AddFromData(saved);
    return 0;
}
