#include "workspace/dialogs/DateiNeuDlg.h"

#include "filters/HSLUtil.h"
#include "platform/Error.h"
#include "workspace/common/AccessibleNames.h"
#include "workspace/common/ColorRef.h"
#include "workspace/common/JpegResource.h"
#include "workspace/dialogs/DateiNeuWizzard.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace {

constexpr int kRowHeight = 30;
const QSize kListSize(180, 300);
const QSize kPictureSize(400, 300);

// The wizard's rows: a soft vertical gradient of the button face (the highlight when selected),
// a shadow line at the bottom and the caption at the right.
class TWizzardRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette &palette = option.palette;
        const uint32_t face = QColorToColorRef(palette.color(selected ? QPalette::Highlight : QPalette::Button));
        const QRect row = option.rect;
        QLinearGradient gradient(row.topLeft(), row.bottomLeft());
        gradient.setColorAt(0, ColorRefToQColor(AdjustColorHSL(face, 0, 0, 0.07f)));
        gradient.setColorAt(1, ColorRefToQColor(AdjustColorHSL(face, 0, 0, -0.07f)));
        painter->fillRect(row, gradient);
        painter->setPen(palette.color(QPalette::Dark));
        painter->drawLine(row.bottomLeft(), row.bottomRight());
        painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::ButtonText));
        painter->setFont(option.font);
        const QRect textArea = row.adjusted(4, 0, -10, 0);
        const QString caption = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, textArea.width());
        painter->drawText(textArea, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, caption);
    }
};

QPushButton *addButton(QBoxLayout *layout, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    layout->addWidget(button);
    return button;
}

} // namespace

TDateiNeuDlg::TDateiNeuDlg(QWidget *parent) : QDialog(parent), TLocalizerForm(this)
{
    setObjectName(QStringLiteral("DateiNeuDlg"));
    setWindowTitle(QStringLiteral("Neues Projekt anlegen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);

    panCaption = new QWidget(this);
    panCaption->setAutoFillBackground(true);
    QPalette captionPalette = panCaption->palette();
    captionPalette.setColor(QPalette::Window, palette().color(QPalette::Dark));
    panCaption->setPalette(captionPalette);
    lblCaption = new QLabel(panCaption);
    lblCaption->setStyleSheet(QStringLiteral("QLabel { font: 19px Arial; color: white; }"));
    auto *captionLayout = new QHBoxLayout(panCaption);
    captionLayout->setContentsMargins(12, 8, 12, 8);
    captionLayout->addWidget(lblCaption);
    layout->addWidget(panCaption);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(10, 0, 10, 0);
    body->setSpacing(10);
    lbSteps = new QListWidget(this);
    lbSteps->setObjectName(QStringLiteral("lbSteps"));
    lbSteps->setToolTip(QStringLiteral("Auswahl"));
    NameAfterToolTip(lbSteps);
    lbSteps->setFixedSize(kListSize);
    lbSteps->setFrameShape(QFrame::NoFrame);
    lbSteps->setItemDelegate(new TWizzardRowDelegate(lbSteps));
    lbSteps->installEventFilter(this);
    imgWizzard = new QLabel(this);
    imgWizzard->setObjectName(QStringLiteral("imgWizzard"));
    imgWizzard->setToolTip(QStringLiteral("Vorschau"));
    NameAfterToolTip(imgWizzard);
    imgWizzard->setFixedSize(kPictureSize);
    imgWizzard->setScaledContents(true);
    imgWizzard->setAlignment(Qt::AlignCenter);
    body->addWidget(lbSteps);
    body->addWidget(imgWizzard);
    layout->addLayout(body);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 0, 10, 0);
    BtnDateiOeffnen = addButton(buttons, "BtnDateiOeffnen", QStringLiteral("Projekt öffnen..."));
    buttons->addStretch(1);
    BtnZurueck = addButton(buttons, "BtnZurueck", QStringLiteral("<< Zurück"));
    BtnWeiter = addButton(buttons, "BtnWeiter", QStringLiteral("Weiter >>"));
    BtnAbbrechen = addButton(buttons, "BtnAbbrechen", QStringLiteral("Abbrechen"));
    BtnWeiter->setDefault(true);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(lbSteps, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_current && row >= 0 && row < m_current->ChildCount())
            preview(m_current->Child(row));
    });
    connect(lbSteps, &QListWidget::itemDoubleClicked, this, &TDateiNeuDlg::goNext);
    connect(BtnWeiter, &QPushButton::clicked, this, &TDateiNeuDlg::goNext);
    connect(BtnZurueck, &QPushButton::clicked, this, &TDateiNeuDlg::goBack);
    connect(BtnAbbrechen, &QPushButton::clicked, this, &TDateiNeuDlg::reject);
    connect(BtnDateiOeffnen, &QPushButton::clicked, this, [this] { done(kOpenInstead); });

    InitLocalizerForm();
    m_root = BuildWizzardTree([this](const QString &key) { return TranslateString(key); });
    showChildren(m_root.get());
}

TDateiNeuDlg::~TDateiNeuDlg() = default;

void TDateiNeuDlg::RegisterStrings()
{
    for (const char *text : {"OK", "Weiter", "Wählen Sie Ihr Format", "Wählen Sie Ihr Grundlayout", "Standard",
                             "Fullsize", "Tradition", "Horizon", "Verticon", "Border", "Randlos"})
        RegisterString(QString::fromUtf8(text));
}

int TDateiNeuDlg::Execute(TFBDocument &document)
{
    m_document = &document;
    return exec();
}

void TDateiNeuDlg::reject()
{
    done(kCancelled);
}

void TDateiNeuDlg::showChildren(TWizzardStep *step)
{
    m_current = step;
    lblCaption->setText(step->Heading);
    const QSignalBlocker blocker(lbSteps);
    lbSteps->clear();
    for (int i = 0; i < step->ChildCount(); ++i)
        lbSteps->addItem(step->Child(i)->Caption);
    BtnZurueck->setEnabled(step->Parent != nullptr);
    if (step->ChildCount() > 0) {
        lbSteps->setCurrentRow(0);
        preview(step->Child(0));
    }
}

void TDateiNeuDlg::preview(TWizzardStep *step)
{
    m_selected = step;
    const QString name = step->Picture.isEmpty() ? QStringLiteral("WIZ_START") : step->Picture;
    try {
        imgWizzard->setPixmap(QPixmap::fromImage(LoadJpegResource(name)));
    } catch (const EError &error) {
        imgWizzard->setText(error.message());
    }
    BtnWeiter->setText(step->ChildCount() > 0 ? TranslateString(QStringLiteral("Weiter")) + QStringLiteral(" >>")
                                              : TranslateString(QStringLiteral("OK")));
}

void TDateiNeuDlg::goNext()
{
    if (!m_selected)
        return;
    if (m_selected->ChildCount() > 0) {
        showChildren(m_selected);
        return;
    }
    const auto tr = [this](const QString &key) { return TranslateString(key); };
    if (m_document && RunWizzardAction(*m_document, m_selected->Action, tr))
        done(kBuilt);
}

void TDateiNeuDlg::goBack()
{
    TWizzardStep *previous = m_current;
    if (!previous->Parent)
        return;
    showChildren(previous->Parent);
    const QSignalBlocker blocker(lbSteps);
    lbSteps->setCurrentRow(m_current->IndexOf(previous));
    preview(previous);
}

bool TDateiNeuDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lbSteps && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Backspace) {
        goBack();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
