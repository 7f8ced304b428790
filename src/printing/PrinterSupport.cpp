/*
 * Keeps the selected printer as a QPrinter and sets its paper, copies, colour and extra options,
 * checking them against what CUPS reports for the queue. RunJob opens a CUPS job on a connection
 * of its own and hands the writer a device. That device queues the document and sends it to CUPS
 * on its own thread, with a bound on the bytes waiting. The settings are saved as a header, four
 * length-prefixed strings and a versioned QDataStream block. They are loaded back by selecting the
 * named printer first and then applying the block, with fallbacks whenever either step does not
 * fit.
 */
#include "printing/PrinterSupport.h"

#include "localization/Format.h"
#include "localization/Localize.h"
#include "platform/Error.h"

#include <QDataStream>
#include <QIODevice>
#include <QLocale>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cups/cups.h>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// LoadFromStream rejects any stream that does not begin with exactly these bytes.
const QByteArray kStreamHeader = QByteArrayLiteral("ZQDEVMODE0001");
constexpr quint32 kDeviceModeMagic = 0x445A444D; // "DZDM"
// Version 1 had no printer options.
constexpr quint16 kDeviceModeVersion = 2;
// Papers count as the same when both sides differ by less than 2 mm. Against A4's 2100, a width of
// 2119 matches and 2120 does not.
constexpr int kPaperTolerance = 20; // tenths of a millimetre
constexpr int kA4Width = 2100, kA4Height = 2970;
// More than any printer name or settings block needs; a stream claiming more is damaged.
constexpr qint32 kLargestStreamPart = 1 << 20;

// Rounds to whole tenths: 210.04 mm gives 2100.4, which becomes 2100.
int tenths(double millimetres)
{
    return int(std::nearbyint(millimetres * 10));
}

// A printer as libcups sees it, freed with the scope.
class TCupsDest
{
public:
    // The pointer is null when CUPS does not know the printer, and option() then returns empty
    // strings.
    explicit TCupsDest(const QString &name)
        : m_dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.toLocal8Bit().constData(), nullptr))
    {
    }
    // A count of 0 tells CUPS there is nothing to free when the lookup failed.
    ~TCupsDest() { cupsFreeDests(m_dest ? 1 : 0, m_dest); }
    TCupsDest(const TCupsDest &) = delete;
    TCupsDest &operator=(const TCupsDest &) = delete;

    cups_dest_t *get() const { return m_dest; }
    QString option(const char *name) const
    {
        return m_dest ? QString::fromLocal8Bit(cupsGetOption(name, m_dest->num_options, m_dest->options)) : QString();
    }

private:
    cups_dest_t *m_dest;
};

// What CUPS knows the printer supports, freed with the scope.
class TCupsDestInfo
{
public:
    // The info is left null without a printer. supported() then answers null, which callers read
    // as "nothing supported".
    explicit TCupsDestInfo(const TCupsDest &dest)
        : m_dest(dest.get()), m_info(m_dest ? cupsCopyDestInfo(CUPS_HTTP_DEFAULT, m_dest) : nullptr)
    {
    }
    ~TCupsDestInfo() { cupsFreeDestInfo(m_info); }
    TCupsDestInfo(const TCupsDestInfo &) = delete;
    TCupsDestInfo &operator=(const TCupsDestInfo &) = delete;

    ipp_attribute_t *supported(const char *attribute) const
    {
        return m_info ? cupsFindDestSupported(CUPS_HTTP_DEFAULT, m_dest, m_info, attribute) : nullptr;
    }
    QString localized(const char *attribute, const char *value) const
    {
        return QString::fromUtf8(cupsLocalizeDestValue(CUPS_HTTP_DEFAULT, m_dest, m_info, attribute, value));
    }

private:
    cups_dest_t *m_dest;
    cups_dinfo_t *m_info;
};

