/*
 * Panel that binds a TRichTextEdit to one TFBTextElement and keeps a formatting toolbar in step
 * with the caret. Every edit in the editor writes the whole RTF back into the element and counts
 * as a change outside the album's history. Font, size, colour and style choices merge into the
 * editor's character format and are also stored in TDefaultWerte. Shadow and alignment are element
 * attributes, so they get an undo record first. m_guard is held while controls are set from code,
 * so the handlers they trigger don't write back. The editor stays disabled until ShowElement gets
 * an element.
 */
#include "workspace/panels/SFormDlgRTFText.h"

#include "datafile/DataFile.h"
#include "document/Defaultwerte.h"
#include "document/ZereroduColor.h"
#include "document/ZereroduDocument.h"
#include "workspace/common/AccessibleNames.h"
#include "workspace/common/ColorPopupButton.h"
#include "workspace/common/FontBoxes.h"
#include "workspace/common/Multicaster.h"
#include "workspace/history/UndoManager.h"
#include "workspace/panels/RichTextEdit.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kToolbarHeight = 32;

// The red byte is the lowest, green the next and blue the third: 0x0000FF is red 255, and 0xFF0000
// is blue 255.
QColor qtColor(uint32_t colour)
{
    return QColor(int(colour & 0xFF), int(colour >> 8 & 0xFF), int(colour >> 16 & 0xFF));
}

// Inverse of qtColor; alpha is dropped and the top byte is always 0.
uint32_t colourRef(const QColor &colour)
{
    return uint32_t(colour.red()) | uint32_t(colour.green()) << 8 | uint32_t(colour.blue()) << 16;
}

struct AlignmentButton {
    const char *name;
    const char *hint;
};

// The order of these entries gives the button ids, which are the stored alignment values: 0 left,
// 1 centred, 2 right, 3 justified.
constexpr AlignmentButton kHorizontal[] = {
    {"sbLinks", "linksbündig"},
    {"sbZentriert", "zentriert"},
    {"sbRechts", "rechtsbündig"},
    {"sbBlocksatz", "Blocksatz"},
};
// Ids 0, 1 and 2 stand for top, middle and bottom.
constexpr AlignmentButton kVertical[] = {
    {"sbOben", "vertikal oben"},
    {"sbMitte", "vertikal zentriert"},
    {"sbUnten", "vertikal unten"},
};

// Lines of text set the way the alignment sets them: horizontally left, centred, right or
// justified; vertically three short lines at the top, middle or bottom of a frame.
QIcon alignmentIcon(bool horizontal, int value, const QColor &ink)
{
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    if (horizontal) {
        // Five bars 2 pixels high at y 2, 5, 8, 11 and 14. Odd lines are 10 wide except when
        // justified (value 3). A 10-wide bar starts at x 1 when left-aligned, at 4 when centred
        // and at 7 when right-aligned.
        for (int line = 0; line < 5; ++line) {
            const int width = value == 3 || line % 2 == 0 ? 16 : 10;
            const int left = value == 0 || value == 3 ? 1 : value == 1 ? 1 + (16 - width) / 2 : 17 - width;
            painter.fillRect(left, 2 + line * 3, width, 2, ink);
        }
    } else {
        painter.setPen(ink);
        painter.drawRect(0, 0, 17, 17);
        const int top = value == 0 ? 3 : value == 1 ? 6 : 9;
        for (int line = 0; line < 3; ++line)
            painter.fillRect(4, top + line * 2, 10, 1, ink);
    }
    return QIcon(pixmap);
}

} // namespace

