#include "localization/Localize.h"
#include "localization/ZQRegistry.h"
#include "workspace/window/Mainform.h"
#include "workspace/window/StartUp.h"

#include <QApplication>

int main(int argc, char *argv[])
{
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
