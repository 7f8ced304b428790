/*
 * Keeps the program's per-user settings in an INI file through QSettings and finds the per-user
 * data folder. Every read and write goes through settingsKey, which maps a section and a name onto
 * one QSettings key. Every write syncs at once and throws ERegistryError when the file could not
 * be written. Numbers are stored as text and parsed back by the read methods, which fall back to
 * the caller's default on a missing or unparsable value. The window-placement helpers build on the
 * single Settings() store and fit restored bounds onto one of the given screens.
 */
#include "localization/ZQRegistry.h"

#include "localization/Debug.h"
#include "localization/FileInfo.h"

#include <algorithm>
#include <cstring>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString kOrganisation = QStringLiteral("Brevoni");
const QString kProgram = QStringLiteral("Brevoni DazivEvud");

// Backslashes in the section become QSettings group separators: section "Main\Editor" and name
// "Left" give "Main/Editor/Left". An empty section keeps the name at the root, with no leading
// slash.
QString settingsKey(const QString &section, const QString &name)
{
    if (section.isEmpty())
        return name;
    QString group = section;
    group.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return group + QLatin1Char('/') + name;
}

// Absolute and ending in a slash, so a file name can be appended directly.
QString programFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1Char('/');
}

QString withTrailingSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

// The file is always opened in INI format, whatever the platform's native settings format is.
TZQRegIniFile::TZQRegIniFile(const QString &fileName)
    : m_settings(std::make_unique<QSettings>(fileName, QSettings::IniFormat))
{
}

TZQRegIniFile::~TZQRegIniFile() = default;

QString TZQRegIniFile::fileName() const
{
    return m_settings->fileName();
}

// An invalid QVariant means the key is absent; the Read methods use that to choose the default.
QVariant TZQRegIniFile::value(const QString &section, const QString &name) const
{
    return m_settings->value(settingsKey(section, name));
}

// sync() writes the file at once, so the status checked right after it reflects this write.
void TZQRegIniFile::store(const QString &section, const QString &name, const QVariant &value)
{
    m_settings->setValue(settingsKey(section, name), value);
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        throw ERegistryError(QStringLiteral("Die Einstellung \"%1\" kann nicht in %2 gespeichert werden.")
                                 .arg(name, m_settings->fileName()));
}

QString TZQRegIniFile::ReadString(const QString &section, const QString &name,
                                  const QString &defaultValue) const
{
    const QVariant stored = value(section, name);
    return stored.isValid() ? stored.toString() : defaultValue;
}

void TZQRegIniFile::WriteString(const QString &section, const QString &name, const QString &text)
{
    store(section, name, text);
}

// An empty default makes a missing value fail toInt and yield defaultValue. Texts such as "12abc"
// or "1,5" are not whole numbers and also give the default.
int TZQRegIniFile::ReadInteger(const QString &section, const QString &name, int defaultValue) const
{
    bool ok = false;
    const int number = ReadString(section, name, QString()).toInt(&ok, 10);
    return ok ? number : defaultValue;
}

void TZQRegIniFile::WriteInteger(const QString &section, const QString &name, int value)
{
    store(section, name, QString::number(value));
}

// number is only written on success, so its starting 0 is never returned.
double TZQRegIniFile::ReadFloat(const QString &section, const QString &name, double defaultValue) const
{
    double number = 0;
    return ParseSettingsFloat(ReadString(section, name, QString()), &number) ? number : defaultValue;
}

void TZQRegIniFile::WriteFloat(const QString &section, const QString &name, double value)
{
    store(section, name, FormatSettingsFloat(value));
}

// For the text "abc" the result is (3 + 1) * 2 = 8 bytes.
int TZQRegIniFile::GetDataSize(const QString &section, const QString &name) const
{
    const QVariant stored = value(section, name);
    if (!stored.isValid())
        return -1;
    if (stored.typeId() == QMetaType::QByteArray)
        return int(stored.toByteArray().size());
    // A text counts as the registry counts it: UTF-16 with its terminating zero.
    return int(stored.toString().size() + 1) * 2;
}

// A missing value gives an empty array rather than an error; only a present value of another type
// throws.
QByteArray TZQRegIniFile::ReadBinary(const QString &section, const QString &name) const
{
    const QVariant stored = value(section, name);
    if (!stored.isValid())
        return {};
    if (stored.typeId() != QMetaType::QByteArray)
        throw ERegistryError(
            QStringLiteral("Die Einstellung \"%1\" hat nicht den Typ Binärdaten.").arg(name));
    return stored.toByteArray();
}

// The size check comes before the copy, so the buffer is never written past size. A missing or
// empty value copies nothing and returns 0.
int TZQRegIniFile::ReadBinaryData(const QString &section, const QString &name, void *buffer, int size) const
{
    const QByteArray bytes = ReadBinary(section, name);
    if (bytes.size() > size)
        throw ERegistryError(QStringLiteral("Die Einstellung \"%1\" ist größer als der Puffer.").arg(name));
    if (!bytes.isEmpty())
        std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    return int(bytes.size());
}

void TZQRegIniFile::WriteBinaryData(const QString &section, const QString &name, const void *buffer, int size)
{
    store(section, name, QByteArray(static_cast<const char *>(buffer), size));
}

