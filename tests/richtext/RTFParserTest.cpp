#include "QStringPrinter.h"
#include "TestNames.h"
#include "richtext/RTFParser.h"

#include <gtest/gtest.h>

namespace {

// Runs the parser and writes its events as one line: "{1" and "}0" for groups with the depth
// after the brace, "\name" or "\name=param" for control words, "[text]" for text runs, and
// "!message" for a syntax error.
QString events(QByteArrayView rtf)
{
    QString log;
    TRTFParser parser;
    parser.OnText = [&](TRTFParser &, const QString &text) { log += '[' + text + ']'; };
    parser.OnControl = [&](TRTFParser &, QByteArrayView name, bool hasParam, int param) {
        log += '\\' + QString::fromLatin1(name);
        if (hasParam)
            log += '=' + QString::number(param);
    };
    int lastDepth = 0;
    parser.OnGroup = [&](TRTFParser &p) {
        log += (p.Depth() > lastDepth ? '{' : '}') + QString::number(p.Depth());
        lastDepth = p.Depth();
    };
    try {
        parser.Parse(rtf);
    } catch (const RTFParseException &e) {
        log += '!' + e.message();
    }
    return log;
}

struct EventCase {
    const char *rtf;
    const char16_t *expected;
};

class RTFParserEvents : public testing::TestWithParam<EventCase>
{
};

TEST_P(RTFParserEvents, AreDeliveredInDocumentOrder)
{
    EXPECT_EQ(events(GetParam().rtf), QString::fromUtf16(GetParam().expected)) << GetParam().rtf;
}

INSTANTIATE_TEST_SUITE_P(
    Syntax, RTFParserEvents,
    testing::Values(
        EventCase{"{\\rtf1 Hello}", u"{1\\rtf=1[Hello]}0"},
        // A space after a control word is its delimiter; any other byte is read again.
        EventCase{"{\\par x\\par{y}\\par\\b z}", u"{1\\par[x]\\par{2[y]}1\\par\\b[z]}0"},
        EventCase{"{\\fs-20 \\b0 \\b\\i1}", u"{1\\fs=-20\\b=0\\b\\i=1}0"},
        // A minus without digits is eaten and yields no parameter.
        EventCase{"{\\li-x}", u"{1\\li[x]}0"},
        EventCase{"{a\r\nb}", u"{1[ab]}0"},
        EventCase{"{\\~\\-\\_\\*}", u"{1\\~\\-\\_\\*}0"},
        EventCase{"{\\*\\generator Writer;}", u"{1\\*\\generator[Writer;]}0"},
        // Skipped destinations drop their group, nested groups included, and end with it.
        EventCase{"{\\info{\\title T}x\\b}y\\par", u"{1{2}1}0[y]\\par"},
        EventCase{"{\\rtf1{\\stylesheet{\\s0 Normal;}}{\\TITLE x}z}", u"{1\\rtf=1{2{3}2}1{2}1[z]}0"},
        // Special characters join the text around them; only the double quotes ignore case.
        EventCase{"{a\\lquote b\\rquote\\bullet\\endash\\emdash}", u"{1[a\u2018b\u2019\u2022\u2013\u2014]}0"},
        EventCase{"{\\LDBLQUOTE x\\RdblQuote\\LQUOTE y}", u"{1[\u201Cx\u201D]\\lquote[y]}0"},
        EventCase{"{\\{\\}\\\\}", u"{1[{}\\]}0"},
        EventCase{"{\\'e4\\'E4\\'80\\'93}", u"{1[\u00E4\u00E4\u20AC\u201C]}0"},
        // Unicode characters skip their fallback characters; \uc is kept per group.
        EventCase{"{\\u8364\\'80 x}", u"{1[\u20AC x]}0"},
        EventCase{"{\\uc2\\u1055 ??x{\\u1055 ?y}}", u"{1[\u041Fx]{2[\u041F]}1}0"},
        EventCase{"{\\uc0{\\uc3}\\u1055 ?}", u"{1{2}1[\u041F?]}0"},
        EventCase{"{\\u-10179?\\u-8704?}", u"{1[\U0001F600]}0"},
        // Parameters beyond 32 bits are clamped, not wrapped.
        EventCase{"{\\fs99999999999\\fs-99999999999}", u"{1\\fs=2147483647\\fs=-2147483648}0"},
        // Binary data is never read as syntax and never read past the input.
        EventCase{"{\\bin3 }}}x}y\\par", u"{1}0[y]\\par"},
        EventCase{"{\\bin-4 }x\\par", u"{1}0[x]\\par"},
        EventCase{"{\\bin99999 }}}", u"{1"},
        // The end of the input ends a control word; a lone backslash or minus is dropped.
        EventCase{"{x}\\par", u"{1[x]}0\\par"},
        EventCase{"{x}\\fs24", u"{1[x]}0\\fs=24"},
        EventCase{"{x}\\fs-", u"{1[x]}0"},
        EventCase{"{x}\\", u"{1[x]}0"},
        // Unclosed groups and trailing text are accepted and not reported.
        EventCase{"{{\\b x", u"{1{2\\b"},
        // Syntax errors come after the events before them.
        EventCase{"a}", u"[a]!StackUnderflow"},
        EventCase{"{x}}", u"{1[x]}0!StackUnderflow"},
        EventCase{"{\\'zz}", u"{1!InvalidHexEscape"},
        EventCase{"{\\'4", u"{1!InvalidHexEscape"}),
    [](const testing::TestParamInfo<EventCase> &info) { return CaseName(info.param.rtf, info.index); });

TEST(RTFParser, NestsAsDeepAsMemoryAllows)
{
    constexpr int depth = 100000;
    const QByteArray rtf = QByteArray(depth, '{') + "\\b x" + QByteArray(depth, '}');
    TRTFParser parser;
    int groups = 0;
    int deepest = 0;
    parser.OnGroup = [&](TRTFParser &p) {
        ++groups;
        deepest = std::max(deepest, p.Depth());
    };
    parser.Parse(rtf);
    EXPECT_EQ(groups, 2 * depth);
    EXPECT_EQ(deepest, depth);
    EXPECT_EQ(parser.Depth(), 0);
}

} // namespace
