// The print dialog against a private CUPS scheduler with two queues of different papers (see
// tests/printing/data/private-cups): choosing another printer prepares it for the album.

#include "TestRun.h"

#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "printing/PrinterSupport.h"
#include "printing/ZereroduPrinter.h"
#include "workspace/printdialogs/DruckDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Folder of the private CUPS scheduler, set in main before any test runs and handed to every start
// and stop command of the script.
QString g_cupsFolder;

// Runs the private CUPS script with a command and the scheduler folder, discarding its output, and
// returns the status std::system gives, which main takes as success only when it is zero.
int privateCups(const char *command)
{
    // DZ_PRIVATE_CUPS is a string literal, so the space after it is joined at compile time and
    // separates the script from its command.
    const QByteArray line =
        QByteArray(DZ_PRIVATE_CUPS " ") + command + ' ' + g_cupsFolder.toLocal8Bit() + " >/dev/null";
    return std::system(line.constData());
}

// Hint the dialog's info field shows while the chosen printer offers no borderless paper; the
// checks look for it as a substring of the whole info text.
const QString kNoBorderless = QStringLiteral("Der Drucker bietet kein randloses Papier an");

// A borderless A5 book, printed two pages to an A4 sheet.
TEST(PrintDialogPrinters, AnotherPrinterGetsTheAlbumsPaperAndItsHint)
{
    TFBDocument doc;
    SetupDocument(doc, 31, 4);
    doc.PrintBorderless = true;
    // The album printer starts on the raw queue, so the dialog opens with the no-borderless hint
    // that the later choices must take away and bring back.
    ASSERT_TRUE(PrinterSupport().SelectPrinter(QStringLiteral("DZ_Raw")));
    TZereroduPrinter printer(doc);
    printer.PreparePrinter(false);
    TZQDruckDlg dialog;
    dialog.Setup(printer.HintText(), 4, printer.Shift, printer.SettingsKey(), true);
    // With the album printer attached, choosing another printer in the combo box prepares that
    // printer for the album.
    dialog.SetAlbumPrinter(&printer);
    ASSERT_TRUE(dialog.meInfo->toPlainText().contains(kNoBorderless)) << "the raw queue has no borderless paper";

    const struct {
        const char *printer;
        const char *paper;
        bool borderless;
    } choices[] = {{"DZ_Photo", "A4.Borderless", true}, {"DZ_Raw", "A4", false}, {"DZ_Photo", "A4.Borderless", true}};
    for (const auto &choice : choices) {
        SCOPED_TRACE(choice.printer);
        dialog.cbDrucker->setCurrentText(QLatin1String(choice.printer));
        // Setting the text emits no textActivated, so the signal is emitted by hand to imitate a
        // user's choice, which is what the dialog reacts to.
        emit dialog.cbDrucker->textActivated(QLatin1String(choice.printer));
        const QPrinter &current = PrinterSupport().Printer();
        EXPECT_EQ(current.printerName(), QLatin1String(choice.printer));
        // Both queues must give an A4 sheet of 210 by 297 mm; the paper key is checked only for
        // the borderless queue.
        EXPECT_EQ(current.pageLayout().pageSize().size(QPageSize::Millimeter).toSize(), QSize(210, 297));
        if (choice.borderless) {
            EXPECT_EQ(current.pageLayout().pageSize().key(), QLatin1String(choice.paper));
        }
        EXPECT_EQ(dialog.meInfo->toPlainText().contains(kNoBorderless), !choice.borderless)
            << qPrintable(dialog.meInfo->toPlainText());
    }
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    KeepTestRunToItself(home);
    // A short path: the scheduler's socket name must fit a Unix socket address.
    QTemporaryDir cups(QStringLiteral("/tmp/dzcups-XXXXXX"));
    // The temporary folder is destroyed only when main returns, after the scheduler has been
    // stopped.
    g_cupsFolder = cups.path();
    if (privateCups("start") != 0) {
        std::fprintf(stderr, "the private CUPS scheduler did not start\n");
        return 1;
    }
    // Points every CUPS client in this process at the private scheduler's socket before the
    // application and the tests start.
    qputenv("CUPS_SERVER", (g_cupsFolder + QStringLiteral("/cups.sock")).toLocal8Bit());
    int result = 0;
    {
        // The application lives in its own block so it is destroyed before the scheduler is
        // stopped.
        QApplication app(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    // The scheduler is stopped whatever the tests gave, and its status is not checked.
    privateCups("stop");
    return result;
}
