/*
 * The new-document wizard's window: a caption bar, a list of the current step's choices, a cached
 * preview picture with its caption, and the buttons. showChildren fills the list from a
 * TWizzardStep and preselects one choice. preview shows the selected choice and sets m_selected.
 * goNext either descends into that choice or builds it into the document passed to Execute, and
 * goBack returns to the parent list. Every way out ends through done() with one of the k* codes,
 * which exec() hands back from Execute.
 */
#include "workspace/dialogs/DateiNeuDlg.h"

#include "filters/HSLUtil.h"
#include "platform/Error.h"
#include "workspace/common/AccessibleNames.h"
#include "workspace/common/ColorRef.h"
#include "workspace/dialogs/DateiNeuWizzard.h"

#include <QDate>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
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
        // The gradient comes from the highlight colour for the selected row and from the button
        // colour otherwise, shifted by +0.07 at the top and -0.07 at the bottom through
        // AdjustColorHSL.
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
        // The caption sits 4 px from the left edge and 10 px from the right edge, and is cut with
        // an ellipsis when it is wider than that.
        const QRect textArea = row.adjusted(4, 0, -10, 0);
        const QString caption = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, textArea.width());
        painter->drawText(textArea, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, caption);
    }
};

QPushButton *addButton(QBoxLayout *layout, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption);
    button->setObjectName(QLatin1String(name));
    // Not auto-default, so a focused button does not take over Return; Return stays with
    // BtnWeiter, the one default button.
    button->setAutoDefault(false);
    layout->addWidget(button);
    return button;
}

} // namespace

TDateiNeuDlg::TDateiNeuDlg(QWidget *parent, const QStringList &recentAlbums)
    : QDialog(parent), TLocalizerForm(this)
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
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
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
    // eventFilter watches the list for Backspace, which goes back one step.
    lbSteps->installEventFilter(this);
    imgWizzard = new QLabel(this);
    imgWizzard->setObjectName(QStringLiteral("imgWizzard"));
    imgWizzard->setToolTip(QStringLiteral("Vorschau"));
    NameAfterToolTip(imgWizzard);
    imgWizzard->setFixedSize(kPictureSize);
    imgWizzard->setAlignment(Qt::AlignCenter);
    lblBildText = new QLabel(this);
    lblBildText->setObjectName(QStringLiteral("lblBildText"));
    lblBildText->setAlignment(Qt::AlignCenter);
    auto *picture = new QVBoxLayout;
    picture->addWidget(imgWizzard);
    picture->addWidget(lblBildText);
    body->addWidget(lbSteps, 0, Qt::AlignTop);
    body->addLayout(picture);
    layout->addLayout(body);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 0, 10, 0);
    BtnDateiOeffnen = addButton(buttons, "BtnDateiOeffnen", QStringLiteral("Projekt öffnen..."));
    BtnZuletztGeoeffnet = addButton(buttons, "BtnZuletztGeoeffnet", QStringLiteral("Zuletzt geöffnet"));
    addRecentAlbums(recentAlbums);
    buttons->addStretch(1);
    BtnZurueck = addButton(buttons, "BtnZurueck", QStringLiteral("<< Zurück"));
    BtnWeiter = addButton(buttons, "BtnWeiter", QStringLiteral("Weiter >>"));
    BtnAbbrechen = addButton(buttons, "BtnAbbrechen", QStringLiteral("Abbrechen"));
    BtnWeiter->setDefault(true);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Arrow keys and clicks preview the choice under the cursor. The range check covers row -1 of
    // an emptied list.
    connect(lbSteps, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_current && row >= 0 && row < m_current->ChildCount())
            preview(m_current->Child(row));
    });
    connect(lbSteps, &QListWidget::itemDoubleClicked, this, &TDateiNeuDlg::goNext);
    connect(BtnWeiter, &QPushButton::clicked, this, &TDateiNeuDlg::goNext);
    connect(BtnZurueck, &QPushButton::clicked, this, &TDateiNeuDlg::goBack);
    connect(BtnAbbrechen, &QPushButton::clicked, this, &TDateiNeuDlg::reject);
    // The caller decides how to open an album from the return code; the document is left
    // untouched.
    connect(BtnDateiOeffnen, &QPushButton::clicked, this, [this] { done(kOpenInstead); });

    InitLocalizerForm();
    // The tree's captions and headings are translated once, here. Calendars preselect the year
    // after the current one.
    m_root = BuildWizzardTree([this](const QString &key) { return TranslateString(key); },
                              QDate::currentDate().year() + 1);
    showChildren(m_root.get());
    lbSteps->setFocus();
}

TDateiNeuDlg::~TDateiNeuDlg() = default;

void TDateiNeuDlg::RegisterStrings()
{
    for (const char *text : kWizzardTexts)
        RegisterString(QString::fromUtf8(text));
}

