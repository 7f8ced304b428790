/*
 * Compares names run by run: runs of digits by their value, every other character one at a time
 * ignoring case. A plain comparison breaks ties, so sorting gives the same order every time.
 */
#include "platform/NaturalOrder.h"

#include <algorithm>

namespace {

qsizetype digitsFrom(QStringView text, qsizetype at)
{
    qsizetype end = at;
    while (end < text.size() && text[end].isDigit())
        ++end;
    return end;
}

// Compares two runs of digits by their value, however long they are.
int compareNumbers(QStringView a, QStringView b)
{
    // Leading zeros are dropped but one digit always stays, so "007" and "7" tie. After that the
    // longer run is larger, and runs of equal length compare digit by digit.
    while (a.size() > 1 && a.front() == u'0')
        a = a.mid(1);
    while (b.size() > 1 && b.front() == u'0')
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

int naturalCompare(QStringView a, QStringView b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const qsizetype endA = digitsFrom(a, i), endB = digitsFrom(b, j);
            if (const int order = compareNumbers(a.sliced(i, endA - i), b.sliced(j, endB - j)))
                return order;
            i = endA;
            j = endB;
            continue;
        }
        if (const int order = a.sliced(i, 1).compare(b.sliced(j, 1), Qt::CaseInsensitive))
            return order;
        ++i;
        ++j;
    }
    // When one name runs out first it sorts first: "img" comes before "img2".
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return 0;
}

} // namespace

bool NaturalLess(QStringView a, QStringView b)
{
    if (const int order = naturalCompare(a, b))
        return order < 0;
    // Names that are equal in natural order, such as "Img7" and "img07", fall back to a
    // case-sensitive comparison.
    return a.compare(b) < 0;
}

void SortNaturally(QStringList &names)
{
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return NaturalLess(a, b); });
}
