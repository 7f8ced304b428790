#include "localization/Localize.h"
#include "localization/ZQRegistry.h"
#include "workspace/Mainform.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevoni DazivEvud"));
    RegisterProgram();
    TMaster window;
    Localizer().SelectStartupLanguage();
    window.show();
    return app.exec();
}
