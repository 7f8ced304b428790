#include "calendar/KalenderBesondereTage.h"

#include "datafile/DataFile.h"

#include <algorithm>
#include <QIODevice>
#include <QLocale>

namespace {

const QDate dayCountOrigin(1899, 12, 30);

// The date separator of the user's locale ("." for German); "." where the locale writes its short
// dates without a numeric separator.
QString localeDateSeparator()
{
    const QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (format.contains(QLatin1String("MMM")))
        return QStringLiteral(".");
    for (const QChar c : format) {
        if (!c.isLetter() && c != QLatin1Char('\''))
            return QString(c);
    }
    return QStringLiteral(".");
}

} // namespace

double DateToDayCount(QDate date)
{
    return double(dayCountOrigin.daysTo(date));
}

QDate DayCountToDate(double dayCount)
{
    return TCustomDataFile::fromDateTime(dayCount).date();
}

void TKalenderTageListe::Clear()
{
    m_entries.clear();
}

void TKalenderTageListe::Add(QDate date, const QString &text)
{
    m_entries.push_back({text, DateToDayCount(date)});
}

int TKalenderTageListe::IndexOfDate(QDate date) const
{
    const double dayCount = DateToDayCount(date);
    const auto found =
        std::find_if(m_entries.begin(), m_entries.end(),
                     [dayCount](const TKalendertagSpezial &entry) { return entry.Datum == dayCount; });
    return found == m_entries.end() ? -1 : int(found - m_entries.begin());
}

bool TKalenderTageListe::TextOfDate(QDate date, QString &text) const
{
    const int index = IndexOfDate(date);
    if (index < 0)
        return false;
    text = m_entries[index].Text;
    return true;
}

bool TKalenderTageListe::ContainsDate(QDate date) const
{
    return IndexOfDate(date) >= 0;
}

void TKalenderTageListe::EntriesOfMonth(int year, int month, QStringList &lines)
{
    SortByDate();
    const QString separator = localeDateSeparator();
    for (const TKalendertagSpezial &entry : m_entries) {
        const QDate date = DayCountToDate(entry.Datum);
        if (date.year() != year || date.month() != month)
            continue;
        const auto twoDigits = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
        lines.append(twoDigits(date.day()) + separator + twoDigits(date.month()) + separator +
                     QLatin1Char(' ') + entry.Text);
    }
}

QString TKalenderTageListe::TextForMonth(int year, int month, const QString &separator)
{
    QStringList lines;
    EntriesOfMonth(year, month, lines);
    return lines.join(separator);
}

void TKalenderTageListe::SortByDate()
{
    std::stable_sort(
        m_entries.begin(), m_entries.end(),
        [](const TKalendertagSpezial &a, const TKalendertagSpezial &b) { return a.Datum < b.Datum; });
}

void TKalenderTageListe::LoadFromDataFile(TCustomDataFile &file, const QString &section)
{
    // A count beyond what the file holds comes from a damaged file; it must not make the loop run
    // for billions of entries.
    TItemBudget budget(file);
    const qint32 count = file.ReadInteger(section, QStringLiteral("Anzahl"), 0);
    const double today = DateToDayCount(QDate::currentDate());
    for (qint32 i = 0; i < count; ++i) {
        const QString itemSection = section + QStringLiteral("/Item") + QString::number(i);
        if (!budget.Take(itemSection))
            break;
        // An item without any record would only be a nameless day of today.
        if (!file.HasSection(itemSection))
            continue;
        double datum = file.ReadDateTime(itemSection, QStringLiteral("Datum"), today);
        // A date no calendar can show (not a number, or thousands of years away) would upset the
        // sorting; it counts as missing.
        if (!DayCountToDate(datum).isValid())
            datum = today;
        m_entries.push_back({file.ReadString(itemSection, QStringLiteral("Text"), QString()), datum});
    }
}

void TKalenderTageListe::SaveToDataFile(TCustomDataFile &file, const QString &section) const
{
    file.WriteInteger(section, QStringLiteral("Anzahl"), Count());
    for (int i = 0; i < Count(); ++i) {
        const QString itemSection = section + QStringLiteral("/Item") + QString::number(i);
        file.WriteDateTime(itemSection, QStringLiteral("Datum"), m_entries[i].Datum);
        file.WriteString(itemSection, QStringLiteral("Text"), m_entries[i].Text);
    }
}
