/*
 * Translates German program texts by looking each key up first in the loaded language file, then
 * in the registered German defaults; both are in-memory INI files that store their texts escaped.
 * SetLanguage and SelectStartupLanguage both lead to ApplyLanguageFile. It loads the file content,
 * reinstalls the toolkit translators and calls Retranslate on every registered form. A QTranslator
 * subclass answers Qt's shortcut names and button texts from the same lookup and is installed
 * after Qt's own catalogue for the language. In collecting mode, set by a "/RESWRITE" first
 * argument, no language can be chosen, and the destructor merges the collected form texts and the
 * defaults into a text file.
 */
#include "localization/Localize.h"
#include "localization/ScreenLocale.h"

#include "localization/ZQRegistry.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QPainter>
#include <QTranslator>

namespace {

// The section Translate and all toolkit keys use.
const QString kDefaultSection = QStringLiteral("Default");
// What Translate returns when a key is neither in the language file nor registered.
const QString kNoDefault = QStringLiteral("kein Defaultwert definiert");
// Passed as default to ReadString so TranslateIn can tell a missing key from a stored empty text.
const QString kMissing = QStringLiteral("ZQ2001 kein String");
// Message keys that RegisterString gives their own German text as default, so Translate of them
// works without a language file.
const QString kCollectingRefusal =
    QStringLiteral("Sprachumschaltung nicht möglich, da Resourcenschreibmodus aktiviert ist");
const QString kNotAvailable = QStringLiteral("Ausgewählte Sprache steht nicht zur Verfügung");
const QString kStoredLanguage = QStringLiteral("Sprache");
// Default for the stored language setting; it tells a choice never made from any real index.
constexpr int kNeverChosen = -99;
// Edge in pixels of one glyph cell in the strip.
constexpr int kGlyphSize = 16;

// German default text for each of our shortcut keys, registered in the constructor.
struct ToolkitKey {
    const char *key;
    const char *german;
};

// Key names of menu shortcuts; the modifiers carry their "+".
const ToolkitKey kShortcutKeys[] = {
    {"XSmkcBkSp", "Rück"},       {"XSmkcTab", "Tab"},      {"XSmkcEsc", "Esc"},      {"XSmkcEnter", "Enter"},
    {"XSmkcSpace", "Leertaste"}, {"XSmkcPgUp", "BildAuf"}, {"XSmkcPgDn", "BildAb"},  {"XSmkcEnd", "Ende"},
    {"XSmkcHome", "Pos1"},       {"XSmkcLeft", "Links"},   {"XSmkcUp", "Nach oben"}, {"XSmkcRight", "Rechts"},
    {"XSmkcDown", "Nach unten"}, {"XSmkcIns", "Einfg"},    {"XSmkcDel", "Entf"},     {"XSmkcShift", "Umsch+"},
    {"XSmkcCtrl", "Strg+"},      {"XSmkcAlt", "Alt+"},
};
// Registered verbatim, placeholders included, as a default of the Default section.
const char kAccessViolationKey[] = "XSModuleAccessViolation";
const char kAccessViolation[] = "Zugriffsverletzung bei Adresse %p in Modul '%s'. %s von Adresse %p";

// Which of our keys stands for which text of the toolkit (context, source text).
struct ToolkitText {
    const char *context;
    const char *source;
    const char *key;
};
// Return and Enter map to one key, so Qt shows the same name for both; a pair not listed here is
// left to the next translator.
const ToolkitText kToolkitTexts[] = {
    {"QShortcut", "Backspace", "XSmkcBkSp"},
    {"QShortcut", "Tab", "XSmkcTab"},
    {"QShortcut", "Esc", "XSmkcEsc"},
    {"QShortcut", "Return", "XSmkcEnter"},
    {"QShortcut", "Enter", "XSmkcEnter"},
    {"QShortcut", "Space", "XSmkcSpace"},
    {"QShortcut", "PgUp", "XSmkcPgUp"},
    {"QShortcut", "PgDown", "XSmkcPgDn"},
    {"QShortcut", "End", "XSmkcEnd"},
    {"QShortcut", "Home", "XSmkcHome"},
    {"QShortcut", "Left", "XSmkcLeft"},
    {"QShortcut", "Up", "XSmkcUp"},
    {"QShortcut", "Right", "XSmkcRight"},
    {"QShortcut", "Down", "XSmkcDown"},
    {"QShortcut", "Ins", "XSmkcIns"},
    {"QShortcut", "Del", "XSmkcDel"},
    {"QShortcut", "Shift", "XSmkcShift"},
    {"QShortcut", "Ctrl", "XSmkcCtrl"},
    {"QShortcut", "Alt", "XSmkcAlt"},
    {"QPlatformTheme", "&Yes", "IDS_mbYes"},
    {"QPlatformTheme", "&No", "IDS_mbNo"},
    {"QPlatformTheme", "OK", "IDS_mbOK"},
    {"QPlatformTheme", "Cancel", "IDS_mbCancel"},
    {"QPlatformTheme", "Help", "IDS_mbHelp"},
    {"QPlatformTheme", "Abort", "IDS_mbAbort"},
    {"QPlatformTheme", "Retry", "IDS_mbRetry"},
    {"QPlatformTheme", "Ignore", "IDS_mbIgnore"},
    {"QPlatformTheme", "N&o to All", "IDS_mbNoToAll"},
    {"QPlatformTheme", "Yes to &All", "IDS_mbYesToAll"},
};

// The languages of the table as the toolkit's own translations name them (Portuguese finds the
// Brazilian one, the only one there is).
const QLocale::Language kToolkitLanguages[] = {
    QLocale::German,   QLocale::English,   QLocale::French,  QLocale::Italian,  QLocale::Spanish,  QLocale::Portuguese,
    QLocale::Polish,   QLocale::Hungarian, QLocale::Czech,   QLocale::Dutch,    QLocale::Finnish,  QLocale::Croatian,
    QLocale::Serbian,  QLocale::Romanian,  QLocale::Greek,   QLocale::Russian,
};
// Both tables are indexed by the language index, so their lengths must agree.
static_assert(std::size(kToolkitLanguages) == TLocalizer::kLanguageCount);

// Hands the toolkit (shortcut key names, standard button texts) the texts of the current
// language. Qt appends the "+" of modifiers itself.
class ToolkitTranslator : public QTranslator
{
public:
    // Holds a reference, so the localizer must outlive it; the localizer owns it and removes it
    // from the application in its destructor.
    explicit ToolkitTranslator(const TLocalizer &localizer) : m_localizer(localizer) {}

