#pragma once

#include <QComboBox>

class QLabel;

// The toolbar's font-name box: a drop-down list of the installed font families, sorted, each name
// once and drawn in its own face beside a small "TT" symbol. While the list is open, a preview
// beside it shows the highlighted family with a sample text at 20 points.
class TFontNameBox : public QComboBox
{
    Q_OBJECT

public:
    explicit TFontNameBox(QWidget *parent = nullptr);
    ~TFontNameBox() override;

    void showPopup() override;
    void hidePopup() override;
    void SetPreviewText(const QString &text) { m_previewText = text; }
    // The preview window while the list is open, else none.
    const QLabel *Preview() const { return m_preview; }

    // Selects the family, compared without regard to case; no selection when it is not listed.
    void SelectFamily(const QString &family);

    // The installed families as the list shows them.
    static QStringList Families();

signals:
    void FamilyChosen(const QString &family);

private:
    void showPreview(int index);

    QString m_previewText = QStringLiteral("Franz jagt im komplett ...");
    QLabel *m_preview = nullptr;
};

// The toolbar's size box: the usual point sizes, and typing that keeps only digits. Enter hands
// the keyboard focus on (EnterPressed).
class TFontSizeBox : public QComboBox
{
    Q_OBJECT

public:
    explicit TFontSizeBox(QWidget *parent = nullptr);

    void ShowSize(int points);
    // The size the box shows, or 0 when its text is not a whole number above 0.
    int Size() const;

    // What typing the text leaves in the box: its digits.
    static QString DigitsOnly(const QString &typed);

signals:
    void SizeChosen(int points);
    void EnterPressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
