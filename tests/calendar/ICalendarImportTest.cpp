/*
 * Tests reading iCalendar text and files into events with their days in the chosen years, the kind
 * each event suggests, and the bounds on rules, event count and cancellation. Parameterised cases
 * build a minimal calendar with calendarWith and event and compare the first event's days and
 * suggested kind. Further tests read an exported calendar, pass its events and their kinds to
 * TakeSpecialDays, check that broken texts and files that are no regular files raise EError naming
 * the path, and cover adding, grouping and removing yearly days in a TKalenderTageListe.
 */
#include "calendar/ICalendarImport.h"
#include "calendar/KalenderBesondereTage.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace {

// Wraps event blocks in the minimal VCALENDAR header and footer, with the CRLF line ends iCalendar
// uses.
QByteArray calendarWith(const QByteArray &events)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + events + "END:VCALENDAR\r\n";
}

// Every event made here has the same UID, and the tests still expect each one to be read as an
// event of its own.
QByteArray event(const QByteArray &lines)
{
    return "BEGIN:VEVENT\r\nUID:x\r\n" + lines + "END:VEVENT\r\n";
}

// One case: name becomes the test name, years are the calendar years handed to the reader, days
// are the expected days in order, suggested the expected kind.
struct ImportCase {
    const char *name;
    QByteArray events;
    std::set<int> years;
    QList<QDate> days; // of the first event
    TSpecialDayKind suggested;
};

class ICalendarImportTest : public testing::TestWithParam<ImportCase>
{
};

TEST_P(ICalendarImportTest, GivesTheDaysAndTheKindOfTheEvent)
{
    const ImportCase &c = GetParam();
    // The file name is used only in error messages, and none is expected here.
    const TICalendarReading reading = ReadICalendarText(calendarWith(c.events), QStringLiteral("f.ics"), c.years);
    ASSERT_FALSE(reading.Events.isEmpty());
    EXPECT_EQ(reading.Events.first().Days, c.days);
    EXPECT_EQ(reading.Events.first().Suggested(), c.suggested);
    // None of these cases reaches the event cap, so nothing may be skipped.
    EXPECT_EQ(reading.Skipped, 0);
}

// All-day DTEND is exclusive, so an end one day after the start gives one day and three days after
// gives three; a yearly rule gives days only in the chosen years while a single event keeps its
// own year; a timed event gives just its start day with kind Skip; EXDATE removes days across
// several lines and comma lists, so COUNT=4 less two exclusions leaves two, and an exclusion
// beyond the count changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Events, ICalendarImportTest,
    testing::Values(
        ImportCase{"AllDayHoliday", event("DTSTART;VALUE=DATE:20271225\r\nDTEND;VALUE=DATE:20271226\r\nSUMMARY:X\r\n"),
                   {2027}, {QDate(2027, 12, 25)}, TSpecialDayKind::Holiday},
        // A single event is taken whatever year the calendars show.
        ImportCase{"SingleEventOutsideTheYears", event("DTSTART;VALUE=DATE:20300101\r\nSUMMARY:X\r\n"), {2027},
                   {QDate(2030, 1, 1)}, TSpecialDayKind::Holiday},
        ImportCase{"MultiDayEventCoversEveryDay",
                   event("DTSTART;VALUE=DATE:20271230\r\nDTEND;VALUE=DATE:20280102\r\nSUMMARY:Ferien\r\n"), {2027},
                   {QDate(2027, 12, 30), QDate(2027, 12, 31), QDate(2028, 1, 1)}, TSpecialDayKind::Holiday},
        ImportCase{"YearlyRuleIsABirthdayInTheCalendarsYearsOnly",
                   event("DTSTART;VALUE=DATE:19800312\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:Oma\r\n"), {2027, 2029},
                   {QDate(2027, 3, 12), QDate(2029, 3, 12)}, TSpecialDayKind::Birthday},
        ImportCase{"BirthdayCategoryWithoutRule",
                   event("DTSTART;VALUE=DATE:20270704\r\nCATEGORIES:Geburtstag,Familie\r\nSUMMARY:Anna\r\n"), {2027},
                   {QDate(2027, 7, 4)}, TSpecialDayKind::Birthday},
        ImportCase{"YearlyRuleByWeekdayAndExcludedDate",
                   event("DTSTART;VALUE=DATE:20200510\r\nRRULE:FREQ=YEARLY;BYMONTH=5;BYDAY=2SU\r\n"
                         "EXDATE;VALUE=DATE:20280514\r\nSUMMARY:Muttertag\r\n"),
                   {2027, 2028}, {QDate(2027, 5, 9)}, TSpecialDayKind::Birthday},
        ImportCase{"TimedEventIsSkippedAndGivesItsDay",
                   event("DTSTART:20270704T153000\r\nDTEND:20270706T170000\r\nSUMMARY:Sommerfest\r\n"), {2027},
                   {QDate(2027, 7, 4)}, TSpecialDayKind::Skip},
        // Only the days count: a rule repeating every minute gives each day it falls on.
        ImportCase{"MinutelyRuleGivesItsDays",
                   event("DTSTART:20271230T100000\r\nRRULE:FREQ=MINUTELY;INTERVAL=7\r\nSUMMARY:X\r\n"), {2027},
                   {QDate(2027, 12, 30), QDate(2027, 12, 31)}, TSpecialDayKind::Skip},
        ImportCase{"DailyRuleWithManyExclusions",
                   event("DTSTART;VALUE=DATE:20270101\r\nRRULE:FREQ=DAILY;COUNT=4\r\n"
                         "EXDATE;VALUE=DATE:20270103,20270102\r\nEXDATE;VALUE=DATE:20270201\r\nSUMMARY:X\r\n"),
                   {2027}, {QDate(2027, 1, 1), QDate(2027, 1, 4)}, TSpecialDayKind::Holiday}),
    [](const testing::TestParamInfo<ImportCase> &info) { return info.param.name; });

