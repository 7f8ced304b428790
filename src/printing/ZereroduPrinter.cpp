/*
 * Prepares the current printer of PrinterSupport() for an album and prints it through a
 * TSheetPrinter onto the PDF writer that RunJob hands out. PreparePrinter or ChoosePrinter picks
 * the paper and borderless mode and may change the document's PrintBorderless and PrintSetting.
 * SetCopies fills Range.Repeats. PrintJob uses Shift and Range. RememberSettings stores the
 * printer, its device mode and Shift under SettingsKey, which PreparePrinter(true) reads back. The
 * key depends on PrintSetting, so it reflects any change PreparePrinter made.
 */
#include "printing/ZereroduPrinter.h"

#include "document/ZereroduDocument.h"
#include "draw/PrinterDrawContext.h"
#include "localization/Localize.h"
#include "localization/ZQRegistry.h"
#include "platform/Error.h"
#include "printing/PrintStatus.h"
#include "printing/PrinterSupport.h"

#include <QCoreApplication>
#include <QPdfWriter>
#include <QPrinter>
#include <QPainter>
#include <QPrinterInfo>

namespace {

// Paper code used when the album names no paper and its kind is neither 0 nor 1.
constexpr int kA4Code = 9;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr float kDefaultShift = -1.2f;

QString tr(const char *text)
{
    // The static's initialiser runs once, on the first call, so every message is registered before
    // the first translation.
    static const bool registered = [] {
        for (const char *message :
             {"Bitte stellen Sie folgende Eigenschaften für den ausgewählten Drucker ein:", "Papierformat", "Papierart",
              "Randlosdruck", "kein Randlosdruck", "Drucken wird vorbereitet",
              "Der Drucker bietet kein randloses Papier an und lässt Ränder frei.",
              "Der Drucker konnte den Druckauftrag nicht annehmen."})
            RegisterString(QString::fromUtf8(message));
        return true;
    }();
    Q_UNUSED(registered);
    return Translate(QString::fromUtf8(text));
}

// True as soon as one page's Seitenfarbe differs from kWhite; an album without pages gives false.
bool hasColouredPage(const TFBDocument &doc)
{
    for (int i = 0; i < doc.Pages.count(); ++i) {
        if (doc.Pages.at(i)->Seitenfarbe != kWhite)
            return true;
    }
    return false;
}

} // namespace

// For example, "A+B/C" becomes "A B C", and "it's" becomes "its".
QString PrintJobTitle(const QString &applicationTitle)
{
    QString title = applicationTitle;
    for (const QChar c : {u'+', u'/', u'\\', u'&'})
        title.replace(c, QLatin1Char(' '));
    title.remove(QLatin1Char('\'')).remove(QLatin1Char('"'));
    return title;
}

TZereroduPrinter::TZereroduPrinter(TFBDocument &doc) : m_doc(doc)
{
}

QString TZereroduPrinter::SettingsKey() const
{
    const QStringList &names = PrintSettingNames();
    // Setting 0, or one at or past the end of the names, has no key, so nothing is read or written
    // for it.
    if (m_doc.PrintSetting == 0 || m_doc.PrintSetting >= names.size())
        return QString();
    return QStringLiteral("Druckeinstellung\\") + names[m_doc.PrintSetting];
}

void TZereroduPrinter::PreparePrinter(bool remembered)
{
    TPrinterSupport &support = PrinterSupport();
    // The first rule that applies wins: the paper code, then an explicit size, then one from the
    // kind. For kind 1, a 150 × 210 page gives paper 210 wide and 300 high.
    if (m_doc.PrintPaperSize > 0)
        support.SetPaperByCode(m_doc.PrintPaperSize);
    else if (m_doc.PrintPaperWidth > 0 && m_doc.PrintPaperHeight > 0)
        support.SetPaperSize(m_doc.PrintPaperWidth, m_doc.PrintPaperHeight);
    else if (m_doc.DocType == 0)
        support.SetPaperSize(m_doc.PageWidth, m_doc.PageHeight);
    else if (m_doc.DocType == 1)
        support.SetPaperSize(m_doc.PageHeight, 2 * m_doc.PageWidth);
    else
        support.SetPaperByCode(kA4Code);
    support.SetColorPrinting();

    // A coloured page needs the colour to the paper's edge.
    if (!m_doc.PrintBorderless && hasColouredPage(m_doc)) {
        // This changes the document. It happens before SettingsKey below, so settings are read
        // under the key of the new setting (6 becomes 5, 9 becomes 10, others stay).
        m_doc.PrintBorderless = true;
        if (m_doc.PrintSetting == 6)
            m_doc.PrintSetting = 5;
        else if (m_doc.PrintSetting == 9)
            m_doc.PrintSetting = 10;
    }

    const QString key = SettingsKey();
    if (remembered && !key.isEmpty()) {
        const QString printer = Settings().ReadString(key, QStringLiteral("Drucker"), QString());
        // Nothing remembered is applied unless the remembered printer exists and can be selected.
        if (!printer.isEmpty() && support.SelectPrinter(printer)) {
            const QByteArray block = Settings().ReadBinary(key, QStringLiteral("DeviceMode"));
            // A block that does not fit leaves the driver defaults.
            if (!block.isEmpty())
                support.SetDeviceMode(block);
            // Shift is stored per printer, under a subkey named after it, and defaults to
            // kDefaultShift.
            if (m_doc.PrintBorderless)
                Shift = float(Settings().ReadFloat(key + QLatin1Char('\\') + printer,
                                                   QStringLiteral("RandlosverschiebungY"), kDefaultShift));
            support.SetCopies(1);
        }
    }
    // Applied after any remembered device mode, so this is the last setting made.
    if (m_doc.PrintBorderless)
        support.SetBorderless(true);
}

