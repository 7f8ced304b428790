/*
 * Tests for the rich-text reader and drawer. Each test passes an RTF string to SetRTF of a
 * TRTFBasicDrawer or TRTFDrawer. It then reads back the token list, the font and measures on each
 * token, the lines Layout builds, or the pixels Draw leaves on a QImage. Helpers turn tokens,
 * fonts and lines into short strings, so most expectations are plain text comparisons. The drawing
 * tests map millimetres to pixels with a translate-then-scale context and find ink by scanning for
 * any pixel that is not pure white. The edit tests read a text into a drawer that already holds
 * another one and check that the tokens and the redrawn band match a fresh drawer reading it
 * whole.
 */
#include "QStringPrinter.h"
#include "TestNames.h"
#include "draw/DrawContext.h"
#include "richtext/RTFDrawer.h"
#include "richtext/RTFParser.h"

#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;

namespace {

// The tokens as one line: words and fields as their text, "_" a space break, "^" the break
// after a hyphen, "P" a paragraph end, "A<n>" an alignment mark.
QString tokenSummary(const TRTFBasicDrawer &drawer)
{
    QStringList parts;
    for (const TRTFToken &t : drawer.Tokens()) {
        switch (t.Kind) {
        case TRTFTokenKind::Break:
            // The break kind is decided by the token's text: an empty text is the break after a
            // hyphen, and any other text is a space.
            parts << (t.Text.isEmpty() ? "^" : "_");
            break;
        case TRTFTokenKind::ParagraphEnd:
            parts << "P";
            break;
        case TRTFTokenKind::AlignmentMark:
            // Adding a char to a QString gives a QString, so an alignment of 2 prints as "A2".
            parts << 'A' + QString::number(t.Alignment);
            break;
        // Words and fields fall here; a field's text is its instruction in angle brackets, as in
        // "<PAGE >".
        default:
            parts << t.Text;
        }
    }
    // "one two" gives "one|_|two"; no separator is added before the first part or after the last.
    return parts.join('|');
}

// Writes a font as "Name Size[ styles] #colour", e.g. "Liberation Serif 11 bi #000000". The style
// letters are always in the order b, i, u, s, and an empty style adds no space.
QString fontSummary(const TFont &f)
{
    QString style;
    style += f.Bold ? "b" : "";
    style += f.Italic ? "i" : "";
    style += f.Underline ? "u" : "";
    style += f.StrikeOut ? "s" : "";
    // The colour is printed as a single six-digit hex number. The expectations below put red in
    // the low byte: a table entry of red0 green128 blue255 reads as #ff8000.
    return QStringLiteral("%1 %2%3 #%4")
        .arg(f.Name)
        .arg(f.Size)
        .arg(style.isEmpty() ? "" : ' ' + style)
        .arg(f.Color, 6, 16, QChar('0'));
}

// The font of the first word token with the text.
QString fontOf(const TRTFBasicDrawer &drawer, const QString &word)
{
    // Only word tokens are searched, so a field or break with the same text is never matched. The
    // first match wins when a word occurs twice.
    for (const TRTFToken &t : drawer.Tokens()) {
        if (t.Kind == TRTFTokenKind::Word && t.Text == word)
            return fontSummary(t.Font);
    }
    // Returning a marker instead of failing makes a mismatched EXPECT_EQ show which word was not
    // found.
    return "missing: " + word;
}

// One string per laid-out line. It joins the text of every token from FirstToken to LastToken
// inclusive.
QStringList lineTexts(const TRTFDrawer &drawer)
{
    QStringList lines;
    for (const TRTFLine &line : drawer.Lines()) {
        QString text;
        // Break tokens add their own text, so a space break kept inside a line shows as a space:
        // "one", break, "two" reads "one two".
        for (int i = line.FirstToken; i <= line.LastToken; ++i)
            text += drawer.Tokens()[size_t(i)].Text;
        lines << text;
    }
    return lines;
}

// Sums token widths over an inclusive index range. For "one two", indices 0 to 2 are word, space
// break, word.
float widthOf(const TRTFBasicDrawer &drawer, int first, int last)
{
    float width = 0;
    for (int i = first; i <= last; ++i)
        width += drawer.Tokens()[size_t(i)].Width;
    return width;
}

QString readFixture(const char *name)
{
    // DZ_TEST_DATA_DIR is a string macro, so it joins the "/" literal at compile time before the
    // name is appended.
    QFile file(QStringLiteral(DZ_TEST_DATA_DIR "/") + name);
    // A file that fails to open is reported, but the test goes on with an empty text.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    // Latin-1 maps every byte to one character, so no byte is lost to decoding before the RTF
    // reader sees it.
    return QString::fromLatin1(file.readAll());
}

struct TokenCase {
    const char *rtf;
    // The expected summary is a UTF-16 literal, so non-ASCII expected text can be written
    // directly.
    const char16_t *tokens;
};

class RTFTokens : public testing::TestWithParam<TokenCase>
{
};

TEST_P(RTFTokens, SplitTheBodyText)
{
    TRTFBasicDrawer drawer;
    drawer.SetRTF(GetParam().rtf);
    EXPECT_EQ(tokenSummary(drawer), QString::fromUtf16(GetParam().tokens)) << GetParam().rtf;
}

// These cases show how the reader splits text. Two spaces give two break tokens, and a trailing
// space gives a trailing break. A hyphen ends its word and is followed by an empty-text break.
// \tab reads as a space. \pard yields A0, and \qc, \qr, \qj and \ql yield A1, A2, A3 and A0.
INSTANTIATE_TEST_SUITE_P(
    Body, RTFTokens,
    testing::Values(
        TokenCase{"{\\rtf1 one two}\\par", u"one|_|two"},
        TokenCase{"{one  two }\\par", u"one|_|_|two|_"},
        TokenCase{"{Foto-Album-Buch x-}\\par", u"Foto-|^|Album-|^|Buch|_|x-|^"},
        TokenCase{"{a\\tab b}\\par", u"a|_|b"},
        // Trailing paragraph ends take no room; inner empty paragraphs stay.
        TokenCase{"{a\\par\\par b\\par\\par\\par}", u"a|P|P|b"},
        TokenCase{"{\\pard\\qc a\\par\\qr\\qj\\ql b}\\par", u"A0|A1|a|P|A2|A3|A0|b"},
        // Optional destinations are dropped, and a field shows its instruction, not its result.
        TokenCase{"{\\*\\generator x;}{shown}\\par", u"shown"},
        TokenCase{"{see {\\field{\\*\\fldinst{PAGE }}{\\fldrslt{3}}} now}\\par", u"see|_|<PAGE >|_|now"},
        // Colour and font tables are no body text.
        TokenCase{"{{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red1;}x}\\par", u"x"}),
    [](const testing::TestParamInfo<TokenCase> &info) { return CaseName(info.param.rtf, info.index); });

TEST(RTFDrawerFonts, FollowTheControlWordsAndTables)
{
    TRTFBasicDrawer drawer;
    // \deff1 names a face the system lacks. The colour table's first entry is empty, so \cf1 and
    // \cf2 pick the red and the blue-green entries. \f9 and \cf7 name entries that do not exist.
    drawer.SetRTF("{\\rtf1\\deff1{\\fonttbl{\\f0\\fcharset0 Liberation Serif;}{\\f1\\fcharset2 NoSuchFace;}"
                  "{\\f2 Liberation Mono{\\*\\falt Courier New};}}"
                  "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue255;}"
                  "\\plain plain "
                  "\\f0\\fs23 serif {\\b bold {\\i bolditalic}} back "
                  "\\f2\\cf2 mono \\f9\\cf7 firstentry "
                  "\\ul under\\ulnone\\strike strike\\strike0 \\b1\\i0 b1 "
                  "\\pard pard}\\par");
    EXPECT_EQ(fontOf(drawer, "plain"), "Arial 10 #000000"); // \deff1 names a face that is missing
    // \fs counts half points: \fs23 gives size 11.
    EXPECT_EQ(fontOf(drawer, "serif"), "Liberation Serif 11 #000000");
    EXPECT_EQ(fontOf(drawer, "bold"), "Liberation Serif 11 b #000000");
    EXPECT_EQ(fontOf(drawer, "bolditalic"), "Liberation Serif 11 bi #000000");
    EXPECT_EQ(fontOf(drawer, "back"), "Liberation Serif 11 #000000");
    // Colour entry 2 is red0 green128 blue255, which prints as #ff8000.
    EXPECT_EQ(fontOf(drawer, "mono"), "Liberation Mono 11 #ff8000");
    // Font 9 is not in the table, so the first font-table entry is used; colour 7 is not in the
    // table either and gives black. The size of 11 carries over.
    EXPECT_EQ(fontOf(drawer, "firstentry"), "Liberation Serif 11 #000000");
    EXPECT_EQ(fontOf(drawer, "under"), "Liberation Serif 11 u #000000");
    EXPECT_EQ(fontOf(drawer, "strike"), "Liberation Serif 11 s #000000");
    // \b1 turns bold on like \b, and \i0 turns italic off.
    EXPECT_EQ(fontOf(drawer, "b1"), "Liberation Serif 11 b #000000");
    EXPECT_EQ(fontOf(drawer, "pard"), "Arial 10 #000000");

    // No font table is given here, so \f3 gives Arial. A negative size is halved and kept, not
    // rejected.
    drawer.SetRTF("{\\f3\\fs-20 x}\\par");
    EXPECT_EQ(fontOf(drawer, "x"), "Arial -10 #000000");
    // Sizes no page could hold are clamped.
    drawer.SetRTF("{\\f3\\fs2147483647 x}{\\fs-2147483647 y}\\par");
    // Both huge values are cut to 1638 with their sign kept, so halving 2147483647 half points
    // does not overflow.
    EXPECT_EQ(fontOf(drawer, "x"), "Arial 1638 #000000");
    EXPECT_EQ(fontOf(drawer, "y"), "Arial -1638 #000000");
    EXPECT_EQ(drawer.Tokens()[0].Font.Charset, 1);

    // \plain takes colour 0 of the table; components out of range are clamped.
    drawer.SetRTF("{{\\colortbl\\red300\\green-5\\blue0;}\\plain x}\\par");
    // Red 300 is cut to 255 in the low byte and green -5 to 0, giving #0000ff.
    EXPECT_EQ(fontOf(drawer, "x"), "Arial 10 #0000ff");
}

TEST(RTFDrawerMeasure, ScalesDesignAdvancesToMillimetres)
{
    TRTFBasicDrawer drawer;
    drawer.SetRTF("{\\fonttbl{\\f0 Liberation Sans;}}{\\f0\\fs24 Wo\\u1055?}\\par");
    ASSERT_EQ(drawer.Tokens().size(), 1u);
    const TRTFToken &word = drawer.Tokens()[0];
    const TFontInfo &info = FontCache().GetFontInfo(word.Font);
    // \fs24 is 12 points, and a point is 25.4/72 mm, so one em is about 4.233 mm. Dividing by the
    // em size in design units gives millimetres per unit: with an em of 2048 units, about 0.002067
    // mm.
    const float mmPerUnit = 12.0f / 72.0f * 25.4f / float(info.EmSize());
    ASSERT_EQ(word.Positions.size(), 3u);
    // Positions holds the running end of each character, not single advances. The second entry is
    // the sum of the advances of 'W' and 'o'.
    EXPECT_NEAR(word.Positions[0], float(info.AdvanceWidths()['W']) * mmPerUnit, 1e-4);
    EXPECT_NEAR(word.Positions[1], float(info.AdvanceWidths()['W'] + info.AdvanceWidths()['o']) * mmPerUnit, 1e-4);
    // The Cyrillic letter is measured with its own glyph, not as the '?' the code page would make.
    const float cyrillic = word.Positions[2] - word.Positions[1];
    EXPECT_GT(cyrillic, 0.5f);
    EXPECT_NE(cyrillic, float(info.AdvanceWidths()['?']) * mmPerUnit);
    // The word's width is the end of its last character.
    EXPECT_EQ(word.Width, word.Positions[2]);
    const TTextMetric &tm = info.TextMetrics();
    // The height includes the external leading, so lines set from it keep the font's own spacing.
    EXPECT_NEAR(word.Height, float(tm.Height + tm.ExternalLeading) * mmPerUnit, 1e-4);
    EXPECT_NEAR(word.Ascent, float(tm.Ascent) * mmPerUnit, 1e-4);
}

TEST(RTFDrawerSetRTF, KeepsWhatWasReadBeforeAParseErrorAndRecovers)
{
    TRTFDrawer drawer;
    int changes = 0;
    drawer.OnChange = [&] { ++changes; };
    // The text has one closing brace too many. SetRTF throws, but the tokens read before the error
    // stay in the drawer.
    EXPECT_THROW(drawer.SetRTF("{{\\b a}b}}"), RTFParseException);
    // OnChange is not called for a text that failed to parse.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(tokenSummary(drawer), "a|b");
    EXPECT_EQ(drawer.Tokens()[0].Width, 0.0f); // not measured

    // After the failed text, a good one reads normally. OnChange fires once, and bold from the
    // earlier text does not leak into "y".
    drawer.SetRTF("{\\b x}y\\par");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(fontOf(drawer, "x").contains(" b "), true);
    EXPECT_EQ(fontOf(drawer, "y").contains(" b "), false);
    EXPECT_GT(drawer.Tokens()[0].Width, 0.0f);
}

class RTFLayout : public testing::Test
{
protected:
    TRTFDrawer drawer;
};

TEST_F(RTFLayout, DropsTheSpaceWhereTwoWordsDoNotFit)
{
    drawer.SetRTF("{\\fs20 one two}\\par");
    // Tokens 0 to 2 are "one", the space and "two". One hundredth of a millimetre less than their
    // sum forces a break, and the space token then belongs to neither line.
    drawer.Layout(widthOf(drawer, 0, 2) - 0.01f);
    EXPECT_THAT(lineTexts(drawer), ElementsAre("one", "two"));
    EXPECT_FALSE(drawer.Lines()[0].ParagraphEnd);
    EXPECT_TRUE(drawer.Lines()[1].ParagraphEnd);

    drawer.Layout(widthOf(drawer, 0, 2));
    EXPECT_THAT(lineTexts(drawer), ElementsAre("one two"));
    // At the exact width everything fits, and the one space inside the line is counted as a break.
    EXPECT_EQ(drawer.Lines()[0].BreakCount, 1);
    EXPECT_FLOAT_EQ(drawer.TotalHeight(), drawer.Tokens()[0].Height);
}

TEST_F(RTFLayout, BreaksAfterTheHyphenOfAnOverflowingWord)
{
    drawer.SetRTF("{Ein Foto-Album}\\par");
    // Tokens 0 to 3 end with the empty break after "Foto-". Half a millimetre more still leaves no
    // room for "Album", so the line ends at the hyphen.
    drawer.Layout(widthOf(drawer, 0, 3) + 0.5f);
    EXPECT_THAT(lineTexts(drawer), ElementsAre("Ein Foto-", "Album"));
}

TEST_F(RTFLayout, GivesAnOverlongWordALineOfItsOwn)
{
    drawer.SetRTF("{a Donaudampfschifffahrt b}\\par");
    // The box is only as wide as "a" and its space plus 0.1 mm, so the long word cannot share a
    // line and is never split.
    drawer.Layout(widthOf(drawer, 0, 1) + 0.1f);
    EXPECT_THAT(lineTexts(drawer), ElementsAre("a", "Donaudampfschifffahrt", "b"));
    EXPECT_GT(drawer.Lines()[1].Width, drawer.LayoutWidth());
}

TEST_F(RTFLayout, KeepsEmptyParagraphsButNotTrailingOnes)
{
    drawer.SetRTF("{a\\par\\par b\\par\\par}");
    drawer.Layout(100);
    // The second \par gives an empty line, and the two trailing \par give none.
    EXPECT_THAT(lineTexts(drawer), ElementsAre("a", "", "b"));
    for (const TRTFLine &line : drawer.Lines())
        EXPECT_TRUE(line.ParagraphEnd);

    // A negative width leaves the last layout untouched: the three lines stay and LayoutWidth
    // stays 100.
    drawer.Layout(-1);
    EXPECT_EQ(drawer.Lines().size(), 3u);
    EXPECT_EQ(drawer.LayoutWidth(), 100);
}

// Draws on a white bitmap with a scale of `pixelsPerMm`.
class RTFDrawing : public testing::Test
{
protected:
    // Millimetres are scaled by this factor; each image has a 20-pixel white margin on every side.
    static constexpr float pixelsPerMm = 8;

