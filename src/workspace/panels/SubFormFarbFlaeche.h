#pragma once

#include "workspace/panels/Subform.h"

#include <cstdint>

class QLabel;
class QPushButton;
class TFBElement;
class TFBPage;
class TFBPictureElement;

// The "Farbfläche" panel of a focused colour area: a swatch of its colour with the red, green and
// blue values beside it, and "Farbe ändern", which lets the user choose another colour for it.
class TSFormFarbFlaeche : public TSubForm
{
    Q_OBJECT

public:
    explicit TSFormFarbFlaeche(QWidget *tabPage);

    // The colour area shown, or none; the panel does not own it.
    void ShowElement(TFBPictureElement *frame);
    TFBPictureElement *Frame() const { return m_frame; }
    void ElementChanged(TFBPage *page, TFBElement *element);
    // The colour shown, 0x00BBGGRR.
    uint32_t ShownColor() const { return m_color; }
    // Asks for a colour; a confirmed one goes to the colour area as one undo step.
    void ChangeColor();

    QPushButton *ChangeButton() const { return btnFarbeAendern; }
    QString ComponentText(int component) const;

private:
    void showColor(uint32_t color);

    TFBPictureElement *m_frame = nullptr;
    uint32_t m_color = 0;
    QWidget *m_swatch;
    QLabel *m_values[3];
    QPushButton *btnFarbeAendern;
};
