#pragma once

#include <QMap>
#include <QStringList>

// The arguments of one subcommand: options ("--name value", "--name=value" or "--flag") and the
// positional rest; after "--" every argument is positional, and "-" alone is one (standard output
// or input). An option the command does not know, or one without its value, is a UsageError;
// "--help" or "-h" raises HelpRequest with the command's options.
class ToolArguments
{
public:
    ToolArguments(const QStringList &arguments, const QStringList &valueOptions, const QStringList &flags = {});

    const QStringList &positional() const { return m_positional; }
    bool has(const QString &option) const { return m_values.contains(option); }
    QString value(const QString &option, const QString &fallback = {}) const;
    // The option's whole number within [minimum, maximum]; fallback when the option is absent.
    int number(const QString &option, int fallback, int minimum, int maximum) const;
    // The option's value, which the command cannot do without.
    QString required(const QString &option) const;
    // Exactly count positional arguments, named for the message when they are missing.
    void expectPositional(int count, const QString &what) const;

private:
    QStringList m_positional;
    QMap<QString, QString> m_values;
};

// Whole numbers separated by commas ("10,-20,0"), exactly count of them within [minimum, maximum].
QList<double> parseNumberList(const QString &text, int count, double minimum, double maximum, const QString &option);
