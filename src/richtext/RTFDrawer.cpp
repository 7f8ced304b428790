#include "richtext/RTFDrawer.h"

#include "platform/Windows1252.h"
#include "draw/DrawContext.h"
#include "platform/Numbers.h"
#include "richtext/RTFParser.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kMillimetresPerInch = 25.4f;
// Lines that overshoot the box by less than this still count as fitting.
constexpr float kHeightTolerance = 0.05f;

// 0x00BBGGRR from components that a damaged colour table may give out of range.
uint32_t rgb(int red, int green, int blue)
{
    const auto component = [](int value) { return uint32_t(std::clamp(value, 0, 255)); };
    return component(red) | component(green) << 8 | component(blue) << 16;
}

// Whether the system can show the face: installed, or replaced by a substitute of its own (the
// way fontconfig stands Liberation Serif in for Times New Roman) rather than the generic fallback
// every unknown name gets.
bool faceAvailable(const QString &face)
{
    static QHash<QString, bool> known;
    const auto found = known.constFind(face);
    if (found != known.constEnd())
        return *found;
    static const QString fallback = QFontInfo(QFont(QStringLiteral("\x01"))).family();
    const bool available = QFontDatabase::hasFamily(face) || QFontInfo(QFont(face)).family() != fallback;
    known.insert(face, available);
    return available;
}

QString availableFaceOrArial(const QString &face)
{
    if (face == QLatin1String("Default") || !faceAvailable(face))
        return QStringLiteral("Arial");
    return face;
}

// Design advances of the characters of a text in millimetres, accumulated.
void accumulateAdvances(const TFontInfo &info, const QString &text, float unitsToMm, float *positions)
{
    float advance = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        advance += float(info.Advance(text, i)) * unitsToMm;
        positions[i] = advance;
    }
}

// Tokens of one run share the text of their face name; comparing it is the common case.
bool sameName(const TFont &a, const TFont &b)
{
    return a.Name.constData() == b.Name.constData() || a.Name == b.Name;
}

// The Windows code page of an RTF character set; 0 for the document's own (\ansicpg).
int charsetCodePage(int charset)
{
    switch (charset) {
    case 0:
    case 2: // symbol fonts keep their bytes
        return 1252;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return 0;
    }
}

// The length of the longest common start (or end) of two texts.
qsizetype commonLength(QStringView a, QStringView b, bool fromEnd)
{
    const qsizetype shorter = std::min(a.size(), b.size());
    if (fromEnd) {
        a = a.last(shorter);
        b = b.last(shorter);
    }
    // Blocks of characters compare at the speed of memory; the block that differs goes by character.
    constexpr qsizetype kBlock = 64;
    qsizetype same = 0;
    while (same + kBlock <= shorter) {
        const qsizetype at = fromEnd ? shorter - same - kBlock : same;
        if (std::memcmp(a.data() + at, b.data() + at, kBlock * sizeof(QChar)) != 0)
            break;
        same += kBlock;
    }
    while (same < shorter && (fromEnd ? a[shorter - 1 - same] == b[shorter - 1 - same] : a[same] == b[same]))
        ++same;
    return same;
}

bool isTextToken(const TRTFToken &token)
{
    return token.Kind == TRTFTokenKind::Word || token.Kind == TRTFTokenKind::Break ||
           token.Kind == TRTFTokenKind::Field;
}

bool sameToken(const TRTFToken &a, const TRTFToken &b)
{
    return a.Kind == b.Kind && a.Alignment == b.Alignment && a.Text == b.Text && a.Font == b.Font;
}

// A space leaves a mark only where it is underlined or struck out.
bool hasInk(const TRTFToken &token)
{
    return token.Kind != TRTFTokenKind::Break || token.Font.Underline || token.Font.StrikeOut;
}

} // namespace

TRTFBasicDrawer::TRTFBasicDrawer() = default;

TRTFBasicDrawer::~TRTFBasicDrawer() = default;

