/*
 * Tests printing the five-page album through a private CUPS scheduler, which stores each job it
 * receives as a job-*.pdf file with a matching .options file in a folder per queue. Each test
 * selects a queue (DZ_Photo or DZ_Raw), builds a TZereroduPrinter over the fixture's document,
 * calls PreparePrinter, sets the range and copies, and runs PrintJob with a status object. The
 * tests count a queue's jobs before and after printing to tell whether a job arrived. They then
 * check the newest job's page sizes, its rasterized pixels and its options text. SetUp selects
 * DZ_Photo and routes printer warnings into the test; TearDown unhooks them.
 */
#include "AlbumFixture.h"
#include "PrivateCups.h"

#include "localization/ZQRegistry.h"
#include "platform/Error.h"
#include "printing/PrintStatus.h"
#include "printing/PrinterSupport.h"
#include "printing/ZereroduPrinter.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QThread>

namespace {

// The jobs a queue of the private scheduler received, oldest first, once count have arrived (or
// after ten seconds, whatever arrived).
QStringList jobsOf(const QString &queue, int count)
{
    // The scheduler's folder is empty when main started no scheduler, so SetUp asserts on it
    // before any test reaches this point.
    const QDir folder(PrivateCupsFolder() + QStringLiteral("/jobs/") + queue);
    QElapsedTimer waited;
    waited.start();
    QStringList jobs;
    do {
        // Sorting by time, reversed, puts the oldest first, so the last entry is the newest job;
        // with count 0 the first listing already satisfies the loop and it returns at once.
        jobs = folder.entryList({QStringLiteral("job-*.pdf")}, QDir::Files, QDir::Time | QDir::Reversed);
        if (jobs.size() >= count)
            break;
        QThread::msleep(50);
    } while (!waited.hasExpired(10000));
    // Callers get full paths they can hand straight to the PDF helpers.
    for (QString &job : jobs)
        job = folder.filePath(job);
    return jobs;
}

QString optionsOf(const QString &job)
{
    // A job without an options file yields an empty string, so a contains check fails with a
    // message instead of the read throwing.
    QFile file(QString(job).replace(QLatin1String(".pdf"), QLatin1String(".options")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool isNear(QColor colour, QColor expected)
{
    // Sums the three channel distances against a bound of 30; for example (240, 10, 10) against
    // red is 15 + 10 + 10 = 35, so it does not count as near.
    return std::abs(colour.red() - expected.red()) + std::abs(colour.green() - expected.green()) +
               std::abs(colour.blue() - expected.blue()) <
           30;
}

// The first row, from the top at the sheet's middle column, that is the blue of page 5.
int firstBlueRow(const QImage &sheet)
{
    // Only the middle column is scanned, so a blue area that misses it is not found.
    for (int y = 0; y < sheet.height(); ++y) {
        const QColor c = sheet.pixelColor(sheet.width() / 2, y);
        if (c.blue() > 200 && c.red() < 60 && c.green() < 60)
            return y;
    }
    // -1 is the result when no row matches, which fails the EXPECT_NEAR checks that use it.
    return -1;
}

// Reports cancellation as soon as ShowProgress has reported one finished sheet, so PrintJob stops
// after the first sheet and returns 1.
class CancelAfterFirstSheet : public TSilentPrintStatus
{
public:
    void ShowProgress(int done, int) override { m_done = done; }
    bool Cancelled() override { return m_done >= 1; }

private:
    int m_done = 0;
};

// Keeps every ShowStatus text in call order, so the announcements of the sheets can be compared as
// a list.
class RecordedStatus : public TSilentPrintStatus
{
public:
    void ShowStatus(const QString &text) override { texts << text; }
    QStringList texts;
};

class AlbumPrinterTest : public AlbumFixture
{
protected:
    void SetUp() override
    {
        AlbumFixture::SetUp();
        ASSERT_FALSE(PrivateCupsFolder().isEmpty());
        ASSERT_TRUE(PrinterSupport().SelectPrinter(QStringLiteral("DZ_Photo")));
        // The lambda captures this, so TearDown must clear the hook before the test object goes
        // away.
        PrinterSupport().Warn = [this](const QString &text) { warnings << text; };
    }
    void TearDown() override
    {
        PrinterSupport().Warn = nullptr;
        AlbumFixture::TearDown();
    }

    // Prints the whole album on the queue (without remembered settings, with the printer's
    // options given) and returns its job.
    QString print(const QString &queue, float shift = -1.2f,
                  const std::vector<std::pair<TPrinterOption, QString>> &options = {})
    {
        // PreparePrinter runs after the queue is selected, and the options are set after it, so
        // the given values are the ones the job uses.
        EXPECT_TRUE(PrinterSupport().SelectPrinter(queue));
        TZereroduPrinter printer(doc);
        printer.PreparePrinter(false);
        for (const auto &[option, value] : options)
            EXPECT_TRUE(PrinterSupport().SetOption(option, value)) << qPrintable(value);
        printer.Shift = shift;
        printer.Range = TPrintRange::All(doc);
        printer.SetCopies(1);
        TSilentPrintStatus status;
        // The job count is taken before printing; waiting for before + 1 then returns as soon as
        // the new job lands, or after ten seconds with what is there.
        const int before = jobsOf(queue, 0).size();
        printer.PrintJob(status);
        const QStringList jobs = jobsOf(queue, before + 1);
        // An empty string means no job arrived, which the callers assert on.
        return jobs.size() > before ? jobs.last() : QString();
    }

    QStringList warnings;
};

// The book's coloured page makes the job borderless: the printer's borderless A4 takes the
// sheets, and the fold moves with the shift.
TEST_F(AlbumPrinterTest, FoldedSheetsGoBorderlessWithTheShiftAndTheLastOddPageAlone)
{
    const QString job = print(QStringLiteral("DZ_Photo"));
    ASSERT_FALSE(job.isEmpty());
    EXPECT_TRUE(doc.PrintBorderless);
    // PrintSetting is expected to change from the book's normal setting to 5 once the job turns
    // borderless.
    EXPECT_EQ(doc.PrintSetting, 5) << "the normal book setting becomes the borderless one";
    EXPECT_TRUE(optionsOf(job).contains(QStringLiteral("media=A4.Borderless"))) << qPrintable(optionsOf(job));
    EXPECT_EQ(pdfPageSizes(job), QList<QSize>(3, QSize(210, 297)));

    const QImage first = pdfPage(job, 1, 30);
    // At 30 dpi the point three quarters down the sheet lies on the lower half, where the first
    // page of a pair goes.
    EXPECT_TRUE(isNear(first.pixelColor(first.width() / 2, first.height() * 3 / 4), Qt::red)) << "page 1 on the lower half";
    // At 100 dpi the fold lies (148.5 + shift) mm below the top edge: 580 pixels for -1.2 mm.
    const int atDefault = firstBlueRow(pdfPage(job, 3, 100));
    EXPECT_NEAR(atDefault, 580, 2);
    // A shift of 3.0 mm against -1.2 mm moves the fold by 4.2 mm, and 4.2 / 25.4 × 100 ≈ 16.5
    // pixels, hence 17 ± 2.
    const int moved = firstBlueRow(pdfPage(print(QStringLiteral("DZ_Photo"), 3.0f), 3, 100));
    EXPECT_NEAR(moved - atDefault, 17, 2) << "4.2 mm further down";
    const QImage last = pdfPage(job, 3, 30);
    // A quarter down the third sheet is the upper half, which stays white because page 5 has no
    // partner.
    EXPECT_TRUE(isNear(last.pixelColor(last.width() / 2, last.height() / 4), Qt::white))
        << "the last odd page has the sheet to itself";
}

TEST_F(AlbumPrinterTest, EachSheetIsAnnouncedWithThePagesOnIt)
{
    ASSERT_TRUE(PrinterSupport().SelectPrinter(QStringLiteral("DZ_Raw")));
    TZereroduPrinter printer(doc);
    printer.PreparePrinter(false);
    printer.Range = TPrintRange::All(doc);
    printer.SetCopies(1);
    RecordedStatus status;
    // Five pages two to a sheet give 3 sheets. The first status text comes before the sheets, so
    // mid(1) compares only the per-sheet announcements.
    EXPECT_EQ(printer.PrintJob(status), 3);
    EXPECT_EQ(status.texts.mid(1), QStringList({QStringLiteral("Drucke Seite 1 - 2"), QStringLiteral("Drucke Seite 3 - 4"),
                                                QStringLiteral("Drucke Seite 5")}));
}

TEST_F(AlbumPrinterTest, ARangeOfEmptyPagesSendsNothingAndSaysSo)
{
    // DocType 0 with no paper size prints a page a sheet on paper of the page's own size.
    doc.DocType = 0;
    doc.PrintPaperSize = 0;
    doc.PrintPaperWidth = doc.PrintPaperHeight = 0;
    emptyPage(1);
    ASSERT_TRUE(PrinterSupport().SelectPrinter(QStringLiteral("DZ_Raw")));
    TZereroduPrinter printer(doc);
    printer.PreparePrinter(false);
    // The range holds only the page emptied above, so PrintJob must throw before any job is sent.
    printer.Range = TPrintRange::Pages(doc, 2, 2);
    printer.SetCopies(1);
    const int before = jobsOf(QStringLiteral("DZ_Raw"), 0).size();
    TSilentPrintStatus status;
    try {
        printer.PrintJob(status);
        ADD_FAILURE() << "a job of nothing was sent";
    } catch (const EError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Es sind keine Elemente zum Drucken vorhanden."));
    }
    // Half a second gives a wrongly sent job time to reach the folder before the count is checked.
    QThread::msleep(500); // a job sent anyway would be here by now
    EXPECT_EQ(jobsOf(QStringLiteral("DZ_Raw"), 0).size(), before);
}

TEST_F(AlbumPrinterTest, TheHintNamesPaperAndPaperTypeNotTheirKeys)
{
    // The hint is built from the document alone; nothing is printed here.
    const QString hint = TZereroduPrinter(doc).HintText();
    EXPECT_TRUE(hint.contains(QStringLiteral("- Papierformat: DIN A4\n"))) << qPrintable(hint);
    EXPECT_TRUE(hint.contains(QStringLiteral("- Papierart: Fotopapier glänzend\n"))) << qPrintable(hint);
}

TEST_F(AlbumPrinterTest, ThePrintersOptionsGoWithTheJob)
{
    const QString job = print(QStringLiteral("DZ_Photo"), -1.2f,
                              {{TPrinterOption::MediaType, QStringLiteral("photo-glossy")},
                               {TPrinterOption::Quality, QStringLiteral("5")},
                               {TPrinterOption::MediaSource, QStringLiteral("photo")}});
    ASSERT_FALSE(job.isEmpty());
    const QString options = optionsOf(job);
    for (const char *sent : {"media-type=photo-glossy", "print-quality=5", "media-source=photo"})
        EXPECT_TRUE(options.contains(QLatin1String(sent))) << sent << " in " << qPrintable(options);
    // Left at the printer's defaults, none of them is sent.
    const QString plain = optionsOf(print(QStringLiteral("DZ_Photo")));
    for (const char *name : {"media-type=", "print-quality=", "media-source="})
        EXPECT_FALSE(plain.contains(QLatin1String(name))) << name << " in " << qPrintable(plain);
}

// from and to go to TPrintRange::Pages, emptyFrom to emptyPagesFrom, and sheets is the expected
// number of sheets and PDF pages.
struct RangeCase {
    int from, to, emptyFrom;
    int sheets;
};

TEST_F(AlbumPrinterTest, SinglePagesFollowTheRangeAndSkipEmptyPages)
{
    // A page a sheet, on paper of the page's size.
    doc.DocType = 0;
    doc.PrintPaperSize = 0;
    doc.PrintPaperWidth = doc.PrintPaperHeight = 0;
    // The cases run in order on the same document and emptying cannot be undone, so each case
    // empties no fewer pages than the one before; {1, 99, 3, 3} keeps the three pages before index
    // 3 and prints three sheets.
    const RangeCase cases[] = {
        {0, 99, 5, 5}, // the whole album whatever the numbers
        {2, 3, 5, 2},
        {1, 99, 3, 3}, // trailing empty pages are not printed
    };
    for (const RangeCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << "-" << c.to << ", empty from " << c.emptyFrom);
        emptyPagesFrom(c.emptyFrom);
        ASSERT_TRUE(PrinterSupport().SelectPrinter(QStringLiteral("DZ_Raw")));
        TZereroduPrinter printer(doc);
        printer.PreparePrinter(false);
        printer.Range = TPrintRange::Pages(doc, c.from, c.to);
        printer.SetCopies(1);
        TSilentPrintStatus status;
        const int before = jobsOf(QStringLiteral("DZ_Raw"), 0).size();
        EXPECT_EQ(printer.PrintJob(status), c.sheets);
        const QStringList jobs = jobsOf(QStringLiteral("DZ_Raw"), before + 1);
        ASSERT_EQ(jobs.size(), before + 1);
        // pdfPageSizes rounds to whole millimetres, so 148.5 mm shows as 149.
        EXPECT_EQ(pdfPageSizes(jobs.last()), QList<QSize>(c.sheets, QSize(149, 210))) << "148.5 × 210 mm, the page's own size";
    }
}

TEST_F(AlbumPrinterTest, CopiesAndColourGoToThePrinterAndACancelledJobNeverArrives)
{
    ASSERT_TRUE(PrinterSupport().SelectPrinter(QStringLiteral("DZ_Raw")));
    TZereroduPrinter printer(doc);
    printer.PreparePrinter(false);
    printer.Range = TPrintRange::All(doc);
    printer.SetCopies(3);
    EXPECT_EQ(printer.Range.Repeats, 1) << "the queue makes up to 9999 copies itself";
    const int before = jobsOf(QStringLiteral("DZ_Raw"), 0).size();
    CancelAfterFirstSheet cancel;
    // The cancelled run sends nothing and reports one sheet; the same printer object then prints
    // the whole job of three sheets.
    EXPECT_EQ(printer.PrintJob(cancel), 1);
    TSilentPrintStatus status;
    EXPECT_EQ(printer.PrintJob(status), 3);
    const QStringList jobs = jobsOf(QStringLiteral("DZ_Raw"), before + 1);
    QThread::msleep(500); // a cancelled job that was sent anyway would be here by now
    // Exactly one new job must be present after the wait, which shows the cancelled run sent
    // nothing.
    ASSERT_EQ(jobsOf(QStringLiteral("DZ_Raw"), before + 1).size(), before + 1);
    EXPECT_TRUE(optionsOf(jobs.last()).startsWith(QStringLiteral("copies=3")));
    EXPECT_EQ(pdfPageSizes(jobs.last()).size(), 3);
    // The raw queue declares no colour; the photos still go out in colour.
    const QString images = programOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), jobs.last()});
    // pdfimages -list names each image's colour space in its own column, so " rgb " and " gray "
    // match that column.
    EXPECT_TRUE(images.contains(QStringLiteral(" rgb "))) << qPrintable(images);
    EXPECT_FALSE(images.contains(QStringLiteral(" gray "))) << qPrintable(images);
}