    // Reads the text first, so the drawer holds no layout from an earlier text.
    QImage draw(const char *rtf, float w, float h, int horzAlign, int vertAlign)
    {
        drawer.SetRTF(rtf);
        return drawAgain(w, h, horzAlign, vertAlign);
    }

    // Draws whatever the drawer already holds, so a test can tell whether the layout from the last
    // draw is reused.
    QImage drawAgain(float w, float h, int horzAlign, int vertAlign)
    {
        // The image is the box size in pixels plus 40, which leaves 20 pixels on each side.
        QImage image(int(w * pixelsPerMm) + 40, int(h * pixelsPerMm) + 40, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        TDrawContext ctx(painter);
        // The box's centre is passed as (w/2, h/2), so its top-left corner lands on pixel (20,
        // 20).
        ctx.Transformation().Translate(20, 20);
        ctx.Transformation().Scale(pixelsPerMm);
        drawer.Draw(ctx, w / 2, h / 2, w, h, horzAlign, vertAlign);
        return image;
    }

    // The rows (or columns) holding ink: first and last, -1 when there is none.
    static std::pair<int, int> inkRange(const QImage &image, bool rows, QRect area = {})
    {
        // The default QRect is null, which stands for the whole image.
        if (area.isNull())
            area = image.rect();
        int first = -1;
        int last = -1;
        const int outer = rows ? area.height() : area.width();
        const int inner = rows ? area.width() : area.height();
        for (int a = 0; a < outer; ++a) {
            for (int b = 0; b < inner; ++b) {
                // a counts along the outer direction (rows or columns) and b across it; p is
                // always an absolute pixel in the image.
                const QPoint p = rows ? QPoint(area.left() + b, area.top() + a) : QPoint(area.left() + a, area.top() + b);
                // Any pixel that is not pure white counts as ink, including anti-aliased grey.
                if (image.pixel(p) != qRgb(255, 255, 255)) {
                    if (first < 0)
                        first = a + (rows ? area.top() : area.left());
                    last = a + (rows ? area.top() : area.left());
                    // One inked pixel is enough to mark an outer line, so the rest of that line is
                    // skipped.
                    break;
                }
            }
        }
        return {first, last};
    }

    TRTFDrawer drawer;
};

TEST_F(RTFDrawing, StartsOverflowingCentredTextAtTheTopAndCutsAtTheLastWholeLine)
{
    const char *rtf = "{\\fs24 one\\par two\\par three\\par four\\par five}";
    drawer.SetRTF(rtf);
    // The layout is only used here to read one line's height; draw below reads the text again.
    drawer.Layout(40);
    const float lineHeight = drawer.Lines()[0].Height;
    const float boxHeight = 2.5f * lineHeight;
    const QImage top = draw(rtf, 40, boxHeight, raLeft, 0);
    const QImage centred = draw(rtf, 40, boxHeight, raLeft, 1);
    // When the text is taller than the box, vertical centring gives the same picture as top
    // alignment.
    EXPECT_EQ(top, centred);
    // Two lines fit; the ink of the first starts near the top, the third line is not drawn.
    const auto [firstInk, lastInk] = inkRange(top, true);
    EXPECT_GE(firstInk, 20);
    EXPECT_LT(firstInk, 20 + int(lineHeight * pixelsPerMm / 2));
    // Two and a half lines of box hold two whole lines, so no ink reaches past the end of the
    // second.
    EXPECT_LE(lastInk, 20 + int(2 * lineHeight * pixelsPerMm) + 1);
    EXPECT_GT(lastInk, 20 + int(lineHeight * pixelsPerMm));

    // Text that fits is centred.
    const QImage small = draw("{\\fs24 one}", 40, boxHeight, raLeft, 1);
    const auto [smallFirst, smallLast] = inkRange(small, true);
    const float middle = 20 + boxHeight * pixelsPerMm / 2;
    // The single line's ink, from the top of its letters to their baseline, centres within a
    // quarter line of the box's middle.
    EXPECT_NEAR((smallFirst + smallLast) / 2.0, middle, lineHeight * pixelsPerMm / 4);
}

TEST_F(RTFDrawing, DrawsALineThatOvershootsTheBoxByLessThanTheTolerance)
{
    const char *rtf = "{\\fs24 one\\par two}";
    drawer.SetRTF(rtf);
    drawer.Layout(40);
    const float twoLines = drawer.TotalHeight();
    // The band checked starts one pixel below the first line's height, so only the second line's
    // ink can fall inside it.
    const int secondLineTop = 20 + int(drawer.Lines()[0].Height * pixelsPerMm) + 1;
    // The cut-off lies between the two overshoots: 0.04 mm short still draws the second line, and
    // 0.06 mm short does not.
    for (const auto &[overshoot, drawn] : {std::pair{0.04f, true}, std::pair{0.06f, false}}) {
        const QImage image = draw(rtf, 40, twoLines - overshoot, raLeft, 0);
        const auto ink = inkRange(image, true, QRect(0, secondLineTop, image.width(), image.height() - secondLineTop));
        EXPECT_EQ(ink.first >= 0, drawn) << overshoot;
    }
}

TEST_F(RTFDrawing, JustifiesAtBreaksButNotTheLastLineOfAParagraph)
{
    const char *rtf = "{\\fs20 aa bb cc dd ee ff gg hh ii jj kk ll mm}";
    drawer.SetRTF(rtf);
    // Sixty percent of the whole text's width gives exactly two lines, which the assertion checks.
    const float w = 0.6f * widthOf(drawer, 0, int(drawer.Tokens().size()) - 1);
    drawer.Layout(w);
    ASSERT_EQ(drawer.Lines().size(), 2u);
    const int lineHeight = int(drawer.Lines()[0].Height * pixelsPerMm);
    const QRect firstLine(0, 20, int(w * pixelsPerMm) + 40, lineHeight);
    // The second band starts two pixels lower and is two pixels shorter, so descenders of the
    // first line stay out of it.
    const QRect secondLine(0, 20 + lineHeight + 2, int(w * pixelsPerMm) + 40, lineHeight - 2);
    const int right = 20 + int(w * pixelsPerMm);

    const QImage justified = draw(rtf, w, 20, raJustify, 0);
    // A justified line's last ink reaches within three pixels of the box's right edge.
    EXPECT_NEAR(inkRange(justified, false, firstLine).second, right, 3);
    const QImage left = draw(rtf, w, 20, raLeft, 0);
    EXPECT_LT(inkRange(left, false, firstLine).second, right - 8);
    // The last line of the paragraph is not stretched, so justified and left-aligned output match
    // there.
    EXPECT_EQ(inkRange(justified, false, secondLine), inkRange(left, false, secondLine));
    // Justification only widens the breaks, so the first letter does not move.
    EXPECT_EQ(inkRange(justified, false, firstLine).first, inkRange(left, false, firstLine).first);
}

TEST_F(RTFDrawing, SetsMixedSizesOnOneBaseline)
{
    const QImage image = draw("{{\\fs20 x}{\\fs72 x}}", 40, 20, raLeft, 0);
    // The split column lies one pixel past the end of the small "x", so each half holds one
    // letter.
    const int split = 20 + int(drawer.Tokens()[0].Width * pixelsPerMm) + 1;
    const auto small = inkRange(image, true, QRect(0, 0, split, image.height()));
    const auto large = inkRange(image, true, QRect(split, 0, image.width() - split, image.height()));
    // The bottoms of both letters' ink, which are their baselines, match within a pixel.
    EXPECT_NEAR(small.second, large.second, 1);
    // The larger letter's top must rise at least 20 pixels above the smaller one's.
    EXPECT_LT(large.first, small.first - 20);
}

TEST_F(RTFDrawing, LaysOutAgainOnlyWhenTheWidthChanges)
{
    const char *rtf = "{\\fs24 one\\par two\\par three}";
    draw(rtf, 40, 100, raLeft, 0);
    ASSERT_EQ(drawer.Lines().size(), 3u);
    // The first draw fits all three lines in the 100 mm box, so the third line has an ascent.
    EXPECT_GT(drawer.Lines()[2].Ascent, 0);
    // A box one line high measures only the first line's device fonts; the lines kept from the
    // last draw keep their ascents.
    drawAgain(40, 1, raLeft, 0);
    EXPECT_GT(drawer.Lines()[2].Ascent, 0);
    // A new width lays the text out again, and the third line is not drawn in a one-millimetre
    // box, so its ascent stays 0.
    drawAgain(41, 1, raLeft, 0);
    EXPECT_EQ(drawer.LayoutWidth(), 41);
    EXPECT_EQ(drawer.Lines()[2].Ascent, 0);
}

TEST_F(RTFDrawing, TurnsAndScalesWithTheContext)
{
    drawer.SetRTF("{\\rtf1{\\fonttbl{\\f0 Liberation Serif;}}{\\colortbl;\\red0\\green0\\blue160;}"
                  "\\pard\\f0\\fs28 Ein {\\b Urlaub} am {\\i\\cf1 Meer}: Sonne, Strand und ein "
                  "Foto-Album f\\u252\\'fcr die {\\ul ganze} Familie.\\par}");
    // The box is 50 by 30 mm at 5 pixels per millimetre, 250 by 150 pixels, centred on the image's
    // middle pixel (180, 180).
    QImage image(360, 360, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        TDrawContext ctx(painter);
        ctx.Transformation().Translate(180, 180);
        ctx.Transformation().Rotate(-30);
        ctx.Transformation().Scale(5);
        // A light grey frame with no fill marks the box. Light grey is not white, so the frame
        // counts as ink too.
        ctx.SetPenColor(0xC0C0C0);
        ctx.Brush().Style = TBrushStyle::Clear;
        ctx.CenteredRectangle(0, 0, 50, 30);
        drawer.Draw(ctx, 0, 0, 50, 30, raJustify, 1);
    }
    // The picture is written to the build directory so the rotated result can be looked at.
    image.save(QStringLiteral(DZ_BINARY_DIR "/richtext-rotated.png"));
    // Turned by 30 degrees the lines climb to the right: the ink in the right third of the box
    // sits higher than in the left third.
    const auto leftInk = inkRange(image, true, QRect(60, 0, 60, 360));
    // Columns 60 to 119 and 240 to 299 lie left and right of the centre column 180 by the same
    // amount.
    const auto rightInk = inkRange(image, true, QRect(240, 0, 60, 360));
    EXPECT_LT(rightInk.first, leftInk.first - 40);
    EXPECT_LT(rightInk.second, leftInk.second - 40);
}

// Every token as one line: kind, text, font, alignment, field and measures.
QStringList tokenDetails(const TRTFBasicDrawer &drawer)
{
    QStringList lines;
    for (const TRTFToken &t : drawer.Tokens()) {
        QStringList advances;
        for (const float advance : t.Positions)
            advances << QString::number(advance, 'g', 9);
        lines << QStringLiteral("%1 [%2] %3 a%4 <%5> w%6 h%7 asc%8 (%9)")
                     .arg(int(t.Kind))
                     .arg(t.Text, fontSummary(t.Font))
                     .arg(t.Alignment)
                     .arg(t.FieldInstruction)
                     .arg(t.Width, 0, 'g', 9)
                     .arg(t.Height, 0, 'g', 9)
                     .arg(t.Ascent, 0, 'g', 9)
                     .arg(advances.join(' '));
    }
    return lines;
}

// Paragraphs as the text editor writes them; the third and fourth go on in the font the one
// before them ended in, and the fourth has no end.
const char *const kEditedHeader = "{\\rtf1\\ansi\\ansicpg1252\\deff0\r\n{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
                                  "{\\f1\\fnil\\fcharset0 Liberation Serif;}{\\f2\\fnil\\fcharset204 Arial;}}\r\n"
                                  "{\\colortbl;\\red192\\green0\\blue0;}\r\n";
// Each entry is one paragraph, so editedText can change one of them by index.
const char *const kEditedBody[] = {
    "\\pard\\plain\\f0\\fs24 Sommer am Meer mit der ganzen Familie und viel Sonne am Strand\\par\r\n",
    "\\pard\\qc\\plain\\f0\\fs24 Ein Foto-Album \\plain\\f1\\fs28\\b\\cf1 voller Bilder\\plain\\f0\\fs24  vom "
    "Urlaub\\par\r\n",
    "\\fs20 Gr\\'fc\\'dfe aus dem S\\'fcden und bis bald\\par\r\n",
    "\\qj\\f1 Der letzte Absatz: \\u8364? zwanzig}\r\n",
};

// Builds the header and the four paragraphs. The replace applies only to the paragraph at the
// given index, and a paragraph of -1 leaves every paragraph unchanged. editedText(1, "Urlaub",
// "Urlaubx") changes only the second paragraph.
QString editedText(int paragraph = -1, const QString &from = {}, const QString &to = {})
{
    QString rtf = QString::fromLatin1(kEditedHeader);
    for (int i = 0; i < 4; ++i) {
        QString body = QString::fromLatin1(kEditedBody[i]);
        if (i == paragraph)
            body.replace(from, to);
        rtf += body;
    }
    return rtf;
}

// what names the case. after is the text read second. damaged, when not empty, is read between the
// first and the second text and must throw.
struct EditCase {
    const char *what;
    QString after;
    QString damaged = {}; // read, and refused, between the two
};

// gtest prints the parameter through this, so a failure names the case by what.
void PrintTo(const EditCase &edit, std::ostream *out)
{
    *out << edit.what;
}

class RTFEdits : public testing::TestWithParam<EditCase>
{
protected:
    // The box is 45 by 120 mm at 6 pixels per millimetre, with a 10-pixel margin on each side.
    static constexpr float kWidth = 45;
    static constexpr float kHeight = 120;
    static constexpr float kPixelsPerMm = 6;

