/*
 * Lays out the document's pages on printer sheets and drives the print loop. TPrintRange picks
 * pages, SheetPaperSize and SetPaper give the paper, and TSheetPrinter turns the range into
 * sheets, then per sheet pushes a millimetre transformation, draws one page or a side-by-side pair
 * with PrintPage, and pops it again. Progress and cancelling go through the shared TPrintStatus,
 * which is checked before each sheet.
 */
#include "printing/SheetPrinter.h"

#include "document/ZereroduDocument.h"
#include "draw/PrinterDrawContext.h"
#include "localization/Format.h"
#include "localization/Localize.h"
#include "printing/PrintStatus.h"

#include <QPagedPaintDevice>
#include <algorithm>

namespace {

constexpr int kA4Code = 9;
constexpr int kPrintSettingTurned = 4;

QString tr(const char *text)
{
    // The lambda runs once, on the first call, so every message this file shows is registered
    // before any is translated.
    static const bool registered = [] {
        for (const char *message :
             {"Drucke Seite %d von %d", "Drucke Seite %d - %d", "Drucke Seite %d", "Exportiere Seite %d von %d",
              "Es sind keine Elemente zum Drucken vorhanden."})
            RegisterString(QString::fromUtf8(message));
        return true;
    }();
    Q_UNUSED(registered);
    return Translate(QString::fromUtf8(text));
}

bool hasContent(const TFBDocument &doc, int index)
{
    // Out-of-range indices, including the -1 used for an empty half sheet, count as having no
    // content.
    return index >= 0 && index < doc.Pages.count() && doc.Pages.at(index)->HasContent();
}

} // namespace

// Returns a 1-based count up to the last page with content: if pages 0 to 5 exist and page 3 is
// the last with content, the result is 4; with no content it is 0.
int LastPageWithContent(const TFBDocument &doc)
{
    for (int i = doc.Pages.count() - 1; i >= 0; --i) {
        if (doc.Pages.at(i)->HasContent())
            return i + 1;
    }
    return 0;
}

QString NothingToPrintMessage()
{
    return tr("Es sind keine Elemente zum Drucken vorhanden.");
}

TPrintRange TPrintRange::All(const TFBDocument &doc)
{
    TPrintRange range;
    // Zero-based, so a document with no content gets -1 here and Sheets draws no single pages.
    range.LastPage = LastPageWithContent(doc) - 1;
    range.Selection.assign(doc.Pages.count(), true);
    return range;
}

// from and to are 1-based and are clamped to the pages up to the last with content: with content
// through index 4, Pages(doc, 2, 9) gives FirstPage 1 and LastPage 4. If from is after to, nothing
// is selected.
TPrintRange TPrintRange::Pages(const TFBDocument &doc, int from, int to)
{
    const int last = std::max(0, LastPageWithContent(doc) - 1);
    TPrintRange range;
    range.FirstPage = std::clamp(from - 1, 0, last);
    range.LastPage = std::clamp(to - 1, 0, last);
    range.Selection.assign(doc.Pages.count(), false);
    for (int i = range.FirstPage; i <= range.LastPage && i < int(range.Selection.size()); ++i)
        range.Selection[i] = true;
    return range;
}

QPageSize SheetPaperSize(const TFBDocument &doc)
{
    // Tried in order: the stored paper code, an explicit print size, then the page size by
    // DocType, then the A4 code.
    if (doc.PrintPaperSize > 0) {
        const QPageSize byCode(QPageSize::id(doc.PrintPaperSize));
        if (byCode.isValid())
            return byCode;
    }
    QSizeF size;
    if (doc.PrintPaperWidth > 0 && doc.PrintPaperHeight > 0)
        size = QSizeF(doc.PrintPaperWidth, doc.PrintPaperHeight);
    else if (doc.DocType == 0)
        size = QSizeF(doc.PageWidth, doc.PageHeight);
    else if (doc.DocType == 1)
        size = QSizeF(doc.PageHeight, 2 * doc.PageWidth);
    else
        return QPageSize(QPageSize::id(kA4Code));
    return QPageSize(size, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
}

void SetPaper(QPagedPaintDevice &device, const QPageSize &paper)
{
    // The layout takes a portrait size plus an orientation, so a wider-than-tall size is
    // transposed: 297 × 210 becomes 210 × 297 landscape. Zero margins put the drawing origin at
    // the paper's corner.
    const QSizeF size = paper.size(QPageSize::Millimeter);
    const bool landscape = size.width() > size.height();
    const QPageSize portrait = landscape ? QPageSize(size.transposed(), QPageSize::Millimeter, paper.name(),
                                                     QPageSize::ExactMatch)
                                         : paper;
    device.setPageLayout(QPageLayout(portrait, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0)));
}

TSheetPrinter::TSheetPrinter(TFBDocument &doc, const TPagePrintOptions &options, TPrintStatus &status)
    : m_doc(doc), m_options(options), m_status(status)
{
}

