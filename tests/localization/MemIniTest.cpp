/*
 * Exercises TMyMemIniFile, an in-memory INI store. Text is loaded or added from bytes or a file,
 * read back by section and key, edited, and saved again. The reads expect section and key names to
 * match in any case, the first matching entry to win, values to split at the first equals sign and
 * keep their spaces, and a repeated header to continue the earlier section. Input may be UTF-16
 * with a byte order mark or single-byte text with any line end. Saving writes the single-byte form
 * with CRLF lines and a blank line after each section.
 */
#include "localization/MemIni.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QStringEncoder>
#include <QTemporaryDir>

namespace {

QByteArray utf16(const QString &text, QStringConverter::Encoding encoding)
{
    // Each UTF-16 sample starts with a byte order mark; the single-byte sample has none, so the
    // loader has to tell the three apart from the bytes alone.
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

TEST(MemIni, ReadsEveryEncodingALanguageFileComesIn)
{
    // The text holds an accented letter, a dash, curly quotes and the euro sign, characters
    // outside plain ASCII that each encoding has to carry.
    const QString text = QStringLiteral("[Default]\r\nStandarddrucker=Imprimante par défaut – “€”\r\n");
    // The third sample is the same line in a single-byte encoding, with no byte order mark.
    const QByteArray encodings[] = {
        utf16(text, QStringConverter::Utf16LE),
        utf16(text, QStringConverter::Utf16BE),
        QByteArray("[Default]\r\nStandarddrucker=Imprimante par d\xE9"
                   "faut \x96 \x93\x80\x94\r\n"),
    };
    for (const QByteArray &bytes : encodings) {
        TMyMemIniFile ini;
        ini.LoadFromData(bytes);
        EXPECT_EQ(ini.ReadString(QStringLiteral("Default"), QStringLiteral("Standarddrucker"), QString()),
                  QStringLiteral("Imprimante par défaut – “€”"));
    }
}

TEST(MemIni, ParsesSectionsKeysAndValuesAsWritten)
{
    TMyMemIniFile ini;
    // Lines before the first header, comment lines and blank lines give no entries; "[tmaster]"
    // reopens the first section, and "[Empty]" at the very end, without a newline, still counts.
    ini.LoadFromData("before=dropped\n"
                     "[TMaster]\n"
                     "; a comment\n"
                     "\n"
                     "Master.Caption=Fotobuch\n"
                     " Spaced = kept as is \n"
                     "MASTER.caption=second one loses\n"
                     "a=b=c\n"
                     "[Other]\n"
                     "x=1\n"
                     "[tmaster]\n"
                     "Later=continues the first\n"
                     "[Empty]");
    const QString master = QStringLiteral("TMaster");
    // Each section is listed once, in order of first appearance and in its first spelling.
    EXPECT_EQ(ini.ReadSections(), QStringList({"TMaster", "Other", "Empty"}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("tMASTER"), QStringLiteral("master.CAPTION"), QString()),
              QStringLiteral("Fotobuch"));
    // Key and value keep their surrounding spaces, so " Spaced " must be looked up with its
    // spaces, and the bare name falls back to the default.
    EXPECT_EQ(ini.ReadString(master, QStringLiteral(" Spaced "), QString()), QStringLiteral(" kept as is "));
    EXPECT_EQ(ini.ReadString(master, QStringLiteral("Spaced"), QStringLiteral("none")),
              QStringLiteral("none"));
    // Only the first equals sign separates key and value.
    EXPECT_EQ(ini.ReadString(master, QStringLiteral("a"), QString()), QStringLiteral("b=c"));
    EXPECT_EQ(ini.ReadString(master, QStringLiteral("Later"), QString()),
              QStringLiteral("continues the first"));
    // An empty section name does not reach keys written before any header.
    EXPECT_EQ(ini.ReadString(QString(), QStringLiteral("before"), QStringLiteral("none")),
              QStringLiteral("none"));
    // ReadSection lists every key of the section in order, duplicates included, across both of its
    // headers.
    EXPECT_EQ(ini.ReadSection(master),
              QStringList({"Master.Caption", " Spaced ", "MASTER.caption", "a", "Later"}));
    // ReadSectionValues gives whole "key=value" lines, found with the section name in any case.
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("other")), QStringList({"x=1"}));
    EXPECT_TRUE(ini.ReadSection(QStringLiteral("Missing")).isEmpty());
}

