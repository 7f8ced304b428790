/*
 * Tests TKalenderTageListe, a list of dated texts: month listings in date order, lookup by exact
 * date, and saving to and loading from a data file section with a count and numbered item
 * subsections. Loading appends to what the list holds and fills a missing text or an unusable date
 * with defaults. Names outside the album's code page survive through a UTF-8 copy that is used
 * only while it still matches the stored text. DateToDayCount and DayCountToDate convert between
 * dates and day counts.
 */
#include "calendar/KalenderBesondereTage.h"

#include "../localization/QtPrinters.h"
#include "datafile/DataFile.h"

#include <cmath>
#include <gtest/gtest.h>
#include <QBuffer>
#include <QLocale>

namespace {

// Runs a test under a locale and restores the previous one.
class LocaleScope
{
public:
    // Keeps the default locale in effect before setting the new one; the destructor puts it back
    // even when an assertion returns early, so later tests see the old locale.
    explicit LocaleScope(const QLocale &locale) : m_previous(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

// Six entries in no date order, with one December entry in a later year, so listings have to sort
// and filter by year.
TKalenderTageListe holidaysLoadedOutOfOrder()
{
    TKalenderTageListe list;
    list.Add(QDate(2024, 12, 31), QStringLiteral("Silvester"));
    list.Add(QDate(2024, 12, 25), QStringLiteral("1. Weihnachtstag"));
    list.Add(QDate(2025, 12, 24), QStringLiteral("Heiligabend 2025"));
    list.Add(QDate(2024, 12, 24), QStringLiteral("Heiligabend"));
    list.Add(QDate(2024, 11, 1), QStringLiteral("Allerheiligen"));
    list.Add(QDate(2024, 12, 26), QStringLiteral("2. Weihnachtstag"));
    return list;
}

TEST(KalenderTageListe, MonthListingIsInDateOrderAndOfThatYearOnly)
{
    const LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    TKalenderTageListe list = holidaysLoadedOutOfOrder();
    // TextForMonth lists the entries of that year and month as day and month followed by the text,
    // joined by the separator, in date order; the later year's entry is left out.
    EXPECT_EQ(list.TextForMonth(2024, 12, QStringLiteral(", ")),
              QStringLiteral(
                  "24.12. Heiligabend, 25.12. 1. Weihnachtstag, 26.12. 2. Weihnachtstag, 31.12. Silvester"));
    EXPECT_EQ(list.TextForMonth(2025, 12, QStringLiteral("|")), QStringLiteral("24.12. Heiligabend 2025"));
    // A month without entries gives an empty string.
    EXPECT_EQ(list.TextForMonth(2024, 1, QStringLiteral(", ")), QString());

    // EntriesOfMonth appends to the given list rather than replacing it.
    QStringList lines{QStringLiteral("kept")};
    list.EntriesOfMonth(2024, 11, lines);
    EXPECT_EQ(lines, QStringList({QStringLiteral("kept"), QStringLiteral("01.11. Allerheiligen")}));
}

TEST(KalenderTageListe, DateSeparatorFollowsTheLocale)
{
    TKalenderTageListe list;
    list.Add(QDate(2024, 7, 4), QStringLiteral("Independence Day"));
    {
        const LocaleScope american(QLocale(QLocale::English, QLocale::UnitedStates));
        // Under the US locale the day still comes first, but the locale's slash separates the
        // parts, and a separator follows the month as well.
        EXPECT_EQ(list.TextForMonth(2024, 7, QString()), QStringLiteral("04/07/ Independence Day"));
    }
    {
        // The C locale writes the month as a word; the listing keeps German dots.
        const LocaleScope plain(QLocale::c());
        EXPECT_EQ(list.TextForMonth(2024, 7, QString()), QStringLiteral("04.07. Independence Day"));
    }
}

TEST(KalenderTageListe, ExactDateMatchingFindsTheFirstOfDuplicates)
{
    TKalenderTageListe list;
    list.Add(QDate(2024, 5, 1), QStringLiteral("Maifeiertag"));
    list.Add(QDate(2024, 5, 1), QStringLiteral("Tag der Arbeit"));

    QString text;
    // With duplicate dates, TextOfDate gives the text of the entry added first.
    EXPECT_TRUE(list.TextOfDate(QDate(2024, 5, 1), text));
    EXPECT_EQ(text, QStringLiteral("Maifeiertag"));
    EXPECT_EQ(list.IndexOfDate(QDate(2024, 5, 1)), 0);
    EXPECT_TRUE(list.ContainsDate(QDate(2024, 5, 1)));

    text = QStringLiteral("unchanged");
    // On a miss it returns false and leaves the text untouched, so a caller can preset a default.
    EXPECT_FALSE(list.TextOfDate(QDate(2025, 5, 1), text));
    EXPECT_EQ(text, QStringLiteral("unchanged"));
    // IndexOfDate gives -1 when no entry has that date.
    EXPECT_EQ(list.IndexOfDate(QDate(2023, 5, 1)), -1);
    EXPECT_FALSE(list.ContainsDate(QDate(2024, 5, 2)));

    QStringList lines;
    list.EntriesOfMonth(2024, 5, lines);
    // Unlike TextOfDate, the month listing shows both entries of the duplicate date.
    EXPECT_EQ(lines.size(), 2);
}

TEST(KalenderTageListe, SavedListLoadsBackAndLoadingAppends)
{
    QBuffer buffer;
    const TKalenderTageListe saved = holidaysLoadedOutOfOrder();
    {
        TMemoryDataFile file(&buffer);
        saved.SaveToDataFile(file, QStringLiteral("Feiertage"));
        // The count is stored as Anzahl in the section itself, the items in subsections Item0
        // upwards, in list order rather than date order.
        EXPECT_EQ(file.ReadInteger(QStringLiteral("Feiertage"), QStringLiteral("Anzahl"), -1), 6);
        EXPECT_EQ(file.ReadString(QStringLiteral("Feiertage/Item5"), QStringLiteral("Text"), {}),
                  QStringLiteral("2. Weihnachtstag"));
        // Datum holds the day count of the date, so Item0 is the first entry added.
        EXPECT_EQ(file.ReadDateTime(QStringLiteral("Feiertage/Item0"), QStringLiteral("Datum"), 0),
                  DateToDayCount(QDate(2024, 12, 31)));
    }
    buffer.seek(0);
    TMemoryDataFile file(&buffer);
    TKalenderTageListe loaded;
    loaded.LoadFromDataFile(file, QStringLiteral("Feiertage"));
    ASSERT_EQ(loaded.Count(), saved.Count());
    for (int i = 0; i < saved.Count(); ++i) {
        EXPECT_EQ(loaded.Item(i).Datum, saved.Item(i).Datum);
        EXPECT_EQ(loaded.Item(i).Text, saved.Item(i).Text);
    }

    // Loading again appends: six and six give twelve, and the second copy starts at index 6 with
    // the first saved item.
    loaded.LoadFromDataFile(file, QStringLiteral("Feiertage"));
    EXPECT_EQ(loaded.Count(), 12);
    EXPECT_EQ(loaded.Item(6).Text, QStringLiteral("Silvester"));
    loaded.Clear();
    EXPECT_EQ(loaded.Count(), 0);
}

TEST(KalenderTageListe, LoadingFillsMissingKeysAndIgnoresMissingCount)
{
    QBuffer buffer;
    TMemoryDataFile file(&buffer);
    file.WriteString(QStringLiteral("Geburtstage/Item0"), QStringLiteral("Text"),
                     QStringLiteral("ohne Datum"));
    file.WriteDateTime(QStringLiteral("Geburtstage/Item1"), QStringLiteral("Datum"),
                       DateToDayCount(QDate(1990, 3, 7)));
    file.WriteDateTime(QStringLiteral("Geburtstage/Item2"), QStringLiteral("Datum"), std::nan(""));
    file.WriteDateTime(QStringLiteral("Geburtstage/Item3"), QStringLiteral("Datum"), 1e300);
    file.WriteInteger(QStringLiteral("Geburtstage"), QStringLiteral("Anzahl"), 4);

    TKalenderTageListe list;
    // A section the file lacks adds nothing.
    list.LoadFromDataFile(file, QStringLiteral("Feiertage"));
    EXPECT_EQ(list.Count(), 0);

    list.LoadFromDataFile(file, QStringLiteral("Geburtstage"));
    ASSERT_EQ(list.Count(), 4);
    // A record without Datum gets today's date.
    EXPECT_EQ(DayCountToDate(list.Item(0).Datum), QDate::currentDate());
    // A record without Text gets an empty text.
    EXPECT_EQ(list.Item(1).Text, QString());
    EXPECT_EQ(DayCountToDate(list.Item(1).Datum), QDate(1990, 3, 7));
    // Dates no calendar can hold count as missing.
    EXPECT_EQ(DayCountToDate(list.Item(2).Datum), QDate::currentDate());
    EXPECT_EQ(DayCountToDate(list.Item(3).Datum), QDate::currentDate());
    // After sorting, the only date in the past comes first.
    list.SortByDate();
    EXPECT_EQ(DayCountToDate(list.Item(0).Datum), QDate(1990, 3, 7));
}

TEST(KalenderTageListe, CountBeyondWhatTheFileHoldsLoadsOnlyWhatFits)
{
    QBuffer buffer;
    TMemoryDataFile file(&buffer);
    file.WriteInteger(QStringLiteral("Feiertage"), QStringLiteral("Anzahl"), 2000000000);
    file.WriteString(QStringLiteral("Feiertage/Item0"), QStringLiteral("Text"), QStringLiteral("Neujahr"));

    TKalenderTageListe list;
    list.LoadFromDataFile(file, QStringLiteral("Feiertage"));
    // Loading stops at the records the file holds instead of making two billion entries.
    ASSERT_LE(list.Count(), 2); // two records in the file
    EXPECT_EQ(list.Item(0).Text, QStringLiteral("Neujahr"));
}

TEST(KalenderTageListe, DayCountsStartAtTheEndOf1899)
{
    // Day 0 is the day before the last day of 1899, and each day adds one, so the first day of
    // 1900 is day 2.
    EXPECT_EQ(DateToDayCount(QDate(1899, 12, 30)), 0);
    EXPECT_EQ(DateToDayCount(QDate(1900, 1, 1)), 2);
    EXPECT_EQ(DateToDayCount(QDate(2010, 8, 1)), 40391);
    // The fraction of a day is dropped: 40391.75 gives the same date as 40391.
    EXPECT_EQ(DayCountToDate(40391.75), QDate(2010, 8, 1));
    // Counts below zero give days before day 0.
    EXPECT_EQ(DayCountToDate(-1), QDate(1899, 12, 29));
    // A count no date can hold gives an invalid date rather than a clamped one.
    EXPECT_FALSE(DayCountToDate(1e300).isValid());
}

} // namespace

// Names the album's code page lacks keep every character in a UTF-8 copy of their own; a copy
// that no longer belongs to the stored name (changed by a program that knows only that) is not used.
TEST(KalenderTageListe, NamesKeepEveryCharacterThroughSaveAndLoad)
{
    // The first two names hold characters the code page lacks; the third is held by it entirely.
    const QString names[] = {QString::fromUtf8("Дмитрий"), QString::fromUtf8("王芳 🎂"), QString::fromUtf8("Zoë €")};
    QBuffer buffer;
    {
        TKalenderTageListe saved;
        for (const QString &name : names)
            saved.Add(QDate(2027, 3, 14), name);
        TMemoryDataFile file(&buffer);
        saved.SaveToDataFile(file, QStringLiteral("Geburtstage"));
        // The Text key keeps only what the code page holds, so the first name becomes question
        // marks and only its UTF-8 copy keeps it whole.
        EXPECT_EQ(file.ReadString(QStringLiteral("Geburtstage/Item0"), QStringLiteral("Text"), {}),
                  QStringLiteral("???????"));
        bool found = true;
        // ReadBytes sets found to false when the key is absent.
        file.ReadBytes(QStringLiteral("Geburtstage/Item2"), QStringLiteral("TextUTF8"), &found);
        EXPECT_FALSE(found) << "a name the code page holds needs no copy";
        // A name changed by a program that knows only the stored name.
        file.WriteInteger(QStringLiteral("Andere"), QStringLiteral("Anzahl"), 1);
        file.WriteString(QStringLiteral("Andere/Item0"), QStringLiteral("Text"), QStringLiteral("Oma"));
        file.WriteBytes(QStringLiteral("Andere/Item0"), QStringLiteral("TextUTF8"), names[0].toUtf8());
    }
    buffer.seek(0);
    TMemoryDataFile file(&buffer);
    TKalenderTageListe loaded;
    loaded.LoadFromDataFile(file, QStringLiteral("Geburtstage"));
    ASSERT_EQ(loaded.Count(), 3);
    // The first two names come back whole from their UTF-8 copies, the third from Text.
    EXPECT_EQ(loaded.Item(0).Text, names[0]);
    EXPECT_EQ(loaded.Item(1).Text, names[1]);
    EXPECT_EQ(loaded.Item(2).Text, names[2]);
    TKalenderTageListe changed;
    changed.LoadFromDataFile(file, QStringLiteral("Andere"));
    ASSERT_EQ(changed.Count(), 1);
    // The UTF-8 copy no longer matches the stored Text, so it is ignored and the stored Text is
    // taken.
    EXPECT_EQ(changed.Item(0).Text, QStringLiteral("Oma"));
}