// What a calendar program writes: time zones, a yearly birthday with its category, an appointment,
// an all-day holiday, names in other scripts.
TEST(ICalendarImportFileTest, CalendarProgramsExportIsReadWithItsNamesAndKinds)
{
    // DZ_TEST_DATA_DIR is a string literal joined with the file name at compile time.
    const TICalendarReading reading =
        ReadICalendarFile(QStringLiteral(DZ_TEST_DATA_DIR "/kalender-export.ics"), {2027, 2028});
    // The events are compared by index below, so the reader must keep their order in the file.
    ASSERT_EQ(reading.Events.size(), 4);
    const QStringList names = {QString::fromUtf8("Дмитрий Иванов"), QString::fromUtf8("Zahnarzt Dr. Müller"),
                               QStringLiteral("Tag der Deutschen Einheit"), QString::fromUtf8("王芳的生日 🎂")};
    const QList<TSpecialDayKind> kinds = {TSpecialDayKind::Birthday, TSpecialDayKind::Skip, TSpecialDayKind::Holiday,
                                          TSpecialDayKind::Birthday};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(reading.Events[i].Text, names[i]);
        EXPECT_EQ(reading.Events[i].Suggested(), kinds[i]) << i;
    }

    TKalenderTageListe holidays, birthdays;
    // Five days are added: one holiday, two yearly days for the first birthday and two for the
    // last; the appointment, of kind Skip, adds none.
    EXPECT_EQ(TakeSpecialDays(reading.Events, kinds, {2027, 2028}, holidays, birthdays), 5);
    EXPECT_EQ(holidays.Count(), 1);
    EXPECT_TRUE(holidays.Contains(QDate(2027, 10, 3), names[2]));
    for (const int year : {2027, 2028})
        EXPECT_TRUE(birthdays.Contains(QDate(year, 3, 14), names[0])) << year;
    // A leap day birthday falls on the 28th in a year without a leap day.
    EXPECT_TRUE(birthdays.Contains(QDate(2027, 2, 28), names[3])) << "a leap day birthday on the 28th";
    EXPECT_TRUE(birthdays.Contains(QDate(2028, 2, 29), names[3]));
    EXPECT_EQ(TakeSpecialDays(reading.Events, kinds, {2027, 2028}, holidays, birthdays), 0) << "nothing twice";
}

TEST(ICalendarImportErrorTest, BrokenTextsRaiseAnErrorNamingTheFile)
{
    // Each text must throw: no calendar at all, empty text, an event with no calendar around it,
    // an event without DTSTART, an impossible date and a calendar cut short.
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
            // ADD_FAILURE rather than an assertion, so the loop goes on with the remaining texts.
            ADD_FAILURE() << "no error for: " << text.constData();
        } catch (const EError &error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("feiertage.ics"))) << error.what();
        }
    }
}

// Rules that never match, or match every second from the first year on, end at once.
TEST(ICalendarImportBoundsTest, RulesThatNeverOrAlwaysMatchEndQuickly)
{
    // The first three rules can never match, since February has no 30th; the last matches every
    // second from year one on; each must still end and give at most one year of days.
    const QByteArray rules[] = {
        "DTSTART:20270101T000000\r\nRRULE:FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30\r\n",
        "DTSTART:20270101T000000\r\nRRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30;BYHOUR=3\r\n",
        "DTSTART;VALUE=DATE:20270101\r\nRRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30\r\n",
        "DTSTART:00010101T000000\r\nRRULE:FREQ=SECONDLY\r\n",
    };
    for (const QByteArray &rule : rules) {
        const TICalendarReading reading =
            ReadICalendarText(calendarWith(event(rule + "SUMMARY:X\r\n")), QStringLiteral("f.ics"), {2027});
        ASSERT_EQ(reading.Events.size(), 1) << rule.constData();
        // 365 is every day of 2027, the only year asked for.
        EXPECT_LE(reading.Events.first().Days.size(), 365) << rule.constData();
    }
}

