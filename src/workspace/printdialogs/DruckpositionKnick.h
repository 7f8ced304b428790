#pragma once

#include "workspace/common/LocalizerForm.h"

#include <QDialog>

class QLabel;
class QPushButton;

// Moves the fold of borderless two-page sheets: each click on a button moves the printed pages a
// tenth of a millimetre along the sheet; the label says how far from the printer's usual place.
class TDruckpositionKnickDlg : public QDialog, public TLocalizerForm
{
    Q_OBJECT

public:
    explicit TDruckpositionKnickDlg(QWidget *parent = nullptr);

    void SetShift(float shift);
    float Shift() const { return m_shift; }
    QString DeviationText() const;

protected:
    void RegisterStrings() override;
    void AfterTranslate() override;

private:
    void moveBy(float millimetres);
    void calibrate();

    QLabel *lblErklaerung;
    QLabel *lblStosskante;
    QLabel *lblVerschiebung;
    QPushButton *BtnNachLinks;
    QPushButton *BtnNachRechts;
    QPushButton *BtnJustage;
    float m_shift = -1.2f;
};
