/*
 * Drives the main window through its menus, tool buttons and modal dialogs, with ModalAnswers
 * answering each dialog as it opens. Each fixture builds and shows a fresh window on the start
 * document, with the stored language removed before and after. Answers are functions queued in
 * order that act on the dialog they receive, and answers.seen() is compared with the class names
 * of the dialogs that came up. Albums are made with SetupDocument and SaveAlbum in a temporary
 * directory and read back with LoadAlbum to check what reached the disk. Further tests cover the
 * multicaster, the colour dialog and the folder tree without the window.
 */
#include "ModalAnswers.h"

#include "document/AlbumFile.h"
#include "document/ColorList.h"
#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "localization/Localize.h"
#include "localization/ZQRegistry.h"
#include "workspace/ColorDialog.h"
#include "workspace/DateiNeuDlg.h"
#include "workspace/MainActions.h"
#include "workspace/Mainform.h"
#include "workspace/Multicaster.h"
#include "workspace/PageBar.h"
#include "workspace/StartUp.h"
#include "workspace/ToolArea.h"

#include <gtest/gtest.h>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// Clicks the given standard button of the dialog, which is taken to be a QMessageBox.
ModalAnswers::Answer press(QMessageBox::StandardButton which)
{
    return [which](QWidget *modal) { qobject_cast<QMessageBox *>(modal)->button(which)->click(); };
}

// Types the path into the dialog's file name field, as a user would. (selectFile leaves the field
// alone once it has the focus, so whether it took the name would depend on timing.)
ModalAnswers::Answer chooseFile(const QString &path)
{
    return [path](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
        static_cast<QDialog *>(dialog)->accept();
    };
}

// Rejects through the event queue, so the reject runs inside the dialog's own event loop after the
// answer has returned.
ModalAnswers::Answer dismiss()
{
    return [](QWidget *modal) { QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection); };
}

// Chooses the first layout of the first format in the wizard.
ModalAnswers::Answer buildTradition()
{
    return [](QWidget *modal) {
        auto *next = modal->findChild<QPushButton *>(QStringLiteral("BtnWeiter"));
        next->click();
        next->click();
    };
}

// The main window on the start document, shown, with the German texts.
class MainformTest : public ::testing::Test
{
protected:
    // The setting is deleted before the window is built, so a language stored by an earlier run
    // cannot take effect.
    MainformTest() { Settings().DeleteValue(QString(), QStringLiteral("Sprache")); }
    ~MainformTest() override
    {
        // The window is destroyed first; then the language goes back to index 0 and the stored
        // choice is removed again, so no test passes a language on.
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
        // 24 pages; the tests below rely on this count, with index 23 as the last page.
        SetupDocument(album, docType, 24);
        SaveAlbum(album, path(name));
        return path(name);
    }
    QToolButton *toolButton(QAction *action) const
    {
        // The button the toolbar made for the action, so a click takes the path a user's click
        // would.
        return qobject_cast<QToolButton *>(window->Actions()->ToolBar->widgetForAction(action));
    }
    TFBDocument &document() const { return window->Document(); }

    QTemporaryDir dir;
    std::unique_ptr<TMaster> window;
    ModalAnswers answers;
};

TEST_F(MainformTest, StartsOnTheStartDocumentWithItsRegions)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brevoni DazivEvud - Unbenannt"));
    EXPECT_EQ(window->minimumSize(), QSize(700, 500));
    EXPECT_EQ(document().Pages.count(), 1);
    EXPECT_TRUE(window->TitleBar()->text().isEmpty());
    EXPECT_FALSE(window->Actions()->tbSchliessen->isVisible());
    EXPECT_FALSE(window->Actions()->mnuDuplizieren->isVisible());
    const QTabWidget *tools = window->ToolArea();
    EXPECT_EQ(tools->currentWidget()->objectName(), QStringLiteral("tsBilder"));
    EXPECT_FALSE(tools->isTabVisible(tools->indexOf(tools->findChild<QWidget *>(QStringLiteral("tsClipart")))));
    EXPECT_GT(window->ToolArea()->colorList()->count(), 0);
    const QTabWidget *properties = window->PropertyTabs();
    EXPECT_EQ(properties->currentWidget()->objectName(), QStringLiteral("tsSeiten"));
    // Only the first property tab, tsSeiten, may be visible on the start document.
    for (int i = 1; i < properties->count(); ++i)
        EXPECT_FALSE(properties->isTabVisible(i)) << i;
    EXPECT_EQ(window->PageBar()->spreadCaption(), document().SpreadCaption(0));
}

