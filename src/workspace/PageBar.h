#pragma once

#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;

// The bar above the page view: page back and forward around the spread label, and the zoom
// track bar (100 to 800 per cent) at the right edge. Its parts are placed by hand on every
// resize, the page buttons around the middle of the bar.
class TPageBar : public QWidget
{
    Q_OBJECT

public:
    explicit TPageBar(QWidget *parent = nullptr);

    void setSpreadCaption(const QString &caption);
    QString spreadCaption() const;
    // The track bar position without raising zoomChanged.
    void setZoomPosition(int position);
    int zoomPosition() const;

signals:
    void pageBack();
    void pageForward();
    void zoomChanged(int position);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *btnSeiteZurueck;
    QToolButton *btnSeiteVor;
    QLabel *lblSeite;
    QLabel *imgZoom;
    QSlider *tbZoom;
};
