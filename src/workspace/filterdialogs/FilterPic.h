#pragma once

#include <QImage>
#include <QWidget>

// A picture fitted into the control's area with its proportions kept, centred on the window
// colour: the before and after previews of the picture filter dialogs. The shown picture is held
// at its fitted size, so that the previews are filtered at screen size.

// The size of a w × h picture fitted into a box: it touches the box on one side and may be larger
// than the picture.
QSize FitSize(QSize picture, QSize box);

class TFilterPic : public QWidget
{
    Q_OBJECT

public:
    explicit TFilterPic(QWidget *parent = nullptr);

    // Shows a copy of the bitmap turned by angle (0, 90, 180 or 270 degrees clockwise) and
    // scaled to fit the client area.
    void SetSource(const QImage &bitmap, int angle);
    // The shown picture at its fitted size; null when nothing is shown.
    QImage GetCopy() const { return m_picture.copy(); }
    void SetPicture(QImage bitmap);
    const QImage &Picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
};
