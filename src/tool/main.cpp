#include "localization/Localize.h"
#include "platform/BuildVersion.h"
#include "platform/Error.h"
#include "tool/AlbumCommands.h"
#include "tool/Commands.h"
#include "tool/Output.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// 0: done with whole albums; 1: done, but an album was damaged (reported on stderr); 2: nothing
// done (a bad argument, an album that cannot be read at all, a result that could not be written).
constexpr int kDamageExitCode = 1;
constexpr int kUsageExitCode = 2;

// A command's synopsis is its usage and, after a wider gap, what it does.
QStringList usageAndPurpose(const ToolCommand &command)
{
    const QStringList parts = QString::fromUtf8(command.synopsis).split(QRegularExpression(QStringLiteral("\\s{3,}")));
    return {parts.first(), parts.last()};
}

void printHelp()
{
    QTextStream &out = toolOut();
    out << toolText("Aufruf:") << " dazivevud-tool COMMAND [ARGUMENTS]\n"
        << "Inspects, creates, fills, renders and exports Brevoni DazivEvud albums (.pmp).\n\n"
        << toolText("Anweisungen:") << '\n';
    for (const ToolCommand &command : toolCommands())
        out << "  " << command.name << ' ' << command.synopsis << '\n';
    out << '\n'
        << toolText("Optionen:") << "\n  --help     " << toolText("diese Hilfe zeigen") << "\n  --version  "
        << toolText("die Version des Programms zeigen") << "\n";
}

void printCommandHelp(const ToolCommand &command, const HelpRequest &request)
{
    const QStringList usage = usageAndPurpose(command);
    QTextStream &out = toolOut();
    out << toolText("Aufruf:") << " dazivevud-tool " << command.name << ' ' << usage.first() << '\n'
        << usage.last() << "\n\n"
        << toolText("Optionen:") << '\n';
    for (const QString &option : request.valueOptions)
        out << "  " << option << (option.startsWith(QLatin1String("--")) ? "=VALUE" : " VALUE") << '\n';
    for (const QString &flag : request.flags)
        out << "  " << flag << '\n';
    out << "  --help     " << toolText("diese Hilfe zeigen") << '\n';
}

// The tool's own messages are the only lines on stderr; Qt's start-up notes would drown them.
void dropQtNotes(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

int fail(const QString &message)
{
    std::fprintf(stderr, "dazivevud-tool: %s\n", qPrintable(message));
    return kUsageExitCode;
}

// The messages follow the user's locale (LANG, LC_MESSAGES, LC_ALL) where it is one of the
// program's languages, English otherwise.
void chooseLanguage()
{
    const int index = Localizer().LanguageIndexOf(QLocale::system());
    try {
        Localizer().SetLanguage(index >= 0 ? index : 1);
    } catch (const EError &) {
        // The German texts stay.
    }
}

int runCommand(const ToolCommand &command, const QStringList &arguments)
{
    try {
        const int code = command.run(arguments);
        return code == 0 && albumsLoadedWithDamage() > 0 ? kDamageExitCode : code;
    } catch (const HelpRequest &request) {
        printCommandHelp(command, request);
        return 0;
    } catch (const UsageError &error) {
        return fail(error.message);
    } catch (const EError &error) {
        return fail(error.message());
    }
}

int run(QStringList arguments)
{
    if (arguments.isEmpty())
        return fail(toolText("keine Anweisung angegeben (siehe --help)"));
    const QString name = arguments.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
        printHelp();
        return 0;
    }
    if (name == QLatin1String("--version")) {
        toolOut() << "dazivevud-tool " << DZ_VERSION << '\n';
        return 0;
    }
    for (const ToolCommand &command : toolCommands()) {
        if (name == QLatin1String(command.name))
            return runCommand(command, arguments);
    }
    return fail(toolText("unbekannte Anweisung „%1“ (siehe --help)").arg(name));
}

} // namespace

int main(int argc, char *argv[])
{
    // Fonts and pictures need the GUI application object, never a display: over ssh, from cron or
    // as a file manager's thumbnailer there may be none, whatever the environment names.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(dropQtNotes);
    QGuiApplication app(argc, argv);
    chooseLanguage();
    const int code = run(QCoreApplication::arguments().mid(1));
    if (code != kUsageExitCode && standardOutputFailed())
        return fail(toolText("%1 kann nicht geschrieben werden: %2")
                        .arg(toolText("Standardausgabe"), QString::fromLocal8Bit(std::strerror(errno))));
    return code;
}
