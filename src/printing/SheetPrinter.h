#pragma once

#include "printing/PagePrinter.h"

#include <QPageSize>
#include <vector>

class QPagedPaintDevice;
class TFBDocument;
class TPrintStatus;
class TPrinterDrawContext;

// Which pages of an album a job prints and how often its body runs.
struct TPrintRange {
    int FirstPage = 0; // zero-based, inclusive
    int LastPage = -1;
    std::vector<bool> Selection; // one entry per page of the album
    int Repeats = 1;             // copies the program makes itself

    // Every page up to the last one with content.
    static TPrintRange All(const TFBDocument &doc);
    // Pages from..to, one-based as the user counts them, kept within 1..last page with content.
    static TPrintRange Pages(const TFBDocument &doc, int from, int to);
};

// The one-based number of the last page that has content; 0 when the album has none.
int LastPageWithContent(const TFBDocument &doc);
// What the user is told when that is 0, translated.
QString NothingToPrintMessage();

// The paper an album is printed on: the paper it names, or one made for its kind (a page per
// sheet, two pages side by side on a sheet, A4 otherwise).
QPageSize SheetPaperSize(const TFBDocument &doc);

// Gives the device that paper, turned to landscape when it is wider than high, so that device
// coordinates keep x along its width.
void SetPaper(QPagedPaintDevice &device, const QPageSize &paper);

// Lays the pages of an album out on the sheets of a draw context's device (a printer or a PDF) and
// prints them: one page per sheet, or two pages turned a quarter side by side on a sheet to be
// folded, the fold moved by the borderless shift. Device coordinates start at the paper's corner.
class TSheetPrinter
{
public:
    TSheetPrinter(TFBDocument &doc, const TPagePrintOptions &options, TPrintStatus &status);

    // Moves both pages of a folded sheet along it (millimetres), when the album prints borderless.
    float Shift = -1.2f;

    // The sheets the range gives, in order, each a pair of page indexes (the second -1 on a
    // sheet of one page).
    std::vector<std::pair<int, int>> Sheets(const TPrintRange &range) const;
    // Prints the sheets of the range through a draw context on the device; returns how many
    // were printed before the end or a cancel. The job ends when the context goes.
    int Print(TPrinterDrawContext &ctx, const TPrintRange &range);
    // Every page of the album on a device page of its own size (the trim size).
    int PrintPagesAtTrimSize(TPrinterDrawContext &ctx);

private:
    void beginSheet(TPrinterDrawContext &ctx, bool first, bool turnOnPage);
    void printSheet(TPrinterDrawContext &ctx, std::pair<int, int> sheet);
    void printTwoPages(TPrinterDrawContext &ctx, std::pair<int, int> sheet);

    TFBDocument &m_doc;
    TPagePrintOptions m_options;
    TPrintStatus &m_status;
};
