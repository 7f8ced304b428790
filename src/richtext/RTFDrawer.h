#pragma once

#include "draw/Fontcache.h"
#include "richtext/RTFParser.h"

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class TDrawContext;
class TTransformation;
struct TRect;

enum class TRTFTokenKind : uint8_t {
    Word = 0,
    Break = 1, // a single space, or the empty break point after a hyphen
    ParagraphEnd = 2,
    AlignmentMark = 4,
    Field = 5,
};

// Paragraph alignment as the RTF writes it and as a text element asks for it.
enum TRTFAlignment : uint8_t { raLeft = 0, raCenter = 1, raRight = 2, raJustify = 3 };

// One measured piece of rich text: a word, a break point, a paragraph end, an alignment mark or
// the instruction of a field. Sizes are millimetres, measured from the font's design metrics.
struct TRTFToken {
    float Width = 0;
    float Height = 0; // the font's height plus its external leading
    float Ascent = 0;
    // Pixels of the device font the token was last drawn with.
    int DeviceHeight = 0;
    int DeviceAscent = 0;
    TRTFTokenKind Kind = TRTFTokenKind::Word;
    QString Text;
    QString FieldInstruction;
    TFont Font;
    uint8_t Alignment = raLeft;
    // The advance after each character, from the start of the token. The values live in the
    // drawer and stay valid until it reads or measures again.
    std::span<const float> Positions;
};

// A laid-out line: the tokens FirstToken..LastToken (inclusive).
struct TRTFLine {
    float Height = 0;
    float Ascent = 0; // of its text tokens, set when drawn
    int DeviceAscent = 0;
    float Width = 0;
    int BreakCount = 0;
    bool ParagraphEnd = false;
    int FirstToken = 0;
    int LastToken = -1;
    uint8_t Alignment = raLeft;
};

// Reads RTF into a flat list of measured tokens with their fonts.
//
// The honoured subset: the font and colour tables, \deff, font, size, bold, italic, underline,
// strike-out, colour, \plain, \pard, alignment marks, \par, \tab (as a space) and the instruction
// of a field. Measuring happens once per text at 720 dpi from the fonts' design metrics, so the
// line breaks are the same on every device. A face that is not available becomes "Arial".
//
// A text that differs from the one read before in a few paragraphs (typing) is read again only
// there: the reading goes on from the end of the last paragraph before the first difference and
// joins the tokens of the text before where it reaches an end of paragraph after the last
// difference in the same state of reading; the tokens around keep their measures.
class TRTFBasicDrawer
{
public:
    TRTFBasicDrawer();
    virtual ~TRTFBasicDrawer();
    TRTFBasicDrawer(const TRTFBasicDrawer &) = delete;
    TRTFBasicDrawer &operator=(const TRTFBasicDrawer &) = delete;

    // Reads and measures the text, then calls OnChange. A parse error (RTFParseException)
    // propagates; the tokens then hold what was read before it, unmeasured.
    virtual void SetRTF(const QString &text);
    virtual void Clear();
    virtual void Measure(int ppi);

    const QString &RTF() const { return m_rtf; }
    const std::vector<TRTFToken> &Tokens() const { return m_tokens; }

    std::function<void()> OnChange;

protected:
    // Where the tokens first..last of the text before the last SetRTF are now, when SetRTF kept
    // them all (on the same side of what it read anew); -1 otherwise.
    int KeptTokens(int first, int last) const;
    // A token of the text before the last SetRTF, kept or replaced; replaced ones have no
    // advances any more.
    const TRTFToken &PreviousToken(int index) const;

    std::vector<TRTFToken> m_tokens;
    // The positions of the tokens, in blocks that stay where they are: one for a text measured
    // whole, and one more for the tokens of each partial reading. They are joined into one when the
    // positions no token uses any more outweigh those in use.
    std::vector<std::vector<float>> m_positions;
    size_t m_storedPositions = 0;
    size_t m_usedPositions = 0;

private:
    enum class Destination { Body, FontTable, ColorTable, Field };

    struct FontTableEntry {
        int number;
        QString face;
        int charset;
        bool operator==(const FontTableEntry &) const = default;
    };

    // What the reading carries from one paragraph into the next, besides the parser's state and
    // the font and colour tables.
    struct Carried {
        TFont font;
        std::vector<TFont> fontStack;
        int lastDepth = 0;
        int defaultFont = 0;
        int ansiCodePage = 1252;
        int tableFontNumber = 0;
        int tableCharset = 0;
        int red = 0;
        int green = 0;
        int blue = 0;
        QString pendingFace; // font table text up to its ';'
        bool fieldInstruction = false;
        bool operator==(const Carried &) const = default;
    };

    // The reading as it stood at the end of a paragraph of the body.
    struct ParagraphMark {
        TRTFParser::Mark parser;
        size_t tokens = 0; // read up to here
        Carried carried;
        size_t fontTableSize = 0;
        size_t colorTableSize = 0;
    };

    // What the last SetRTF read anew: the tokens from first on (count of them) took the place of
    // replaced; the tokens before and after them are those of the text before.
    struct Rereading {
        size_t first = 0;
        size_t count = 0;
        std::vector<TRTFToken> replaced;
    };

