/*
 * Tests the calendar properties dialog on a fixture album of twelve monthly calendars, always
 * opening it on the third one. Each test sets controls found by object name and presses one of the
 * closing buttons. It then checks the calendar data, the document's modified flag, the undo
 * history and how many element-change notices the multicaster sent. The fixture sets an English
 * default locale, so number texts are parsed and shown the same way in every run. It also clears
 * the history and the notice hook before and after each test.
 */
#include "calendar/Kalender.h"
#include "ModalAnswers.h"
#include "PageViewFixture.h"
#include "workspace/common/ColorPopupButton.h"
#include "workspace/common/FloatEdit.h"
#include "workspace/common/FontBoxes.h"
#include "workspace/common/Multicaster.h"
#include "workspace/dialogs/KalenderPropDlg.h"
#include "workspace/history/UndoManager.h"

#include <gtest/gtest.h>
#include <QGroupBox>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

using namespace PageViewFixture;

namespace {

// Short name for the shared undo manager, whose steps the tests count and undo.
TUndoManager &History()
{
    return TUndoManager::Instance();
}

// The twelve monthly calendars of a calendar album of 2027; the dialog is opened on March.
class KalenderPropDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The default locale is saved so that TearDown can restore it for tests that run
        // afterwards.
        saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        MakeAlbum(doc, kCalendarA4, 2027);
        // Every calendar element of every page is collected in page order, which makes index 2
        // March.
        for (TFBPage *page : doc.Pages)
            for (TFBElement *element : page->Kalenderlist)
                calendars.push_back(static_cast<TFBKalenderElement *>(element));
        ASSERT_EQ(calendars.size(), 12u);
        // Cleared so that UndoCount counts only the steps made by the test's own dialog.
        History().Clear();
        // Each element-change notice increments notices, so a test can check that one OK sends one
        // notice and a refused OK sends none.
        Multicaster().OnElementChanged = [this](QObject *, TFBPage *, TFBElement *) { ++notices; };
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it is removed before the fixture is destroyed.
        Multicaster().OnElementChanged = {};
        History().Clear();
        QLocale::setDefault(saved);
    }

    TKalenderData &march() { return *calendars[2]->KalenderData; }
    // Each call builds a new dialog that reads the current data again; tests use this to see what
    // a second opening shows.
    std::unique_ptr<TKalenderPropDlg> open() { return std::make_unique<TKalenderPropDlg>(nullptr, *calendars[2]); }

    // Looks a child up by object name. A missing name fails the expectation with that name, but
    // the null pointer is still returned.
    template <class T> static T *control(TKalenderPropDlg &dialog, const char *name)
    {
        T *found = dialog.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static void click(TKalenderPropDlg &dialog, const char *button) { control<QAbstractButton>(dialog, button)->click(); }
    static void setText(TKalenderPropDlg &dialog, const char *edit, const char *text)
    {
        control<TFloatEdit>(dialog, edit)->setText(QString::fromUtf8(text));
    }
    static TFontNameBox *fontBox(TKalenderPropDlg &dialog, const char *group)
    {
        // Font name boxes are found inside the named group box of their section rather than by a
        // name of their own.
        return control<QGroupBox>(dialog, group)->findChild<TFontNameBox *>();
    }

    QLocale saved;
    TFBDocument doc;
    std::vector<TFBKalenderElement *> calendars;
    int notices = 0;
};

TEST_F(KalenderPropDlgTest, EachSectionsStyleButtonsChangeOnlyThatSectionsFont)
{
    const TKalenderData before = march();
    march().Font.Style |= TFontData::fsStrikeOut; // a style the dialog does not offer goes
    auto dialog = open();
    click(*dialog, "BtnFettMonatJahrFont");
    click(*dialog, "BtnUnterstrichenWochentagFont");
    click(*dialog, "BtnOK");

    // Each style button toggles one bit, so XOR with the old style gives the expected value
    // whether or not the bit was set before.
    EXPECT_EQ(march().MonatJahrFont.Style, before.MonatJahrFont.Style ^ TFontData::fsBold);
    EXPECT_EQ(march().WochentagFont.Style, before.WochentagFont.Style ^ TFontData::fsUnderline);
    // Compared with the style from before strike-out was added, so OK must have dropped that extra
    // style.
    EXPECT_EQ(march().Font.Style, before.Font.Style);
    EXPECT_EQ(march().SondertagFont.Style, before.SondertagFont.Style);
    // A second opening must show the stored bold state on the button.
    EXPECT_EQ(open()->findChild<QToolButton *>(QStringLiteral("BtnFettMonatJahrFont"))->isChecked(),
              march().MonatJahrFont.bold());
    // Two sections changed, yet one OK gives one undo step and one notice.
    EXPECT_TRUE(doc.Modified);
    EXPECT_EQ(History().UndoCount(), 1);
    EXPECT_EQ(notices, 1);
}

