/*
 * Draws a colour button and the pop-up of swatches and text entries it opens. TZQColorPopupButton
 * builds a new TZQColorPopupForm from its option flags in ShowPopup. layoutItems stacks the
 * no-colour entry, the standard colours, the user's custom colours and the remaining text entries
 * from top to bottom, recording each item's rectangle and the separator positions. The form tracks
 * the hot item under the mouse; on a release over an item it closes and emits ColorChosen or
 * EntryChosen, which the button turns into OnColorChange or OnMenuButtonClick, running the colour
 * dialog itself for the more-colour entry. The form's Closed signal, sent from hideEvent, clears
 * the button's m_popup so the button stops drawing as pressed.
 */
#include "workspace/common/ColorPopupButton.h"

#include "document/ColorList.h"
#include "document/ZereroduColor.h"
#include "workspace/common/ColorRef.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOption>

namespace {

// Pixel layout: text entries are kEntryHeight high, swatches sit in kCell squares with kColumns to
// a row, and each separator takes kSeparator pixels.
constexpr int kMargin = 5;
constexpr int kEntryHeight = 22;
constexpr int kCell = 18;
constexpr int kSwatch = 12;
constexpr int kSeparator = 12;
constexpr int kColumns = 8;
constexpr int kArrowWidth = 11;

// Packs red into the lowest byte as 0x00BBGGRR, the layout ColorRefToQColor reads: rgb(1, 2, 3)
// gives 0x00030201.
uint32_t rgb(int r, int g, int b)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
}

// Shared by all pop-ups and read at paint time, so SetCaptions changes the texts of any pop-up
// painted afterwards.
struct TCaptions {
    QString noColor = QStringLiteral("- ohne -");
    QString moreColor = QStringLiteral("andere Farbe...");
    QString gradient = QStringLiteral("Farbverlauf...");
    QString struktur = QStringLiteral("Strukturfüllung...");
};

TCaptions &captions()
{
    static TCaptions texts;
    return texts;
}

// The filled custom slots in slot order; a slot whose Get is negative is skipped, so the list may
// be empty.
QList<uint32_t> customColors()
{
    QList<uint32_t> colors;
    const TColorList &list = CustomColorList();
    for (int slot = 0; slot < TColorList::kSlots; ++slot)
        if (list.Get(slot) >= 0)
            colors.append(uint32_t(list.Get(slot)));
    return colors;
}

void paintArrow(QPainter &painter, const QRect &area, const QColor &color)
{
    const QPoint c = area.center();
    const QPoint points[] = {{c.x() - 3, c.y() - 1}, {c.x() + 3, c.y() - 1}, {c.x(), c.y() + 2}};
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPolygon(points, 3);
}

void paintFrame(QPainter &painter, const QRect &rect, bool sunken, const QPalette &palette)
{
    const QColor light = palette.color(QPalette::Light), dark = palette.color(QPalette::Dark);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(sunken ? dark : light);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(sunken ? light : dark);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
}

} // namespace

// The outline is drawn one pixel short at right and bottom so it stays inside rect; kNoColor gets
// a white fill crossed in red. save and restore keep the caller's pen and brush.
void PaintColorSwatch(QPainter &painter, const QRect &rect, uint32_t color)
{
    painter.save();
    const bool none = color == TZQColorPopupButton::kNoColor;
    painter.setPen(QColor(128, 128, 128));
    painter.setBrush(none ? QColor(Qt::white) : ColorRefToQColor(color));
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    if (none) {
        painter.setPen(QPen(QColor(200, 0, 0), 1));
        painter.drawLine(rect.topLeft(), rect.bottomRight());
        painter.drawLine(rect.topRight(), rect.bottomLeft());
    }
    painter.restore();
}

// ---- TZQColorPopupForm ----

