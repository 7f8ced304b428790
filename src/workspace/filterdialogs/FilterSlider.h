#pragma once

#include <QTimer>
#include <QWidget>

class QLineEdit;
class QLocale;

// A horizontal slider with a number field at its right end, for the settings of the picture
// filter dialogs. A linear slider runs from -100 to 100 around 0; an exponential one from 0.1 to
// 10 around 1 on a logarithmic track. The value can be dragged, set with the keys (Home, End,
// arrows, Page Up/Down, R for the neutral value) or typed into the field.
//
// OnChange is raised for every change of the value from outside or by the user; with a change
// delay it is raised once the value has rested that long, so that a fast drag gives one event.
enum TSliderMode { smLinear, smExpo };

float SliderMinimum(TSliderMode mode);
float SliderMaximum(TSliderMode mode);
float SliderNeutral(TSliderMode mode);
float ClampSliderPosition(TSliderMode mode, float position);
// The value under the mouse at x on a track starting at left, width pixels wide (not clamped).
float SliderPositionAt(TSliderMode mode, int x, int left, int width);
// The x of the thumb's centre for the value.
int SliderThumbCentre(TSliderMode mode, float position, int left, int width);
// The field's text: a linear value as a whole number, an exponential one with two decimals and
// the locale's separator, rounded from the shortest text that reads back to the same float (so
// that a typed 1,005 shows as 1,01 and not as the binary 1,00499...).
QString SliderText(TSliderMode mode, float position, const QLocale &locale);

class TFilterSlider : public QWidget
{
    Q_OBJECT

public:
    explicit TFilterSlider(QWidget *parent = nullptr);

    TSliderMode SliderMode() const { return m_mode; }
    void SetSliderMode(TSliderMode mode);
    float Position() const { return m_position; }
    void SetPosition(float position);
    int ChangeDelay() const { return m_changeDelay.interval(); }
    void SetChangeDelay(int milliseconds);

    QLineEdit *Field() const { return m_field; }
    // The track in client coordinates.
    QRect TrackRect() const;

    QSize sizeHint() const override;

signals:
    void OnChange();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Stores the clamped value; the field is rewritten unless the user is typing the same value.
    void store(float position, bool rewriteField);
    void rewriteField();
    void fieldEdited(const QString &text);
    void raiseChange();
    void stepBy(float step);
    void paintTicks(QPainter &painter, const QRect &track) const;

    QLineEdit *m_field;
    QTimer m_changeDelay;
    TSliderMode m_mode = smLinear;
    float m_position = 0;
    bool m_dragging = false;
};