TEST_F(KalenderPropDlgTest, NoColourAndTheColourOneAreStoredAsNone)
{
    // ColorZellen holds the popup's no-colour value and ColorZeilen is cleared in the dialog;
    // after OK both hold KalenderNoColor, and reopening maps it back to kNoColor.
    march().ColorZellen = TZQColorPopupButton::kNoColor;
    march().ColorZeilen = 0x123456;
    auto dialog = open();
    EXPECT_EQ(control<TZQColorPopupButton>(*dialog, "cbColorZeilen")->Color(), 0x123456u);
    control<TZQColorPopupButton>(*dialog, "cbColorZeilen")->SetColor(TZQColorPopupButton::kNoColor);
    click(*dialog, "BtnOK");
    EXPECT_EQ(march().ColorZeilen, KalenderNoColor);
    EXPECT_EQ(march().ColorZellen, KalenderNoColor);
    EXPECT_EQ(control<TZQColorPopupButton>(*open(), "cbColorZeilen")->Color(), TZQColorPopupButton::kNoColor);
}

TEST_F(KalenderPropDlgTest, AlignmentsAndAFontNameNotInstalledIsKept)
{
    // Each case gives a stored FTextAlign value, the horizontal and vertical buttons that must be
    // down for it, and the value OK writes. For example, stored 3 shows as right and top and is
    // written back as 2, while 5, 10 and 0 come back unchanged.
    const struct {
        int stored;
        const char *down[2];
        int written;
    } cases[] = {{3, {"BtnRechtsFTextAlign", "BtnObenFTextAlign"}, 2},
                 {5, {"BtnZentriertFTextAlign", "BtnVZentriertFTextAlign"}, 5},
                 {10, {"BtnRechtsFTextAlign", "BtnUntenFTextAlign"}, 10},
                 {0, {"BtnLinksFTextAlign", "BtnObenFTextAlign"}, 0}};
    for (const auto &c : cases) {
        march().FTextAlign = c.stored;
        // A family name that is not installed must survive OK unchanged rather than be replaced by
        // what the box shows.
        march().Font.Name = QStringLiteral("Keine Solche Schrift");
        auto dialog = open();
        for (const char *name : c.down)
            EXPECT_TRUE(control<QToolButton>(*dialog, name)->isChecked()) << c.stored << " " << name;
        click(*dialog, "BtnOK");
        EXPECT_EQ(march().FTextAlign, c.written);
        EXPECT_EQ(march().Font.Name, QStringLiteral("Keine Solche Schrift"));
    }
}

TEST_F(KalenderPropDlgTest, ChosenFontNameIsTakenAndFoundAgainWhateverItsCase)
{
    auto dialog = open();
    TFontNameBox *box = fontBox(*dialog, "gbSchriftartMonatJahrFont");
    ASSERT_GT(box->count(), 1);
    // Picks the last entry, or the first one when the last is already selected, so the choice
    // always differs from the current one.
    const int chosen = box->currentIndex() == box->count() - 1 ? 0 : box->count() - 1;
    const QString family = box->itemText(chosen);
    box->setCurrentIndex(chosen);
    click(*dialog, "BtnOK");
    EXPECT_EQ(march().MonatJahrFont.Name, family);
    // Stored in upper case to check that the box finds the family whatever its case.
    march().MonatJahrFont.Name = family.toUpper();
    EXPECT_EQ(fontBox(*open(), "gbSchriftartMonatJahrFont")->currentText(), family);
}

TEST_F(KalenderPropDlgTest, NumbersTypedAsShownComeBackTheSame)
{
    auto dialog = open();
    // Values with one or two decimals check that the text is parsed and later shown again without
    // rounding noise; stored values are compared as floats such as 12.3f.
    setText(*dialog, "edFontHeight", "12.3");
    setText(*dialog, "edWochentagFontHeight", "12.3");
    setText(*dialog, "edMonatJahrSize", "17.25");
    setText(*dialog, "edCellPadding1", "2.5");
    click(*dialog, "BtnOK");
    EXPECT_EQ(march().FontHeight, 12.3f);
    EXPECT_EQ(march().CellPadding.Top, 2.5f);
    auto again = open();
    EXPECT_EQ(control<TFloatEdit>(*again, "edFontHeight")->text(), QStringLiteral("12.3"));
    EXPECT_EQ(control<TFloatEdit>(*again, "edWochentagFontHeight")->text(), QStringLiteral("12.3"));
    EXPECT_EQ(control<TFloatEdit>(*again, "edMonatJahrSize")->text(), QStringLiteral("17.25"));
    EXPECT_EQ(control<TFloatEdit>(*again, "edCellPadding1")->text(), QStringLiteral("2.5"));
}

