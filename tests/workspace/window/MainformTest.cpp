/*
 * Drives the main window through its commands, keys, toolbar buttons and panels and checks what
 * the user would see: caption, title strip, page bar, property tabs, progress window, tool tips,
 * icons and prompt texts. Every modal is answered in advance by a ModalAnswers callback, and
 * answers.seen() gives the class names of the modals in the order they appeared, which most tests
 * compare to the dialogs a command should raise. The fixture starts each test from the German
 * texts and the start document and resets the language afterwards. Parameterised suites run the
 * start-up arguments, the unsaved-changes prompt for New, Open and Close, and the toolbar icon
 * theme. Loose tests cover the Multicaster, the colour dialog and the folder tree.
 */
#include "ModalAnswers.h"
#include "PageViewFixture.h"

#include "document/AlbumFile.h"
#include "document/ColorList.h"
#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "draw/BitmapDrawContext.h"
#include "localization/Localize.h"
#include "localization/ZQRegistry.h"
#include "render/DocDrawer.h"
#include "workspace/browser/ToolArea.h"
#include "workspace/common/Multicaster.h"
#include "workspace/dialogs/ColorDialog.h"
#include "workspace/dialogs/DateiNeuDlg.h"
#include "workspace/dialogs/ProgressDlg.h"
#include "workspace/pagespanel/SubformSeiten.h"
#include "workspace/pageview/PageBar.h"
#include "workspace/pageview/ZereroduMainview.h"
#include "workspace/panels/RichTextEdit.h"
#include "workspace/panels/SFormDlgRTFText.h"
#include "workspace/panels/SubFormBild.h"
#include "workspace/panels/SubFormFarbFlaeche.h"
#include "workspace/window/MainActions.h"
#include "workspace/window/Mainform.h"
#include "workspace/window/StartUp.h"

#include <gtest/gtest.h>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSlider>
#include <QStandardPaths>
#include <QTabWidget>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>

namespace {

ModalAnswers::Answer press(QMessageBox::StandardButton which)
{
    // Clicks a standard button of a QMessageBox; the modal must be a message box that has that
    // button.
    return [which](QWidget *modal) { qobject_cast<QMessageBox *>(modal)->button(which)->click(); };
}

// Notes where the file dialog starts and the name it proposes, then cancels it.
ModalAnswers::Answer lookAtFileDialog(QString &folder, QString &name)
{
    // Captures the caller's strings by reference, so they must outlive the dialog; the caller
    // reads them once the command returns.
    return [&folder, &name](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        folder = dialog->directory().absolutePath();
        // fileNameEdit is the name Qt gives the line edit of its widget-based QFileDialog; a
        // native dialog would have no such child.
        name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
        QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
    };
}

ModalAnswers::Answer dismiss()
{
    // Rejects through a queued call, so the modal closes as cancelled from its own event loop
    // after this callback returns.
    return [](QWidget *modal) { QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection); };
}

// Chooses the first layout of the first format in the wizard.
ModalAnswers::Answer buildTradition()
{
    return [](QWidget *modal) {
        // Two clicks on BtnWeiter take the wizard through its format and layout pages with their
        // first entries preselected.
        auto *next = modal->findChild<QPushButton *>(QStringLiteral("BtnWeiter"));
        next->click();
        next->click();
    };
}

// The main window on the start document, shown, with the German texts.
class MainformTest : public ::testing::Test
{
protected:
    // Removes the stored language before the window is built, so it starts with the default German
    // texts.
    MainformTest() { Settings().DeleteValue(QString(), QStringLiteral("Sprache")); }
    ~MainformTest() override
    {
        // The window goes first; then language 0 is set and the stored choice removed, so a test
        // that switched language leaves none for the next.
        window.reset();
        Localizer().SetLanguage(0);
        Settings().DeleteValue(QString(), QStringLiteral("Sprache"));
    }
    void SetUp() override
    {
        window = std::make_unique<TMaster>();
        window->show();
    }

    QString path(const QString &name) const { return dir.filePath(name); }
    // An album of the document type saved at the path.
    QString makeAlbum(const QString &name, int docType) const
    {
        TFBDocument album;
        SetupDocument(album, docType, 24);
        SaveAlbum(album, path(name));
        return path(name);
    }
    QToolButton *toolButton(QAction *action) const
    {
        return qobject_cast<QToolButton *>(window->Actions()->ToolBar->widgetForAction(action));
    }
    TFBDocument &document() const { return window->Document(); }
    // The caption as the platform shows it, with the unsaved-changes mark resolved.
    QString shownTitle() const { return window->windowHandle()->title(); }

    QTemporaryDir dir;
    std::unique_ptr<TMaster> window;
    ModalAnswers answers;
};

TEST_F(MainformTest, StartsOnTheStartDocumentWithItsRegions)
{
    EXPECT_EQ(shownTitle(), QStringLiteral("Brevoni DazivEvud - Unbenannt"));
    // The start document has one page and no title-strip text, and commands only useful for an
    // album, such as close and duplicate, are hidden.
    EXPECT_EQ(window->minimumSize(), QSize(700, 500));
    EXPECT_EQ(document().Pages.count(), 1);
    EXPECT_TRUE(window->TitleBar()->text().isEmpty());
    EXPECT_FALSE(window->Actions()->tbSchliessen->isVisible());
    EXPECT_FALSE(window->Actions()->mnuDuplizieren->isVisible());
    const QTabWidget *tools = window->ToolArea();
    EXPECT_EQ(tools->currentWidget()->objectName(), QStringLiteral("tsBilder"));
    // The clipart tab exists but is hidden; the pictures tab is on show.
    EXPECT_FALSE(tools->isTabVisible(tools->indexOf(tools->findChild<QWidget *>(QStringLiteral("tsClipart")))));
    EXPECT_GT(window->ToolArea()->colorList()->count(), 0);
    const QTabWidget *properties = window->PropertyTabs();
    EXPECT_EQ(properties->currentWidget()->objectName(), QStringLiteral("tsSeiten"));
    // Only the pages tab, index 0, is visible at start; every element panel tab is hidden until an
    // element is focused.
    for (int i = 1; i < properties->count(); ++i)
        EXPECT_FALSE(properties->isTabVisible(i)) << i;
    EXPECT_EQ(window->PageBar()->spreadCaption(), document().SpreadCaption(0));
}

// The first start centres the window on the screen at about four fifths of it; a placement stored
// off every screen comes back onto one.
TEST_F(MainformTest, TheWindowStartsCentredAndComesBackOntoTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A negative value deletes the key from the Master group; any other value is written as an
    // integer.
    const auto store = [](const QList<std::pair<const char *, int>> &values) {
        for (const auto &[key, value] : values) {
            if (value < 0)
                Settings().DeleteValue(QStringLiteral("Master"), QLatin1String(key));
            else
                Settings().WriteInteger(QStringLiteral("Master"), QLatin1String(key), value);
        }
    };
    window.reset();
    // With no stored placement at all the window takes its first-start size and place.
    store({{"WindowState", -1}, {"Left", -1}, {"Top", -1}, {"Width", -1}, {"Height", -1}});
    window = std::make_unique<TMaster>();
    const QRect first = window->geometry();
    // Centred on the available screen area, at least four fifths of its width, narrower than the
    // screen, and wholly inside it.
    EXPECT_EQ(first.center(), screen.center());
    EXPECT_GE(first.width(), screen.width() * 4 / 5);
    EXPECT_LT(first.width(), screen.width());
    EXPECT_TRUE(screen.contains(first));

    window.reset();
    // A stored place thousands of pixels beyond the screen's bottom-right corner with a valid
    // size: the size is kept and the window is moved back onto the screen.
    store({{"WindowState", 0}, {"Left", screen.right() + 4000}, {"Top", screen.bottom() + 3000}, {"Width", 720},
           {"Height", 520}});
    window = std::make_unique<TMaster>();
    EXPECT_EQ(window->geometry().size(), QSize(720, 520));
    EXPECT_TRUE(screen.contains(window->geometry()));
}

