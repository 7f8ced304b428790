#pragma once

#include <QAbstractScrollArea>
#include <QRect>

// A custom-drawn scrollable area with a virtual size. Subclasses paint the visible part in
// PaintContents; UpdateRect() tells them which part of the client area the paint must renew.
// Scroll bars appear on an axis only while the virtual size on it reaches the client size.
class TPaintWindow : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit TPaintWindow(QWidget *parent = nullptr);

    void SetVirtualSize(int width, int height);
    QSize VirtualSize() const { return m_virtualSize; }
    int HorzScrollPos() const;
    int VertScrollPos() const;
    void SetHorzScrollPos(int position);
    void SetVertScrollPos(int position);
    // The largest scroll position; 0 while the axis does not scroll.
    int HorzScrollMax() const;
    int VertScrollMax() const;
    // The area being painted; outside a paint a rectangle larger than any window.
    const QRect &UpdateRect() const { return m_updateRect; }

signals:
    void OnScroll();

protected:
    // Every change of the virtual size centres the view.
    void UpdateScrollBars();
    virtual void PaintContents(QPainter &painter);
    void paintEvent(QPaintEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QSize m_virtualSize;
    QRect m_updateRect;
};