void TRTFBasicDrawer::SetRTF(const QString &text)
{
    Before before;
    resumeReading(text, before);
    m_rtf = text;
    // Each text starts in the body, whatever an earlier text left behind.
    m_destination = Destination::Body;
    m_ignoring = false;

    TRTFParser parser;
    m_parser = &parser;
    m_before = &before;
    const auto done = qScopeGuard([this] {
        m_parser = nullptr;
        m_before = nullptr;
    });
    parser.OnText = [this](TRTFParser &, const QString &run) { handleText(run); };
    parser.OnControl = [this](TRTFParser &p, QByteArrayView name, bool hasParam, int param) {
        handleControl(p.Depth(), name, hasParam, param);
    };
    parser.OnGroup = [this](TRTFParser &p) { handleGroup(p.Depth()); };
    // Only the text from the mark on is read; the parser counts from there.
    TRTFParser::Mark from = m_marks.empty() ? TRTFParser::Mark() : m_marks.back().parser;
    before.readFrom = from.Position();
    from.Move(-before.readFrom);
    try {
        parser.Parse(Windows1252::fromUnicode(QStringView(text).sliced(before.readFrom)), from);
    } catch (const RTFParseException &) {
        readAgainWhole(before);
        throw;
    }
    const size_t tail = rejoin(before);
    finishReading(before.first, tail);
    if (OnChange)
        OnChange();
}

// After a parse error: what was read counts as read anew, without measures, and the next text is
// read whole.
void TRTFBasicDrawer::readAgainWhole(Before &before)
{
    before.joinedMark = -1;
    rejoin(before);
    m_reread.replaced.insert(m_reread.replaced.begin(), m_tokens.begin(), m_tokens.begin() + qsizetype(before.first));
    m_reread.first = 0;
    m_reread.count = m_tokens.size();
    for (TRTFToken &token : m_tokens) {
        token.Positions = {};
        token.Width = token.Height = token.Ascent = 0;
    }
    forgetReplacedAdvances();
    m_marks.clear();
}

// Everything up to the last paragraph end before the first difference from the text before stays
// as it was read; the reading resumes there.
void TRTFBasicDrawer::resumeReading(const QString &text, Before &before)
{
    // Without a mark nothing can be kept; the comparison is spared.
    const QStringView previous = m_marks.empty() ? QStringView() : QStringView(m_rtf);
    const qsizetype prefix = commonLength(previous, text, false);
    const qsizetype suffix = commonLength(previous.sliced(prefix), QStringView(text).sliced(prefix), true);

    // The state at a mark depends on the input up to the byte after it, which the parser looks at.
    const auto resume = std::partition_point(m_marks.begin(), m_marks.end(), [prefix](const ParagraphMark &mark) {
        return mark.parser.Position() < prefix;
    });
    before.marks.assign(std::make_move_iterator(resume), std::make_move_iterator(m_marks.end()));
    m_marks.erase(resume, m_marks.end());
    before.fontTable = m_fontTable;
    before.colorTable = m_colorTable;
    before.shift = previous.size() - text.size();
    before.sameFrom = text.size() - suffix;
    before.first = m_marks.empty() ? 0 : m_marks.back().tokens;
    resumeAt(m_marks.empty() ? nullptr : &m_marks.back());
    // The tokens read now go where those replaced last time were.
    before.tokens.swap(m_tokens);
    m_tokens.swap(m_reread.replaced);
    m_tokens.clear();
}

// The tokens read anew take the place of those they replace among the tokens of the text before:
// those before them are kept, and so are those after the join. Returns the number of these.
size_t TRTFBasicDrawer::rejoin(Before &before)
{
    std::vector<TRTFToken> &read = m_tokens;
    std::vector<TRTFToken> &all = before.tokens;
    const size_t first = before.first;
    if (first == 0 && before.joinedMark < 0) {
        // Read whole: the tokens read are all there is.
        m_reread.replaced.swap(all);
        return 0;
    }
    const size_t joinedAt = before.joinedMark < 0 ? all.size() : before.marks[size_t(before.joinedMark)].tokens;
    const size_t replacedCount = joinedAt - first;
    const size_t readCount = read.size();
    // Tokens are swapped where the counts meet, the rest moves; read ends up holding the replaced.
    const size_t common = std::min(replacedCount, readCount);
    const auto at = all.begin() + qsizetype(first + common);
    std::swap_ranges(all.begin() + qsizetype(first), at, read.begin());
    if (readCount > replacedCount) {
        all.insert(at, std::make_move_iterator(read.begin() + qsizetype(common)), std::make_move_iterator(read.end()));
        read.resize(common);
    } else {
        const auto replacedEnd = at + qsizetype(replacedCount - common);
        read.insert(read.end(), std::make_move_iterator(at), std::make_move_iterator(replacedEnd));
        all.erase(at, replacedEnd);
    }
    m_reread.replaced.swap(read);
    m_tokens.swap(all);
    if (before.joinedMark < 0)
        return 0;
    for (auto mark = before.marks.begin() + before.joinedMark; mark != before.marks.end(); ++mark) {
        mark->parser.Move(-before.shift);
        mark->tokens = mark->tokens - joinedAt + first + readCount;
        m_marks.push_back(std::move(*mark));
    }
    // The tables were equal up to the join, and what follows is the same.
    m_fontTable = std::move(before.fontTable);
    m_colorTable = std::move(before.colorTable);
    return m_tokens.size() - (first + readCount);
}

