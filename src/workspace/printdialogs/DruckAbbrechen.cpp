/*
 * Status window that a print or export job drives through the TPrintStatus calls. The first
 * ShowStatus shows it and disables the main window, which the destructor enables again. Each call
 * pumps the event queue, so a click on Abbrechen during the job sets m_cancelled, and Cancelled
 * then reports it.
 */
#include "workspace/printdialogs/DruckAbbrechen.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TDlgDruckAbbrechen::TDlgDruckAbbrechen(QWidget *mainWindow)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      TLocalizerForm(this), m_mainWindow(mainWindow), lText(new QLabel(this)), pbFortschritt(new QProgressBar(this)),
      cmdAbbrechen(new QPushButton(QStringLiteral("Abbrechen"), this))
{
    setWindowTitle(QStringLiteral("Drucken"));
    lText->setObjectName(QStringLiteral("lText"));
    lText->setAlignment(Qt::AlignCenter);
    lText->setWordWrap(true);
    lText->setMinimumWidth(260);
    pbFortschritt->setObjectName(QStringLiteral("pbFortschritt"));
    // A range of 0..1 at value 0 shows an empty bar until the first ShowProgress.
    pbFortschritt->setRange(0, 1);
    pbFortschritt->setValue(0);
    cmdAbbrechen->setObjectName(QStringLiteral("cmdAbbrechen"));
    connect(cmdAbbrechen, &QPushButton::clicked, this, [this] {
        // Once set, the flag is never cleared, so Cancelled stays true; disabling the button
        // ignores further clicks.
        m_cancelled = true;
        cmdAbbrechen->setEnabled(false);
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lText);
    layout->addWidget(pbFortschritt);
    layout->addWidget(cmdAbbrechen, 0, Qt::AlignHCenter);
    InitLocalizerForm();
}

TDlgDruckAbbrechen::~TDlgDruckAbbrechen()
{
    if (m_mainWindow)
        m_mainWindow->setEnabled(true);
}

void TDlgDruckAbbrechen::ShowStatus(const QString &text)
{
    lText->setText(text);
    if (!isVisible()) {
        show();
        if (m_mainWindow)
            m_mainWindow->setEnabled(false);
    }
    // repaint paints immediately instead of scheduling a paint, and processEvents then handles
    // queued input before control returns to the job.
    repaint();
    QCoreApplication::processEvents();
}

void TDlgDruckAbbrechen::ShowProgress(int done, int total)
{
    // A total of 0 or less becomes 0..1, because QProgressBar shows a busy indicator when minimum
    // equals maximum; for example, total 0 and done 0 give an empty bar.
    pbFortschritt->setRange(0, std::max(1, total));
    pbFortschritt->setValue(done);
    QCoreApplication::processEvents();
}

bool TDlgDruckAbbrechen::Cancelled()
{
    QCoreApplication::processEvents();
    return m_cancelled;
}

QString TDlgDruckAbbrechen::Text() const
{
    return lText->text();
}

void TDlgDruckAbbrechen::closeEvent(QCloseEvent *event)
{
    // Only the end of the job closes the window; the button stops it.
    event->ignore();
}
