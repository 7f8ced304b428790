#pragma once

#include "calendar/ICalendarImport.h"
#include "calendar/KalenderBesondereTage.h"
#include "workspace/common/LocalizerForm.h"

#include <QDialog>

class QLineEdit;
class QDateEdit;
class QPushButton;
class QTreeWidget;
class TFBDocument;
class TFBKalenderElement;

// One special day to enter or change: a date and its text. For a birthday only day and month are
// asked for. OK is offered once the text is not empty.
class TSondertagEditDlg : public QDialog, public TLocalizerForm
{
    Q_OBJECT

public:
    TSondertagEditDlg(QWidget *parent, bool birthday);

    QDate Date() const;
    QString Text() const;
    void SetDay(QDate date, const QString &text);

    QDateEdit *DateEdit() const { return edDatum; }
    QLineEdit *TextEdit() const { return edText; }

private:
    QDateEdit *edDatum;
    QLineEdit *edText;
    QPushButton *m_ok;
};

// The album's holidays and birthdays, which every calendar of the album colours and lists. Each
// change goes into the album at once, as one undo step, and the calendars are drawn anew. A
// birthday is entered once and repeats in every year the album's calendars show; holidays come
// one by one or from an iCalendar file, whose yearly events repeat in those years too.
class TSondertageDlg : public QDialog, public TLocalizerForm
{
    Q_OBJECT

public:
    // The calendar the dialog was opened from stands for the album's calendars.
    TSondertageDlg(QWidget *parent, TFBKalenderElement &calendar);

    // The commands of the buttons, after their questions are answered.
    void AddHoliday(QDate date, const QString &text);
    void ChangeHoliday(int row, QDate date, const QString &text);
    void RemoveHoliday(int row);
    void AddBirthday(int month, int day, const QString &text);
    void ChangeBirthday(int row, int month, int day, const QString &text);
    void RemoveBirthday(int row);
    // Reads the file (showing progress), shows its events to choose what each becomes and takes
    // them; an unreadable file changes nothing and is reported. Returns the number of days added.
    int ImportCalendarFile(const QString &fileName);
    // Takes the events as chosen, as one undo step; what the lists hold already is not added again.
    int TakeImported(const QList<TICalendarEvent> &events, const QList<TSpecialDayKind> &kinds);
    // Adds the region's public holidays (PublicHolidays) of the years the calendars show that the
    // list lacks, as one undo step. Returns the number added.
    int AddPublicHolidays(const QString &region);

    QTreeWidget *HolidayList() const { return lvFeiertage; }
    QTreeWidget *BirthdayList() const { return lvGeburtstage; }

protected:
    void RegisterStrings() override;
    void AfterTranslate() override;

private:
    void fill();
    // Offers the commands that have a selected row to act on.
    void updateButtons();
    void changed();
    void editHoliday(int row);
    void editBirthday(int row);
    void chooseImportFile();
    void choosePublicHolidays();
    void removeSelected(QTreeWidget *list, void (TSondertageDlg::*remove)(int));
    std::set<int> birthdayYears(const TYearlyDay *old) const;

    TFBKalenderElement &m_calendar;
    TFBDocument &m_document;
    QList<TYearlyDay> m_birthdays;
    QTreeWidget *lvFeiertage;
    QTreeWidget *lvGeburtstage;
    QPushButton *BtnFeiertagNeu, *BtnFeiertagBearbeiten, *BtnFeiertagEntfernen, *BtnImportieren,
        *BtnFeiertageHinzufuegen;
    QPushButton *BtnGeburtstagNeu, *BtnGeburtstagBearbeiten, *BtnGeburtstagEntfernen;
};

// Shows the album's holidays and birthdays for changing, modally.
void ShowSpecialDaysDialog(QWidget *parent, TFBKalenderElement &calendar);
