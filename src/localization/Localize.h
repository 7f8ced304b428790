#pragma once

#include "localization/MemIni.h"
#include "platform/Error.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <QImage>
#include <QList>
#include <QLocale>
#include <QString>

class QTranslator;

// A language switch that was refused or failed; the text is meant for the user.
class ELanguageError : public EError
{
public:
    using EError::EError;
};

// Something the localizer retranslates after every language switch: the forms of the window
// program register themselves here (see TLocalizerForm).
class TLocalizable
{
public:
    virtual ~TLocalizable() = default;
    virtual void Retranslate() = 0;
};

// Translates the program's German texts into the chosen language. Messages are asked for by
// their German text (Translate("Dokument wird geladen")) or a symbolic key ("ID_DINA4"); every
// unit registers the German texts of its messages first (RegisterString), so a text the language
// file lacks shows in German, never as nothing. Forms are translated by their class name as
// section (see TLocalizerForm). The language files are the program's resources ":/LANG/<100 + i>".
//
// Started with "/RESWRITE" as first argument, the localizer collects the German texts of all
// forms and messages instead and writes them to "dazivevud.txt" beside the program (or in the
// data folder) when it is destroyed; no language can be chosen then.
class TLocalizer
{
public:
    struct Language {
        const char *code;
        int primaryLanguageId;
    };
    static constexpr int kLanguageCount = 16;
    static const std::array<Language, kLanguageCount> &Languages();
    static constexpr uint16_t kCarriedLanguages = 0b10'0011'1111; // 0-5 and 9

    TLocalizer();
    ~TLocalizer();
    TLocalizer(const TLocalizer &) = delete;
    TLocalizer &operator=(const TLocalizer &) = delete;

    // TranslateIn("Default", key, "kein Defaultwert definiert").
    QString Translate(const QString &key) const;
    // The current language file's text, else the registered default, else the fallback.
    QString TranslateIn(const QString &section, const QString &key, const QString &fallback) const;
    void RegisterDefault(const QString &section, const QString &key, const QString &text);
    void RegisterString(const QString &key);

    // Loads the language file of the index and retranslates the toolkit and every form. Throws
    // ELanguageError when switching is impossible or the file cannot be read.
    void SetLanguage(int index);
    // Makes the text the current language file of the index (empty text: nothing loaded) and
    // retranslates the toolkit and every form, without the checks of SetLanguage.
    void ApplyLanguageFile(int index, const QByteArray &content);
    // The stored choice ("Sprache"), or when there is none the language of the user's locale if
    // it is offered; otherwise nothing is loaded and the texts stay German. Errors are swallowed.
    void SelectStartupLanguage(const QLocale &userLocale = QLocale::system());
    // The index of the offered language the locale speaks, or -1 when it speaks none of them.
    int LanguageIndexOf(const QLocale &locale) const;
    void SetAvailableLanguages(uint16_t languages);
    uint16_t AvailableLanguages() const { return m_available; }
    bool IsLanguageAvailable(int index) const;
    int LanguageIndex() const { return m_languageIndex; }

    QImage BoldGlyph() const;
    QImage ItalicGlyph() const;
    QImage UnderlineGlyph() const;

    // The loaded language file; empty until a language is loaded.
    const TMyMemIniFile &LanguageFile() const { return m_languageFile; }
    const TMyMemIniFile &RegisteredDefaults() const { return m_defaults; }

    // Collecting mode: on when the program was started with "/RESWRITE".
    bool CollectingMode() const;
    void SetCollectingMode(bool on);
    // Adds a form text to the collected texts (escaped).
    void Collect(const QString &section, const QString &key, const QString &text);
    // Where the collected texts go: "<program name>.txt" beside the program when that folder is
    // writable, otherwise in the data folder.
    QString CollectedTextsFile() const;
    void WriteCollectedTexts(const QString &path) const;

    void AddLocalizable(TLocalizable *localizable);
    void RemoveLocalizable(TLocalizable *localizable);

    static QString Escape(QString text);
    static QString Unescape(QString text);
    static QString ResourcePath(int index);

private:
    void installToolkitTexts();

    TMyMemIniFile m_languageFile;
    TMyMemIniFile m_defaults;
    int m_languageIndex = 0;
    uint16_t m_available = kCarriedLanguages;
    mutable std::optional<bool> m_collecting;
    mutable QString m_collectedTextsFile;
    QList<TLocalizable *> m_localizables;
    std::unique_ptr<QTranslator> m_toolkitTexts;
    // Qt's translations of its own texts for the language (qtbase_<language>.qm), when installed.
    std::unique_ptr<QTranslator> m_qtTexts;
};

// The program's single localizer, made on first use.
TLocalizer &Localizer();

inline QString Translate(const QString &key)
{
    return Localizer().Translate(key);
}
inline void RegisterDefault(const QString &section, const QString &key, const QString &text)
{
    Localizer().RegisterDefault(section, key, text);
}
inline void RegisterString(const QString &key)
{
    Localizer().RegisterString(key);
}
