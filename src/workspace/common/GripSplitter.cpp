/*
 * Gives the splitter its own handle class, which paints a sunken-or-raised shade panel centred
 * along each handle; QSplitter calls createHandle for every handle it adds, so each handle gets
 * this grip.
 */
#include "workspace/common/GripSplitter.h"

#include <QPainter>
#include <QStyleOption>
#include <qdrawutil.h>

namespace {

constexpr int kHandleWidth = 5;
constexpr int kGripLength = 100;

class TGripSplitterHandle : public QSplitterHandle
{
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const bool horizontal = orientation() == Qt::Horizontal;
        const int length = horizontal ? height() : width();
        // A 300-pixel handle gets the full 100-pixel grip; a 90-pixel one gets 70, leaving 10 at
        // each end; under 25 pixels the grip falls below 5 and nothing is drawn.
        const int grip = length < kGripLength + 20 ? length - 20 : kGripLength;
        if (grip < 5)
            return;
        const int start = (length - grip) / 2;
        const QRect area = horizontal ? QRect(0, start, width(), grip) : QRect(start, 0, grip, height());
        QPainter painter(this);
        qDrawShadePanel(&painter, area, palette(), false, 1);
    }
};

} // namespace

TGripSplitter::TGripSplitter(Qt::Orientation orientation, QWidget *parent) : QSplitter(orientation, parent)
{
    setHandleWidth(kHandleWidth);
    // Panes cannot be dragged down to nothing, so none disappears behind a handle.
    setChildrenCollapsible(false);
}

QSplitterHandle *TGripSplitter::createHandle()
{
    return new TGripSplitterHandle(orientation(), this);
}
