/*
 * Rich-text editor that loads and saves its whole content as RTF through RTFToDocument and
 * DocumentToRTF. It reports every change of its document as TextChanged, except changes made while
 * LoadRTF runs. A syntax highlighter on the document lays a darker colour over text that is too
 * light, so only the drawing changes and the RTF keeps the stored colour. Pastes carrying URLs are
 * refused. In pasted HTML, runs styled as links lose their underline, anchor and blue before they
 * are inserted.
 */
#include "workspace/panels/RichTextEdit.h"

#include "richtext/RTFDocument.h"

#include <QMimeData>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>

namespace {

// Paints very light text darker without touching the stored formats: the highlighter's formats
// lie over the document's for drawing only.
class TLightTextHighlighter : public QSyntaxHighlighter
{
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    // Only fragments whose colour ShownColor alters get an overlay, and that format holds just a
    // foreground, so font and other attributes are drawn as stored. setFormat wants a start
    // relative to the block: a fragment at document position 120 in a block starting at 100 starts
    // at 20.
    void highlightBlock(const QString &) override
    {
        for (auto it = currentBlock().begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat stored = fragment.charFormat();
            // Fragments without a brush of their own use the default colour and are left alone.
            if (stored.foreground().style() == Qt::NoBrush)
                continue;
            const QColor colour = stored.foreground().color();
            const QColor shown = TRichTextEdit::ShownColor(colour);
            if (shown == colour)
                continue;
            QTextCharFormat format;
            format.setForeground(shown);
            setFormat(fragment.position() - currentBlock().position(), fragment.length(), format);
        }
    }
};

// Matches only underlined text with an explicit brush of exactly 0,0,255. rgb() drops alpha, so
// transparency is ignored, but 0,0,254 or blue without underline does not match.
bool isHyperlinkStyle(const QTextCharFormat &format)
{
    return format.fontUnderline() && format.foreground().style() != Qt::NoBrush &&
           format.foreground().color().rgb() == qRgb(0, 0, 255);
}

} // namespace

TRichTextEdit::TRichTextEdit(QWidget *parent) : QTextEdit(parent)
{
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTabChangesFocus(true);
    setAcceptRichText(true);
    document()->setDefaultFont(QFont(QStringLiteral("Arial"), 12));
    // Parented to the document, so it lives as long as the document and highlights it again after
    // each change.
    new TLightTextHighlighter(document());
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_loading)
            emit TextChanged();
    });
}

void TRichTextEdit::LoadRTF(const QString &rtf)
{
    m_loading = true;
    // Turning undo off for the load clears the stack and keeps the loaded content out of it.
    // m_loading stays set until after the load, so the contentsChanged signals it causes are not
    // reported.
    document()->setUndoRedoEnabled(false);
    RTFToDocument(rtf, *document());
    document()->setUndoRedoEnabled(true);
    moveCursor(QTextCursor::End);
    m_loading = false;
}

QString TRichTextEdit::RTF() const
{
    return DocumentToRTF(*document());
}

QColor TRichTextEdit::ShownColor(const QColor &stored)
{
    // White, at lightness 1.0 with saturation 0, keeps its hue and saturation and is shown at
    // lightness 0.86, a grey of about 219,219,219.
    if (stored.lightnessF() <= kMaxShownLightness)
        return stored;
    QColor shown = stored.toHsl();
    shown.setHslF(shown.hslHueF(), shown.hslSaturationF(), kMaxShownLightness);
    return shown.toRgb();
}

bool TRichTextEdit::canInsertFromMimeData(const QMimeData *source) const
{
    // Files and pictures are for the page, never for the text.
    return !source->hasUrls() && (source->hasText() || source->hasHtml());
}

// Pasted text that looks like a link (underlined pure blue) comes in as plain text in the
// editor's text colour.
void TRichTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (!canInsertFromMimeData(source))
        return;
    if (!source->hasHtml()) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    // The HTML is built in a scratch document so link runs can be restyled before anything reaches
    // the editor.
    QTextDocument pasted;
    pasted.setHtml(source->html());
    QTextCursor cursor(&pasted);
    for (QTextBlock block = pasted.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!isHyperlinkStyle(fragment.charFormat()))
                continue;
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            QTextCharFormat plain;
            plain.setFontUnderline(false);
            // The link blue gives way to the editor's current colour, or to black when the caret's
            // format has no brush.
            plain.setForeground(currentCharFormat().foreground().style() == Qt::NoBrush
                                    ? QBrush(Qt::black)
                                    : currentCharFormat().foreground());
            plain.setAnchor(false);
            cursor.mergeCharFormat(plain);
        }
    }
    textCursor().insertFragment(QTextDocumentFragment(&pasted));
}
