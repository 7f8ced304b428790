/*
 * Checks the holiday calculation against published dates: each parameter case asks for a region's
 * list in the year of each of its dates and expects an entry with exactly that date and name. The
 * other tests cover weekend substitutes in GB, states adding days to the national list, empty
 * lists for unknown regions, and Easter Sunday at two century years.
 */
#include "calendar/PublicHolidays.h"

#include "TestNames.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Dates as the governments publish them.
struct PublishedDay {
    const char *region;
    const char *name;
    // Each date is looked up in its own year, so the three need not be consecutive or ascending,
    // as the Boxing Day case shows.
    QDate dates[3]; // of three years
};

class PublicHolidaysTest : public testing::TestWithParam<PublishedDay>
{
};

TEST_P(PublicHolidaysTest, FallOnThePublishedDates)
{
    const PublishedDay &day = GetParam();
    for (const QDate date : day.dates) {
        const QList<TPublicHoliday> days = PublicHolidays(QString::fromLatin1(day.region), date.year());
        // A match needs date and name both equal, so a right date under another spelling still
        // fails; names are read as UTF-8 because some, such as Buß- und Bettag, hold non-ASCII
        // letters.
        EXPECT_TRUE(days.contains(TPublicHoliday{date, QString::fromUtf8(day.name)}))
            << day.name << " " << date.toString(Qt::ISODate).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Published, PublicHolidaysTest,
    testing::Values(
        PublishedDay{"DE", "Karfreitag", {QDate(2025, 4, 18), QDate(2026, 4, 3), QDate(2027, 3, 26)}},
        PublishedDay{"DE", "Ostermontag", {QDate(2025, 4, 21), QDate(2026, 4, 6), QDate(2027, 3, 29)}},
        PublishedDay{"DE", "Christi Himmelfahrt", {QDate(2025, 5, 29), QDate(2026, 5, 14), QDate(2027, 5, 6)}},
        PublishedDay{"DE", "Pfingstmontag", {QDate(2025, 6, 9), QDate(2026, 5, 25), QDate(2027, 5, 17)}},
        PublishedDay{"DE", "Tag der Deutschen Einheit", {QDate(2025, 10, 3), QDate(2026, 10, 3), QDate(2027, 10, 3)}},
        PublishedDay{"DE-BY", "Fronleichnam", {QDate(2025, 6, 19), QDate(2026, 6, 4), QDate(2027, 5, 27)}},
        PublishedDay{"DE-SN", "Buß- und Bettag", {QDate(2025, 11, 19), QDate(2026, 11, 18), QDate(2027, 11, 17)}},
        PublishedDay{"DE-BB", "Pfingstsonntag", {QDate(2025, 6, 8), QDate(2026, 5, 24), QDate(2027, 5, 16)}},
        PublishedDay{"AT", "Nationalfeiertag", {QDate(2025, 10, 26), QDate(2026, 10, 26), QDate(2027, 10, 26)}},
        PublishedDay{"CH", "Auffahrt", {QDate(2025, 5, 29), QDate(2026, 5, 14), QDate(2027, 5, 6)}},
        PublishedDay{"GB", "Early May bank holiday", {QDate(2025, 5, 5), QDate(2026, 5, 4), QDate(2027, 5, 3)}},
        PublishedDay{"GB", "Spring bank holiday", {QDate(2025, 5, 26), QDate(2026, 5, 25), QDate(2027, 5, 31)}},
        PublishedDay{"GB", "Summer bank holiday", {QDate(2025, 8, 25), QDate(2026, 8, 31), QDate(2027, 8, 30)}},
        PublishedDay{"GB", "Boxing Day", {QDate(2025, 12, 26), QDate(2024, 12, 26), QDate(2023, 12, 26)}},
        PublishedDay{"US", "Martin Luther King Jr. Day", {QDate(2025, 1, 20), QDate(2026, 1, 19), QDate(2027, 1, 18)}},
        PublishedDay{"US", "Memorial Day", {QDate(2025, 5, 26), QDate(2026, 5, 25), QDate(2027, 5, 31)}},
        PublishedDay{"US", "Labor Day", {QDate(2025, 9, 1), QDate(2026, 9, 7), QDate(2027, 9, 6)}},
        PublishedDay{"US", "Thanksgiving Day", {QDate(2025, 11, 27), QDate(2026, 11, 26), QDate(2027, 11, 25)}}),
    [](const testing::TestParamInfo<PublishedDay> &info) {
        // Turns, for example, region GB and Boxing Day at index 13 into GB_Boxing_Day_13.
        return CaseName(std::string(info.param.region) + " " + info.param.name, info.index);
    });

// England's bank holidays on a weekend move to the next working day that is free.
TEST(PublicHolidaysSubstituteTest, WeekendBankHolidaysMoveToTheNextFreeWorkingDay)
{
    // Keeps the December entries in the order the list gives them, since the expected lists below
    // are compared element by element, order included.
    const auto christmas = [](int year) {
        QList<TPublicHoliday> days;
        for (const TPublicHoliday &day : PublicHolidays(QStringLiteral("GB"), year)) {
            if (day.Date.month() == 12)
                days.append(day);
        }
        return days;
    };
    // In 2026 Christmas Day is a Friday, so only Boxing Day on the Saturday moves, to Monday the
    // 28th.
    const QList<TPublicHoliday> expected2026 = {{QDate(2026, 12, 25), QStringLiteral("Christmas Day")},
                                                {QDate(2026, 12, 28), QStringLiteral("Boxing Day (substitute day)")}};
    EXPECT_EQ(christmas(2026), expected2026);
    // In 2027 both days fall on the weekend: Christmas takes Monday the 27th and Boxing Day the
    // next free day, Tuesday the 28th.
    const QList<TPublicHoliday> expected2027 = {{QDate(2027, 12, 27), QStringLiteral("Christmas Day (substitute day)")},
                                                {QDate(2027, 12, 28), QStringLiteral("Boxing Day (substitute day)")}};
    EXPECT_EQ(christmas(2027), expected2027);
    // In 2022 Boxing Day keeps Monday the 26th, so the Sunday Christmas Day must skip past it to
    // Tuesday the 27th.
    const QList<TPublicHoliday> expected2022 = {{QDate(2022, 12, 26), QStringLiteral("Boxing Day")},
                                                {QDate(2022, 12, 27), QStringLiteral("Christmas Day (substitute day)")}};
    EXPECT_EQ(christmas(2022), expected2022);
    // New Year's Day 2028 is a Saturday and moves to Monday the 3rd; reading first() also relies
    // on it heading the year's list.
    EXPECT_EQ(PublicHolidays(QStringLiteral("GB"), 2028).first().Date, QDate(2028, 1, 3));
}

TEST(PublicHolidaysRegionTest, StatesAddTheirDaysAndUnknownRegionsHaveNone)
{
    const QList<TPublicHoliday> germany = PublicHolidays(QStringLiteral("DE"), 2027);
    // DE-BY lists four days more than the nine nationwide ones.
    EXPECT_EQ(germany.size(), 9);
    EXPECT_EQ(PublicHolidays(QStringLiteral("DE-BY"), 2027).size(), 13);
    EXPECT_EQ(PublicHolidays(QStringLiteral("DE-BE"), 2018).size(), 9) << "Berlin's Women's Day from 2019 on";
    EXPECT_EQ(PublicHolidays(QStringLiteral("DE-BE"), 2019).size(), 10);
    EXPECT_TRUE(std::is_sorted(germany.begin(), germany.end(),
                               [](const TPublicHoliday &a, const TPublicHoliday &b) { return a.Date < b.Date; }));
    // A country without rules and an unknown state of a known country both give an empty list, not
    // the national days.
    EXPECT_TRUE(PublicHolidays(QStringLiteral("FR"), 2027).isEmpty());
    EXPECT_TRUE(PublicHolidays(QStringLiteral("DE-XX"), 2027).isEmpty());
    // Century years 2000 and 2100, one divisible by 400 and one not.
    EXPECT_EQ(EasterSunday(2000), QDate(2000, 4, 23));
    EXPECT_EQ(EasterSunday(2100), QDate(2100, 3, 28));
}

} // namespace