// The enum's values also serve as indexes 0 to 2 into m_options and the option arrays, as
// jobOptions and SetDeviceMode use them.
const char *attributeName(TPrinterOption option)
{
    switch (option) {
    case TPrinterOption::MediaType:
        return "media-type";
    case TPrinterOption::Quality:
        return "print-quality";
    case TPrinterOption::MediaSource:
        return "media-source";
    }
    return "";
}

// The value is written little-endian so the stream reads back the same on any host. readInt undoes
// it.
void writeInt(QIODevice &stream, qint32 value)
{
    const qint32 little = qToLittleEndian(value);
    stream.write(reinterpret_cast<const char *>(&little), sizeof little);
}

void writeString(QIODevice &stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    writeInt(stream, qint32(bytes.size()));
    stream.write(bytes);
}

bool readInt(QIODevice &stream, qint32 &value)
{
    qint32 little = 0;
    if (stream.read(reinterpret_cast<char *>(&little), sizeof little) != sizeof little)
        return false;
    value = qFromLittleEndian(little);
    return true;
}

// The length is checked before reading, so a damaged size cannot make read allocate more than
// kLargestStreamPart. A short read returns false.
bool readBytes(QIODevice &stream, QByteArray &bytes)
{
    qint32 size = 0;
    if (!readInt(stream, size) || size < 0 || size > kLargestStreamPart)
        return false;
    bytes = stream.read(size);
    return bytes.size() == size;
}

QString tr(const char *text)
{
    // Every message of this file is registered on the first call, before any of them is shown, so
    // each is known to the translation tables.
    static const bool registered = [] {
        RegisterString(QStringLiteral("Standarddrucker"));
        for (const char *message :
             {"Der Drucker \"%s\" hat den Druckauftrag abgelehnt: %s", "Der Drucker konnte den Druckauftrag nicht annehmen.",
              "Der Drucker \"%s\" ist nicht erreichbar.", "Entwurf", "Normal", "Hoch", "Normalpapier", "Fotopapier",
              "Fotopapier glänzend", "Fotopapier matt", "Automatisch", "Manuelle Zufuhr", "Fotofach", "Fach %d"})
            RegisterString(QString::fromUtf8(message));
        return true;
    }();
    Q_UNUSED(registered);
    return Translate(QString::fromUtf8(text));
}

// Our names for the values printers commonly offer (IPP keywords, print-quality's enums); other
// values keep the printer's own name for them.
QString choiceName(TPrinterOption option, const QString &value, const TCupsDestInfo &info)
{
    static const struct {
        TPrinterOption option;
        const char *value;
        const char *name;
    } known[] = {
        {TPrinterOption::Quality, "3", "Entwurf"},
        {TPrinterOption::Quality, "4", "Normal"},
        {TPrinterOption::Quality, "5", "Hoch"},
        {TPrinterOption::MediaType, "stationery", "Normalpapier"},
        {TPrinterOption::MediaType, "photographic", "Fotopapier"},
        {TPrinterOption::MediaType, "photo", "Fotopapier"},
        {TPrinterOption::MediaType, "photographic-glossy", "Fotopapier glänzend"},
        {TPrinterOption::MediaType, "photo-glossy", "Fotopapier glänzend"},
        {TPrinterOption::MediaType, "photographic-matte", "Fotopapier matt"},
        {TPrinterOption::MediaType, "photo-matte", "Fotopapier matt"},
        {TPrinterOption::MediaSource, "auto", "Automatisch"},
        {TPrinterOption::MediaSource, "manual", "Manuelle Zufuhr"},
        {TPrinterOption::MediaSource, "photo", "Fotofach"},
    };
    // The fixed names come first. After them, "tray-N" with a number gives a numbered tray:
    // "tray-2" gives mid(5) = "2", which is tray 2. "tray-x" is not a number and falls through to
    // CUPS's own localized name.
    for (const auto &entry : known) {
        if (entry.option == option && value == QLatin1String(entry.value))
            return tr(entry.name);
    }
    bool numbered = false;
    const int tray = value.startsWith(QLatin1String("tray-")) ? value.mid(5).toInt(&numbered) : 0;
    if (option == TPrinterOption::MediaSource && numbered)
        return FormatText(tr("Fach %d"), tray);
    return info.localized(attributeName(option), value.toUtf8().constData());
}

