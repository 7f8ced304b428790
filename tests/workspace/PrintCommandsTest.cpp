/*
 * Drives the main window's print commands as a user would. The PDF export's file dialog is
 * answered through ModalAnswers and the written file's page count is read back with pdfinfo. The
 * print status window is checked for disabling the main window and for cancelling.
 */
#include "ModalAnswers.h"

#include "document/ZereroduDocument.h"
#include "pictures/BildManager.h"
#include "workspace/DruckAbbrechen.h"
#include "workspace/MainActions.h"
#include "workspace/Mainform.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Unlike chooseFile this keeps the dialog's selection. If the modal is no file dialog, the
// assertion leaves the lambda without accepting, and ModalAnswers rejects it as stuck after five
// seconds.
ModalAnswers::Answer typeFileName(const QString &path)
{
    return [path](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
        static_cast<QDialog *>(dialog)->accept();
    };
}

class PrintCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<TMaster>();
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        TBildmanager::Instance().Clear();
    }

    QTemporaryDir dir;
    std::unique_ptr<TMaster> window;
    ModalAnswers answers;
};

TEST_F(PrintCommandsTest, ExportWritesEveryPageOfTheAlbumIntoTheChosenPdf)
{
    const QString pdf = dir.filePath(QStringLiteral("album.pdf"));
    answers.add(typeFileName(pdf));
    window->Actions()->mnuAlsPdfExportieren->trigger();
    // The dialog is answered from ModalAnswers' timer while its own event loop runs; allUsed shows
    // it really came up.
    EXPECT_TRUE(answers.allUsed());
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished());
    // Only spaces may stand between "Pages:" and the count, so 2 pages cannot match a line reading
    // 12.
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QRegularExpression(QStringLiteral("Pages: +%1\\n").arg(window->Document().Pages.count()))));
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(PrintCommandsTest, StatusWindowDisablesTheMainWindowUntilItGoesAndItsButtonCancels)
{
    {
        TDlgDruckAbbrechen status(window.get());
        EXPECT_FALSE(status.Cancelled());
        status.ShowStatus(QStringLiteral("Drucke Seite 1 von 3"));
        EXPECT_TRUE(status.isVisible());
        EXPECT_FALSE(window->isEnabled());
        status.CancelButton()->click();
        EXPECT_TRUE(status.Cancelled());
    }
    EXPECT_TRUE(window->isEnabled());
}

} // namespace
