#include "richtext/RTFDocument.h"

#include "platform/Windows1252.h"
#include "richtext/RTFDrawer.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace {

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
        for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
            if (block != m_document.begin())
                m_body += QLatin1String("\\par\r\n");
            writeBlock(block);
        }
        QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\r\n{\\fonttbl");
        for (int i = 0; i < m_faces.size(); ++i)
            rtf += QStringLiteral("{\\f%1\\fnil\\fcharset0 %2;}").arg(i).arg(escaped(m_faces[i]));
        rtf += QLatin1String("}\r\n{\\colortbl;");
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
        const Qt::Alignment alignment = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        if (alignment & Qt::AlignHCenter)
            m_body += QLatin1String("\\qc");
        else if (alignment & (Qt::AlignRight | Qt::AlignTrailing))
            m_body += QLatin1String("\\qr");
        else if (alignment & Qt::AlignJustify)
            m_body += QLatin1String("\\qj");
        bool empty = true;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.text().isEmpty())
                continue;
            writeFormat(fragment.charFormat());
            writeText(fragment.text());
            empty = false;
        }
        // An empty paragraph keeps the font its line is as high as.
        if (empty)
            writeFormat(block.charFormat());
    }

    void writeFormat(const QTextCharFormat &format)
    {
        const RunFormat run = runFormat(format, m_document.defaultFont());
        m_body += QStringLiteral("\\plain\\f%1\\fs%2").arg(faceIndex(run.face)).arg(run.size * 2);
        if (run.bold)
            m_body += QLatin1String("\\b");
        if (run.italic)
            m_body += QLatin1String("\\i");
        if (run.underline)
            m_body += QLatin1String("\\ul");
        if (run.strikeOut)
            m_body += QLatin1String("\\strike");
        if (const int colour = colourIndex(run.colour))
            m_body += QStringLiteral("\\cf%1").arg(colour);
        m_body += u' ';
    }

    void writeText(const QString &text) { m_body += escaped(text); }

    static QString escaped(const QString &text)
    {
        QString out;
        out.reserve(text.size() + 8);
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u == u'\\' || u == u'{' || u == u'}') {
                out += u'\\';
                out += c;
            } else if (u == u'\t') {
                out += QLatin1String("\\tab ");
            } else if (u == QChar::LineSeparator || u == QChar::ParagraphSeparator) {
                out += QLatin1String("\\par ");
            } else if (u >= 0x20 && u < 0x7F) {
                out += c;
            } else if (u < 0x20) {
                continue; // control characters carry nothing a text box shows
            } else if (const unsigned char code = Windows1252::fromUnicode(c); code != '?') {
                out += QStringLiteral("\\'%1").arg(code, 2, 16, QLatin1Char('0'));
            } else {
                // \u takes a signed 16-bit number; a surrogate pair is written as its two halves.
                out += QStringLiteral("\\u%1?").arg(int(int16_t(u)));
            }
        }
        return out;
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
    QStringList m_faces;
    QList<uint32_t> m_colours{0};
    QString m_body;
};

} // namespace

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
        if (!run.isEmpty())
            cursor.insertText(run, charFormat(*runFont));
        run.clear();
    };
    for (const TRTFToken &token : reader.Tokens()) {
        switch (token.Kind) {
        case TRTFTokenKind::ParagraphEnd:
            flush();
            cursor.insertBlock(cursor.blockFormat(), charFormat(token.Font));
            break;
        case TRTFTokenKind::AlignmentMark: {
            flush();
            QTextBlockFormat block = cursor.blockFormat();
            block.setAlignment(qtAlignment(token.Alignment));
            cursor.setBlockFormat(block);
            break;
        }
        default:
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