    // Paints only area: it is filled white, and both the painter and the context are clipped to
    // it. The context's clip takes right and bottom plus one because QRect's right and bottom are
    // inclusive.
    static void draw(TRTFDrawer &drawer, QImage &image, const QRect &area)
    {
        QPainter painter(&image);
        painter.fillRect(area, Qt::white);
        painter.setClipRect(area);
        TDrawContext ctx(painter);
        ctx.SetClipRectangle({area.left(), area.top(), area.right() + 1, area.bottom() + 1});
        ctx.Transformation().Translate(10, 10);
        ctx.Transformation().Scale(kPixelsPerMm);
        drawer.Draw(ctx, kWidth / 2, kHeight / 2, kWidth, kHeight, raLeft, 0);
    }
};

// A text read again after an edit reads as the edited text read by a drawer of its own, token for
// token with the same measures, and drawn again only in the band ChangedBand names it looks as
// drawn whole.
TEST_P(RTFEdits, ReadAgainAsReadWhole)
{
    const EditCase &edit = GetParam();
    TRTFDrawer drawer;
    QImage image(int(kWidth * kPixelsPerMm) + 20, int(kHeight * kPixelsPerMm) + 20, QImage::Format_ARGB32);
    drawer.SetRTF(editedText());
    draw(drawer, image, image.rect());
    if (!edit.damaged.isEmpty()) {
        EXPECT_THROW(drawer.SetRTF(edit.damaged), RTFParseException);
        // The text kept from the damaged reading is measured and drawn, so the repaired text is
        // read after a drawer that holds partial tokens.
        drawer.Measure(720);
        draw(drawer, image, image.rect());
    }
    drawer.SetRTF(edit.after);
    TRTFDrawer whole;
    whole.SetRTF(edit.after);
    // A drawer reading after another text must give the same tokens, fonts and measures as a fresh
    // one.
    EXPECT_EQ(tokenDetails(drawer), tokenDetails(whole)) << edit.what;

    drawer.Layout(kWidth);
    float top = 0;
    float bottom = 0;
    QRect band = image.rect();
    // If ChangedBand names a band, only that band is repainted; otherwise the whole image is.
    if (drawer.ChangedBand(kHeight, 0, top, bottom)) {
        // y is in millimetres from the box's centre. y = -60 gives pixel row 10, the box's top,
        // and y = 0 gives row 370.
        const auto row = [](float y) { return 10 + (kHeight / 2 + y) * kPixelsPerMm; };
        band.setTop(int(std::floor(row(top))) - 1);
        // floor and ceil plus one pixel each way also cover rows the band's edges only partly
        // touch.
        band.setBottom(int(std::ceil(row(bottom))) + 1);
    }
    draw(drawer, image, band);
    QImage expected(image.size(), QImage::Format_ARGB32);
    draw(whole, expected, expected.rect());
    // The old picture with only the band repainted must equal a full drawing of the fresh drawer.
    EXPECT_TRUE(image == expected) << edit.what;
}

INSTANTIATE_TEST_SUITE_P(
    Typing, RTFEdits,
    testing::Values(
        EditCase{"typing at the end of a paragraph", editedText(1, "Urlaub", "Urlaubx")},
        EditCase{"typing in the first paragraph", editedText(0, "Meer", "Meer und See")},
        EditCase{"typing in the last paragraph", editedText(3, "zwanzig", "zwanzig Euro")},
        EditCase{"the same text again", editedText()},
        EditCase{"a new paragraph", editedText(1, "Album ", "Album\\par\r\n\\pard\\qc\\plain\\f0\\fs24 ")},
        EditCase{"two paragraphs joined", editedText(1, "Urlaub\\par\r\n", "Urlaub ")},
        EditCase{"all after the first paragraph gone", QString::fromLatin1(kEditedHeader) + kEditedBody[0] +
                                                           "\\par\r\n\\par\r\n}"},
        // The paragraphs after the edit read on in what it leaves open: a bold group, a font of
        // another code page (\'fc is a Cyrillic letter there), two fallback characters a \u.
        EditCase{"a group left open", editedText(1, "vom ", "vom {\\b ")},
        EditCase{"a font of another code page", editedText(1, "Urlaub", "Urlaub\\f2 ")},
        EditCase{"two fallback characters", editedText(1, "vom ", "vom \\uc2 ")},
        EditCase{"a colour of the table changed", editedText().replace("\\red192", "\\red10")},
        EditCase{"another text", QStringLiteral("{\\rtf1 Neu\\par}")},
        EditCase{"repaired after a damaged text", editedText(1, "Urlaub", "Urlaubx"),
                 editedText(1, "Urlaub", "Urlaub}}")}),
    [](const testing::TestParamInfo<EditCase> &info) { return CaseName(info.param.what, info.index); });

// Typing letter by letter, each text read again from the one before: the tokens and their
// measures stay those of a whole reading all along, also once the positions left behind by the
// partial readings are joined into one block.
TEST(RTFEditSequence, StaysAsReadWholeLetterByLetter)
{
    // Every one of the 300 readings starts from the state the previous reading left.
    TRTFDrawer drawer;
    drawer.SetRTF(editedText());
    QString typed;
    for (int i = 0; i < 300; ++i) {
        // Every ninth character is a space and the rest cycle through the alphabet. Steps 0 to 7
        // add "abcdefgh", step 8 adds a space, and step 9 adds "j".
        typed += i % 9 == 8 ? QChar(u' ') : QChar(u'a' + i % 26);
        drawer.SetRTF(editedText(1, "Urlaub", "Urlaub " + typed));
    }
    TRTFDrawer whole;
    // The fresh drawer reads the text the edited drawer reports through RTF().
    whole.SetRTF(drawer.RTF());
    EXPECT_EQ(tokenDetails(drawer), tokenDetails(whole));
}

TEST(RTFFixtures, LibreOfficeDocument)
{
    TRTFDrawer drawer;
    drawer.SetRTF(readFixture("libreoffice-urlaub.rtf"));
    // Each paragraph starts with two alignment marks. "warm|." has no break between the tokens: a
    // change of font inside a word splits it into two tokens.
    EXPECT_EQ(tokenSummary(drawer), QString::fromUtf16(u"A0|A0|Urlaub|_|am|_|Meer|P|A0|A0|Die|_|Sonne|_|schien,|_|das|_|"
                                                      u"Wasser|_|war|_|warm|.|P|A0|A0|Ein|_|Foto-|^|Album|_|f\u00FCr|_|"
                                                      u"die|_|ganze|_|Familie."));
    EXPECT_EQ(fontOf(drawer, "Urlaub"), "Liberation Serif 18 b #0000c0");
    EXPECT_EQ(fontOf(drawer, "Die"), "Liberation Sans 12 #000000");
    EXPECT_EQ(fontOf(drawer, "Sonne"), "Liberation Sans 12 i #000000");
    EXPECT_EQ(fontOf(drawer, "Wasser"), "Liberation Sans 12 u #000000");
    EXPECT_EQ(fontOf(drawer, "warm"), "Liberation Sans 12 #ff0000");
    EXPECT_EQ(fontOf(drawer, "Foto-"), "Liberation Sans 9 #000000");

    // 150 mm holds each paragraph on one line.
    drawer.Layout(150);
    EXPECT_THAT(lineTexts(drawer), ElementsAre("Urlaub am Meer", "Die Sonne schien, das Wasser war warm.",
                                               QString::fromUtf16(u"Ein Foto-Album f\u00FCr die ganze Familie.")));
    const auto &tokens = drawer.Tokens();
    const int foto = int(std::find_if(tokens.begin(), tokens.end(), [](auto &t) { return t.Text == "Foto-"; }) -
                         tokens.begin());
    // Two tokens before "Foto-" are "Ein" and its space.
    const int ein = foto - 2;
    // The width from "Ein" through the break after the hyphen, plus 0.2 mm, ends that line at the
    // hyphen.
    drawer.Layout(widthOf(drawer, ein, foto + 1) + 0.2f);
    const QStringList lines = lineTexts(drawer);
    const qsizetype hyphenLine = lines.indexOf("Ein Foto-");
    ASSERT_GE(hyphenLine, 0) << lines.join(" / ").toStdString();
    EXPECT_TRUE(lines.value(hyphenLine + 1).startsWith("Album")) << lines.join(" / ").toStdString();
    // The heading's 18-point line is more than 1.8 times the height of the 9-point last line.
    EXPECT_GT(drawer.Lines()[0].Height, drawer.Lines().back().Height * 1.8f);
}

TEST(RTFFixtures, PandocDocument)
{
    TRTFDrawer drawer;
    drawer.SetRTF(readFixture("pandoc-ferien.rtf"));
    // The hyperlink field shows its instruction in angle brackets, and the full stop after it is a
    // token of its own.
    EXPECT_EQ(tokenSummary(drawer),
              QString::fromUtf16(u"A0|A0|Ferien|P|A0|A0|Wir|_|fahren|_|morgen|_|an|_|die|_|K\u00FCste|_|\u2013|_|mit|_|"
                                 u"dem|_|\u201CFoto-|^|Apparat\u201D.|P|A0|A0|Ein|_|zweiter|_|Absatz|_|mit|_|Code|_|und|_|"
                                 u"einem|_|Link:|_|<HYPERLINK \"https://example.org\">|."));
    // Helvetica and Courier are shown by a substitute where the system has one, else by Arial.
    const TFont &body = drawer.Tokens()[2].Font;
    EXPECT_THAT(body.Name.toStdString(), testing::AnyOf("Helvetica", "Arial"));
    EXPECT_EQ(fontOf(drawer, "Ferien"), body.Name + " 18 b #000000");
    EXPECT_EQ(fontOf(drawer, "morgen"), body.Name + " 10 i #000000");
    EXPECT_EQ(fontOf(drawer, QString::fromUtf16(u"K\u00FCste")), body.Name + " 10 b #000000");
    EXPECT_THAT(fontOf(drawer, "Code").toStdString(), testing::AnyOf("Courier 10 #000000", "Arial 10 #000000"));

    // Three paragraphs at 500 mm give exactly three lines.
    drawer.Layout(500);
    ASSERT_EQ(drawer.Lines().size(), 3u);
    EXPECT_EQ(lineTexts(drawer)[0], "Ferien");
}

} // namespace

// Hex escapes are read in the code page of the font's character set, or of \ansicpg for a
// font without one; double-byte code pages join two bytes, the second possibly plain ASCII.
TEST(RTFCodePages, HexEscapesAreReadInTheFontsCodePage)
{
    const struct {
        const char *fontTable;
        const char *body;
        const char16_t *text;
    } cases[] = {
        {"\\fcharset238", "\\'a3\\'f3d\\'9f \\'bf\\'f3\\'b3w", u"Łódź żółw"},
        {"\\fcharset204", "\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 \\'ec\\'e8\\'f0", u"Привет мир"},
        {"\\fcharset161", "\\'ca\\'e1\\'eb\\'e7\\'ec\\'dd\\'f1\\'e1", u"Καλημέρα"},
        {"\\fcharset162", "G\\'fcnayd\\'fdn \\'fe\\'f0", u"Günaydın şğ"},
        {"\\fcharset177", "\\'f9\\'ec\\'e5\\'ed", u"שלום"},
        {"\\fcharset178", "\\'e3\\'d1\\'cd\\'c8\\'c7", u"مرحبا"},
        {"\\fcharset186", "Labas ryt\\'e0 \\'eb\\'fb", u"Labas rytą ėū"},
        {"\\fcharset222", "\\'ca\\'c7\\'d1\\'ca\\'b4\\'d5", u"สวัสดี"},
        {"\\fcharset128", "\\'82\\'b1\\'82\\'f1\\'82\\'c9\\'82\\'bf\\'82\\'cd", u"こんにちは"},
        {"\\fcharset134", "\\'c4\\'e3\\'ba\\'c3\\'ca\\'c0\\'bd\\'e7", u"你好世界"},
        {"\\fcharset129", "\\'be\\'c8\\'b3\\'e7\\'c7\\'cf\\'bc\\'bc\\'bf\\'e4", u"안녕하세요"},
        {"\\fcharset136", "\\'a7A\\'a6n\\'a5@\\'ac\\'c9", u"你好世界"},
        {"\\fcharset0", "K\\'fcste", u"Küste"},
        {"", "\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2", u"Привет"}, // \ansicpg1251 of the document
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fontTable);
        // Font 0 has no character set and font 1 gets the case's one. The body sits in a group set
        // in font 1, and a final hex escape follows after the group closes.
        const QByteArray rtf = QByteArray("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil") +
                               c.fontTable + " Arial;}}\\f0 A {\\f1 " + c.body + "} \\'c0}";
        TRTFBasicDrawer drawer;
        drawer.SetRTF(QString::fromLatin1(rtf));
        QString text;
        // Break tokens add their spaces, so the joined text matches the expected string with its
        // spaces.
        for (const TRTFToken &t : drawer.Tokens())
            text += t.Text;
        // The code page ends with the group of its font: the last byte is 1251's А again.
        EXPECT_EQ(text, QStringLiteral("A ") + QString::fromUtf16(c.text) + QStringLiteral(" А"));
    }
}

