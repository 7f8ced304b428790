/*
 * Checks how a form translates its named widgets, actions, menus and file dialog from a language
 * file, and how collecting mode gathers the German texts instead. Each form names its children and
 * then calls InitLocalizerForm, which reads the section named after the form's class; a nested
 * form reads its own section. ApplyLanguageFile loads a file and retranslates the forms alive at
 * that moment. The global localizer is reset to no language around each test.
 */
#include "workspace/common/LocalizerForm.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A panel inside the dialog that is a form of its own.
class TTestPanel : public QWidget, public TLocalizerForm
{
    Q_OBJECT

public:
    // The label gets its object name before InitLocalizerForm, since entries are matched to parts
    // by that name.
    explicit TTestPanel(QWidget *parent) : QWidget(parent), TLocalizerForm(this)
    {
        label->setObjectName(QStringLiteral("lblPanel"));
        InitLocalizerForm();
    }
    QLabel *label = new QLabel(QStringLiteral("Tafel"), this);
};

class TTestDlg : public QDialog, public TLocalizerForm
{
    Q_OBJECT

public:
    TTestDlg() : TLocalizerForm(this)
    {
        setWindowTitle(QStringLiteral("Drucken"));
        name(okButton, "btnOK");
        name(cancelButton, "btnAbbrechen");
        name(info, "lblInfo");
        name(border, "gbRand");
        name(edit, "edName");
        name(kind, "cbArt");
        name(memo, "Memo1");
        name(tabs, "pcSeiten");
        name(page, "tsAllgemein");
        name(action, "actDrucken");
        name(newAction, "actNeu");
        name(fileMenu, "mnuDatei");
        name(openDialog, "OpenDialog");
        openDialog->setOption(QFileDialog::DontUseNativeDialog);
        openDialog->setWindowTitle(QStringLiteral("Datei öffnen"));
        kind->addItems({QStringLiteral("Eins"), QStringLiteral("Zwei")});
        memo->setPlainText(QStringLiteral("a\nb\nc\nd"));
        tabs->addTab(page, QStringLiteral("Allgemein"));
        action->setToolTip(QStringLiteral("Druckt"));
        // The panel is built inside the group box before the dialog's InitLocalizerForm, and the
        // tests show it still takes its text from the [TTestPanel] section.
        panel = new TTestPanel(border);
        InitLocalizerForm();
    }

    int afterTranslateRuns = 0;
    QString message;
    QPushButton *okButton = new QPushButton(QStringLiteral("OK"), this);
    QPushButton *cancelButton = new QPushButton(QStringLiteral("Abbrechen"), this);
    QLabel *info = new QLabel(QStringLiteral("Info"), this);
    QGroupBox *border = new QGroupBox(QStringLiteral("Rand"), this);
    QLineEdit *edit = new QLineEdit(QStringLiteral("Name"), this);
    QComboBox *kind = new QComboBox(this);
    QPlainTextEdit *memo = new QPlainTextEdit(this);
    QTabWidget *tabs = new QTabWidget(this);
    QWidget *page = new QWidget;
    QAction *action = new QAction(QStringLiteral("Drucken"), this);
    QAction *newAction = new QAction(QStringLiteral("&Neu..."), this);
    QMenu *fileMenu = new QMenu(QStringLiteral("&Datei"), this);
    QFileDialog *openDialog = new QFileDialog(this);
    TTestPanel *panel = nullptr;

protected:
    // A string used in code is registered so collecting mode can list it; AfterTranslate fetches
    // its translation after each pass and counts the passes.
    void RegisterStrings() override { RegisterString(QStringLiteral("Seite %d wird gedruckt")); }
    void AfterTranslate() override
    {
        ++afterTranslateRuns;
        message = TranslateString(QStringLiteral("Seite %d wird gedruckt"));
    }

private:
    static void name(QObject *object, const char *objectName)
    {
        object->setObjectName(QLatin1String(objectName));
    }
};

// Keys match without regard to case (BTNOK, testdlg.caption), and #13##10# stands for a CR LF
// pair. List keys Items0, Items1 and so on are read up to the first gap, so Memo1.Lines2 is never
// reached. lblPanel in this section does not reach the panel.
const QByteArray kEnglish = QStringLiteral("[TTestDlg]\r\n"
                                           "testdlg.caption=Print\r\n"
                                           "BTNOK.Caption=Okay\r\n"
                                           "lblInfo.Caption=First#13##10#second\r\n"
                                           "gbRand.Caption=Border\r\n"
                                           "edName.Text=Your name\r\n"
                                           "actDrucken.Hint=Prints the album\r\n"
                                           "tsAllgemein.Caption=General\r\n"
                                           "mnuDatei.Caption=&File\r\n"
                                           "OpenDialog.Caption=Open file\r\n"
                                           "cbArt.Items0=One\r\n"
                                           "cbArt.Items1=Two\r\n"
                                           "cbArt.Items2=Three\r\n"
                                           "Memo1.Lines0=first line\r\n"
                                           "Memo1.Lines2=not reached: line 1 is missing\r\n"
                                           "lblPanel.Caption=from the wrong section\r\n"
                                           "Seite %d wird gedruckt=Printing page %d\r\n"
                                           "[TTestPanel]\r\n"
                                           "lblPanel.Caption=Panel\r\n")
                                .toUtf8();

// Every test starts and ends with no language loaded, as the program starts.
class LocalizerFormTest : public testing::Test
{
protected:
    void SetUp() override { Localizer().ApplyLanguageFile(0, {}); }
    void TearDown() override
    {
        // Collecting mode is switched off too, so a collecting test that fails does not leave it
        // on for the next one.
        Localizer().SetCollectingMode(false);
        Localizer().ApplyLanguageFile(0, {});
    }
};

