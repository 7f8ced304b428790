/*
 * Converts a text element's RTF to an editor document and back. Reading lets TRTFBasicDrawer turn
 * the RTF into tokens and replays them through one cursor: paragraph ends open blocks, alignment
 * marks set the current block's alignment, and text tokens of one font gather into runs. Writing
 * puts each block's fragments into the body first, so the font and colour tables fill in order of
 * first use, then sets the header and both tables before the body.
 */
#include "richtext/RTFDocument.h"

#include "platform/Windows1252.h"
#include "richtext/RTFDrawer.h"

#include <QColor>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace {

// Colours are held as 0x00BBGGRR with red in the low byte, so 0x0000FF is pure red.
QColor qtColor(uint32_t colour)
{
    return QColor(int(colour & 0xFF), int(colour >> 8 & 0xFF), int(colour >> 16 & 0xFF));
}

uint32_t colourRef(const QColor &colour)
{
    return uint32_t(colour.red()) | uint32_t(colour.green()) << 8 | uint32_t(colour.blue()) << 16;
}

QTextCharFormat charFormat(const TFont &font)
{
    QTextCharFormat format;
    format.setFontFamilies({font.Name});
    // A negative size such as -12 reads as 12 points, and anything below 1 point becomes 1.
    format.setFontPointSize(std::max(1.0f, std::fabs(font.Size)));
    format.setFontWeight(font.Bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(font.Italic);
    format.setFontUnderline(font.Underline);
    format.setFontStrikeOut(font.StrikeOut);
    format.setForeground(qtColor(font.Color));
    return format;
}

Qt::Alignment qtAlignment(uint8_t alignment)
{
    switch (alignment) {
    case raCenter:
        return Qt::AlignHCenter;
    case raRight:
        return Qt::AlignRight;
    case raJustify:
        return Qt::AlignJustify;
    default:
        return Qt::AlignLeft;
    }
}

// The attributes of one run as the RTF carries them.
struct RunFormat {
    QString face;
    int size = 12;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    uint32_t colour = 0;
};

// Attributes the format leaves unset come from the document's default font. A size of 10.5 points
// rounds to 11, and a font sized in pixels, which has no point size, gets 12. Any weight above
// Medium, DemiBold included, counts as bold.
RunFormat runFormat(const QTextCharFormat &format, const QFont &defaultFont)
{
    const QFont font = format.font().resolve(defaultFont);
    RunFormat run;
    run.face = font.families().value(0, font.family());
    const double points = font.pointSizeF();
    run.size = points > 0 ? int(std::lround(points)) : 12;
    run.bold = font.weight() > QFont::Medium;
    run.italic = font.italic();
    run.underline = font.underline();
    run.strikeOut = font.strikeOut();
    if (format.foreground().style() != Qt::NoBrush)
        run.colour = colourRef(format.foreground().color());
    return run;
}

class Writer
{
public:
    explicit Writer(const QTextDocument &document) : m_document(document) {}

    QString write()
    {
        m_body.reserve(m_document.characterCount() * 5 / 4 + 64);
        m_text = m_document.toRawText();
        for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
            // Blocks are separated, not ended, by \par, so three blocks give two.
            if (block != m_document.begin())
                m_body += QLatin1String("\\par\r\n");
            writeBlock(block);
        }
        QString rtf;
        rtf.reserve(m_body.size() + 256);
        // The header declares code page 1252, which the \'xx escapes use, and \deff0 makes the
        // first face used the default.
        rtf += QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\r\n{\\fonttbl");
        for (int i = 0; i < m_faces.size(); ++i)
            rtf += QStringLiteral("{\\f%1\\fnil\\fcharset0 %2;}").arg(i).arg(escaped(m_faces[i]));
        rtf += QLatin1String("}\r\n{\\colortbl;");
        // The table's leading ';' stands for entry 0, so writing starts at 1: m_colours {0,
        // 0x0000FF} gives ;\red255\green0\blue0; and \cf1 selects that red.
        for (qsizetype i = 1; i < m_colours.size(); ++i) {
            const uint32_t c = m_colours[i];
            rtf += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c & 0xFF).arg(c >> 8 & 0xFF).arg(c >> 16 & 0xFF);
        }
        rtf += QLatin1String("}\r\n");
        rtf += m_body;
        rtf += QLatin1String("}\r\n");
        return rtf;
    }

private:
    void writeBlock(const QTextBlock &block)
    {
        m_body += QLatin1String("\\pard");
        // Only the horizontal bits count, and a left or unset alignment writes nothing, since
        // \pard already stands for left.
        const Qt::Alignment alignment = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        if (alignment & Qt::AlignHCenter)
            m_body += QLatin1String("\\qc");
        else if (alignment & (Qt::AlignRight | Qt::AlignTrailing))
            m_body += QLatin1String("\\qr");
        else if (alignment & Qt::AlignJustify)
            m_body += QLatin1String("\\qj");
        bool empty = true;
        // A fragment's text is read from the text of the whole document: asking the fragment for it
        // would build a string of its own for every run, and for its position would search the
        // document. The fragments of a block follow each other from the block's start.
        int position = block.position();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int length = fragment.length();
            if (length == 0)
                continue;
            writeFormat(fragment.charFormatIndex());
            escapeInto(QStringView(m_text).sliced(position, length), m_body);
            position += length;
            empty = false;
        }
        // An empty paragraph keeps the font its line is as high as.
        if (empty)
            writeFormat(block.charFormatIndex());
    }

    // The document shares one format among all runs that have it; its control words are made once.
    void writeFormat(int formatIndex)
    {
        // The cache also fixes the table numbers: a format's face and colour enter the tables the
        // first time that format is met, and later runs reuse its words with the same \f and \cf.
        auto known = m_formats.constFind(formatIndex);
        if (known == m_formats.constEnd())
            known = m_formats.insert(formatIndex, controlWords(m_document.allFormats().at(formatIndex).toCharFormat()));
        m_body += *known;
    }

    QString controlWords(const QTextCharFormat &format)
    {
        const RunFormat run = runFormat(format, m_document.defaultFont());
        // \fs counts half points, so 12 points writes \fs24. \plain resets everything first, so no
        // run inherits the previous run's attributes.
        QString words = QStringLiteral("\\plain\\f%1\\fs%2").arg(faceIndex(run.face)).arg(run.size * 2);
        if (run.bold)
            words += QLatin1String("\\b");
        if (run.italic)
            words += QLatin1String("\\i");
        if (run.underline)
            words += QLatin1String("\\ul");
        if (run.strikeOut)
            words += QLatin1String("\\strike");
        // Black is index 0 and writes no \cf, because \plain already gives the colour of entry 0.
        if (const int colour = colourIndex(run.colour))
            words += QStringLiteral("\\cf%1").arg(colour);
        // The space ends the last control word so the text after it is not read as part of the
        // word; RTF swallows that one space.
        words += u' ';
        return words;
    }

    static QString escaped(const QString &text)
    {
        QString out;
        escapeInto(text, out);
        return out;
    }

    static bool isPlain(char16_t u) { return u >= 0x20 && u < 0x7F && u != u'\\' && u != u'{' && u != u'}'; }

    static void escapeInto(QStringView view, QString &out)
    {
        static constexpr char hex[] = "0123456789abcdef";
        for (qsizetype i = 0; i < view.size();) {
            // Runs of plain ASCII, the common case, go over in one piece.
            qsizetype end = i;
            while (end < view.size() && isPlain(view[end].unicode()))
                ++end;
            out += view.sliced(i, end - i);
            if (end == view.size())
                break;
            const QChar c = view[end];
            const char16_t u = c.unicode();
            i = end + 1;
            if (u == u'\\' || u == u'{' || u == u'}') {
                out += u'\\';
                out += c;
            } else if (u == u'\t') {
                out += QLatin1String("\\tab ");
            } else if (u == QChar::LineSeparator || u == QChar::ParagraphSeparator) {
                // Line and paragraph separators inside a fragment become paragraph breaks of their
                // own.
                out += QLatin1String("\\par ");
            } else if (u < 0x20 || u == 0x7F) {
                continue; // control characters carry nothing a text box shows
            } else if (const unsigned char code = Windows1252::fromUnicode(c); code != '?') {
                const char escape[] = {'\\', '\'', hex[code >> 4], hex[code & 15]};
                out += QLatin1String(escape, 4);
            } else {
                // \u takes a signed 16-bit number; a surrogate pair is written as its two halves.
                out += QLatin1String("\\u") + QString::number(int16_t(u)) + u'?';
            }
        }
    }

    int faceIndex(const QString &face)
    {
        qsizetype i = m_faces.indexOf(face);
        if (i < 0) {
            i = m_faces.size();
            m_faces.append(face);
        }
        return int(i);
    }

    // Entry 0 is the black the table's leading ';' stands for.
    int colourIndex(uint32_t colour)
    {
        qsizetype i = m_colours.indexOf(colour);
        if (i < 0) {
            i = m_colours.size();
            m_colours.append(colour);
        }
        return int(i);
    }

    const QTextDocument &m_document;
    QHash<int, QString> m_formats; // control words by the document's format index
    QStringList m_faces;
    QList<uint32_t> m_colours{0};
    QString m_text; // the document's characters, fragments at their positions
    QString m_body;
};

} // namespace