void TRTFBasicDrawer::finishReading(size_t first, size_t tail)
{
    // Empty paragraphs at the end take no room. The text before ended in tokens that are not
    // paragraph ends, so these are the ones read anew or, all of them gone, kept ones before them.
    while (!m_tokens.empty() && m_tokens.back().Kind == TRTFTokenKind::ParagraphEnd) {
        if (m_tokens.size() <= first) {
            --first;
            m_reread.replaced.insert(m_reread.replaced.begin(), std::move(m_tokens.back()));
        }
        m_tokens.pop_back();
    }
    while (!m_marks.empty() && m_marks.back().tokens > m_tokens.size())
        m_marks.pop_back();
    m_reread.first = first;
    m_reread.count = m_tokens.size() - first - tail;
    measure(720, first, first + m_reread.count);
    forgetReplacedAdvances();
}

// The replaced tokens are kept for comparing only; their positions go with the next joining of
// the blocks.
void TRTFBasicDrawer::forgetReplacedAdvances()
{
    for (TRTFToken &token : m_reread.replaced)
        token.Positions = {};
}

void TRTFBasicDrawer::markParagraphEnd()
{
    if (!m_parser->CanMark())
        return;
    ParagraphMark mark{m_parser->Here(), m_before->first + m_tokens.size(), m_carried, m_fontTable.size(),
                       m_colorTable.size()};
    mark.parser.Move(m_before->readFrom);
    if (joins(mark)) {
        m_parser->Stop();
        return;
    }
    m_marks.push_back(std::move(mark));
}

// Whether the reading stands as that of the text before stood at one of its paragraph ends, with
// the same input to follow.
bool TRTFBasicDrawer::joins(const ParagraphMark &mark)
{
    Before &before = *m_before;
    const qsizetype position = mark.parser.Position();
    if (position < before.sameFrom)
        return false;
    const auto found = std::partition_point(before.marks.begin(), before.marks.end(), [&](const ParagraphMark &m) {
        return m.parser.Position() < position + before.shift;
    });
    if (found == before.marks.end() || found->parser.Position() != position + before.shift ||
        !found->parser.SameState(mark.parser) || !(found->carried == mark.carried) ||
        found->fontTableSize != mark.fontTableSize || found->colorTableSize != mark.colorTableSize ||
        !std::equal(m_fontTable.begin(), m_fontTable.end(), before.fontTable.begin()) ||
        !std::equal(m_colorTable.begin(), m_colorTable.end(), before.colorTable.begin()))
        return false;
    before.joinedMark = int(found - before.marks.begin());
    return true;
}

// Takes the reading up where it stood at the mark, or at the start without one.
void TRTFBasicDrawer::resumeAt(const ParagraphMark *mark)
{
    m_carried = mark ? mark->carried : Carried();
    m_fontTable.resize(mark ? mark->fontTableSize : 0);
    m_colorTable.resize(mark ? mark->colorTableSize : 0);
}

int TRTFBasicDrawer::KeptTokens(int first, int last) const
{
    const size_t replacedEnd = m_reread.first + m_reread.replaced.size();
    if (size_t(last) < m_reread.first)
        return first;
    if (size_t(first) >= replacedEnd)
        return int(size_t(first) - replacedEnd + m_reread.first + m_reread.count);
    return -1;
}

const TRTFToken &TRTFBasicDrawer::PreviousToken(int index) const
{
    const auto i = size_t(index);
    const size_t replacedEnd = m_reread.first + m_reread.replaced.size();
    if (i < m_reread.first)
        return m_tokens[i];
    if (i < replacedEnd)
        return m_reread.replaced[i - m_reread.first];
    return m_tokens[i - replacedEnd + m_reread.first + m_reread.count];
}

void TRTFBasicDrawer::Clear()
{
    m_tokens.clear();
    m_positions.resize(std::min<size_t>(m_positions.size(), 1));
    m_storedPositions = m_usedPositions = 0;
    m_fontTable.clear();
    m_colorTable.clear();
    m_marks.clear();
    m_reread.first = m_reread.count = 0;
    m_reread.replaced.clear();
}

void TRTFBasicDrawer::Measure(int ppi)
{
    measure(ppi, 0, m_tokens.size());
}

namespace {

size_t positionCount(const TRTFToken &token)
{
    return isTextToken(token) ? size_t(token.Text.size()) : 0;
}

} // namespace