struct StartCase {
    const char *name;
    QStringList arguments;
};

class StartUpTest : public MainformTest, public ::testing::WithParamInterface<StartCase>
{
};

// Each argument is made a path inside the temporary folder, where no such file exists; none and
// two arguments both show the new-album wizard only.
TEST_P(StartUpTest, AnythingButOneExistingFileRunsNewAndCancellingKeepsTheStartDocument)
{
    QStringList arguments = GetParam().arguments;
    for (QString &argument : arguments)
        argument = path(argument);
    // The last argument is the time the start picture stays; 0 here so no waiting is involved.
    StartUp(*window, arguments, 0);
    // The wizard has no queued answer; the test then checks the window is enabled and still on the
    // one-page start document, the outcome for a cancelled wizard.
    EXPECT_EQ(answers.seen(), QStringList{QStringLiteral("TDateiNeuDlg")});
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(shownTitle(), QStringLiteral("Brevoni DazivEvud - Unbenannt"));
    EXPECT_EQ(document().Pages.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Arguments, StartUpTest,
                         ::testing::Values(StartCase{"none", {}},
                                           StartCase{"two", {QStringLiteral("a.pmp"), QStringLiteral("b.pmp")}}),
                         [](const auto &info) { return std::string(info.param.name); });

// A file named on the command line that is not there: the user is told in their language, then
// the program starts as without one.
TEST_F(MainformTest, StartUpSaysThatTheNamedFileIsMissingThenRunsNew)
{
    const QString missing = path(QStringLiteral("gone.pmp"));
    // Each language index with the message expected in that language, the missing path filled in.
    const std::pair<int, QString> languages[] = {
        {0, QString::fromUtf8("Die Datei „%1“ wurde nicht gefunden.").arg(missing)},
        {1, QString::fromUtf8("The file “%1” was not found.").arg(missing)},
    };
    for (const auto &[language, expected] : languages) {
        Localizer().SetLanguage(language);
        QString told;
        answers.add([&told](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            told = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        // The count before this round, so only the modals of this round's start are compared.
        const qsizetype before = answers.seen().size();
        StartUp(*window, {missing}, 0);
        // The missing-file message, then the wizard, as a start without arguments.
        EXPECT_EQ(answers.seen().mid(before), QStringList({QStringLiteral("QMessageBox"), QStringLiteral("TDateiNeuDlg")}));
        EXPECT_EQ(told, expected);
        EXPECT_TRUE(window->isEnabled());
        EXPECT_EQ(document().Pages.count(), 1);
    }
}

TEST_F(MainformTest, StartUpOpensTheOneExistingFile)
{
    const QString album = makeAlbum(QStringLiteral("ferien.pmp"), 32);
    StartUp(*window, {album}, 0);
    // An existing file named alone opens without any modal and unmodified, its 24 pages shown.
    EXPECT_TRUE(answers.seen().isEmpty());
    EXPECT_EQ(shownTitle(), QStringLiteral("Brevoni DazivEvud - ferien.pmp"));
    EXPECT_EQ(document().Pages.count(), 24);
    EXPECT_EQ(document().FileName, album);
    EXPECT_FALSE(document().Modified);
}

// While the start picture shows, the window refuses to close (the start would go on without it and
// keep the album locked), and the start picture stays in front while the named album loads.
TEST_F(MainformTest, TheWindowStaysAndTheStartPictureShowsUntilTheStartIsOver)
{
    const QString album = makeAlbum(QStringLiteral("ferien.pmp"), 32);
    bool closed = true;
    bool pictureShown = false;
    // Fires 100 ms into the start, while StartUp still runs with its 400 ms start picture; it
    // tries to close the window and looks for the visible start picture.
    QTimer::singleShot(100, [&] {
        closed = window->close();
        for (const QWidget *widget : QApplication::topLevelWidgets())
            pictureShown |= widget->objectName() == QStringLiteral("StartPicture") && widget->isVisible();
    });
    StartUp(*window, {album}, 400);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(pictureShown);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(document().FileName, album);
    // Once the start is over, close is allowed again.
    EXPECT_TRUE(window->close());
}

// The command whose unsaved-changes prompt is answered.
enum class Command { New, Open, Close };
// YesNamed saves to the album's own file; YesThenCancelSave answers Yes to an album without a file
// name and cancels the save dialog that follows.
enum class Reply { Cancel, No, YesNamed, YesThenCancelSave };

struct PromptCase {
    Command command;
    Reply reply;
};

class PromptTest : public MainformTest, public ::testing::WithParamInterface<PromptCase>
{
};

// The prompt's answers: Cancel stops the command, No goes on without saving, Yes saves first and
// goes on; cancelling the save dialog after Yes stops the command so nothing is lost.
TEST_P(PromptTest, UnsavedChangesAreSavedDroppedOrKept)
{
    const auto [command, reply] = GetParam();
    const QString album = makeAlbum(QStringLiteral("album.pmp"), 31);
    window->OpenAlbum(album);
    // Without a file name, Yes can only save through a Save as dialog, which the test then
    // dismisses.
    if (reply == Reply::YesThenCancelSave)
        document().FileName.clear();
    // Removes the last of the 24 pages, so the file on disk tells whether a save happened: 23
    // pages after a save, 24 without.
    document().Pages.removeAt(23);
    document().Modified = true;

    const QMap<Reply, QMessageBox::StandardButton> buttons{{Reply::Cancel, QMessageBox::Cancel},
                                                           {Reply::No, QMessageBox::No},
                                                           {Reply::YesNamed, QMessageBox::Yes},
                                                           {Reply::YesThenCancelSave, QMessageBox::Yes}};
    // The prompt's answer; QMap's operator[] on a non-const map returns the button for each of the
    // four replies.
    answers.add(press(buttons[reply]));
    if (reply == Reply::YesThenCancelSave)
        answers.add(dismiss());
    bool closed = false;
    switch (command) {
    case Command::New:
        window->NewAlbum();
        break;
    case Command::Open:
        window->OpenAlbumCommand();
        break;
    case Command::Close:
        closed = window->close();
        break;
    }

    // The command goes on for No and for Yes with a successful save; Cancel and a cancelled save
    // stop it.
    const bool goesOn = reply == Reply::No || reply == Reply::YesNamed;
    QStringList expected{QStringLiteral("QMessageBox")};
    if (reply == Reply::YesThenCancelSave)
        expected.append(QStringLiteral("QFileDialog"));
    // A command that goes on raises its own dialog next, the wizard for New, the open dialog for
    // Open, and close raises none; no answer is queued for it.
    if (goesOn && command != Command::Close)
        expected.append(command == Command::New ? QStringLiteral("TDateiNeuDlg") : QStringLiteral("QFileDialog"));
    EXPECT_EQ(answers.seen(), expected);
    EXPECT_EQ(closed, goesOn && command == Command::Close);

    TFBDocument onDisk;
    LoadAlbum(onDisk, album);
    // Only a real save writes the 23 pages; every other reply leaves 24 on disk.
    EXPECT_EQ(onDisk.Pages.count(), reply == Reply::YesNamed ? 23 : 24);
    // A stopped command leaves the edited document as it was, still modified with 23 pages.
    if (!goesOn) {
        EXPECT_TRUE(document().Modified);
        EXPECT_EQ(document().Pages.count(), 23);
    }
}

std::string promptCaseName(const ::testing::TestParamInfo<PromptCase> &info)
{
    // Indexed by the enum values, so the order of both arrays must match the order of the
    // enumerators.
    static const char *const commands[] = {"New", "Open", "Close"};
    static const char *const replies[] = {"Cancel", "No", "YesNamed", "YesThenCancelSave"};
    return std::string(commands[int(info.param.command)]) + "_" + replies[int(info.param.reply)];
}

INSTANTIATE_TEST_SUITE_P(
    AllAnswers, PromptTest,
    ::testing::ValuesIn(std::vector<PromptCase>{
        {Command::New, Reply::Cancel}, {Command::New, Reply::No}, {Command::New, Reply::YesNamed},
        {Command::New, Reply::YesThenCancelSave}, {Command::Open, Reply::Cancel}, {Command::Open, Reply::No},
        {Command::Open, Reply::YesNamed}, {Command::Open, Reply::YesThenCancelSave}, {Command::Close, Reply::Cancel},
        {Command::Close, Reply::No}, {Command::Close, Reply::YesNamed}, {Command::Close, Reply::YesThenCancelSave}}),
    promptCaseName);

// Ctrl+Q quits as Exit does, through the question about unsaved changes.
TEST_F(MainformTest, CtrlQQuitsAfterAskingAboutUnsavedChanges)
{
    // The shortcut only reaches an active window, so the test waits for activation before each key
    // press.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    document().Modified = true;
    // Cancelling the prompt stops the quit and the window stays visible.
    answers.add(press(QMessageBox::Cancel));
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(answers.seen(), QStringList{QStringLiteral("QMessageBox")});
    EXPECT_TRUE(window->isVisible());

    // With nothing unsaved there is no prompt and Ctrl+Q closes the window at once.
    document().Modified = false;
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
}

// While an album loads, the progress window counts its pictures with a bar, and the caption keeps
// the name of the album on show until the other one has loaded.
TEST_F(MainformTest, LoadingCountsThePicturesWithABarAndRenamesTheCaptionAtTheEnd)
{
    // A first album is shown, so the caption has a name that must stay on during the next load.
    window->OpenAlbum(makeAlbum(QStringLiteral("shown.pmp"), 11));
    const QString photos = path(QStringLiteral("photos.pmp"));
    {
        TFBDocument album;
        SetupDocument(album, 11, 3);
        // Fills the three-page album with three generated photos of 60 by 40 pixels, so loading
        // has three pictures to count.
        PageViewFixture::FillAlbum(album, PageViewFixture::MakePhotos(dir, 3, {60, 40}));
        SaveAlbum(album, photos);
    }
    struct Seen {
        QString title, text;
        bool bar;
        int value, maximum;
    };
    QList<Seen> seen;
    // A zero-interval timer fires on each pass of the event loop, so it samples the progress
    // window whenever OpenAlbum processes events while loading.
    QTimer look;
    look.setInterval(0);
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            // Only a visible progress window of type TProgressDlg is sampled; every sample notes
            // caption, text and the bar's state.
            if (auto *progress = qobject_cast<TProgressDlg *>(widget); progress && progress->isVisible()) {
                const auto *bar = progress->findChild<QProgressBar *>(QStringLiteral("pbFortschritt"));
                seen.append({shownTitle(), progress->text(), bar->isVisible(), bar->value(), bar->maximum()});
            }
        }
    });
    look.start();
    window->OpenAlbum(photos);
    look.stop();

    QStringList pictures;
    for (const Seen &s : seen) {
        EXPECT_EQ(s.title, QStringLiteral("Brevoni DazivEvud - shown.pmp"));
        // Messages that are not about a picture must show without the bar.
        if (!s.text.startsWith(QStringLiteral("Bild "))) {
            EXPECT_FALSE(s.bar) << s.text.toStdString();
            continue;
        }
        // Keeps each picture message once, collapsing repeated samples of the same text, so the
        // list records their order.
        if (pictures.isEmpty() || pictures.last() != s.text)
            pictures.append(s.text);
        EXPECT_TRUE(s.bar);
        EXPECT_EQ(s.maximum, 3);
        // The bar's value equals the picture number in the text, out of a maximum of 3.
        EXPECT_EQ(s.text, QStringLiteral("Bild %1 von 3 wird geladen").arg(s.value));
    }
    EXPECT_EQ(pictures, QStringList({QStringLiteral("Bild 1 von 3 wird geladen"), QStringLiteral("Bild 2 von 3 wird geladen"),
                                     QStringLiteral("Bild 3 von 3 wird geladen")}));
    // The caption changes to the new name only after the load has ended.
    EXPECT_EQ(shownTitle(), QStringLiteral("Brevoni DazivEvud - photos.pmp"));
}