    // It loads no catalogue file but answers from the localizer, so it reports itself non-empty.
    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        // Linear search; the first entry whose context and source both match wins.
        for (const ToolkitText &text : kToolkitTexts) {
            if (qstrcmp(context, text.context) != 0 || qstrcmp(sourceText, text.source) != 0)
                continue;
            // The empty fallback means a key with neither a loaded text nor a default gives an
            // empty result, and Qt then asks the next installed translator.
            const QString translated =
                m_localizer.TranslateIn(kDefaultSection, QLatin1String(text.key), QString());
            // Our modifier names carry their "+"; Qt adds its own.
            if (translated.endsWith(QLatin1Char('+')))
                return translated.chopped(1);
            return translated;
        }
        // A pair this table does not know stays untranslated here.
        return {};
    }

private:
    const TLocalizer &m_localizer;
};

// The platform's primary language ids of the locale languages the table knows.
int primaryLanguageId(QLocale::Language language)
{
    switch (language) {
    case QLocale::German:
        return 0x07;
    case QLocale::English:
        return 0x09;
    case QLocale::French:
        return 0x0C;
    case QLocale::Italian:
        return 0x10;
    case QLocale::Spanish:
        return 0x0A;
    case QLocale::Portuguese:
        return 0x16;
    case QLocale::Polish:
        return 0x15;
    case QLocale::Hungarian:
        return 0x0E;
    case QLocale::Czech:
        return 0x05;
    case QLocale::Dutch:
        return 0x13;
    case QLocale::Finnish:
        return 0x0B;
    case QLocale::Croatian:
    case QLocale::Serbian:
    case QLocale::Bosnian:
        return 0x1A;
    case QLocale::Romanian:
        return 0x18;
    case QLocale::Greek:
        return 0x08;
    case QLocale::Russian:
        return 0x19;
    default:
        return -1;
    }
}

// The bold, italic and underline button letters of each language, in its own words.
const char16_t *const kGlyphLetters[TLocalizer::kLanguageCount] = {
    u"FKU", u"BIU", u"GIS", u"GCS", u"NCS", u"NIS", u"PKP", u"FDA",
    u"TKP", u"VCO", u"LKA", u"PKP", u"PKP", u"ACS", u"ΕΠΥ", u"ЖКЧ",
};

