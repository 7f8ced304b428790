/*
 * Dialog in which the user paints red eyes out of a zoomed copy of a picture. TRedEyeArea sits
 * inside the scroll area and hands its painting and mouse events to the dialog. With the hand tool
 * a drag moves the view and a click zooms; with the brush each dab goes to RedEye::Stroke, and the
 * pixels under each finished stroke are kept for undo. SetPicture must come first: it fills
 * m_work, which all painting and undo change. A timer hides the brush outline once the pointer has
 * left the view, and Ctrl with the wheel zooms as a click does.
 */
#include "workspace/filterdialogs/FilterRoteAugen.h"

#include "filters/RedEyeTool.h"

#include <QButtonGroup>
#include <QCursor>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// An outline position that means no outline; OutlineRect returns an empty rectangle for it.
constexpr QPoint kHidden(-1000, -1000);
// The pointer may move up to 2 pixels each way between press and release and still count as a
// click.
constexpr int kClickTolerance = 2;

// A round dot as large as the brush, for its button.
QIcon brushIcon(int size)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // The dot's diameter is 1.5 times the brush size (4.5, 7.5 and 13.5 pixels for sizes 3, 5 and
    // 9), centred in the 16 × 16 pixmap.
    const double diameter = 1.5 * size;
    painter.drawEllipse(QRectF(8 - diameter / 2, 8 - diameter / 2, diameter, diameter));
    return QIcon(pixmap);
}

} // namespace

// The zoomed picture; its mouse events and painting belong to the dialog.
class TRedEyeArea : public QWidget
{
public:
    explicit TRedEyeArea(TDlgRoteAugen &dialog) : m_dialog(dialog)
    {
        setObjectName(QStringLiteral("pb"));
        // Mouse tracking delivers moves without a pressed button, so the brush outline can follow
        // the pointer.
        setMouseTracking(true);
        // paintArea fills the whole update rectangle first, so Qt need not clear the background.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        m_dialog.paintArea(painter, event->rect());
    }
    void mousePressEvent(QMouseEvent *event) override { m_dialog.mousePressed(event); }
    void mouseMoveEvent(QMouseEvent *event) override { m_dialog.mouseMoved(event); }
    void mouseReleaseEvent(QMouseEvent *event) override { m_dialog.mouseReleased(event); }

private:
    TDlgRoteAugen &m_dialog;
};

TDlgRoteAugen::TDlgRoteAugen(QWidget *parent)
    : QDialog(parent), TLocalizerForm(this), sb(new QScrollArea(this)), pb(new TRedEyeArea(*this))
{
    setWindowTitle(QStringLiteral("Bildnachbearbeitung"));
    m_brush.MakeCircle();

    sb->setObjectName(QStringLiteral("sb"));
    sb->setWidget(pb);
    // Not resizable, so the area keeps the zoomed picture's size and the scroll bars move it.
    sb->setWidgetResizable(false);
    sb->setMinimumSize(640, 480);
    // Watches the viewport for Ctrl with the wheel, which eventFilter handles before the scroll
    // area would scroll.
    sb->viewport()->installEventFilter(this);

    auto *tools = new QHBoxLayout;
    BtnDrag = addToolButton("BtnDrag", QStringLiteral("Verschieben"), Hand);
    BtnDrag->setIcon(QIcon::fromTheme(QStringLiteral("transform-browse"),
                                      QIcon::fromTheme(QStringLiteral("transform-move"))));
    BtnRedEye = addToolButton("BtnRedEye", QStringLiteral("Rote Augen"), Brush);
    BtnRedEye->setIcon(QIcon::fromTheme(QStringLiteral("draw-brush")));
    auto *toolGroup = new QButtonGroup(this);
    toolGroup->addButton(BtnDrag, Hand);
    toolGroup->addButton(BtnRedEye, Brush);
    // The button ids are the TTool values, so the id converts straight to a tool.
    connect(toolGroup, &QButtonGroup::idClicked, this, [this](int id) { SetTool(TTool(id)); });
    tools->addWidget(BtnDrag);
    tools->addWidget(BtnRedEye);
    tools->addSpacing(16);

    BtnPinsel1 = addToolButton("BtnPinsel1", QStringLiteral("Klein"), 3);
    BtnPinsel3 = addToolButton("BtnPinsel3", QStringLiteral("Mittel"), 5);
    BtnPinsel5 = addToolButton("BtnPinsel5", QStringLiteral("Groß"), 9);
    auto *brushGroup = new QButtonGroup(this);
    // Each brush button's id is its brush size (3, 5 or 9), so idClicked passes the size straight
    // to SetBrushSize.
    for (auto [button, size] : {std::pair{BtnPinsel1, 3}, {BtnPinsel3, 5}, {BtnPinsel5, 9}}) {
        button->setIcon(brushIcon(size));
        brushGroup->addButton(button, size);
        tools->addWidget(button);
    }
    connect(brushGroup, &QButtonGroup::idClicked, this, &TDlgRoteAugen::SetBrushSize);
    tools->addStretch();
    BtnDrag->setChecked(true);
    BtnPinsel3->setChecked(true);

    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOK"));
    auto *cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Button2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(sb, 1);
    layout->addWidget(buttons);

    auto *undo = new QShortcut(QKeySequence::Undo, this);
    connect(undo, &QShortcut::activated, this, &TDlgRoteAugen::UndoStroke);
    Timer1.setInterval(250);
    // Every 250 ms hideOutlineOutside checks whether the pointer has left the view.
    connect(&Timer1, &QTimer::timeout, this, &TDlgRoteAugen::hideOutlineOutside);
    Timer1.start();
    InitLocalizerForm();
}

