#include "calendar/ICalendarImport.h"
#include "calendar/KalenderBesondereTage.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

QByteArray calendarWith(const QByteArray &events)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + events + "END:VCALENDAR\r\n";
}

QByteArray event(const QByteArray &lines)
{
    return "BEGIN:VEVENT\r\nUID:x\r\n" + lines + "END:VEVENT\r\n";
}

struct ImportCase {
    const char *name;
    QByteArray events;
    std::set<int> years;
    QList<TICalendarDay> expected;
};

class ICalendarImportTest : public testing::TestWithParam<ImportCase>
{
};

TEST_P(ICalendarImportTest, GivesTheDaysOfTheEvents)
{
    const ImportCase &c = GetParam();
    EXPECT_EQ(ReadICalendarText(calendarWith(c.events), QStringLiteral("f.ics"), c.years), c.expected);
}

const QString kNeujahr = QStringLiteral("Neujahr");

INSTANTIATE_TEST_SUITE_P(
    Events, ICalendarImportTest,
    testing::Values(
        ImportCase{"AllDayEventsInFileOrder",
                   event("DTSTART;VALUE=DATE:20271225\r\nDTEND;VALUE=DATE:20271226\r\nSUMMARY:1. Weihnachtstag\r\n") +
                       event("DTSTART;VALUE=DATE:20270101\r\nSUMMARY:Neujahr\r\n"),
                   {2027},
                   {{QDate(2027, 12, 25), QStringLiteral("1. Weihnachtstag")}, {QDate(2027, 1, 1), kNeujahr}}},
        // A single event is taken whatever year the calendars show.
        ImportCase{"SingleEventOutsideTheYears", event("DTSTART;VALUE=DATE:20300101\r\nSUMMARY:Neujahr\r\n"),
                   {2027},
                   {{QDate(2030, 1, 1), kNeujahr}}},
        ImportCase{"MultiDayEventCoversEveryDay",
                   event("DTSTART;VALUE=DATE:20271230\r\nDTEND;VALUE=DATE:20280102\r\nSUMMARY:Ferien\r\n"),
                   {2027},
                   {{QDate(2027, 12, 30), QStringLiteral("Ferien")},
                    {QDate(2027, 12, 31), QStringLiteral("Ferien")},
                    {QDate(2028, 1, 1), QStringLiteral("Ferien")}}},
        ImportCase{"YearlyBirthdayInTheCalendarsYearsOnly",
                   event("DTSTART;VALUE=DATE:19800312\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:Oma\r\n"),
                   {2027, 2029},
                   {{QDate(2027, 3, 12), QStringLiteral("Oma")}, {QDate(2029, 3, 12), QStringLiteral("Oma")}}},
        ImportCase{"YearlyRuleByWeekdayAndExcludedDate",
                   event("DTSTART;VALUE=DATE:20200510\r\nRRULE:FREQ=YEARLY;BYMONTH=5;BYDAY=2SU\r\n"
                         "EXDATE;VALUE=DATE:20280514\r\nSUMMARY:Muttertag\r\n"),
                   {2027, 2028},
                   {{QDate(2027, 5, 9), QStringLiteral("Muttertag")}}},
        ImportCase{"EventWithATimeGivesItsDay",
                   event("DTSTART:20270704T153000\r\nDTEND:20270706T170000\r\nSUMMARY:Sommerfest\r\n"),
                   {2027},
                   {{QDate(2027, 7, 4), QStringLiteral("Sommerfest")}}},
        ImportCase{"EscapedTextAndNoSummary",
                   event("DTSTART;VALUE=DATE:20270501\r\nSUMMARY:Tag der Arbeit\\, frei\r\n") +
                       event("DTSTART;VALUE=DATE:20270502\r\n"),
                   {2027},
                   {{QDate(2027, 5, 1), QStringLiteral("Tag der Arbeit, frei")}, {QDate(2027, 5, 2), QString()}}}),
    [](const testing::TestParamInfo<ImportCase> &info) { return info.param.name; });

TEST(ICalendarImportErrorTest, BrokenTextsRaiseAnErrorNamingTheFile)
{
    const QByteArray broken[] = {
        "this is no calendar",
        "",
        event("DTSTART;VALUE=DATE:20270101\r\nSUMMARY:Neujahr\r\n"), // no calendar around it
        calendarWith(event("SUMMARY:Ohne Anfang\r\n")),
        calendarWith(event("DTSTART;VALUE=DATE:2027-13-45\r\nSUMMARY:Kaputt\r\n")),
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20270101\r\n", // cut short
    };
    for (const QByteArray &text : broken) {
        try {
            ReadICalendarText(text, QStringLiteral("feiertage.ics"), {2027});
            ADD_FAILURE() << "no error for: " << text.constData();
        } catch (const EError &error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("feiertage.ics"))) << error.what();
        }
    }
}

TEST(ICalendarImportErrorTest, RulesRepeatingTooOftenRaiseAnErrorInsteadOfRunningOn)
{
    QByteArray events;
    for (int i = 0; i < 40; ++i)
        events += event("DTSTART:20270101T000000\r\nRRULE:FREQ=SECONDLY\r\nSUMMARY:Sekunde\r\n");
    EXPECT_THROW(ReadICalendarText(calendarWith(events), QStringLiteral("f.ics"), {2027}), EError);
}

TEST(ICalendarImportErrorTest, MissingFileRaisesAnError)
{
    QTemporaryDir dir;
    EXPECT_THROW(ReadICalendarFile(dir.filePath(QStringLiteral("fehlt.ics")), {2027}), EError);
}

TEST(YearlyDaysTest, BirthdayRepeatsInEveryYearAndGroupsBack)
{
    TKalenderTageListe birthdays;
    birthdays.Add(QDate(2027, 6, 1), QStringLiteral("Anna")); // entered earlier for one year
    const TYearlyDay anna{3, 12, QStringLiteral("Anna"), {2027, 2028}};
    AddYearlyDay(birthdays, anna);
    AddYearlyDay(birthdays, anna); // twice adds nothing more

    EXPECT_EQ(birthdays.Count(), 3);
    EXPECT_TRUE(birthdays.ContainsDate(QDate(2027, 3, 12)));
    EXPECT_TRUE(birthdays.ContainsDate(QDate(2028, 3, 12)));
    EXPECT_FALSE(birthdays.ContainsDate(QDate(2029, 3, 12)));
    const QList<TYearlyDay> expected{anna, {6, 1, QStringLiteral("Anna"), {2027}}};
    EXPECT_EQ(YearlyDays(birthdays), expected);

    RemoveYearlyDay(birthdays, anna);
    EXPECT_EQ(birthdays.Count(), 1);
    EXPECT_TRUE(birthdays.ContainsDate(QDate(2027, 6, 1)));
}

TEST(YearlyDaysTest, LeapDayBirthdayFallsOnThe28thInOtherYearsAndStaysOneDay)
{
    TKalenderTageListe birthdays;
    const TYearlyDay leapDay{2, 29, QStringLiteral("Ben"), {2027, 2028}};
    AddYearlyDay(birthdays, leapDay);
    EXPECT_TRUE(birthdays.ContainsDate(QDate(2027, 2, 28)));
    EXPECT_TRUE(birthdays.ContainsDate(QDate(2028, 2, 29)));
    EXPECT_EQ(YearlyDays(birthdays), QList<TYearlyDay>{leapDay});
    RemoveYearlyDay(birthdays, leapDay);
    EXPECT_EQ(birthdays.Count(), 0);
}

} // namespace
