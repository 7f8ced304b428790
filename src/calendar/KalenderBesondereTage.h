#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <set>
#include <vector>

class TCustomDataFile;

// Dates of special days travel as day counts since 30 December 1899 (the album file's date-time
// values); these convert between that count and a calendar date. Fractions are dropped; a count
// far outside any calendar gives an invalid date.
double DateToDayCount(QDate date);
QDate DayCountToDate(double dayCount);

// One holiday or birthday: a date of one particular year and the text shown for it.
struct TKalendertagSpezial {
    QString Text;
    double Datum = 0; // whole days since 30 December 1899
};

// A document's list of holidays or of birthdays. Calendars colour the days it names and list the
// entries of their month; the document loads and saves it with the album. Entries keep their
// load order until the list is sorted, so the first of two entries of one date wins a lookup.
class TKalenderTageListe
{
public:
    void Clear();
    int Count() const { return int(m_entries.size()); }
    const TKalendertagSpezial &Item(int index) const { return m_entries.at(index); }
    void Add(QDate date, const QString &text);
    // Whether an entry of that date has that text.
    bool Contains(QDate date, const QString &text) const;
    // Adds the day unless an entry of that date with that text is there; returns whether it did.
    bool AddUnlessPresent(QDate date, const QString &text);
    void RemoveAt(int index);
    // Removes the entries of that date with that text.
    void Remove(QDate date, const QString &text);

    int IndexOfDate(QDate date) const;
    bool TextOfDate(QDate date, QString &text) const;
    bool ContainsDate(QDate date) const;

    // One line "dd.mm. Text" per entry of the month, in date order (sorts the list first); the
    // dots stand for the locale's date separator.
    void EntriesOfMonth(int year, int month, QStringList &lines);
    QString TextForMonth(int year, int month, const QString &separator);
    void SortByDate();

    // Appends the entries stored under the section; the list is not emptied first.
    void LoadFromDataFile(TCustomDataFile &file, const QString &section);
    void SaveToDataFile(TCustomDataFile &file, const QString &section) const;

private:
    std::vector<TKalendertagSpezial> m_entries;
};

// A day of the year with its text, repeated in some years: a birthday as the list holds it, one
// entry for each year a calendar shows. The 29th of February falls on the 28th in other years.
struct TYearlyDay {
    int Month = 1;
    int Day = 1;
    QString Text;
    std::set<int> Years;

    // The day in that year.
    QDate DateIn(int year) const;
    bool operator==(const TYearlyDay &) const = default;
};

// The entries grouped by month, day and text, in order of month, day and text.
QList<TYearlyDay> YearlyDays(const TKalenderTageListe &list);
// One entry for each of the day's years, leaving out those that are there already.
void AddYearlyDay(TKalenderTageListe &list, const TYearlyDay &day);
// Removes the day's entry of each of its years.
void RemoveYearlyDay(TKalenderTageListe &list, const TYearlyDay &day);
