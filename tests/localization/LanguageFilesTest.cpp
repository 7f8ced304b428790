/*
 * Checks the carried language resources. Each must be UTF-16 little-endian with a byte order mark
 * and CRLF line endings. Each must hold exactly German's sections and keys, with non-blank texts
 * that keep every printf conversion in German's order. German itself must hold every default the
 * localizer registers, plus a few standard dialog texts. The parameterised tests run once per
 * index in kCarried and are named by languageName.
 */
#include "localization/Localize.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QRegularExpression>

namespace {

// The language indexes whose resource files are checked; index 0, German, is the reference the
// others are compared to.
constexpr int kCarried[] = {0, 1, 2, 3, 4, 5, 9};

QByteArray resourceBytes(int index)
{
    QFile file(TLocalizer::ResourcePath(index));
    // A resource that cannot be opened yields empty bytes, so the BOM assertion fails instead of
    // reading nothing silently.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TMyMemIniFile languageFile(int index)
{
    TMyMemIniFile file;
    file.LoadFromData(resourceBytes(index));
    return file;
}

// The printf conversions of a message ("%d", "%.1f", "%s"), which a translation must keep in order.
QStringList conversions(const QString &text)
{
    // Matches flags, width, an optional precision and a letter or '%'. For example, "Drucke Seite
    // %d von %d" yields "%d", "%d", and "%%" also counts as one conversion.
    static const QRegularExpression conversion(QStringLiteral("%[-+ 0#]*[0-9]*(?:\\.[0-9]+)?[a-zA-Z%]"));
    QStringList found;
    for (const QRegularExpressionMatch &match : conversion.globalMatch(text))
        found.append(match.captured());
    return found;
}

class CarriedLanguage : public testing::TestWithParam<int>
{
};

TEST_P(CarriedLanguage, IsUtf16LittleEndianWithCrlf)
{
    const QByteArray bytes = resourceBytes(GetParam());
    // The first two bytes are the byte order mark, and decoding starts after them.
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    // An odd byte count would leave half a UTF-16 unit at the end.
    ASSERT_EQ(bytes.size() % 2, 0);
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    // Every LF must belong to a CRLF pair, so the two counts are equal only when no bare LF
    // exists.
    EXPECT_EQ(text.count(QLatin1Char('\n')), text.count(QStringLiteral("\r\n")))
        << "a line ending without CR";
}

TEST_P(CarriedLanguage, HasEveryKeyOfGermanInTheSameSectionsAndKeepsTheFormats)
{
    const TMyMemIniFile german = languageFile(0);
    const TMyMemIniFile language = languageFile(GetParam());
    ASSERT_FALSE(german.ReadSections().isEmpty());
    // QStringList equality also compares order, so the sections must appear in German's sequence.
    EXPECT_EQ(language.ReadSections(), german.ReadSections());
    for (const QString &section : german.ReadSections()) {
        for (const QString &key : german.ReadSection(section)) {
            ASSERT_TRUE(language.HasKey(section, key))
                << "[" << section.toStdString() << "] " << key.toStdString();
            const QString translated = language.ReadString(section, key, QString());
            EXPECT_FALSE(translated.trimmed().isEmpty()) << key.toStdString();
            EXPECT_EQ(conversions(translated), conversions(german.ReadString(section, key, QString())))
                << "[" << section.toStdString() << "] " << key.toStdString();
        }
    }
}

std::string languageName(const testing::TestParamInfo<int> &info)
{
    switch (info.param) {
    case 0: return "German";
    case 1: return "English";
    case 2: return "French";
    case 3: return "Italian";
    case 4: return "Spanish";
    case 5: return "Portuguese";
    case 9: return "Dutch";
    // Gives any future index in kCarried a unique test name.
    default: return "Language" + std::to_string(info.param);
    }
}

INSTANTIATE_TEST_SUITE_P(LanguageFiles, CarriedLanguage, testing::ValuesIn(kCarried), languageName);

TEST(LanguageFiles, GermanHoldsEveryTextTheLocalizerRegisters)
{
    const TLocalizer localizer;
    const TMyMemIniFile german = languageFile(0);
    const TMyMemIniFile &registered = localizer.RegisteredDefaults();
    for (const QString &section : registered.ReadSections()) {
        for (const QString &key : registered.ReadSection(section))
            EXPECT_TRUE(german.HasKey(section, key))
                << "[" << section.toStdString() << "] " << key.toStdString();
    }
    // These dialog keys must exist in the Default section whether or not the localizer registers
    // them.
    for (const char *key :
         {"IDS_mbYes", "IDS_mbCancel", "IDS_mtWarning", "IDS_mtConfimation", "IDS_mbYesToAll"})
        EXPECT_TRUE(german.HasKey(QStringLiteral("Default"), QLatin1String(key))) << key;
}

} // namespace