// Measures the tokens first..end (exclusive); the others keep their positions.
void TRTFBasicDrawer::measure(int ppi, size_t first, size_t end)
{
    size_t count = 0;
    for (size_t i = first; i < end; ++i)
        count += positionCount(m_tokens[i]);
    if (first == 0 && end == m_tokens.size()) {
        // One block for all; the first one's room is used again.
        m_positions.resize(1);
        m_positions.front().resize(count);
        m_storedPositions = m_usedPositions = 0;
    } else {
        m_positions.emplace_back(count);
        for (const TRTFToken &token : m_reread.replaced)
            m_usedPositions -= token.Positions.size();
    }
    measureTokens(ppi, first, end, m_positions.back().data());
    m_storedPositions += count;
    m_usedPositions += count;
    if (m_positions.size() > 1 && m_storedPositions > 2 * m_usedPositions + 4096)
        joinPositionBlocks();
}

void TRTFBasicDrawer::measureTokens(int ppi, size_t first, size_t end, float *positions)
{
    // Runs of tokens share their font, so the cache is asked only when the font changes.
    const TFont *lastFont = nullptr;
    const TFontInfo *info = nullptr;
    float unitsToMm = 0;
    for (size_t i = first; i < end; ++i) {
        TRTFToken &token = m_tokens[i];
        if (!lastFont || token.Font.Size != lastFont->Size || !token.Font.SameStyle(*lastFont) ||
            !sameName(token.Font, *lastFont)) {
            info = &FontCache().GetFontInfo(token.Font);
            const float pixelHeight = std::abs(token.Font.Size * float(ppi) / 72.0f);
            unitsToMm = pixelHeight / float(info->EmSize()) / float(ppi) * kMillimetresPerInch;
            lastFont = &token.Font;
        }
        const TTextMetric &tm = info->TextMetrics();
        token.Height = float(tm.Height + tm.ExternalLeading) * unitsToMm;
        token.Ascent = float(tm.Ascent) * unitsToMm;
        token.Positions = {};
        if (isTextToken(token)) {
            accumulateAdvances(*info, token.Text, unitsToMm, positions);
            token.Positions = {positions, size_t(token.Text.size())};
            positions += token.Text.size();
        }
        token.Width = token.Positions.empty() ? 0 : token.Positions.back();
    }
}

void TRTFBasicDrawer::joinPositionBlocks()
{
    std::vector<float> joined(m_usedPositions);
    float *positions = joined.data();
    for (TRTFToken &token : m_tokens) {
        const size_t count = token.Positions.size();
        std::copy(token.Positions.begin(), token.Positions.end(), positions);
        token.Positions = {positions, count};
        positions += count;
    }
    m_positions.clear();
    m_positions.push_back(std::move(joined));
    m_storedPositions = m_usedPositions;
}

void TRTFBasicDrawer::handleGroup(int depth)
{
    if (m_ignoring && depth < m_ignoreDepth)
        m_ignoring = false;
    if (m_destination != Destination::Body && depth < m_destinationDepth)
        m_destination = Destination::Body;
    if (depth > m_carried.lastDepth) {
        m_carried.fontStack.push_back(m_carried.font);
    } else if (!m_carried.fontStack.empty()) {
        m_carried.font = m_carried.fontStack.back();
        m_carried.fontStack.pop_back();
        applyCodePage();
    }
    m_carried.lastDepth = depth;
}

void TRTFBasicDrawer::handleControl(int depth, QByteArrayView name, bool hasParam, int param)
{
    if (m_destination == Destination::Field) {
        if (name == "fldinst")
            m_carried.fieldInstruction = true;
        return;
    }
    if (m_ignoring)
        return;
    // Optional destinations are dropped in the tables too (the alternative face names of a
    // font table entry, for instance).
    if (name == "*") {
        m_ignoring = true;
        m_ignoreDepth = depth;
        return;
    }
    switch (m_destination) {
    case Destination::FontTable:
        if (name == "f") {
            m_carried.tableFontNumber = param;
            m_carried.tableCharset = 1; // an entry without \fcharset reads in the document's code page
            m_carried.pendingFace.clear();
        } else if (name == "fcharset") {
            m_carried.tableCharset = param;
        }
        break;
    case Destination::ColorTable:
        if (name == "red")
            m_carried.red = param;
        else if (name == "green")
            m_carried.green = param;
        else if (name == "blue")
            m_carried.blue = param;
        break;
    case Destination::Body:
        if (name == "fonttbl" || name == "colortbl" || name == "field") {
            m_destination = name == "fonttbl"    ? Destination::FontTable
                            : name == "colortbl" ? Destination::ColorTable
                                                 : Destination::Field;
            m_destinationDepth = depth;
        } else {
            handleBodyControl(name, hasParam, param);
        }
        break;
    case Destination::Field:
        break;
    }
}