TDlgRoteAugen::~TDlgRoteAugen() = default;

QToolButton *TDlgRoteAugen::addToolButton(const char *name, const QString &caption, int tag)
{
    auto *button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setProperty("tag", tag);
    return button;
}

QWidget *TDlgRoteAugen::PaintArea() const
{
    return pb;
}

void TDlgRoteAugen::SetPicture(const QImage &picture)
{
    // Converted to ARGB32, so strokes, undo copies and drawing all work on one known format.
    m_work = picture.convertToFormat(QImage::Format_ARGB32);
    // Undo records from an earlier picture would restore pixels that do not belong to this one.
    m_strokes.clear();
    pb->resize(int(m_work.width() * m_zoom), int(m_work.height() * m_zoom));
    pb->update();
    // As much of the picture as the screen leaves room for.
    const QWidget *anchor = parentWidget() ? parentWidget() : this;
    // The dialog may take up to 85% of the available screen size, measured on the parent's screen
    // when there is one.
    const QSize room = anchor->screen()->availableGeometry().size() * 0.85;
    // The room the dialog needs around the picture: its minimum size minus the scroll area's
    // minimum, plus 4 pixels. For example, a 1000 × 700 picture with a 20 × 90 frame asks for 1020
    // × 790, capped by the room and then raised to the minimum size.
    const QSize frame = minimumSizeHint() - sb->minimumSize() + QSize(4, 4);
    resize((m_work.size() + frame).boundedTo(room).expandedTo(minimumSizeHint()));
}

void TDlgRoteAugen::SetTool(TTool tool)
{
    m_tool = tool;
    (tool == Hand ? BtnDrag : BtnRedEye)->setChecked(true);
    // Blank for the brush, because the outline drawn in paintArea stands in for the pointer. The
    // cursor is set on both the viewport and the area, since the area can be smaller than the
    // viewport.
    sb->viewport()->setCursor(tool == Hand ? Qt::ArrowCursor : Qt::BlankCursor);
    pb->setCursor(tool == Hand ? Qt::ArrowCursor : Qt::BlankCursor);
    if (tool == Hand)
        moveOutline(kHidden);
}