// The whole rebuild is one edit block. runFont points into the reader's tokens, which live until
// the function returns.
void RTFToDocument(const QString &rtf, QTextDocument &document)
{
    TRTFBasicDrawer reader;
    reader.SetRTF(rtf);
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    // Tokens of one font are inserted as one run.
    QString run;
    const TFont *runFont = nullptr;
    const auto flush = [&] {
        // run is only filled after runFont is set, so a non-empty run always has a font.
        if (!run.isEmpty())
            cursor.insertText(run, charFormat(*runFont));
        run.clear();
    };
    for (const TRTFToken &token : reader.Tokens()) {
        switch (token.Kind) {
        case TRTFTokenKind::ParagraphEnd:
            flush();
            // The new block keeps the current alignment and takes the paragraph end's font as its
            // character format, so an empty paragraph is as high as its font.
            cursor.insertBlock(cursor.blockFormat(), charFormat(token.Font));
            break;
        // The mark changes the block the cursor is in. Where a paragraph has several marks (\pard
        // gives left, then \qc), the last one holds.
        case TRTFTokenKind::AlignmentMark: {
            flush();
            QTextBlockFormat block = cursor.blockFormat();
            block.setAlignment(qtAlignment(token.Alignment));
            cursor.setBlockFormat(block);
            break;
        }
        default:
            // Fonts are compared whole, so a change of size, style or colour alone closes the run.
            if (runFont && !(token.Font == *runFont))
                flush();
            runFont = &token.Font;
            run += token.Text;
        }
    }
    flush();
    cursor.endEditBlock();
}

QString DocumentToRTF(const QTextDocument &document)
{
    return Writer(document).write();
}
