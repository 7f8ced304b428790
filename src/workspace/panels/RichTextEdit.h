#pragma once

#include <QTextEdit>

// The editor of a text element's rich text. It reads the element's RTF with the reading the page
// uses and gives its whole content back as RTF of ours after every change (TextChanged), after
// its own undo and redo too. Undo, redo, cut, copy and paste are the editor's own while it has
// the keyboard focus. It wraps words, leaves Tab to the focus chain, takes no pictures or files,
// and shows text lighter than a lightness of 0.86 at 0.86 so that white text stays visible; the
// stored colour is not changed.
class TRichTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit TRichTextEdit(QWidget *parent = nullptr);

    // Replaces the content; the editor's undo starts afresh.
    void LoadRTF(const QString &rtf);
    QString RTF() const;

    // The lightness above which text is shown lighter than it is stored.
    static constexpr double kMaxShownLightness = 0.86;
    static QColor ShownColor(const QColor &stored);

signals:
    // The content changed by typing, formatting, pasting, undo or redo; not by LoadRTF.
    void TextChanged();

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    bool m_loading = false;
};
