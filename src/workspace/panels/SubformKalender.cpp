/*
 * Builds the calendar panel and keeps its year display in step with the focused calendar.
 * ShowElement accepts any element but keeps it only if it is a TFBKalenderElement. UpdateYear then
 * writes that calendar's year into the bold label and enables plus and minus within
 * kFirstYear..kLastYear. The plus and minus buttons go through stepYear, which records an undo
 * item, sets the year on the whole document, marks it modified, notifies and refreshes the label.
 * The two text buttons open dialogs for the shown calendar.
 */
#include "workspace/panels/SubformKalender.h"

#include "calendar/Kalender.h"
#include "document/ZereroduDocument.h"
#include "workspace/common/Multicaster.h"
#include "workspace/dialogs/KalenderPropDlg.h"
#include "workspace/dialogs/SondertageDlg.h"
#include "workspace/history/UndoManager.h"

#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace {

QPushButton *namedButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// A flat button showing the desktop theme's icon of that name, or the program's own; the tool tip
// says what it does and also names it for screen readers.
QPushButton *iconButton(QWidget *parent, const char *name, const char *icon, const QString &hint)
{
    auto *button = namedButton(parent, name, QString());
    const QString iconName = QLatin1String(icon);
    // The theme icon comes first; the fallback resource is built from the same name, so "list-add"
    // becomes ":/toolbar/list-add.png".
    button->setIcon(QIcon::fromTheme(iconName, QIcon(QStringLiteral(":/toolbar/%1.png").arg(iconName))));
    button->setToolTip(hint);
    button->setFlat(true);
    button->setFixedSize(23, 22);
    return button;
}

} // namespace

TSFormKalender::TSFormKalender(QWidget *tabPage)
    : TSubForm(tabPage),
      BtnBearbeiten(namedButton(this, "BtnBearbeiten", QStringLiteral("Kalendereinstellungen bearbeiten"))),
      BtnFeiertageGeburtstage(
          namedButton(this, "BtnFeiertageGeburtstage", QStringLiteral("Feiertage und Geburtstage"))),
      lblKalenderjahr(new QLabel(QStringLiteral("Kalenderjahr:"), this)), lblJahr(new QLabel(this)),
      BtnPlus(iconButton(this, "BtnPlus", "list-add", QStringLiteral("Alle Kalender des Albums ein Jahr später"))),
      BtnMinus(iconButton(this, "BtnMinus", "list-remove", QStringLiteral("Alle Kalender des Albums ein Jahr früher")))
{
    setObjectName(QStringLiteral("SFormKalender"));
    lblKalenderjahr->setObjectName(QStringLiteral("lblKalenderjahr"));
    lblJahr->setObjectName(QStringLiteral("lblJahr"));
    lblJahr->setAlignment(Qt::AlignCenter);
    lblJahr->setMinimumWidth(48);
    QFont bold = lblJahr->font();
    bold.setBold(true);
    lblJahr->setFont(bold);
    BtnBearbeiten->setMinimumWidth(223);

    auto *layout = new QGridLayout(this);
    // Row 0 holds the two text buttons, spanning columns 0–1 and 2–4; row 1 holds the caption,
    // year, plus and minus. The stretch on column 5 and row 2 takes up spare space, so the
    // controls stay at the top left.
    layout->addWidget(BtnBearbeiten, 0, 0, 1, 2);
    layout->addWidget(BtnFeiertageGeburtstage, 0, 2, 1, 3);
    layout->addWidget(lblKalenderjahr, 1, 0);
    layout->addWidget(lblJahr, 1, 1);
    layout->addWidget(BtnPlus, 1, 2);
    layout->addWidget(BtnMinus, 1, 3);
    layout->setColumnStretch(5, 1);
    layout->setRowStretch(2, 1);

    connect(BtnBearbeiten, &QPushButton::clicked, this, &TSFormKalender::showProperties);
    connect(BtnFeiertageGeburtstage, &QPushButton::clicked, this, &TSFormKalender::showSpecialDays);
    connect(BtnPlus, &QPushButton::clicked, this, [this] { stepYear(1); });
    connect(BtnMinus, &QPushButton::clicked, this, [this] { stepYear(-1); });
    InitLocalizerForm();
}

void TSFormKalender::AfterTranslate()
{
    // This runs after each translation, so the icon-only buttons' accessible names follow their
    // translated tool tips.
    for (QPushButton *button : {BtnPlus, BtnMinus})
        button->setAccessibleName(button->toolTip());
}

void TSFormKalender::ShowElement(TFBElement *element)
{
    // A null or non-calendar element gives null. No update follows, so the label and buttons keep
    // whatever they showed last.
    m_element = dynamic_cast<TFBKalenderElement *>(element);
    if (m_element)
        UpdateYear();
}

void TSFormKalender::ElementChanged(TFBPage *, TFBElement *element)
{
    // Checking m_element first keeps a null element from matching while no calendar is shown.
    if (m_element && element == m_element)
        UpdateYear();
}

void TSFormKalender::UpdateYear()
{
    // m_element is dereferenced unchecked, so callers must have a calendar shown.
    const int year = m_element->KalenderData->Jahr();
    lblJahr->setText(QString::number(year));
    // At 2100 only minus stays enabled; at 1900 only plus does.
    BtnPlus->setEnabled(year < kLastYear);
    BtnMinus->setEnabled(year > kFirstYear);
}

// Every calendar of the album takes the shown calendar's year one on or back.
void TSFormKalender::stepYear(int step)
{
    if (!m_element)
        return;
    const int year = m_element->KalenderData->Jahr() + step;
    // This guard works apart from the button states: at 2100, a step of +1 gives 2101 and returns
    // before any undo item is recorded.
    if (year < kFirstYear || year > kLastYear)
        return;
    // The undo item is recorded before the document changes, so it captures the old year.
    TUndoManager::Instance().RecordCalendarYear(*m_element->Document());
    m_element->Document()->SetCalendarYear(year);
    m_element->Document()->Modified = true;
    Multicaster().NotifyElementChanged(this, m_element);
    // The label is refreshed from the calendar's stored year, not from the local sum.
    UpdateYear();
}

void TSFormKalender::showProperties()
{
    if (m_element)
        ShowCalendarDialog(window(), *m_element);
}

void TSFormKalender::showSpecialDays()
{
    if (m_element)
        ShowSpecialDaysDialog(window(), *m_element);
}