TEST_F(AlbumPrinterTest, RememberedSettingsComeBackForTheAlbumsKind)
{
    ASSERT_TRUE(PrinterSupport().SelectPrinter(QStringLiteral("DZ_Raw")));
    TZereroduPrinter first(doc);
    first.PreparePrinter(false);
    first.Shift = -0.4f;
    // Stores the settings under the key derived from the album's kind.
    first.RememberSettings();
    const QString key = first.SettingsKey();
    EXPECT_EQ(key, QStringLiteral("Druckeinstellung\\PhotoBook85Randlos"));

    ASSERT_TRUE(PrinterSupport().SelectPrinter(QStringLiteral("DZ_Photo")));
    TZereroduPrinter second(doc);
    // Unlike the other tests, PreparePrinter is called without false here, and it brings back
    // DZ_Raw and the shift even though DZ_Photo is selected.
    second.PreparePrinter();
    EXPECT_EQ(PrinterSupport().Printer().printerName(), QStringLiteral("DZ_Raw"));
    EXPECT_FLOAT_EQ(second.Shift, -0.4f);

    // A damaged block leaves the driver defaults and the printer still prints.
    Settings().WriteBinaryData(key, QStringLiteral("DeviceMode"), "\x01\x02\x03", 3);
    TZereroduPrinter third(doc);
    third.PreparePrinter();
    EXPECT_EQ(PrinterSupport().Printer().printerName(), QStringLiteral("DZ_Raw"));
    // Clears the remembered printer name this test stored.
    Settings().DeleteValue(key, QStringLiteral("Drucker"));
}