void TRTFBasicDrawer::handleBodyControl(QByteArrayView name, bool hasParam, int param)
{
    if (name == "b" || name == "i" || name == "ul" || name == "strike") {
        setStyle(name, !hasParam || param != 0);
    } else if (name == "ulnone") {
        m_carried.font.Underline = false;
    } else if (name == "f") {
        selectFont(param);
    } else if (name == "fs") {
        const double points = param / 2;
        m_carried.font.Size = float(std::copysign(StoredRange::FontPoints.Clamp(std::fabs(points), 0), points));
    } else if (name == "cf") {
        m_carried.font.Color = tableColor(param);
    } else if (name == "plain") {
        resetFont();
    } else if (name == "pard") {
        resetFont();
        addAlignmentMark(raLeft);
    } else if (name == "par") {
        addToken(TRTFTokenKind::ParagraphEnd, QString());
        markParagraphEnd();
    } else if (name == "ql" || name == "qc" || name == "qr" || name == "qj") {
        static constexpr char marks[] = "lcrj";
        addAlignmentMark(uint8_t(std::find(marks, marks + 4, name[1]) - marks));
    } else if (name == "tab") {
        addBodyText(QStringLiteral(" "));
    } else if (name == "deff") {
        m_carried.defaultFont = param;
    } else if (name == "ansicpg" && hasParam) {
        m_carried.ansiCodePage = param;
        applyCodePage();
    }
}

void TRTFBasicDrawer::applyCodePage()
{
    const int codePage = charsetCodePage(m_carried.font.Charset);
    if (m_parser)
        m_parser->SetCodePage(codePage ? codePage : m_carried.ansiCodePage);
}

void TRTFBasicDrawer::setStyle(QByteArrayView name, bool on)
{
    bool &flag = name == "b"    ? m_carried.font.Bold
                 : name == "i"  ? m_carried.font.Italic
                 : name == "ul" ? m_carried.font.Underline
                                : m_carried.font.StrikeOut;
    flag = on;
}

void TRTFBasicDrawer::selectFont(int number)
{
    if (m_fontTable.empty()) {
        m_carried.font.Name = QStringLiteral("Arial");
        m_carried.font.Charset = 1;
    } else {
        auto entry = std::find_if(m_fontTable.begin(), m_fontTable.end(),
                                  [number](const FontTableEntry &e) { return e.number == number; });
        if (entry == m_fontTable.end())
            entry = m_fontTable.begin();
        m_carried.font.Name = entry->face;
        m_carried.font.Charset = entry->charset;
    }
    applyCodePage();
}

void TRTFBasicDrawer::resetFont()
{
    selectFont(m_carried.defaultFont);
    m_carried.font.Bold = m_carried.font.Italic = m_carried.font.Underline = m_carried.font.StrikeOut = false;
    m_carried.font.Size = 10;
    m_carried.font.Color = tableColor(0);
}

uint32_t TRTFBasicDrawer::tableColor(int index) const
{
    return index >= 0 && size_t(index) < m_colorTable.size() ? m_colorTable[size_t(index)] : 0;
}

void TRTFBasicDrawer::handleText(const QString &text)
{
    switch (m_destination) {
    case Destination::Field:
        if (m_carried.fieldInstruction) {
            m_carried.fieldInstruction = false;
            addToken(TRTFTokenKind::Field, '<' + text + '>');
            m_tokens.back().FieldInstruction = text;
        }
        break;
    case Destination::FontTable:
        if (!m_ignoring)
            addFontTableText(text);
        break;
    case Destination::ColorTable:
        if (!m_ignoring)
            addColorTableText(text);
        break;
    case Destination::Body:
        if (!m_ignoring)
            addBodyText(text);
        break;
    }
}

void TRTFBasicDrawer::addFontTableText(const QString &text)
{
    // A face name ends at its ';'; groups inside the entry may split it into several runs.
    m_carried.pendingFace += text;
    qsizetype end;
    while ((end = m_carried.pendingFace.indexOf(u';')) >= 0) {
        const QString face = m_carried.pendingFace.left(end).trimmed();
        m_carried.pendingFace.remove(0, end + 1);
        m_fontTable.push_back({m_carried.tableFontNumber, availableFaceOrArial(face), m_carried.tableCharset});
    }
}

