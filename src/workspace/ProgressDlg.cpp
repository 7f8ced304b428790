/*
 * A fixed-size progress window that cannot be closed by the user, and the status view that
 * connects StatusOutput to the main window. Status text goes to the main window's status bar. The
 * first progress text opens the window and disables the main window. Later texts only replace the
 * text, and closeProgressWindow enables the main window again and destroys the window. The view
 * registers itself with StatusOutput when it is built and unregisters only if it is still the
 * registered view.
 */
#include "workspace/ProgressDlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QStatusBar>
#include <QWindow>

// The custom hint with only a title hint leaves the window without a close button.
TProgressDlg::TProgressDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      TLocalizerForm(this), lText(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Fortschritt"));
    setFixedSize(273, 98);
    lText->setObjectName(QStringLiteral("lText"));
    lText->setGeometry(8, 12, 257, 69);
    lText->setAlignment(Qt::AlignCenter);
    lText->setWordWrap(true);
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

void TProgressDlg::closeEvent(QCloseEvent *event)
{
    // Only the end of the operation closes the window.
    event->ignore();
}

void TProgressDlg::keyPressEvent(QKeyEvent *event)
{
    // Escape is swallowed so it cannot reject the dialog; every other key gets the default
    // handling.
    if (event->key() != Qt::Key_Escape)
        QDialog::keyPressEvent(event);
}

TMainWindowStatusView::TMainWindowStatusView(QMainWindow *mainWindow) : m_mainWindow(mainWindow)
{
    StatusOutput().setView(this);
}

TMainWindowStatusView::~TMainWindowStatusView()
{
    // Another view may have registered since; that one is left in place.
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
        m_progress->repaint();
    } else {
        m_progress = std::make_unique<TProgressDlg>();
        m_progress->setText(text);
        // winId forces the native window so that windowHandle is not null when the transient
        // parent is set.
        m_progress->winId();
        if (m_mainWindow->windowHandle())
            m_progress->windowHandle()->setTransientParent(m_mainWindow->windowHandle());
        m_progress->show();
        m_progress->repaint();
        // The main window stays disabled until closeProgressWindow, so no input reaches it during
        // the operation.
        m_mainWindow->setEnabled(false);
    }
    // Lets the window paint even though the caller's long operation keeps the event loop from
    // running.
    QCoreApplication::processEvents();
}

void TMainWindowStatusView::closeProgressWindow()
{
    if (!m_progress)
        return;
    m_mainWindow->setEnabled(true);
    m_progress->hide();
    m_progress.reset();
}