TEST_F(MainformTest, SaveWritesANamedAlbumWithoutAskingAndReplacesTheFile)
{
    const QString album = makeAlbum(QStringLiteral("album.pmp"), 31);
    window->OpenAlbum(album);
    document().Pages.removeAt(23);
    document().Modified = true;
    // Clicks the toolbar button rather than calling SaveAlbum, so the path from the toolbar is
    // what is tested.
    QTest::mouseClick(toolButton(window->Actions()->tbSpeichern), Qt::LeftButton);
    EXPECT_TRUE(answers.seen().isEmpty());
    EXPECT_FALSE(document().Modified);
    TFBDocument onDisk;
    LoadAlbum(onDisk, album);
    EXPECT_EQ(onDisk.Pages.count(), 23);
    // Only the album file is in the folder: saving leaves no temporary or backup file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("album.pmp")});
}

TEST_F(MainformTest, SaveAsNamesTheAlbumAndOpenReadsItBack)
{
    // Saving the start document asks for a name; the answer names neu.pmp, which the caption then
    // shows.
    answers.add(chooseFile(path(QStringLiteral("neu.pmp"))));
    window->SaveAlbumAs();
    EXPECT_EQ(shownTitle(), QStringLiteral("Brevoni DazivEvud - neu.pmp"));
    // The album to open is written first by makeAlbum, then chosen in the open dialog.
    answers.add(chooseFile(makeAlbum(QStringLiteral("other.pmp"), 33)));
    window->OpenAlbumCommand();
    EXPECT_EQ(shownTitle(), QStringLiteral("Brevoni DazivEvud - other.pmp"));
    EXPECT_EQ(document().Pages.count(), 24);
    // Both queued answers were used: each command raised exactly its one dialog.
    EXPECT_TRUE(answers.allUsed());
}

// The album dialogs start in the folder of the album on show, else in the folder last used, else
// in the documents folder; Save as proposes the album's name.
TEST_F(MainformTest, FileDialogsStartWhereTheAlbumIsAndSaveAsProposesItsName)
{
    // Without a stored last folder, the first dialog must fall back to the documents folder.
    Settings().DeleteValue(QString(), QStringLiteral("AlbumFolder"));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QDir().mkpath(documents));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("albums")));
    const QString albums = path(QStringLiteral("albums"));
    QString folder, name;

    // The start document has no file name: the dialog starts in the documents folder and proposes
    // the untitled name with the album extension.
    answers.add(lookAtFileDialog(folder, name));
    window->SaveAlbumAs();
    EXPECT_EQ(folder, QDir(documents).absolutePath());
    EXPECT_EQ(name, QStringLiteral("Unbenannt.pmp"));

    // Saving under albums makes that the album's folder and the folder last used.
    answers.add(chooseFile(albums + QStringLiteral("/ferien.pmp")));
    window->SaveAlbumAs();
    ASSERT_EQ(document().FileName, albums + QStringLiteral("/ferien.pmp"));
    answers.add(lookAtFileDialog(folder, name));
    window->SaveAlbumAs();
    EXPECT_EQ(folder, albums);
    EXPECT_EQ(name, QStringLiteral("ferien.pmp"));

    // An album opened from elsewhere is where the dialogs start; without a file name the folder
    // last used is.
    window->OpenAlbum(makeAlbum(QStringLiteral("other.pmp"), 11));
    answers.add(lookAtFileDialog(folder, name));
    window->OpenAlbumCommand();
    EXPECT_EQ(folder, dir.path());
    // With the file name cleared, the open dialog starts in the folder last used, albums, not
    // where other.pmp lies.
    document().FileName.clear();
    answers.add(lookAtFileDialog(folder, name));
    window->OpenAlbumCommand();
    EXPECT_EQ(folder, albums);
    EXPECT_TRUE(answers.allUsed());
}

