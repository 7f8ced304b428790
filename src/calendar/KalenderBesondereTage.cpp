#include "calendar/KalenderBesondereTage.h"

#include "datafile/DataFile.h"
#include "platform/Windows1252.h"

#include <algorithm>
#include <map>
#include <tuple>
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

const QString kUtf8TextKey = QStringLiteral("TextUTF8");

// The entry's name: its UTF-8 copy when that is the copy of the stored name (a program that knows
// only the stored name may have changed it since), else the stored name.
QString storedText(TCustomDataFile &file, const QString &section)
{
    const QString text = file.ReadString(section, QStringLiteral("Text"), QString());
    bool found = false;
    const QByteArray utf8 = file.ReadBytes(section, kUtf8TextKey, &found);
    if (!found)
        return text;
    const QString copy = QString::fromUtf8(utf8);
    return Windows1252::toUnicode(Windows1252::fromUnicode(copy)) == text ? copy : text;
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

bool TKalenderTageListe::Contains(QDate date, const QString &text) const
{
    const double dayCount = DateToDayCount(date);
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const TKalendertagSpezial &entry) {
        return entry.Datum == dayCount && entry.Text == text;
    });
}

bool TKalenderTageListe::AddUnlessPresent(QDate date, const QString &text)
{
    if (Contains(date, text))
        return false;
    Add(date, text);
    return true;
}

void TKalenderTageListe::RemoveAt(int index)
{
    m_entries.erase(m_entries.begin() + index);
}

void TKalenderTageListe::Remove(QDate date, const QString &text)
{
    const double dayCount = DateToDayCount(date);
    std::erase_if(m_entries, [&](const TKalendertagSpezial &entry) {
        return entry.Datum == dayCount && entry.Text == text;
    });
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
        m_entries.push_back({storedText(file, itemSection), datum});
    }
}

void TKalenderTageListe::SaveToDataFile(TCustomDataFile &file, const QString &section) const
{
    file.WriteInteger(section, QStringLiteral("Anzahl"), Count());
    for (int i = 0; i < Count(); ++i) {
        const QString itemSection = section + QStringLiteral("/Item") + QString::number(i);
        file.WriteDateTime(itemSection, QStringLiteral("Datum"), m_entries[i].Datum);
        file.WriteString(itemSection, QStringLiteral("Text"), m_entries[i].Text);
        // A name with characters the album's code page lacks keeps them in a copy of its own.
        const QString &text = m_entries[i].Text;
        if (!Windows1252::canEncode(text))
            file.WriteBytes(itemSection, kUtf8TextKey, text.toUtf8());
    }
}

QDate TYearlyDay::DateIn(int year) const
{
    return QDate(year, Month, std::min(Day, QDate(year, Month, 1).daysInMonth()));
}

QList<TYearlyDay> YearlyDays(const TKalenderTageListe &list)
{
    const auto isLeapDay = [](QDate date) { return date.month() == 2 && date.day() == 29; };
    std::set<QString> leapDayTexts;
    for (int i = 0; i < list.Count(); ++i) {
        if (const QDate date = DayCountToDate(list.Item(i).Datum); isLeapDay(date))
            leapDayTexts.insert(list.Item(i).Text);
    }
    std::map<std::tuple<int, int, QString>, std::set<int>> groups;
    for (int i = 0; i < list.Count(); ++i) {
        const QDate date = DayCountToDate(list.Item(i).Datum);
        const QString &text = list.Item(i).Text;
        // The 28th of February of a year without a 29th stands for a birthday on the 29th.
        const bool leapDayBirthday = date.month() == 2 && date.day() == 28 && !QDate::isLeapYear(date.year()) &&
                                     leapDayTexts.count(text);
        groups[{date.month(), leapDayBirthday ? 29 : date.day(), text}].insert(date.year());
    }
    QList<TYearlyDay> days;
    for (const auto &[key, years] : groups)
        days.append({std::get<0>(key), std::get<1>(key), std::get<2>(key), years});
    return days;
}

void AddYearlyDay(TKalenderTageListe &list, const TYearlyDay &day)
{
    for (const int year : day.Years)
        list.AddUnlessPresent(day.DateIn(year), day.Text);
}

void RemoveYearlyDay(TKalenderTageListe &list, const TYearlyDay &day)
{
    for (const int year : day.Years)
        list.Remove(day.DateIn(year), day.Text);
}
