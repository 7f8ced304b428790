/*
 * Links widgets that implement TAccessibleCells to Qt accessibility. A factory gives such a widget
 * a list-role accessible object, and its children are per-index cell objects that ask the widget
 * for name, role, rectangle and state on each query. Cell objects are made on demand, registered
 * with QAccessible by id, and deleted with the widget's object. AnnounceCurrentCell sends
 * selection and focus events that name the current cell by its index.
 */
#include "workspace/common/AccessibleCells.h"

#include <QAccessibleWidget>
#include <QList>
#include <QWidget>

namespace {

class TWidgetAccessible;

// One cell of a widget, asked for by its index.
class TCellAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    // A cell keeps only its parent and its index, so every answer is read fresh from the widget.
    TCellAccessible(TWidgetAccessible *parent, int index) : m_parent(parent), m_index(index) {}

    bool isValid() const override;
    // Cells have no QObject of their own; the parent's widget stands for them.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override {}
    QString text(QAccessible::Text t) const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QRect rect() const override;
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    // Both actions do the same: focus the widget and select the cell.
    QStringList actionNames() const override { return {setFocusAction(), pressAction()}; }
    void doAction(const QString &name) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    TAccessibleCells &cells() const;
    TWidgetAccessible *m_parent;
    int m_index;
};

class TWidgetAccessible : public QAccessibleWidget
{
public:
    TWidgetAccessible(QWidget *widget, TAccessibleCells &cells)
        : QAccessibleWidget(widget, QAccessible::List), m_cells(cells)
    {
    }
    ~TWidgetAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
    }

    TAccessibleCells &cells() const { return m_cells; }
    QWidget *cellsWidget() const { return widget(); }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? m_cells.CellsName() : QAccessibleWidget::text(t);
    }
    int childCount() const override { return m_cells.CellCount(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Registers cells for every index up to the one asked for, so a cell's place in m_children
        // is its index. A first call to child(3) registers cells 0 to 3.
        while (m_children.size() <= index)
            m_children << QAccessible::registerAccessibleInterface(
                new TCellAccessible(const_cast<TWidgetAccessible *>(this), int(m_children.size())));
        return QAccessible::accessibleInterface(m_children.at(index));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const int index = int(m_children.indexOf(QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child))));
        // A cell not found gives -1. A cell whose index is now beyond the count also gives -1,
        // since cells are kept, not deleted, when the count shrinks.
        return index < childCount() ? index : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // Turns the global point into CellWidget's coordinates; an index from CellAt that is out
        // of range gives no child.
        return child(m_cells.CellAt(m_cells.CellWidget()->mapFromGlobal(QPoint(x, y))));
    }
    QAccessibleInterface *focusChild() const override
    {
        return widget()->hasFocus() ? child(m_cells.CurrentCell()) : nullptr;
    }

private:
    TAccessibleCells &m_cells;
    mutable QList<QAccessible::Id> m_children;
};

bool TCellAccessible::isValid() const
{
    // When the count drops to or below the index, the cell stays registered but reports itself
    // invalid and invisible.
    return m_parent->isValid() && m_index < cells().CellCount();
}

QWindow *TCellAccessible::window() const
{
    return m_parent->window();
}

QAccessibleInterface *TCellAccessible::parent() const
{
    return m_parent;
}

TAccessibleCells &TCellAccessible::cells() const
{
    return m_parent->cells();
}

QString TCellAccessible::text(QAccessible::Text t) const
{
    return t == QAccessible::Name && isValid() ? cells().CellName(m_index) : QString();
}

QAccessible::Role TCellAccessible::role() const
{
    return isValid() ? cells().CellRole(m_index) : QAccessible::NoRole;
}

QAccessible::State TCellAccessible::state() const
{
    QAccessible::State state;
    state.focusable = true;
    state.selectable = true;
    state.invisible = !isValid();
    state.selected = isValid() && cells().CurrentCell() == m_index;
    state.focused = state.selected && m_parent->cellsWidget()->hasFocus();
    return state;
}

QRect TCellAccessible::rect() const
{
    if (!isValid())
        return {};
    const QRect area = cells().CellRect(m_index);
    // Cell rectangles are in CellWidget's coordinates; only the top-left is mapped, since the size
    // does not change.
    return QRect(cells().CellWidget()->mapToGlobal(area.topLeft()), area.size());
}

void TCellAccessible::doAction(const QString &name)
{
    if (!isValid() || !actionNames().contains(name))
        return;
    // Focus comes first, so the selection made next is reported on a focused widget.
    m_parent->cellsWidget()->setFocus(Qt::OtherFocusReason);
    cells().SelectCell(m_index);
}

QAccessibleInterface *cellsFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    // Only objects that derive from both QWidget and TAccessibleCells get this object; for any
    // other the factory returns null.
    auto *cells = dynamic_cast<TAccessibleCells *>(object);
    return widget && cells ? new TWidgetAccessible(widget, *cells) : nullptr;
}

} // namespace

void TAccessibleCells::AnnounceCurrentCell(QObject *widget) const
{
    const int index = CurrentCell();
    // Sends nothing when no assistive tool is active or no cell is current.
    if (!QAccessible::isActive() || index < 0)
        return;
    QAccessibleEvent selection(widget, QAccessible::Selection);
    selection.setChild(index);
    QAccessible::updateAccessibility(&selection);
    // Focus is announced only while the widget itself has focus; selection is always announced.
    if (static_cast<QWidget *>(widget)->hasFocus()) {
        QAccessibleEvent focus(widget, QAccessible::Focus);
        focus.setChild(index);
        QAccessible::updateAccessibility(&focus);
    }
}

void InstallAccessibleCells()
{
    // The static's initialiser runs once, so the factory is installed once however many widgets
    // call this.
    static const bool installed = (QAccessible::installFactory(cellsFactory), true);
    Q_UNUSED(installed);
}
