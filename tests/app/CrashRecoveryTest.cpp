// The program is killed (SIGKILL) after an autosave of edits made through its widgets, and started
// again: the recovery prompt appears, "Wiederherstellen" brings back the edited album under its own
// name, and saving writes it there and removes the copy.
//
// The program under test runs in a child process: this test program started again with
// DZ_CRASH_ALBUM set, which runs the window, edits, waits for the copy, writes the album as JSON
// for comparison and then only waits to be killed.

#include "document/AlbumFile.h"
#include "document/AlbumJson.h"
#include "document/Recovery.h"
#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "ModalAnswers.h"
#include "pictures/BildManager.h"
#include "ProgramCopyMain.h"
#include "workspace/window/Autosave.h"
#include "workspace/window/MainActions.h"
#include "workspace/window/Mainform.h"
#include "workspace/window/StartUp.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

const char kAlbumVariable[] = "DZ_CRASH_ALBUM";
const char kJsonVariable[] = "DZ_CRASH_JSON";

QJsonObject albumJson(const TFBDocument &document)
{
    return AlbumToJson(document, TBildmanager::Instance());
}

QJsonObject readJson(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// The child: the program on the album, edited through its toolbar until a copy is written.
int runProgramUntilKilled(const QString &album, const QString &jsonPath)
{
    TMaster window;
    StartUp(window, {album}, 0);
    QToolBar *toolBar = window.Actions()->ToolBar;
    QTest::mouseClick(toolBar->widgetForAction(window.Actions()->tbText), Qt::LeftButton);
    QTest::mouseClick(toolBar->widgetForAction(window.Actions()->tbAusrichtung), Qt::LeftButton);
    QSignalSpy written(&window.Autosave(), &TAutosave::written);
    window.Autosave().SetInterval(100);
    if (!written.wait(30000))
        return 3;
    window.Autosave().SetInterval(0);
    QSaveFile json(jsonPath);
    json.open(QIODevice::WriteOnly);
    json.write(QJsonDocument(albumJson(window.Document())).toJson());
    if (!json.commit())
        return 4;
    fputs("READY\n", stdout);
    fflush(stdout);
    return QApplication::exec();
}

QString pictureFile(const QString &path, QColor colour)
{
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(colour);
    QPainter(&image).fillRect(0, 0, 160, 120, Qt::white);
    image.save(path, "JPEG");
    return path;
}

// The folder of the run (the parent's; the child is told its paths).
QString g_folder;

class CrashRecoveryTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return QDir(g_folder).filePath(name); }
};

} // namespace

TEST_F(CrashRecoveryTest, AKilledRunIsRecoveredFromItsAutosave)
{
    const QString album = path(QStringLiteral("Ferien.pmp"));
    {
        TFBDocument document;
        SetupDocument(document, 31, 8);
        auto *first = static_cast<TFBPictureElement *>(document.Pages.at(0)->Piclist.at(0));
        ASSERT_EQ(FillFramesFromFiles({pictureFile(path(QStringLiteral("a.jpg")), Qt::darkGreen),
                                       pictureFile(path(QStringLiteral("b.jpg")), Qt::darkBlue)},
                                      first),
                  2);
        SaveAlbum(document, album);
        TBildmanager::Instance().Clear();
    }
    const QByteArray original = [&] {
        QFile file(album);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kAlbumVariable), album);
    environment.insert(QString::fromLatin1(kJsonVariable), path(QStringLiteral("edited.json")));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(program.waitForStarted());
    while (!program.canReadLine() && program.state() == QProcess::Running)
        program.waitForReadyRead(60000);
    ASSERT_EQ(program.readLine(), QByteArray("READY\n")) << "exit code " << program.exitCode();

    // The running program's copy is not offered to a second copy of the program.
    EXPECT_TRUE(FindLeftCopies().empty());

    ::kill(pid_t(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished());
    ASSERT_EQ(program.exitStatus(), QProcess::CrashExit);
    const QJsonObject edited = readJson(path(QStringLiteral("edited.json")));
    // The edits reached the album: a text on the first page, which turned to landscape.
    const QJsonObject firstPage = edited[QStringLiteral("Pages")].toArray().at(0).toObject();
    EXPECT_EQ(firstPage[QStringLiteral("Elementlist")].toArray().size(), 1);
    EXPECT_EQ(firstPage[QStringLiteral("Seitenausrichtung")].toInt(), 1);

    // Started again.
    ModalAnswers answers;
    answers.add([](QWidget *modal) {
        EXPECT_EQ(modal->objectName(), QStringLiteral("RecoveryPrompt"));
        // The date as the German texts on show write it, whatever the system's locale.
        const QString question = static_cast<QMessageBox *>(modal)->text();
        EXPECT_TRUE(question.contains(QRegularExpression(QStringLiteral("vom \\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d\\."))))
            << qPrintable(question);
        for (QAbstractButton *button : modal->findChildren<QAbstractButton *>())
            if (button->text() == QStringLiteral("Wiederherstellen"))
                button->click();
    });
    TMaster window;
    StartUp(window, {}, 0);
    EXPECT_EQ(answers.seen(), QStringList{QStringLiteral("QMessageBox")});
    TFBDocument &document = window.Document();
    EXPECT_EQ(document.FileName, album);
    EXPECT_TRUE(document.Modified);
    EXPECT_EQ(albumJson(document), edited);
    QFile file(album);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), original);
    file.close();

    ASSERT_TRUE(window.SaveAlbum());
    EXPECT_FALSE(window.Autosave().Run().HasCopy());
    EXPECT_TRUE(FindLeftCopies().empty());
    TFBDocument saved;
    LoadAlbum(saved, album);
    EXPECT_EQ(albumJson(saved), edited);
}

int main(int argc, char **argv)
{
    // The copy inherits the test's folders: its autosave lands where the second start looks.
    return ProgramCopyTestMain(argc, argv, kAlbumVariable, g_folder, [](const QString &album) {
        return runProgramUntilKilled(album, qEnvironmentVariable(kJsonVariable));
    });
}
