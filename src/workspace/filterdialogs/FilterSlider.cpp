/*
 * Implements the filter slider: free functions map between a value and a track x, clamp values and
 * format the field text for the linear mode and the exponential mode, where the value is ten
 * raised to a power that follows the track fraction. The widget keeps one clamped value in
 * m_position. Every path that changes it (SetPosition, keys, mouse, typing in the field) goes
 * through store, which repaints when the value differs and may rewrite the field, and then through
 * raiseChange, which emits OnChange at once or restarts a single-shot timer. An event filter on
 * the field blocks unwanted characters and restores the field's text when it loses focus.
 */
#include "workspace/filterdialogs/FilterSlider.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <qdrawutil.h>

namespace {

// Track geometry in widget pixels: the track starts at x 6, y 4, the thumb is 6 pixels wide and
// the groove 4 high.
constexpr int kTrackLeft = 6;
constexpr int kTrackTop = 4;
constexpr int kThumbWidth = 6;
constexpr int kGrooveHeight = 4;
// A typed value that the slider had to clamp by at least this much is written back into the field.
constexpr float kRewriteTolerance = 1e-6f;

// Arrow-key step: one unit on the linear scale, a tenth on the exponential one.
float smallStep(TSliderMode mode)
{
    return mode == smLinear ? 1 : 0.1f;
}

// Page-key step: ten linear units, or one exponential unit.
float largeStep(TSliderMode mode)
{
    return mode == smLinear ? 10 : 1;
}

// Hundredths of a positive value, rounded half up from its shortest decimal text.
long long roundedHundredths(float value)
{
    char text[64];
    // to_chars in fixed format with no precision writes the shortest text that reads back to the
    // same float, so 1.005f gives "1.005" and not its longer binary expansion.
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
    const std::string digits(text, end);
    const size_t point = digits.find('.');
    const std::string whole = digits.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : digits.substr(point + 1);
    // Padding (and cutting) the fraction to three digits covers values with no point or few
    // decimals: "2" gives "000", "0.5" gives "500". The third digit decides the rounding, so
    // "1.005" gives 100 + 0 + 0, then +1 for the 5, which is 101 hundredths, shown as 1.01.
    fraction.resize(3, '0');
    long long hundredths = std::stoll(whole) * 100 + (fraction[0] - '0') * 10 + (fraction[1] - '0');
    return fraction[2] >= '5' ? hundredths + 1 : hundredths;
}

} // namespace

float SliderMinimum(TSliderMode mode)
{
    return mode == smLinear ? -100 : 0.1f;
}

float SliderMaximum(TSliderMode mode)
{
    return mode == smLinear ? 100 : 10;
}

float SliderNeutral(TSliderMode mode)
{
    return mode == smLinear ? 0 : 1;
}

float ClampSliderPosition(TSliderMode mode, float position)
{
    // NaN would pass through std::clamp unchanged, because every comparison with it is false, so
    // it is mapped to the neutral value instead.
    if (std::isnan(position))
        return SliderNeutral(mode);
    return std::clamp(position, SliderMinimum(mode), SliderMaximum(mode));
}

float SliderPositionAt(TSliderMode mode, int x, int left, int width)
{
    // An odd width counts as the next even number, and never less than 2, so the divisor is never
    // zero. Example, linear mode, left 6, width 401: the divisor is 402, and x 207 gives fraction
    // 201/402 = 0.5, which is value 0. In exponential mode the fraction f gives 10^(2f-1): f 0 is
    // 0.1, f 0.5 is 1 and f 1 is 10.
    const int even = std::max(2, width % 2 ? width + 1 : width);
    const float fraction = float(x - left) / float(even);
    if (mode == smLinear)
        return fraction * 200 - 100;
    return std::pow(10.0f, 2 * fraction - 1);
}

int SliderThumbCentre(TSliderMode mode, float position, int left, int width)
{
    // The inverse of SliderPositionAt for the linear mode, rounded to the nearest pixel: value 50
    // on a track 400 wide lies (50+100)/200*400 = 300 pixels right of left.
    if (mode == smLinear)
        return left + int(std::nearbyint((position + 100) / 200 * float(width)));
    // log10 spreads 0.1..10 over -1..1, so value 1 lands in the middle of the track. The position
    // must be positive; clamping and the tick values keep it so.
    return left + int(std::nearbyint(float(width) * (std::log10(position) + 1) / 2));
}

QString SliderText(TSliderMode mode, float position, const QLocale &locale)
{
    if (mode == smLinear)
        return locale.toString(int(std::nearbyint(position)));
    // The hundredths come from the decimal text first and are only then formatted, so the two
    // decimals follow the typed digits rather than the float's binary value.
    return locale.toString(double(roundedHundredths(position)) / 100, 'f', 2);
}