void TRTFBasicDrawer::addColorTableText(const QString &text)
{
    for (const QChar c : text) {
        if (c == u';') {
            m_colorTable.push_back(rgb(m_carried.red, m_carried.green, m_carried.blue));
            m_carried.red = m_carried.green = m_carried.blue = 0;
        }
    }
}

void TRTFBasicDrawer::addBodyText(const QString &text)
{
    static const QString space = QStringLiteral(" ");
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u' ', start);
        if (end < 0)
            end = text.size();
        if (end > start)
            addWordMaterial(QStringView(text).sliced(start, end - start));
        if (end < text.size())
            addToken(TRTFTokenKind::Break, space);
        start = end + 1;
    }
}

void TRTFBasicDrawer::addWordMaterial(QStringView material)
{
    // A hyphen is a break point: the part up to it stays on the line, the rest may wrap.
    qsizetype hyphen;
    while ((hyphen = material.indexOf(u'-')) >= 0) {
        addToken(TRTFTokenKind::Word, material.first(hyphen + 1).toString());
        addToken(TRTFTokenKind::Break, QString());
        material = material.sliced(hyphen + 1);
    }
    if (!material.isEmpty())
        addToken(TRTFTokenKind::Word, material.toString());
}

void TRTFBasicDrawer::addToken(TRTFTokenKind kind, QString text)
{
    TRTFToken &token = m_tokens.emplace_back();
    token.Kind = kind;
    token.Text = std::move(text);
    token.Font = m_carried.font;
}

void TRTFBasicDrawer::addAlignmentMark(uint8_t alignment)
{
    addToken(TRTFTokenKind::AlignmentMark, QString());
    m_tokens.back().Alignment = alignment;
}

TRTFDrawer::TRTFDrawer() = default;

void TRTFDrawer::SetRTF(const QString &text)
{
    // The lines of a text that was laid out are kept until ChangedBand compares the new ones with
    // them.
    m_previousWidth = m_layoutWidth;
    m_previousLines.clear();
    if (m_layoutWidth >= 0)
        m_previousLines.swap(m_lines);
    m_lines.clear();
    m_totalHeight = 0;
    m_layoutWidth = -1;
    TRTFBasicDrawer::SetRTF(text);
}

bool TRTFDrawer::sameLine(size_t previous, size_t current) const
{
    const TRTFLine &a = m_previousLines[previous];
    const TRTFLine &b = m_lines[current];
    if (a.Height != b.Height || a.Width != b.Width || a.BreakCount != b.BreakCount ||
        a.ParagraphEnd != b.ParagraphEnd || a.Alignment != b.Alignment ||
        a.LastToken - a.FirstToken != b.LastToken - b.FirstToken)
        return false;
    // Tokens that were not read again are the same tokens.
    if (KeptTokens(a.FirstToken, a.LastToken) == b.FirstToken)
        return true;
    for (int k = 0; k <= a.LastToken - a.FirstToken; ++k) {
        if (!sameToken(PreviousToken(a.FirstToken + k), m_tokens[size_t(b.FirstToken + k)]))
            return false;
    }
    return true;
}

float TRTFDrawer::firstLineY(float cy, float h, int vertAlign, float totalHeight)
{
    const float top = cy - h / 2;
    const float y = vertAlign == 1 ? cy - totalHeight / 2 : vertAlign == 2 ? cy + h / 2 - totalHeight : top;
    return std::max(top, y);
}

bool TRTFDrawer::ChangedBand(float h, int vertAlign, float &top, float &bottom)
{
    const auto forget = qScopeGuard([this] {
        m_previousLines.clear();
        m_previousWidth = -1;
    });
    if (m_previousWidth < 0 || m_previousWidth != m_layoutWidth)
        return false;
    float previousTotal = 0;
    for (const TRTFLine &line : m_previousLines)
        previousTotal += line.Height;
    const float previousY = firstLineY(0, h, vertAlign, previousTotal);
    const float y0 = firstLineY(0, h, vertAlign, m_totalHeight);
    if (previousY != y0)
        return false;

    // The lines alike at the start stay where they were.
    const size_t before = m_previousLines.size();
    const size_t after = m_lines.size();
    size_t first = 0;
    while (first < before && first < after && sameLine(first, first))
        ++first;
    size_t tail = 0; // lines alike at the end
    while (tail < before - first && tail < after - first && sameLine(before - 1 - tail, after - 1 - tail))
        ++tail;
    float previousTailY = previousY;
    for (size_t i = 0; i < before - tail; ++i)
        previousTailY += m_previousLines[i].Height;
    float y = y0;
    float margin = 0;
    for (size_t i = 0; i < after - tail; ++i) {
        if (i == first)
            top = y;
        if (i >= first)
            margin = std::max(margin, m_lines[i].Height);
        y += m_lines[i].Height;
    }
    for (size_t i = first; i < before - tail; ++i)
        margin = std::max(margin, m_previousLines[i].Height);
    if (first >= after - tail)
        top = y;
    // The lines alike at the end stay only where they start at the same height as before.
    bottom = y == previousTailY ? y : std::max({h / 2, y, previousTailY});
    top -= margin / 2;
    bottom += margin / 2;
    return true;
}