// The printer's settings and the chosen options as CUPS job options, to be freed with
// cupsFreeOptions; their count.
int jobOptions(const QPrinter &printer, const std::array<QString, 3> &chosen, cups_option_t **options)
{
    int count = 0;
    const QByteArray media = printer.pageLayout().pageSize().key().toLocal8Bit();
    // cupsAddOption returns the new count, which must be passed back in each time.
    count = cupsAddOption("media", media.constData(), count, options);
    const QByteArray copies = QByteArray::number(printer.copyCount());
    // Copies are sent only above one, so a single copy leaves the queue's default in place.
    if (printer.copyCount() > 1)
        count = cupsAddOption("copies", copies.constData(), count, options);
    // Only DuplexLongSide prints two-sided. Every other duplex mode is sent as one-sided.
    const bool twoSided = printer.duplex() == QPrinter::DuplexLongSide;
    count = cupsAddOption("sides", twoSided ? "two-sided-long-edge" : "one-sided", count, options);
    count = cupsAddOption("print-color-mode", printer.colorMode() == QPrinter::Color ? "color" : "monochrome",
                          count, options);
    for (size_t i = 0; i < chosen.size(); ++i) {
        // An empty choice is not sent, so the printer uses its own default for that option.
        if (!chosen[i].isEmpty())
            count = cupsAddOption(attributeName(TPrinterOption(i)), chosen[i].toUtf8().constData(), count, options);
    }
    return count;
}

// The document of a job, written to CUPS as it comes. The scheduler takes it only as fast as it
// gets to run, so a thread of its own sends it, and whoever writes the document goes on drawing.
class TCupsDocument : public QIODevice
{
public:
    // m_sender is the last member, so every member it uses is constructed before the thread
    // starts.
    explicit TCupsDocument(http_t *http) : m_http(http), m_sender([this] { send(); })
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    ~TCupsDocument() override { Abandon(); }

    // Waits until all that was written went to CUPS; false when CUPS did not take some of it.
    bool Finish()
    {
        {
            // The flag is set under the lock so the sender cannot miss it between its check and
            // its wait. The sender returns only once the queue is empty, so Finish waits for every
            // byte queued. The thread can be joined only once; later calls see it is no longer
            // joinable.
            const std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_changed.notify_all();
        if (m_sender.joinable())
            m_sender.join();
        return !m_failed;
    }
    // Drops what is still waiting and stops sending.
    void Abandon()
    {
        {
            const std::lock_guard lock(m_mutex);
            // With the queue emptied, the sender finds nothing to send and stops at its next
            // wake-up, because closing is then set.
            m_waiting.clear();
        }
        Finish();
    }
    bool Failed() const { return m_failed; }
    // Why CUPS did not take the document.
    QString Reason() const { return m_reason; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        std::unique_lock lock(m_mutex);
        // The writer blocks while 64 MiB are queued, which keeps memory bounded. Once sending has
        // failed, it is let through and gets -1, so QIODevice::write reports the failure.
        m_changed.wait(lock, [this] { return m_waitingBytes < kMostWaiting || m_failed; });
        if (m_failed)
            return -1;
        m_waiting.emplace_back(data, qsizetype(size));
        m_waitingBytes += size;
        m_changed.notify_all();
        return size;
    }

private:
    static constexpr qint64 kMostWaiting = 64 * 1024 * 1024;

    void send()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            // The thread wakes for new data or for closing. It stops only on an empty queue, so
            // the bytes queued before Finish still go out.
            m_changed.wait(lock, [this] { return !m_waiting.empty() || m_closing; });
            if (m_waiting.empty())
                return;
            const QByteArray bytes = std::move(m_waiting.front());
            m_waiting.pop_front();
            // The lock is released during the network write so the writer can keep queueing and is
            // not held up by CUPS.
            lock.unlock();
            const bool taken = cupsWriteRequestData(m_http, bytes.constData(), size_t(bytes.size())) ==
                               HTTP_STATUS_CONTINUE;
            lock.lock();
            m_waitingBytes -= bytes.size();
            // Only the first failure records its reason. Dropping the queue and setting m_failed
            // make every later write return -1.
            if (!taken && !m_failed) {
                m_reason = QString::fromLocal8Bit(cupsLastErrorString());
                m_failed = true;
                m_waiting.clear();
            }
            m_changed.notify_all();
        }
    }

    http_t *m_http;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_waiting;
    qint64 m_waitingBytes = 0;
    bool m_closing = false;
    // It is atomic because Failed() reads it without taking the lock.
    std::atomic<bool> m_failed = false;
    QString m_reason;
    std::thread m_sender; // last: it starts sending at once
};

} // namespace

