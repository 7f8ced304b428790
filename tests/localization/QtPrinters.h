/*
 * Lets GoogleTest print a failing QString in quotes and a QStringList as its items joined by " | "
 * in parentheses.
 */
#pragma once

#include <ostream>
#include <QString>
#include <QStringList>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '(' << list.join(QStringLiteral(" | ")).toStdString() << ')';
}