// A character the chosen face lacks is measured by the face that draws it, so lines break where
// that face's advances say.
TEST(RTFFallback, CharactersMissingFromTheFaceTakeTheFallbackFacesAdvances)
{
    TRTFDrawer drawer;
    // The two characters, a space and the same two again, give three tokens: word, break, word.
    drawer.SetRTF(QStringLiteral("{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs20 \\u20320?\\u22909? \\u20320?\\u22909?}"));
    ASSERT_EQ(drawer.Tokens().size(), 3u);
    const TRTFToken &word = drawer.Tokens()[0];
    const TFontInfo &info = FontCache().GetFontInfo(word.Font);
    // The empty case is refused by the assertion, so the width check below only runs with a real
    // fallback face.
    const QString face = info.FallbackFace(word.Text, 0);
    ASSERT_FALSE(face.isEmpty());
    EXPECT_NE(face, QStringLiteral("Liberation Sans"));

    QFont fallback(face);
    // At a pixel size equal to the em size, the raw advances come out in design units.
    fallback.setPixelSize(info.EmSize());
    const QRawFont raw = QRawFont::fromFont(fallback);
    const QList<QPointF> advances =
        raw.advancesForGlyphIndexes(raw.glyphIndexesForString(word.Text), QRawFont::UseDesignMetrics);
    ASSERT_EQ(advances.size(), 2);
    const float mmPerUnit = 10 / 72.0f * 25.4f / float(info.EmSize());
    // Each advance is rounded before summing, and the sum is scaled for 10 points (\fs20).
    const float expected = float(std::round(advances[0].x()) + std::round(advances[1].x())) * mmPerUnit;
    EXPECT_NEAR(word.Width, expected, 1e-4);
    // The own face's missing-glyph box is narrower than these ideographs.
    const float own = 2 * float(info.AdvanceWidths()['?']) * mmPerUnit;
    EXPECT_GT(std::fabs(word.Width - own), 0.2f);

    const float both = drawer.Tokens()[0].Width + drawer.Tokens()[1].Width + drawer.Tokens()[2].Width;
    // Just over the three widths fits one line; just under breaks at the space, giving two.
    drawer.Layout(both + 0.01);
    EXPECT_EQ(drawer.Lines().size(), 1u);
    drawer.Layout(both - 0.01);
    EXPECT_EQ(drawer.Lines().size(), 2u);
}

