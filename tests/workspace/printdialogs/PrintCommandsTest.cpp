/*
 * Tests of the main window's print and PDF export commands and of the dialogs around them: the
 * check before export, the print status window, the fold position, the print range and the
 * calibration. Fixture tests show a fresh main window and queue answers with ModalAnswers before
 * they trigger a command. The answers are used for the modal windows in the order those windows
 * open, and afterwards the tests check that all answers were used and which dialog classes
 * appeared. The command runs inside trigger(), so its answers must be queued before it. Plain
 * tests build one dialog on its own and drive its fields, buttons and labels directly.
 */
#include "ModalAnswers.h"

#include "document/AlbumFile.h"
#include "document/Preflight.h"
#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "pictures/BildManager.h"
#include "workspace/printdialogs/DruckAbbrechen.h"
#include "workspace/printdialogs/DruckDlg.h"
#include "workspace/printdialogs/DruckpositionKnick.h"
#include "workspace/printdialogs/Kalibrierung.h"
#include "workspace/printdialogs/Pruefung.h"
#include "workspace/pageview/ZereroduMainview.h"
#include "workspace/window/MainActions.h"
#include "workspace/window/Mainform.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QTest>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets its own shown main window, a temporary folder and an empty answer queue.
class PrintCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Shown, so that checks of visibility and of the enabled state see the window as a user
        // would.
        window = std::make_unique<TMaster>();
        window->show();
    }
    void TearDown() override
    {
        // The window goes first and then the shared picture manager is emptied, so no picture
        // registered in one test is still there in the next.
        window.reset();
        TBildmanager::Instance().Clear();
    }

    QTemporaryDir dir;
    std::unique_ptr<TMaster> window;
    ModalAnswers answers;
};

// The check's dialog, answered by going on: the start document has an empty frame.
void continueAnyway(QWidget *modal)
{
    // A failed assertion here marks the test failed but returns only from this helper.
    auto *dialog = qobject_cast<TDlgPruefung *>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->ContinueButton()->click();
}

TEST_F(PrintCommandsTest, ExportWritesEveryPageOfTheAlbumIntoTheChosenPdf)
{
    const QString pdf = dir.filePath(QStringLiteral("album.pdf"));
    // Two modal windows come in this order: the check, which is passed, then the file dialog,
    // which is answered with the path.
    answers.add(continueAnyway);
    answers.add(chooseFile(pdf));
    window->Actions()->mnuAlsPdfExportieren->trigger();
    EXPECT_TRUE(answers.allUsed());
    QProcess info;
    // The external pdfinfo tool reads the written file; its "Pages:" line must give the album's
    // page count, so a missing or doubled page fails.
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished());
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QRegularExpression(QStringLiteral("Pages: +%1\\n").arg(window->Document().Pages.count()))));
    // Enabled again after the export, which shows the status window has gone.
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(PrintCommandsTest, TheCheckBeforeExportShowsAClickedFindingAndCancelStops)
{
    const QString album = dir.filePath(QStringLiteral("book.pmp"));
    {
        // A book album is built, saved into the temporary folder and opened in the window, so the
        // check runs on a document with several findings.
        TFBDocument book;
        SetupDocument(book, 31, 6);
        SaveAlbum(book, album);
    }
    window->OpenAlbum(album);
    const QList<TPreflightFinding> findings = PreflightAlbum(window->Document());
    // At least two findings, so the first and the last are different entries, and the first must
    // be the empty frame whose text is checked below.
    ASSERT_GE(findings.size(), 2);
    ASSERT_EQ(findings.first().Kind, TPreflightKind::EmptyFrame);
    const TPreflightFinding last = findings.last();
    const int spread = window->Document().SpreadOfPage(last.Page);
    // The last finding lies on a spread other than the one shown, so a change of the view can only
    // come from the click.
    ASSERT_NE(spread, window->ViewIndex());
    auto *pageView = window->findChild<TFBMainView *>();
    ASSERT_NE(pageView, nullptr);

    answers.add([&](QWidget *modal) {
        auto *dialog = qobject_cast<TDlgPruefung *>(modal);
        ASSERT_NE(dialog, nullptr);
        QListWidget *list = dialog->FindingList();
        ASSERT_EQ(list->count(), findings.size());
        // The list counts pages from 1 while Page counts from 0: a finding on Page 0 reads "Seite
        // 1".
        EXPECT_EQ(list->item(0)->text(),
                  QStringLiteral("Seite %1: Ein Bildrahmen ist leer.").arg(findings.first().Page + 1));
        QListWidgetItem *item = list->item(list->count() - 1);
        // Scrolled first, so the centre of the item's rectangle lies inside the viewport that the
        // click is sent to.
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        EXPECT_EQ(window->ViewIndex(), spread);
        EXPECT_EQ(pageView->FocusedElement(), last.Element);
        // Cancel ends the export before any file is asked for.
        dialog->CancelButton()->click();
    });
    window->Actions()->mnuAlsPdfExportieren->trigger();
    EXPECT_TRUE(answers.allUsed());
    EXPECT_EQ(answers.seen(), QStringList{QStringLiteral("TDlgPruefung")}) << "no file is asked for";
}

