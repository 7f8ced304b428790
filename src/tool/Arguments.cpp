#include "tool/Arguments.h"

#include "tool/Commands.h"

#include <cmath>

ToolArguments::ToolArguments(const QStringList &arguments, const QStringList &valueOptions, const QStringList &flags)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (!argument.startsWith(QLatin1String("-")) || argument == QLatin1String("-")) {
            m_positional << argument;
        } else if (flags.contains(argument)) {
            m_values.insert(argument, QString());
        } else if (valueOptions.contains(argument)) {
            if (i + 1 >= arguments.size())
                throw UsageError{QStringLiteral("%1 needs a value").arg(argument)};
            m_values.insert(argument, arguments[++i]);
        } else {
            throw UsageError{QStringLiteral("unknown option %1").arg(argument)};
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
    const int result = value(option).toInt(&ok);
    if (!ok || result < minimum || result > maximum)
        throw UsageError{QStringLiteral("%1 must be a whole number from %2 to %3, not \"%4\"")
                             .arg(option)
                             .arg(minimum)
                             .arg(maximum)
                             .arg(value(option))};
    return result;
}

QString ToolArguments::required(const QString &option) const
{
    if (!has(option))
        throw UsageError{QStringLiteral("%1 is missing").arg(option)};
    return value(option);
}

void ToolArguments::expectPositional(int count, const QString &what) const
{
    if (m_positional.size() != count)
        throw UsageError{QStringLiteral("expected %1").arg(what)};
}

QList<double> parseNumberList(const QString &text, int count, double minimum, double maximum, const QString &option)
{
    const QStringList parts = text.split(QLatin1Char(','));
    QList<double> numbers;
    for (const QString &part : parts) {
        bool ok = false;
        const double number = part.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(number) || number < minimum || number > maximum)
            throw UsageError{QStringLiteral("%1: \"%2\" is not a number from %3 to %4")
                                 .arg(option, part)
                                 .arg(minimum)
                                 .arg(maximum)};
        numbers << number;
    }
    if (numbers.size() != count)
        throw UsageError{QStringLiteral("%1 takes %2 numbers separated by commas").arg(option).arg(count)};
    return numbers;
}
