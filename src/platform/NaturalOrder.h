#pragma once

#include <QStringList>
#include <QStringView>

// Names ordered as file managers show them: runs of digits by their value ("img2" before
// "img10"), everything else letter by letter without regard to case; names that differ only
// there (case, leading zeros) keep a fixed order among themselves.
bool NaturalLess(QStringView a, QStringView b);
void SortNaturally(QStringList &names);
