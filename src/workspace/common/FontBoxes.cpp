/*
 * Provides two combo boxes for text formatting. TFontNameBox lists the scalable, public font
 * families and draws each in its own face through a delegate. While its list is open, it shows a
 * floating label with the highlighted family in 20-point type followed by m_previewText;
 * FamilyChosen fires only on user activation. TFontSizeBox is an editable box of common point
 * sizes whose line edit takes only digits; it emits SizeChosen for any positive size picked or
 * typed, and EnterPressed for Return or Enter.
 */
#include "workspace/common/FontBoxes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Each family in its own face, 20 pixels right of a symbol of two overlapping letters T.
class TFontNameDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The style draws the row's background and selection first; the text is then drawn by hand
        // so the symbol and the family's own face can differ from the view's font.
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &base, painter, option.widget);
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        QFont symbol = option.font;
        symbol.setBold(true);
        painter->setFont(symbol);
        const QRect r = option.rect;
        painter->drawText(r.adjusted(2, 0, 0, 0), Qt::AlignVCenter, QStringLiteral("T"));
        painter->drawText(r.adjusted(6, 3, 0, 0), Qt::AlignVCenter, QStringLiteral("T"));
        // The family name is drawn in its own face at the list font's point size.
        QFont face(index.data().toString());
        face.setPointSizeF(option.font.pointSizeF());
        painter->setFont(face);
        painter->drawText(r.adjusted(20, 0, 0, 0), Qt::AlignVCenter, index.data().toString());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        // 20 pixels wider for the symbol, and at least the font's line height plus 6 pixels high.
        return {size.width() + 20, std::max(size.height(), option.fontMetrics.height() + 6)};
    }
};

constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72, 96};

} // namespace

TFontNameBox::TFontNameBox(QWidget *parent) : QComboBox(parent)
{
    setItemDelegate(new TFontNameDelegate(this));
    // Sized for 14 characters rather than the longest family name; it starts with no selection
    // until SelectFamily sets one.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(14);
    addItems(Families());
    setCurrentIndex(-1);
    connect(this, &QComboBox::activated, this, [this](int index) { emit FamilyChosen(itemText(index)); });
    connect(this, &QComboBox::highlighted, this, &TFontNameBox::showPreview);
}

TFontNameBox::~TFontNameBox()
{
    delete m_preview;
}

void TFontNameBox::showPopup()
{
    QComboBox::showPopup();
    // Made on the first opening and reused; having no parent, it is a separate top-level window
    // that the destructor deletes.
    if (!m_preview) {
        // A borderless window that clicks pass through.
        m_preview = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
        m_preview->setAutoFillBackground(true);
        m_preview->setBackgroundRole(QPalette::Base);
        m_preview->setAlignment(Qt::AlignCenter);
    }
    showPreview(currentIndex());
    // Its top-left corner sits at the box's bottom-right corner.
    m_preview->move(mapToGlobal(QPoint(width(), height())));
    m_preview->show();
}

void TFontNameBox::hidePopup()
{
    QComboBox::hidePopup();
    if (m_preview)
        m_preview->hide();
}

void TFontNameBox::showPreview(int index)
{
    if (!m_preview)
        return;
    // With no current item the preview shows only the dash and the preview text.
    const QString family = index >= 0 ? itemText(index) : QString();
    QFont face(family);
    face.setPointSize(20);
    const QString text = family + QStringLiteral(" - ") + m_previewText;
    m_preview->setFont(face);
    m_preview->setText(text);
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(20);
    // The width fits the text in the family's face plus 25 pixels. The height comes from a fixed
    // 20-point reference face plus 20, so every family gets the same height.
    m_preview->resize(QFontMetrics(face).horizontalAdvance(text) + 25,
                      QFontMetrics(arial).boundingRect(QStringLiteral("Xy")).height() + 20);
}

QStringList TFontNameBox::Families()
{
    QStringList families;
    for (const QString &family : QFontDatabase::families()) {
        // Bitmap fonts do not scale to paper; "Family [foundry]" names a family listed already.
        if (QFontDatabase::isPrivateFamily(family) || !QFontDatabase::isSmoothlyScalable(family) ||
            family.contains(QLatin1String(" [")))
            continue;
        families.append(family);
    }
    families.sort(Qt::CaseInsensitive);
    // A name equal, but for case, to the one before it is the same family.
    families.erase(std::unique(families.begin(), families.end(),
                               [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }),
                   families.end());
    return families;
}

void TFontNameBox::SelectFamily(const QString &family)
{
    // MatchFixedString compares without regard to case.
    int index = findText(family, Qt::MatchFixedString);
    // A face that is not installed shows the face the system draws in its place (Liberation
    // Sans for Arial), never an empty box.
    if (index < 0 && !family.isEmpty())
        index = findText(QFontInfo(QFont(family)).family(), Qt::MatchFixedString);
    // Index -1 clears the box when neither name is listed.
    setCurrentIndex(index);
}

TFontSizeBox::TFontSizeBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    // NoInsert keeps typed sizes out of the list, so it holds only kSizes.
    setInsertPolicy(QComboBox::NoInsert);
    for (const int size : kSizes)
        addItem(QString::number(size));
    lineEdit()->installEventFilter(this);
    connect(this, &QComboBox::activated, this, [this] {
        // A text that is not a positive number, an empty one included, gives 0 and emits nothing.
        if (const int size = Size())
            emit SizeChosen(size);
    });
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &typed) {
        // Strips any non-digit that got past the key filter, such as pasted text: pasting "1a2"
        // leaves "12" and emits 12.
        const QString digits = DigitsOnly(typed);
        if (digits != typed)
            lineEdit()->setText(digits);
        if (const int size = Size())
            emit SizeChosen(size);
    });
}

void TFontSizeBox::ShowSize(int points)
{
    // Zero or a negative size clears the text.
    setEditText(points > 0 ? QString::number(points) : QString());
}

int TFontSizeBox::Size() const
{
    bool ok = false;
    const int size = currentText().toInt(&ok);
    return ok && size > 0 ? size : 0;
}

QString TFontSizeBox::DigitsOnly(const QString &typed)
{
    QString digits;
    for (const QChar c : typed) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    return digits;
}

// Only digits are typed; Backspace and the other editing keys do nothing, Enter moves on.
bool TFontSizeBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Return and Enter are swallowed after the signal, so the combo box itself never acts
            // on them.
            emit EnterPressed();
            return true;
        }
        const QString text = key->text();
        const bool digit = text.size() == 1 && text[0] >= u'0' && text[0] <= u'9';
        const bool moves = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right ||
                           key->key() == Qt::Key_Home || key->key() == Qt::Key_End || key->key() == Qt::Key_Tab ||
                           key->key() == Qt::Key_Up || key->key() == Qt::Key_Down;
        return !digit && !moves;
    }
    return QComboBox::eventFilter(watched, event);
}
