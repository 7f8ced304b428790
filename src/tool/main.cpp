#include "platform/Error.h"
#include "platform/BuildVersion.h"
#include "tool/AlbumCommands.h"
#include "tool/Commands.h"

#include <QGuiApplication>
#include <cstdio>

namespace {

// 0: done with whole albums; 1: done, but an album was damaged (reported on stderr); 2: nothing
// done (a bad argument, or an album that cannot be read at all).
constexpr int kDamageExitCode = 1;
constexpr int kUsageExitCode = 2;

void printHelp()
{
    QTextStream &out = toolOut();
    out << "Usage: dazivevud-tool COMMAND [ARGUMENTS]\n"
           "Inspects, creates, fills, renders and exports Brevoni DazivEvud albums (.pmp).\n\n"
           "Commands:\n";
    for (const ToolCommand &command : toolCommands())
        out << "  " << command.name << ' ' << command.synopsis << '\n';
    out << "\nOptions:\n  --help     show this text\n  --version  show the program version\n";
    out.flush();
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

} // namespace

int main(int argc, char *argv[])
{
    // Fonts and pictures need the GUI application object, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(dropQtNotes);
    QGuiApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty())
        return fail(QStringLiteral("no command given (see --help)"));
    const QString name = arguments.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
        printHelp();
        return 0;
    }
    if (name == QLatin1String("--version")) {
        toolOut() << "dazivevud-tool " << DZ_VERSION << Qt::endl;
        return 0;
    }
    for (const ToolCommand &command : toolCommands()) {
        if (name != QLatin1String(command.name))
            continue;
        try {
            const int code = command.run(arguments);
            return code == 0 && albumsLoadedWithDamage() > 0 ? kDamageExitCode : code;
        } catch (const UsageError &error) {
            return fail(error.message);
        } catch (const EError &error) {
            return fail(error.message());
        }
    }
    return fail(QStringLiteral("unknown command \"%1\" (see --help)").arg(name));
}
