/*
 * Tests the RTF reader and writer. Texts from files written by other programs, and one built in
 * the editor, are read into tokens and summarised as runs of text with their font and alignment.
 * Each text is then passed through the editor's document and written back, and the runs are
 * compared. Further checks pin the runs of two fixtures and the ASCII escapes that the writer
 * produces for each kind of character.
 */
#include "QStringPrinter.h"
#include "richtext/RTFDocument.h"
#include "richtext/RTFDrawer.h"

#include <QFile>
#include <QMap>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

QString readFixture(const QString &name)
{
    QFile file(QStringLiteral(DZ_TEST_DATA_DIR "/") + name);
    // An unreadable file gives an empty string, which the round-trip test's assertion catches.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readAll());
}

// What the page shows of a text: runs of equal font and alignment as "text [font]", and "P" for
// each paragraph end.
QStringList runs(const QString &rtf)
{
    TRTFBasicDrawer drawer;
    drawer.SetRTF(rtf);
    QStringList out;
    QString key;
    QMap<qsizetype, QString> keys; // of each run, by its place in out
    // Left applies until the first alignment mark; each mark then holds for every token after it,
    // across paragraph ends.
    uint8_t alignment = raLeft;
    for (const TRTFToken &t : drawer.Tokens()) {
        if (t.Kind == TRTFTokenKind::AlignmentMark) {
            alignment = t.Alignment;
            continue;
        }
        // A paragraph end closes the current run and clears the key, so the text after it starts a
        // new entry.
        if (t.Kind == TRTFTokenKind::ParagraphEnd) {
            out << QStringLiteral("P");
            key.clear();
            continue;
        }
        const TFont &f = t.Font;
        // A 12-point italic black run with alignment 0 gives the key "Liberation Sans 12 i #000000
        // q0"; empty flags leave a double space in a plain key.
        const QString runKey = QStringLiteral("%1 %2 %3%4%5%6 #%7 q%8")
                                   .arg(f.Name)
                                   .arg(f.Size)
                                   .arg(f.Bold ? "b" : "")
                                   .arg(f.Italic ? "i" : "")
                                   .arg(f.Underline ? "u" : "")
                                   .arg(f.StrikeOut ? "s" : "")
                                   .arg(f.Color, 6, 16, QChar('0'))
                                   .arg(alignment);
        // A token joins the last entry only if its key matches and that entry is a run, not a "P".
        if (runKey != key || out.isEmpty() || out.back() == QStringLiteral("P"))
            out << QString();
        out.back() += t.Text;
        key = runKey;
        // Every token of a run writes the same key, so the map ends with one key per run. The keys
        // are appended only after all tokens, so no joined text holds a key while tokens are still
        // being compared.
        keys[out.size() - 1] = runKey;
    }
    for (auto [index, runKey] : keys.asKeyValueRange())
        out[index] += QStringLiteral(" [") + runKey + ']';
    return out;
}

QString throughEditor(const QString &rtf)
{
    QTextDocument document;
    RTFToDocument(rtf, document);
    return DocumentToRTF(document);
}

// A text the editor made: every attribute the writer knows, in three paragraphs.
QString editorFixture()
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat plain;
    plain.setFontFamilies({QStringLiteral("DejaVu Sans")});
    plain.setFontPointSize(12);
    cursor.insertText(QStringLiteral("Grüße aus Köln, "), plain);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(QColor(255, 0, 0));
    cursor.insertText(QStringLiteral("Καλημέρα"), bold);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // insertBlock ends the first paragraph and gives the new one centred alignment.
    cursor.insertBlock(centred);
    QTextCharFormat mixed = plain;
    mixed.setFontPointSize(20);
    mixed.setFontItalic(true);
    mixed.setFontUnderline(true);
    mixed.setFontStrikeOut(true);
    cursor.insertText(QStringLiteral("Привет 你好 😀 {a\\b} €5"), mixed);
    cursor.insertBlock(QTextBlockFormat());
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    // The third paragraph gets its alignment after it is made, through setBlockFormat.
    cursor.setBlockFormat(right);
    cursor.insertText(QStringLiteral("x\ty"), plain);
    return DocumentToRTF(document);
}

} // namespace

// Through the editor and back, the page shows the same runs of text, fonts and alignments.
TEST(RTFDocument, RoundTripKeepsRunsAndAttributes)
{
    const QString fixtures[][2] = {
        {"LibreOffice", readFixture("libreoffice-urlaub.rtf")},
        {"LibreOffice Greek and Cyrillic", readFixture("libreoffice-gruss.rtf")},
        {"pandoc", readFixture("pandoc-ferien.rtf")},
        {"pandoc Chinese and emoji", readFixture("pandoc-emoji.rtf")},
        {"editor", editorFixture()},
    };
    for (const auto &[name, rtf] : fixtures) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_FALSE(rtf.isEmpty());
        const QStringList original = runs(rtf);
        EXPECT_GT(original.size(), 2);
        const QString written = throughEditor(rtf);
        EXPECT_EQ(runs(written), original);
        // Written again, the text does not drift.
        EXPECT_EQ(throughEditor(written), written);
    }
}

TEST(RTFDocument, FixturesReadAsTheirAuthorsMeantThem)
{
    EXPECT_EQ(runs(readFixture("libreoffice-gruss.rtf")).join('|'),
              "Γεια σου! [Liberation Serif 16 b #1e21c9 q1]|P|"
              "Привет [Liberation Sans 12 i #000000 q0]|  [Liberation Sans 12  #000000 q0]|"
              "Grüße [Liberation Sans 12 us #000000 q0]");
    const QStringList emoji = runs(readFixture("pandoc-emoji.rtf"));
    ASSERT_GE(emoji.size(), 4);
    EXPECT_EQ(emoji[0], "你好世界 [Helvetica 14 b #000000 q2]");
    EXPECT_EQ(emoji[3], "😀 [Helvetica 10  #0000ff q0]");
}

// Each character goes out as plain ASCII: the escapes of RTF's syntax, the code page's own
// characters as hex, everything else as a 16-bit \u with a '?' for readers without Unicode.
TEST(RTFDocument, WriterEscapesEveryCharacterOutsideAscii)
{
    // An emoji beyond 16 bits goes out as its two UTF-16 halves, each as a signed 16-bit number:
    // -10179 and -8704.
    const struct {
        QString text;
        QString written;
    } cases[] = {
        {"ä", "\\'e4"},
        {"€", "\\'80"},
        {"Ω", "\\u937?"},
        {"Я", "\\u1071?"},
        {"你", "\\u20320?"},
        {"😀", "\\u-10179?\\u-8704?"},
        {"{\\}", "\\{\\\\\\}"},
        {"a\tb", "a\\tab b"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QTextDocument document;
        document.setPlainText(c.text);
        const QString rtf = DocumentToRTF(document);
        // The escape must follow a space and close the group before the line end, so a match
        // elsewhere in the header does not count.
        EXPECT_TRUE(rtf.contains(' ' + c.written + "}\r\n")) << rtf.toStdString();
        for (const QChar ch : rtf)
            EXPECT_LT(ch.unicode(), 0x80);
    }
}