// One 16-pixel row per language: bold, italic and underline glyph side by side.
QImage glyphStrip()
{
    // 48 by 256 pixels: three 16-pixel columns, one 16-pixel row per language, transparent so only
    // the letters show.
    QImage strip(3 * kGlyphSize, TLocalizer::kLanguageCount * kGlyphSize, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (int row = 0; row < TLocalizer::kLanguageCount; ++row) {
        // Column 0, 1 and 2 of each row draw the first, second and third letter of its string.
        const QString letters = QString::fromUtf16(kGlyphLetters[row]);
        for (int column = 0; column < 3; ++column) {
            // A fresh font per cell, so only that column's style is set.
            QFont font(QStringLiteral("Liberation Serif"));
            font.setPixelSize(13);
            font.setBold(column == 0);
            font.setItalic(column == 1);
            font.setUnderline(column == 2);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QRect(column * kGlyphSize, row * kGlyphSize, kGlyphSize, kGlyphSize),
                             Qt::AlignCenter, letters.mid(column, 1));
        }
    }
    return strip;
}

QImage glyph(int language, int column)
{
    // Drawn once, on the first glyph request, and shared afterwards.
    static const QImage strip = glyphStrip();
    // Example: language 2, column 1 copies the 16 by 16 cell at x 16, y 32.
    return strip.copy(column * kGlyphSize, language * kGlyphSize, kGlyphSize, kGlyphSize);
}

// A busy cursor while a language switch runs, when there is a window system.
class BusyCursor
{
public:
    // Only a QGuiApplication has a cursor to change; with a plain QCoreApplication or no
    // application, m_shown stays false.
    BusyCursor() : m_shown(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (m_shown)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // Restoring in the destructor undoes the cursor also when SetLanguage throws after it was set.
    ~BusyCursor()
    {
        if (m_shown)
            QGuiApplication::restoreOverrideCursor();
    }
    // A copy would restore the override cursor a second time.
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    bool m_shown;
};

} // namespace

const std::array<TLocalizer::Language, TLocalizer::kLanguageCount> &TLocalizer::Languages()
{
    // This order defines the language index used everywhere: resource path, bit of the available
    // mask, toolkit language and glyph row.
    static const std::array<Language, kLanguageCount> table = {{
        {"deu", 0x07},
        {"eng", 0x09},
        {"fra", 0x0C},
        {"ita", 0x10},
        {"spa", 0x0A},
        {"por", 0x16},
        {"pol", 0x15},
        {"ung", 0x0E},
        {"cze", 0x05},
        {"ned", 0x13},
        {"fin", 0x0B},
        {"cro", 0x1A},
        {"ser", 0x1A},
        {"rum", 0x18},
        {"gre", 0x08},
        {"rus", 0x19},
    }};
    return table;
}

TLocalizer::TLocalizer()
{
    // The language files live in this static library's resources, which nothing else pulls in.
    Q_INIT_RESOURCE(lang);
    // Registered before any language can load, since SetLanguage reports an empty file with this
    // text.
    RegisterDefault(QStringLiteral("Localizer"), QStringLiteral("NoLanguageFile"),
                    QStringLiteral("Die Sprache wird nicht unterstützt"));
    // Shortcut names get German defaults so ToolkitTranslator has a text even with no language
    // file loaded.
    for (const ToolkitKey &key : kShortcutKeys)
        RegisterDefault(kDefaultSection, QLatin1String(key.key), QString::fromUtf8(key.german));
    RegisterDefault(kDefaultSection, QLatin1String(kAccessViolationKey), QString::fromUtf8(kAccessViolation));
    RegisterString(kCollectingRefusal);
    RegisterString(kNotAvailable);
}

TLocalizer::~TLocalizer()
{
    // Writes only when collecting was settled true and its file path was found; SetCollectingMode
    // alone leaves the path empty, so nothing is written.
    if (m_collecting.value_or(false) && !m_collectedTextsFile.isEmpty())
        WriteCollectedTexts(m_collectedTextsFile);
    // The toolkit translator refers to this object, so it must leave the application's list first;
    // this is skipped once the application is gone.
    if (m_toolkitTexts && QCoreApplication::instance())
        QCoreApplication::removeTranslator(m_toolkitTexts.get());
}

QString TLocalizer::Translate(const QString &key) const
{
    return TranslateIn(kDefaultSection, key, kNoDefault);
}

QString TLocalizer::TranslateIn(const QString &section, const QString &key, const QString &fallback) const
{
    // Example: a key missing from the loaded file but registered by RegisterString comes back as
    // its German text; a key in neither comes back as the fallback.
    QString text = m_languageFile.ReadString(section, key, kMissing);
    if (text == kMissing)
        text = m_defaults.ReadString(section, key, kMissing);
    if (text == kMissing)
        text = fallback;
    // Every result is unescaped, the fallback included.
    return Unescape(text);
}