bool TPaperInfo::Borderless() const
{
    // Borderless papers are recognized only by their key, ignoring case.
    return Key.endsWith(QLatin1String(".Borderless"), Qt::CaseInsensitive) ||
           Key.endsWith(QLatin1String(".FB"), Qt::CaseInsensitive) ||
           Key.contains(QLatin1String("_borderless"), Qt::CaseInsensitive);
}

TPrinterSupport::TPrinterSupport() : m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    // A full page puts drawing coordinates at the paper's corner instead of inside the printable
    // margins.
    m_printer->setFullPage(true);
}

TPrinterSupport::~TPrinterSupport() = default;

TPrinterSupport &PrinterSupport()
{
    // The instance is created on the first call and shared by all callers after that.
    static TPrinterSupport instance;
    return instance;
}

QPrinter &TPrinterSupport::Printer()
{
    return *m_printer;
}

QStringList TPrinterSupport::InstalledPrinters() const
{
    return QPrinterInfo::availablePrinterNames();
}

QString TPrinterSupport::DefaultPrinter() const
{
    return QPrinterInfo::defaultPrinterName();
}

bool TPrinterSupport::SelectPrinter(const QString &name)
{
    if (!InstalledPrinters().contains(name))
        return false;
    // A fresh QPrinter is made for the chosen queue, so nothing from the previous printer carries
    // over except what ResetToDefaults keeps.
    m_printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(name), QPrinter::HighResolution);
    m_printer->setFullPage(true);
    ResetToDefaults();
    return true;
}

void TPrinterSupport::LoadPaperList()
{
    m_papers.clear();
    for (const QPageSize &size : QPrinterInfo(*m_printer).supportedPageSizes()) {
        const QSizeF mm = size.size(QPageSize::Millimeter);
        // The Windows paper id becomes Code, which SetPaperByCode matches against.
        m_papers.push_back({size.name(), tenths(mm.width()), tenths(mm.height()), uint16_t(size.windowsId()), size.key()});
    }
}

int TPrinterSupport::FindPaper(int width, int height) const
{
    for (size_t i = 0; i < m_papers.size(); ++i) {
        // The first paper in Qt's list within the tolerance wins, even when a closer one comes
        // later.
        if (std::abs(m_papers[i].Width - width) < kPaperTolerance && std::abs(m_papers[i].Height - height) < kPaperTolerance)
            return int(i);
    }
    return -1;
}

void TPrinterSupport::applyPaper(const TPaperInfo &paper)
{
    // Papers are matched by key. A key the printer no longer lists leaves the page size as it was.
    for (const QPageSize &size : QPrinterInfo(*m_printer).supportedPageSizes()) {
        if (size.key() == paper.Key) {
            m_printer->setPageSize(size);
            return;
        }
    }
}

