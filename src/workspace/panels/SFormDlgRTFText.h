#pragma once

#include "workspace/panels/Subform.h"

class QAbstractButton;
class QButtonGroup;
class QToolButton;
class QTextCharFormat;
class TFBTextElement;
class TFontNameBox;
class TFontSizeBox;
class TRichTextEdit;
class TZQColorPopupButton;

// The "Text" tab: the rich-text editor of the focused text element with its formatting toolbar
// (font, size, colour, bold, italic, underline, shadow, horizontal and vertical alignment).
//
// Every change goes straight into the element: typing and formatting as the editor's RTF after
// each change (the editor's own undo covers them), the shadow and the alignments with an undo item
// of the album. Each change marks the album modified and is reported through the notification
// hub. The formatting chosen here is remembered in TDefaultWerte, which a new, empty text takes on.
class TSFormDlgRTFText : public TSubForm
{
    Q_OBJECT

public:
    explicit TSFormDlgRTFText(QWidget *tabPage);

    void ShowElement(TFBTextElement *element);
    TFBTextElement *Element() const { return m_element; }
    TRichTextEdit *Editor() const { return m_editor; }

protected:
    void AfterTranslate() override;
    void RegisterStrings() override;

private:
    QToolButton *addButton(const char *name, const QString &hint, bool checkable);
    void buildToolbar(class QHBoxLayout *bar);
    void applyDefaults();
    void followCaret(const QTextCharFormat &format);
    void textChanged();
    void mergeFormat(const QTextCharFormat &format);
    void chooseFamily(const QString &family);
    void chooseSize(int points);
    void chooseColor(uint32_t colour);
    void chooseMoreColors(int entry);
    void setStyle(int bit, bool on);
    void setShadow(bool on);
    void setAlignment(bool horizontal, int value);
    void showAlignment();
    void elementChanged();

    TFBTextElement *m_element = nullptr;
    bool m_guard = false;
    TRichTextEdit *m_editor;
    TFontNameBox *m_fontName;
    TFontSizeBox *m_fontSize;
    TZQColorPopupButton *m_colorButton;
    QToolButton *m_bold, *m_italic, *m_underline, *m_shadow;
    QButtonGroup *m_horizontal;
    QButtonGroup *m_vertical;
};
