#pragma once

#include "printing/PrintStatus.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>

// Where the tool's results go: a file named by -o, or standard output where -o is "-".

// Writes through write() into the file at path (beside it and renamed over it, so a failure keeps
// the old file) or, for "-", to standard output. A failed write is an EError naming the target.
void writeOutput(const QString &path, const std::function<void(QIODevice &)> &write);

// The picture format -o asks for by its extension: "PNG" (also for "-") or "JPEG"; any other
// extension is a UsageError.
QByteArray pictureFormatOf(const QString &path);

// A PDF's -o must end in ".pdf" or be "-"; anything else is a UsageError.
void expectPdfPath(const QString &path);

// True once standard output has failed (a full disk, a closed pipe); main() exits with 2 then.
bool standardOutputFailed();

// "Seite 3 von 12" on one line of standard error, rewritten in place, while it is a terminal;
// nothing otherwise, so that scripts and logs stay quiet.
class TTerminalProgress : public TPrintStatus
{
public:
    ~TTerminalProgress() override;
    // The text with done and total, e.g. toolText("Bild %1 von %2").
    void show(const QString &format, int done, int total);
    void ShowStatus(const QString &text) override;
    void ShowProgress(int, int) override {}
    bool Cancelled() override { return false; }

private:
    void showLine(const QString &text);
    bool m_shown = false;
};