const QList<uint32_t> &TZQColorPopupForm::StandardColors()
{
    // Red, green, blue; a line of the pop-up per line.
    // clang-format off
    static const int table[40][3] = {
        {0, 0, 0}, {153, 51, 0}, {51, 51, 0}, {0, 51, 0}, {0, 51, 102}, {0, 0, 128}, {51, 51, 153}, {51, 51, 51},
        {128, 0, 0}, {255, 102, 0}, {128, 128, 0}, {0, 128, 0}, {0, 128, 128}, {0, 0, 255}, {102, 102, 153}, {128, 128, 128},
        {255, 0, 0}, {255, 153, 0}, {153, 204, 0}, {51, 153, 102}, {51, 204, 204}, {51, 102, 255}, {128, 0, 128}, {150, 150, 150},
        {255, 0, 255}, {255, 204, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255}, {0, 204, 255}, {153, 51, 102}, {192, 192, 192},
        {255, 153, 204}, {255, 204, 153}, {255, 255, 153}, {204, 255, 204}, {204, 255, 255}, {153, 204, 255}, {204, 153, 255}, {255, 255, 255},
    };
    // clang-format on
    static const QList<uint32_t> colors = [] {
        // Built once; with kColumns at 8, the forty colours fill five rows of the pop-up.
        QList<uint32_t> list;
        for (const auto &[r, g, b] : table)
            list.append(rgb(r, g, b));
        return list;
    }();
    return colors;
}

// A Qt::Popup child of the button with WA_DeleteOnClose, so each close deletes it and every
// ShowPopup builds a new one; its items are fixed here from the options. Mouse tracking lights
// items with no button held.
TZQColorPopupForm::TZQColorPopupForm(TColorPopupOptions options, QWidget *button)
    : QWidget(button, Qt::Popup), m_button(button)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    layoutItems(options);
}

void TZQColorPopupForm::SetCaptions(const QString &noColor, const QString &moreColor, const QString &gradient,
                                    const QString &struktur)
{
    captions() = {noColor, moreColor, gradient, struktur};
}

QString TZQColorPopupForm::caption(int entry)
{
    switch (entry) {
    case NoColorEntry:
        return captions().noColor;
    case MoreColorEntry:
        return captions().moreColor;
    case GradientEntry:
        return captions().gradient;
    default:
        return captions().struktur;
    }
}

// A separator follows the standard colours only if any flag besides cpDefColor is set, and follows
// the custom colours only if any flag besides those two is set. Example, cpDefColor | cpMoreColor:
// y = 5, five swatch rows of 18 give 95, a separator line at 101 and y = 107, the text entry
// brings y to 129, and the height is 134.
void TZQColorPopupForm::layoutItems(TColorPopupOptions options)
{
    int y = kMargin;
    if (options & cpNoColor)
        y = addTextEntry(y, NoColorEntry);
    if (options & cpDefColor) {
        y = addSwatches(y, StandardColors());
        if (options & ~TColorPopupOptions(cpDefColor)) {
            m_separators.append(y + kSeparator / 2);
            y += kSeparator;
        }
    }
    // Read when the pop-up is built; with no filled slot the section and its separator are left
    // out.
    const QList<uint32_t> custom = options & cpCustColor ? customColors() : QList<uint32_t>();
    if (!custom.isEmpty()) {
        y = addSwatches(y, custom);
        if (options & ~TColorPopupOptions(cpDefColor | cpCustColor)) {
            m_separators.append(y + kSeparator / 2);
            y += kSeparator;
        }
    }
    const std::pair<TColorPopupOption, int> entries[] = {
        {cpMoreColor, MoreColorEntry}, {cpGradient, GradientEntry}, {cpStruktur, StrukturEntry}};
    for (const auto &[option, entry] : entries)
        if (options & option)
            y = addTextEntry(y, entry);
    setFixedSize(kWidth, y + kMargin);
}

int TZQColorPopupForm::addTextEntry(int y, int entry)
{
    m_items.append({QRect(kMargin, y, kWidth - 2 * kMargin, kEntryHeight), 0, entry});
    return y + kEntryHeight;
}

int TZQColorPopupForm::addSwatches(int y, const QList<uint32_t> &colors)
{
    // Rows are centred: (154 - 8 * 18) / 2 = 5 pixels from the left. The returned y rounds rows
    // up, so 10 colours take 2 rows, 36 pixels.
    const int left = (kWidth - kColumns * kCell) / 2;
    for (int i = 0; i < colors.size(); ++i)
        m_items.append(
            {QRect(left + i % kColumns * kCell, y + i / kColumns * kCell, kCell, kCell), colors[i], 0});
    return y + (int(colors.size()) + kColumns - 1) / kColumns * kCell;
}