TEST_F(PrintCommandsTest, StatusWindowDisablesTheMainWindowUntilItGoesAndItsButtonCancels)
{
    {
        // The status window lives only in this block, and its destruction at the block's end must
        // enable the main window again.
        TDlgDruckAbbrechen status(window.get());
        EXPECT_FALSE(status.Cancelled());
        // Cancelled stays false until the button is pressed; while a status shows, the main window
        // is disabled.
        status.ShowStatus(QStringLiteral("Drucke Seite 1 von 3"));
        EXPECT_TRUE(status.isVisible());
        EXPECT_FALSE(window->isEnabled());
        status.CancelButton()->click();
        EXPECT_TRUE(status.Cancelled());
    }
    EXPECT_TRUE(window->isEnabled());
}

} // namespace

namespace {

TEST(FoldPositionTest, TheLabelSaysHowFarTheFoldMovesFromTheUsualPlace)
{
    // The German locale gives the comma in the expected texts; the C locale is set back at the end
    // so later tests format with points.
    QLocale::setDefault(QLocale(QLocale::German));
    TDruckpositionKnickDlg dialog;
    const struct {
        float shift;
        const char *text;
    } cases[] = {{-1.2f, "0,0 mm"}, {-1.0f, "0,2 mm nach links"}, {-1.5f, "0,3 mm nach rechts"}};
    for (const auto &c : cases) {
        dialog.SetShift(c.shift);
        EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("lblVerschiebung"))->text(), QString::fromUtf8(c.text));
    }
    dialog.SetShift(-1.2f);
    // Each left click adds 0.1, taking -1.2 to -1.1; three right clicks take off 0.3, to -1.4,
    // which is 0.2 to the right of -1.2.
    dialog.findChild<QPushButton *>(QStringLiteral("BtnNachLinks"))->click();
    EXPECT_NEAR(dialog.Shift(), -1.1f, 1e-5);
    for (int i = 0; i < 3; ++i)
        dialog.findChild<QPushButton *>(QStringLiteral("BtnNachRechts"))->click();
    EXPECT_NEAR(dialog.Shift(), -1.4f, 1e-5);
    EXPECT_EQ(dialog.DeviationText(), QStringLiteral("0,2 mm nach rechts"));
    QLocale::setDefault(QLocale::c());
}

TEST(PrintDialogTest, TypingAPageChoosesTheRangeAndAnEmptyEndTakesTheOther)
{
    TZQDruckDlg dialog;
    // Set up this way, the dialog starts with all pages ending at 5, and the hint group and the
    // print-position frame are hidden. isVisibleTo is used because the dialog itself is never
    // shown.
    dialog.Setup(QString(), 5, -1.2f, QString(), false);
    EXPECT_TRUE(dialog.AllPages());
    EXPECT_FALSE(dialog.gbInfo->isVisibleTo(&dialog)) << "no hint, no hint group";
    EXPECT_FALSE(dialog.frDruckposition->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.ToPage(), 5);
    // The typed 3 follows the 5 already in the end field, so the end reads 53 and the range is no
    // longer all pages; the emptied start field then takes that 53 once its editing finishes.
    QTest::keyClicks(dialog.edBis, QStringLiteral("3"));
    EXPECT_FALSE(dialog.AllPages());
    dialog.edVon->clear();
    emit dialog.edVon->editingFinished();
    EXPECT_EQ(dialog.FromPage(), 53);
}

TEST_F(PrintCommandsTest, PrintingAnAlbumWithoutContentOnlySaysSo)
{
    // The start document has nothing to print, so this message box is the only modal window and no
    // print dialog follows it.
    answers.add([](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Es sind keine Elemente zum Drucken vorhanden."));
        box->accept();
    });
    window->Actions()->mnuDrucken->trigger();
    EXPECT_TRUE(answers.allUsed());
    EXPECT_EQ(answers.seen(), QStringList{QStringLiteral("QMessageBox")});
}

} // namespace

namespace {

TEST(CalibrationDialogTest, StartsAtTheFirstPanelAndFinishesOnlyWithTheNumberOfABar)
{
    TKalibrierung dialog;
    dialog.show();
    // The dialog opens on the first of its three panels, with normal printing disabled.
    EXPECT_TRUE(dialog.panDisplay1->isVisible());
    EXPECT_FALSE(dialog.panDisplay2->isVisible());
    EXPECT_FALSE(dialog.panDisplay3->isVisible());
    EXPECT_FALSE(dialog.BtnDruckenNormal->isEnabled());
    const struct {
        const char *text;
        bool done;
    } cases[] = {{"1", true}, {"50", true}, {"0", false}, {"51", false}, {"1,5", false}, {"", false}};
    for (const auto &c : cases) {
        dialog.edKalibrierung->setText(QString::fromUtf8(c.text));
        // isEnabledTo stops at the third panel, so the finish button's own state is judged
        // although that panel is hidden.
        EXPECT_EQ(dialog.BtnFertig->isEnabledTo(dialog.panDisplay3), c.done) << c.text;
    }
    dialog.edKalibrierung->setText(QStringLiteral("13"));
    EXPECT_NEAR(dialog.Offset(), 1.2f, 1e-5);
}

// The printer settings are the printer's properties as the print dialog shows them, not a page
// set-up of margins and pages per sheet that the job would ignore.
TEST(CalibrationDialogTest, PrinterSettingsAreThePrintersProperties)
{
    TKalibrierung dialog;
    dialog.show();
    ModalAnswers answers;
    // The properties dialog is rejected at once, so no printer setting changes, and seen() reports
    // its class.
    answers.add([](QWidget *modal) { qobject_cast<QDialog *>(modal)->reject(); });
    dialog.BtnDruckerEinstellungNormal->click();
    EXPECT_EQ(answers.seen(), QStringList{QStringLiteral("TDruckerEigenschaftenDlg")});
}

} // namespace
