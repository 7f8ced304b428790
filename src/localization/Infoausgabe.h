#pragma once

#include "localization/Format.h"

#include <QString>

// Where status and progress texts go in the window program: its status bar and the small
// progress window. The window program installs one; without it (command-line tool, tests, before
// the main window exists) the texts are not shown anywhere.
class TStatusView
{
public:
    virtual ~TStatusView() = default;
    virtual void showStatusText(const QString &text) = 0;
    virtual void showProgressWindow(const QString &text) = 0;
    virtual void closeProgressWindow() = 0;
    // How far a counted step of the run has come, given before its text (0 of 0: not counted).
    // Views without a bar leave it.
    virtual void showProgressCount(int /*step*/, int /*total*/) {}
};

// The status and progress output. Long operations report each step with ShowProgress and end
// their run with ShowProgress of the empty text, which closes the progress window.
class TInfoAusgabe
{
public:
    // The view stays owned by the caller; pass nullptr before it goes away.
    void setView(TStatusView *view) { m_view = view; }
    TStatusView *view() const { return m_view; }

    // The status bar and the progress window show the text; an empty text closes the window.
    void ShowProgress(const QString &text);
    // As ShowProgress, for step of total steps; the progress window shows a bar of it.
    void ShowProgressStep(const QString &text, int step, int total);
    template <typename... Args> void ShowProgressFmt(const QString &format, const Args &...arguments)
    {
        ShowProgress(FormatText(format, arguments...));
    }
    // Only the status bar shows the text.
    void ShowStatus(const QString &text);

private:
    TStatusView *m_view = nullptr;
};

// The single status output of the program.
TInfoAusgabe &StatusOutput();

inline void ShowProgress(const QString &text)
{
    StatusOutput().ShowProgress(text);
}
inline void ShowProgressStep(const QString &text, int step, int total)
{
    StatusOutput().ShowProgressStep(text, step, total);
}
template <typename... Args> void ShowProgressFmt(const QString &format, const Args &...arguments)
{
    StatusOutput().ShowProgressFmt(format, arguments...);
}
inline void ShowStatus(const QString &text)
{
    StatusOutput().ShowStatus(text);
}
