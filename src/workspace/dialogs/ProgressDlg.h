#pragma once

#include "localization/Infoausgabe.h"
#include "workspace/common/LocalizerForm.h"

#include <memory>
#include <QDialog>
#include <QPointer>

class QLabel;
class QMainWindow;
class QProgressBar;

// The small window that shows the current step of a long operation, with a bar below the text
// while the steps are counted. It stays on top, has no title-bar buttons and cannot be closed by
// the user; the status output closes it.
class TProgressDlg : public QDialog, public TLocalizerForm
{
    Q_OBJECT

public:
    explicit TProgressDlg(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    // The bar shows step of total; no bar when total is 0.
    void setProgress(int step, int total);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *lText;
    QProgressBar *pbFortschritt;
};

// Shows the program's status and progress texts in a main window: the status bar takes every
// text, and the progress window appears with the first text of a run, disabling the main window,
// until the empty text ends the run; then the main window is enabled as it was before and the
// control that had the keyboard focus has it again. Installs itself as the status output's view
// for its lifetime.
class TMainWindowStatusView : public TStatusView
{
public:
    explicit TMainWindowStatusView(QMainWindow *mainWindow);
    ~TMainWindowStatusView() override;
    TMainWindowStatusView(const TMainWindowStatusView &) = delete;
    TMainWindowStatusView &operator=(const TMainWindowStatusView &) = delete;

    void showStatusText(const QString &text) override;
    void showProgressWindow(const QString &text) override;
    void closeProgressWindow() override;
    void showProgressCount(int step, int total) override;

    // The open progress window, if any.
    TProgressDlg *progressWindow() const { return m_progress.get(); }

private:
    QMainWindow *m_mainWindow;
    int m_step = 0;
    int m_total = 0;
    // A window of its own rather than a child: disabling the main window would disable it too.
    std::unique_ptr<TProgressDlg> m_progress;
    bool m_wasEnabled = true;
    QPointer<QWidget> m_focus;
};
