/*
 * Edits the album's holidays and birthdays in two lists, each with buttons for adding, changing
 * and removing, and the holiday list also takes iCalendar imports and public holidays. Every
 * change follows the same path: TUndoManager records the special days, the document's lists are
 * changed, and then changed() marks the album modified, tells the multicaster the calendar changed
 * and refills both lists. The rows map directly onto data: holiday rows index Feiertage, which
 * fill() sorts before it shows them, and birthday rows index m_birthdays, which fill() rebuilds
 * from Geburtstage. TSondertagEditDlg asks for one date and text.
 */
#include "workspace/dialogs/SondertageDlg.h"

#include "calendar/ICalendarImport.h"
#include "workspace/dialogs/ICalendarImportDlg.h"
#include "calendar/Kalender.h"
#include "calendar/PublicHolidays.h"
#include "document/ZereroduDocument.h"
#include "platform/Error.h"
#include "workspace/common/Multicaster.h"
#include "workspace/history/UndoManager.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A leap year, so that a birthday on the 29th of February can be entered.
constexpr int kBirthdayEntryYear = 2000;

// The object name lets the localizer find the button and translate its text.
QPushButton *namedButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// A flat list with no root decoration and a single selected row.
QTreeWidget *dayList(QWidget *parent, const char *name)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setMinimumSize(300, 260);
    return list;
}

// The user's short date without the year, for the day of a birthday ("14.01" or "14/01").
QString dayMonthFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // Drops a trailing year and the separators before it: "dd.MM.yyyy" becomes "dd.MM" and
    // "M/d/yy" becomes "M/d". The next line drops a leading year, so "yyyy-MM-dd" becomes "MM-dd".
    format.remove(QRegularExpression(QStringLiteral("[^dM]*y+[^dM]*$")));
    format.remove(QRegularExpression(QStringLiteral("^y+[^dM]*")));
    return format;
}

int selectedRow(const QTreeWidget *list)
{
    // Returns -1 unless a current item exists and is also selected. A current item alone is not
    // enough, because it can remain after its selection is cleared.
    const QModelIndex current = list->currentIndex();
    return current.isValid() && list->currentItem() && list->currentItem()->isSelected() ? current.row() : -1;
}

QString yearsText(const std::set<int> &years)
{
    // Joins the years in ascending set order, for example {2024, 2025} becomes "2024, 2025".
    QStringList texts;
    for (const int year : years)
        texts.append(QString::number(year));
    return texts.join(QStringLiteral(", "));
}

} // namespace

// --- TSondertagEditDlg ------------------------------------------------------------------------

