/*
 * Shows a colour area's colour as a swatch with its red, green and blue values, and lets the user
 * replace that colour. ShowElement keeps the frame and, if it has a picture, reads its colour
 * through AreaColor into m_color and the three labels. ChangeColor starts the chooser from
 * m_color, then shows the confirmed colour, writes it with SetAreaColor, marks the document
 * modified and notifies the multicaster. The swatch reads the panel's frame and colour each time
 * it paints, so every change ends with an update of it.
 */
#include "workspace/panels/SubFormFarbFlaeche.h"

#include "document/ZereroduColor.h"
#include "document/ZereroduDocument.h"
#include "workspace/common/ColorPopupButton.h"
#include "workspace/common/Multicaster.h"
#include "workspace/pageview/PictureCommands.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The square left of the values, filled with the colour shown while a colour area is shown.
class TSwatch : public QWidget
{
public:
    // The swatch holds a reference to the panel, so it must not outlive the panel; the constructor
    // creates it as the panel's child.
    TSwatch(const TSFormFarbFlaeche &panel, QWidget *parent) : QWidget(parent), m_panel(panel)
    {
        setFixedSize(64, 64);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // ShowElement(nullptr) leaves m_color unchanged, so this check alone keeps the square
        // empty while no frame is shown.
        if (!m_panel.Frame())
            return;
        QPainter painter(this);
        PaintColorSwatch(painter, rect(), m_panel.ShownColor());
    }

private:
    const TSFormFarbFlaeche &m_panel;
};

} // namespace

TSFormFarbFlaeche::TSFormFarbFlaeche(QWidget *tabPage)
    : TSubForm(tabPage), m_swatch(new TSwatch(*this, this)),
      btnFarbeAendern(new QPushButton(QStringLiteral("Farbe ändern"), this))
{
    setObjectName(QStringLiteral("SFormFarbFlaeche"));
    btnFarbeAendern->setObjectName(QStringLiteral("btnFarbeAendern"));
    connect(btnFarbeAendern, &QPushButton::clicked, this, &TSFormFarbFlaeche::ChangeColor);
    auto *values = new QGridLayout;
    const char *const names[] = {"lblR", "lblG", "lblB"};
    const char *const captions[] = {"R:", "G:", "B:"};
    // The rows run red, green, blue, which matches byte 0, 1 and 2 as showColor reads them.
    for (int i = 0; i < 3; ++i) {
        auto *caption = new QLabel(QLatin1String(captions[i]), this);
        caption->setObjectName(QLatin1String(names[i]));
        m_values[i] = new QLabel(this);
        m_values[i]->setMinimumWidth(30);
        values->addWidget(caption, i, 0);
        values->addWidget(m_values[i], i, 1);
    }
    auto *page = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    page->addLayout(row);
    page->addStretch(1);
    page->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    row->addWidget(m_swatch, 0, Qt::AlignTop);
    row->addLayout(values);
    row->addWidget(btnFarbeAendern, 0, Qt::AlignTop);
    row->addStretch(1);
    InitLocalizerForm();
}

void TSFormFarbFlaeche::ShowElement(TFBPictureElement *frame)
{
    m_frame = frame;
    btnFarbeAendern->setEnabled(frame != nullptr);
    // For a frame without a picture, the labels and m_color keep their previous values, and the
    // swatch repaints with that old colour because a frame is set.
    if (frame && frame->HasPicture())
        showColor(AreaColor(*frame));
    else
        m_swatch->update();
}

void TSFormFarbFlaeche::ElementChanged(TFBPage *, TFBElement *element)
{
    // The null check stops a null element from matching while no frame is shown.
    if (element && element == m_frame)
        ShowElement(m_frame);
}

QString TSFormFarbFlaeche::ComponentText(int component) const
{
    // component must be 0, 1 or 2 (red, green, blue); it is not range-checked.
    return m_values[component]->text();
}

void TSFormFarbFlaeche::showColor(uint32_t color)
{
    m_color = color;
    for (int i = 0; i < 3; ++i)
        m_values[i]->setText(QString::number(color >> 8 * i & 0xFF));
    m_swatch->update();
}

void TSFormFarbFlaeche::ChangeColor()
{
    if (!m_frame)
        return;
    // The chooser edits a copy, so cancelling leaves m_color and the labels untouched.
    uint32_t color = m_color;
    if (!ChooseColor(color))
        return;
    showColor(color);
    SetAreaColor(*m_frame, color);
    m_frame->Document()->Modified = true;
    // The notification comes last, so any listener already finds the new colour stored in the
    // area.
    Multicaster().NotifyElementChanged(this, m_frame);
}
