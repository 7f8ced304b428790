/*
 * Tests TLocalizer in several areas: messages falling back to their registered German text, the
 * #13# and #10# escapes, and switching among the carried languages. It also covers which languages
 * may be chosen, the start language taken from settings or locale, and collecting mode. The
 * remaining tests cover the toolkit's own translations, the format glyphs and retranslation of
 * registered forms. The fixture deletes the stored "Sprache" setting before and after each test,
 * so one test's stored language cannot steer another.
 */
#include "localization/Localize.h"

#include "localization/ZQRegistry.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QKeySequence>
#include <QTemporaryDir>

namespace {

constexpr int kGerman = 0, kEnglish = 1, kFrench = 2, kPortuguese = 5, kPolish = 6, kDutch = 9;
// Bits 0 to 4 and bit 9 are set, giving German, English, French, Italian, Spanish and Dutch; bit
// 5, Portuguese, is clear.
constexpr uint16_t kOffered = 0b10'0001'1111; // what the main window offers: Portuguese is left out

// A fresh localizer per test, with no language stored in the settings.
class LocalizerTest : public testing::Test
{
protected:
    void SetUp() override { Settings().DeleteValue(QString(), QStringLiteral("Sprache")); }
    void TearDown() override { Settings().DeleteValue(QString(), QStringLiteral("Sprache")); }

    TLocalizer localizer;
};

TEST_F(LocalizerTest, MessagesFallBackToTheirRegisteredGermanText)
{
    localizer.RegisterString(QStringLiteral("Drucke Seite %d von %d"));
    localizer.RegisterDefault(QStringLiteral("TDruckDlg"), QStringLiteral("cZweiZeilen"),
                              QStringLiteral("Erste\r\nZweite"));

    EXPECT_EQ(localizer.Translate(QStringLiteral("Drucke Seite %d von %d")),
              QStringLiteral("Drucke Seite %d von %d"));
    // A text that was never registered yields a fixed German notice, not the text itself.
    EXPECT_EQ(localizer.Translate(QStringLiteral("Nie registriert")),
              QStringLiteral("kein Defaultwert definiert"));
    // The key lookup ignores case, so "czweizeilen" finds "cZweiZeilen".
    EXPECT_EQ(localizer.TranslateIn(QStringLiteral("TDruckDlg"), QStringLiteral("czweizeilen"), QString()),
              QStringLiteral("Erste\r\nZweite"));
    // The registered default is stored escaped, with CR as #13# and LF as #10#.
    EXPECT_EQ(localizer.RegisteredDefaults().ReadString(QStringLiteral("TDruckDlg"),
                                                        QStringLiteral("cZweiZeilen"), QString()),
              QStringLiteral("Erste#13##10#Zweite"));

    localizer.RegisterString(QStringLiteral("Only German"));
    localizer.SetLanguage(kEnglish);
    // A text the English file lacks falls back to its registered German.
    EXPECT_EQ(localizer.Translate(QStringLiteral("Only German")), QStringLiteral("Only German"));
    EXPECT_EQ(localizer.Translate(QStringLiteral("Bild %d von %d wird geladen")),
              QStringLiteral("Loading picture %d of %d"));
}

TEST_F(LocalizerTest, EscapesStandForLineBreaks)
{
    EXPECT_EQ(TLocalizer::Unescape(QStringLiteral("Erste#13##10#Zweite")), QStringLiteral("Erste\r\nZweite"));
    EXPECT_EQ(TLocalizer::Unescape(QStringLiteral("a#10#b#13#")), QStringLiteral("a\nb\r"));
    EXPECT_EQ(TLocalizer::Escape(QStringLiteral("a\r\nb")), QStringLiteral("a#13##10#b"));
}

TEST_F(LocalizerTest, SwitchesBetweenTheCarriedLanguages)
{
    struct Case {
        int index;
        const char *january;
        const char *notSupported;
    };
    const Case cases[] = {
        {kEnglish, "January", "The language is not supported"},
        {kFrench, "Janvier", "Cette langue n'est pas prise en charge"},
        {kDutch, "Januari", "De taal wordt niet ondersteund"},
        {kPortuguese, "Janeiro", "O idioma não é suportado"},
        {kGerman, "Januar", "Die Sprache wird nicht unterstützt"},
    };
    localizer.RegisterString(QStringLiteral("Januar"));
    for (const Case &c : cases) {
        localizer.SetLanguage(c.index);
        EXPECT_EQ(localizer.LanguageIndex(), c.index);
        EXPECT_EQ(localizer.Translate(QStringLiteral("Januar")), QString::fromUtf8(c.january));
        // The Localizer section's texts are also read from the chosen language.
        EXPECT_EQ(
            localizer.TranslateIn(QStringLiteral("Localizer"), QStringLiteral("NoLanguageFile"), QString()),
            QString::fromUtf8(c.notSupported));
    }
}

TEST_F(LocalizerTest, OnlyOfferedLanguagesWithAFileCanBeChosen)
{
    // Before SetAvailableLanguages the carried files decide; -1 and 16 lie outside the bits of the
    // 16-bit mask.
    EXPECT_TRUE(localizer.IsLanguageAvailable(kPortuguese));
    EXPECT_FALSE(localizer.IsLanguageAvailable(kPolish)); // offered at first, but no file
    EXPECT_FALSE(localizer.IsLanguageAvailable(-1));
    EXPECT_FALSE(localizer.IsLanguageAvailable(16));

    localizer.SetAvailableLanguages(kOffered);
    EXPECT_FALSE(localizer.IsLanguageAvailable(kPortuguese));
    localizer.SetLanguage(kFrench);
    // The refused switch throws with its message in the current language, French, and leaves
    // French selected.
    try {
        localizer.SetLanguage(kPortuguese);
        FAIL() << "Portuguese is carried but not offered";
    } catch (const ELanguageError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("La langue choisie n'est pas disponible"));
    }
    EXPECT_EQ(localizer.LanguageIndex(), kFrench);
}

