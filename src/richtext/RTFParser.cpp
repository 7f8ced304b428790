/*
 * Turns RTF bytes into text runs, control words and group changes, reading the input byte by byte
 * in one loop without recursion. Backslashes go to readControlWord and handleControl, braces to
 * openGroup and closeGroup, and other bytes become characters that emitCharacter collects in
 * m_text. deliverText flushes that buffer before every group change and every control passed on,
 * so OnText always comes before the event that ended its run. Each group saves and restores the
 * hex, skipping and fallback state on m_groups. Here() snapshots the state between events, and
 * Parse(input, mark) restarts from it.
 */
#include "richtext/RTFParser.h"

#include "platform/Windows1252.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

namespace {

// Destinations whose whole group is dropped: document information, headers and footers, notes,
// index entries, pictures and the style sheet never show in a text element.
constexpr std::array<std::string_view, 32> kSkippedDestinations = {
    "bin",      "author",   "buptim",   "comment",  "creatim",  "doccomm",  "footer",   "footerf",
    "footerl",  "footerr",  "footnote", "ftncn",    "ftnsep",   "ftnspec",  "header",   "headerf",
    "headerl",  "headerr",  "info",     "keywords", "operator", "pict",     "printim",  "private1",
    "revtim",   "rxe",      "stylesheet", "subject", "tc",      "title",    "txe",      "xe",
};

// ASCII letters only, so a control word's name ends at the first byte that is not one.
bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Returns -1 for a byte that is no hex digit, which readHexCharacter turns into InvalidHexEscape.
int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Compares case-sensitively against the lower-case table, so callers pass the lowered name.
bool isSkippedDestination(QByteArrayView name)
{
    const std::string_view view(name.data(), size_t(name.size()));
    return std::find(kSkippedDestinations.begin(), kSkippedDestinations.end(), view) !=
           kSkippedDestinations.end();
}

// The special characters that join the surrounding text; 0 for any other name.
char16_t specialCharacter(QByteArrayView name, QByteArrayView lowerName)
{
    // Only the double quotes are matched in any case; the other names must be written in lower
    // case.
    if (name == "lquote")
        return u'\u2018';
    if (name == "rquote")
        return u'\u2019';
    if (lowerName == "ldblquote")
        return u'\u201C';
    if (lowerName == "rdblquote")
        return u'\u201D';
    if (name == "bullet")
        return u'\u2022';
    if (name == "endash")
        return u'\u2013';
    if (name == "emdash")
        return u'\u2014';
    if (name == "{" || name == "}" || name == "\\")
        return char16_t(name[0]);
    return 0;
}

} // namespace

TRTFParser::TRTFParser() = default;

void TRTFParser::Parse(QByteArrayView input)
{
    // A default Mark starts at byte 0, depth 0, one fallback character, code page 1252 and no open
    // groups.
    Parse(input, Mark());
}

void TRTFParser::Parse(QByteArrayView input, const Mark &from)
{
    m_input = input;
    m_pos = from.m_position;
    m_depth = from.m_depth;
    m_skipping = from.m_skipping;
    m_unicodeFallback = from.m_unicodeFallback;
    m_groups = from.m_groups;
    // The mark carries no decoder, so SetCodePage rebuilds it; a code page equal to the current
    // one leaves the decoder as it is.
    SetCodePage(from.m_codePage);
    m_stopped = false;
    // m_stopped is checked only before each byte, so any further events that the current byte
    // raises after Stop() are still delivered.
    while (!atEnd() && !m_stopped) {
        const char c = m_input[m_pos++];
        switch (c) {
        case '\r':
        case '\n':
            break;
        case '\\':
            readControlWord();
            break;
        case '{':
            openGroup();
            break;
        case '}':
            closeGroup();
            break;
        default:
            // The byte after \' is the first hex digit; readHexCharacter takes the second itself.
            if (m_hexPending)
                readHexCharacter(c);
            else if (m_leadBytePending)
                decodeByte(c); // the second byte of a double-byte character may be plain ASCII
            else
                emitCharacter(Windows1252::toUnicode(static_cast<unsigned char>(c)));
        }
    }
}

TRTFParser::Mark TRTFParser::Here() const
{
    // The mark holds no hex, lead-byte, fallback or text state, which is why CanMark must be true
    // when it is taken.
    Mark mark;
    mark.m_position = m_pos;
    mark.m_depth = m_depth;
    mark.m_skipping = m_skipping;
    mark.m_unicodeFallback = m_unicodeFallback;
    mark.m_codePage = m_codePage;
    mark.m_groups = m_groups;
    return mark;
}

bool TRTFParser::Mark::SameState(const Mark &other) const
{
    // Position is left out, so marks at different offsets compare equal when reading on would
    // behave the same.
    return m_depth == other.m_depth && m_skipping == other.m_skipping &&
           m_unicodeFallback == other.m_unicodeFallback && m_codePage == other.m_codePage &&
           m_groups == other.m_groups;
}

void TRTFParser::openGroup()
{
    // Text before the brace is reported before OnGroup, keeping events in document order.
    deliverText();
    m_groups.push_back({m_hexPending, m_skipping, m_unicodeFallback});
    m_hexPending = false;
    m_fallbackToSkip = 0;
    ++m_depth;
    if (OnGroup)
        OnGroup(*this);
}

void TRTFParser::closeGroup()
{
    deliverText();
    // Pending text is still delivered first, so for "a}" OnText("a") fires before the exception.
    if (m_groups.empty())
        throw RTFParseException(QStringLiteral("StackUnderflow"));
    const GroupState saved = m_groups.back();
    m_groups.pop_back();
    m_hexPending = saved.hexPending;
    m_skipping = saved.skipping;
    m_unicodeFallback = saved.unicodeFallback;
    m_fallbackToSkip = 0;
    --m_depth;
    if (OnGroup)
        OnGroup(*this);
}

