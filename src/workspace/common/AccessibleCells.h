#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>

// What a widget that draws its content by hand (the page view's elements, the pages panel's
// spreads) tells screen readers: the widget's name, and each thing it shows as a child of the
// widget's accessible object, with a role, a name, a rectangle, focus and selection states following the widget's
// current one, and actions that select it. A widget derives from this interface as well; the
// accessibility factory (InstallAccessibleCells) finds it there. Children are found again by
// their index each time they are asked, so they never hold something that has gone.
class TAccessibleCells
{
public:
    virtual ~TAccessibleCells() = default;
    // The whole widget's name, in the language in force.
    virtual QString CellsName() const = 0;
    virtual int CellCount() const = 0;
    virtual QString CellName(int index) const = 0;
    virtual QAccessible::Role CellRole(int index) const = 0;
    // In the coordinates of the widget (the viewport of a scroll area).
    virtual QRect CellRect(int index) const = 0;
    virtual int CellAt(QPoint at) const = 0;
    // The cell that is focused and selected, or -1.
    virtual int CurrentCell() const = 0;
    virtual void SelectCell(int index) = 0;
    // The widget the rectangles are in.
    virtual QWidget *CellWidget() const = 0;

    // Tells screen readers that the current cell changed (focus and selection).
    void AnnounceCurrentCell(QObject *widget) const;
};

// Makes the cells of every widget deriving from TAccessibleCells known to Qt's accessibility.
// Called by each such widget.
void InstallAccessibleCells();
