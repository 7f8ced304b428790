#include "workspace/Mainform.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevoni DazivEvud"));
    TMaster window;
    window.show();
    return app.exec();
}