// A character no installed face has (Bengali here has none) is measured by the own face's
// default glyph; Qt's stand-in box for it is no face to fall back on.
TEST(RTFFallback, ACharacterNoFaceHasTakesTheDefaultGlyph)
{
    // If any Bengali family is installed, the character would have a fallback, so the test does
    // not apply.
    if (!QFontDatabase::families(QFontDatabase::Bengali).isEmpty())
        GTEST_SKIP() << "a Bengali face is installed";
    TRTFDrawer drawer;
    drawer.SetRTF(QStringLiteral("{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs20 \\u2552?}"));
    ASSERT_EQ(drawer.Tokens().size(), 1u);
    const TRTFToken &word = drawer.Tokens()[0];
    // Decimal 2552 is 0x09F8.
    ASSERT_EQ(word.Text, QString(QChar(0x09F8)));
    const TFontInfo &info = FontCache().GetFontInfo(word.Font);
    EXPECT_TRUE(info.FallbackFace(word.Text, 0).isEmpty());

    QFont own(QStringLiteral("Liberation Sans"));
    own.setPixelSize(info.EmSize());
    const QList<QPointF> defaultGlyph =
        QRawFont::fromFont(own).advancesForGlyphIndexes({0}, QRawFont::UseDesignMetrics);
    ASSERT_EQ(defaultGlyph.size(), 1);
    const float mmPerUnit = 10 / 72.0f * 25.4f / float(info.EmSize());
    // The width is that glyph's rounded advance in design units times millimetres per unit at 10
    // points.
    EXPECT_NEAR(word.Width, float(std::round(defaultGlyph[0].x())) * mmPerUnit, 1e-4);
}