// Each pair is (page, second page or -1). Pair documents go by Selection and take pages in pairs,
// so 5 pages give (0,1), (2,3), (4,-1); other documents go by FirstPage and LastPage and skip
// empty pages. The whole list repeats Repeats times.
std::vector<std::pair<int, int>> TSheetPrinter::Sheets(const TPrintRange &range) const
{
    auto selected = [&](int index) {
        return index >= 0 && index < int(range.Selection.size()) && range.Selection[index];
    };
    std::vector<std::pair<int, int>> sheets;
    for (int repeat = 0; repeat < range.Repeats; ++repeat) {
        if (m_doc.DocType == 1) {
            // A last odd page gets a sheet of its own, its other half left blank.
            for (int k = 0; 2 * k < m_doc.Pages.count(); ++k) {
                const int second = 2 * k + 1 < m_doc.Pages.count() ? 2 * k + 1 : -1;
                if (!selected(2 * k) && !selected(second))
                    continue;
                if (hasContent(m_doc, 2 * k) || hasContent(m_doc, second))
                    sheets.emplace_back(2 * k, second);
            }
        } else {
            for (int i = range.FirstPage; i <= range.LastPage; ++i) {
                if (hasContent(m_doc, i))
                    sheets.emplace_back(i, -1);
            }
        }
    }
    return sheets;
}

int TSheetPrinter::Print(TPrinterDrawContext &ctx, const TPrintRange &range)
{
    const std::vector<std::pair<int, int>> sheets = Sheets(range);
    int done = 0;
    for (const auto &sheet : sheets) {
        if (m_status.Cancelled())
            break;
        // beginSheet pushes a transformation that the Pop after printSheet must match, and it
        // starts a new paper page for every sheet but the first.
        beginSheet(ctx, done == 0, true);
        if (m_doc.DocType == 1 && sheet.second >= 0)
            m_status.ShowStatus(FormatText(tr("Drucke Seite %d - %d"), sheet.first + 1, sheet.second + 1));
        else if (m_doc.DocType == 1)
            m_status.ShowStatus(FormatText(tr("Drucke Seite %d"), sheet.first + 1));
        else
            m_status.ShowStatus(
                FormatText(tr("Drucke Seite %d von %d"), sheet.first + 1, range.LastPage - range.FirstPage + 1));
        printSheet(ctx, sheet);
        ctx.Transformation().Pop();
        m_status.ShowProgress(++done, int(sheets.size()));
    }
    // The count of sheets drawn, which is smaller than the list when the job was cancelled.
    return done;
}

// Draws every page, empty ones too, one per paper page, without the 180 degree turn of the print
// setting.
int TSheetPrinter::PrintPagesAtTrimSize(TPrinterDrawContext &ctx)
{
    const int count = m_doc.Pages.count();
    int done = 0;
    for (int i = 0; i < count; ++i) {
        if (m_status.Cancelled())
            break;
        beginSheet(ctx, i == 0, false);
        m_status.ShowStatus(FormatText(tr("Exportiere Seite %d von %d"), i + 1, count));
        PrintPage(*m_doc.Pages.at(i), ctx, m_options, m_status);
        ctx.Transformation().Pop();
        m_status.ShowProgress(++done, count);
    }
    return done;
}

// Page millimetres measured from the paper's corner; pushes the transformation for the sheet.
void TSheetPrinter::beginSheet(TPrinterDrawContext &ctx, bool first, bool turnOnPage)
{
    if (!first)
        ctx.NewPage();
    TTransformation &t = ctx.Transformation();
    t.Push();
    const QPaintDevice &device = ctx.PrinterHandle();
    // Logical dots per inch over 25.4 turns millimetres into device units: at 600 dpi one
    // millimetre is about 23.6 units.
    t.Scale(device.logicalDpiX() / 25.4f, device.logicalDpiY() / 25.4f);
    if (turnOnPage && m_doc.PrintSetting == kPrintSettingTurned)
        t.RotateAt(m_doc.PageWidth / 2, m_doc.PageHeight / 2, 180);
}

void TSheetPrinter::printSheet(TPrinterDrawContext &ctx, std::pair<int, int> sheet)
{
    if (m_doc.DocType == 1) {
        printTwoPages(ctx, sheet);
        return;
    }
    // Restores the transformation when the page is drawn, so the calendar turn stays on this
    // sheet.
    TSavedTransformation saved(ctx.Transformation());
    if (m_doc.PrintSetting == kPrintSettingKalenderA4)
        ctx.Transformation().RotateAt(105, 148.5f, 180);
    else if (m_doc.PrintSetting == kPrintSettingKalenderA5)
        ctx.Transformation().RotateAt(105, 74.25f, 180);
    PrintPage(*m_doc.Pages.at(sheet.first), ctx, m_options, m_status);
}

// The first page of the pair lies on the lower half of the sheet, the second on the upper half,
// both turned a quarter; the fold between them lies PageWidth + Shift below the top edge.
void TSheetPrinter::printTwoPages(TPrinterDrawContext &ctx, std::pair<int, int> sheet)
{
    TTransformation &t = ctx.Transformation();
    TSavedTransformation saved(t);
    if (m_doc.PrintBorderless)
        t.Translate(0, Shift);
    t.RotateAt(0, 0, -90);
    const float width = m_doc.PageWidth, height = m_doc.PageHeight;
    // With a page width of 148 the two pages cover x from -296 to 0 in the turned coordinates.
    t.Translate(-2 * width, 0);
    for (const int index : {sheet.first, sheet.second}) {
        if (index >= 0) {
            // Each page is clipped to its own width × height rectangle so its drawing cannot reach
            // the other half.
            ctx.ClipRect(RGN_COPY, 0, 0, width, height);
            const TClipScope clip(ctx);
            PrintPage(*m_doc.Pages.at(index), ctx, m_options, m_status);
        }
        // Moves on even when the half is empty, so the second page always keeps its place.
        t.Translate(width, 0);
    }
}
