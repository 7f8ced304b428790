#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <set>

// A day that an iCalendar file names, with the summary of its event.
struct TICalendarDay {
    QDate Date;
    QString Text;

    bool operator==(const TICalendarDay &) const = default;
};

// The days of the events of an iCalendar file (.ics, as calendar programs export them), read with
// libical. An all-day event gives every day it covers, an event with a time the day it starts on.
// An event that repeats (a yearly holiday or birthday) gives its occurrences in the given years
// only; its excluded dates are left out. Days come in the order of the events in the file.
//
// A file that cannot be read, or is no calendar, or holds an event without a start or with a
// damaged line, raises an EError that names the file; nothing is returned then.
QList<TICalendarDay> ReadICalendarFile(const QString &fileName, const std::set<int> &years);
QList<TICalendarDay> ReadICalendarText(const QByteArray &text, const QString &fileName, const std::set<int> &years);