// A double-sided album goes out a page a side where the printer turns sheets over itself.
TEST_F(AlbumPrinterTest, DoubleSidedAlbumsNeedAPrinterWithDuplex)
{
    // DocType 2 is the double-sided kind: one page per side, five PDF pages, and a sides option in
    // the job.
    doc.DocType = 2;
    const QString job = print(QStringLiteral("DZ_Photo"));
    ASSERT_FALSE(job.isEmpty());
    EXPECT_TRUE(optionsOf(job).contains(QStringLiteral("sides=two-sided-long-edge"))) << qPrintable(optionsOf(job));
    EXPECT_EQ(pdfPageSizes(job).size(), 5);

    ASSERT_TRUE(PrinterSupport().SelectPrinter(QStringLiteral("DZ_Raw")));
    TZereroduPrinter printer(doc);
    printer.PreparePrinter(false);
    printer.Range = TPrintRange::All(doc);
    TSilentPrintStatus status;
    try {
        // The raw queue offers no duplex, so PrintJob throws instead of sending a job.
        printer.PrintJob(status);
        ADD_FAILURE() << "the raw queue has no duplex";
    } catch (const EError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Beidseitiges Drucken ist noch nicht implementiert"));
    }
}

TEST_F(AlbumPrinterTest, APrinterThatIsGoneFailsTheJobAndLeavesTheAlbumAlone)
{
    ASSERT_TRUE(PrinterSupport().SelectPrinter(QStringLiteral("DZ_Raw")));
    TZereroduPrinter printer(doc);
    printer.PreparePrinter(false);
    printer.Range = TPrintRange::All(doc);
    // lpadmin talks to the private scheduler through its socket; the queue is removed only after
    // PreparePrinter, so PrintJob meets a printer that has gone.
    const QString lpadmin = QStringLiteral("CUPS_SERVER=%1/cups.sock lpadmin ").arg(PrivateCupsFolder());
    ASSERT_EQ(std::system(qPrintable(lpadmin + QStringLiteral("-x DZ_Raw"))), 0);
    TSilentPrintStatus status;
    EXPECT_THROW(printer.PrintJob(status), EError);
    EXPECT_EQ(doc.Pages.count(), 5);
    EXPECT_TRUE(doc.Pages.at(0)->HasContent());
    // Restores DZ_Raw with the same job folder and raw model so the tests after this one still
    // find the queue; the result is ignored.
    std::system(qPrintable(lpadmin + QStringLiteral("-p DZ_Raw -E -v dzjobs:%1/jobs/DZ_Raw -m raw 2>/dev/null")
                                         .arg(PrivateCupsFolder())));
}

