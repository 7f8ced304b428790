/*
 * Keeps a control's accessible name equal to its tool tip: NameAfterToolTip copies it once, then a
 * filter object parented to the control copies it again on each tool-tip change.
 */
#include "workspace/common/AccessibleNames.h"

#include <QEvent>
#include <QWidget>

namespace {

class TToolTipName : public QObject
{
public:
    explicit TToolTipName(QWidget *control) : QObject(control) { control->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ToolTipChange) {
            auto *control = static_cast<QWidget *>(watched);
            control->setAccessibleName(control->toolTip());
        }
        return false;
    }
};

} // namespace

void NameAfterToolTip(QWidget *control)
{
    control->setAccessibleName(control->toolTip());
    new TToolTipName(control);
}
