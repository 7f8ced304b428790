#pragma once

#include "printing/PrintStatus.h"
#include "workspace/common/LocalizerForm.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

// The status window of a print job or an export: the current step, a bar of the sheets done and
// the button that stops the job. It appears with the first status text, stays on top and disables
// the main window until it is destroyed; the job asks Cancelled() between elements and sheets,
// which lets the window handle its events (repaints and the click on the button) meanwhile.
class TDlgDruckAbbrechen : public QDialog, public TLocalizerForm, public TPrintStatus
{
    Q_OBJECT

public:
    explicit TDlgDruckAbbrechen(QWidget *mainWindow);
    ~TDlgDruckAbbrechen() override;

    void ShowStatus(const QString &text) override;
    void ShowProgress(int done, int total) override;
    bool Cancelled() override;

    QString Text() const;
    QPushButton *CancelButton() const { return cmdAbbrechen; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QPointer<QWidget> m_mainWindow;
    QLabel *lText;
    QProgressBar *pbFortschritt;
    QPushButton *cmdAbbrechen;
    bool m_cancelled = false;
};
