#include "calendar/ICalendarImport.h"

#include "calendar/KalenderBesondereTage.h"

#include "localization/Localize.h"
#include "platform/Error.h"

#include <libical/ical.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QTimeZone>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <memory>

namespace {

// Holiday files are a few kilobytes; this keeps a wrong choice of file from filling the memory.
constexpr qint64 kLargestFile = 16 << 20;
// The longest all-day event that is taken day by day, and the most occurrences walked and days
// taken in the whole file, and the longest the reading may take: a file of rules that never or
// always match must not keep the user waiting.
constexpr int kLongestEvent = 366;
constexpr int kMostOccurrences = 200000;
constexpr int kLongestReadingMs = 5000;

const char *const kUnreadable = "Die Datei \"%1\" kann nicht gelesen werden: %2";
const char *const kNoCalendar = "Die Datei \"%1\" ist keine lesbare iCalendar-Datei.";
const char *const kTooLarge = "Die Datei \"%1\" ist zu groß für eine Kalenderdatei.";
const char *const kNoFile = "\"%1\" ist keine gewöhnliche Datei.";

QString tr(const char *text)
{
    static const bool registered = [] {
        for (const char *message : {kUnreadable, kNoCalendar, kTooLarge, kNoFile})
            RegisterString(QString::fromUtf8(message));
        return true;
    }();
    Q_UNUSED(registered);
    return Translate(QString::fromUtf8(text));
}

struct ComponentDeleter {
    void operator()(icalcomponent *component) const { icalcomponent_free(component); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentDeleter>;

struct IteratorDeleter {
    void operator()(icalrecur_iterator *iterator) const { icalrecur_iterator_free(iterator); }
};

// The calendar day of a start: as written for dates and local or floating times, in the local
// time zone for times given in UTC.
QDate dateOf(const icaltimetype &time)
{
    const QDate date(time.year, time.month, time.day);
    if (time.is_date || !icaltime_is_utc(time))
        return date;
    return QDateTime(date, QTime(time.hour, time.minute, time.second), QTimeZone::utc()).toLocalTime().date();
}

// What the walk through the occurrences of a file may still spend.
struct TReadingBudget {
    int occurrences = kMostOccurrences;
    QDeadlineTimer time{kLongestReadingMs};
    const TICalendarProgress *progress = nullptr;

    bool cancelled() const { return progress && progress->Cancel.load(std::memory_order_relaxed); }
    bool spent() const { return occurrences <= 0 || time.hasExpired() || cancelled(); }
};

// Only days matter here, so a rule that repeats within the day is walked day by day: libical
// searches minute by minute for a minutely rule, and one call can run for hours when its other
// parts never match (the 30th of February). Its count is taken as a count of days.
icalrecurrencetype dailyAtMost(icalrecurrencetype rule)
{
    if (rule.freq != ICAL_SECONDLY_RECURRENCE && rule.freq != ICAL_MINUTELY_RECURRENCE &&
        rule.freq != ICAL_HOURLY_RECURRENCE)
        return rule;
    rule.freq = ICAL_DAILY_RECURRENCE;
    rule.interval = 1;
    for (short *parts : {rule.by_second, rule.by_minute, rule.by_hour, rule.by_set_pos})
        parts[0] = ICAL_RECURRENCE_ARRAY_MAX;
    return rule;
}

// The rule ends with the last year shown: libical looks for the next occurrence until it finds one
// or passes the rule's end, so a rule whose parts never match would search for centuries.
icalrecurrencetype endingIn(icalrecurrencetype rule, const icaltimetype &start, int lastYear)
{
    icaltimetype end = start;
    end.year = lastYear;
    end.month = 12;
    end.day = 31;
    if (!start.is_date) {
        end.hour = 23;
        end.minute = 59;
        end.second = 59;
    }
    if (icaltime_is_null_time(rule.until) || icaltime_compare(rule.until, end) > 0)
        rule.until = end;
    return rule;
}

bool filedAsBirthday(icalcomponent *event)
{
    for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_CATEGORIES_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_CATEGORIES_PROPERTY)) {
        const QString categories = QString::fromUtf8(icalproperty_get_categories(p));
        if (categories.contains(QLatin1String("birthday"), Qt::CaseInsensitive) ||
            categories.contains(QLatin1String("geburtstag"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

class EventReader
{
public:
    EventReader(icalcomponent *event, const std::set<int> &years, TReadingBudget &budget)
        : m_event(event), m_years(years), m_budget(budget)
    {
    }

    // False when the event has no usable start or repetition rule.
    bool read(TICalendarEvent &result)
    {
        const icaltimetype start = icalcomponent_get_dtstart(m_event);
        if (icaltime_is_null_time(start) || !dateOf(start).isValid())
            return false;
        const char *summary = icalcomponent_get_summary(m_event);
        result.Text = summary ? QString::fromUtf8(summary).trimmed() : QString();
        result.Start = dateOf(start);
        result.Timed = !start.is_date;
        result.Yearly = filedAsBirthday(m_event);
        m_length = lengthInDays(start);
        icalproperty *ruleProperty = icalcomponent_get_first_property(m_event, ICAL_RRULE_PROPERTY);
        if (!ruleProperty) {
            addOccurrence(start, result.Days);
            return true;
        }
        const icalrecurrencetype rule = icalproperty_get_rrule(ruleProperty);
        result.Yearly = result.Yearly || rule.freq == ICAL_YEARLY_RECURRENCE;
        return readRepetitions(start, dailyAtMost(rule), result.Days);
    }

private:
    int lengthInDays(const icaltimetype &start) const
    {
        if (!start.is_date)
            return 1;
        const icaltimetype end = icalcomponent_get_dtend(m_event);
        if (icaltime_is_null_time(end))
            return 1;
        return int(std::clamp<qint64>(dateOf(start).daysTo(dateOf(end)), 1, kLongestEvent));
    }

    bool readRepetitions(const icaltimetype &start, const icalrecurrencetype &rule, QList<QDate> &days)
    {
        if (m_years.empty())
            return true;
        const int firstYear = *m_years.begin();
        const int lastYear = *m_years.rbegin();
        std::unique_ptr<icalrecur_iterator, IteratorDeleter> iterator(
            icalrecur_iterator_new(endingIn(rule, start, lastYear), start));
        if (!iterator)
            return false;
        // Without a count the walk may begin in the first year; with one, every occurrence counts.
        if (rule.count == 0 && start.year < firstYear) {
            icaltimetype from = start;
            from.year = firstYear;
            from.month = 1;
            from.day = 1;
            icalrecur_iterator_set_start(iterator.get(), from);
        }
        const std::vector<QDate> exclusions = excludedDays();
        while (!m_budget.spent()) {
            --m_budget.occurrences;
            const icaltimetype occurrence = icalrecur_iterator_next(iterator.get());
            if (icaltime_is_null_time(occurrence) || occurrence.year > lastYear)
                break;
            if (m_years.count(occurrence.year) &&
                !std::binary_search(exclusions.begin(), exclusions.end(), dateOf(occurrence)))
                addOccurrence(occurrence, days);
        }
        return true;
    }

    std::vector<QDate> excludedDays() const
    {
        std::vector<QDate> days;
        for (icalproperty *p = icalcomponent_get_first_property(m_event, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(m_event, ICAL_EXDATE_PROPERTY))
            days.push_back(dateOf(icalproperty_get_exdate(p)));
        std::sort(days.begin(), days.end());
        return days;
    }

    // The days count against the budget too, so that long events repeated often stay bounded.
    void addOccurrence(const icaltimetype &start, QList<QDate> &days)
    {
        m_budget.occurrences -= m_length;
        const QDate first = dateOf(start);
        for (int i = 0; i < m_length; ++i)
            days.append(first.addDays(i));
    }

    icalcomponent *m_event;
    const std::set<int> &m_years;
    TReadingBudget &m_budget;
    int m_length = 1;
};

} // namespace

TSpecialDayKind TICalendarEvent::Suggested() const
{
    if (Yearly)
        return TSpecialDayKind::Birthday;
    return Timed ? TSpecialDayKind::Skip : TSpecialDayKind::Holiday;
}

TICalendarReading ReadICalendarText(const QByteArray &text, const QString &fileName, const std::set<int> &years,
                                    TICalendarProgress *progress)
{
    icalerror_set_errors_are_fatal(0);
    const EError noCalendar(tr(kNoCalendar).arg(fileName));
    const ComponentPtr root(icalparser_parse_string(text.constData()));
    if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT || icalcomponent_count_errors(root.get()) > 0)
        throw noCalendar;
    const int total = icalcomponent_count_components(root.get(), ICAL_VEVENT_COMPONENT);
    if (progress)
        progress->Total = total;
    TICalendarReading reading;
    TReadingBudget budget;
    budget.progress = progress;
    for (icalcomponent *event = icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT); event;
         event = icalcomponent_get_next_component(root.get(), ICAL_VEVENT_COMPONENT)) {
        TICalendarEvent result;
        if (!EventReader(event, years, budget).read(result))
            throw noCalendar;
        if (budget.cancelled())
            return {{}, 0, true};
        if (budget.spent()) {
            reading.Skipped = total - int(reading.Events.size());
            break;
        }
        reading.Events.append(result);
        if (progress)
            progress->Done = int(reading.Events.size());
    }
    return reading;
}

TICalendarReading ReadICalendarFile(const QString &fileName, const std::set<int> &years, TICalendarProgress *progress)
{
    // Opened without waiting, so that a pipe without a writer cannot hold the reading up; only a
    // regular file is read then.
    const int descriptor = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        throw EError(tr(kUnreadable).arg(fileName, QString::fromLocal8Bit(std::strerror(errno))));
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        throw EError(tr(kUnreadable).arg(fileName, file.errorString()));
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        throw EError(tr(kNoFile).arg(fileName));
    if (status.st_size > kLargestFile)
        throw EError(tr(kTooLarge).arg(fileName));
    const QByteArray text = file.read(kLargestFile + 1);
    if (file.error() != QFileDevice::NoError)
        throw EError(tr(kUnreadable).arg(fileName, file.errorString()));
    if (text.size() > kLargestFile)
        throw EError(tr(kTooLarge).arg(fileName));
    return ReadICalendarText(text, fileName, years, progress);
}

namespace {

// Whether the event falls on the day it starts on in every year it shows (a birthday, not a day
// found by its weekday such as Mother's Day).
bool onItsDayEachYear(const TICalendarEvent &event)
{
    return std::all_of(event.Days.begin(), event.Days.end(), [&](QDate day) {
        return day.month() == event.Start.month() && day.day() == event.Start.day();
    });
}

} // namespace

int TakeSpecialDays(const QList<TICalendarEvent> &events, const QList<TSpecialDayKind> &kinds,
                    const std::set<int> &years, TKalenderTageListe &holidays, TKalenderTageListe &birthdays)
{
    int added = 0;
    for (qsizetype i = 0; i < events.size() && i < kinds.size(); ++i) {
        const TICalendarEvent &event = events[i];
        if (kinds[i] == TSpecialDayKind::Holiday) {
            for (const QDate day : event.Days)
                added += holidays.AddUnlessPresent(day, event.Text) ? 1 : 0;
        } else if (kinds[i] == TSpecialDayKind::Birthday) {
            const int before = birthdays.Count();
            if (onItsDayEachYear(event)) {
                AddYearlyDay(birthdays, {event.Start.month(), event.Start.day(), event.Text, years});
            } else {
                for (const QDate day : event.Days)
                    birthdays.AddUnlessPresent(day, event.Text);
            }
            added += birthdays.Count() - before;
        }
    }
    return added;
}