void TLocalizer::RegisterDefault(const QString &section, const QString &key, const QString &text)
{
    // Stored escaped like the language file, so TranslateIn restores line breaks; a second
    // registration of the same key replaces the first.
    m_defaults.WriteString(section, key, Escape(text));
}

void TLocalizer::RegisterString(const QString &key)
{
    // The German text is both key and default.
    RegisterDefault(kDefaultSection, key, key);
}

QString TLocalizer::ResourcePath(int index)
{
    // Example: index 3 gives ":/LANG/103".
    return QStringLiteral(":/LANG/%1").arg(100 + index);
}

bool TLocalizer::IsLanguageAvailable(int index) const
{
    // The range check comes first, so the shift never sees an index outside 0..15; a language
    // needs both its bit in the mask and its resource.
    return index >= 0 && index < kLanguageCount && (m_available >> index & 1) &&
           QFile::exists(ResourcePath(index));
}

void TLocalizer::SetLanguage(int index)
{
    // Checked first, because a switch would replace the language file that holds the collected
    // texts.
    if (CollectingMode())
        throw ELanguageError(Translate(kCollectingRefusal));
    if (!IsLanguageAvailable(index))
        throw ELanguageError(Translate(kNotAvailable));
    const BusyCursor busy;
    QFile file(ResourcePath(index));
    // An unreadable resource gives empty content; the switch still happens, with nothing loaded,
    // and the check below reports it.
    ApplyLanguageFile(index, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    // No sections means empty or unreadable content. By now the index is set and the forms show
    // German defaults. Example message: the NoLanguageFile text followed by ": spa" for index 4.
    if (m_languageFile.ReadSections().isEmpty())
        throw ELanguageError(
            TranslateIn(QStringLiteral("Localizer"), QStringLiteral("NoLanguageFile"), QString()) +
            QStringLiteral(": ") + QLatin1String(Languages()[index].code));
}

void TLocalizer::ApplyLanguageFile(int index, const QByteArray &content)
{
    // Set before retranslating, so forms and ScreenLocale already see the new index.
    m_languageIndex = index;
    m_languageFile.LoadFromData(content);
    installToolkitTexts();
    // Iterates a copy, so a form that adds or removes itself during Retranslate does not disturb
    // the loop.
    for (TLocalizable *localizable : QList<TLocalizable *>(m_localizables))
        localizable->Retranslate();
}

void TLocalizer::SelectStartupLanguage(const QLocale &userLocale)
{
    // Collecting keeps the German texts; asking here also settles the mode while the command
    // line can still be read.
    // Where no language file is loaded, the texts stay German, the toolkit's included.
    if (CollectingMode()) {
        installToolkitTexts();
        return;
    }
    // Read from Settings() under an empty section name; the sentinel default marks that no choice
    // was stored.
    int index = Settings().ReadInteger(QString(), kStoredLanguage, kNeverChosen);
    if (index == kNeverChosen) {
        // Only a choice never made falls back to the locale; a stored index is used as it stands.
        index = LanguageIndexOf(userLocale);
        if (index < 0) {
            installToolkitTexts();
            return;
        }
    }
    // A stored index that is out of range or no longer offered falls back to index 0.
    const bool offered = index >= 0 && index < kLanguageCount && (m_available >> index & 1);
    try {
        // Any EError, including index 0 being unavailable, is swallowed by the catch below.
        SetLanguage(offered ? index : 0);
    } catch (const EError &) {
        // At start the interface simply stays German.
    }
}

int TLocalizer::LanguageIndexOf(const QLocale &locale) const
{
    const int id = primaryLanguageId(locale.language());
    const auto &table = Languages();
    // First match wins: Croatian, Serbian and Bosnian share one id, so all three find index 11,
    // never 12; a language the switch does not know gives -1, which no row holds.
    const auto match = std::find_if(table.begin(), table.end(), [id](const Language &language) {
        return language.primaryLanguageId == id;
    });
    // With no match this is 16; the end check rules it out before IsLanguageAvailable would see
    // it.
    const int index = int(match - table.begin());
    return match != table.end() && IsLanguageAvailable(index) ? index : -1;
}

void TLocalizer::SetAvailableLanguages(uint16_t languages)
{
    m_available = languages;
    // When the current language loses its bit, the startup choice runs again with the system
    // locale; example: mask 0b11 while index 4 is current.
    if (!(m_available >> m_languageIndex & 1))
        SelectStartupLanguage();
}

QImage TLocalizer::BoldGlyph() const
{
    // Row of the current language, 0 until another language is applied.
    return glyph(m_languageIndex, 0);
}

QImage TLocalizer::ItalicGlyph() const
{
    return glyph(m_languageIndex, 1);
}

QImage TLocalizer::UnderlineGlyph() const
{
    return glyph(m_languageIndex, 2);
}

bool TLocalizer::CollectingMode() const
{
    // Settled on the first call that finds an application; before one exists it answers false and
    // stays unsettled.
    if (!m_collecting && QCoreApplication::instance()) {
        const QStringList arguments = QCoreApplication::arguments();
        // Only the first argument counts, compared without case, so "/reswrite" also works.
        m_collecting = arguments.size() > 1 &&
                       arguments[1].compare(QLatin1String("/RESWRITE"), Qt::CaseInsensitive) == 0;
        if (*m_collecting)
            m_collectedTextsFile = CollectedTextsFile();
    }
    return m_collecting.value_or(false);
}

void TLocalizer::SetCollectingMode(bool on)
{
    // Overrides the command-line answer; the output path is not computed here.
    m_collecting = on;
}

void TLocalizer::Collect(const QString &section, const QString &key, const QString &text)
{
    // Collected into the language file, which holds no loaded language while collecting.
    m_languageFile.WriteString(section, key, Escape(text));
}

QString TLocalizer::CollectedTextsFile() const
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QString name = program.completeBaseName() + QStringLiteral(".txt");
    const QFileInfo folder(program.absolutePath());
    // Example: a program named app gives app.txt in the program's folder when it is writable,
    // otherwise DataFolder() followed by app.txt.
    return folder.isWritable() ? folder.absoluteFilePath() + QLatin1Char('/') + name : DataFolder() + name;
}

