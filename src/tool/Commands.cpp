#include "tool/Commands.h"

int runTypesCommand(const QStringList &arguments);
int runLayoutsCommand(const QStringList &arguments);
int runNewCommand(const QStringList &arguments);
int runFillCommand(const QStringList &arguments);
int runLayoutCommand(const QStringList &arguments);

const QList<ToolCommand> &toolCommands()
{
    static const QList<ToolCommand> commands = {
        {"types", "                  list the document types (code, pages, name)", runTypesCommand},
        {"layouts", "[--type CODE]   list the page layouts (of a document type)", runLayoutsCommand},
        {"new", "--type CODE|start [--pages N] [--year Y] -o ALBUM.pmp   make a new album", runNewCommand},
        {"fill", "ALBUM.pmp PICTURE... -o OUT.pmp [--page P --frame I]   fill frames with pictures",
         runFillCommand},
        {"layout", "ALBUM.pmp --page P --layout NAME -o OUT.pmp   apply a page layout", runLayoutCommand},
    };
    return commands;
}

QTextStream &toolOut()
{
    static QTextStream out(stdout);
    return out;
}