void TDlgRoteAugen::SetBrushSize(int size)
{
    m_brushSize = size;
    for (QToolButton *button : {BtnPinsel1, BtnPinsel3, BtnPinsel5}) {
        // Only a button whose tag equals the size is checked. Any other size leaves the checked
        // button as it was, though the brush still takes that size.
        if (button->property("tag").toInt() == size)
            button->setChecked(true);
    }
    m_brush.SetSize(size, size);
    m_brush.MakeCircle();
    // Redraws the outline where it is, at the new size.
    moveOutline(m_outline);
}

QPoint TDlgRoteAugen::scrollPosition() const
{
    return {sb->horizontalScrollBar()->value(), sb->verticalScrollBar()->value()};
}

void TDlgRoteAugen::setScrollPosition(QPoint scroll)
{
    sb->horizontalScrollBar()->setValue(scroll.x());
    sb->verticalScrollBar()->setValue(scroll.y());
}

void TDlgRoteAugen::ZoomAbout(QPoint pointInVisibleArea, bool zoomIn)
{
    const RedEye::TZoomedView view = RedEye::ZoomAbout(pointInVisibleArea, scrollPosition(), sb->viewport()->size(),
                                                       m_zoom, zoomIn, m_work.size());
    // Hidden before m_zoom changes, so the area repainted is the outline at the old zoom.
    moveOutline(kHidden);
    m_zoom = view.zoom;
    pb->resize(view.paintArea);
    setScrollPosition(view.scroll);
    pb->update();
}

TDlgRoteAugen::TMouseRecord TDlgRoteAugen::record(QPoint position) const
{
    const QPoint scroll = scrollPosition();
    // The position in the area, that position minus the scroll (which stays fixed on screen while
    // the view scrolls), and the scroll itself.
    return {position, position - scroll, scroll};
}

void TDlgRoteAugen::mousePressed(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    // Recorded for any tool and button; a hand-tool drag and click are measured from it.
    m_down = record(position);
    if (m_tool == Brush && event->button() == Qt::LeftButton) {
        m_painting = true;
        // A full copy of the picture before the stroke; finishStroke keeps only the part the
        // stroke covered.
        m_beforeStroke = m_work;
        m_strokeArea = QRect();
        stroke(position);
        m_lastDab = position;
    }
}

void TDlgRoteAugen::mouseMoved(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    if (m_tool == Hand) {
        if (event->buttons() & Qt::LeftButton)
            setScrollPosition(m_down.scroll + m_down.inVisible - record(position).inVisible);
        return;
    }
    moveOutline(position);
    if (m_painting && (event->buttons() & Qt::LeftButton))
        strokeTo(position);
}

void TDlgRoteAugen::mouseReleased(QMouseEvent *event)
{
    // A brush stroke ends on left release whatever the tool has become since.
    if (m_painting && event->button() == Qt::LeftButton) {
        finishStroke();
        return;
    }
    // Only the hand tool zooms on release: the left button zooms in and the right button zooms
    // out.
    if (m_tool != Hand || (event->button() != Qt::LeftButton && event->button() != Qt::RightButton))
        return;
    const QPoint moved = record(event->position().toPoint()).inVisible - m_down.inVisible;
    if (std::abs(moved.x()) <= kClickTolerance && std::abs(moved.y()) <= kClickTolerance)
        ZoomAbout(record(event->position().toPoint()).inVisible, event->button() == Qt::LeftButton);
}

void TDlgRoteAugen::stroke(QPoint position)
{
    RedEye::Stroke(m_work, position, m_zoom, m_brush, m_probe);
    // The picture pixels the dab covers: the brush square at StrokeOrigin, clipped to the picture
    // and added to the stroke's area for undo.
    const QRect covered =
        QRect(RedEye::StrokeOrigin(position, m_zoom, m_brushSize), QSize(m_brushSize, m_brushSize)) & m_work.rect();
    m_strokeArea |= covered;
    const QRectF shown(QPointF(covered.topLeft()) * m_zoom, QSizeF(covered.size()) * m_zoom);
    // The covered part at the current zoom, widened by a pixel each way for rounding.
    pb->update(shown.toAlignedRect().adjusted(-1, -1, 1, 1));
}

