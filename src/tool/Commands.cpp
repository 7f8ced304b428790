#include "tool/Commands.h"

const QList<ToolCommand> &toolCommands()
{
    static const QList<ToolCommand> commands = {
    };
    return commands;
}

QTextStream &toolOut()
{
    static QTextStream out(stdout);
    return out;
}