TEST_F(LocalizerTest, WithdrawingTheCurrentLanguageFallsBackToTheStartLanguage)
{
    localizer.SetLanguage(kPortuguese);
    Settings().WriteInteger(QString(), QStringLiteral("Sprache"), kDutch);
    // Portuguese is withdrawn while current, so the localizer takes the language stored in the
    // settings, here Dutch.
    localizer.SetAvailableLanguages(kOffered);
    EXPECT_EQ(localizer.LanguageIndex(), kDutch);
}

TEST_F(LocalizerTest, StartsInTheStoredOrTheUsersLanguage)
{
    struct Case {
        int stored; // -99: never chosen
        QLocale::Language locale;
        int expected; // -1: nothing loaded
    };
    // With nothing stored, the locale decides, but only for an offered language that has a file. A
    // stored language that is offered wins over the locale. A stored language that is withdrawn or
    // unknown falls back to German.
    const Case cases[] = {
        {-99, QLocale::Polish, -1},
        {-99, QLocale::Serbian, -1},
        {-99, QLocale::French, kFrench},
        {-99, QLocale::Portuguese, -1},
        {kEnglish, QLocale::French, kEnglish},
        {kPortuguese, QLocale::French, kGerman},
        {42, QLocale::French, kGerman},
    };
    for (const Case &c : cases) {
        TLocalizer fresh;
        fresh.SetAvailableLanguages(kOffered);
        if (c.stored == -99)
            Settings().DeleteValue(QString(), QStringLiteral("Sprache"));
        else
            Settings().WriteInteger(QString(), QStringLiteral("Sprache"), c.stored);
        fresh.SelectStartupLanguage(QLocale(c.locale));
        if (c.expected < 0) {
            // A localizer with nothing loaded shows a language file with no sections.
            EXPECT_TRUE(fresh.LanguageFile().ReadSections().isEmpty()) << c.stored << " " << c.locale;
        } else {
            EXPECT_EQ(fresh.LanguageIndex(), c.expected) << c.stored << " " << c.locale;
            EXPECT_FALSE(fresh.LanguageFile().ReadSections().isEmpty());
        }
    }
}

