/*
 * Provides the progress window shown during long operations and the main window's status view that
 * drives it. Texts reach the view through the status output; the view creates the window on the
 * first progress text of a run and reuses it for later texts. The counts set by showProgressCount
 * are only stored, and show up with the next progress text. While the window is open the main
 * window is disabled. closeProgressWindow restores its enabled state and gives the remembered
 * focus widget its focus again.
 */
#include "workspace/dialogs/ProgressDlg.h"

#include <algorithm>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QWindow>

TProgressDlg::TProgressDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      TLocalizerForm(this), lText(new QLabel(this)), pbFortschritt(new QProgressBar(this))
{
    setWindowTitle(QStringLiteral("Fortschritt"));
    setFixedSize(273, 98);
    lText->setObjectName(QStringLiteral("lText"));
    lText->setAlignment(Qt::AlignCenter);
    lText->setWordWrap(true);
    pbFortschritt->setObjectName(QStringLiteral("pbFortschritt"));
    pbFortschritt->setGeometry(16, 62, 241, 18);
    pbFortschritt->setTextVisible(false);
    // Starts without a bar, so the text takes the full height until counts arrive.
    setProgress(0, 0);
    // Centres the window on the primary screen; with no screen the position is left to the window
    // system.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    InitLocalizerForm();
}

void TProgressDlg::setText(const QString &text)
{
    lText->setText(text);
}

QString TProgressDlg::text() const
{
    return lText->text();
}

void TProgressDlg::setProgress(int step, int total)
{
    const bool counted = total > 0;
    pbFortschritt->setVisible(counted);
    // Without a bar the label grows from 50 to 69 pixels high and fills the space the bar would
    // take.
    lText->setGeometry(counted ? QRect(8, 8, 257, 50) : QRect(8, 12, 257, 69));
    if (counted) {
        pbFortschritt->setRange(0, total);
        // Clamping keeps out-of-range counts on the bar: step 12 of 10 shows full, and step -1
        // shows empty.
        pbFortschritt->setValue(std::clamp(step, 0, total));
    }
}

void TProgressDlg::closeEvent(QCloseEvent *event)
{
    // Only the end of the operation closes the window.
    event->ignore();
}

void TProgressDlg::keyPressEvent(QKeyEvent *event)
{
    // Escape is swallowed because QDialog would treat it as reject and close the window.
    if (event->key() != Qt::Key_Escape)
        QDialog::keyPressEvent(event);
}

TMainWindowStatusView::TMainWindowStatusView(QMainWindow *mainWindow) : m_mainWindow(mainWindow)
{
    StatusOutput().setView(this);
}

TMainWindowStatusView::~TMainWindowStatusView()
{
    // Clears the output's view only if no other view has replaced this one meanwhile.
    if (StatusOutput().view() == this)
        StatusOutput().setView(nullptr);
    closeProgressWindow();
}

void TMainWindowStatusView::showStatusText(const QString &text)
{
    m_mainWindow->statusBar()->showMessage(text);
}

void TMainWindowStatusView::showProgressWindow(const QString &text)
{
    if (m_progress) {
        m_progress->setText(text);
        m_progress->setProgress(m_step, m_total);
        m_progress->repaint();
    } else {
        m_progress = std::make_unique<TProgressDlg>();
        m_progress->setText(text);
        m_progress->setProgress(m_step, m_total);
        // Forces a native window so that windowHandle() is not null and can take the transient
        // parent.
        m_progress->winId();
        if (m_mainWindow->windowHandle())
            m_progress->windowHandle()->setTransientParent(m_mainWindow->windowHandle());
        m_progress->show();
        m_progress->repaint();
        // The state and focus are recorded before disabling, because disabling clears the focus.
        m_wasEnabled = m_mainWindow->isEnabled();
        m_focus = QApplication::focusWidget();
        m_mainWindow->setEnabled(false);
    }
    // Lets the window paint while the caller's operation keeps the event loop busy.
    QCoreApplication::processEvents();
}

void TMainWindowStatusView::showProgressCount(int step, int total)
{
    m_step = step;
    m_total = total;
}

void TMainWindowStatusView::closeProgressWindow()
{
    if (!m_progress)
        return;
    // Re-enables the main window before the progress window goes, so that focus can return to it.
    m_mainWindow->setEnabled(m_wasEnabled);
    m_progress->hide();
    m_progress.reset();
    // Disabling took the focus away; it goes back where it was, also when the window becomes
    // active again only after this.
    if (m_focus)
        m_focus->setFocus(Qt::OtherFocusReason);
}