bool TPrinterSupport::SetPaperSize(float width, float length)
{
    // The steps run in order: a listed paper of that size, then a custom size, then A4. Each step
    // ends by returning true. For example, 210 × 297 mm gives 2100 × 2970 and matches the listed
    // A4.
    const int w = tenths(width), l = tenths(length);
    LoadPaperList();
    const int index = FindPaper(w, l);
    if (index >= 0) {
        applyPaper(m_papers[index]);
        return true;
    }
    // CUPS takes custom media where the printer does; a queue that lists no papers takes anything.
    if (QPrinterInfo(*m_printer).supportsCustomPageSizes() || m_papers.empty()) {
        const QLocale locale;
        // The name uses the locale's decimal separator, such as "VX 210,00 x 297,00" in German.
        const QString name = QStringLiteral("VX %1 x %2").arg(locale.toString(width, 'f', 2), locale.toString(length, 'f', 2));
        m_printer->setPageSize(QPageSize(QSizeF(width, length), QPageSize::Millimeter, name, QPageSize::ExactMatch));
        return true;
    }
    // The listed A4 is preferred, because its key matches the queue. Otherwise Qt's generic A4 is
    // used.
    const int a4 = FindPaper(kA4Width, kA4Height);
    if (a4 >= 0)
        applyPaper(m_papers[a4]);
    else
        m_printer->setPageSize(QPageSize(QPageSize::A4));
    return true;
}

bool TPrinterSupport::SetPaperByCode(int code)
{
    LoadPaperList();
    for (const TPaperInfo &paper : m_papers) {
        // Borderless variants can share the code of the plain paper, so they are skipped.
        if (paper.Code == code && !paper.Borderless()) {
            applyPaper(paper);
            return true;
        }
    }
    return false;
}

bool TPrinterSupport::SetBorderless(bool borderless)
{
    LoadPaperList();
    // Looks for a paper of the current size with the wanted borderless state. The paper stays
    // unchanged when there is none.
    const QSizeF current = m_printer->pageLayout().pageSize().size(QPageSize::Millimeter);
    for (const TPaperInfo &paper : m_papers) {
        if (paper.Borderless() == borderless && std::abs(paper.Width - tenths(current.width())) < kPaperTolerance &&
            std::abs(paper.Height - tenths(current.height())) < kPaperTolerance) {
            applyPaper(paper);
            return true;
        }
    }
    return false;
}

bool TPrinterSupport::HasBorderlessPaper() const
{
    // Only the current page's key is tested; the other fields do not matter to Borderless().
    return TPaperInfo{QString(), 0, 0, 0, m_printer->pageLayout().pageSize().key()}.Borderless();
}

void TPrinterSupport::SetCopies(int count)
{
    // Changing copies while a job is active is refused with an EError.
    if (m_printer->printerState() == QPrinter::Active)
        throw EError(QStringLiteral("Kopien können nicht während eines Druckauftrags gesetzt werden"));
    m_printer->setCopyCount(count);
}

int TPrinterSupport::GetMaxCopies() const
{
    const TCupsDest dest(m_printer->printerName());
    const TCupsDestInfo info(dest);
    ipp_attribute_t *copies = info.supported(CUPS_COPIES);
    int upper = 1;
    // Only a range gives a maximum. Any other form, or none, gives 1.
    if (copies && ippGetValueTag(copies) == IPP_TAG_RANGE)
        ippGetRange(copies, 0, &upper);
    return std::max(1, upper);
}

