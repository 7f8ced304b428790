#include "localization/Localize.h"
#include "localization/ZQRegistry.h"
#include "platform/BuildVersion.h"
#include "workspace/window/Mainform.h"
#include "workspace/window/StartUp.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

namespace {

// Answered before the application object, so that they need no display; the manual page is made
// from these texts.
bool answeredWithoutWindow(int argc, char *argv[])
{
    if (argc != 2)
        return false;
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("dazivevud %s\n", DZ_VERSION);
        return true;
    }
    if (std::strcmp(argv[1], "--help") != 0)
        return false;
    std::printf("Usage: dazivevud [ALBUM.pmp]\n"
                "Designs photo books, booklets, single prints, calendars and labels from your own\n"
                "pictures and prints them through CUPS or exports them as PDF.\n\n"
                "Options:\n"
                "  ALBUM.pmp  open this album (without it: the start album, or a left recovery copy)\n"
                "  --help     show this text\n"
                "  --version  show the program version\n\n"
                "Environment:\n"
                "  QT_QPA_PLATFORM  wayland or xcb; a Wayland session is used where there is one\n"
                "  QT_LOGGING_RULES \"dazivevud.debug=true\" prints diagnostics on stderr\n\n"
                "Files:\n"
                "  ~/.config/Brevoni/Brevoni DazivEvud.ini  the settings\n"
                "  ~/.local/state/Brevoni/Brevoni DazivEvud/recovery/  recovery copies of unsaved albums\n");
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (answeredWithoutWindow(argc, argv))
        return 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevoni DazivEvud"));
    RegisterProgram();
    TMaster window;
    QStringList arguments = QApplication::arguments().mid(1);
    if (Localizer().CollectingMode())
        arguments.removeFirst(); // the switch that asked for it, no album
    StartUp(window, arguments);
    if (!window.isVisible())
        return 0; // closed before the start was over: nothing would end the event loop
    return app.exec();
}
