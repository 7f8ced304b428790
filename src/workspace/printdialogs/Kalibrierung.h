#pragma once

#include "workspace/common/LocalizerForm.h"

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QWidget;

// Leads the user through measuring the printer's borderless offset in six steps on three panels:
// set up normal printing and print the scale, set up borderless printing, feed the sheet again
// and print the red line, then type the number of the bar the line meets. Offset() is the result.
class TKalibrierung : public QDialog, public TLocalizerForm
{
    Q_OBJECT

public:
    explicit TKalibrierung(QWidget *parent = nullptr);

    float Offset() const;

    QWidget *panDisplay1, *panDisplay2, *panDisplay3;
    QPushButton *BtnDruckerEinstellungNormal, *BtnDruckenNormal, *BtnDruckerEinstellungRandlos, *BtnDruckenRandlos,
        *BtnFertig;
    QLineEdit *edKalibrierung;

protected:
    void RegisterStrings() override;

private:
    void showPanel(QWidget *panel);
    void setDue(QGroupBox *step, bool due);
    void setUpPrinter();
    void printSheet(bool first);

    QGroupBox *gbSchritt1, *gbSchritt2, *gbSchritt3, *gbSchritt4, *gbSchritt5, *gbSchritt6;
    QTimer *Timer1;
};
