#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The public holidays of a few countries, from a table of ours: Germany (the nationwide ones, and
// with a state's code those of the state as well: "DE-BY"), Austria ("AT"), Switzerland ("CH",
// the holidays of the whole country), the United Kingdom ("GB", the bank holidays of England and
// Wales, a weekend's holiday moved to the next working day as they are) and the United States
// ("US", the federal holidays on the day they fall on). Easter-based days follow the Gregorian
// Easter date.
struct TPublicHoliday {
    QDate Date;
    QString Name;
    bool operator==(const TPublicHoliday &) const = default;
};

// The codes of the regions, countries first, each followed by its states.
QStringList PublicHolidayRegions();
// The name of a region in its own language ("Deutschland", "Bayern").
QString PublicHolidayRegionName(const QString &region);
// The holidays of the region in the year, in date order; empty for an unknown region.
QList<TPublicHoliday> PublicHolidays(const QString &region, int year);
// Easter Sunday of the year in the Gregorian calendar.
QDate EasterSunday(int year);
