#include "calendar/ICalendarImport.h"

#include "localization/Localize.h"
#include "platform/Error.h"

#include <libical/ical.h>

#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <algorithm>
#include <memory>

namespace {

// Holiday files are a few kilobytes; this keeps a wrong choice of file from filling the memory.
constexpr qint64 kLargestFile = 16 << 20;
// The longest all-day event that is taken day by day, and the most occurrences walked and days
// taken in the whole file: a file of rules repeating every second must not keep the user waiting.
constexpr int kLongestEvent = 366;
constexpr int kMostOccurrences = 200000;

const char *const kUnreadable = "Die Datei \"%1\" kann nicht gelesen werden: %2";
const char *const kNoCalendar = "Die Datei \"%1\" ist keine lesbare iCalendar-Datei.";
const char *const kTooLarge = "Die Datei \"%1\" ist zu groß für eine Kalenderdatei.";

QString tr(const char *text)
{
    static const bool registered = [] {
        for (const char *message : {kUnreadable, kNoCalendar, kTooLarge})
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

bool sameDay(const icaltimetype &a, const icaltimetype &b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

class EventReader
{
public:
    EventReader(icalcomponent *event, const std::set<int> &years, int &budget)
        : m_event(event), m_years(years), m_budget(budget)
    {
    }

    // False when the event has no usable start or repetition rule.
    bool read(QList<TICalendarDay> &days)
    {
        const icaltimetype start = icalcomponent_get_dtstart(m_event);
        if (icaltime_is_null_time(start) || !dateOf(start).isValid())
            return false;
        const char *summary = icalcomponent_get_summary(m_event);
        m_text = summary ? QString::fromUtf8(summary).trimmed() : QString();
        m_length = lengthInDays(start);
        icalproperty *rule = icalcomponent_get_first_property(m_event, ICAL_RRULE_PROPERTY);
        if (!rule) {
            addOccurrence(start, days);
            return true;
        }
        return readRepetitions(start, icalproperty_get_rrule(rule), days);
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

    bool readRepetitions(const icaltimetype &start, const icalrecurrencetype &rule, QList<TICalendarDay> &days)
    {
        if (m_years.empty())
            return true;
        std::unique_ptr<icalrecur_iterator, IteratorDeleter> iterator(icalrecur_iterator_new(rule, start));
        if (!iterator)
            return false;
        const int lastYear = *m_years.rbegin();
        while (m_budget-- > 0) {
            const icaltimetype occurrence = icalrecur_iterator_next(iterator.get());
            if (icaltime_is_null_time(occurrence) || occurrence.year > lastYear)
                break;
            if (m_years.count(occurrence.year) && !excluded(occurrence))
                addOccurrence(occurrence, days);
        }
        return true;
    }

    bool excluded(const icaltimetype &occurrence) const
    {
        for (icalproperty *p = icalcomponent_get_first_property(m_event, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(m_event, ICAL_EXDATE_PROPERTY)) {
            if (sameDay(icalproperty_get_exdate(p), occurrence))
                return true;
        }
        return false;
    }

    // The days count against the budget too, so that long events repeated often stay bounded.
    void addOccurrence(const icaltimetype &start, QList<TICalendarDay> &days)
    {
        m_budget -= m_length;
        const QDate first = dateOf(start);
        for (int i = 0; i < m_length; ++i)
            days.append({first.addDays(i), m_text});
    }

    icalcomponent *m_event;
    const std::set<int> &m_years;
    int &m_budget;
    QString m_text;
    int m_length = 1;
};

} // namespace

QList<TICalendarDay> ReadICalendarText(const QByteArray &text, const QString &fileName, const std::set<int> &years)
{
    icalerror_set_errors_are_fatal(0);
    const EError noCalendar(tr(kNoCalendar).arg(fileName));
    const ComponentPtr root(icalparser_parse_string(text.constData()));
    if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT || icalcomponent_count_errors(root.get()) > 0)
        throw noCalendar;
    QList<TICalendarDay> days;
    int budget = kMostOccurrences;
    for (icalcomponent *event = icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT); event;
         event = icalcomponent_get_next_component(root.get(), ICAL_VEVENT_COMPONENT)) {
        if (!EventReader(event, years, budget).read(days))
            throw noCalendar;
        if (budget <= 0)
            throw EError(tr(kTooLarge).arg(fileName));
    }
    return days;
}

QList<TICalendarDay> ReadICalendarFile(const QString &fileName, const std::set<int> &years)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EError(tr(kUnreadable).arg(fileName, file.errorString()));
    if (file.size() > kLargestFile)
        throw EError(tr(kTooLarge).arg(fileName));
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EError(tr(kUnreadable).arg(fileName, file.errorString()));
    return ReadICalendarText(text, fileName, years);
}