void TRTFDrawer::Clear()
{
    TRTFBasicDrawer::Clear();
    m_lines.clear();
    m_totalHeight = 0;
    m_layoutWidth = -1;
    m_previousLines.clear();
    m_previousWidth = -1;
}

void TRTFDrawer::Layout(double width)
{
    if (width < 0)
        return;
    m_lines.clear();
    const int count = int(m_tokens.size());
    int first = 0;     // of the current line
    int candidate = 0; // the last break that fits; equal to first when there is none
    double used = 0;
    uint8_t alignment = raLeft;
    for (int i = 0; i < count; ++i) {
        const TRTFToken &token = m_tokens[size_t(i)];
        switch (token.Kind) {
        case TRTFTokenKind::ParagraphEnd:
            addLine(first, i, true, alignment);
            first = candidate = i + 1;
            used = 0;
            break;
        case TRTFTokenKind::AlignmentMark:
            alignment = token.Alignment;
            break;
        case TRTFTokenKind::Break:
            if (used + token.Width > width) {
                addLine(first, i - 1, false, alignment); // the break itself is dropped
                first = candidate = i + 1;
                used = 0;
            } else {
                candidate = i;
                used += token.Width;
            }
            break;
        case TRTFTokenKind::Word:
        case TRTFTokenKind::Field:
            if (used + token.Width > width) {
                if (candidate == first) {
                    addLine(first, i - 1, false, alignment);
                    first = candidate = i;
                } else {
                    // Wrap at the last break; the words after it are scanned again on the new line.
                    addLine(first, candidate - 1, false, alignment);
                    first = candidate + 1;
                    i = candidate;
                    candidate = first;
                    used = 0;
                    continue;
                }
                used = 0;
            }
            used += token.Width;
            break;
        }
    }
    addLine(first, count - 1, false, alignment);
    if (!m_lines.empty())
        m_lines.back().ParagraphEnd = true;
    finishLines();
    m_layoutWidth = width;
}

void TRTFDrawer::addLine(int first, int last, bool paragraphEnd, uint8_t alignment)
{
    if (first > last || std::all_of(m_tokens.begin() + first, m_tokens.begin() + last + 1, [](const TRTFToken &t) {
            return t.Kind == TRTFTokenKind::AlignmentMark;
        }))
        return;
    TRTFLine &line = m_lines.emplace_back();
    line.FirstToken = first;
    line.LastToken = last;
    line.ParagraphEnd = paragraphEnd;
    line.Alignment = alignment;
}

void TRTFDrawer::finishLines()
{
    m_totalHeight = 0;
    for (TRTFLine &line : m_lines) {
        for (int i = line.FirstToken; i <= line.LastToken; ++i) {
            const TRTFToken &token = m_tokens[size_t(i)];
            line.Height = std::max(line.Height, token.Height);
            line.Width += token.Width;
            line.BreakCount += token.Kind == TRTFTokenKind::Break;
        }
        m_totalHeight += line.Height;
    }
}

bool TRTFDrawer::Overflows(float w, float h)
{
    if (m_layoutWidth != double(w))
        Layout(w);
    return m_totalHeight > h + kHeightTolerance;
}

void TRTFDrawer::Draw(TDrawContext &ctx, float cx, float cy, float w, float h, int horzAlign, int vertAlign)
{
    if (m_layoutWidth != double(w))
        Layout(w);
    ctx.Brush().Style = TBrushStyle::Clear;

    const float bottom = cy + h / 2;
    float y = firstLineY(cy, h, vertAlign, m_totalHeight);
    const TRect drawn = IntersectRect(ctx.TargetBounds(), ctx.ClipRectangle());
    for (size_t i = 0; i < m_lines.size(); ++i) {
        TRTFLine &line = m_lines[i];
        if (i > 0 && y + line.Height > bottom + kHeightTolerance)
            break;
        const float left = cx - w / 2;
        if (reaches(drawn, ctx.Transformation(), line, left, y, w)) {
            float x = horzAlign == raCenter ? cx - line.Width / 2 : horzAlign == raRight ? cx + w / 2 - line.Width : left;
            measureDeviceFonts(ctx, line);
            drawLine(ctx, line, std::max(left, x), y, w, horzAlign);
        }
        y += line.Height;
    }
}

