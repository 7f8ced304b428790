#include "localization/ZQRegistry.h"
#include "workspace/Mainform.h"
#include "workspace/StartUp.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevoni DazivEvud"));
    RegisterProgram();
    TMaster window;
    StartUp(window, QApplication::arguments().mid(1));
    return app.exec();
}