TSondertagEditDlg::TSondertagEditDlg(QWidget *parent, bool birthday)
    : QDialog(parent), TLocalizerForm(this), edDatum(new QDateEdit(this)), edText(new QLineEdit(this))
{
    // Two names, so that each kind keeps its own title in the language files.
    setObjectName(birthday ? QStringLiteral("GeburtstagEditDlg") : QStringLiteral("FeiertagEditDlg"));
    // Only fallback titles; the localizer replaces them by the object name.
    setWindowTitle(birthday ? QStringLiteral("Geburtstag") : QStringLiteral("Feiertag"));
    edDatum->setCalendarPopup(true);
    // Day and month in the user's order; a birthday has no year to ask for.
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // Widens a two-digit year so that holidays of any century can be entered: "dd.MM.yy" becomes
    // "dd.MM.yyyy".
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    if (birthday) {
        // For a birthday the widened format is discarded in favour of day and month alone.
        format = dayMonthFormat();
        // Today's day and month in the leap entry year. A 29th of February is therefore valid as
        // the starting date, and the range keeps the year fixed.
        edDatum->setDate(QDate(kBirthdayEntryYear, QDate::currentDate().month(), QDate::currentDate().day()));
        edDatum->setDateRange(QDate(kBirthdayEntryYear, 1, 1), QDate(kBirthdayEntryYear, 12, 31));
    } else {
        edDatum->setDate(QDate::currentDate());
    }
    edDatum->setDisplayFormat(format);
    edText->setObjectName(QStringLiteral("edText"));
    edText->setMinimumWidth(260);

    auto *lblDatum = new QLabel(QStringLiteral("Datum:"), this);
    lblDatum->setObjectName(QStringLiteral("lblDatum"));
    auto *lblText = new QLabel(QStringLiteral("Text:"), this);
    lblText->setObjectName(QStringLiteral("lblText"));
    auto *buttons = OkCancelButtons(this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    // OK stays off until the text signal below sees a non-empty trimmed text, so whitespace alone
    // never enables it.
    m_ok->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Only accepted is connected; rejected is presumably handled by OkCancelButtons, which is not
    // shown here.
    connect(edText, &QLineEdit::textChanged, this, [this] { m_ok->setEnabled(!Text().isEmpty()); });

    auto *form = new QFormLayout;
    form->addRow(lblDatum, edDatum);
    form->addRow(lblText, edText);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    InitLocalizerForm();
}

QDate TSondertagEditDlg::Date() const
{
    return edDatum->date();
}

QString TSondertagEditDlg::Text() const
{
    return edText->text().trimmed();
}

void TSondertagEditDlg::SetDay(QDate date, const QString &text)
{
    edDatum->setDate(date);
    edText->setText(text);
}

// --- TSondertageDlg ---------------------------------------------------------------------------

TSondertageDlg::TSondertageDlg(QWidget *parent, TFBKalenderElement &calendar)
    : QDialog(parent), TLocalizerForm(this), m_calendar(calendar), m_document(*calendar.Document()),
      lvFeiertage(dayList(this, "lvFeiertage")), lvGeburtstage(dayList(this, "lvGeburtstage")),
      BtnFeiertagNeu(namedButton(this, "BtnFeiertagNeu", QStringLiteral("Hinzufügen..."))),
      BtnFeiertagBearbeiten(namedButton(this, "BtnFeiertagBearbeiten", QStringLiteral("Bearbeiten..."))),
      BtnFeiertagEntfernen(namedButton(this, "BtnFeiertagEntfernen", QStringLiteral("Entfernen"))),
      BtnImportieren(namedButton(this, "BtnImportieren", QStringLiteral("Importieren..."))),
      BtnFeiertageHinzufuegen(namedButton(this, "BtnFeiertageHinzufuegen", QStringLiteral("Feiertage hinzufügen..."))),
      BtnGeburtstagNeu(namedButton(this, "BtnGeburtstagNeu", QStringLiteral("Hinzufügen..."))),
      BtnGeburtstagBearbeiten(namedButton(this, "BtnGeburtstagBearbeiten", QStringLiteral("Bearbeiten..."))),
      BtnGeburtstagEntfernen(namedButton(this, "BtnGeburtstagEntfernen", QStringLiteral("Entfernen")))
{
    setObjectName(QStringLiteral("SondertageDlg"));
    setWindowTitle(QStringLiteral("Feiertage und Geburtstage"));
    BtnImportieren->setToolTip(QStringLiteral("Feiertage aus einer iCalendar-Datei (.ics) übernehmen"));

    // Builds one group box with the list on the left, which takes the spare width, and a column of
    // buttons stretched to the top on the right.
    const auto group = [this](const char *name, const QString &title, QTreeWidget *list,
                              std::initializer_list<QPushButton *> buttons) {
        auto *box = new QGroupBox(title, this);
        box->setObjectName(QString::fromLatin1(name));
        auto *column = new QVBoxLayout;
        for (QPushButton *button : buttons)
            column->addWidget(button);
        column->addStretch(1);
        auto *row = new QHBoxLayout(box);
        row->addWidget(list, 1);
        row->addLayout(column);
        // Reparents the list and its buttons into the box, so the box owns them.
        list->setParent(box);
        for (QPushButton *button : buttons)
            button->setParent(box);
        return box;
    };
    QGroupBox *holidays = group("gbFeiertage", QStringLiteral("Feiertage"), lvFeiertage,
                                {BtnFeiertagNeu, BtnFeiertagBearbeiten, BtnFeiertagEntfernen, BtnImportieren,
                                 BtnFeiertageHinzufuegen});
    QGroupBox *birthdays = group("gbGeburtstage", QStringLiteral("Geburtstage"), lvGeburtstage,
                                 {BtnGeburtstagNeu, BtnGeburtstagBearbeiten, BtnGeburtstagEntfernen});
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton *close = buttons->button(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("BtnSchliessen"));
    close->setText(QStringLiteral("Schließen"));
    // Close only rejects. The changes are already in the album, so closing does not undo them.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    auto *lists = new QHBoxLayout;
    lists->addWidget(holidays);
    lists->addWidget(birthdays);
    layout->addLayout(lists, 1);
    layout->addWidget(buttons);

    // Row -1 tells editHoliday to add a new day rather than change an existing one.
    connect(BtnFeiertagNeu, &QPushButton::clicked, this, [this] { editHoliday(-1); });
    connect(BtnFeiertagBearbeiten, &QPushButton::clicked, this, [this] { editHoliday(selectedRow(lvFeiertage)); });
    // Activating an item, for example by double-click or Enter, edits it just as the edit button
    // does.
    connect(lvFeiertage, &QTreeWidget::itemActivated, this, [this] { editHoliday(selectedRow(lvFeiertage)); });
    connect(BtnFeiertagEntfernen, &QPushButton::clicked, this,
            [this] { removeSelected(lvFeiertage, &TSondertageDlg::RemoveHoliday); });
    connect(BtnImportieren, &QPushButton::clicked, this, &TSondertageDlg::chooseImportFile);
    connect(BtnFeiertageHinzufuegen, &QPushButton::clicked, this, &TSondertageDlg::choosePublicHolidays);
    connect(BtnGeburtstagNeu, &QPushButton::clicked, this, [this] { editBirthday(-1); });
    connect(BtnGeburtstagBearbeiten, &QPushButton::clicked, this,
            [this] { editBirthday(selectedRow(lvGeburtstage)); });
    connect(lvGeburtstage, &QTreeWidget::itemActivated, this, [this] { editBirthday(selectedRow(lvGeburtstage)); });
    connect(BtnGeburtstagEntfernen, &QPushButton::clicked, this,
            [this] { removeSelected(lvGeburtstage, &TSondertageDlg::RemoveBirthday); });
    // Both lists re-enable their buttons whenever their selection changes.
    for (QTreeWidget *list : {lvFeiertage, lvGeburtstage})
        connect(list, &QTreeWidget::itemSelectionChanged, this, &TSondertageDlg::updateButtons);
    InitLocalizerForm();
}

void TSondertageDlg::RegisterStrings()
{
    // Registers the texts that are looked up with TranslateString at run time, so that the
    // language files carry them.
    for (const char *text : {"Datum", "Text", "Jahre", "iCalendar-Dateien (*.ics)", "Alle Dateien (*)",
                             "Feiertage importieren", "In der Datei stehen keine Tage, die noch fehlen.",
                             "Gesetzliche Feiertage", "Land oder Bundesland:", "Diese Feiertage stehen schon in der Liste."})
        RegisterString(QString::fromUtf8(text));
}

void TSondertageDlg::AfterTranslate()
{
    const QString date = TranslateString(QStringLiteral("Datum"));
    const QString text = TranslateString(QStringLiteral("Text"));
    lvFeiertage->setHeaderLabels({date, text});
    lvGeburtstage->setHeaderLabels({date, text, TranslateString(QStringLiteral("Jahre"))});
    // Refills the lists, so dates are formatted anew and the lists appear whenever the texts are
    // translated.
    fill();
}

// Shows both lists as the album holds them, keeping the selections.
void TSondertageDlg::fill()
{
    // Blocks the selection signals while the lists are cleared and refilled; updateButtons runs
    // once at the end.
    const QSignalBlocker holidayBlocker(lvFeiertage), birthdayBlocker(lvGeburtstage);
    // Selections are kept by row position, not by item, so they survive clear() only as row
    // numbers.
    const int holidayRow = selectedRow(lvFeiertage);
    const int birthdayRow = selectedRow(lvGeburtstage);
    lvFeiertage->clear();
    // Sorting before filling keeps row i equal to Item(i); ChangeHoliday, RemoveHoliday and
    // editHoliday rely on that.
    m_document.Feiertage.SortByDate();
    const QLocale locale;
    for (int i = 0; i < m_document.Feiertage.Count(); ++i) {
        const TKalendertagSpezial &day = m_document.Feiertage.Item(i);
        new QTreeWidgetItem(lvFeiertage, {locale.toString(DayCountToDate(day.Datum), QLocale::ShortFormat), day.Text});
    }
    lvGeburtstage->clear();
    // Birthday rows index m_birthdays, not Geburtstage. YearlyDays may merge several stored days
    // into one row with a set of years.
    m_birthdays = YearlyDays(m_document.Geburtstage);
    for (const TYearlyDay &day : m_birthdays) {
        // Uses the leap entry year so that a 29th of February formats without error.
        const QString dayText = locale.toString(QDate(kBirthdayEntryYear, day.Month, day.Day), dayMonthFormat());
        new QTreeWidgetItem(lvGeburtstage, {dayText, day.Text, yearsText(day.Years)});
    }
    for (auto [list, row] : {std::pair{lvFeiertage, holidayRow}, std::pair{lvGeburtstage, birthdayRow}}) {
        // A row that no longer exists, for example after the last item was removed, leaves the
        // list without a current item.
        if (row >= 0 && row < list->topLevelItemCount())
            list->setCurrentItem(list->topLevelItem(row));
        list->resizeColumnToContents(0);
    }
    updateButtons();
}

void TSondertageDlg::updateButtons()
{
    BtnFeiertagBearbeiten->setEnabled(selectedRow(lvFeiertage) >= 0);
    BtnFeiertagEntfernen->setEnabled(selectedRow(lvFeiertage) >= 0);
    BtnGeburtstagBearbeiten->setEnabled(selectedRow(lvGeburtstage) >= 0);
    BtnGeburtstagEntfernen->setEnabled(selectedRow(lvGeburtstage) >= 0);
}

void TSondertageDlg::changed()
{
    // Marks the album modified and notifies the multicaster so the calendars are drawn anew, then
    // refills the lists.
    m_document.Modified = true;
    Multicaster().NotifyElementChanged(this, &m_calendar);
    fill();
}

void TSondertageDlg::AddHoliday(QDate date, const QString &text)
{
    // Each command records the special days before changing them, so one undo brings back the
    // state before the command.
    TUndoManager::Instance().RecordSpecialDays(m_document);
    m_document.Feiertage.Add(date, text);
    changed();
}

void TSondertageDlg::ChangeHoliday(int row, QDate date, const QString &text)
{
    TUndoManager::Instance().RecordSpecialDays(m_document);
    // A change is a removal followed by an add, so the day ends up at its sorted place on the next
    // fill.
    m_document.Feiertage.RemoveAt(row);
    m_document.Feiertage.Add(date, text);
    changed();
}

void TSondertageDlg::RemoveHoliday(int row)
{
    TUndoManager::Instance().RecordSpecialDays(m_document);
    m_document.Feiertage.RemoveAt(row);
    changed();
}

// The years a birthday repeats in: those the calendars show, and those it was in before a change.
std::set<int> TSondertageDlg::birthdayYears(const TYearlyDay *old) const
{
    // Example: calendars showing 2025 and a birthday old in {2023, 2024} give {2023, 2024, 2025},
    // so a change never drops years the day had.
    std::set<int> years = m_document.CalendarYears();
    if (old)
        years.insert(old->Years.begin(), old->Years.end());
    return years;
}

void TSondertageDlg::AddBirthday(int month, int day, const QString &text)
{
    TUndoManager::Instance().RecordSpecialDays(m_document);
    // A new birthday repeats in every year the calendars currently show.
    AddYearlyDay(m_document.Geburtstage, {month, day, text, birthdayYears(nullptr)});
    changed();
}

void TSondertageDlg::ChangeBirthday(int row, int month, int day, const QString &text)
{
    // Copies the row before the document changes, since RemoveYearlyDay takes the day to remove by
    // value.
    const TYearlyDay old = m_birthdays.at(row);
    TUndoManager::Instance().RecordSpecialDays(m_document);
    RemoveYearlyDay(m_document.Geburtstage, old);
    AddYearlyDay(m_document.Geburtstage, {month, day, text, birthdayYears(&old)});
    changed();
}

void TSondertageDlg::RemoveBirthday(int row)
{
    TUndoManager::Instance().RecordSpecialDays(m_document);
    // Removes the whole yearly day, that is, every year it repeats in.
    RemoveYearlyDay(m_document.Geburtstage, m_birthdays.at(row));
    changed();
}

int TSondertageDlg::ImportCalendarFile(const QString &fileName)
{
    // Passes the calendars' years to the reader, which presumably expands yearly events into them.
    const std::set<int> years = m_document.CalendarYears();
    const std::optional<TICalendarReading> reading = ReadICalendarFileShowingProgress(this, fileName, years);
    // Returns 0 if reading gave no result, or if the preview was cancelled; the document is not
    // touched in either case.
    if (!reading)
        return 0;
    TICalendarImportDlg preview(this, *reading);
    if (preview.exec() != QDialog::Accepted)
        return 0;
    // The preview's kinds say what each event becomes, and TakeImported applies them.
    return TakeImported(reading->Events, preview.Kinds());
}

int TSondertageDlg::TakeImported(const QList<TICalendarEvent> &events, const QList<TSpecialDayKind> &kinds)
{
    // Works on copies, so nothing is changed and no undo step is recorded when nothing new is
    // found.
    TKalenderTageListe holidays = m_document.Feiertage, birthdays = m_document.Geburtstage;
    const int added = TakeSpecialDays(events, kinds, m_document.CalendarYears(), holidays, birthdays);
    if (added == 0) {
        QMessageBox::information(this, windowTitle(),
                                 TranslateString(QStringLiteral("In der Datei stehen keine Tage, die noch fehlen.")));
        return 0;
    }
    // The undo step is recorded only once it is certain that the lists change.
    TUndoManager::Instance().RecordSpecialDays(m_document);
    m_document.Feiertage = holidays;
    m_document.Geburtstage = birthdays;
    changed();
    return added;
}

int TSondertageDlg::AddPublicHolidays(const QString &region)
{
    // Collects into a copy so that adding none leaves the album and the undo history untouched.
    TKalenderTageListe holidays = m_document.Feiertage;
    int added = 0;
    // AddUnlessPresent skips days already listed, so running the same region twice adds 0 and
    // shows the notice.
    for (const int year : m_document.CalendarYears()) {
        for (const TPublicHoliday &day : PublicHolidays(region, year))
            added += holidays.AddUnlessPresent(day.Date, day.Name) ? 1 : 0;
    }
    if (added == 0) {
        QMessageBox::information(this, windowTitle(),
                                 TranslateString(QStringLiteral("Diese Feiertage stehen schon in der Liste.")));
        return 0;
    }
    TUndoManager::Instance().RecordSpecialDays(m_document);
    m_document.Feiertage = holidays;
    changed();
    return added;
}

// The region of the user's country comes first.
void TSondertageDlg::choosePublicHolidays()
{
    const QStringList regions = PublicHolidayRegions();
    QStringList names;
    for (const QString &region : regions)
        names.append(region + QStringLiteral("  ") + PublicHolidayRegionName(region));
    // Preselects the region whose code equals the user's two-letter territory code; if no region
    // matches, indexOf gives -1 and the first entry is used.
    const QString own = QLocale::territoryToCode(QLocale().territory());
    const int preselected = std::max(0, int(regions.indexOf(own)));
    bool ok = false;
    const QString chosen = QInputDialog::getItem(this, TranslateString(QStringLiteral("Gesetzliche Feiertage")),
                                                 TranslateString(QStringLiteral("Land oder Bundesland:")), names,
                                                 preselected, false, &ok);
    // names and regions have the same order, so the chosen text's index picks its region code.
    if (ok && names.contains(chosen))
        AddPublicHolidays(regions.at(names.indexOf(chosen)));
}

void TSondertageDlg::editHoliday(int row)
{
    TSondertagEditDlg dialog(this, false);
    // An existing row pre-fills the dialog. For row -1 the dialog keeps its own defaults.
    if (row >= 0) {
        const TKalendertagSpezial &day = m_document.Feiertage.Item(row);
        dialog.SetDay(DayCountToDate(day.Datum), day.Text);
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The same row that filled the dialog is changed; Date() keeps the full date with its year.
    if (row >= 0)
        ChangeHoliday(row, dialog.Date(), dialog.Text());
    else
        AddHoliday(dialog.Date(), dialog.Text());
}

void TSondertageDlg::editBirthday(int row)
{
    TSondertagEditDlg dialog(this, true);
    if (row >= 0) {
        const TYearlyDay &day = m_birthdays.at(row);
        dialog.SetDay(QDate(kBirthdayEntryYear, day.Month, day.Day), day.Text);
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Only month and day of the entered date are used; the entry year is discarded.
    const QDate date = dialog.Date();
    if (row >= 0)
        ChangeBirthday(row, date.month(), date.day(), dialog.Text());
    else
        AddBirthday(date.month(), date.day(), dialog.Text());
}

void TSondertageDlg::removeSelected(QTreeWidget *list, void (TSondertageDlg::*remove)(int))
{
    // Does nothing when no row is selected.
    if (const int row = selectedRow(list); row >= 0)
        (this->*remove)(row);
}

void TSondertageDlg::chooseImportFile()
{
    // Two filters separated by ";;", with the iCalendar one first so it is the default.
    const QString filter = TranslateString(QStringLiteral("iCalendar-Dateien (*.ics)")) + QStringLiteral(";;") +
                           TranslateString(QStringLiteral("Alle Dateien (*)"));
    const QString fileName = QFileDialog::getOpenFileName(
        this, TranslateString(QStringLiteral("Feiertage importieren")), QString(), filter);
    // An empty name means the file dialog was cancelled.
    if (!fileName.isEmpty())
        ImportCalendarFile(fileName);
}

void ShowSpecialDaysDialog(QWidget *parent, TFBKalenderElement &calendar)
{
    // Runs modally; every change has already gone into the album when it returns.
    TSondertageDlg dialog(parent, calendar);
    dialog.exec();
}