TEST_F(LocalizerTest, CollectingModeRefusesSwitchingAndWritesTheCollectedTexts)
{
    // In collecting mode any switch is refused, and the message stays German.
    localizer.SetCollectingMode(true);
    try {
        localizer.SetLanguage(kEnglish);
        FAIL() << "switching must be refused";
    } catch (const ELanguageError &error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("Sprachumschaltung nicht möglich, da Resourcenschreibmodus aktiviert ist"));
    }

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("dazivevud.txt"));
    {
        QFile previous(path);
        ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
        // A file already at the path; the check below shows that its untouched key Kept.Caption
        // survives the write.
        previous.write("[TMaster]\r\nMaster.Caption=alt\r\nKept.Caption=bleibt\r\n");
    }
    localizer.Collect(QStringLiteral("TMaster"), QStringLiteral("Master.Caption"),
                      QStringLiteral("Fotobuch"));
    // A multi-line text is written escaped, as the check below shows.
    localizer.Collect(QStringLiteral("TMaster"), QStringLiteral("Memo.Lines0"), QStringLiteral("a\r\nb"));
    // Registered strings are written under Default, keyed by the text itself.
    localizer.RegisterString(QStringLiteral("Größe"));
    localizer.WriteCollectedTexts(path);

    TMyMemIniFile written;
    written.LoadFromFile(path);
    EXPECT_EQ(written.ReadString(QStringLiteral("TMaster"), QStringLiteral("Master.Caption"), QString()),
              QStringLiteral("Fotobuch"));
    EXPECT_EQ(written.ReadString(QStringLiteral("TMaster"), QStringLiteral("Kept.Caption"), QString()),
              QStringLiteral("bleibt"));
    EXPECT_EQ(written.ReadString(QStringLiteral("TMaster"), QStringLiteral("Memo.Lines0"), QString()),
              QStringLiteral("a#13##10#b"));
    EXPECT_EQ(written.ReadString(QStringLiteral("Default"), QStringLiteral("Größe"), QString()),
              QStringLiteral("Größe"));
    // The localizer's own texts are written too, in German.
    EXPECT_EQ(written.ReadString(QStringLiteral("Localizer"), QStringLiteral("NoLanguageFile"), QString()),
              QStringLiteral("Die Sprache wird nicht unterstützt"));
}

TEST_F(LocalizerTest, TheToolkitShowsTheTextsOfTheLanguage)
{
    // NativeText names the modifiers and keys in the current language, as the toolkit's texts
    // follow each switch.
    const QKeySequence shortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_Home);
    localizer.SetLanguage(kGerman);
    EXPECT_EQ(shortcut.toString(QKeySequence::NativeText), QStringLiteral("Strg+Umsch+Pos1"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&No"), QStringLiteral("&Nein"));

    localizer.SetLanguage(kFrench);
    EXPECT_EQ(shortcut.toString(QKeySequence::NativeText), QStringLiteral("Ctrl+Maj+Début"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annuler"));
    // Texts the language files do not carry come from the toolkit's own translations.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Save"), QStringLiteral("Enregistrer"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Voir dans :"));
}

// Without a language file the program stays German, and so do the toolkit's own texts.
TEST_F(LocalizerTest, TheToolkitSpeaksGermanWhenNoLanguageFileIsLoaded)
{
    // The other localizer switches to English first, so getting German afterwards shows that the
    // fresh localizer with no file made the toolkit German again.
    localizer.SetLanguage(kEnglish);
    TLocalizer fresh;
    fresh.SelectStartupLanguage(QLocale(QLocale::Polish));
    ASSERT_TRUE(fresh.LanguageFile().ReadSections().isEmpty());
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Suchen in:"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Ja"));
}

TEST_F(LocalizerTest, GlyphsFollowTheLanguage)
{
    const QImage germanBold = localizer.BoldGlyph();
    // Glyphs are 16x16 images, and the bold and italic ones must differ.
    ASSERT_EQ(germanBold.size(), QSize(16, 16));
    EXPECT_NE(germanBold, localizer.ItalicGlyph());
    EXPECT_NE(germanBold, QImage(16, 16, germanBold.format())) << "an empty glyph";
    localizer.SetLanguage(kEnglish);
    EXPECT_NE(localizer.BoldGlyph(), germanBold); // B instead of F
    EXPECT_EQ(localizer.UnderlineGlyph().size(), QSize(16, 16));
    localizer.SetLanguage(kGerman);
    // Switching back to German must reproduce exactly the first bold glyph.
    EXPECT_EQ(localizer.BoldGlyph(), germanBold);
}

// Forms retranslate themselves after every switch through this interface.
TEST_F(LocalizerTest, ASwitchRetranslatesEveryRegisteredForm)
{
    struct Counter : TLocalizable {
        // Counts how often a switch asks this form to retranslate.
        void Retranslate() override { ++count; }
        int count = 0;
    } first, second;
    localizer.AddLocalizable(&first);
    localizer.AddLocalizable(&second);
    localizer.SetLanguage(kEnglish);
    localizer.RemoveLocalizable(&first);
    localizer.SetLanguage(kGerman);
    // The first form is removed after one switch, so it counts one; the second form sees both
    // switches.
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(second.count, 2);
}

} // namespace