void TRTFParser::readControlWord()
{
    if (atEnd())
        return; // a lone backslash at the end says nothing
    const qsizetype nameStart = m_pos;
    // A non-letter after the backslash is a control symbol of one byte, taking no parameter and no
    // delimiting space.
    if (!isLetter(m_input[m_pos++])) {
        handleControl(m_input.sliced(nameStart, 1), false, 0);
        return;
    }
    while (!atEnd() && isLetter(m_input[m_pos]))
        ++m_pos;
    const QByteArrayView name = m_input.sliced(nameStart, m_pos - nameStart);

    bool negative = false;
    if (!atEnd() && m_input[m_pos] == '-') {
        negative = true;
        // Input ending right after the "-" drops the control word entirely.
        if (++m_pos == m_input.size())
            return;
    }
    bool hasParam = false;
    qint64 param = 0;
    constexpr qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    while (!atEnd() && isDigit(m_input[m_pos])) {
        hasParam = true;
        param = std::min(limit, param * 10 + (m_input[m_pos++] - '0'));
    }
    // One space after the word is its delimiter, not text.
    if (!atEnd() && m_input[m_pos] == ' ')
        ++m_pos;
    if (negative)
        param = -param;
    param = std::clamp<qint64>(param, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    handleControl(name, hasParam, int(param));
}

void TRTFParser::handleControl(QByteArrayView name, bool hasParam, int param)
{
    QByteArray lowered;
    QByteArrayView lowerName = name;
    if (std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
        lowered = name.toByteArray().toLower();
        lowerName = lowered;
    }

    if (name == "'") {
        m_hexPending = true;
    } else if (const char16_t special = specialCharacter(name, lowerName)) {
        emitCharacter(QChar(special));
    } else if (lowerName == "u" && hasParam) {
        // A Unicode character: negative values stand for the upper half of the 16-bit range.
        m_fallbackToSkip = 0;
        emitCharacter(QChar(char16_t(param & 0xFFFF)));
        m_fallbackToSkip = m_unicodeFallback;
    } else if (lowerName == "uc" && hasParam) {
        m_unicodeFallback = std::max(0, param);
    } else {
        deliverText();
        m_fallbackToSkip = 0;
        // \bin skips its raw bytes here and, being a skipped destination, also starts skipping for
        // the rest of the group.
        if (lowerName == "bin")
            readBinaryData(hasParam, param);
        // Skipping ends when closeGroup restores the saved state; while it lasts, OnControl hears
        // nothing, including the destination's own name.
        if (isSkippedDestination(lowerName))
            m_skipping = true;
        else if (!m_skipping && OnControl)
            OnControl(*this, lowerName, hasParam, param);
    }
}

void TRTFParser::SetCodePage(int codePage)
{
    if (codePage == m_codePage)
        return;
    // Falling back to 1252 first means an unknown or unavailable code page leaves 1252 in force
    // with no decoder.
    m_codePage = 1252;
    m_decoder = QStringDecoder();
    m_leadBytePending = false;
    if (codePage == 1252)
        return;
    // 10000 maps to "macintosh", any other page to "windows-N", e.g. 932 gives "windows-932".
    const QByteArray name = codePage == 10000 ? QByteArray("macintosh") : "windows-" + QByteArray::number(codePage);
    QStringDecoder decoder(name.constData());
    if (decoder.isValid()) {
        m_codePage = codePage;
        m_decoder = std::move(decoder);
    }
}

void TRTFParser::readHexCharacter(char first)
{
    const int high = hexValue(first);
    const int low = atEnd() ? -1 : hexValue(m_input[m_pos++]);
    if (high < 0 || low < 0)
        throw RTFParseException(QStringLiteral("InvalidHexEscape"));
    m_hexPending = false;
    // E.g. \'e9 gives 14 * 16 + 9 = 233.
    const char byte = char(high * 16 + low);
    // Fallback bytes read as Windows-1252, so they never leave a lead byte pending in the decoder.
    if (!m_decoder.isValid() || m_fallbackToSkip > 0)
        emitCharacter(Windows1252::toUnicode(static_cast<unsigned char>(byte)));
    else
        decodeByte(byte);
}

void TRTFParser::decodeByte(char byte)
{
    // The decoder keeps the lead byte of a double-byte character until its second byte comes.
    const QString decoded = m_decoder.decode(QByteArrayView(&byte, 1));
    // An empty result means the decoder holds a lead byte, and Parse then routes the next plain
    // byte here too.
    m_leadBytePending = decoded.isEmpty();
    for (const QChar c : decoded)
        emitCharacter(c);
}

void TRTFParser::readBinaryData(bool hasParam, int param)
{
    // The data is raw bytes, never syntax; a count beyond the input ends at the input's end.
    if (hasParam && param > 0)
        m_pos += std::min<qsizetype>(param, m_input.size() - m_pos);
}

void TRTFParser::emitCharacter(QChar character)
{
    // Fallback characters are counted after decoding, so one hex escape counts as one character,
    // and they are dropped even inside skipped groups.
    if (m_fallbackToSkip > 0) {
        --m_fallbackToSkip;
        return;
    }
    if (!m_skipping)
        m_text.append(character);
}

void TRTFParser::deliverText()
{
    if (!m_text.isEmpty() && OnText)
        OnText(*this, m_text);
    // The buffer is cleared even without an OnText listener.
    m_text.resize(0); // keeps the buffer's capacity for the next run
}