// Albums whose file is gone stay listed, greyed out: a removable disk may come back.
void TDateiNeuDlg::addRecentAlbums(const QStringList &albums)
{
    auto *menu = new QMenu(BtnZuletztGeoeffnet);
    for (const QString &path : albums) {
        QAction *action = menu->addAction(QFileInfo(path).fileName());
        action->setToolTip(path);
        action->setEnabled(QFileInfo(path).isFile());
        // The path is captured by value, so each action reports its own album through ChosenAlbum.
        connect(action, &QAction::triggered, this, [this, path] {
            m_chosenAlbum = path;
            done(kOpenRecent);
        });
    }
    menu->setToolTipsVisible(true);
    BtnZuletztGeoeffnet->setMenu(menu);
    BtnZuletztGeoeffnet->setEnabled(!albums.isEmpty());
}

int TDateiNeuDlg::Execute(TFBDocument &document)
{
    // Set before exec() so that goNext can build into it. Without Execute it stays null, and
    // choosing a leaf does nothing.
    m_document = &document;
    return exec();
}

void TDateiNeuDlg::reject()
{
    // Escape, the close box and Abbrechen all end with kCancelled rather than QDialog's 0.
    done(kCancelled);
}

void TDateiNeuDlg::showChildren(TWizzardStep *step)
{
    // Makes any lazily built children, such as years and months, before they are counted.
    step->EnsureChildren();
    m_current = step;
    lblCaption->setText(step->Heading);
    // Blocks currentRowChanged while the list is refilled, so no preview is made for each added
    // row; the preselected row is previewed explicitly below.
    const QSignalBlocker blocker(lbSteps);
    lbSteps->clear();
    for (int i = 0; i < step->ChildCount(); ++i)
        lbSteps->addItem(step->Child(i)->Caption);
    BtnZurueck->setEnabled(step->Parent != nullptr);
    if (step->ChildCount() > 0) {
        // Preselected may lie outside the list, so it is clamped. The row is centred because a
        // year list holds 201 entries.
        const int row = std::clamp(step->Preselected, 0, step->ChildCount() - 1);
        lbSteps->setCurrentRow(row);
        lbSteps->scrollToItem(lbSteps->item(row), QAbstractItemView::PositionAtCenter);
        preview(step->Child(row));
    }
}

const TWizzardPreview &TDateiNeuDlg::previewOf(const TWizzardStep &step)
{
    // Steps that would build the same thing share a preview. A format carries its first choice's
    // Action, and the twelve months of one year differ only in FirstMonth.
    const auto key = std::tuple(step.Action, step.Year, step.FirstMonth);
    auto found = m_previews.find(key);
    if (found == m_previews.end()) {
        // Rendered at the screen's pixel density; for example, ratio 2 gives an 800 × 600 image
        // that is shown at 400 × 300.
        const qreal ratio = imgWizzard->devicePixelRatioF();
        TWizzardPreview made;
        try {
            made = MakeWizzardPreview(step, kPictureSize * ratio,
                                      [this](const QString &text) { return TranslateString(text); });
            made.Picture.setDevicePixelRatio(ratio);
        } catch (const EError &error) {
            // A failed preview shows the error text under an empty picture. That result is cached
            // too, so the preview is not retried.
            made.Caption = error.message();
        }
        found = m_previews.emplace(key, std::move(made)).first;
    }
    // The reference stays valid, because std::map entries do not move when others are added.
    return found->second;
}

void TDateiNeuDlg::preview(TWizzardStep *step)
{
    m_selected = step;
    const TWizzardPreview &shown = previewOf(*step);
    imgWizzard->setPixmap(QPixmap::fromImage(shown.Picture));
    lblBildText->setText(shown.Caption);
    // "Weiter >>" while the choice leads to further choices, "OK" on a choice that builds a
    // document.
    BtnWeiter->setText(step->HasChildren() ? TranslateString(QStringLiteral("Weiter")) + QStringLiteral(" >>")
                                           : TranslateString(QStringLiteral("OK")));
}

void TDateiNeuDlg::goNext()
{
    if (!m_selected)
        return;
    if (m_selected->HasChildren()) {
        showChildren(m_selected);
        return;
    }
    const auto tr = [this](const QString &key) { return TranslateString(key); };
    // When RunWizzardAction finds no document type, the dialog stays open on the same choice.
    if (m_document && RunWizzardAction(*m_document, *m_selected, tr))
        done(kBuilt);
}

void TDateiNeuDlg::goBack()
{
    TWizzardStep *previous = m_current;
    if (!previous->Parent)
        return;
    // showChildren selects the parent's preselected choice. The step just left is then reselected
    // with signals blocked, and previewed, so that the picture and the selection agree.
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
        // Consumed, so the list does not handle Backspace itself.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
