/*
 * Picture tab with a zoom slider, rotate and filter buttons, and a resolution readout with a
 * traffic-light widget. TResolutionLight draws one lamp from a strip of four, chosen from a rating
 * of the frame's effective resolution. TSFormBild shows one TFBPictureElement. refresh brings
 * every control in line with that frame, and each zoom or rotation records undo first, then
 * changes the frame, marks the album modified and notifies. An event filter on the slider follows
 * mouse presses and releases, so a whole drag becomes one undo step and a press that ends where it
 * began leaves none.
 */
#include "workspace/panels/SubFormBild.h"

#include "document/Preflight.h"
#include "document/ZereroduDocument.h"
#include "localization/Format.h"
#include "workspace/common/Multicaster.h"
#include "workspace/history/UndoManager.h"
#include "workspace/pageview/PageBar.h"
#include "workspace/pageview/PictureCommands.h"

#include <QBitmap>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kLampWidth = 16;
constexpr int kLampHeight = 32;

// The four lamps (off, red, yellow, green) side by side; magenta is transparent.
const QPixmap &lampStrip()
{
    static const QPixmap strip = [] {
        QPixmap pixmap(QStringLiteral(":/icons/resolution-light.png"));
        // Pixels of exactly 255,0,255 become transparent through the mask; the strip is loaded
        // once and shared.
        pixmap.setMask(pixmap.createMaskFromColor(QColor(255, 0, 255)));
        return pixmap;
    }();
    return strip;
}

} // namespace

// The light judges as the check before printing does.
TResolutionLight::TLamp TResolutionLight::LampFor(int resolution)
{
    switch (RateResolution(resolution)) {
    case TResolutionRating::None:
        return Off;
    case TResolutionRating::Poor:
        return Red;
    case TResolutionRating::Low:
        return Yellow;
    case TResolutionRating::Good:
        break;
    }
    return Green;
}

TResolutionLight::TResolutionLight(QWidget *parent) : QWidget(parent)
{
    setFixedSize(kLampWidth, kLampHeight);
}

void TResolutionLight::SetResolution(std::optional<int> resolution)
{
    // No value means no lamp at all; paintEvent then draws nothing, which differs from the Off
    // lamp.
    m_lamp = resolution ? std::optional(LampFor(*resolution)) : std::nullopt;
    update();
}

void TResolutionLight::paintEvent(QPaintEvent *)
{
    if (!m_lamp)
        return;
    QPainter painter(this);
    // The lamp's enum value times 16 picks its column in the strip, so a value of 2 draws x 32 to
    // 47.
    painter.drawPixmap(0, 0, lampStrip(), *m_lamp * kLampWidth, 0, kLampWidth, kLampHeight);
}

TSFormBild::TSFormBild(QWidget *tabPage)
    : TSubForm(tabPage), imgZoom(new QLabel(this)), lblZoom(new QLabel(QStringLiteral("Zoom"), this)),
      lblAufloesung(new QLabel(this)), tbZoom(new QSlider(Qt::Horizontal, this)),
      m_light(new TResolutionLight(this))
{
    setObjectName(QStringLiteral("SFormBild"));
    lblZoom->setObjectName(QStringLiteral("lblZoom"));
    imgZoom->setPixmap(ZoomGlyph(palette()));
    tbZoom->setObjectName(QStringLiteral("tbZoom"));
    // Positions are percent, 100 to 400, standing for zoom factors 1.0 to 4.0.
    tbZoom->setRange(100, 400);
    tbZoom->setPageStep(10);
    tbZoom->setTickPosition(QSlider::NoTicks);
    tbZoom->setFocusPolicy(Qt::NoFocus);
    tbZoom->setMinimumWidth(160);
    // Press and release are only visible through the filter, which drives the undo grouping.
    tbZoom->installEventFilter(this);
    connect(tbZoom, &QSlider::valueChanged, this, &TSFormBild::zoomChanged);
    lblAufloesung->setAlignment(Qt::AlignCenter);
    lblAufloesung->setMinimumWidth(60);

    btnLinksDrehen =
        addButton("btnLinksDrehen", QStringLiteral("Links drehen"), QStringLiteral("object-rotate-left"));
    btnRechtsDrehen =
        addButton("btnRechtsDrehen", QStringLiteral("Rechts drehen"), QStringLiteral("object-rotate-right"));
    btnFilter = addButton("btnFilter", QStringLiteral("Filter"), QStringLiteral("image-filter"));
    connect(btnLinksDrehen, &QToolButton::clicked, this, [this] { rotate(2); });
    connect(btnRechtsDrehen, &QToolButton::clicked, this, [this] { rotate(0); });
    connect(btnFilter, &QToolButton::clicked, this, &TSFormBild::showFilterMenu);
    createFilterMenu();

    auto *zoom = new QGridLayout;
    zoom->addWidget(imgZoom, 0, 0);
    zoom->addWidget(lblZoom, 0, 1);
    zoom->addWidget(tbZoom, 1, 0, 1, 2);
    zoom->setColumnStretch(1, 1);
    auto *resolution = new QVBoxLayout;
    resolution->addWidget(m_light, 0, Qt::AlignHCenter);
    resolution->addWidget(lblAufloesung);
    auto *page = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    page->addLayout(row);
    page->addStretch(1);
    page->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(16);
    row->addLayout(zoom);
    row->addLayout(resolution);
    for (QToolButton *button : {btnLinksDrehen, btnRechtsDrehen, btnFilter})
        row->addWidget(button, 0, Qt::AlignTop);
    row->addStretch(1);
    refresh();
    InitLocalizerForm();
}

