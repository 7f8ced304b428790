#pragma once

#include <cstdint>
#include <QFlags>
#include <QList>
#include <QRect>
#include <QWidget>

enum class TColorButtonStyle { cbsColor, cbsBrush, cbsPen, cbsFont };

enum TColorPopupOption {
    cpDefColor = 1 << 0,
    cpCustColor = 1 << 1,
    cpNoColor = 1 << 2,
    cpMoreColor = 1 << 3,
    cpGradient = 1 << 4,
    cpStruktur = 1 << 5,
};
Q_DECLARE_FLAGS(TColorPopupOptions, TColorPopupOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TColorPopupOptions)

// The pop-up of a colour button: the entries its options ask for, top to bottom. A swatch stands
// for its colour; a text entry for a menu choice (no colour, more colours, gradient, structure).
class TZQColorPopupForm : public QWidget
{
    Q_OBJECT

public:
    enum { NoColorEntry = -2, MoreColorEntry = -3, GradientEntry = -4, StrukturEntry = -5 };
    static constexpr int kWidth = 154;
    // The forty colours of the pop-up, 0x00BBGGRR, row by row.
    static const QList<uint32_t> &StandardColors();

    struct TItem {
        QRect rect;
        // A swatch's colour; unused for a text entry.
        uint32_t color = 0;
        // 0 for a swatch, otherwise the entry's NoColorEntry ... StrukturEntry.
        int entry = 0;
    };

    TZQColorPopupForm(TColorPopupOptions options, QWidget *button);

    const QList<TItem> &Items() const { return m_items; }
    // Where the pop-up of the size goes for a button at buttonRect (both in screen pixels): under
    // it, or above it when it would leave the screen at the bottom; right-aligned to it when it
    // would leave the screen at the right.
    static QPoint PlaceBelow(const QRect &buttonRect, const QSize &size, const QRect &screen);
    // The entries' captions for every pop-up from now on.
    static void SetCaptions(const QString &noColor, const QString &moreColor, const QString &gradient,
                            const QString &struktur);

signals:
    void ColorChosen(uint32_t color);
    void EntryChosen(int entry);
    void Closed();

protected:
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void layoutItems(TColorPopupOptions options);
    int addTextEntry(int y, int entry);
    int addSwatches(int y, const QList<uint32_t> &colors);
    int itemAt(const QPoint &point) const;
    void setHot(int index);
    static QString caption(int entry);

    QList<TItem> m_items;
    QList<int> m_separators;
    QWidget *m_button;
    int m_hot = -1;
    bool m_pressed = false;
};

// A small button that shows a colour and offers a pop-up of colours to choose from. In the style
// cbsColor the whole button opens the pop-up; in the other styles it is split into a main part
// with the style's symbol over a bar of the colour, which applies the colour again, and an arrow
// part that opens the pop-up. The colour 1 stands for no colour.
//
// "andere Farbe..." runs the colour dialog itself (with the user's custom colours) and reports a
// confirmed colour like a swatch; the other text entries are left to the owner (OnMenuButtonClick).
class TZQColorPopupButton : public QWidget
{
    Q_OBJECT

public:
    static constexpr uint32_t kNoColor = 1;

    explicit TZQColorPopupButton(QWidget *parent = nullptr);

    uint32_t Color() const { return m_color; }
    void SetColor(uint32_t color);
    TColorButtonStyle ColorButtonStyle() const { return m_style; }
    // Also sets the options that belong to the style.
    void SetColorButtonStyle(TColorButtonStyle style);
    TColorPopupOptions ColorPopupOptions() const { return m_options; }
    void SetColorPopupOptions(TColorPopupOptions options) { m_options = options; }
    bool Flat() const { return m_flat; }
    void SetFlat(bool flat);

    // Opens the pop-up under the button; it is deleted when it closes.
    TZQColorPopupForm *ShowPopup();
    // The open pop-up; none once it closed.
    TZQColorPopupForm *Popup() const { return m_popup; }

    QSize sizeHint() const override { return {36, 22}; }

signals:
    void OnColorChange(uint32_t newColor);
    // NoColorEntry (the colour is then 1), GradientEntry or StrukturEntry.
    void OnMenuButtonClick(int btnIndex);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QRect arrowPart() const;
    void paintSymbol(class QPainter &painter, const QRect &area) const;
    void chooseEntry(int entry);
    void chooseMoreColor();

    uint32_t m_color = 0;
    TColorButtonStyle m_style = TColorButtonStyle::cbsColor;
    TColorPopupOptions m_options;
    bool m_flat = false;
    bool m_hover = false;
    bool m_mainPressed = false;
    TZQColorPopupForm *m_popup = nullptr;
};

// Paints a colour swatch; the colour 1 (no colour) as a white square crossed out.
void PaintColorSwatch(class QPainter &painter, const QRect &rect, uint32_t color);
