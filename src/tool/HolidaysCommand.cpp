/*
 * Implements the holidays subcommand on the album's two day lists, Feiertage and Geburtstage.
 * --list prints both lists sorted by date. --import reads an iCalendar file for the album's
 * calendar years and sorts its events into holidays, birthdays or skipped appointments. --country
 * adds a region's public holidays for those years or for one --year. The two modes that change the
 * album save it to -o; one mode runs, chosen in the order --list, --import, --country.
 */
#include "calendar/ICalendarImport.h"
#include "calendar/PublicHolidays.h"
#include "document/ZereroduDocument.h"
#include "tool/AlbumCommands.h"
#include "tool/Arguments.h"
#include "tool/Commands.h"

#include <algorithm>
#include <cstdio>

namespace {

void listDays(TKalenderTageListe &days, const char *kind)
{
    // Sorts the list itself in place, then prints one line per day: the kind, the date in ISO form
    // and the day's text.
    days.SortByDate();
    for (int i = 0; i < days.Count(); ++i) {
        toolOut() << kind << ' ' << DayCountToDate(days.Item(i).Datum).toString(Qt::ISODate) << ' '
                  << days.Item(i).Text << '\n';
    }
}

// One kind per event, in the same order, so entry i belongs to event i; "auto" takes each event's
// own suggestion.
QList<TSpecialDayKind> kindsFor(const QList<TICalendarEvent> &events, const QString &as)
{
    QList<TSpecialDayKind> kinds;
    for (const TICalendarEvent &event : events) {
        if (as == QLatin1String("holidays"))
            kinds.append(TSpecialDayKind::Holiday);
        else if (as == QLatin1String("birthdays"))
            kinds.append(TSpecialDayKind::Birthday);
        else
            kinds.append(event.Suggested());
    }
    return kinds;
}

// Returns the exit code: 1 when the file repeats its rules too often and its last events were
// left out.
int importFile(TFBDocument &document, const QString &fileName, const QString &as)
{
    // Checked before the file is read, so a bad --as fails at once.
    if (!QStringList{"auto", "holidays", "birthdays"}.contains(as))
        throw UsageError{QStringLiteral("--as takes auto, holidays or birthdays, not \"%1\"").arg(as)};
    const std::set<int> years = document.CalendarYears();
    const TICalendarReading reading = ReadICalendarFile(fileName, years);
    const QList<TSpecialDayKind> kinds = kindsFor(reading.Events, as);
    // The counts before taking; the differences afterwards are the numbers of days added.
    const int holidaysBefore = document.Feiertage.Count(), birthdaysBefore = document.Geburtstage.Count();
    TakeSpecialDays(reading.Events, kinds, years, document.Feiertage, document.Geburtstage);
    // Appointments skipped by kind are counted from kinds, separately from reading.Skipped below.
    const auto skipped = std::count(kinds.begin(), kinds.end(), TSpecialDayKind::Skip);
    toolOut() << QStringLiteral("added %1 holiday(s) and %2 birthday(s); skipped %3 appointment(s)")
                     .arg(document.Feiertage.Count() - holidaysBefore)
                     .arg(document.Geburtstage.Count() - birthdaysBefore)
                     .arg(skipped)
              << Qt::endl;
    // reading.Skipped counts the events the reader left out, not the appointments skipped above.
    if (reading.Skipped == 0)
        return 0;
    std::fprintf(stderr, "dazivevud-tool: %s: its rules repeat too often; the last %d event(s) were not read\n",
                 qPrintable(fileName), reading.Skipped);
    return 1;
}

void addPublicHolidays(TFBDocument &document, const QString &region, std::set<int> years)
{
    // The caller upper-cases the region, so "de-by" matches "DE-BY".
    if (!PublicHolidayRegions().contains(region))
        throw UsageError{QStringLiteral("unknown country \"%1\"; known: %2")
                             .arg(region, PublicHolidayRegions().join(QStringLiteral(", ")))};
    // Empty when the album has no calendar years and no --year was given.
    if (years.empty())
        throw UsageError{QStringLiteral("the album has no calendar: give --year")};
    int added = 0;
    // AddUnlessPresent keeps a day that is already in the list, so only new days count towards
    // added.
    for (const int year : years) {
        for (const TPublicHoliday &day : PublicHolidays(region, year))
            added += document.Feiertage.AddUnlessPresent(day.Date, day.Name) ? 1 : 0;
    }
    toolOut() << QStringLiteral("added %1 holiday(s)").arg(added) << Qt::endl;
}

} // namespace

// dazivevud-tool holidays ALBUM.pmp (--list | --import FILE.ics [--as auto|holidays|birthdays]
//                                     | --country CODE [--year Y]) [-o OUT.pmp]
int runHolidaysCommand(const QStringList &arguments)
{
    const ToolArguments args(arguments, {"-o", "--import", "--as", "--country", "--year"}, {"--list"});
    args.expectPositional(1, QStringLiteral("one album"));
    TFBDocument document;
    loadAlbumArgument(document, args.positional().first());
    if (args.has(QStringLiteral("--list"))) {
        listDays(document.Feiertage, "holiday");
        listDays(document.Geburtstage, "birthday");
        // Needed because the listing ends its lines with '\n', not Qt::endl.
        toolOut().flush();
        return 0;
    }
    // Stays 0 unless an import left events unread; the album is still saved in that case.
    int code = 0;
    if (args.has(QStringLiteral("--import"))) {
        const QString output = args.required(QStringLiteral("-o"));
        code = importFile(document, args.value(QStringLiteral("--import")),
                          args.value(QStringLiteral("--as"), QStringLiteral("auto")));
        saveAlbumArgument(document, output);
    } else if (args.has(QStringLiteral("--country"))) {
        const QString output = args.required(QStringLiteral("-o"));
        std::set<int> years = document.CalendarYears();
        if (args.has(QStringLiteral("--year")))
            years = {args.number(QStringLiteral("--year"), 0, 1900, 2100)};
        addPublicHolidays(document, args.value(QStringLiteral("--country")).toUpper(), years);
        saveAlbumArgument(document, output);
    } else {
        throw UsageError{QStringLiteral("expected --list, --import FILE.ics or --country CODE")};
    }
    return code;
}
