#pragma once

#include <QCursor>
#include <QGuiApplication>

// The program's own mouse cursors, by the numbers the editing code uses for them.
enum TProgramCursor {
    CursorMove = 102,             // over a text or clip-art element: it can be dragged
    CursorDragPicture = 123,      // pages panel: over a frame whose picture can be dragged
    CursorDragSpread = 124,       // pages panel: over the label of a spread that can be dragged
    CursorPanPicture = 125,       // over a photo that can be panned in its frame
    CursorPanView = 126,          // Shift or middle button scrolls the zoomed view
    CursorRotateFree = 200,       // rotation without snapping
    CursorRotate15 = 201,         // rotation in steps of 15, 10, 5 and 1 degrees
    CursorRotate10 = 202,
    CursorRotate5 = 203,
    CursorRotate1 = 204,
    CursorResizeVertical = 211,   // resize handles by the direction they pull on screen
    CursorResizeFalling = 212,    // top left to bottom right
    CursorResizeHorizontal = 213,
    CursorResizeRising = 214,     // bottom left to top right
};

// The cursor of the number, drawn at the screen's pixel ratio; loaded once.
const QCursor &ProgramCursor(int number);

// The waiting cursor for the scope, also when it is left by an exception.
class BusyCursor
{
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};