TSFormDlgRTFText::TSFormDlgRTFText(QWidget *tabPage) : TSubForm(tabPage)
{
    setObjectName(QStringLiteral("SFormDlgRTFText"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto *bar = new QHBoxLayout;
    bar->setSpacing(2);
    layout->addLayout(bar);
    m_editor = new TRichTextEdit(this);
    m_editor->setObjectName(QStringLiteral("Editor"));
    // Disabled until ShowElement gets an element, so nothing can be typed without a target.
    m_editor->setEnabled(false);
    layout->addWidget(m_editor, 1);
    buildToolbar(bar);

    connect(m_editor, &TRichTextEdit::TextChanged, this, &TSFormDlgRTFText::textChanged);
    // Every move of the caret or change of its format updates the toolbar through followCaret.
    connect(m_editor, &QTextEdit::currentCharFormatChanged, this, &TSFormDlgRTFText::followCaret);
    InitLocalizerForm();
}

QToolButton *TSFormDlgRTFText::addButton(const char *name, const QString &hint, bool checkable)
{
    auto *button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    NameAfterToolTip(button);
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    // Square buttons of 28 pixels, 4 less than the bar height.
    button->setFixedSize(kToolbarHeight - 4, kToolbarHeight - 4);
    return button;
}

void TSFormDlgRTFText::buildToolbar(QHBoxLayout *bar)
{
    m_fontName = new TFontNameBox(this);
    m_fontName->setObjectName(QStringLiteral("cbSchriftart"));
    m_fontName->setToolTip(QStringLiteral("Schriftart"));
    bar->addWidget(m_fontName);
    m_fontSize = new TFontSizeBox(this);
    m_fontSize->setObjectName(QStringLiteral("cbSchriftgroesse"));
    m_fontSize->setToolTip(QStringLiteral("Schriftgröße"));
    m_fontSize->setFixedWidth(56);
    bar->addWidget(m_fontSize);
    m_colorButton = new TZQColorPopupButton(this);
    m_colorButton->setObjectName(QStringLiteral("sbFarbe"));
    m_colorButton->setToolTip(QStringLiteral("Schriftfarbe"));
    NameAfterToolTip(m_colorButton);
    m_colorButton->SetColorButtonStyle(TColorButtonStyle::cbsFont);
    m_colorButton->SetFlat(true);
    bar->addWidget(m_colorButton);

    m_bold = addButton("sbFett", QStringLiteral("Fett"), true);
    m_italic = addButton("sbKursiv", QStringLiteral("Kursiv"), true);
    m_underline = addButton("sbUnterstrichen", QStringLiteral("Unterstrichen"), true);
    // Each style button's glyph is drawn in the style it sets; the glyph texts themselves come
    // from AfterTranslate.
    QFont font = m_bold->font();
    font.setBold(true);
    m_bold->setFont(font);
    font.setBold(false);
    font.setItalic(true);
    m_italic->setFont(font);
    font.setItalic(false);
    font.setUnderline(true);
    m_underline->setFont(font);
    for (QToolButton *b : {m_bold, m_italic, m_underline})
        bar->addWidget(b);
    bar->addSpacing(8);
    m_shadow = addButton("sbSchatten", QStringLiteral("Schatten"), true);
    m_shadow->setText(QStringLiteral("S"));
    m_shadow->setStyleSheet(QStringLiteral("QToolButton { font-weight: bold; color: #555; }"));
    bar->addWidget(m_shadow);
    bar->addSpacing(8);

    // Each button's id is its position in the table. Only idClicked is connected, which fires on a
    // click and not on setChecked, so checking a button from code never calls setAlignment.
    const auto addGroup = [&](QButtonGroup *&group, const auto &buttons, bool horizontal) {
        group = new QButtonGroup(this);
        group->setExclusive(true);
        int value = 0;
        for (const AlignmentButton &b : buttons) {
            QToolButton *button = addButton(b.name, QString::fromUtf8(b.hint), true);
            button->setIcon(alignmentIcon(horizontal, value, palette().color(QPalette::ButtonText)));
            group->addButton(button, value++);
            bar->addWidget(button);
        }
        // Every group starts at its first value until ShowElement shows the element's own.
        group->button(0)->setChecked(true);
        connect(group, &QButtonGroup::idClicked, this, [this, horizontal](int id) { setAlignment(horizontal, id); });
        bar->addSpacing(8);
    };
    addGroup(m_horizontal, kHorizontal, true);
    addGroup(m_vertical, kVertical, false);
    bar->addStretch(1);

    connect(m_fontName, &TFontNameBox::FamilyChosen, this, &TSFormDlgRTFText::chooseFamily);
    connect(m_fontSize, &TFontSizeBox::SizeChosen, this, &TSFormDlgRTFText::chooseSize);
    connect(m_fontSize, &TFontSizeBox::EnterPressed, this, [this] { m_editor->setFocus(); });
    // A text that is no size leaves the box showing the editor's size again.
    connect(m_fontSize->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { followCaret(m_editor->currentCharFormat()); });
    connect(m_colorButton, &TZQColorPopupButton::OnColorChange, this, &TSFormDlgRTFText::chooseColor);
    connect(m_colorButton, &TZQColorPopupButton::OnMenuButtonClick, this, &TSFormDlgRTFText::chooseMoreColors);
    // toggled also fires when followCaret or ShowElement sets the check from code; setStyle and
    // setShadow return early under m_guard for that reason.
    connect(m_bold, &QToolButton::toggled, this, [this](bool on) { setStyle(TFontData::fsBold, on); });
    connect(m_italic, &QToolButton::toggled, this, [this](bool on) { setStyle(TFontData::fsItalic, on); });
    connect(m_underline, &QToolButton::toggled, this, [this](bool on) { setStyle(TFontData::fsUnderline, on); });
    connect(m_shadow, &QToolButton::toggled, this, &TSFormDlgRTFText::setShadow);
}

void TSFormDlgRTFText::RegisterStrings()
{
    RegisterString(QStringLiteral("BoldGlyph"), QStringLiteral("F"));
    RegisterString(QStringLiteral("ItalicGlyph"), QStringLiteral("K"));
    RegisterString(QStringLiteral("UnderlineGlyph"), QStringLiteral("U"));
    RegisterString(QStringLiteral("FontPreviewText"), QStringLiteral("Franz jagt im komplett verwahrlosten Taxi quer durch Bayern"));
}

void TSFormDlgRTFText::AfterTranslate()
{
    m_bold->setText(TranslateString(QStringLiteral("BoldGlyph")));
    m_italic->setText(TranslateString(QStringLiteral("ItalicGlyph")));
    m_underline->setText(TranslateString(QStringLiteral("UnderlineGlyph")));
    m_fontName->SetPreviewText(TranslateString(QStringLiteral("FontPreviewText")));
}

void TSFormDlgRTFText::ShowElement(TFBTextElement *element)
{
    m_element = element;
    m_editor->setEnabled(element != nullptr);
    if (!element)
        return;
    // The guard covers the shadow button, whose toggled signal would otherwise reach setShadow.
    m_guard = true;
    m_editor->LoadRTF(element->RTF());
    m_shadow->setChecked(element->HasShadow());
    // Out-of-range stored values select the last button, e.g. a HorzAlign of 7 checks button 3.
    m_horizontal->button(std::clamp<int>(element->HorzAlign, 0, 3))->setChecked(true);
    m_vertical->button(std::clamp<int>(element->VertAlign, 0, 2))->setChecked(true);
    showAlignment();
    m_guard = false;
    // Defaults apply only on the first showing of a new element and only if it is still empty;
    // clearing IsNew keeps a later showing from reapplying them.
    if (element->IsNew && m_editor->document()->isEmpty())
        applyDefaults();
    element->IsNew = false;
    // LoadRTF leaves the caret at the end, so the toolbar shows the format found there.
    followCaret(m_editor->currentCharFormat());
}

// A new, empty text starts with the formatting last chosen in the panel.
void TSFormDlgRTFText::applyDefaults()
{
    const TDefaultWerte &defaults = TDefaultWerte::Instance();
    // Every property is set explicitly, so the first typed text takes the remembered font, size,
    // style and colour in place of the document default.
    QTextCharFormat format;
    format.setFontFamilies({defaults.Font.Name});
    format.setFontPointSize(defaults.Font.Size);
    format.setFontWeight(defaults.Font.bold() ? QFont::Bold : QFont::Normal);
    format.setFontItalic(defaults.Font.italic());
    format.setFontUnderline(defaults.Font.underline());
    // The remembered colour is kept signed and read back in the byte order of qtColor.
    format.setForeground(qtColor(uint32_t(defaults.Font.Color)));
    m_editor->setCurrentCharFormat(format);
    // The shadow is an element attribute, so it is written into the element directly and the
    // button is only set to match, under the guard.
    m_element->SetHasShadow(defaults.HasShadow);
    m_guard = true;
    m_shadow->setChecked(defaults.HasShadow);
    m_guard = false;
}

void TSFormDlgRTFText::followCaret(const QTextCharFormat &format)
{
    m_guard = true;
    // resolve fills properties the format leaves unset from the document's default font, so the
    // toolbar shows what is drawn. For example, a format with no size shows the default of 12
    // points.
    const QFont font = format.font().resolve(m_editor->document()->defaultFont());
    m_fontName->SelectFamily(font.families().value(0, font.family()));
    // Fractional sizes are rounded for the box: 10.5 points shows as 11.
    m_fontSize->ShowSize(qRound(font.pointSizeF()));
    // A format without a brush shows as 0, which in this byte order is black.
    m_colorButton->SetColor(format.foreground().style() == Qt::NoBrush ? 0 : colourRef(format.foreground().color()));
    m_bold->setChecked(font.bold());
    m_italic->setChecked(font.italic());
    m_underline->setChecked(font.underline());
    m_guard = false;
}

// The editor lines its text up as the page does.
void TSFormDlgRTFText::showAlignment()
{
    static constexpr Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
    // Values above 3 are capped to justified, as in ShowElement.
    m_editor->document()->setDefaultTextOption(QTextOption(alignments[std::min<int>(m_element->HorzAlign, 3)]));
}

void TSFormDlgRTFText::textChanged()
{
    if (!m_element)
        return;
    // The whole content is serialized again on every change, not just the edited part.
    m_element->SetRTF(m_editor->RTF());
    // The editor takes typing back, the album's history does not.
    TUndoManager::Instance().ChangedOutsideHistory();
    elementChanged();
}

void TSFormDlgRTFText::elementChanged()
{
    // An element without a document still reports its change through the notification hub.
    if (m_element->Document())
        m_element->Document()->Modified = true;
    Multicaster().NotifyElementChanged(this, m_element);
}

void TSFormDlgRTFText::mergeFormat(const QTextCharFormat &format)
{
    // With a selection the format is merged into the selection; without one it becomes the format
    // for the next typed text.
    m_editor->mergeCurrentCharFormat(format);
}

void TSFormDlgRTFText::chooseFamily(const QString &family)
{
    if (m_guard)
        return;
    QTextCharFormat format;
    format.setFontFamilies({family});
    mergeFormat(format);
    // Focus goes back to the editor so typing can continue after a family is picked.
    m_editor->setFocus();
    TDefaultWerte::Instance().Font.Name = family;
}

void TSFormDlgRTFText::chooseSize(int points)
{
    if (m_guard)
        return;
    QTextCharFormat format;
    format.setFontPointSize(points);
    mergeFormat(format);
    // The stored default is 16-bit, so larger sizes are clamped to 65535.
    TDefaultWerte::Instance().Font.Size = quint16(std::min(points, 0xFFFF));
}

void TSFormDlgRTFText::chooseColor(uint32_t colour)
{
    if (m_guard)
        return;
    QTextCharFormat format;
    format.setForeground(qtColor(colour));
    mergeFormat(format);
    TDefaultWerte::Instance().Font.Color = qint32(colour);
}

void TSFormDlgRTFText::chooseMoreColors(int entry)
{
    // Only the popup's "more colours" entry opens the dialog; other entries are handled through
    // OnColorChange.
    if (entry != TZQColorPopupForm::MoreColorEntry)
        return;
    uint32_t colour = m_colorButton->Color();
    // ChooseColor starts from the button's current colour; a false result leaves the button, the
    // text and the defaults unchanged.
    if (!ChooseColor(colour))
        return;
    m_colorButton->SetColor(colour);
    chooseColor(colour);
}

void TSFormDlgRTFText::setStyle(int bit, bool on)
{
    if (m_guard)
        return;
    QTextCharFormat format;
    // Any bit other than bold and italic is handled as underline.
    if (bit == TFontData::fsBold)
        format.setFontWeight(on ? QFont::Bold : QFont::Normal);
    else if (bit == TFontData::fsItalic)
        format.setFontItalic(on);
    else
        format.setFontUnderline(on);
    mergeFormat(format);
    quint8 &style = TDefaultWerte::Instance().Font.Style;
    // Only the given bit of the remembered style is set or cleared; the other bits are kept.
    style = on ? quint8(style | bit) : quint8(style & ~bit);
}

void TSFormDlgRTFText::setShadow(bool on)
{
    // Returning when the value is unchanged keeps a toggle that only mirrors the element from
    // adding an undo item.
    if (m_guard || !m_element || m_element->HasShadow() == on)
        return;
    // The undo record is taken before the change so it holds the old attributes.
    TUndoManager::Instance().RecordTextAttributes(*m_element);
    m_element->SetHasShadow(on);
    TDefaultWerte::Instance().HasShadow = on;
    elementChanged();
}

void TSFormDlgRTFText::setAlignment(bool horizontal, int value)
{
    if (m_guard || !m_element)
        return;
    // A reference to whichever field the group edits, so the check and the write below share one
    // path.
    uint8_t &alignment = horizontal ? m_element->HorzAlign : m_element->VertAlign;
    if (alignment == value)
        return;
    TUndoManager::Instance().RecordTextAttributes(*m_element);
    alignment = uint8_t(value);
    // Also runs for vertical changes, where it only sets the horizontal alignment again.
    showAlignment();
    elementChanged();
}
