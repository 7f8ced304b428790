#pragma once

#include <QByteArray>
#include <QString>
#include <tuple>
#include <type_traits>

// printf-style formatting of the program's message texts ("Drucke Seite %d von %d"). QString
// arguments may be passed for %s; they are handed over as UTF-8.
namespace FormatDetail {

template <typename T> decltype(auto) keep(const T &value)
{
    if constexpr (std::is_same_v<T, QString>)
        return value.toUtf8();
    else
        return value;
}

template <typename T> decltype(auto) pass(const T &value)
{
    if constexpr (std::is_same_v<T, QByteArray>)
        return value.constData();
    else
        return value;
}

} // namespace FormatDetail

template <typename... Args> QString FormatText(const QString &format, const Args &...arguments)
{
    if constexpr (sizeof...(Args) == 0) {
        return format;
    } else {
        const QByteArray pattern = format.toUtf8();
        const auto kept = std::make_tuple(FormatDetail::keep(arguments)...);
        return std::apply(
            [&](const auto &...values) {
                return QString::asprintf(pattern.constData(), FormatDetail::pass(values)...);
            },
            kept);
    }
}
