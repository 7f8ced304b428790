/*
 * Passes status and progress texts to the installed view and drops them while none is set;
 * StatusOutput makes one shared instance on first use.
 */
#include "localization/Infoausgabe.h"

void TInfoAusgabe::ShowProgress(const QString &text)
{
    ShowProgressStep(text, 0, 0);
}

void TInfoAusgabe::ShowProgressStep(const QString &text, int step, int total)
{
    if (!m_view)
        return;
    m_view->showStatusText(text);
    // The empty text reaches the status bar first, clearing it, before the window closes.
    if (text.isEmpty()) {
        m_view->closeProgressWindow();
        return;
    }
    m_view->showProgressCount(step, total);
    m_view->showProgressWindow(text);
}

void TInfoAusgabe::ShowStatus(const QString &text)
{
    if (m_view)
        m_view->showStatusText(text);
}

TInfoAusgabe &StatusOutput()
{
    static TInfoAusgabe output;
    return output;
}