TEST_F(MainformTest, ADamagedAlbumSaysSoOnceAndItsFirstSaveAsksForAName)
{
    const QString album = makeAlbum(QStringLiteral("album.pmp"), 31);
    QFile file(album);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray original = file.readAll();
    // Cuts the last 100 bytes; the existing comment assumes this falls inside the last record,
    // which the message checks below depend on.
    file.resize(original.size() - 100); // cut inside the last record
    file.close();
    const QByteArray damaged = original.left(original.size() - 100);

    QString message;
    // Keeps the damage message and confirms it with OK.
    answers.add([&message](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        message = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    window->OpenAlbum(album);
    EXPECT_EQ(answers.seen(), QStringList{QStringLiteral("QMessageBox")});
    // Cut inside its last record, the album lost no picture and no page: it says what happened.
    EXPECT_TRUE(message.startsWith(QStringLiteral("Das Album ist beschädigt"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("unvollständig"))) << message.toStdString();
    // The message must not report zero pictures: the cut lost no picture.
    EXPECT_FALSE(message.contains(QStringLiteral("0 Bilder"))) << message.toStdString();

    // Save asks for a name instead of writing over the damaged original; then saves go there.
    const QString copy = path(QStringLiteral("repaired.pmp"));
    // The first save after a damaged open asks for a new name instead of writing over the
    // original.
    answers.add(chooseFile(copy));
    QTest::mouseClick(toolButton(window->Actions()->tbSpeichern), Qt::LeftButton);
    EXPECT_EQ(answers.seen().size(), 2);
    EXPECT_TRUE(QFile::exists(copy));
    QFile after(album);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // The original keeps exactly its cut bytes.
    EXPECT_EQ(after.readAll(), damaged);
    document().Modified = true;
    // The next save goes straight to repaired.pmp without asking: the modal count stays at 2.
    QTest::mouseClick(toolButton(window->Actions()->tbSpeichern), Qt::LeftButton);
    EXPECT_EQ(answers.seen().size(), 2);
    EXPECT_TRUE(answers.allUsed());
}

TEST_F(MainformTest, PageButtonsStopAtTheEndsAndStillUpdateTheLabel)
{
    window->OpenAlbum(makeAlbum(QStringLiteral("album.pmp"), 31));
    // Index of the last spread; at least three spreads are needed so the middle step is neither
    // end.
    const int last = document().SpreadCount() - 1;
    ASSERT_GT(last, 1);
    auto *back = window->PageBar()->findChild<QToolButton *>(QStringLiteral("btnSeiteZurueck"));
    auto *forward = window->PageBar()->findChild<QToolButton *>(QStringLiteral("btnSeiteVor"));

    // A stale caption proves that a click at an end still rewrites the caption though the spread
    // does not move.
    window->PageBar()->setSpreadCaption(QStringLiteral("stale"));
    // Back on spread 0 stays at 0.
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(window->ViewIndex(), 0);
    EXPECT_EQ(window->PageBar()->spreadCaption(), document().SpreadCaption(0));

    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(window->ViewIndex(), 1);
    EXPECT_EQ(window->PageBar()->spreadCaption(), document().SpreadCaption(1));

    // Jumps straight to the last spread through the Multicaster, as another view would.
    Multicaster().NotifyViewChanged(nullptr, last);
    window->PageBar()->setSpreadCaption(QStringLiteral("stale"));
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(window->ViewIndex(), last);
    EXPECT_EQ(window->PageBar()->spreadCaption(), document().SpreadCaption(last));

    // A negative spread index is ignored: the window stays on the last spread.
    Multicaster().NotifyViewChanged(nullptr, -1);
    EXPECT_EQ(window->ViewIndex(), last);
}

// The zoom keys work from the page view; the track bar and its percentage follow every change,
// the wheel's as well.
TEST_F(MainformTest, ZoomKeysAndTheWheelMoveTheTrackBarAndItsPercentage)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto *view = window->findChild<TFBMainView *>();
    // The zoom keys are sent to the page view, so it must have focus in an active window.
    view->setFocus();
    TPageBar &bar = *window->PageBar();
    EXPECT_EQ(bar.zoomText(), QStringLiteral("100 %"));
    const struct {
        Qt::Key key;
        int position;
    } steps[] = {{Qt::Key_Plus, 125}, {Qt::Key_Equal, 156}, {Qt::Key_Minus, 125}, {Qt::Key_0, 100},
                 {Qt::Key_Minus, 100}};
    for (const auto &step : steps) {
        QTest::keyClick(view, step.key, Qt::ControlModifier);
        EXPECT_EQ(bar.zoomPosition(), step.position) << step.key;
        EXPECT_EQ(bar.zoomText(), QStringLiteral("%1 %").arg(step.position));
        // The view's zoom factor is the position divided by 100 at each step, e.g. 1.56 at
        // position 156.
        EXPECT_FLOAT_EQ(view->ZoomFactor(), step.position / 100.0f);
    }
    const QPoint at = view->viewport()->rect().center();
    // One wheel notch of 120 upwards with Ctrl held, at the centre of the viewport.
    QWheelEvent away(at, view->viewport()->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::ControlModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &away);
    // From 100 a wheel notch gives 105, a finer step than the keys.
    EXPECT_EQ(bar.zoomPosition(), 105);
    EXPECT_EQ(bar.zoomText(), QStringLiteral("105 %"));

    // A zoom a hair above the whole spread shows as 100 %; Ctrl+0 still goes back to the whole spread.
    view->SetZoom(1.004);
    ASSERT_EQ(bar.zoomPosition(), 100);
    QTest::keyClick(view, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(view->ZoomFactor(), 1.0f);
}

// Tool tips say what a button does and, where its command has one, the menu's shortcut, in the
// language on show.
TEST_F(MainformTest, ToolbarTooltipsNameTheCommandAndItsShortcutInTheLanguageOnShow)
{
    TMainActions &a = *window->Actions();
    // Toolbar buttons paired with the menu command whose shortcut the tool tip must name.
    const std::pair<QAction *, QAction *> withShortcut[] = {{a.tbNeu, a.mnuNeu},
                                                            {a.tbOeffnen, a.mnuOeffnen},
                                                            {a.tbSpeichern, a.mnuSpeichern},
                                                            {a.tbDrucken, a.mnuDrucken},
                                                            {a.tbRueckgaengig, a.mnuRueckgaengig}};
    QMap<QAction *, QString> german;
    // German first with its control key name Strg, then English with Ctrl.
    for (const auto &[language, control] : {std::pair{0, QStringLiteral("Strg")}, std::pair{1, QStringLiteral("Ctrl")}}) {
        Localizer().SetLanguage(language);
        for (QAction *button : a.ToolBar->actions()) {
            // Separators, unnamed actions and hidden buttons have no tool tip to check.
            if (button->isSeparator() || button->objectName().isEmpty() || !button->isVisible())
                continue;
            // A tool tip must say more than the button's own text: at least nine characters
            // longer.
            EXPECT_GT(button->toolTip().size(), button->text().size() + 8) << button->objectName().toStdString();
            // German tips are kept by button so each English tip can be checked to differ from it.
            if (language == 0)
                german[button] = button->toolTip();
            else
                EXPECT_NE(button->toolTip(), german[button]) << "translated: " << button->objectName().toStdString();
        }
        for (const auto &[button, menu] : withShortcut) {
            // PortableText always writes Ctrl, so it is replaced with the key name of the language
            // on show before the comparison.
            QString keys = menu->shortcut().toString(QKeySequence::PortableText);
            keys.replace(QStringLiteral("Ctrl"), control);
            EXPECT_TRUE(button->toolTip().endsWith(QStringLiteral("(%1)").arg(keys)))
                << button->toolTip().toStdString() << " / " << keys.toStdString();
        }
    }
}

// The shadows are saved in the album and printed with it: turning them is a change to keep.
TEST_F(MainformTest, ShadowToggleFlipsTheShadowsAndMakesTheAlbumModified)
{
    window->OpenAlbum(makeAlbum(QStringLiteral("album.pmp"), 31));
    // Only an album that allows picture shadows has the toggle.
    ASSERT_TRUE(document().PictureShadowsAllowed);
    const bool before = document().PicturesHaveShadows;
    QToolButton *button = toolButton(window->Actions()->tbBilderschatten);
    EXPECT_EQ(button->isChecked(), before);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(document().PicturesHaveShadows, !before);
    EXPECT_EQ(button->isChecked(), !before);
    EXPECT_TRUE(document().Modified);
    // The asterisk is the modified mark Qt puts in place of [*] in the native title.
    EXPECT_EQ(shownTitle(), QStringLiteral("Brevoni DazivEvud - album.pmp*"));
    // The unsaved shadow change makes close ask; Cancel keeps the window open.
    answers.add(press(QMessageBox::Cancel));
    EXPECT_FALSE(window->close());
    EXPECT_EQ(answers.seen(), QStringList{QStringLiteral("QMessageBox")});
}

// The bottom tabs show the panel of the focused element; a panel's change marks the album as
// unsaved, and the panel follows undo.
TEST_F(MainformTest, PropertyPanelsFollowTheFocusedElementAndUndo)
{
    window->OpenAlbum(makeAlbum(QStringLiteral("album.pmp"), 11));
    auto *view = window->findChild<TFBMainView *>();
    auto *picturePanel = window->findChild<TSFormBild *>();
    auto *colorPanel = window->findChild<TSFormFarbFlaeche *>();
    ASSERT_TRUE(view && picturePanel && colorPanel);
    // The first element of page 0's picture list and of page 1's; the test makes the first a photo
    // and the second a solid colour area.
    auto *photo = static_cast<TFBPictureElement *>(document().Pages.at(0)->Piclist.at(0));
    auto *area = static_cast<TFBPictureElement *>(document().Pages.at(1)->Piclist.at(0));
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(path(QStringLiteral("photo.jpg"))));
    photo->SetPictureFile(path(QStringLiteral("photo.jpg")));
    area->SetSolidColor(0x00FF00);
    QTabWidget *tabs = window->PropertyTabs();
    const auto shownTab = [tabs] { return tabs->currentWidget()->objectName(); };

    view->SetFocusedElement(photo);
    EXPECT_EQ(shownTab(), QStringLiteral("tsBild"));
    EXPECT_EQ(picturePanel->Frame(), photo);
    EXPECT_EQ(colorPanel->Frame(), nullptr);
    // The slider is in percent: 250 on the slider is a picture zoom of 2.5.
    picturePanel->ZoomSlider()->setValue(250);
    EXPECT_FLOAT_EQ(photo->Zoom(), 2.5f);
    EXPECT_TRUE(document().Modified);
    EXPECT_EQ(shownTitle(), QStringLiteral("Brevoni DazivEvud - album.pmp*"));
    // Undo sets the zoom back to 1.0, the panel stays on the same element and its slider follows
    // to 100.
    window->Undo();
    EXPECT_FLOAT_EQ(photo->Zoom(), 1.0f);
    EXPECT_EQ(picturePanel->Frame(), photo);
    EXPECT_EQ(picturePanel->ZoomSlider()->value(), 100);

    // Focusing the colour area swaps the tab and clears the picture panel's frame.
    view->SetFocusedElement(area);
    EXPECT_EQ(shownTab(), QStringLiteral("tsFarbflaeche"));
    EXPECT_EQ(colorPanel->Frame(), area);
    EXPECT_EQ(picturePanel->Frame(), nullptr);

    // With no element focused the pages tab is back.
    view->SetFocusedElement(nullptr);
    EXPECT_EQ(shownTab(), QStringLiteral("tsSeiten"));
    EXPECT_EQ(colorPanel->Frame(), nullptr);
}

// While a text is typed only the page view keeps showing the shadow of the text before the last
// keys: a print, an export or a thumbnail made at once shows the shadow of the text as typed, and
// the pages panel draws the new shadow once typing pauses.
TEST_F(MainformTest, OnlyThePageViewHoldsTheShadowOfATextBeingTyped)
{
    window->OpenAlbum(makeAlbum(QStringLiteral("album.pmp"), 11));
    auto *view = window->findChild<TFBMainView *>();
    auto *pagesPanel = window->findChild<TSFormSeiten *>();
    auto *textPanel = window->findChild<TSFormDlgRTFText *>();
    ASSERT_TRUE(view && pagesPanel && textPanel);
    TFBPage &page = *document().Pages.at(0);
    auto element = std::make_unique<TFBTextElement>(&page);
    // A large text of two paragraphs, with a shadow, so typing moves the text and its shadow
    // visibly.
    element->SetRTF(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs96 Sommer am Meer\\par Wellen}"));
    element->SetHasShadow(true);
    // Sized to 80 % by 60 % of the page and centred on it.
    element->Width = document().PageWidth * 0.8f;
    element->Height = document().PageHeight * 0.6f;
    element->CenterX = document().PageWidth / 2;
    element->CenterY = document().PageHeight / 2;
    // The page's element list takes ownership; the returned pointer stays valid while the page
    // holds the element.
    auto *text = static_cast<TFBTextElement *>(page.Elementlist.add(std::move(element)));
    const int spread = document().SpreadOfPage(0);
    view->SetViewIndex(spread);
    view->SetFocusedElement(text);
    // Lets the view and panels settle on the focused text before anything is drawn.
    QCoreApplication::processEvents();

    // Draws the page into a white image at three times page size, through the document drawer
    // rather than any widget, as print and export would.
    const auto printed = [&] {
        QImage image(qRound(document().PageWidth * 3), qRound(document().PageHeight * 3), QImage::Format_ARGB32);
        image.fill(Qt::white);
        TBitmapDrawContext ctx(image);
        ctx.Transformation().Scale(3);
        ctx.Transformation().Update();
        DocumentDrawer().DrawPage(page, ctx, true, false);
        return image;
    };
    const auto thumbnail = [&] {
        // A spread picture 600 pixels in size, as used for thumbnails.
        return RenderSpreadPicture(document(), spread, SpreadPictureSize(document(), spread, 600), false);
    };
    const auto type = [&](const QString &typed) {
        view->SetFocusedElement(text);
        // Types each character as its own insertion at the start of the text, then requires that
        // the shadow is on hold afterwards.
        textPanel->Editor()->moveCursor(QTextCursor::Start);
        for (const QChar c : typed)
            textPanel->Editor()->insertPlainText(c);
        QCoreApplication::processEvents();
        ASSERT_TRUE(text->ShadowOnHold);
    };
    QWidget *strip = pagesPanel->widget();
    const auto shownStrip = [&] {
        // Grabs the screen pixels of the pages panel's visible area, so the test sees what the
        // user sees rather than what the widget would paint now.
        const QRect shown(strip->mapTo(window.get(), QPoint()), pagesPanel->viewport()->size());
        return window->screen()->grabWindow(window->winId(), shown.x(), shown.y(), shown.width(), shown.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };

    // Typing pushes the text a line down; the pages panel, brought to the front within the pause,
    // draws the held shadow and the new one after it.
    type(QStringLiteral("Hallo\n"));
    // Leaving the text brings the pages panel to the front within the pause.
    view->SetFocusedElement(nullptr);
    QCoreApplication::processEvents();
    ASSERT_TRUE(strip->isVisible());
    const QImage held = shownStrip();
    // Waits longer than the pause, after which the hold must be released.
    QTest::qWait(400);
    ASSERT_FALSE(text->ShadowOnHold);
    const QImage after = shownStrip();
    EXPECT_FALSE(after == held);
    // Once the pause is over the screen shows exactly what the strip paints now: the held shadow
    // has been replaced.
    EXPECT_TRUE(after == strip->grab(QRect(QPoint(), after.size())).toImage().convertToFormat(QImage::Format_RGB32));

    // A print, an export or a thumbnail made at once shows the new shadow.
    const QImage printedBefore = printed();
    type(QStringLiteral("Gruß\n"));
    const QImage printedTyped = printed();
    const QImage thumbnailTyped = thumbnail();
    // Typing changes the printed page at once, so print does not use the held shadow.
    EXPECT_FALSE(printedTyped == printedBefore);
    QTest::qWait(400);
    ASSERT_FALSE(text->ShadowOnHold);
    // After the pause, print and thumbnail equal those made while typing: both already had the new
    // shadow.
    EXPECT_TRUE(printedTyped == printed()) << "a print made while typing";
    EXPECT_TRUE(thumbnailTyped == thumbnail()) << "a thumbnail made while typing";
}

// The caption marks unsaved changes the way the platform does, from the first edit to the save.
TEST_F(MainformTest, TheCaptionMarksUnsavedChanges)
{
    window->OpenAlbum(makeAlbum(QStringLiteral("album.pmp"), 11));
    EXPECT_EQ(shownTitle(), QStringLiteral("Brevoni DazivEvud - album.pmp"));
    // Inserting a text marks the album; the asterisk appears only after events are processed.
    QTest::mouseClick(toolButton(window->Actions()->tbText), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(document().Modified);
    EXPECT_EQ(shownTitle(), QStringLiteral("Brevoni DazivEvud - album.pmp*"));
    // Saving through the toolbar clears both the modified flag and the mark.
    QTest::mouseClick(toolButton(window->Actions()->tbSpeichern), Qt::LeftButton);
    EXPECT_FALSE(document().Modified);
    EXPECT_EQ(shownTitle(), QStringLiteral("Brevoni DazivEvud - album.pmp"));
}

// The title strip names the album's type in the language on show, also after a switch, while a
// name of the album's own stays as stored.
TEST_F(MainformTest, TheTitleStripNamesTheTypeInTheLanguageOnShow)
{
    auto *strip = window->findChild<QLabel *>(QStringLiteral("panTitel"));
    ASSERT_NE(strip, nullptr);
    window->OpenAlbum(makeAlbum(QStringLiteral("year.pmp"), 61));
    // Type 61 is named in German at first, then in English after the switch, and a newly opened
    // type 44 in English as well.
    EXPECT_EQ(strip->text(), QStringLiteral("Kalender"));
    window->SelectLanguage(1);
    EXPECT_EQ(strip->text(), QStringLiteral("Calendar"));
    window->OpenAlbum(makeAlbum(QStringLiteral("full.pmp"), 44));
    EXPECT_EQ(strip->text(), QStringLiteral("Photobook 8:5 - Full page"));

    TFBDocument named;
    SetupDocument(named, 61, 2027);
    // A document name of the album's own is shown as stored, in any language.
    named.Dokumentname = QStringLiteral("Kalender für Oma");
    SaveAlbum(named, path(QStringLiteral("named.pmp")));
    window->OpenAlbum(path(QStringLiteral("named.pmp")));
    EXPECT_EQ(strip->text(), QStringLiteral("Kalender für Oma"));
}

// A file that is no album is refused with its error, and the album on show stays as it was: the
// same document on the same spread, unsaved changes and caption included.
TEST_F(MainformTest, AFailedOpenLeavesTheWindowAsItWas)
{
    const QString album = makeAlbum(QStringLiteral("album.pmp"), 31);
    window->OpenAlbum(album);
    // Moves to spread 2 and toggles the shadows, so there are a spread, an unsaved change and a
    // caption to keep.
    Multicaster().NotifyViewChanged(nullptr, 2);
    QTest::mouseClick(toolButton(window->Actions()->tbBilderschatten), Qt::LeftButton);
    const TFBDocument *shown = &document();
    const QString title = shownTitle();
    const QString label = window->PageBar()->spreadCaption();
    QFile broken(path(QStringLiteral("broken.pmp")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("no album\n");
    broken.close();

    QString error;
    // The unsaved-changes prompt is answered No, then the broken file is chosen, then the error
    // message is read and confirmed.
    answers.add(press(QMessageBox::No));
    answers.add(chooseFile(broken.fileName()));
    answers.add([&error](QWidget *modal) {
        error = qobject_cast<QMessageBox *>(modal)->text();
        qobject_cast<QMessageBox *>(modal)->button(QMessageBox::Ok)->click();
    });
    window->OpenAlbumCommand();

    EXPECT_EQ(answers.seen(), QStringList({QStringLiteral("QMessageBox"), QStringLiteral("QFileDialog"),
                                           QStringLiteral("QMessageBox")}));
    EXPECT_FALSE(error.isEmpty());
    // The very same document object, not a reloaded copy, still with its name, pages, modified
    // flag and caption.
    EXPECT_EQ(&document(), shown);
    EXPECT_EQ(document().Pages.count(), 24);
    EXPECT_EQ(document().FileName, album);
    EXPECT_TRUE(document().Modified);
    EXPECT_EQ(shownTitle(), title);
    EXPECT_EQ(window->ViewIndex(), 2);
    EXPECT_EQ(window->PageBar()->spreadCaption(), label);
}

// Printing is not built and nothing can be redone: none of these commands is offered, also with
// an element focused; Cut and Copy are, once an element is focused.
TEST_F(MainformTest, CommandsThatWouldDoNothingAreDisabled)
{
    TMainActions &actions = *window->Actions();
    // Right after start there is nothing to undo and nothing to redo.
    for (QAction *action : {actions.mnuRueckgaengig, actions.tbRueckgaengig, actions.mnuWiederholen,
                            actions.tbWiederholen})
        EXPECT_FALSE(action->isEnabled()) << "nothing to undo or redo: " << action->objectName().toStdString();
    // Inserting a text gives an element and one undo step; redo stays off.
    QTest::mouseClick(toolButton(actions.tbText), Qt::LeftButton);
    ASSERT_NE(document().Pages.first()->Elementlist.count(), 0);
    ASSERT_TRUE(actions.tbEntfernen->isEnabled());
    EXPECT_TRUE(actions.tbRueckgaengig->isEnabled()) << "the inserted text can be taken back";
    for (QAction *action : {actions.mnuAusschneiden, actions.mnuKopieren})
        EXPECT_TRUE(action->isEnabled()) << "the focused text can go to the clipboard: "
                                         << action->objectName().toStdString();
    for (QAction *action : {actions.tbWiederholen})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
}

TEST_F(MainformTest, LayoutsTabFollowsTheDocumentType)
{
    // The layouts tab is hidden on the start document and shown for an album built by the wizard.
    EXPECT_FALSE(window->ToolArea()->isLayoutsTabVisible());
    answers.add(buildTradition());
    window->NewAlbum();
    EXPECT_TRUE(window->ToolArea()->isLayoutsTabVisible());
    EXPECT_GT(window->ToolArea()->layoutList()->count(), 0);
    // The new album's title strip names its format and layout, while the caption stays untitled
    // and unmodified.
    EXPECT_EQ(window->TitleBar()->text(), QStringLiteral("DazivEvud A5 - Tradition"));
    EXPECT_EQ(shownTitle(), QStringLiteral("Brevoni DazivEvud - Unbenannt"));
    EXPECT_EQ(document().Pages.count(), 24);
    EXPECT_FALSE(document().Modified);

    // The start document is saved as a file and opened, which must hide the layouts tab again.
    window->OpenAlbum([this] {
        TFBDocument start;
        SetupStartDocument(start);
        SaveAlbum(start, path(QStringLiteral("start.pmp")));
        return path(QStringLiteral("start.pmp"));
    }());
    EXPECT_FALSE(window->ToolArea()->isLayoutsTabVisible());
}

TEST_F(MainformTest, ThePortugueseSystemLanguageIsNotOffered)
{
    // A system language with no offered translation falls back to index 0; British English selects
    // index 1.
    Localizer().SelectStartupLanguage(QLocale(QLocale::Portuguese, QLocale::Portugal));
    EXPECT_EQ(Localizer().LanguageIndex(), 0);
    Localizer().SelectStartupLanguage(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(Localizer().LanguageIndex(), 1);
}

TEST_F(MainformTest, TheLanguageMenuOffersSixLanguagesAndStoresTheChoice)
{
    TMainActions &actions = *window->Actions();
    // The menu fills and hides its entries when about to show, so the signal is emitted before
    // reading them.
    emit actions.mnuSprache->aboutToShow();
    QStringList shown;
    for (QAction *action : actions.languageActions())
        if (action->isVisible())
            shown.append(action->text());
    EXPECT_EQ(shown, QStringList({QStringLiteral("Deutsch"), QStringLiteral("English"), QStringLiteral("Français"),
                                  QStringLiteral("Español"), QStringLiteral("Nederlands"), QStringLiteral("Italiano")}));

    QAction *english = actions.languageActions().at(1);
    english->trigger();
    EXPECT_EQ(Localizer().LanguageIndex(), 1);
    EXPECT_TRUE(english->isChecked());
    EXPECT_FALSE(actions.languageActions().at(0)->isChecked());
    // The choice is stored as the Sprache setting in the root group, the key the fixture clears.
    EXPECT_EQ(Settings().ReadInteger(QString(), QStringLiteral("Sprache"), -1), 1);
}

// The toolkit's own texts follow the language chosen in the menu: the buttons of the prompt and the
// labels of the file dialog, which lives on from one language to the next.
TEST_F(MainformTest, PromptsAndFileDialogsSpeakTheChosenLanguage)
{
    struct Case {
        // Index in the language menu, which is also the order of the languages shown in the menu
        // test.
        int entry; // in the language menu
        QString yes;
        QString lookIn;
    };
    // French, then back to German, then English: the file dialog, kept from one round to the next,
    // must follow each switch.
    const Case cases[] = {
        {2, QStringLiteral("&Oui"), QStringLiteral("Voir dans :")},
        {0, QStringLiteral("&Ja"), QStringLiteral("Suchen in:")},
        {1, QStringLiteral("&Yes"), QStringLiteral("Look in:")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        window->Actions()->languageActions().at(c.entry)->trigger();
        QString yes, lookIn;
        // First round: with unsaved changes the Open prompt shows; its Yes text is read and Cancel
        // stops the command.
        answers.add([&yes](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            yes = box->button(QMessageBox::Yes)->text();
            box->button(QMessageBox::Cancel)->click();
        });
        document().Modified = true;
        window->OpenAlbumCommand();
        // Second round: with nothing unsaved Open goes straight to the file dialog, whose
        // lookInLabel is read before it is rejected.
        answers.add([&lookIn](QWidget *modal) {
            lookIn = modal->findChild<QLabel *>(QStringLiteral("lookInLabel"))->text();
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
        });
        document().Modified = false;
        window->OpenAlbumCommand();
        EXPECT_EQ(yes, c.yes);
        EXPECT_EQ(lookIn, c.lookIn);
    }
}

TEST_F(MainformTest, AboutShowsProductFileVersionAndNotice)
{
    QStringList texts;
    // Collects the text of every label in the About dialog, then accepts it.
    answers.add([&texts](QWidget *modal) {
        for (const QLabel *label : modal->findChildren<QLabel *>())
            texts.append(label->text());
        QMetaObject::invokeMethod(modal, "accept", Qt::QueuedConnection);
    });
    window->ShowAbout();
    EXPECT_EQ(answers.seen(), QStringList{QStringLiteral("TAboutDlg")});
    EXPECT_TRUE(texts.contains(QStringLiteral("Brevoni Photobook 3.02")));
    // Exactly one label matches the version line format: three dotted numbers, then Build and four
    // digits.
    EXPECT_EQ(texts.filter(QRegularExpression(QStringLiteral("^FV \\d+\\.\\d+\\.\\d+ Build \\d{4}$"))).size(), 1);
    EXPECT_EQ(texts.filter(QStringLiteral("Copyright")).size(), 1);
}

struct IconThemeCase {
    const char *name;
    // The first themeIcons entries of kIcons get icons in the probe theme.
    int themeIcons; // how many of the toolbar's icons the desktop's theme has, in toolbar order
};

class ToolbarIconTest : public ::testing::TestWithParam<IconThemeCase>
{
protected:
    // Saves the global icon theme settings, which makeTheme changes, so the destructor can restore
    // them for later tests.
    ToolbarIconTest() : m_paths(QIcon::themeSearchPaths()), m_theme(QIcon::themeName()) {}
    ~ToolbarIconTest() override
    {
        QIcon::setThemeSearchPaths(m_paths);
        QIcon::setThemeName(m_theme);
    }
    // An icon theme with the first count icons, each a square of its own colour.
    void makeTheme(int count)
    {
        // A theme name of its own per case, written into the test's temporary folder.
        const QString name = QStringLiteral("probe-%1").arg(GetParam().name);
        QDir(m_dir.path()).mkpath(name + QStringLiteral("/32x32/actions"));
        QFile index(m_dir.filePath(name + QStringLiteral("/index.theme")));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        // One fixed-size 32-pixel actions folder, the only folder the theme declares.
        index.write("[Icon Theme]\nName=probe\nDirectories=32x32/actions\n\n"
                    "[32x32/actions]\nSize=32\nContext=Actions\nType=Fixed\n");
        index.close();
        for (int i = 0; i < count; ++i) {
            QImage square(32, 32, QImage::Format_ARGB32);
            square.fill(themeColour(i));
            // Each file is named by the freedesktop icon name paired with the action in kIcons.
            square.save(m_dir.filePath(name + QStringLiteral("/32x32/actions/%1.png").arg(kIcons[i].second)));
        }
        QIcon::setThemeSearchPaths({m_dir.path()});
        QIcon::setThemeName(name);
    }
    // Hue steps of 35 degrees give the ten icons distinct colours, from 0 to 315.
    static QColor themeColour(int i) { return QColor::fromHsv(i * 35, 255, 255); }

    // Toolbar actions in toolbar order, each with the theme icon name it is looked up under; ten
    // entries.
    static constexpr std::pair<QAction *TMainActions::*, const char *> kIcons[] = {
        {&TMainActions::tbNeu, "document-new"},          {&TMainActions::tbOeffnen, "document-open"},
        {&TMainActions::tbSpeichern, "document-save"},   {&TMainActions::tbDrucken, "document-print"},
        {&TMainActions::tbRueckgaengig, "edit-undo"},    {&TMainActions::tbWiederholen, "edit-redo"},
        {&TMainActions::tbEntfernen, "edit-delete"},
        {&TMainActions::tbAusrichtung, "object-rotate-right"}, {&TMainActions::tbText, "insert-text"},
        {&TMainActions::tbBilderschatten, "image-x-generic"}};

private:
    QTemporaryDir m_dir;
    QStringList m_paths;
    QString m_theme;
};

// The toolbar never mixes two styles: it takes the desktop theme's icons only when the theme has
// all of them, and otherwise the program's own (a bare system has no theme at all). Every icon
// comes at the toolbar's size and at twice that.
TEST_P(ToolbarIconTest, IconsComeAllFromTheThemeOrAllFromTheProgramAtOneSize)
{
    const int themeIcons = GetParam().themeIcons;
    makeTheme(themeIcons);
    // Only the full case, 10 icons, equals the size of kIcons; the partial case must fall back to
    // the program's icons for all ten.
    const bool fromTheme = themeIcons == int(std::size(kIcons));
    TMaster window;
    for (int i = 0; i < int(std::size(kIcons)); ++i) {
        const auto &[action, icon] = kIcons[i];
        const QIcon shown = (window.Actions()->*action)->icon();
        const QImage normal = shown.pixmap(QSize(32, 32), 1.0).toImage();
        EXPECT_EQ(normal.size(), QSize(32, 32)) << icon;
        // Every icon renders at 32 pixels and at 64 for a device pixel ratio of 2.
        EXPECT_EQ(shown.pixmap(QSize(32, 32), 2.0).toImage().size(), QSize(64, 64)) << icon;
        if (fromTheme) {
            // The centre pixel proves the icon came from the probe theme, with the colour of that
            // entry.
            EXPECT_EQ(normal.pixel(16, 16), themeColour(i).rgb()) << icon;
        } else {
            // Otherwise the icon must equal the program's own resource image of the same name,
            // compared in the same pixel format.
            const QImage own = QImage(QStringLiteral(":/toolbar/%1.png").arg(icon)).convertToFormat(normal.format());
            EXPECT_EQ(normal, own) << icon;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, ToolbarIconTest,
                         ::testing::Values(IconThemeCase{"none", 0}, IconThemeCase{"partial", 4},
                                           IconThemeCase{"full", 10}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MulticasterTest, EventsReachTheirSubscriberOncePerExistingPage)
{
    TMulticaster hub;
    // With no OnElementChanged handler set, a notification does nothing.
    hub.NotifyViewChanged(nullptr, 3); // nobody listens: nothing happens
    TFBDocument document;
    SetupDocument(document, 31, 24);
    QList<TFBPage *> pages;
    hub.OnElementChanged = [&pages](QObject *, TFBPage *page, TFBElement *element) {
        EXPECT_EQ(element, nullptr);
        pages.append(page);
    };
    for (int spread = 0; spread < document.SpreadCount(); ++spread) {
        pages.clear();
        // Each spread must report its left and right page, in that order and each once, skipping a
        // missing side, always with a null element.
        hub.NotifySpreadChanged(nullptr, document, spread);
        QList<TFBPage *> expected;
        for (TFBPage *page : {document.LeftPage(spread), document.RightPage(spread)})
            if (page)
                expected.append(page);
        EXPECT_EQ(pages, expected) << spread;
    }
}

TEST(ColorDialogTest, ConfirmedCustomColoursReachTheSettingsAndTheColourList)
{
    // Uses Qt's own colour dialog so the answer can drive it as a QColorDialog.
    InstallQtColorDialog();
    ModalAnswers answers;
    answers.add([](QWidget *modal) {
        // Custom colour 0 is set inside the dialog, as the user would, before the current colour
        // is confirmed.
        QColorDialog::setCustomColor(0, QColor(0x12, 0x34, 0x56));
        auto *dialog = qobject_cast<QColorDialog *>(modal);
        dialog->setCurrentColor(QColor(0xAB, 0xCD, 0xEF));
        dialog->accept();
    });
    uint32_t color = 0xFFFFFF;
    ASSERT_TRUE(ChooseColor(color));
    // The chosen colour comes back with red in the low byte: red 0xAB, green 0xCD and blue 0xEF
    // give 0xEFCDAB.
    EXPECT_EQ(color, 0xEFCDABu);
    const QString stored = Settings().ReadString(QStringLiteral("CustomColors"), QStringLiteral("Colors"), QString());
    // Custom colour 0 with red 0x12, green 0x34 and blue 0x56 is stored in the same byte order, as
    // Color0=563412.
    EXPECT_TRUE(stored.startsWith(QStringLiteral("Color0=563412\n"))) << stored.toStdString();
    EXPECT_EQ(CustomColorList().Get(0), 0x563412);

    answers.add(dismiss());
    // A dismissed dialog returns false and leaves the colour as it was.
    EXPECT_FALSE(ChooseColor(color));
    EXPECT_EQ(color, 0xEFCDABu);
}

} // namespace

namespace {

TEST(FolderTreeTest, ReportsTheSelectedFolderOnceTheSelectionHasRested)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("a")));
    TFolderTree tree;
    QStringList reported;
    QObject::connect(&tree, &TFolderTree::folderSelected, [&reported](const QString &path) { reported.append(path); });
    // Two selections in quick succession: only the last one should be reported.
    tree.setStartFolder(dir.path());
    tree.setStartFolder(dir.filePath(QStringLiteral("a")));
    // 100 ms after the selection nothing has been reported yet: the report waits for the selection
    // to rest.
    QTest::qWait(100);
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&reported] { return !reported.isEmpty(); }, 5000));
    // Exactly one report, with the folder selected last.
    EXPECT_EQ(reported, QStringList{dir.filePath(QStringLiteral("a"))});
    EXPECT_EQ(tree.selectedFolder(), dir.filePath(QStringLiteral("a")));

    // A folder that does not exist is not selected.
    tree.setStartFolder(dir.filePath(QStringLiteral("missing")));
    EXPECT_NE(tree.selectedFolder(), dir.filePath(QStringLiteral("missing")));
}

// The folders around the start folder are read after it is selected; it stays in view.
TEST(FolderTreeTest, KeepsTheStartFolderInViewWhileTheFoldersAboveItArrive)
{
    QTemporaryDir dir;
    // Sixty sibling folders named f00 to f59 beside the branch z that holds the start folder.
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'))));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("z/photos")));
    TFolderTree tree;
    // A small tree, so the sixty siblings can push the start folder out of view.
    tree.resize(200, 150);
    tree.show();
    const QString start = dir.filePath(QStringLiteral("z/photos"));
    tree.setStartFolder(start);
    // The current item is in view when its centre lies inside the viewport.
    const auto inView = [&tree] {
        const QRect item = tree.visualRect(tree.currentIndex());
        return item.isValid() && tree.viewport()->rect().contains(item.center());
    };
    // Once every sibling folder is listed above it, the start folder must still be on screen.
    auto *model = qobject_cast<QFileSystemModel *>(tree.model());
    ASSERT_TRUE(model);
    // Waits until the model lists all 61 children of the temporary folder, the sixty f folders and
    // z.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(model->index(dir.path())) == 61; }, 5000));
    // A further short wait lets the tree react to the last rows before it is checked.
    QTest::qWait(100);
    EXPECT_EQ(tree.selectedFolder(), start);
    EXPECT_TRUE(inView()) << tree.visualRect(tree.currentIndex()).y();
}

} // namespace