std::vector<TPrinterChoice> TPrinterSupport::Choices(TPrinterOption option) const
{
    const TCupsDest dest(m_printer->printerName());
    const TCupsDestInfo info(dest);
    ipp_attribute_t *supported = info.supported(attributeName(option));
    std::vector<TPrinterChoice> choices;
    for (int i = 0; supported && i < ippGetCount(supported); ++i) {
        // print-quality is an IPP enum, so its values become numbers as text. For example, 4
        // becomes "4" and matches a fixed name.
        const QString value = ippGetValueTag(supported) == IPP_TAG_ENUM
                                  ? QString::number(ippGetInteger(supported, i))
                                  : QString::fromUtf8(ippGetString(supported, i, nullptr));
        choices.push_back({value, choiceName(option, value, info)});
    }
    // One value is no choice.
    if (choices.size() < 2)
        choices.clear();
    return choices;
}

QString TPrinterSupport::Option(TPrinterOption option) const
{
    return m_options[size_t(option)];
}

bool TPrinterSupport::SetOption(TPrinterOption option, const QString &value)
{
    // An empty value always succeeds: it resets the option to the printer default without asking
    // CUPS.
    if (!value.isEmpty()) {
        const std::vector<TPrinterChoice> choices = Choices(option);
        if (std::none_of(choices.begin(), choices.end(), [&](const TPrinterChoice &c) { return c.Value == value; }))
            return false;
    }
    m_options[size_t(option)] = value;
    return true;
}

// Photos go out in colour also where the queue does not say what the printer can (a raw queue
// declares grey only, and Qt would turn every picture grey); a grey printer converts them itself.
bool TPrinterSupport::SetColorPrinting()
{
    m_printer->setColorMode(QPrinter::Color);
    return QPrinterInfo(*m_printer).supportedColorModes().contains(QPrinter::Color);
}

void TPrinterSupport::ResetToDefaults()
{
    // The paper and printer name are read before the printer is replaced, because the new QPrinter
    // starts at the queue's defaults.
    const QPageSize paper = m_printer->pageLayout().pageSize();
    const QString name = m_printer->printerName();
    m_printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(name), QPrinter::HighResolution);
    m_printer->setFullPage(true);
    m_printer->setPageOrientation(QPageLayout::Portrait);
    m_options = {};
    SetColorPrinting();
    const QSizeF mm = paper.size(QPageSize::Millimeter);
    // The old size goes through SetPaperSize, so a size the printer lacks may become a custom size
    // or A4.
    if (paper.isValid())
        SetPaperSize(float(mm.width()), float(mm.height()));
}

TPrinterInfo TPrinterSupport::GetPrinterInfo() const
{
    const TCupsDest dest(m_printer->printerName());
    // An empty info is returned when CUPS does not know the printer.
    if (!dest.get())
        return {};
    TPrinterInfo info;
    info.ServerName = QString::fromLocal8Bit(cupsServer());
    info.PrinterName = QString::fromLocal8Bit(dest.get()->name);
    info.PortName = dest.option("device-uri");
    info.DriverName = dest.option("printer-make-and-model");
    info.Comment = dest.option("printer-info");
    info.Location = dest.option("printer-location");
    info.SepFile = dest.option("job-sheets");
    info.Datatype = dest.option("document-format-default");
    if (info.PrinterName == DefaultPrinter())
        info.Attributes = tr("Standarddrucker");
    return info;
}

QString TPrinterSupport::GetDeviceName() const
{
    return m_printer->printerName();
}

QString TPrinterSupport::GetPortName() const
{
    return TCupsDest(m_printer->printerName()).option("device-uri");
}

