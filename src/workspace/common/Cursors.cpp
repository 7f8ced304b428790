/*
 * Loads the program's own cursors from resource pictures into a table built on the first call to
 * ProgramCursor, keyed by cursor number; any number not in kCursors gets the standard arrow.
 */
#include "workspace/common/Cursors.h"

#include "workspace/common/Resources.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHash>
#include <QPixmap>

namespace {

struct TCursorResource {
    int number;
    QPoint hotSpot; // in the 32 x 32 picture
};

const TCursorResource kCursors[] = {
    {CursorMove, {16, 16}},           {CursorDragPicture, {3, 2}},      {CursorDragSpread, {3, 2}},
    {CursorPanPicture, {16, 16}},     {CursorPanView, {16, 16}},        {CursorRotateFree, {16, 16}},
    {CursorRotate15, {16, 16}},       {CursorRotate10, {16, 16}},       {CursorRotate5, {16, 16}},
    {CursorRotate1, {16, 16}},        {CursorResizeVertical, {16, 16}}, {CursorResizeFalling, {16, 16}},
    {CursorResizeHorizontal, {16, 16}}, {CursorResizeRising, {16, 16}},
};

QCursor load(const TCursorResource &resource)
{
    // When the application's pixel ratio is above 1 the double-size picture is loaded and marked
    // as ratio 2, so it shows at the same size; the same hot spot is passed for both.
    const bool sharp = qApp && qApp->devicePixelRatio() > 1;
    QPixmap picture(QStringLiteral(":/cursors/%1%2.xpm").arg(resource.number).arg(sharp ? "@2x" : ""));
    if (sharp)
        picture.setDevicePixelRatio(2);
    return QCursor(picture, resource.hotSpot.x(), resource.hotSpot.y());
}

} // namespace

const QCursor &ProgramCursor(int number)
{
    static const QHash<int, QCursor> cursors = [] {
        // Registers the resources before any picture is read from them.
        InitWorkspaceResources();
        QHash<int, QCursor> all;
        for (const TCursorResource &resource : kCursors)
            all.insert(resource.number, load(resource));
        return all;
    }();
    static const QCursor arrow(Qt::ArrowCursor);
    const auto found = cursors.find(number);
    return found == cursors.end() ? arrow : *found;
}