struct StartCase {
    const char *name;
    QStringList arguments;
};

class StartUpTest : public MainformTest, public ::testing::WithParamInterface<StartCase>
{
};

TEST_P(StartUpTest, AnythingButOneExistingFileRunsNewAndCancellingKeepsTheStartDocument)
{
    QStringList arguments = GetParam().arguments;
    // Each name becomes a path inside the temporary directory, where none of them exists.
    for (QString &argument : arguments)
        argument = path(argument);
    StartUp(*window, arguments, 0);
    // Nothing is queued for the new-album dialog; the checks after it expect the window enabled
    // again and still on the one-page start document.
    EXPECT_EQ(answers.seen(), QStringList{QStringLiteral("TDateiNeuDlg")});
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brevoni DazivEvud - Unbenannt"));
    EXPECT_EQ(document().Pages.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Arguments, StartUpTest,
                         ::testing::Values(StartCase{"none", {}}, StartCase{"missing", {QStringLiteral("gone.pmp")}},
                                           StartCase{"two", {QStringLiteral("a.pmp"), QStringLiteral("b.pmp")}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(MainformTest, StartUpOpensTheOneExistingFile)
{
    // Type 32 with 24 pages, saved so it exists; a single existing file opens without any dialog.
    const QString album = makeAlbum(QStringLiteral("ferien.pmp"), 32);
    StartUp(*window, {album}, 0);
    EXPECT_TRUE(answers.seen().isEmpty());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brevoni DazivEvud - ferien.pmp"));
    EXPECT_EQ(document().Pages.count(), 24);
    EXPECT_EQ(document().FileName, album);
    EXPECT_FALSE(document().Modified);
}

enum class Command { New, Open, Close };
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
    // With no file name, Yes cannot save in place and must ask for a name first.
    if (reply == Reply::YesThenCancelSave)
        document().FileName.clear();
    // Dropping one of the 24 pages makes the edit visible on disk: the file has 23 pages only if a
    // save went through.
    document().Pages.removeAt(23);
    document().Modified = true;

    const QMap<Reply, QMessageBox::StandardButton> buttons{{Reply::Cancel, QMessageBox::Cancel},
                                                           {Reply::No, QMessageBox::No},
                                                           {Reply::YesNamed, QMessageBox::Yes},
                                                           {Reply::YesThenCancelSave, QMessageBox::Yes}};
    // The message box is answered first; after Yes with no name, the save dialog that follows is
    // dismissed.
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

    // No, and Yes with a name, go on with the command; Cancel and a dismissed save stop it.
    const bool goesOn = reply == Reply::No || reply == Reply::YesNamed;
    QStringList expected{QStringLiteral("QMessageBox")};
    if (reply == Reply::YesThenCancelSave)
        expected.append(QStringLiteral("QFileDialog"));
    // A command that goes on then opens its own dialog, which no answer handles: New shows
    // TDateiNeuDlg, Open a file dialog, and Close none. Example: Open with YesNamed expects a
    // message box and then a file dialog, with 23 pages on disk.
    if (goesOn && command != Command::Close)
        expected.append(command == Command::New ? QStringLiteral("TDateiNeuDlg") : QStringLiteral("QFileDialog"));
    EXPECT_EQ(answers.seen(), expected);
    // close() returns true only when the window was allowed to close.
    EXPECT_EQ(closed, goesOn && command == Command::Close);

    TFBDocument onDisk;
    LoadAlbum(onDisk, album);
    // Only YesNamed writes the file; every other reply leaves its 24 pages.
    EXPECT_EQ(onDisk.Pages.count(), reply == Reply::YesNamed ? 23 : 24);
    if (!goesOn) {
        // A stopped command leaves the edited document in the window, still modified.
        EXPECT_TRUE(document().Modified);
        EXPECT_EQ(document().Pages.count(), 23);
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllAnswers, PromptTest,
    ::testing::ValuesIn(std::vector<PromptCase>{
        {Command::New, Reply::Cancel}, {Command::New, Reply::No}, {Command::New, Reply::YesNamed},
        {Command::New, Reply::YesThenCancelSave}, {Command::Open, Reply::Cancel}, {Command::Open, Reply::No},
        {Command::Open, Reply::YesNamed}, {Command::Open, Reply::YesThenCancelSave}, {Command::Close, Reply::Cancel},
        {Command::Close, Reply::No}, {Command::Close, Reply::YesNamed}, {Command::Close, Reply::YesThenCancelSave}}));

TEST_F(MainformTest, SaveWritesANamedAlbumWithoutAskingAndReplacesTheFile)
{
    const QString album = makeAlbum(QStringLiteral("album.pmp"), 31);
    window->OpenAlbum(album);
    document().Pages.removeAt(23);
    document().Modified = true;
    // The document has a file name, so the toolbar's save writes without a dialog.
    QTest::mouseClick(toolButton(window->Actions()->tbSpeichern), Qt::LeftButton);
    EXPECT_TRUE(answers.seen().isEmpty());
    EXPECT_FALSE(document().Modified);
    TFBDocument onDisk;
    LoadAlbum(onDisk, album);
    EXPECT_EQ(onDisk.Pages.count(), 23);
    // Only the album itself is in the directory, so the save leaves no second file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("album.pmp")});
}

TEST_F(MainformTest, SaveAsNamesTheAlbumAndOpenReadsItBack)
{
    // The first Save As names the start document; Open then replaces it with another album, of
    // type 33.
    answers.add(chooseFile(path(QStringLiteral("neu.pmp"))));
    window->SaveAlbumAs();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brevoni DazivEvud - neu.pmp"));
    answers.add(chooseFile(makeAlbum(QStringLiteral("other.pmp"), 33)));
    window->OpenAlbumCommand();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brevoni DazivEvud - other.pmp"));
    EXPECT_EQ(document().Pages.count(), 24);
    EXPECT_TRUE(answers.allUsed());
}

TEST_F(MainformTest, ADamagedAlbumSaysSoOnceAndItsFirstSaveAsksForAName)
{
    const QString album = makeAlbum(QStringLiteral("album.pmp"), 31);
    QFile file(album);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray original = file.readAll();
    // Cutting 100 bytes ends the file inside its last record, so loading reports damage.
    file.resize(original.size() - 100); // cut inside the last record
    file.close();
    // The expected bytes of the damaged file, used to show that later saves never touch it.
    const QByteArray damaged = original.left(original.size() - 100);

    QString message;
    answers.add([&message](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        message = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    window->OpenAlbum(album);
    EXPECT_EQ(answers.seen(), QStringList{QStringLiteral("QMessageBox")});
    EXPECT_TRUE(message.startsWith(QStringLiteral("Das Album ist beschädigt"))) << message.toStdString();

    // Save asks for a name instead of writing over the damaged original; then saves go there.
    const QString copy = path(QStringLiteral("repaired.pmp"));
    answers.add(chooseFile(copy));
    QTest::mouseClick(toolButton(window->Actions()->tbSpeichern), Qt::LeftButton);
    EXPECT_EQ(answers.seen().size(), 2);
    EXPECT_TRUE(QFile::exists(copy));
    QFile after(album);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // The damaged original is byte for byte as it was.
    EXPECT_EQ(after.readAll(), damaged);
    document().Modified = true;
    // Once the album is named, a save goes to the copy without asking, so the dialog count stays
    // at 2.
    QTest::mouseClick(toolButton(window->Actions()->tbSpeichern), Qt::LeftButton);
    EXPECT_EQ(answers.seen().size(), 2);
    EXPECT_TRUE(answers.allUsed());
}

TEST_F(MainformTest, PageButtonsStopAtTheEndsAndStillUpdateTheLabel)
{
    window->OpenAlbum(makeAlbum(QStringLiteral("album.pmp"), 31));
    const int last = document().SpreadCount() - 1;
    // At least three spreads are needed so that spread 1 differs from both ends.
    ASSERT_GT(last, 1);
    auto *back = window->PageBar()->findChild<QToolButton *>(QStringLiteral("btnSeiteZurueck"));
    auto *forward = window->PageBar()->findChild<QToolButton *>(QStringLiteral("btnSeiteVor"));

    // The caption is spoiled first so the test sees the label rewritten even though back cannot
    // move past spread 0.
    window->PageBar()->setSpreadCaption(QStringLiteral("stale"));
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(window->ViewIndex(), 0);
    EXPECT_EQ(window->PageBar()->spreadCaption(), document().SpreadCaption(0));

    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(window->ViewIndex(), 1);
    EXPECT_EQ(window->PageBar()->spreadCaption(), document().SpreadCaption(1));

    // Jumps straight to the last spread through the multicaster.
    Multicaster().NotifyViewChanged(nullptr, last);
    window->PageBar()->setSpreadCaption(QStringLiteral("stale"));
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(window->ViewIndex(), last);
    EXPECT_EQ(window->PageBar()->spreadCaption(), document().SpreadCaption(last));

    // A spread of -1 is ignored, and the view stays where it was.
    Multicaster().NotifyViewChanged(nullptr, -1);
    EXPECT_EQ(window->ViewIndex(), last);
}

TEST_F(MainformTest, ShadowToggleFlipsTheShadowsWithoutMakingTheAlbumModified)
{
    window->OpenAlbum(makeAlbum(QStringLiteral("album.pmp"), 31));
    // The toggle is tested only on an album that allows shadows.
    ASSERT_TRUE(document().PictureShadowsAllowed);
    const bool before = document().PicturesHaveShadows;
    QToolButton *button = toolButton(window->Actions()->tbBilderschatten);
    EXPECT_EQ(button->isChecked(), before);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(document().PicturesHaveShadows, !before);
    EXPECT_EQ(button->isChecked(), !before);
    EXPECT_FALSE(document().Modified);
}

TEST_F(MainformTest, LayoutsTabFollowsTheDocumentType)
{
    EXPECT_FALSE(window->ToolArea()->isLayoutsTabVisible());
    answers.add(buildTradition());
    // NewAlbum opens the wizard, which the queued answer completes with two clicks on BtnWeiter.
    window->NewAlbum();
    EXPECT_TRUE(window->ToolArea()->isLayoutsTabVisible());
    EXPECT_GT(window->ToolArea()->layoutList()->count(), 0);
    EXPECT_EQ(window->TitleBar()->text(), QStringLiteral("DazivEvud A5 - Tradition"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brevoni DazivEvud - Unbenannt"));
    EXPECT_EQ(document().Pages.count(), 24);
    EXPECT_FALSE(document().Modified);

    // The start document is saved to a file and opened, to check that the tab hides again when an
    // album of that type is loaded.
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
    // Index 0 is Deutsch, first in the language menu tested below. A Portuguese system locale
    // falls back to it, while British English selects index 1.
    Localizer().SelectStartupLanguage(QLocale(QLocale::Portuguese, QLocale::Portugal));
    EXPECT_EQ(Localizer().LanguageIndex(), 0);
    Localizer().SelectStartupLanguage(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(Localizer().LanguageIndex(), 1);
}

TEST_F(MainformTest, TheLanguageMenuOffersSixLanguagesAndStoresTheChoice)
{
    TMainActions &actions = *window->Actions();
    // aboutToShow is emitted by hand, so whatever the menu prepares before opening runs without
    // the menu appearing.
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
    // -1 is the default, returned only if nothing was stored.
    EXPECT_EQ(Settings().ReadInteger(QString(), QStringLiteral("Sprache"), -1), 1);
}

TEST_F(MainformTest, AboutShowsProductFileVersionAndNotice)
{
    QStringList texts;
    answers.add([&texts](QWidget *modal) {
        for (const QLabel *label : modal->findChildren<QLabel *>())
            texts.append(label->text());
        // Accepted through the event queue, once the dialog's own loop is running.
        QMetaObject::invokeMethod(modal, "accept", Qt::QueuedConnection);
    });
    window->ShowAbout();
    EXPECT_EQ(answers.seen(), QStringList{QStringLiteral("TAboutDlg")});
    EXPECT_TRUE(texts.contains(QStringLiteral("Brevoni Photobook 3.02")));
    // Exactly one label must hold a file version of the form FV a.b.c Build followed by four
    // digits.
    EXPECT_EQ(texts.filter(QRegularExpression(QStringLiteral("^FV \\d+\\.\\d+\\.\\d+ Build \\d{4}$"))).size(), 1);
    EXPECT_EQ(texts.filter(QStringLiteral("Copyright")).size(), 1);
}

TEST(MulticasterTest, EventsReachTheirSubscriberOncePerExistingPage)
{
    TMulticaster hub;
    // With no subscriber, the call must simply return.
    hub.NotifyViewChanged(nullptr, 3); // nobody listens: nothing happens
    TFBDocument document;
    SetupDocument(document, 31, 24);
    QList<TFBPage *> pages;
    // Records each page passed in; a spread-wide notification passes no element.
    hub.OnElementChanged = [&pages](QObject *, TFBPage *page, TFBElement *element) {
        EXPECT_EQ(element, nullptr);
        pages.append(page);
    };
    for (int spread = 0; spread < document.SpreadCount(); ++spread) {
        pages.clear();
        hub.NotifySpreadChanged(nullptr, document, spread);
        QList<TFBPage *> expected;
        // Left page then right page, skipping a side the spread lacks, is the expected order.
        for (TFBPage *page : {document.LeftPage(spread), document.RightPage(spread)})
            if (page)
                expected.append(page);
        EXPECT_EQ(pages, expected) << spread;
    }
}

TEST(ColorDialogTest, ConfirmedCustomColoursReachTheSettingsAndTheColourList)
{
    // Makes ChooseColor use Qt's own colour dialog, so the answer below can drive it.
    InstallQtColorDialog();
    ModalAnswers answers;
    answers.add([](QWidget *modal) {
        QColorDialog::setCustomColor(0, QColor(0x12, 0x34, 0x56));
        auto *dialog = qobject_cast<QColorDialog *>(modal);
        dialog->setCurrentColor(QColor(0xAB, 0xCD, 0xEF));
        dialog->accept();
    });
    uint32_t color = 0xFFFFFF;
    ASSERT_TRUE(ChooseColor(color));
    // Colours come back with red in the low byte: QColor(0xAB, 0xCD, 0xEF) gives 0xEFCDAB.
    EXPECT_EQ(color, 0xEFCDABu);
    const QString stored = Settings().ReadString(QStringLiteral("CustomColors"), QStringLiteral("Colors"), QString());
    // The stored custom colour uses the same byte order: 0x12, 0x34, 0x56 is written as 563412.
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
    // Two folders are set in quick succession; only the last may be reported, and only after a
    // pause.
    tree.setStartFolder(dir.path());
    tree.setStartFolder(dir.filePath(QStringLiteral("a")));
    // No report is expected after 100 ms; after that, up to 5 seconds are allowed for it.
    QTest::qWait(100);
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&reported] { return !reported.isEmpty(); }, 5000));
    EXPECT_EQ(reported, QStringList{dir.filePath(QStringLiteral("a"))});
    EXPECT_EQ(tree.selectedFolder(), dir.filePath(QStringLiteral("a")));

    // A folder that does not exist is not taken as the selection.
    tree.setStartFolder(dir.filePath(QStringLiteral("missing")));
    EXPECT_NE(tree.selectedFolder(), dir.filePath(QStringLiteral("missing")));
}

} // namespace
