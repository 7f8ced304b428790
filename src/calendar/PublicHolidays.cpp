/*
 * Computes a region's public holidays for one year from a fixed rule table. Each rule dates a
 * holiday in one of three ways: a fixed month and day, an offset from Gregorian Easter Sunday, or
 * the first chosen weekday on or after a date. PublicHolidays keeps the rules that apply to the
 * region and are in force that year, dates them with dateOf, lets moveOffWeekends shift the rules
 * marked substitute off weekends, and then sorts by date. The region table names the regions and
 * also decides which codes PublicHolidays accepts.
 */
#include "calendar/PublicHolidays.h"

#include <algorithm>
#include <set>

namespace {

// Selects which fields of a rule dateOf reads; each enumerator's comment says how the date follows
// from them.
enum class TDayRule {
    Fixed,       // month and day
    Easter,      // days after Easter Sunday (negative: before)
    WeekdayFrom, // the first given weekday on or after month and day
};

// One row of kRules. Fields left out of an initializer default to zero or false, so a rule with
// from 0 applies in every year from 0 on, and weekday is read only by WeekdayFrom.
struct THolidayRule {
    const char *regions; // the codes it applies to, separated by spaces; "DE" is every state too
    const char *name;
    TDayRule rule;
    int month = 0;
    int day = 0; // the offset from Easter for Easter-based days
    // A Qt day-of-week number, Monday 1 to Sunday 7.
    int weekday = 0;
    int from = 0; // the first year it is a holiday
    // A bank holiday on a weekend moves to the next working day that is no holiday.
    bool substitute = false;
};

// Short aliases for the weekday column of the table below.
constexpr int Mon = Qt::Monday, Thu = Qt::Thursday, Wed = Qt::Wednesday;

// Row order matters: moveOffWeekends places substitute days in the order the rules were collected,
// and the stable sort keeps that order for holidays on one date. WeekdayFrom rows express "last"
// or "n-th" weekdays: the first Monday on or after May 25 is the last Monday of May, since May has
// 31 days, and the first Thursday on or after November 22 is the fourth Thursday.
const THolidayRule kRules[] = {
    // Germany, nationwide
    {"DE", "Neujahr", TDayRule::Fixed, 1, 1},
    {"DE", "Karfreitag", TDayRule::Easter, 0, -2},
    {"DE", "Ostermontag", TDayRule::Easter, 0, 1},
    {"DE", "Tag der Arbeit", TDayRule::Fixed, 5, 1},
    {"DE", "Christi Himmelfahrt", TDayRule::Easter, 0, 39},
    {"DE", "Pfingstmontag", TDayRule::Easter, 0, 50},
    {"DE", "Tag der Deutschen Einheit", TDayRule::Fixed, 10, 3, 0, 1990},
    {"DE", "1. Weihnachtstag", TDayRule::Fixed, 12, 25},
    {"DE", "2. Weihnachtstag", TDayRule::Fixed, 12, 26},
    // German states
    {"DE-BW DE-BY DE-ST", "Heilige Drei Könige", TDayRule::Fixed, 1, 6},
    {"DE-BE", "Internationaler Frauentag", TDayRule::Fixed, 3, 8, 0, 2019},
    {"DE-MV", "Internationaler Frauentag", TDayRule::Fixed, 3, 8, 0, 2023},
    {"DE-BB", "Ostersonntag", TDayRule::Easter, 0, 0},
    {"DE-BB", "Pfingstsonntag", TDayRule::Easter, 0, 49},
    {"DE-BW DE-BY DE-HE DE-NW DE-RP DE-SL", "Fronleichnam", TDayRule::Easter, 0, 60},
    {"DE-BY DE-SL", "Mariä Himmelfahrt", TDayRule::Fixed, 8, 15},
    {"DE-TH", "Weltkindertag", TDayRule::Fixed, 9, 20, 0, 2019},
    {"DE-BB DE-MV DE-SN DE-ST DE-TH", "Reformationstag", TDayRule::Fixed, 10, 31},
    {"DE-HB DE-HH DE-NI DE-SH", "Reformationstag", TDayRule::Fixed, 10, 31, 0, 2018},
    {"DE-BW DE-BY DE-NW DE-RP DE-SL", "Allerheiligen", TDayRule::Fixed, 11, 1},
    {"DE-SN", "Buß- und Bettag", TDayRule::WeekdayFrom, 11, 16, Wed},
    // Austria
    {"AT", "Neujahr", TDayRule::Fixed, 1, 1},
    {"AT", "Heilige Drei Könige", TDayRule::Fixed, 1, 6},
    {"AT", "Ostermontag", TDayRule::Easter, 0, 1},
    {"AT", "Staatsfeiertag", TDayRule::Fixed, 5, 1},
    {"AT", "Christi Himmelfahrt", TDayRule::Easter, 0, 39},
    {"AT", "Pfingstmontag", TDayRule::Easter, 0, 50},
    {"AT", "Fronleichnam", TDayRule::Easter, 0, 60},
    {"AT", "Mariä Himmelfahrt", TDayRule::Fixed, 8, 15},
    {"AT", "Nationalfeiertag", TDayRule::Fixed, 10, 26},
    {"AT", "Allerheiligen", TDayRule::Fixed, 11, 1},
    {"AT", "Mariä Empfängnis", TDayRule::Fixed, 12, 8},
    {"AT", "Christtag", TDayRule::Fixed, 12, 25},
    {"AT", "Stefanitag", TDayRule::Fixed, 12, 26},
    // Switzerland, the whole country
    {"CH", "Neujahr", TDayRule::Fixed, 1, 1},
    {"CH", "Karfreitag", TDayRule::Easter, 0, -2},
    {"CH", "Ostermontag", TDayRule::Easter, 0, 1},
    {"CH", "Auffahrt", TDayRule::Easter, 0, 39},
    {"CH", "Pfingstmontag", TDayRule::Easter, 0, 50},
    {"CH", "Bundesfeiertag", TDayRule::Fixed, 8, 1},
    {"CH", "Weihnachten", TDayRule::Fixed, 12, 25},
    {"CH", "Stephanstag", TDayRule::Fixed, 12, 26},
    // United Kingdom: England and Wales
    {"GB", "New Year's Day", TDayRule::Fixed, 1, 1, 0, 0, true},
    {"GB", "Good Friday", TDayRule::Easter, 0, -2},
    {"GB", "Easter Monday", TDayRule::Easter, 0, 1},
    {"GB", "Early May bank holiday", TDayRule::WeekdayFrom, 5, 1, Mon},
    {"GB", "Spring bank holiday", TDayRule::WeekdayFrom, 5, 25, Mon},
    {"GB", "Summer bank holiday", TDayRule::WeekdayFrom, 8, 25, Mon},
    {"GB", "Christmas Day", TDayRule::Fixed, 12, 25, 0, 0, true},
    {"GB", "Boxing Day", TDayRule::Fixed, 12, 26, 0, 0, true},
    // United States: federal holidays
    {"US", "New Year's Day", TDayRule::Fixed, 1, 1},
    {"US", "Martin Luther King Jr. Day", TDayRule::WeekdayFrom, 1, 15, Mon},
    {"US", "Washington's Birthday", TDayRule::WeekdayFrom, 2, 15, Mon},
    {"US", "Memorial Day", TDayRule::WeekdayFrom, 5, 25, Mon},
    {"US", "Juneteenth", TDayRule::Fixed, 6, 19, 0, 2021},
    {"US", "Independence Day", TDayRule::Fixed, 7, 4},
    {"US", "Labor Day", TDayRule::WeekdayFrom, 9, 1, Mon},
    {"US", "Columbus Day", TDayRule::WeekdayFrom, 10, 8, Mon},
    {"US", "Veterans Day", TDayRule::Fixed, 11, 11},
    {"US", "Thanksgiving Day", TDayRule::WeekdayFrom, 11, 22, Thu},
    {"US", "Christmas Day", TDayRule::Fixed, 12, 25},
};

// A selectable region: the code used in kRules and a UTF-8 display name.
struct TRegion {
    const char *code;
    const char *name;
};

// The accepted region codes; PublicHolidayRegions lists them in this order and PublicHolidays
// returns nothing for a code not here.
const TRegion kRegions[] = {
    {"DE", "Deutschland"},
    {"DE-BW", "Baden-Württemberg"},
    {"DE-BY", "Bayern"},
    {"DE-BE", "Berlin"},
    {"DE-BB", "Brandenburg"},
    {"DE-HB", "Bremen"},
    {"DE-HH", "Hamburg"},
    {"DE-HE", "Hessen"},
    {"DE-MV", "Mecklenburg-Vorpommern"},
    {"DE-NI", "Niedersachsen"},
    {"DE-NW", "Nordrhein-Westfalen"},
    {"DE-RP", "Rheinland-Pfalz"},
    {"DE-SL", "Saarland"},
    {"DE-SN", "Sachsen"},
    {"DE-ST", "Sachsen-Anhalt"},
    {"DE-SH", "Schleswig-Holstein"},
    {"DE-TH", "Thüringen"},
    {"AT", "Österreich"},
    {"CH", "Schweiz"},
    {"GB", "United Kingdom (England and Wales)"},
    {"US", "United States"},
};

// Matches when the rule's code list names the region itself or its country, the part before the
// first hyphen. For "DE-BY", the list "DE" matches through the country and "DE-BW DE-BY DE-ST"
// through the region itself; for "AT" the section is the whole code.
bool appliesTo(const THolidayRule &rule, const QString &region)
{
    const QStringList codes = QString::fromLatin1(rule.regions).split(QLatin1Char(' '));
    const QString country = region.section(QLatin1Char('-'), 0, 0);
    return codes.contains(region) || codes.contains(country);
}

// For WeekdayFrom, (weekday - dayOfWeek + 7) % 7 is the 0 to 6 days forward to the wanted weekday.
// Labor Day 2023: September 1 is a Friday (5), so (1 - 5 + 7) % 7 = 3 gives Monday, September 4.
// When the start date already has that weekday, the offset is 0.
QDate dateOf(const THolidayRule &rule, int year)
{
    switch (rule.rule) {
    case TDayRule::Fixed:
        return QDate(year, rule.month, rule.day);
    case TDayRule::Easter:
        return EasterSunday(year).addDays(rule.day);
    case TDayRule::WeekdayFrom: {
        const QDate first(year, rule.month, rule.day);
        return first.addDays((rule.weekday - first.dayOfWeek() + 7) % 7);
    }
    }
    // Reached only for a rule value outside the enum; yields an invalid QDate.
    return {};
}

// Saturday is 6 and Sunday 7 in Qt's numbering, so anything from 6 on counts as a weekend.
bool isWeekend(QDate date)
{
    return date.dayOfWeek() >= Qt::Saturday;
}

// Moves the bank holidays that fall on a weekend to the next working days no other holiday takes,
// in date order: Christmas on a Saturday is kept on the Monday, Boxing Day then on the Tuesday.
void moveOffWeekends(QList<TPublicHoliday> &days, const std::set<int> &movable)
{
    // The dates no substitute may take: every holiday that does not move, including movable ones
    // already on a working day.
    std::set<QDate> taken;
    for (int i = 0; i < days.size(); ++i) {
        if (!movable.count(i) || !isWeekend(days[i].Date))
            taken.insert(days[i].Date);
    }
    // Each moved holiday claims its new date before the next one is placed. In 2021, Christmas Day
    // (Saturday) skips Sunday and lands on Monday the 27th; Boxing Day (Sunday) then finds the
    // 27th taken and lands on Tuesday the 28th.
    for (int i = 0; i < days.size(); ++i) {
        if (!movable.count(i) || !isWeekend(days[i].Date))
            continue;
        QDate date = days[i].Date;
        while (isWeekend(date) || taken.count(date))
            date = date.addDays(1);
        taken.insert(date);
        // The date only ever moves forward, and the name gains a suffix that marks it as the
        // substitute.
        days[i] = {date, days[i].Name + QStringLiteral(" (substitute day)")};
    }
}

} // namespace

