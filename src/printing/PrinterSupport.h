#pragma once

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QPdfWriter;
class QPrinter;

// A paper the printer offers, in the printer's order: its name, its size in tenths of a
// millimetre, the platform paper code (9 is A4, 11 A5; 0 where none fits) and the printer's own
// key for it ("A4", "A4.Borderless").
struct TPaperInfo {
    QString Name;
    int Width = 0;
    int Height = 0;
    uint16_t Code = 0;
    QString Key;
    // A zero-margin variant of a paper (CUPS ".Borderless" or ".FB" media).
    bool Borderless() const;
};

// The printer's own settings beyond paper, copies and colour, as CUPS offers them for the printer
// (from its PPD or from the printer itself): the kind of paper, the print quality and the tray.
enum class TPrinterOption { MediaType, Quality, MediaSource };

// A value the printer offers for one of its options, and its name for people.
struct TPrinterChoice {
    QString Value;
    QString Name;
};

// What the printing system says about a printer, in this order; Attributes names the default
// printer ("Standarddrucker", translated).
struct TPrinterInfo {
    QString ServerName, PrinterName, ShareName, PortName, DriverName, Comment, Location, SepFile, PrintProcessor,
        Datatype, Parameters, Attributes;
};

// The one place that talks to the printing system (CUPS, through Qt's printer support and libcups)
// beyond drawing: the current printer and its settings, the papers it offers, copies, colour,
// borderless papers, and saving and restoring the whole printer selection as a byte stream.
//
// The printer's "device mode" is a block of our own: a versioned serialization of the printer's
// settings (paper, orientation, copies, colour, duplex, the printer's options). A block that is damaged or of another
// version is refused, never trusted byte for byte. Messages meant for the user (a stored printer
// that is gone, a block that does not fit) go to Warn; the window shows them in a message box.
class TPrinterSupport
{
public:
    TPrinterSupport();
    ~TPrinterSupport();

    // The current printer; print jobs run on it.
    QPrinter &Printer();
    QStringList InstalledPrinters() const;
    QString DefaultPrinter() const;
    // Selects the installed printer with its driver defaults; false when there is none of that name.
    bool SelectPrinter(const QString &name);

    void LoadPaperList();
    const std::vector<TPaperInfo> &Papers() const { return m_papers; }
    // The first paper whose width and height each differ by less than 2 mm; -1 if none.
    int FindPaper(int width, int height) const;
    // Millimetres. A paper the printer lists, otherwise a custom size, otherwise A4; always true.
    bool SetPaperSize(float width, float length);
    bool SetPaperByCode(int code);
    // Switches between the current paper and its zero-margin variant; false when the printer
    // has no such variant.
    bool SetBorderless(bool borderless);
    bool HasBorderlessPaper() const;
    // Fails with an EError while a print job runs.
    void SetCopies(int count);
    int GetMaxCopies() const;
    bool SetColorPrinting();
    // Driver defaults, keeping the paper: portrait, colour, the paper size of before.
    void ResetToDefaults();

    // What the printer offers for the option, in its order; empty when it offers no choice.
    std::vector<TPrinterChoice> Choices(TPrinterOption option) const;
    // The value chosen for the option; empty for the printer's own default.
    QString Option(TPrinterOption option) const;
    // Chooses one of the printer's values, or its default with an empty value; false (and
    // nothing changed) for a value the printer does not offer.
    bool SetOption(TPrinterOption option, const QString &value);

    TPrinterInfo GetPrinterInfo() const;
    QString GetDeviceName() const;
    QString GetPortName() const;

    // Runs a job on the current printer: CUPS gets the job with the printer's settings (paper,
    // copies, sides, colour) as job options, and write writes its document, a PDF, to the stream it
    // is given, which takes it to CUPS as it comes. When write returns false (a cancel) or throws,
    // the job is cancelled. Raises an EError when the printer is gone, cannot begin or CUPS refuses
    // the job.
    void RunJob(const QString &title, const std::function<bool(QIODevice &job)> &write);
    // A PDF writer on the device for the current printer: its paper, orientation, resolution and
    // whether pages are drawn from the paper's corner.
    std::unique_ptr<QPdfWriter> PdfWriter(QIODevice &device) const;

    QByteArray DeviceMode() const;
    // Applies a block DeviceMode wrote; false (and nothing changed) for one that is damaged, of
    // another version or made for another printer.
    bool SetDeviceMode(const QByteArray &block);
    void SaveToStream(QIODevice &stream) const;
    bool LoadFromStream(QIODevice &stream);

    std::function<void(const QString &)> Warn;

private:
    void applyPaper(const TPaperInfo &paper);
    [[noreturn]] void refused(const QString &reason) const;
    void warn(const QString &text) const;

    std::unique_ptr<QPrinter> m_printer;
    std::vector<TPaperInfo> m_papers;
    std::array<QString, 3> m_options; // by TPrinterOption
};

TPrinterSupport &PrinterSupport();
