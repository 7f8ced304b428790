#pragma once

#include "workspace/common/LocalizerForm.h"

#include <QDialog>

class QComboBox;
class QLabel;
enum class TPrinterOption;

// The properties of the current printer that matter for photos: the paper (with its borderless
// variants), the kind of paper, the print quality and the tray, each as the printer offers it
// through CUPS. An option the printer offers no choice for stays at the printer's default and
// cannot be changed. OK hands the choices to the printer support; Cancel changes nothing.
class TDruckerEigenschaftenDlg : public QDialog, public TLocalizerForm
{
    Q_OBJECT

public:
    explicit TDruckerEigenschaftenDlg(QWidget *parent = nullptr);

    QComboBox *cbPapierformat, *cbPapierart, *cbQualitaet, *cbZufuhr;

protected:
    void RegisterStrings() override;
    void AfterTranslate() override;

private:
    void fillPapers();
    void fillOptions();
    void apply();
    QComboBox *optionBox(TPrinterOption option) const;
};