QPoint TZQColorPopupForm::PlaceBelow(const QRect &buttonRect, const QSize &size, const QRect &screen)
{
    // Example: a button at (900, 700), 36 x 22, on a 1000 x 768 screen, with a pop-up of 154 x
    // 134. 722 + 134 passes 768, so y = 700 - 134 = 566; 900 + 154 passes 1000, so x = 936 - 154 =
    // 782.
    QPoint at(buttonRect.left(), buttonRect.bottom() + 1);
    if (at.y() + size.height() > screen.bottom() + 1)
        at.setY(buttonRect.top() - size.height());
    if (at.x() + size.width() > screen.right() + 1)
        at.setX(buttonRect.right() + 1 - size.width());
    return at;
}

int TZQColorPopupForm::itemAt(const QPoint &point) const
{
    // -1 over margins, separators or outside the pop-up.
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].rect.contains(point))
            return i;
    return -1;
}

void TZQColorPopupForm::setHot(int index)
{
    if (index != m_hot) {
        m_hot = index;
        update();
    }
}

void TZQColorPopupForm::paintEvent(QPaintEvent *)
{
    // Background, outer frame, each item with a frame only on the hot one (sunken while the left
    // button is held), then separators as sunken two-pixel lines.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    paintFrame(painter, rect(), false, palette());
    for (int i = 0; i < m_items.size(); ++i) {
        const TItem &item = m_items[i];
        if (item.entry == 0) {
            const int inset = (kCell - kSwatch) / 2;
            PaintColorSwatch(painter, item.rect.adjusted(inset, inset, -inset, -inset), item.color);
        } else {
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(item.rect, Qt::AlignCenter, caption(item.entry));
        }
        if (i == m_hot)
            paintFrame(painter, item.rect, m_pressed, palette());
    }
    for (const int y : m_separators) {
        paintFrame(painter, QRect(kMargin, y - 1, kWidth - 2 * kMargin, 2), true, palette());
    }
}

void TZQColorPopupForm::hideEvent(QHideEvent *)
{
    // Sent on every hide, however the pop-up closed, so the button drops its pointer before the
    // pop-up is deleted.
    emit Closed();
}

void TZQColorPopupForm::mouseMoveEvent(QMouseEvent *event)
{
    setHot(itemAt(event->position().toPoint()));
}

void TZQColorPopupForm::leaveEvent(QEvent *)
{
    setHot(-1);
}

// A press outside closes the pop-up and reaches the window under the mouse, except when that is
// the colour button: its press would only open the pop-up again.
void TZQColorPopupForm::mousePressEvent(QMouseEvent *event)
{
    if (!rect().contains(event->position().toPoint())) {
        const QPoint onButton = m_button->mapFromGlobal(event->globalPosition().toPoint());
        if (m_button->rect().contains(onButton))
            setAttribute(Qt::WA_NoMouseReplay);
        close();
        return;
    }
    // Only a left press draws the hot item sunken; a release over an item chooses it whatever the
    // button.
    m_pressed = event->button() == Qt::LeftButton;
    setHot(itemAt(event->position().toPoint()));
    update();
}

void TZQColorPopupForm::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    update();
    const int index = itemAt(event->position().toPoint());
    // Releasing over no item leaves the pop-up open.
    if (index < 0)
        return;
    // Copied, and the pop-up closed, before emitting, so a handler that opens a dialog, as the
    // more-colour entry does, runs with the pop-up gone.
    const TItem item = m_items[index];
    close();
    if (item.entry == 0)
        emit ColorChosen(item.color);
    else
        emit EntryChosen(item.entry);
}

// ---- TZQColorPopupButton ----

TZQColorPopupButton::TZQColorPopupButton(QWidget *parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::TabFocus);
    SetColorButtonStyle(TColorButtonStyle::cbsColor);
}

void TZQColorPopupButton::SetColor(uint32_t color)
{
    m_color = color;
    update();
}

void TZQColorPopupButton::SetColorButtonStyle(TColorButtonStyle style)
{
    m_style = style;
    // Replaces options set by SetColorPopupOptions: brush adds no colour and gradient, pen adds no
    // colour, font adds nothing.
    m_options = cpDefColor | cpCustColor | cpMoreColor;
    if (style == TColorButtonStyle::cbsBrush)
        m_options |= cpNoColor | cpGradient;
    else if (style == TColorButtonStyle::cbsPen)
        m_options |= cpNoColor;
    update();
}

void TZQColorPopupButton::SetFlat(bool flat)
{
    m_flat = flat;
    update();
}

QRect TZQColorPopupButton::arrowPart() const
{
    if (m_style == TColorButtonStyle::cbsColor)
        return rect();
    return QRect(width() - kArrowWidth, 0, kArrowWidth, height());
}