void TPrinterSupport::RunJob(const QString &title, const std::function<bool(QIODevice &)> &write)
{
    // The queue is checked first, so a vanished printer is reported by name and not as a refused
    // job.
    if (!InstalledPrinters().contains(m_printer->printerName()))
        throw EError(FormatText(tr("Der Drucker \"%s\" ist nicht erreichbar."), m_printer->printerName()));
    cups_option_t *options = nullptr;
    const int count = jobOptions(*m_printer, m_options, &options);
    const QByteArray printer = m_printer->printerName().toLocal8Bit();
    const QByteArray name = title.toLocal8Bit();
    // A connection of the job's own: one that fails part-way is closed, which drops the document.
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
    // job stays 0 when there is no connection or CUPS does not create the job.
    const int job = http ? cupsCreateJob(http, printer.constData(), name.constData(), count, options) : 0;
    cupsFreeOptions(count, options);
    // sent is false when no job exists or the document cannot be started. The code below then
    // reports the last CUPS error.
    bool sent = job != 0 &&
                cupsStartDocument(http, printer.constData(), job, name.constData(), CUPS_FORMAT_AUTO, 1) ==
                    HTTP_STATUS_CONTINUE;
    // Closing the job's connection drops the partial document. The cancel request goes over the
    // default connection, because the job's own is already closed.
    const auto cancel = [&] {
        httpClose(http);
        cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.constData(), job, 0);
    };
    if (sent) {
        TCupsDocument document(http);
        bool finished = false;
        try {
            // When write returns false, the job stops without an error. An EError cancels the job;
            // when CUPS had refused data, its reason is raised instead of the writer's error.
            finished = write(document);
        } catch (const EError &) {
            document.Abandon();
            cancel();
            if (document.Failed())
                refused(document.Reason());
            throw;
        }
        if (!finished) {
            document.Abandon();
            cancel();
            return;
        }
        // Finish waits until the sender has passed on every byte. When some were not taken, the
        // job is cancelled and CUPS's reason raised.
        if (!document.Finish()) {
            cancel();
            refused(document.Reason());
        }
        sent = cupsFinishDocument(http, printer.constData()) == IPP_STATUS_OK;
    }
    // The reason is read before httpClose, which could change the last error.
    const QString reason = QString::fromLocal8Bit(cupsLastErrorString());
    httpClose(http);
    // A job that was created but not completed is cancelled, so it does not stay queued.
    if (!sent && job != 0)
        cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.constData(), job, 0);
    if (!sent)
        refused(reason);
}

std::unique_ptr<QPdfWriter> TPrinterSupport::PdfWriter(QIODevice &device) const
{
    // The PDF gets the printer's resolution and page layout, so pages drawn for the printer lay
    // out the same.
    auto writer = std::make_unique<QPdfWriter>(&device);
    writer->setResolution(m_printer->resolution());
    writer->setPageLayout(m_printer->pageLayout());
    return writer;
}

void TPrinterSupport::refused(const QString &reason) const
{
    throw EError(
        FormatText(tr("Der Drucker \"%s\" hat den Druckauftrag abgelehnt: %s"), m_printer->printerName(), reason));
}