QToolButton *TSFormBild::addButton(const char *name, const QString &caption, const QString &icon)
{
    auto *button = new QToolButton(this);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setIcon(QIcon(QStringLiteral(":/toolbar/%1.png").arg(icon)));
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setMinimumWidth(90);
    return button;
}

void TSFormBild::createFilterMenu()
{
    m_filterMenu = new QMenu(this);
    m_filterMenu->setObjectName(QStringLiteral("pmFilter"));
}

void TSFormBild::SetPictureCommands(TPictureCommands &commands)
{
    m_commands = &commands;
    m_filterMenu->addActions(commands.Actions());
    refresh();
}

void TSFormBild::RegisterStrings()
{
    RegisterString(QStringLiteral("%d dpi"));
}

void TSFormBild::AfterTranslate()
{
    showResolution();
}

// The panel shows its frame at once: the slider, the enabled state and the resolution.
void TSFormBild::ShowElement(TFBPictureElement *frame)
{
    m_frame = frame;
    // A press begun on the previous frame must not be undone against this one; sliderReleased
    // finds nothing and does nothing.
    m_pressPosition.reset();
    refresh();
}

void TSFormBild::ElementChanged(TFBPage *, TFBElement *element)
{
    // Changes to other elements, and calls with no element, are ignored.
    if (element && element == m_frame)
        refresh();
}

void TSFormBild::refresh()
{
    const bool active = m_frame && m_frame->HasPicture();
    for (QWidget *control : std::initializer_list<QWidget *>{tbZoom, btnLinksDrehen, btnRechtsDrehen})
        control->setEnabled(active);
    // The commands act on the page view's focused frame, which is the frame shown here.
    if (m_commands)
        m_commands->Update();
    const QList<QAction *> filters = m_filterMenu->actions();
    // The filter button is enabled only if at least one filter action is; before
    // SetPictureCommands the menu is empty, so it stays disabled.
    btnFilter->setEnabled(active && std::any_of(filters.begin(), filters.end(),
                                                [](const QAction *action) { return action->isEnabled(); }));
    showZoom();
    showResolution();
}

void TSFormBild::showZoom()
{
    if (!m_frame)
        return;
    // Blocking keeps the programmatic move from reaching zoomChanged, which would record undo and
    // set the zoom again. A zoom of 1.5 shows as position 150.
    const QSignalBlocker blocker(tbZoom);
    tbZoom->setValue(int(std::nearbyint(m_frame->Zoom() * 100)));
}

void TSFormBild::showResolution()
{
    if (!m_frame) {
        lblAufloesung->clear();
        m_light->SetResolution(std::nullopt);
        return;
    }
    const int resolution = m_frame->EffectiveResolution();
    lblAufloesung->setText(m_frame->HasPicture()
                               ? FormatText(TranslateString(QStringLiteral("%d dpi")), resolution)
                               : QString());
    lblAufloesung->repaint();
    // The light gets the resolution even when there is no picture; the label is left empty in that
    // case.
    m_light->SetResolution(resolution);
}

bool TSFormBild::eventFilter(QObject *watched, QEvent *event)
{
    const bool press = event->type() == QEvent::MouseButtonPress;
    if (watched == tbZoom && (press || event->type() == QEvent::MouseButtonRelease) &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (press)
            sliderPressed();
        else // once the slider has taken its last move
            QMetaObject::invokeMethod(this, &TSFormBild::sliderReleased, Qt::QueuedConnection);
    }
    return TSubForm::eventFilter(watched, event);
}

// A press on the slider opens a zoom step of its own; a release where it started takes it back.
void TSFormBild::sliderPressed()
{
    if (!m_frame || !tbZoom->isEnabled())
        return;
    m_pressPosition = tbZoom->value();
    // Records with false, opening a new step that the drag's valueChanged calls then join.
    TUndoManager::Instance().RecordZoomPan(*m_frame, false);
}

void TSFormBild::sliderReleased()
{
    // The press position is cleared in every case, so wheel changes after this join steps again.
    const std::optional<int> pressed = std::exchange(m_pressPosition, std::nullopt);
    // A press released at its starting value, such as 150 to 150, changed nothing, so the step
    // recorded at the press is removed.
    if (m_frame && pressed && *pressed == tbZoom->value())
        TUndoManager::Instance().RemoveLast();
}

void TSFormBild::zoomChanged(int position)
{
    if (!m_frame)
        return;
    // A change without a press (the mouse wheel) joins the zoom step before it.
    if (!m_pressPosition)
        TUndoManager::Instance().RecordZoomPan(*m_frame, true);
    // Position 250 becomes a zoom of 2.5.
    m_frame->SetZoom(position / 100.0f);
    changed();
    showResolution();
}

void TSFormBild::rotate(int direction)
{
    if (!m_frame || !m_frame->HasPicture())
        return;
    // Recorded before rotating so undo restores the previous orientation; the left button passes 2
    // and the right button 0.
    TUndoManager::Instance().RecordPictureRotate(*m_frame);
    m_frame->RotatePicture(direction);
    changed();
    showResolution();
}

void TSFormBild::showFilterMenu()
{
    if (!m_frame)
        return;
    // Brings the actions up to date with the frame before the menu opens.
    if (m_commands)
        m_commands->Update();
    m_filterMenu->popup(btnFilter->mapToGlobal(btnFilter->rect().bottomLeft()));
}

void TSFormBild::changed()
{
    // Requires a frame that belongs to a document; callers check only for the frame.
    m_frame->Document()->Modified = true;
    Multicaster().NotifyElementChanged(this, m_frame);
}