// Gregorian years only. For 2024: a = 10, b = 20, c = 24, d = 5, e = 0, f = 1, g = 6, h = 4, i =
// 6, k = 0, l = 5, m = 0, so (4 + 5 + 114) = 123 gives month 123 / 31 = 3 and day 123 % 31 + 1 =
// 31, that is March 31.
QDate EasterSunday(int year)
{
    // The anonymous Gregorian algorithm (Meeus/Jones/Butcher).
    const int a = year % 19, b = year / 100, c = year % 100, d = b / 4, e = b % 4;
    const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7, m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31, day = (h + l - 7 * m + 114) % 31 + 1;
    return QDate(year, month, day);
}

// Built anew on each call; PublicHolidays also calls it to check its region.
QStringList PublicHolidayRegions()
{
    QStringList codes;
    for (const TRegion &region : kRegions)
        codes.append(QString::fromLatin1(region.code));
    return codes;
}

// Exact, case-sensitive match on the code; an unknown code gives an empty string.
QString PublicHolidayRegionName(const QString &region)
{
    for (const TRegion &known : kRegions) {
        if (region == QLatin1String(known.code))
            return QString::fromUtf8(known.name);
    }
    return {};
}

QList<TPublicHoliday> PublicHolidays(const QString &region, int year)
{
    if (!PublicHolidayRegions().contains(region))
        return {};
    QList<TPublicHoliday> days;
    // Indexes into days, not into kRules, so each index is taken from the list's size just before
    // that holiday is appended.
    std::set<int> movable;
    for (const THolidayRule &rule : kRules) {
        // A rule counts from its first year on; the region filter allows state codes to pick up
        // their country's rows.
        if (year < rule.from || !appliesTo(rule, region))
            continue;
        if (rule.substitute)
            movable.insert(int(days.size()));
        days.append({dateOf(rule, year), QString::fromUtf8(rule.name)});
    }
    // Substitutes move before sorting, so a moved day is sorted by its new date.
    moveOffWeekends(days, movable);
    // A stable sort, so holidays that share a date keep their table order.
    std::stable_sort(days.begin(), days.end(), [](const TPublicHoliday &a, const TPublicHoliday &b) { return a.Date < b.Date; });
    return days;
}