void TLocalizer::WriteCollectedTexts(const QString &path) const
{
    // A copy, so this const method leaves the language file as it is.
    TMyMemIniFile collected = m_languageFile;
    // Defaults are appended after the form texts; for a key in both, ReadString keeps the first,
    // the collected text.
    collected.AddFromData(m_defaults.SaveToData());
    TMyMemIniFile file;
    // Existing file content stays and is overwritten key by key; a missing file starts empty.
    file.LoadFromFile(path);
    for (const QString &section : collected.ReadSections()) {
        for (const QString &key : collected.ReadSection(section))
            file.WriteString(section, key, collected.ReadString(section, key, QString()));
    }
    file.SaveToFile(path);
}

void TLocalizer::AddLocalizable(TLocalizable *localizable)
{
    // No duplicate check: a form added twice is retranslated twice, and removeOne takes out one
    // entry.
    m_localizables.append(localizable);
}

void TLocalizer::RemoveLocalizable(TLocalizable *localizable)
{
    m_localizables.removeOne(localizable);
}

QString TLocalizer::Escape(QString text)
{
    // Keeps a multi-line text on one INI line: "a\nb" becomes "a#10#b".
    return text.replace(QLatin1Char('\r'), QStringLiteral("#13#"))
        .replace(QLatin1Char('\n'), QStringLiteral("#10#"));
}

QString TLocalizer::Unescape(QString text)
{
    // Reverses Escape: "a#13##10#" becomes "a\r\n", since each marker is replaced whole.
    return text.replace(QStringLiteral("#10#"), QStringLiteral("\n"))
        .replace(QStringLiteral("#13#"), QStringLiteral("\r"));
}

// The toolkit's own translations (file dialogs, standard buttons) follow the language; the texts
// of the language file, installed last, are asked first.
QLocale ScreenLocale()
{
    // Indexed by the current language index, so it follows every switch.
    return QLocale(kToolkitLanguages[Localizer().LanguageIndex()]);
}

void TLocalizer::installToolkitTexts()
{
    // Translators need an application; without one nothing is installed.
    if (!QCoreApplication::instance())
        return;
    // Removing before reinstalling keeps each translator in the list once; the toolkit translator
    // is made once and reused.
    if (m_toolkitTexts)
        QCoreApplication::removeTranslator(m_toolkitTexts.get());
    else
        m_toolkitTexts = std::make_unique<ToolkitTranslator>(*this);
    if (m_qtTexts)
        QCoreApplication::removeTranslator(m_qtTexts.get());
    // Qt's catalogue is remade on each call for the current language; if loading fails it is kept
    // but not installed.
    m_qtTexts = std::make_unique<QTranslator>();
    if (m_qtTexts->load(QLocale(kToolkitLanguages[m_languageIndex]), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(m_qtTexts.get());
    // Reinstalled on every call, even when only Qt's catalogue changed, so it stays ahead of that
    // catalogue.
    QCoreApplication::installTranslator(m_toolkitTexts.get());
}

TLocalizer &Localizer()
{
    // Created on the first call and destroyed at exit, when its destructor writes any collected
    // texts.
    static TLocalizer localizer;
    return localizer;
}
