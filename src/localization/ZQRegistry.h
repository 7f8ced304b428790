#pragma once

#include "platform/Error.h"

#include <memory>
#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>
#include <QVariant>

class QSettings;

// A settings value that cannot be written, or a binary value that cannot be read as asked.
class ERegistryError : public EError
{
public:
    using EError::EError;
};

// The program's per-user settings, kept as an INI file in the user's XDG config folder
// ("Brevoni/Brevoni DazivEvud.ini"). A section selects a group below the root; the empty section
// is the root itself, and "\" in a section name separates sub-sections. Numbers are kept as text:
// integers as decimal text, floating point with a comma as decimal separator whatever the
// locale (-1,2), so the file reads the same on every machine. Use the single instance Settings().
class TZQRegIniFile
{
public:
    // A store over the given INI file; the program uses Settings() instead.
    explicit TZQRegIniFile(const QString &fileName);
    ~TZQRegIniFile();

    QString ReadString(const QString &section, const QString &name, const QString &defaultValue) const;
    void WriteString(const QString &section, const QString &name, const QString &text);

    // The default when the value is missing or its text is not a whole decimal number.
    int ReadInteger(const QString &section, const QString &name, int defaultValue) const;
    void WriteInteger(const QString &section, const QString &name, int value);

    // The default when the value is missing or its text is not a number with a decimal comma.
    double ReadFloat(const QString &section, const QString &name, double defaultValue) const;
    void WriteFloat(const QString &section, const QString &name, double value);

    // The size of the value in bytes; -1 when it does not exist.
    int GetDataSize(const QString &section, const QString &name) const;
    // Copies a binary value into the buffer and returns its size; 0 when it does not exist.
    // Throws ERegistryError when the value is not binary or does not fit the buffer.
    int ReadBinaryData(const QString &section, const QString &name, void *buffer, int size) const;
    QByteArray ReadBinary(const QString &section, const QString &name) const;
    void WriteBinaryData(const QString &section, const QString &name, const void *buffer, int size);

    // Removes the value; nothing happens when it does not exist.
    void DeleteValue(const QString &section, const QString &name);

    QString fileName() const;

private:
    void store(const QString &section, const QString &name, const QVariant &value);
    QVariant value(const QString &section, const QString &name) const;

    std::unique_ptr<QSettings> m_settings;
};

// The single settings store of the program, made on first use. Its file is looked up through
// QStandardPaths, so XDG_CONFIG_HOME (or Qt's test mode) decides where it lives.
TZQRegIniFile &Settings();

// Decimal-comma texts of floating-point settings, general format with up to 15 significant digits.
QString FormatSettingsFloat(double value);
bool ParseSettingsFloat(const QString &text, double *value);

// The per-user data folder ("<XDG data>/Brevoni/Brevoni DazivEvud/"), created when missing, with
// a trailing slash; the program's folder when it cannot be made.
QString DataFolder();
// The path of a data file in the data folder. A file of that name left in the program's folder by
// an older version is moved over first; it is deleted there only after the copy succeeded.
QString DataFile(const QString &name);

// Writes "InstallDir" and "Version" into the root section; called once at every start. A settings
// file that cannot be written is noted in the debug output and does not stop the start.
void RegisterProgram();

// The placement of a window as it is stored in a settings section. State: 0 normal,
// 1 minimised, 2 maximised.
struct TWindowPlacement {
    int state = 0;
    QRect bounds;
};

// Stores the state and, unless maximised, the bounds ("WindowState", "Left", "Top", "Width",
// "Height").
void SaveWindowPlacement(const TWindowPlacement &placement, const QString &section);
// The placement to restore: the stored state, and for a normal window the stored bounds (the
// current ones where nothing is stored) on the screen that shows most of them, or the nearest
// one when none shows any, cut to that screen and pushed onto it. Screens are given by their
// available areas in desktop coordinates. A window that is not normal keeps the current bounds.
TWindowPlacement RestoreWindowPlacement(const QString &section, const TWindowPlacement &current,
                                        const QList<QRect> &screens);
