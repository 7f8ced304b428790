#pragma once

#include "document/Preflight.h"
#include "workspace/common/LocalizerForm.h"

#include <functional>
#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

// What the check before printing or exporting found, one line each. A click on a line asks the
// window to show that element (ShowFinding); "Trotzdem fortfahren" accepts the dialog and the
// print or export goes on, "Abbrechen" rejects it.
class TDlgPruefung : public QDialog, public TLocalizerForm
{
    Q_OBJECT

public:
    TDlgPruefung(QWidget *parent, QList<TPreflightFinding> findings, const TPreflightOptions &options);

    // Called with the finding of the line clicked (pictures used nowhere have no place to show).
    std::function<void(const TPreflightFinding &)> ShowFinding;

    QListWidget *FindingList() const { return lbFunde; }
    QPushButton *ContinueButton() const { return btnFortfahren; }
    QPushButton *CancelButton() const { return btnAbbrechen; }
    // The finding as the list shows it, in the current language.
    QString FindingText(const TPreflightFinding &finding) const;

protected:
    void RegisterStrings() override;
    void AfterTranslate() override;

private:
    QList<TPreflightFinding> m_findings;
    TPreflightOptions m_options;
    QLabel *lblHinweis;
    QListWidget *lbFunde;
    QPushButton *btnFortfahren, *btnAbbrechen;
};