QByteArray TPrinterSupport::DeviceMode() const
{
    QByteArray block;
    QDataStream out(&block, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    const QPageSize paper = m_printer->pageLayout().pageSize();
    const QSizeF mm = paper.size(QPageSize::Millimeter);
    // SetDeviceMode reads these fields in this exact order. The options were added after them in
    // version 2.
    out << kDeviceModeMagic << kDeviceModeVersion << m_printer->printerName() << paper.key() << mm.width()
        << mm.height() << qint32(m_printer->pageLayout().orientation()) << qint32(m_printer->copyCount())
        << qint32(m_printer->colorMode()) << qint32(m_printer->duplex()) << qint32(m_printer->resolution());
    for (const QString &value : m_options)
        out << value;
    return block;
}

bool TPrinterSupport::SetDeviceMode(const QByteArray &block)
{
    QDataStream in(block);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint16 version = 0;
    QString printer, key;
    double width = 0, height = 0;
    qint32 orientation = 0, copies = 0, colour = 0, duplex = 0, resolution = 0;
    std::array<QString, 3> options;
    in >> magic >> version;
    // Version 1 blocks are still read; their options stay empty and so take the printer's
    // defaults.
    if (in.status() != QDataStream::Ok || magic != kDeviceModeMagic || version < 1 || version > kDeviceModeVersion)
        return false;
    in >> printer >> key >> width >> height >> orientation >> copies >> colour >> duplex >> resolution;
    if (version >= 2)
        in >> options[0] >> options[1] >> options[2];
    // atEnd rejects trailing bytes. The block must name the printer now selected, and every value
    // must lie in its range, or nothing is changed.
    const bool sane = in.status() == QDataStream::Ok && in.atEnd() && printer == m_printer->printerName() &&
                      width > 0 && width < 10000 && height > 0 && height < 10000 && (orientation == 0 || orientation == 1) &&
                      copies >= 1 && copies <= 9999 && (colour == 0 || colour == 1) && duplex >= 0 && duplex <= 3 &&
                      resolution > 0 && resolution <= 9600;
    if (!sane)
        return false;
    LoadPaperList();
    // The saved key is tried first. Only when the printer no longer lists it is the saved size
    // used.
    const auto byKey = std::find_if(m_papers.begin(), m_papers.end(), [&](const TPaperInfo &p) { return p.Key == key; });
    if (byKey != m_papers.end())
        applyPaper(*byKey);
    else
        SetPaperSize(float(width), float(height));
    m_printer->setPageOrientation(QPageLayout::Orientation(orientation));
    m_printer->setCopyCount(copies);
    m_printer->setColorMode(QPrinter::ColorMode(colour));
    m_printer->setDuplex(QPrinter::DuplexMode(duplex));
    m_printer->setResolution(resolution);
    // A value the printer no longer offers leaves its default.
    for (size_t i = 0; i < options.size(); ++i) {
        // An option the printer no longer offers is cleared, leaving the printer's default.
        if (!SetOption(TPrinterOption(i), options[i]))
            m_options[i].clear();
    }
    return true;
}

void TPrinterSupport::SaveToStream(QIODevice &stream) const
{
    // The layout is the header, the four length-prefixed strings and the length-prefixed settings
    // block, which LoadFromStream reads back in the same order.
    stream.write(kStreamHeader);
    writeString(stream, m_printer->printerName());
    writeString(stream, GetDeviceName());
    writeString(stream, GetPrinterInfo().DriverName);
    writeString(stream, GetPortName());
    const QByteArray block = DeviceMode();
    writeInt(stream, qint32(block.size()));
    stream.write(block);
}

bool TPrinterSupport::LoadFromStream(QIODevice &stream)
{
    if (stream.read(kStreamHeader.size()) != kStreamHeader) {
        warn(QStringLiteral("Stream ist nicht richtig"));
        return false;
    }
    QByteArray name, device, driver, port, block;
    if (!readBytes(stream, name) || !readBytes(stream, device) || !readBytes(stream, driver) || !readBytes(stream, port) ||
        !readBytes(stream, block)) {
        warn(QStringLiteral("Stream ist nicht richtig"));
        return false;
    }
    // An empty block leaves the current settings unchanged and still counts as success.
    if (block.isEmpty())
        return true;
    const QString printer = QString::fromLocal8Bit(name);
    // The saved printer is gone, so the default printer is selected. When even that fails, the
    // current printer is reset. The result is false either way.
    if (!SelectPrinter(printer)) {
        warn(FormatText(QStringLiteral("Der gespeicherte Drucker \"%s\" wurde nicht gefunden. Der Standarddrucker wird geladen"),
                        printer));
        if (!SelectPrinter(DefaultPrinter()))
            ResetToDefaults();
        return false;
    }
    // The block was rejected before it changed anything, so the printer keeps the defaults
    // SelectPrinter just set.
    if (!SetDeviceMode(block)) {
        warn(FormatText(QStringLiteral("Die gespeicherte Druckereinstellung passt nicht zum Drucker: %s. Die "
                                       "Standardeinstellungen werden geladen."),
                        printer));
        return false;
    }
    return true;
}

void TPrinterSupport::warn(const QString &text) const
{
    // Without a Warn handler, warnings are dropped.
    if (Warn)
        Warn(text);
}