// Unlike store, no status is checked here, so a failed removal throws nothing.
void TZQRegIniFile::DeleteValue(const QString &section, const QString &name)
{
    m_settings->remove(settingsKey(section, name));
    m_settings->sync();
}

// A function-local static, so the store is made on the first call and its path is fixed from then
// on.
TZQRegIniFile &Settings()
{
    static TZQRegIniFile settings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                  QLatin1Char('/') + kOrganisation + QLatin1Char('/') + kProgram +
                                  QStringLiteral(".ini"));
    return settings;
}

// For 0.5 the text is "0,5"; for 1e20 it is "1e+20", because 'g' with 15 digits switches to
// exponent form for large values.
QString FormatSettingsFloat(double value)
{
    return QString::number(value, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}

bool ParseSettingsFloat(const QString &text, double *value)
{
    if (text.contains(QLatin1Char('.')))
        return false;
    bool ok = false;
    const double number = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (ok)
        *value = number;
    return ok;
}

// Both fallbacks give the program folder, which already ends in a slash.
QString DataFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return programFolder();
    const QString folder = base + QLatin1Char('/') + kOrganisation + QLatin1Char('/') + kProgram;
    if (!QDir().mkpath(folder))
        return programFolder();
    return withTrailingSlash(folder);
}

// Files are moved only when the new path has none yet, the old one exists and the two paths
// differ. If the copy fails, both places stay as they are and the new path is still returned.
QString DataFile(const QString &name)
{
    const QString path = DataFolder() + name;
    const QString old = programFolder() + name;
    if (!QFile::exists(path) && QFile::exists(old) && path != old && QFile::copy(old, path))
        QFile::remove(old);
    return path;
}

void RegisterProgram()
{
    try {
        Settings().WriteString(QString(), QStringLiteral("InstallDir"), programFolder());
        Settings().WriteString(QString(), QStringLiteral("Version"), ProgramFileInfo().FileVersion().text());
    } catch (const ERegistryError &error) {
        // A settings file that cannot be written must not keep the program from starting.
        Debug().Log(error.message());
    }
}

// For a maximised window (state 2) the bounds stored earlier are kept, so a later restore in
// normal state uses the last normal bounds. A minimised window (state 1) still stores its bounds.
void SaveWindowPlacement(const TWindowPlacement &placement, const QString &section)
{
    Settings().WriteInteger(section, QStringLiteral("WindowState"), placement.state);
    if (placement.state == 2)
        return;
    Settings().WriteInteger(section, QStringLiteral("Left"), placement.bounds.left());
    Settings().WriteInteger(section, QStringLiteral("Top"), placement.bounds.top());
    Settings().WriteInteger(section, QStringLiteral("Width"), placement.bounds.width());
    Settings().WriteInteger(section, QStringLiteral("Height"), placement.bounds.height());
}

namespace {

// The screen area that shows most of the bounds; when none shows any, the nearest one.
QRect screenFor(const QRect &bounds, const QList<QRect> &screens)
{
    // The overlap area is taken as qint64, so multiplying the sides of large rectangles cannot
    // overflow int.
    const auto shown = [&bounds](const QRect &screen) {
        const QRect common = screen & bounds;
        return qint64(common.width()) * common.height();
    };
    const auto distance = [&bounds](const QRect &screen) {
        return (screen.center() - bounds.center()).manhattanLength();
    };
    // With this ordering, min_element picks the screen with the largest overlap. Among equal
    // overlaps, including when all are zero, it picks the one whose centre is nearest by Manhattan
    // distance. screens must not be empty, which the caller checks.
    return *std::min_element(screens.begin(), screens.end(), [&](const QRect &a, const QRect &b) {
        return shown(a) != shown(b) ? shown(a) > shown(b) : distance(a) < distance(b);
    });
}

} // namespace

TWindowPlacement RestoreWindowPlacement(const QString &section, const TWindowPlacement &current,
                                        const QList<QRect> &screens)
{
    const TZQRegIniFile &settings = Settings();
    TWindowPlacement result = current;
    result.state = settings.ReadInteger(section, QStringLiteral("WindowState"), current.state);
    // Only a normal window (state 0) takes the stored bounds. With no screens there is nothing to
    // fit them to, so the current bounds stay.
    if (result.state != 0 || screens.isEmpty())
        return result;
    const QRect stored(settings.ReadInteger(section, QStringLiteral("Left"), current.bounds.left()),
                       settings.ReadInteger(section, QStringLiteral("Top"), current.bounds.top()),
                       settings.ReadInteger(section, QStringLiteral("Width"), current.bounds.width()),
                       settings.ReadInteger(section, QStringLiteral("Height"), current.bounds.height()));
    const QRect screen = screenFor(stored, screens);
    // Cutting the size first keeps each clamp's upper bound at or above its lower one. For screen
    // (0,0,1920,1040) and stored (1800,100,800,600), the width stays 800 and left is clamped into
    // [0, 1120], giving 1120. A stored width of 2500 is first cut to 1920, which leaves the clamp
    // range [0, 0].
    const int width = std::min(stored.width(), screen.width());
    const int height = std::min(stored.height(), screen.height());
    result.bounds = QRect(std::clamp(stored.left(), screen.left(), screen.left() + screen.width() - width),
                          std::clamp(stored.top(), screen.top(), screen.top() + screen.height() - height), width,
                          height);
    return result;
}
