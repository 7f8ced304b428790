#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <atomic>
#include <set>

class TKalenderTageListe;

// What an event of a calendar file becomes in the album.
enum class TSpecialDayKind { Holiday, Birthday, Skip };

// One event of an iCalendar file with the days it gives.
struct TICalendarEvent {
    QString Text;
    QDate Start;
    // The days it covers: an all-day event every day, an event with a time the day it starts on;
    // a repeating event its occurrences in the calendar's years, without its excluded dates.
    QList<QDate> Days;
    bool Yearly = false; // repeats every year, or is filed as a birthday
    bool Timed = false;  // starts at a time of day (an appointment)

    // Yearly events are taken as birthdays, appointments skipped, the rest taken as holidays.
    TSpecialDayKind Suggested() const;
    bool operator==(const TICalendarEvent &) const = default;
};

struct TICalendarReading {
    QList<TICalendarEvent> Events;
    // Events left out because the file repeats its rules too often to be read in reasonable time
    // (the events before them are kept).
    int Skipped = 0;
    bool Cancelled = false;
};

// Shared with a reading on another thread: the reader counts the events it has read out of all;
// cancel makes it stop soon and return a cancelled reading.
struct TICalendarProgress {
    std::atomic<int> Done{0};
    std::atomic<int> Total{0};
    std::atomic<bool> Cancel{false};
};

// Reads the events of an iCalendar file (.ics, as calendar programs export them) with libical.
// Repeating events are walked within the given years only, and the whole reading is bounded by a
// number of occurrences and by time. Only a regular file within the size limit is read (no device
// or pipe). A file that cannot be read, or is no calendar, or holds an event without a start or
// with a damaged line, raises an EError that names the file. Safe on any thread.
TICalendarReading ReadICalendarFile(const QString &fileName, const std::set<int> &years,
                                    TICalendarProgress *progress = nullptr);
TICalendarReading ReadICalendarText(const QByteArray &text, const QString &fileName, const std::set<int> &years,
                                    TICalendarProgress *progress = nullptr);

// Puts each event into the album's lists as its kind says: a holiday's days into the holidays, a
// birthday on the month and day it starts on in every one of the years. What a list holds already
// is not added twice. Returns the number of entries added.
int TakeSpecialDays(const QList<TICalendarEvent> &events, const QList<TSpecialDayKind> &kinds,
                    const std::set<int> &years, TKalenderTageListe &holidays, TKalenderTageListe &birthdays);
