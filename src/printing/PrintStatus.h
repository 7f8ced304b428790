#pragma once

#include <QString>

// What a print job or an export tells the person waiting for it, and how it learns that they want
// it to stop. The window shows a status window with a cancel button; the command-line tool writes
// to the terminal. The job asks Cancelled() before every element and every sheet.
class TPrintStatus
{
public:
    virtual ~TPrintStatus() = default;
    virtual void ShowStatus(const QString &text) = 0;
    // Sheets (or pages) done of the whole job.
    virtual void ShowProgress(int done, int total) = 0;
    virtual bool Cancelled() = 0;
};

// Tells nobody and never stops.
class TSilentPrintStatus : public TPrintStatus
{
public:
    void ShowStatus(const QString &) override {}
    void ShowProgress(int, int) override {}
    bool Cancelled() override { return false; }
};
