/*
 * Provides the page view's fixed-height bar, with previous and next buttons around a spread
 * caption and, at the right, a zoom slider with its percentage label. The widgets are placed by
 * hand in resizeEvent. Slider moves update the label and are re-emitted as zoomChanged, while
 * setZoomPosition moves the slider silently. zoomIn and zoomOut step the value geometrically
 * within 100 to 800.
 */
#include "workspace/pageview/PageBar.h"

#include "workspace/common/AccessibleNames.h"

#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kBarHeight = 25;
constexpr int kLabelWidth = 145;
constexpr int kButtonSize = 23;
constexpr int kTrackWidth = 100;
constexpr int kMinZoom = 100;
constexpr int kMaxZoom = 800;
// The factor for one zoom step: 100 becomes 125, 156, 195 and so on, rounded at each step.
constexpr double kZoomStep = 1.25;

} // namespace

// Draws a 16 px magnifier glyph in the palette's window text colour, on a transparent background.
QPixmap ZoomGlyph(const QPalette &palette)
{
    QPixmap glyph(16, 16);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette.color(QPalette::WindowText), 1.6));
    painter.drawEllipse(QRectF(2, 2, 8.5, 8.5));
    painter.setPen(QPen(palette.color(QPalette::WindowText), 2.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(10, 10), QPointF(14, 14));
    return glyph;
}

TPageBar::TPageBar(QWidget *parent)
    : QWidget(parent), btnSeiteZurueck(new QToolButton(this)), btnSeiteVor(new QToolButton(this)),
      lblSeite(new QLabel(this)), imgZoom(new QLabel(this)), tbZoom(new QSlider(Qt::Horizontal, this)),
      lblZoom(new QLabel(this))
{
    setFixedHeight(kBarHeight);
    btnSeiteZurueck->setArrowType(Qt::LeftArrow);
    btnSeiteZurueck->setAutoRaise(true);
    btnSeiteZurueck->setObjectName(QStringLiteral("btnSeiteZurueck"));
    btnSeiteVor->setArrowType(Qt::RightArrow);
    btnSeiteVor->setAutoRaise(true);
    btnSeiteVor->setObjectName(QStringLiteral("btnSeiteVor"));
    btnSeiteZurueck->setToolTip(QStringLiteral("Vorherige Doppelseite"));
    btnSeiteVor->setToolTip(QStringLiteral("Nächste Doppelseite"));
    tbZoom->setObjectName(QStringLiteral("tbZoom"));
    tbZoom->setToolTip(QStringLiteral("Zoom"));
    for (QWidget *control : {static_cast<QWidget *>(btnSeiteZurueck), static_cast<QWidget *>(btnSeiteVor),
                             static_cast<QWidget *>(tbZoom)})
        NameAfterToolTip(control);
    lblSeite->setAlignment(Qt::AlignCenter);
    imgZoom->setPixmap(ZoomGlyph(palette()));
    tbZoom->setRange(kMinZoom, kMaxZoom);
    tbZoom->setValue(kMinZoom);
    lblZoom->setObjectName(QStringLiteral("lblZoom"));
    lblZoom->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Set explicitly because the slider's value is already at the minimum before the connections
    // below exist.
    showZoom(kMinZoom);
    connect(btnSeiteZurueck, &QToolButton::clicked, this, &TPageBar::pageBack);
    connect(btnSeiteVor, &QToolButton::clicked, this, &TPageBar::pageForward);
    // Both connections fire on every value change: one refreshes the label and the other re-emits
    // the value.
    connect(tbZoom, &QSlider::valueChanged, this, &TPageBar::showZoom);
    connect(tbZoom, &QSlider::valueChanged, this, &TPageBar::zoomChanged);
}

void TPageBar::showZoom(int position)
{
    lblZoom->setText(QStringLiteral("%1 %").arg(position));
}

QString TPageBar::zoomText() const
{
    return lblZoom->text();
}

void TPageBar::zoomIn()
{
    // Rounded and capped at 800: from 640, 800 is reached; from 800 it stays 800.
    tbZoom->setValue(std::min(kMaxZoom, int(std::lround(tbZoom->value() * kZoomStep))));
}

void TPageBar::zoomOut()
{
    // Dividing undoes a zoomIn step: 125 gives 100, and 156 gives 124.8, rounded to 125.
    tbZoom->setValue(std::max(kMinZoom, int(std::lround(tbZoom->value() / kZoomStep))));
}

void TPageBar::zoomToFit()
{
    // The wheel's steps can leave the view a hair above the whole spread with the bar at 100.
    if (tbZoom->value() == kMinZoom)
        emit zoomChanged(kMinZoom);
    else
        tbZoom->setValue(kMinZoom);
}

void TPageBar::setSpreadCaption(const QString &caption)
{
    lblSeite->setText(caption);
}

QString TPageBar::spreadCaption() const
{
    return lblSeite->text();
}

void TPageBar::setZoomPosition(int position)
{
    // Blocking the slider's signals keeps a position set from outside from being echoed back as
    // zoomChanged.
    const QSignalBlocker blocker(tbZoom);
    tbZoom->setValue(position);
    // The label shows the slider's clamped value, so a request of 900 shows 800.
    showZoom(tbZoom->value());
}

int TPageBar::zoomPosition() const
{
    return tbZoom->value();
}

void TPageBar::resizeEvent(QResizeEvent *)
{
    const int trackHeight = tbZoom->sizeHint().height();
    // The label is sized for the widest text, "800 %", plus 6 px, so it does not change width as
    // the zoom changes.
    const int zoomWidth = fontMetrics().horizontalAdvance(QStringLiteral("800 %")) + 6;
    lblZoom->setGeometry(width() - zoomWidth - 5, 0, zoomWidth, height());
    const int trackLeft = width() - zoomWidth - kTrackWidth - 5;
    tbZoom->setGeometry(trackLeft, (height() - trackHeight) / 2, kTrackWidth, trackHeight);
    imgZoom->setGeometry(trackLeft - 3 - 16, (height() - 16) / 2, 16, 16);

    const int buttonTop = (height() - kButtonSize) / 2;
    // The back button, caption and forward button span 23 + 145 + 23 = 191 px starting at width/2
    // - 97, which roughly centres the group.
    const int backLeft = width() / 2 - 97;
    btnSeiteZurueck->setGeometry(backLeft, buttonTop, kButtonSize, kButtonSize);
    lblSeite->setGeometry(backLeft + kButtonSize, 0, kLabelWidth, height());
    btnSeiteVor->setGeometry(backLeft + kButtonSize + kLabelWidth, buttonTop, kButtonSize, kButtonSize);
}
