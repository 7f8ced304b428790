/*
 * Implements the redeye subcommand: parses the --at positions and the --brush size, then passes a
 * confirmed red-eye edit to editFramePicture, which applies it to the frame's picture and saves
 * the album.
 */
#include "filters/PictureEdits.h"
#include "tool/Arguments.h"
#include "tool/Commands.h"

#include <cmath>
#include <QPoint>

// Defined in FilterCommand.cpp and declared here without a header.
int editFramePicture(const ToolArguments &args, TPictureEdit kind, const TPictureEditDialog &edit);

namespace {

// "X,Y;X,Y;...": whole, non-negative picture pixel positions.
QList<QPoint> positionsArgument(const QString &text)
{
    QList<QPoint> positions;
    // Each ';'-separated piece must be two numbers, so "10,20;30,40" gives two points.
    for (const QString &pair : text.split(QLatin1Char(';'))) {
        const QList<double> xy = parseNumberList(pair, 2, 0, INT_MAX, QStringLiteral("--at"));
        // Only whole numbers are accepted: "10.5,20" is refused.
        if (xy[0] != std::floor(xy[0]) || xy[1] != std::floor(xy[1]))
            throw UsageError{QStringLiteral("--at: \"%1\" is no pixel position").arg(pair)};
        positions << QPoint(int(xy[0]), int(xy[1]));
    }
    return positions;
}

int brushArgument(const ToolArguments &args)
{
    // The range 3 to 9 lets 4, 6, 7 and 8 through, so the allowed sizes are checked once more.
    const int size = args.number(QStringLiteral("--brush"), 5, 3, 9);
    if (size != 3 && size != 5 && size != 9)
        throw UsageError{QStringLiteral("--brush takes 3, 5 or 9")};
    return size;
}

} // namespace

// dazivevud-tool redeye ALBUM.pmp --page P --frame I --at X,Y[;X,Y...] [--brush 3|5|9] -o OUT.pmp
int runRedeyeCommand(const QStringList &arguments)
{
    const ToolArguments args(arguments, {"-o", "--page", "--frame", "--at", "--brush"});
    const QList<QPoint> positions = positionsArgument(args.required(QStringLiteral("--at")));
    return editFramePicture(args, TPictureEdit::RedEye, ConfirmedRedEyeEdit(positions, brushArgument(args)));
}
