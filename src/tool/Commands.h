#pragma once

#include <QStringList>
#include <QTextStream>

// The subcommands of dazivevud-tool. Each command gets its own arguments (without the program
// name and the command name) and returns the process exit code. A command reports a bad argument
// or an unreadable file with one line on stderr and exit code 2 (throw UsageError or EError).
struct ToolCommand {
    const char *name;
    const char *synopsis;
    int (*run)(const QStringList &arguments);
};

// Raised for an argument the command cannot use; main() prints it and exits with code 2.
struct UsageError {
    QString message;
};

// Raised by a command's arguments for "--help": main() prints the command's synopsis and these.
struct HelpRequest {
    QStringList valueOptions;
    QStringList flags;
};

// The tool's own message with that German text, in the language of the user's locale (LANG), as
// the window's texts are translated.
QString toolText(const char *german);

// Every subcommand the tool knows, in the order --help lists them.
const QList<ToolCommand> &toolCommands();

QTextStream &toolOut();