    // The text before, while SetRTF looks for the paragraph where it may join it again. The
    // tokens read meanwhile go into m_tokens, all those of the text before wait in tokens.
    struct Before {
        std::vector<TRTFToken> tokens;
        size_t first = 0;          // the tokens kept from its start
        qsizetype readFrom = 0;    // where the reading resumed in the new text
        std::vector<ParagraphMark> marks; // those from where the reading resumed
        std::vector<FontTableEntry> fontTable;
        std::vector<uint32_t> colorTable;
        qsizetype shift = 0;       // its length less that of the new text
        qsizetype sameFrom = 0;    // in the new text: from here on the two texts are equal
        int joinedMark = -1;       // where the reading joined it
    };

    void resumeReading(const QString &text, Before &before);
    size_t rejoin(Before &before);
    void finishReading(size_t first, size_t tail);
    void readAgainWhole(Before &before);
    void forgetReplacedAdvances();
    void markParagraphEnd();
    bool joins(const ParagraphMark &mark);
    void resumeAt(const ParagraphMark *mark);
    void measure(int ppi, size_t first, size_t end);
    void measureTokens(int ppi, size_t first, size_t end, float *positions);
    void joinPositionBlocks();

    void handleGroup(int depth);
    void handleControl(int depth, QByteArrayView name, bool hasParam, int param);
    void handleBodyControl(QByteArrayView name, bool hasParam, int param);
    void handleText(const QString &text);
    void addFontTableText(const QString &text);
    void addColorTableText(const QString &text);
    void addBodyText(const QString &text);
    void addWordMaterial(QStringView material);
    void addToken(TRTFTokenKind kind, QString text);
    void addAlignmentMark(uint8_t alignment);
    void setStyle(QByteArrayView name, bool on);
    void selectFont(int number);
    void resetFont();
    // Hex escapes are read in the code page of the font in force.
    void applyCodePage();
    uint32_t tableColor(int index) const;

    QString m_rtf;
    std::vector<FontTableEntry> m_fontTable;
    std::vector<uint32_t> m_colorTable;
    Carried m_carried;
    Destination m_destination = Destination::Body;
    int m_ignoreDepth = 0;
    bool m_ignoring = false;
    int m_destinationDepth = 0;
    TRTFParser *m_parser = nullptr; // while SetRTF parses
    std::vector<ParagraphMark> m_marks;
    Rereading m_reread;
    Before *m_before = nullptr; // while SetRTF reads a text again
};

// Rich text laid out into lines for a box width and drawn through a draw context.
//
// Layout breaks greedily at spaces and after hyphens; a word wider than the box gets a line of
// its own and overflows to the right. Draw aligns the lines in a box centred on a point, cuts the
// text at the last line that fits the box's height and places every token on its line's baseline
// with the device font of the context, so rotation and scale come from the context's
// transformation. The lines are rebuilt only when the box width changes.
class TRTFDrawer : public TRTFBasicDrawer
{
public:
    TRTFDrawer();

    void SetRTF(const QString &text) override;
    void Clear() override;

    // Makes the lines for a box width in millimetres; nothing for a negative width.
    void Layout(double width);
    // Draws into the box w × h centred on (cx, cy). horzAlign: TRTFAlignment; vertAlign: 0 top,
    // 1 centre, 2 bottom.
    void Draw(TDrawContext &ctx, float cx, float cy, float w, float h, int horzAlign, int vertAlign);

    // After SetRTF and a Layout for the width the text before it was laid out for: the band of a
    // box h high centred on 0 (top and bottom in millimetres) outside which Draw draws the new
    // text as it drew the one before, with half a line's height to spare on either side; false when
    // the two cannot be compared and the whole box counts. Compares once per new text.
    bool ChangedBand(float h, int vertAlign, float &top, float &bottom);

    // Whether Draw shows the whole text in the box w × h: no line cut off at the bottom and no word
    // reaching beyond the right edge.
    bool Fits(float w, float h);
    // Whether the text laid out for the width is taller than h, so that Draw leaves lines out.
    bool Overflows(float w, float h);

    const std::vector<TRTFLine> &Lines() const { return m_lines; }
    double LayoutWidth() const { return m_layoutWidth; }
    float TotalHeight() const { return m_totalHeight; }

private:
    void addLine(int first, int last, bool paragraphEnd, uint8_t alignment);
    void finishLines();
    static bool reaches(const TRect &drawn, TTransformation &t, const TRTFLine &line, float left, float y,
                        float boxWidth);
    void measureDeviceFonts(TDrawContext &ctx, TRTFLine &line);
    void drawLine(TDrawContext &ctx, const TRTFLine &line, float x, float y, float boxWidth, int horzAlign);
    void mirrorRightToLeftWords(const TRTFLine &line, std::vector<float> &starts,
                                const std::vector<float> &advances) const;

    // Where Draw puts the top of the first line of a text totalHeight high.
    static float firstLineY(float cy, float h, int vertAlign, float totalHeight);
    bool sameLine(size_t previous, size_t current) const;

    std::vector<TRTFLine> m_lines;
    double m_layoutWidth = -1;
    // The lines of the text read before the current one, while ChangedBand may still ask.
    std::vector<TRTFLine> m_previousLines;
    double m_previousWidth = -1;
    float m_totalHeight = 0;
};
