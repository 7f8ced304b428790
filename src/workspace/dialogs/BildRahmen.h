#pragma once

#include "workspace/common/LocalizerForm.h"

#include <array>
#include <QDialog>

class QComboBox;
class TFBPictureElement;
class TZQColorPopupButton;

// "Bildrahmen": the colour and width of the line around a picture frame. Opened for one frame;
// Accept() gives the frame the chosen border as one undo step (linked frames follow).
class TBildRahmen : public QDialog, public TLocalizerForm
{
    Q_OBJECT

public:
    // The widths offered, in millimetres; 0 is no border.
    static constexpr std::array<float, 9> kWidths = {0.0f, 0.18f, 0.25f, 0.35f, 0.5f, 0.7f, 1.0f, 2.0f, 5.0f};

    TBildRahmen(TFBPictureElement &frame, QWidget *parent = nullptr);

    // A width as the list shows it: "0,25 mm" in the user's locale.
    static QString WidthText(float width);
    // The width selected; 0 when nothing is.
    float SelectedWidth() const;

    QComboBox *WidthList() const { return cbDicke; }
    TZQColorPopupButton *ColorButton() const { return btnFarbe; }

    void accept() override;

protected:
    void RegisterStrings() override;
    void AfterTranslate() override;

private:
    TFBPictureElement &m_frame;
    TZQColorPopupButton *btnFarbe;
    QComboBox *cbDicke;
};