// The document goes to CUPS as it is written: one that fails part-way takes its job with it, so
// does one cancelled after it went, and the next job arrives whole.
TEST_F(AlbumPrinterTest, AJobWhoseDocumentFailsPartWayNeverArrives)
{
    TPrinterSupport &support = PrinterSupport();
    ASSERT_TRUE(support.SelectPrinter(QStringLiteral("DZ_Raw")));
    // Writes a complete one-page PDF into the given device and reports success by returning true.
    const auto drawPage = [&support](QIODevice &job) {
        const std::unique_ptr<QPdfWriter> writer = support.PdfWriter(job);
        QPainter painter(writer.get());
        painter.drawText(QPointF(100, 100), QStringLiteral("Probe"));
        return true;
    };
    const int before = jobsOf(QStringLiteral("DZ_Raw"), 0).size();
    try {
        support.RunJob(QStringLiteral("Halb"), [&](QIODevice &job) {
            QBuffer pdf;
            pdf.open(QIODevice::WriteOnly);
            drawPage(pdf);
            // Only the first half of a complete PDF reaches the job before the callback throws.
            job.write(pdf.data().left(pdf.size() / 2));
            throw EError(QStringLiteral("kaputt"));
            return true;
        });
        ADD_FAILURE() << "the failure reaches the caller";
    } catch (const EError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("kaputt"));
    }
    // A cancel after the whole document went: the job is taken back all the same.
    support.RunJob(QStringLiteral("Abgebrochen"), [&](QIODevice &job) { return !drawPage(job); });
    support.RunJob(QStringLiteral("Ganz"), drawPage);
    const QStringList jobs = jobsOf(QStringLiteral("DZ_Raw"), before + 1);
    QThread::msleep(500); // the half job or the cancelled one, had it been printed, would be here by now
    // Of the three runs only the last may appear, so exactly one new job must be there, holding
    // one page.
    ASSERT_EQ(jobsOf(QStringLiteral("DZ_Raw"), before + 1).size(), before + 1);
    EXPECT_EQ(pdfPageSizes(jobs.last()).size(), 1);
}

} // namespace