TZQColorPopupForm *TZQColorPopupButton::ShowPopup()
{
    // A new pop-up each time, deleted on close; m_popup is cleared through Closed.
    auto *popup = new TZQColorPopupForm(m_options, this);
    const QRect global(mapToGlobal(QPoint(0, 0)), size());
    // Falls back to the primary screen while the button has none; placement keeps the pop-up
    // inside the available geometry.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    popup->move(TZQColorPopupForm::PlaceBelow(global, popup->size(), screen->availableGeometry()));
    connect(popup, &TZQColorPopupForm::ColorChosen, this, [this](uint32_t color) {
        SetColor(color);
        emit OnColorChange(color);
    });
    connect(popup, &TZQColorPopupForm::EntryChosen, this, &TZQColorPopupButton::chooseEntry);
    connect(popup, &TZQColorPopupForm::Closed, this, [this] {
        m_popup = nullptr;
        update();
    });
    m_popup = popup;
    popup->show();
    update();
    return popup;
}

void TZQColorPopupButton::chooseEntry(int entry)
{
    // More colours never reaches OnMenuButtonClick; no colour first sets kNoColor and is then
    // reported like gradient and structure.
    if (entry == TZQColorPopupForm::MoreColorEntry) {
        chooseMoreColor();
        return;
    }
    if (entry == TZQColorPopupForm::NoColorEntry)
        SetColor(kNoColor);
    emit OnMenuButtonClick(entry);
}

void TZQColorPopupButton::chooseMoreColor()
{
    // The dialog starts from the colour, or from 0 for none; when ChooseColor returns false
    // nothing changes and nothing is emitted.
    uint32_t color = m_color == kNoColor ? 0 : m_color;
    if (!ChooseColor(color))
        return;
    SetColor(color);
    emit OnColorChange(color);
}

void TZQColorPopupButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // In cbsColor arrowPart is the whole button, so every left press opens the pop-up; otherwise
    // the main part applies its colour on release.
    if (arrowPart().contains(event->position().toPoint()))
        ShowPopup();
    else
        m_mainPressed = true;
    update();
}

void TZQColorPopupButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_mainPressed)
        return;
    m_mainPressed = false;
    update();
    // A release outside the button cancels; inside, the current colour is emitted again unchanged.
    if (rect().contains(event->position().toPoint()))
        emit OnColorChange(m_color);
}

void TZQColorPopupButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Down || event->key() == Qt::Key_Return)
        ShowPopup();
    else
        QWidget::keyPressEvent(event);
}

void TZQColorPopupButton::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void TZQColorPopupButton::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

void TZQColorPopupButton::paintSymbol(QPainter &painter, const QRect &area) const
{
    const QColor ink =
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ink, 1.5));
    switch (m_style) {
    case TColorButtonStyle::cbsFont: {
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(area.height());
        painter.setFont(font);
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("A"));
        break;
    }
    case TColorButtonStyle::cbsPen:
        painter.drawLine(area.bottomLeft() + QPoint(3, 0), area.topRight() - QPoint(3, 0));
        break;
    default:
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area.adjusted(4, 1, -4, -1), 2, 2);
        break;
    }
    painter.restore();
}

void TZQColorPopupButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Sunken while the main part is held or the pop-up is open; a flat button draws no bevel
    // unless it is hovered or down.
    const bool down = m_mainPressed || m_popup;
    if (!m_flat || m_hover || down) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    }
    const QColor arrow =
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    if (m_style == TColorButtonStyle::cbsColor) {
        PaintColorSwatch(painter, QRect(4, 4, width() - kArrowWidth - 6, height() - 8), m_color);
        paintArrow(painter, QRect(width() - kArrowWidth, 0, kArrowWidth - 2, height()), arrow);
        return;
    }
    // The symbol above a 4-pixel colour bar in the main part, a divider at its right edge, then
    // the arrow.
    const QRect main(0, 0, width() - kArrowWidth, height());
    paintSymbol(painter, QRect(main.left() + 3, 3, main.width() - 6, main.height() - 10));
    PaintColorSwatch(painter, QRect(main.left() + 4, main.bottom() - 6, main.width() - 8, 4), m_color);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(main.right(), 3, main.right(), height() - 4);
    paintArrow(painter, arrowPart(), arrow);
}
