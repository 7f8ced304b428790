/*
 * A scroll area whose viewport is painted entirely by PaintContents, which subclasses override,
 * with scroll bars covering only the part of the virtual size that exceeds the viewport.
 * paintEvent exposes the exposed rectangle through UpdateRect only while PaintContents runs. Any
 * scroll repaints the whole viewport and emits OnScroll.
 */
#include "workspace/pageview/PaintWindow.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

// Spans about 70000 pixels on each axis, so outside a paint any check against UpdateRect takes in
// everything.
const QRect kNoPaint(QPoint(-35000, -35000), QPoint(35000, 35000));

void setupAxis(QScrollBar *bar, int virtualSize, int clientSize)
{
    // The range is the excess and the view starts centred: a virtual width of 1000 over a 600
    // client gives 0 to 400, at 200.
    if (virtualSize >= clientSize) {
        bar->setRange(0, virtualSize - clientSize);
        bar->setPageStep(clientSize);
        bar->setValue((virtualSize - clientSize) / 2);
    } else {
        // Narrower content leaves nothing to scroll, at position zero.
        bar->setRange(0, 0);
        bar->setValue(0);
    }
}

} // namespace

TPaintWindow::TPaintWindow(QWidget *parent) : QAbstractScrollArea(parent), m_updateRect(kNoPaint)
{
    // Painting covers the whole client area itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    horizontalScrollBar()->setSingleStep(10);
    verticalScrollBar()->setSingleStep(10);
}

void TPaintWindow::SetVirtualSize(int width, int height)
{
    m_virtualSize = QSize(width, height);
    UpdateScrollBars();
}

void TPaintWindow::UpdateScrollBars()
{
    setupAxis(horizontalScrollBar(), m_virtualSize.width(), viewport()->width());
    setupAxis(verticalScrollBar(), m_virtualSize.height(), viewport()->height());
}

int TPaintWindow::HorzScrollPos() const
{
    return horizontalScrollBar()->value();
}

int TPaintWindow::VertScrollPos() const
{
    return verticalScrollBar()->value();
}

void TPaintWindow::SetHorzScrollPos(int position)
{
    horizontalScrollBar()->setValue(position);
}

void TPaintWindow::SetVertScrollPos(int position)
{
    verticalScrollBar()->setValue(position);
}

int TPaintWindow::HorzScrollMax() const
{
    return horizontalScrollBar()->maximum();
}

int TPaintWindow::VertScrollMax() const
{
    return verticalScrollBar()->maximum();
}

void TPaintWindow::PaintContents(QPainter &painter)
{
    painter.fillRect(m_updateRect, palette().window());
}

void TPaintWindow::paintEvent(QPaintEvent *event)
{
    // PaintContents reads this through UpdateRect to limit its work to the exposed area.
    m_updateRect = event->rect();
    QPainter painter(viewport());
    PaintContents(painter);
    m_updateRect = kNoPaint;
}

void TPaintWindow::scrollContentsBy(int, int)
{
    // The shift itself is ignored; the whole viewport is redrawn from the new scroll positions.
    viewport()->update();
    emit OnScroll();
}
