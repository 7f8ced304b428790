#pragma once

#include "printing/SheetPrinter.h"

#include <QString>

class TFBDocument;
class TPrintStatus;

// Prints an album on the current printer of PrinterSupport(): prepares the printer for the
// album's kind (paper, colour, borderless paper for coloured pages, the settings remembered for
// that kind), and runs the job sheet by sheet. The dialogs around it (the print dialog, the
// status window) belong to the window; the command-line tool drives it without them.
class TZereroduPrinter
{
public:
    explicit TZereroduPrinter(TFBDocument &doc);

    // Paper, colour, borderless for coloured pages and (unless told not to, when the printer was
    // chosen already) the settings remembered for the album's kind, in that order.
    void PreparePrinter(bool remembered = true);
    // Makes the installed printer of that name current and prepares it for the album as
    // PreparePrinter(false) does: the album's paper, in its borderless variant where the album
    // prints borderless. False (the printer unchanged) when there is no such printer.
    bool ChoosePrinter(const QString &name);
    // "Druckeinstellung\<name>" of the album's print setting; empty when it remembers nothing.
    QString SettingsKey() const;
    // What the user should set in the printer's properties.
    QString HintText() const;
    // Copies the printer makes itself when it can, otherwise repeats of the job's body.
    void SetCopies(int copies);
    void RememberSettings() const;
    // Runs the job and returns the number of sheets printed; when status says it was cancelled,
    // the job is dropped instead of handed on. A printer that fails or cannot print the album's
    // kind, or a range without a page to print (nothing is sent then), raises an EError; the
    // album is never touched.
    int PrintJob(TPrintStatus &status);

    float Shift = -1.2f;
    TPrintRange Range;

private:
    TFBDocument &m_doc;
};

// The job title made from the application title: "+", "/", "\" and "&" become blanks, quotes go.
QString PrintJobTitle(const QString &applicationTitle);
