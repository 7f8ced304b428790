#pragma once

#include "workspace/common/LocalizerForm.h"

#include <QDialog>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TZereroduPrinter;

// The print dialog: the printer with its driver, port and comment, its properties, a hint what to
// set there, the pages to print, the number of copies and, for borderless folded sheets, the fold
// position. Cancel gives the printer back the settings it had when the dialog opened, also after
// the printer's properties changed them.
class TZQDruckDlg : public QDialog, public TLocalizerForm
{
    Q_OBJECT

public:
    explicit TZQDruckDlg(QWidget *parent = nullptr);

    // Before showing: the hint (none hides its group), the pages 1..last, the fold shift, the
    // settings key of the album's kind and whether the fold can be moved.
    void Setup(const QString &hint, int lastPage, float shift, const QString &settingsKey, bool foldPosition);
    // The album the dialog prints: a printer chosen in the dialog is prepared for it (its paper,
    // borderless where it prints so) and the hint follows the printer.
    void SetAlbumPrinter(TZereroduPrinter *printer) { m_albumPrinter = printer; }
    int exec() override;

    bool AllPages() const;
    int FromPage() const;
    int ToPage() const;
    int Copies() const;
    float Shift() const { return m_shift; }

    QComboBox *cbDrucker;
    QPushButton *BtnEigenschaften;
    QLabel *lblTyp, *lblOrt, *lblKommentar;
    QGroupBox *gbInfo;
    QPlainTextEdit *meInfo;
    QGroupBox *gbDruckbereich;
    QRadioButton *rbAlle, *rbSeiten;
    QLineEdit *edVon, *edBis;
    QGroupBox *gbAnzahl;
    QSpinBox *edAnzahl;
    QFrame *frDruckposition;
    QPushButton *BtnDruckposition;

private:
    void fillPrinters();
    void showPrinterLabels();
    void printerChanged(const QString &name);
    void rangeEdited(QLineEdit *edit, QLineEdit *other);

    float m_shift = -1.2f;
    QString m_settingsKey;
    TZereroduPrinter *m_albumPrinter = nullptr;
};
