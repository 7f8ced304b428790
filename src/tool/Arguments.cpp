/*
 * Splits a subcommand's arguments in one left-to-right pass into positional arguments and an
 * option map. Flags are stored with an empty value, so has() finds them. value, number and
 * required then read that map, the last two throwing UsageError for a missing or out-of-range
 * value. parseNumberList separately validates a comma-separated list of numbers.
 */
#include "tool/Arguments.h"

#include "tool/Commands.h"

#include <cmath>

ToolArguments::ToolArguments(const QStringList &arguments, const QStringList &valueOptions, const QStringList &flags)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // Everything after "--" is positional, even arguments that start with '-'.
        if (argument == QLatin1String("--")) {
            m_positional << arguments.mid(i + 1);
            break;
        }
        if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            m_positional << argument;
            continue;
        }
        // Help is raised only if no earlier argument already threw.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            throw HelpRequest{valueOptions, flags};
        // Only long options may carry "=value"; "-x=1" is looked up as a whole name and is
        // unknown.
        const qsizetype equals = argument.startsWith(QLatin1String("--")) ? argument.indexOf(QLatin1Char('=')) : -1;
        const QString name = equals < 0 ? argument : argument.left(equals);
        // A flag written with "=value" is not taken as a flag, so "--json=1" is an unknown option
        // unless also a value option.
        if (flags.contains(name) && equals < 0) {
            m_values.insert(name, QString());
        } else if (valueOptions.contains(name)) {
            if (equals >= 0)
                m_values.insert(name, argument.mid(equals + 1));
            else if (i + 1 < arguments.size())
                m_values.insert(name, arguments[++i]);
            else
                throw UsageError{toolText("%1 braucht einen Wert").arg(name)};
        } else {
            throw UsageError{toolText("unbekannte Option %1").arg(argument)};
        }
    }
}

QString ToolArguments::value(const QString &option, const QString &fallback) const
{
    return m_values.value(option, fallback);
}

int ToolArguments::number(const QString &option, int fallback, int minimum, int maximum) const
{
    if (!has(option))
        return fallback;
    bool ok = false;
    // toInt rejects fractions, signs alone and values outside int, all reported with the raw text.
    const int result = value(option).toInt(&ok);
    if (!ok || result < minimum || result > maximum)
        throw UsageError{toolText("%1 muss eine ganze Zahl von %2 bis %3 sein, nicht „%4“")
                             .arg(option)
                             .arg(minimum)
                             .arg(maximum)
                             .arg(value(option))};
    return result;
}

QString ToolArguments::required(const QString &option) const
{
    if (!has(option))
        throw UsageError{toolText("%1 fehlt").arg(option)};
    return value(option);
}

void ToolArguments::expectPositional(int count, const QString &what) const
{
    // Exactly count, neither more nor fewer.
    if (m_positional.size() != count)
        throw UsageError{QStringLiteral("expected %1").arg(what)};
}

QList<double> parseNumberList(const QString &text, int count, double minimum, double maximum, const QString &option)
{
    const QStringList parts = text.split(QLatin1Char(','));
    QList<double> numbers;
    for (const QString &part : parts) {
        bool ok = false;
        // Each part is trimmed, so "10, -20,0" gives 10, -20 and 0; "inf" and "nan" fail the
        // finiteness test.
        const double number = part.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(number) || number < minimum || number > maximum)
            throw UsageError{QStringLiteral("%1: \"%2\" is not a number from %3 to %4")
                                 .arg(option, part)
                                 .arg(minimum)
                                 .arg(maximum)};
        numbers << number;
    }
    // The count is checked only after every part parsed, so a bad number is reported before a
    // wrong count; empty text is one empty part and fails as a number.
    if (numbers.size() != count)
        throw UsageError{QStringLiteral("%1 takes %2 numbers separated by commas").arg(option).arg(count)};
    return numbers;
}