TEST(MemIni, AcceptsEveryLineEnd)
{
    TMyMemIniFile ini;
    // A lone CR, a lone LF and CRLF each end a line; the empty line between two CRLFs adds
    // nothing.
    ini.LoadFromData("[S]\rcr=1\nlf=2\r\ncrlf=3\r\n\r\n[T]");
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("S")), QStringList({"cr=1", "lf=2", "crlf=3"}));
    EXPECT_EQ(ini.ReadSections(), QStringList({"S", "T"}));
}

TEST(MemIni, EditingKeepsTheFirstEntryRule)
{
    TMyMemIniFile ini;
    ini.LoadFromData("[S]\nk=first\nK=second\n");
    // WriteString replaces only the first key matching in any case, so "K=second" stays behind it.
    ini.WriteString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("new"));
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("S")), QStringList({"k=new", "K=second"}));

    // DeleteKey removes the first match, "k=new", which lets the later duplicate answer for "k".
    ini.DeleteKey(QStringLiteral("S"), QStringLiteral("K"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("second"));

    // A new section goes after the existing ones, and a new key after the last key of its section.
    ini.WriteString(QStringLiteral("New"), QStringLiteral("a"), QStringLiteral("1"));
    ini.WriteString(QStringLiteral("S"), QStringLiteral("b"), QStringLiteral("2"));
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("S")), QStringList({"K=second", "b=2"}));

    // EraseSection matches the name in any case and removes the whole section.
    ini.EraseSection(QStringLiteral("s"));
    EXPECT_EQ(ini.ReadSections(), QStringList({"New"}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("New"), QStringLiteral("A"), QString()), QStringLiteral("1"));

    ini.Clear();
    EXPECT_TRUE(ini.ReadSections().isEmpty());
}

TEST(MemIni, AddingTextKeepsWhatIsThere)
{
    TMyMemIniFile ini;
    ini.LoadFromData("[A]\nk=old\n");
    // The added "[a]" joins the existing "A": the existing "k" still answers, "n" is new, and
    // "[B]" is appended.
    ini.AddFromData("[a]\nk=ignored, the first wins\nn=added\n[B]\nx=y\n");
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("k"), QString()), QStringLiteral("old"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("n"), QString()), QStringLiteral("added"));
    EXPECT_EQ(ini.ReadSections(), QStringList({"A", "B"}));
}

TEST(MemIni, SavesWindows1252WithCrlf)
{
    TMyMemIniFile ini;
    ini.WriteString(QStringLiteral("Default"), QStringLiteral("Größe"), QStringLiteral("€ 5"));
    ini.WriteString(QStringLiteral("Localizer"), QStringLiteral("a"), QString());
    // Each section ends with a blank line, and an empty value still writes "a=".
    const QByteArray expected("[Default]\r\nGr\xF6\xDF"
                              "e=\x80 5\r\n\r\n[Localizer]\r\na=\r\n\r\n");
    EXPECT_EQ(ini.SaveToData(), expected);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("saved.txt"));
    // The file written by SaveToFile, loaded again, saves to the very same bytes.
    ASSERT_TRUE(ini.SaveToFile(path));
    TMyMemIniFile reread;
    reread.LoadFromFile(path);
    EXPECT_EQ(reread.SaveToData(), expected);

    // Loading a missing file leaves the store empty and drops what the earlier load had put there.
    reread.LoadFromFile(folder.filePath(QStringLiteral("missing.txt")));
    EXPECT_TRUE(reread.ReadSections().isEmpty());
}

} // namespace