bool TZereroduPrinter::ChoosePrinter(const QString &name)
{
    if (!PrinterSupport().SelectPrinter(name))
        return false;
    // Passing false keeps the remembered printer from replacing the one just chosen.
    PreparePrinter(false);
    return true;
}

QString TZereroduPrinter::HintText() const
{
    QStringList lines = {tr("Bitte stellen Sie folgende Eigenschaften für den ausgewählten Drucker ein:"), QString(),
                         QStringLiteral("- ") + tr("Papierformat") + QStringLiteral(": ") + m_doc.PaperNameText()};
    // The paper type line appears only when the album names a paper type.
    if (!m_doc.PaperTypeText().isEmpty())
        lines << QStringLiteral("- ") + tr("Papierart") + QStringLiteral(": ") + m_doc.PaperTypeText();
    lines << QStringLiteral("- ") + (m_doc.PrintBorderless ? tr("Randlosdruck") : tr("kein Randlosdruck"));
    if (m_doc.PrintBorderless && !PrinterSupport().HasBorderlessPaper())
        lines << QString() << tr("Der Drucker bietet kein randloses Papier an und lässt Ränder frei.");
    return lines.join(QLatin1Char('\n'));
}

void TZereroduPrinter::SetCopies(int copies)
{
    TPrinterSupport &support = PrinterSupport();
    // For example, with a maximum of 10: 3 copies go to the printer with Repeats 1; 25 copies go
    // out as 1 copy with Repeats 25.
    if (support.GetMaxCopies() >= copies) {
        support.SetCopies(copies);
        Range.Repeats = 1;
    } else {
        support.SetCopies(1);
        Range.Repeats = copies;
    }
}

void TZereroduPrinter::RememberSettings() const
{
    const QString key = SettingsKey();
    if (key.isEmpty())
        return;
    TPrinterSupport &support = PrinterSupport();
    const QString printer = support.Printer().printerName();
    Settings().WriteString(key, QStringLiteral("Drucker"), printer);
    const QByteArray block = support.DeviceMode();
    Settings().WriteBinaryData(key, QStringLiteral("DeviceMode"), block.constData(), int(block.size()));
    // Shift is written only for borderless albums, matching the read in PreparePrinter.
    if (m_doc.PrintBorderless)
        Settings().WriteFloat(key + QLatin1Char('\\') + printer, QStringLiteral("RandlosverschiebungY"), Shift);
}

int TZereroduPrinter::PrintJob(TPrintStatus &status)
{
    TPrinterSupport &support = PrinterSupport();
    QPrinter &printer = support.Printer();
    if (m_doc.DocType == 2) {
        // Kind 2 needs long-side duplex; a printer without it raises an error before anything is
        // sent.
        if (!QPrinterInfo(printer).supportedDuplexModes().contains(QPrinter::DuplexLongSide))
            throw EError(QStringLiteral("Beidseitiges Drucken ist noch nicht implementiert"));
        printer.setDuplex(QPrinter::DuplexLongSide);
    }
    printer.setPageOrientation(QPageLayout::Portrait);
    // Portrait full-page output puts device coordinates at the paper's corner, as TSheetPrinter
    // expects.
    printer.setFullPage(true);
    TSheetPrinter sheets(m_doc, TPagePrintOptions(), status);
    // An empty range would still send a blank sheet.
    if (sheets.Sheets(Range).empty())
        throw EError(NothingToPrintMessage());
    status.ShowStatus(tr("Drucken wird vorbereitet"));
    sheets.Shift = Shift;
    int printed = 0;
    support.RunJob(PrintJobTitle(QCoreApplication::applicationName()), [&](QIODevice &job) {
        {
            // This inner scope destroys the context and writer, which ends the job's output,
            // before the cancel check decides whether RunJob hands the job on.
            const std::unique_ptr<QPdfWriter> device = support.PdfWriter(job);
            TPrinterDrawContext ctx(*device);
            if (!ctx.Canvas().isActive())
                throw EError(tr("Der Drucker konnte den Druckauftrag nicht annehmen."));
            printed = sheets.Print(ctx, Range);
        }
        return !status.Cancelled();
    });
    return printed;
}
