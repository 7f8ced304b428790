#pragma once

#include <QWidget>

class QLabel;
class QPalette;
class QPixmap;
class QSlider;
class QToolButton;

// A small magnifier in the text colour of the palette, beside every zoom slider.
QPixmap ZoomGlyph(const QPalette &palette);

// The bar above the page view: page back and forward around the spread label, and the zoom
// track bar (100 to 800 per cent) with the zoom in per cent beside it at the right edge. Its
// parts are placed by hand on every resize, the page buttons around the middle of the bar.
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
    QString zoomText() const;

public slots:
    // Steps of a quarter up or down, and back to the whole spread; each raises zoomChanged.
    void zoomIn();
    void zoomOut();
    void zoomToFit();

signals:
    void pageBack();
    void pageForward();
    void zoomChanged(int position);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showZoom(int position);

    QToolButton *btnSeiteZurueck;
    QToolButton *btnSeiteVor;
    QLabel *lblSeite;
    QLabel *imgZoom;
    QSlider *tbZoom;
    QLabel *lblZoom;
};
