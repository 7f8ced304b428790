#pragma once

#include "workspace/common/LocalizerForm.h"

#include <QDialog>

class QDoubleSpinBox;
class QLabel;

// "Einstellungen": the size above which pictures are reduced when they come into an album
// ("MaxPictureMegapixels" in the settings file). OK stores it and the picture store uses it from
// the next picture on.
class TEinstellungenDlg : public QDialog, public TLocalizerForm
{
    Q_OBJECT

public:
    explicit TEinstellungenDlg(QWidget *parent = nullptr);

    QDoubleSpinBox *MegapixelBox() const { return edMegapixel; }

private:
    void store();

    QLabel *lblMegapixel;
    QDoubleSpinBox *edMegapixel;
    QLabel *lblHinweis;
};