// Lays the brush along the way from the last dab to the position, the dabs half a brush apart, so
// that a fast drag, which brings few mouse moves, paints a line and not a row of dots.
void TDlgRoteAugen::strokeTo(QPoint position)
{
    const QPointF way = position - m_lastDab;
    // For example, a size-5 brush at zoom 2 gives a spacing of 5. A move of 23 pixels then lays
    // ceil(4.6) = 5 dabs, the last on the position, while no move lays none. The floor of 1 keeps
    // the dab count finite at small zoom.
    const double spacing = std::max(1.0, m_brushSize * double(m_zoom) / 2);
    const int dabs = int(std::ceil(std::hypot(way.x(), way.y()) / spacing));
    for (int dab = 1; dab <= dabs; ++dab)
        stroke(m_lastDab + (way * dab / dabs).toPoint());
    m_lastDab = position;
}

void TDlgRoteAugen::finishStroke()
{
    m_painting = false;
    // A stroke that covered none of the picture leaves no undo entry.
    if (!m_strokeArea.isEmpty())
        m_strokes.push_back({m_strokeArea, m_beforeStroke.copy(m_strokeArea)});
    // Frees the full copy; only the covered part is kept.
    m_beforeStroke = QImage();
}

bool TDlgRoteAugen::UndoStroke()
{
    // No undo during a stroke, because m_beforeStroke and m_strokeArea still belong to the stroke
    // being painted.
    if (m_painting || m_strokes.empty())
        return false;
    TStrokeUndo last = std::move(m_strokes.back());
    m_strokes.pop_back();
    QPainter painter(&m_work);
    // Source mode writes the saved pixels as they are, alpha included, instead of blending them
    // over the stroke.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(last.area.topLeft(), last.pixels);
    painter.end();
    pb->update();
    return true;
}

QRect TDlgRoteAugen::OutlineRect() const
{
    if (m_outline == kHidden)
        return {};
    return RedEye::BrushOutline(m_outline, m_zoom, m_brushSize);
}

void TDlgRoteAugen::moveOutline(QPoint position)
{
    const QRect old = OutlineRect();
    m_outline = position;
    // Both the old and the new rectangle are repainted, widened for the pen and for rounding at
    // the edges.
    pb->update(old.adjusted(-1, -1, 2, 2));
    pb->update(OutlineRect().adjusted(-1, -1, 2, 2));
}

void TDlgRoteAugen::hideOutlineOutside()
{
    if (m_outline == kHidden)
        return;
    // The pointer's place in viewport coordinates; the outline is hidden once the pointer lies
    // outside the viewport.
    const QPoint pointer = sb->viewport()->mapFromGlobal(QCursor::pos());
    if (!sb->viewport()->rect().contains(pointer))
        moveOutline(kHidden);
}

void TDlgRoteAugen::paintArea(QPainter &painter, const QRect &update) const
{
    painter.fillRect(update, palette().dark());
    if (!m_work.isNull()) {
        // The update rectangle is taken back into picture pixels, rounded outward and clipped,
        // then drawn scaled up, so only the part needed is scaled. For example, at zoom 2 an
        // update of (10, 10, 20 × 20) draws picture pixels (5, 5, 10 × 10).
        const QRectF source(QPointF(update.topLeft()) / m_zoom, QSizeF(update.size()) / m_zoom);
        const QRectF aligned = source.toAlignedRect() & m_work.rect();
        const QRectF target(aligned.topLeft() * m_zoom, aligned.size() * m_zoom);
        painter.drawImage(target, m_work, aligned);
    }
    const QRect outline = OutlineRect();
    if (!outline.isEmpty()) {
        // A white pen in difference mode inverts what lies under the outline, so it shows on both
        // light and dark pixels.
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(outline);
    }
}

bool TDlgRoteAugen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == sb->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // As in the page view: turned away from the user zooms in.
            ZoomAbout(wheel->position().toPoint(), wheel->angleDelta().y() > 0);
            wheel->accept();
            // Consumed, so the scroll area does not also scroll; other wheel events go on to the
            // usual handling.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