TEST_F(KalenderPropDlgTest, AnEditWithoutANumberAppliesNothingAndKeepsTheDialogOpen)
{
    const TKalenderData before = march();
    auto dialog = open();
    dialog->show();
    click(*dialog, "BtnFettFont");                   // read before the bad edit
    setText(*dialog, "edFontHeight", "33");          // read before the bad edit
    setText(*dialog, "edWochentagRowSpacing2", "");  // no number
    QString message;
    // ModalAnswers handles the next modal window. The handler records the message box text and
    // accepts it, and a new handler is added after each click for the next button.
    ModalAnswers answers;
    answers.add([&message](QWidget *modal) {
        message = qobject_cast<QMessageBox *>(modal)->text();
        qobject_cast<QMessageBox *>(modal)->accept();
    });
    // OK and OK for all must both refuse the empty edit with the same message.
    for (const char *button : {"BtnOK", "BtnOKfuerAlle"}) {
        click(*dialog, button);
        EXPECT_EQ(message, QStringLiteral("'' ist kein gültiger Gleitkommawert"));
        message.clear();
        answers.add([&message](QWidget *modal) {
            message = qobject_cast<QMessageBox *>(modal)->text();
            qobject_cast<QMessageBox *>(modal)->accept();
        });
    }
    // Even the bold and height changes made before the bad edit are not applied.
    EXPECT_TRUE(march() == before);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(History().UndoCount(), 0);
    EXPECT_FALSE(doc.Modified);
    EXPECT_EQ(notices, 0);
}

TEST_F(KalenderPropDlgTest, OkForAllChangesEveryCalendarKeepingItsMonthAndYear)
{
    // Calendar 7 is moved to 2028 to check that OK for all keeps each calendar's own year instead
    // of copying March's.
    calendars[7]->KalenderData->SetJahr(2028);
    const int titleStyle = march().MonatJahrFont.Style;
    ASSERT_FALSE(titleStyle & TFontData::fsBold);
    auto dialog = open();
    click(*dialog, "BtnFettMonatJahrFont");
    control<TZQColorPopupButton>(*dialog, "cbColorMonatJahrFont")->SetColor(0xFF0000); // blue
    click(*dialog, "BtnOKfuerAlle");

    for (int i = 0; i < 12; ++i) {
        const TKalenderData &data = *calendars[i]->KalenderData;
        // Each calendar gets March's title style plus bold and the new colour, while its month
        // stays i + 1.
        EXPECT_EQ(data.MonatJahrFont.Style, titleStyle | TFontData::fsBold) << i;
        EXPECT_EQ(data.MonatJahrFont.Color, 0xFF0000) << i;
        EXPECT_EQ(data.Monat(), i + 1);
        EXPECT_EQ(data.Jahr(), i == 7 ? 2028 : 2027);
    }
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The change to all twelve calendars is a single undo step, and undoing it restores the title
    // style on each of them.
    ASSERT_EQ(History().UndoCount(), 1);
    History().Undo(doc);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(calendars[i]->KalenderData->MonatJahrFont.Style, titleStyle) << i;
}

TEST_F(KalenderPropDlgTest, ApplyThenCancelKeepsTheAppliedChangesAsOneStep)
{
    const TKalenderData before = march();
    auto dialog = open();
    dialog->show();
    click(*dialog, "BtnKursivFont");
    // Apply stores the italic change and keeps the dialog open; the height typed after it is
    // dropped by Cancel.
    click(*dialog, "BtnUebernehmen");
    EXPECT_TRUE(dialog->isVisible());
    setText(*dialog, "edFontHeight", "40");
    click(*dialog, "BtnAbbrechen");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(march().Font.Style, before.Font.Style ^ TFontData::fsItalic);
    EXPECT_EQ(march().FontHeight, before.FontHeight);
    // The applied change stays in the history as one step, and undoing it gives back March exactly
    // as it was.
    EXPECT_EQ(History().UndoCount(), 1);
    History().Undo(doc);
    EXPECT_TRUE(march() == before);
}

} // namespace