bool TRTFDrawer::Fits(float w, float h)
{
    if (Overflows(w, h))
        return false;
    return std::all_of(m_lines.begin(), m_lines.end(),
                       [w](const TRTFLine &line) { return line.Width <= w + kHeightTolerance; });
}

// Whether the glyphs of the line at (left, y) may touch the device area drawn. Half the line's
// height away from its box on every side leaves room for accents and slanted letters beyond their
// cells; a word too long for the box reaches beyond it to the right.
bool TRTFDrawer::reaches(const TRect &drawn, TTransformation &t, const TRTFLine &line, float left, float y,
                         float boxWidth)
{
    const float margin = line.Height / 2;
    const TRect bounds = t.TransformedBounds(left - margin, y - margin, left + std::max(boxWidth, line.Width) + margin,
                                             y + line.Height + margin);
    return !IntersectRect({bounds.Left, bounds.Top, bounds.Right + 1, bounds.Bottom + 1}, drawn).IsEmpty();
}

// The device font decides where the baseline of a line lies.
void TRTFDrawer::measureDeviceFonts(TDrawContext &ctx, TRTFLine &line)
{
    line.Ascent = 0;
    line.DeviceAscent = 0;
    for (int i = line.FirstToken; i <= line.LastToken; ++i) {
        TRTFToken &token = m_tokens[size_t(i)];
        if (!isTextToken(token))
            continue;
        ctx.SetFont(token.Font);
        const TTextMetric tm = ctx.GetTextMetrics();
        token.DeviceHeight = tm.Height;
        token.DeviceAscent = tm.Ascent;
        line.Ascent = std::max(line.Ascent, token.Ascent);
        line.DeviceAscent = std::max(line.DeviceAscent, tm.Ascent);
    }
}

void TRTFDrawer::drawLine(TDrawContext &ctx, const TRTFLine &line, float x, float y, float boxWidth, int horzAlign)
{
    const bool justify = horzAlign == raJustify && !line.ParagraphEnd && line.BreakCount > 0;
    const int count = line.LastToken - line.FirstToken + 1;
    std::vector<float> starts(static_cast<size_t>(count));
    std::vector<float> advances(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        const TRTFToken &token = m_tokens[size_t(line.FirstToken + k)];
        starts[size_t(k)] = x;
        advances[size_t(k)] = isTextToken(token) ? token.Width : 0;
        if (justify && token.Kind == TRTFTokenKind::Break)
            advances[size_t(k)] += (boxWidth - line.Width) / float(line.BreakCount);
        x += advances[size_t(k)];
    }
    mirrorRightToLeftWords(line, starts, advances);
    for (int k = 0; k < count; ++k) {
        const TRTFToken &token = m_tokens[size_t(line.FirstToken + k)];
        if (!isTextToken(token) || token.Text.isEmpty() || !hasInk(token))
            continue;
        ctx.SetFont(token.Font);
        // The tops of the character cells go where all tokens share the line's baseline.
        const float deviceAscent = VectorLength(ctx.Transformation().InverseTransformVector(token.DeviceAscent, 0));
        ctx.DrawText(token.Text, 0, starts[size_t(k)], y + line.Ascent - deviceAscent);
    }
}

// Words of a right-to-left script that follow each other (with the spaces between them) are read
// from the right: their places within the stretch they cover are mirrored.
void TRTFDrawer::mirrorRightToLeftWords(const TRTFLine &line, std::vector<float> &starts,
                                        const std::vector<float> &advances) const
{
    const int count = int(starts.size());
    const auto rightToLeftWord = [&](int k) {
        const TRTFToken &token = m_tokens[size_t(line.FirstToken + k)];
        return token.Kind == TRTFTokenKind::Word && token.Text.isRightToLeft();
    };
    for (int a = 0; a < count; ++a) {
        if (!rightToLeftWord(a))
            continue;
        int last = a;
        for (int b = a + 1; b < count; ++b) {
            if (rightToLeftWord(b))
                last = b;
            else if (m_tokens[size_t(line.FirstToken + b)].Kind != TRTFTokenKind::Break)
                break;
        }
        const float low = starts[size_t(a)];
        const float high = starts[size_t(last)] + advances[size_t(last)];
        for (int k = a; k <= last; ++k)
            starts[size_t(k)] = low + high - starts[size_t(k)] - advances[size_t(k)];
        a = last;
    }
}