TFilterSlider::TFilterSlider(QWidget *parent) : QWidget(parent), m_field(new QLineEdit(this))
{
    // StrongFocus lets the slider take focus by tab and by click, which its key handling needs.
    setFocusPolicy(Qt::StrongFocus);
    m_field->setAlignment(Qt::AlignRight);
    // The filter sees the field's key presses before the field does (see eventFilter).
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textEdited, this, &TFilterSlider::fieldEdited);
    // A single-shot timer that raiseChange restarts on each change. With an interval above 0, only
    // the last change of a burst emits OnChange; at 0, raiseChange emits directly and the timer is
    // never started.
    m_changeDelay.setSingleShot(true);
    m_changeDelay.setInterval(0);
    connect(&m_changeDelay, &QTimer::timeout, this, &TFilterSlider::OnChange);
    // Fills the field with the initial value, 0 in linear mode.
    rewriteField();
}

void TFilterSlider::SetSliderMode(TSliderMode mode)
{
    m_mode = mode;
    // Clamps the current value into the new mode's range and reformats the field. A linear 0
    // becomes 0.1 on switching to exponential. No OnChange is raised here.
    store(m_position, true);
}

void TFilterSlider::SetPosition(float position)
{
    // The change is raised even when the clamped value equals the old one.
    store(position, true);
    raiseChange();
}

void TFilterSlider::SetChangeDelay(int milliseconds)
{
    // A negative delay is treated as 0, which means OnChange is emitted at once.
    m_changeDelay.setInterval(std::max(0, milliseconds));
}

void TFilterSlider::store(float position, bool rewrite)
{
    const float clamped = ClampSliderPosition(m_mode, position);
    // The widget repaints only when the value really changes; the field may still be rewritten
    // when the value is equal.
    if (clamped != m_position) {
        m_position = clamped;
        update();
    }
    if (rewrite)
        rewriteField();
}

void TFilterSlider::rewriteField()
{
    m_field->setText(SliderText(m_mode, m_position, locale()));
}

void TFilterSlider::fieldEdited(const QString &text)
{
    bool ok = false;
    // Text the locale can't read as a number (empty, a lone minus, a half-typed separator) leaves
    // the value unchanged and raises nothing.
    const float typed = locale().toFloat(text, &ok);
    if (!ok)
        return;
    const float clamped = ClampSliderPosition(m_mode, typed);
    // A positive value below the range may still grow into it as digits follow (0 on the way
    // to 0,5), so it is written back only when the field is left.
    const bool mayGrowIntoRange = typed < clamped && clamped > 0;
    // Example in exponential mode: typed 20 clamps to 10 and the field is rewritten; typed 0
    // clamps to 0.1 but stays as typed. In linear mode, typed -150 becomes -100 and is rewritten,
    // since -100 is not above 0.
    store(clamped, std::abs(clamped - typed) >= kRewriteTolerance && !mayGrowIntoRange);
    raiseChange();
}

void TFilterSlider::raiseChange()
{
    // Each call restarts the timer, so OnChange arrives once, that many milliseconds after the
    // last change.
    if (m_changeDelay.interval() > 0) {
        m_changeDelay.start();
        return;
    }
    // The thumb is drawn with the next paint: the listeners filter on another thread, so nothing
    // keeps this one from painting it.
    emit OnChange();
}

void TFilterSlider::stepBy(float step)
{
    // The sum goes through SetPosition, so a step past either end stops at that end.
    SetPosition(m_position + step);
}

QRect TFilterSlider::TrackRect() const
{
    // The track ends 12 pixels left of the field and 3 above the bottom. resizeEvent places the
    // field, so the track's width follows the widget's width.
    return QRect(QPoint(kTrackLeft, kTrackTop), QPoint(m_field->x() - 12, height() - 3));
}

QSize TFilterSlider::sizeHint() const
{
    return {510, fontMetrics().height() + 10};
}

void TFilterSlider::resizeEvent(QResizeEvent *)
{
    // The field is made wide enough for the text "10,00" plus 10 pixels, and sits at the right
    // edge, 2 pixels from the top.
    const int fieldWidth = fontMetrics().horizontalAdvance(QStringLiteral("10,00")) + 10;
    m_field->setGeometry(width() - fieldWidth, 2, fieldWidth, std::min(height() - 4, fontMetrics().height() + 8));
}

void TFilterSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect track = TrackRect();
    // The highlighted part of the groove runs from the neutral value to the thumb, so it grows to
    // either side of 0 (linear) or of 1 (exponential).
    const int middle = SliderThumbCentre(m_mode, SliderNeutral(m_mode), track.left(), track.width());
    const int thumb = SliderThumbCentre(m_mode, m_position, track.left(), track.width());
    const QRect groove(track.left(), track.top(), track.width(), kGrooveHeight);
    qDrawShadePanel(&painter, groove, palette(), true, 1);
    painter.fillRect(QRect(QPoint(std::min(middle, thumb), groove.top() + 1),
                           QPoint(std::max(middle, thumb), groove.bottom() - 1)),
                     palette().highlight());
    paintTicks(painter, track);
    // The knob reaches 2 pixels above the track and covers its upper half; the ticks are drawn
    // below the groove.
    const QRect knob(thumb - kThumbWidth / 2, track.top() - 2, kThumbWidth, track.height() / 2 + 2);
    qDrawShadePanel(&painter, knob, palette(), false, 1, &palette().button());
    painter.fillRect(knob.adjusted(2, 2, -2, -2), palette().highlight());
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        // The focus frame leaves out the field and the 4-pixel gap before it.
        option.rect = rect().adjusted(0, 0, -m_field->width() - 4, 0);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void TFilterSlider::paintTicks(QPainter &painter, const QRect &track) const
{
    painter.setPen(palette().color(QPalette::WindowText));
    // Ticks start 3 pixels under the groove. Long ones reach the track's bottom and short ones go
    // half as far.
    const int top = track.top() + kGrooveHeight + 3;
    const int full = std::max(2, track.bottom() - top);
    const auto tick = [&](float position, bool long_) {
        const int x = SliderThumbCentre(m_mode, position, track.left(), track.width());
        painter.drawLine(x, top, x, top + (long_ ? full : full / 2));
    };
    if (m_mode == smLinear) {
        // Linear mode: 21 ticks, 10 units apart, with long ones at -100, -50, 0, 50 and 100.
        for (int i = 0; i <= 20; ++i)
            tick(float(i * 10 - 100), i % 5 == 0);
        return;
    }
    // Exponential mode: ticks at 0.1 and at each whole number from 1 to 10, long at 0.1, 1 and 10.
    // On the log track the ticks grow denser toward 10.
    tick(0.1f, true);
    for (int i = 1; i <= 10; ++i)
        tick(float(i), i == 1 || i == 10);
}

void TFilterSlider::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_End:
        SetPosition(SliderMaximum(m_mode));
        break;
    case Qt::Key_Home:
        SetPosition(SliderMinimum(m_mode));
        break;
    // Up acts like Left and lowers the value; Down acts like Right.
    case Qt::Key_Left:
    case Qt::Key_Up:
        stepBy(-smallStep(m_mode));
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        stepBy(smallStep(m_mode));
        break;
    case Qt::Key_PageUp:
        stepBy(-largeStep(m_mode));
        break;
    case Qt::Key_PageDown:
        stepBy(largeStep(m_mode));
        break;
    case Qt::Key_R:
        SetPosition(SliderNeutral(m_mode));
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TFilterSlider::mousePressEvent(QMouseEvent *event)
{
    // A press with any button takes focus, but only the left button acts.
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const QRect track = TrackRect();
    const int x = event->position().toPoint().x();
    const int thumb = SliderThumbCentre(m_mode, m_position, track.left(), track.width());
    // A press on the thumb starts a drag without moving the value. A press elsewhere on the track
    // jumps the value there and keeps dragging from that point. Presses outside both do nothing.
    if (std::abs(x - thumb) <= kThumbWidth / 2) {
        m_dragging = true;
    } else if (track.contains(event->position().toPoint())) {
        m_dragging = true;
        SetPosition(SliderPositionAt(m_mode, x, track.left(), track.width()));
    }
}

void TFilterSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    const QRect track = TrackRect();
    // x is not limited to the track; SetPosition clamps, so dragging past an end holds the value
    // at that end.
    SetPosition(SliderPositionAt(m_mode, event->position().toPoint().x(), track.left(), track.width()));
}

void TFilterSlider::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
}

void TFilterSlider::focusInEvent(QFocusEvent *event)
{
    update();
    QWidget::focusInEvent(event);
}

void TFilterSlider::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

bool TFilterSlider::eventFilter(QObject *watched, QEvent *event)
{
    // Events of any object other than the field get the default handling.
    if (watched != m_field)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        // Leaving the field shows the stored value in its own format, which replaces text that is
        // out of range or half typed. The event is still passed on to the field.
        rewriteField();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // Return moves focus to the slider, which sends the field its FocusOut and so rewrites it.
        // The key itself is consumed.
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    const QString text = key->text();
    if (text.isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Tab ||
        key->key() == Qt::Key_Backtab)
        return false;
    const QChar c = text.at(0);
    if (!c.isPrint())
        return false;
    // Printable characters other than digits, minus and the locale's decimal point are swallowed,
    // so a letter or a space never reaches the field.
    return !(c.isDigit() || c == u'-' || text == locale().decimalPoint());
}