TEST(ICalendarImportBoundsTest, AtTheCapTheEventsReadAreKeptAndTheRestCounted)
{
    QByteArray events;
    // 700 identical daily events, each falling on every day of the year.
    for (int i = 0; i < 700; ++i)
        events += event("DTSTART;VALUE=DATE:20270101\r\nRRULE:FREQ=DAILY\r\nSUMMARY:Jeden Tag\r\n");
    const TICalendarReading reading = ReadICalendarText(calendarWith(events), QStringLiteral("f.ics"), {2027});
    // Events past the cap are not kept but counted in Skipped; the sum of 700 shows none is lost
    // or counted twice.
    EXPECT_GT(reading.Events.size(), 100);
    EXPECT_GT(reading.Skipped, 0);
    EXPECT_EQ(reading.Events.size() + reading.Skipped, 700);
    // The cap falls between events, so the last kept event still has all 365 days.
    EXPECT_EQ(reading.Events.last().Days.size(), 365) << "a kept event is complete";
}

TEST(ICalendarImportBoundsTest, ACancelledReadingGivesNothing)
{
    TICalendarProgress progress;
    // Cancel is set before reading starts, so the reading must come back marked cancelled and
    // without a partial list.
    progress.Cancel = true;
    const TICalendarReading reading = ReadICalendarText(
        calendarWith(event("DTSTART;VALUE=DATE:20270101\r\nRRULE:FREQ=DAILY\r\nSUMMARY:X\r\n")), QStringLiteral("f.ics"),
        {2027}, &progress);
    EXPECT_TRUE(reading.Cancelled);
    EXPECT_TRUE(reading.Events.isEmpty());
}

TEST(ICalendarImportFileErrorTest, MissingFilesDevicesAndPipesAreRefused)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("pipe.ics"));
    // Opening a FIFO for reading blocks until a writer appears, so the reader has to refuse the
    // pipe without waiting for one.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // A missing file, the endless character device /dev/zero and the pipe must each raise an error
    // naming its path.
    for (const QString &path : {dir.filePath(QStringLiteral("fehlt.ics")), QStringLiteral("/dev/zero"), pipe}) {
        try {
            ReadICalendarFile(path, {2027});
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const EError &error) {
            EXPECT_TRUE(error.message().contains(path)) << error.what();
        }
    }
}

TEST(YearlyDaysTest, BirthdayRepeatsInEveryYearAndGroupsBack)
{
    TKalenderTageListe birthdays;
    birthdays.Add(QDate(2027, 6, 1), QStringLiteral("Anna")); // entered earlier for one year
    const TYearlyDay anna{3, 12, QStringLiteral("Anna"), {2027, 2028}};
    // Adds one entry for each listed year, giving three together with the earlier entry.
    AddYearlyDay(birthdays, anna);
    AddYearlyDay(birthdays, anna); // twice adds nothing more

    EXPECT_EQ(birthdays.Count(), 3);
    EXPECT_TRUE(birthdays.ContainsDate(QDate(2027, 3, 12)));
    EXPECT_TRUE(birthdays.ContainsDate(QDate(2028, 3, 12)));
    EXPECT_FALSE(birthdays.ContainsDate(QDate(2029, 3, 12)));
    const QList<TYearlyDay> expected{anna, {6, 1, QStringLiteral("Anna"), {2027}}};
    // YearlyDays groups entries of equal month, day and text into one yearly day with their years;
    // QList equality is order-sensitive, so the groups must come in this order.
    EXPECT_EQ(YearlyDays(birthdays), expected);

    // Removal takes only the entries of the group's years and leaves the earlier entry alone.
    RemoveYearlyDay(birthdays, anna);
    EXPECT_EQ(birthdays.Count(), 1);
    EXPECT_TRUE(birthdays.ContainsDate(QDate(2027, 6, 1)));
}

TEST(YearlyDaysTest, LeapDayBirthdayFallsOnThe28thInOtherYearsAndStaysOneDay)
{
    TKalenderTageListe birthdays;
    const TYearlyDay leapDay{2, 29, QStringLiteral("Ben"), {2027, 2028}};
    // In the year without a leap day the entry is made on the 28th.
    AddYearlyDay(birthdays, leapDay);
    EXPECT_TRUE(birthdays.ContainsDate(QDate(2027, 2, 28)));
    EXPECT_TRUE(birthdays.ContainsDate(QDate(2028, 2, 29)));
    // The entry on the 28th is read back as the leap day, so the two years form one group.
    EXPECT_EQ(YearlyDays(birthdays), QList<TYearlyDay>{leapDay});
    RemoveYearlyDay(birthdays, leapDay);
    // Removal also finds the entry that was moved to the 28th.
    EXPECT_EQ(birthdays.Count(), 0);
}

} // namespace