TEST_F(LocalizerFormTest, AFormTranslatesItsNamedComponents)
{
    Localizer().ApplyLanguageFile(1, kEnglish);
    TTestDlg dialog;
    // The object name is the class name without its leading T, and that name, not the class name,
    // forms the caption key.
    EXPECT_EQ(dialog.objectName(), QStringLiteral("TestDlg"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Print"));
    EXPECT_EQ(dialog.okButton->text(), QStringLiteral("Okay"));
    EXPECT_EQ(dialog.cancelButton->text(), QStringLiteral("Abbrechen")) << "no entry keeps the text";
    EXPECT_EQ(dialog.info->text(), QStringLiteral("First\r\nsecond"));
    EXPECT_EQ(dialog.border->title(), QStringLiteral("Border"));
    EXPECT_EQ(dialog.edit->text(), QStringLiteral("Your name"));
    EXPECT_EQ(dialog.action->toolTip(), QStringLiteral("Prints the album"));
    // The file holds only a hint for this action, which becomes its tool tip; its text keeps the
    // German value.
    EXPECT_EQ(dialog.action->text(), QStringLiteral("Drucken"));
    EXPECT_EQ(dialog.tabs->tabText(0), QStringLiteral("General"));
    EXPECT_EQ(dialog.fileMenu->title(), QStringLiteral("&File"));
    EXPECT_EQ(dialog.openDialog->windowTitle(), QStringLiteral("Open file"));
    EXPECT_EQ(dialog.panel->label->text(), QStringLiteral("Panel"));
    EXPECT_EQ(dialog.message, QStringLiteral("Printing page %d"));
    // Building the dialog with a language loaded runs AfterTranslate twice.
    EXPECT_EQ(dialog.afterTranslateRuns, 2);
}

TEST_F(LocalizerFormTest, StringListsTakeTheLinesTheFileHas)
{
    Localizer().ApplyLanguageFile(1, kEnglish);
    TTestDlg dialog;
    ASSERT_EQ(dialog.kind->count(), 3);
    EXPECT_EQ(dialog.kind->itemText(0), QStringLiteral("One"));
    EXPECT_EQ(dialog.kind->itemText(2), QStringLiteral("Three"));
    EXPECT_EQ(dialog.memo->toPlainText(), QStringLiteral("first line\nb\nc\nd"));
}

TEST_F(LocalizerFormTest, ASwitchRetranslatesLivingForms)
{
    TTestDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Drucken"));
    EXPECT_EQ(dialog.message, QStringLiteral("Seite %d wird gedruckt"));

    Localizer().ApplyLanguageFile(1, kEnglish);
    // The switch reached the open dialog and its nested panel with no call on either.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Print"));
    EXPECT_EQ(dialog.panel->label->text(), QStringLiteral("Panel"));
    EXPECT_EQ(dialog.message, QStringLiteral("Printing page %d"));
    EXPECT_EQ(dialog.afterTranslateRuns, 3);
}

TEST_F(LocalizerFormTest, CollectingModeGathersTheGermanTexts)
{
    Localizer().SetCollectingMode(true);
    TTestDlg dialog;
    // Collected texts go into the localizer's language file by section and key, like a loaded
    // translation, and are read back with a default that marks a missing key.
    const TMyMemIniFile &collected = Localizer().LanguageFile();
    const auto text = [&](const char *section, const char *key) {
        return collected.ReadString(QLatin1String(section), QLatin1String(key), QStringLiteral("<none>"));
    };
    EXPECT_EQ(text("TTestDlg", "TestDlg.Caption"), QStringLiteral("Drucken"));
    EXPECT_EQ(text("TTestDlg", "btnAbbrechen.Caption"), QStringLiteral("Abbrechen"));
    EXPECT_EQ(text("TTestDlg", "lblInfo.Caption"), QStringLiteral("Info"));
    EXPECT_EQ(text("TTestDlg", "lblInfo.Text"), QStringLiteral("<none>")) << "one text, one key";
    EXPECT_EQ(text("TTestDlg", "edName.Text"), QStringLiteral("Name"));
    EXPECT_EQ(text("TTestDlg", "actDrucken.Hint"), QStringLiteral("Druckt"));
    EXPECT_EQ(text("TTestDlg", "tsAllgemein.Caption"), QStringLiteral("Allgemein"));
    EXPECT_EQ(text("TTestDlg", "mnuDatei.Caption"), QStringLiteral("&Datei"));
    EXPECT_EQ(text("TTestDlg", "actNeu.Caption"), QStringLiteral("&Neu..."));
    EXPECT_EQ(text("TTestDlg", "actNeu.Hint"), QStringLiteral("<none>")) << "Qt's made-up tool tip";
    EXPECT_EQ(text("TTestDlg", "OpenDialog.Caption"), QStringLiteral("Datei öffnen"));
    const QStringList keys = collected.ReadSection(QStringLiteral("TTestDlg"));
    EXPECT_FALSE(keys.contains(QStringLiteral("lookInLabel.Caption"))) << "the insides of Qt's file dialog";
    EXPECT_EQ(text("TTestDlg", "cbArt.Items1"), QStringLiteral("Zwei"));
    EXPECT_EQ(text("TTestDlg", "Memo1.Lines3"), QStringLiteral("d"));
    // The panel's label is collected only under the panel's own section.
    EXPECT_EQ(text("TTestDlg", "lblPanel.Caption"), QStringLiteral("<none>"));
    EXPECT_EQ(text("TTestPanel", "lblPanel.Caption"), QStringLiteral("Tafel"));
    // Collecting leaves the German texts on screen.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Drucken"));
}

} // namespace

#include "LocalizerFormTest.moc"
