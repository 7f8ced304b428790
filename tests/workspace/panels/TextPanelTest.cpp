/*
 * Checks the font boxes, the rich-text editor and the text panel. FontBoxesTest covers the sorted
 * family list, case-insensitive lookup, the digits-only size box and the family preview;
 * RichTextEditTest covers how very light colours are shown and what pasting keeps. TextPanelTest
 * builds the start document with fresh defaults and an empty undo history, adds text elements to
 * the first page and drives the panel's buttons, boxes and editor. It then checks the element's
 * RTF, flags and alignment, the Modified flag and the undo steps.
 */
#include "document/Defaultwerte.h"
#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "richtext/RTFDrawer.h"
#include "workspace/common/ColorPopupButton.h"
#include "workspace/common/FontBoxes.h"
#include "workspace/common/Multicaster.h"
#include "workspace/history/UndoManager.h"
#include "workspace/panels/RichTextEdit.h"
#include "workspace/panels/SFormDlgRTFText.h"

#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

TEST(FontBoxesTest, FamiliesAreSortedOnceEachAndFoundWithoutRegardToCase)
{
    const QStringList families = TFontNameBox::Families();
    // The DejaVu families must be installed; later tests pick DejaVu Serif from this same list.
    ASSERT_TRUE(families.contains(QStringLiteral("DejaVu Sans")));
    // A strict less-than between neighbours proves both order and uniqueness with case ignored:
    // "arial" next to "Arial" compares equal and fails.
    for (qsizetype i = 1; i < families.size(); ++i)
        EXPECT_LT(families[i - 1].compare(families[i], Qt::CaseInsensitive), 0) << families[i].toStdString();

    TFontNameBox box;
    box.SelectFamily(QStringLiteral("dejavu sans"));
    EXPECT_EQ(box.currentText(), QStringLiteral("DejaVu Sans"));
    // A face that is not installed shows the one drawn in its place.
    box.SelectFamily(QStringLiteral("Arial"));
    // The expected text is the family Qt actually resolves for that name, so the check holds
    // whether or not the face is installed.
    EXPECT_EQ(box.currentText(), QFontInfo(QFont(QStringLiteral("Arial"))).family());
}

TEST(FontBoxesTest, SizeBoxKeepsOnlyTypedDigits)
{
    TFontSizeBox box;
    // Shown so key clicks reach the line edit.
    box.show();
    box.lineEdit()->clear();
    std::vector<int> chosen;
    QObject::connect(&box, &TFontSizeBox::SizeChosen, [&](int size) { chosen.push_back(size); });
    // The letter is refused as it is typed: SizeChosen fires for 1 and then for 12.
    QTest::keyClicks(box.lineEdit(), QStringLiteral("1a2"));
    EXPECT_EQ(box.currentText(), QStringLiteral("12"));
    QTest::keyClick(box.lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(box.currentText(), QStringLiteral("12"));
    // Neither the letter nor the backspace reports a size: only 1 and 12 arrive.
    EXPECT_EQ(chosen, (std::vector<int>{1, 12}));
    // Pasted or otherwise edited text keeps its digits too.
    EXPECT_EQ(TFontSizeBox::DigitsOnly(QStringLiteral("x2 0.")), QStringLiteral("20"));
}

class TextPanelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The defaults singleton is replaced with a fresh value, so formatting chosen in one test
        // is not the "last chosen" formatting of the next.
        SetupStartDocument(document);
        document.Modified = false;
        TDefaultWerte::Instance() = TDefaultWerte();
        TUndoManager::Instance().Clear();
        tab.show();
    }

    // Adds a 50×50 text element to page 0, which takes ownership, and returns the stored pointer;
    // isNew marks it as just created, which ShowElement acts on.
    TFBTextElement *addText(const QString &rtf, bool isNew)
    {
        TFBPage *page = document.Pages.at(0);
        auto text = std::make_unique<TFBTextElement>(page);
        text->Width = text->Height = 50;
        text->SetRTF(rtf);
        text->IsNew = isNew;
        return static_cast<TFBTextElement *>(page->Elementlist.add(std::move(text)));
    }

    TFBDocument document;
    QWidget tab;
    TSFormDlgRTFText panel{&tab};
};

QToolButton *button(QWidget &panel, const char *name)
{
    // Finds a tool button by object name, or nullptr when none has that name.
    return panel.findChild<QToolButton *>(QString::fromLatin1(name));
}

// Returns the font of the first word token the drawer produces, or a default TFont when the text
// has no words.
TFont firstWordFont(TFBTextElement &text)
{
    for (const TRTFToken &t : text.Drawer().Tokens())
        if (t.Kind == TRTFTokenKind::Word)
            return t.Font;
    return TFont();
}

// A new, empty text starts with what the user chose in an earlier one; a new text that already
// holds words keeps them as they are.
TEST_F(TextPanelTest, NewEmptyTextTakesTheLastChosenFormatting)
{
    // Formatting is chosen while an earlier, not-new text is shown. The next new empty text should
    // start with it, except the shadow.
    TFBTextElement *earlier = addText(QString(), false);
    earlier->SetHasShadow(true);
    panel.ShowElement(earlier);
    // The boxes' signals are emitted directly, as a user's pick would emit them.
    panel.findChild<TFontNameBox *>()->FamilyChosen(QStringLiteral("DejaVu Serif"));
    panel.findChild<TFontSizeBox *>()->SizeChosen(20);
    button(panel, "sbFett")->click();
    emit panel.findChild<TZQColorPopupButton *>()->OnColorChange(0x0000FF);
    button(panel, "sbSchatten")->click();

    TFBTextElement *fresh = addText(QString(), true);
    panel.ShowElement(fresh);
    // Showing the new text clears IsNew.
    EXPECT_FALSE(fresh->IsNew);
    EXPECT_FALSE(fresh->HasShadow());
    QTest::keyClicks(panel.Editor(), QStringLiteral("Hallo"));
    const TFont font = firstWordFont(*fresh);
    EXPECT_EQ(font.Name, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(font.Size, 20);
    EXPECT_TRUE(font.Bold);
    EXPECT_EQ(font.Color, 0x0000FFu);

    // A new text that already holds words keeps its own font: \fs24 is 24 half-points, so it shows
    // size 12, and it is not bold.
    TFBTextElement *filled = addText(QStringLiteral("{\\rtf1{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24 Da}"), true);
    panel.ShowElement(filled);
    EXPECT_FALSE(filled->IsNew);
    QTest::keyClicks(panel.Editor(), QStringLiteral("s"));
    EXPECT_EQ(firstWordFont(*filled).Name, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(firstWordFont(*filled).Size, 12);
    EXPECT_FALSE(firstWordFont(*filled).Bold);
}

// Typing reaches the page at once and marks the album modified, so closing asks before it is lost;
// the editor's own undo takes the text back.
TEST_F(TextPanelTest, TypingGoesIntoTheElementAndMarksTheAlbum)
{
    TFBTextElement *text = addText(QString(), true);
    int reports = 0;
    // Counts only reports this panel sends about this element.
    Multicaster().OnElementChanged = [&](QObject *sender, TFBPage *, TFBElement *element) {
        reports += sender == &panel && element == text;
    };
    panel.ShowElement(text);
    QTest::keyClicks(panel.Editor(), QStringLiteral("Liebe "));
    panel.Editor()->insertPlainText(QStringLiteral("Grüße Ω"));
    EXPECT_TRUE(document.Modified);
    // Six key clicks for "Liebe " plus one insertPlainText give 7 reports.
    EXPECT_EQ(reports, 7);
    EXPECT_TRUE(text->RTF().contains(QStringLiteral("Liebe Gr\\'fc\\'dfe \\u937?")));
    // The editor's undo reverses the insertPlainText, and the element's RTF follows the editor
    // again.
    panel.Editor()->undo();
    EXPECT_FALSE(text->RTF().contains(QStringLiteral("Gr")));
    EXPECT_EQ(text->RTF(), panel.Editor()->RTF());
    // Multicaster is shared, and the handler captures locals, so it is cleared before they go out
    // of scope.
    Multicaster().OnElementChanged = nullptr;
}

TEST_F(TextPanelTest, ShadowAndAlignmentAreUndoSteps)
{
    TFBTextElement *text = addText(QStringLiteral("{\\rtf1 Hallo}"), false);
    text->SetHasShadow(true);
    panel.ShowElement(text);
    // Three clicks make three steps, undone in reverse: first VertAlign, then alignment and
    // shadow.
    button(panel, "sbSchatten")->click();
    button(panel, "sbZentriert")->click();
    button(panel, "sbUnten")->click();
    EXPECT_FALSE(text->HasShadow());
    // Centred gives HorzAlign 1 and bottom gives VertAlign 2; both start at 0.
    EXPECT_EQ(text->HorzAlign, 1);
    EXPECT_EQ(text->VertAlign, 2);
    EXPECT_TRUE(document.Modified);
    TUndoManager::Instance().Undo(document);
    EXPECT_EQ(text->VertAlign, 0);
    TUndoManager::Instance().Undo(document);
    TUndoManager::Instance().Undo(document);
    EXPECT_TRUE(text->HasShadow());
    EXPECT_EQ(text->HorzAlign, 0);
    // Nothing else was on the stack, so three undos empty it.
    EXPECT_FALSE(TUndoManager::Instance().CanUndo());
}

TEST(RichTextEditTest, VeryLightTextIsShownDarkerAndStoredAsItIs)
{
    const struct {
        QColor stored;
        double shownLightness;
    } cases[] = {{Qt::white, 0.86}, {QColor(255, 255, 200), 0.86}, {QColor(200, 0, 0), QColor(200, 0, 0).lightnessF()}};
    for (const auto &c : cases)
        EXPECT_NEAR(TRichTextEdit::ShownColor(c.stored).lightnessF(), c.shownLightness, 0.005);
    // Only the lightness is lowered; the hue is kept.
    EXPECT_NEAR(TRichTextEdit::ShownColor(QColor(255, 255, 200)).hslHueF(), QColor(255, 255, 200).hslHueF(), 0.01);

    TRichTextEdit editor;
    editor.LoadRTF(QStringLiteral("{\\rtf1{\\colortbl;\\red255\\green255\\blue255;}\\cf1 Wei\\'df}"));
    // The stored RTF still holds pure white in its colour table, though it is shown darker.
    EXPECT_TRUE(editor.RTF().contains(QStringLiteral("\\red255\\green255\\blue255;")));
}

// Pasted link-styled words (underlined pure blue) come in plain; pictures and files never do.
TEST(RichTextEditTest, PasteDropsTheLinkLookAndPictures)
{
    TRichTextEdit editor;
    QMimeData link;
    link.setHtml(QStringLiteral("<p>siehe <span style=\"color:#0000ff; text-decoration: underline\">hier</span></p>"));
    // Only widens access to the protected QTextEdit paste hooks; the cast lets the test call them
    // on a plain editor.
    struct Access : TRichTextEdit {
        using TRichTextEdit::canInsertFromMimeData;
        using TRichTextEdit::insertFromMimeData;
    };
    auto &access = static_cast<Access &>(editor);
    access.insertFromMimeData(&link);
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("siehe hier"));
    EXPECT_FALSE(editor.RTF().contains(QStringLiteral("\\ul")));
    EXPECT_FALSE(editor.RTF().contains(QStringLiteral("\\blue255")));

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/bild.jpg"))});
    // File URLs and image data are both refused before any insertion.
    EXPECT_FALSE(access.canInsertFromMimeData(&files));
    QMimeData picture;
    picture.setImageData(QImage(4, 4, QImage::Format_RGB32));
    EXPECT_FALSE(access.canInsertFromMimeData(&picture));
}

} // namespace

namespace {

// An emptied size box is no size: nothing changes and the box shows the editor's size again.
TEST_F(TextPanelTest, SizeBoxThatHoldsNoNumberGoesBackToTheEditorsSize)
{
    // \fs28 is 28 half-points, so the size box shows 14.
    TFBTextElement *text = addText(QStringLiteral("{\\rtf1\\fs28 Hallo}"), false);
    panel.ShowElement(text);
    const QString before = text->RTF();
    auto *box = panel.findChild<TFontSizeBox *>();
    EXPECT_EQ(box->currentText(), QStringLiteral("14"));
    box->lineEdit()->clear();
    // Emitted by hand, as leaving the box would emit it.
    emit box->lineEdit()->editingFinished();
    // Empty text is no size: the box goes back to 14 and the RTF stays as it was.
    EXPECT_EQ(box->currentText(), QStringLiteral("14"));
    EXPECT_EQ(text->RTF(), before);
}

} // namespace

namespace {

// While the list is open a preview beside it shows the highlighted family, and it goes with the list.
TEST(FontBoxesTest, PreviewFollowsTheHighlightedFamilyWhileTheListIsOpen)
{
    TFontNameBox box;
    box.show();
    // The preview shows the family name, " - ", and then this text.
    box.SetPreviewText(QStringLiteral("Probe"));
    box.showPopup();
    ASSERT_TRUE(box.Preview());
    EXPECT_TRUE(box.Preview()->isVisible());
    const int serif = box.findText(QStringLiteral("DejaVu Serif"));
    ASSERT_GE(serif, 0);
    // The highlight is emitted by hand, as hovering or arrow keys would; the preview takes that
    // family's name and font.
    emit box.highlighted(serif);
    EXPECT_EQ(box.Preview()->text(), QStringLiteral("DejaVu Serif - Probe"));
    EXPECT_EQ(box.Preview()->font().family(), QStringLiteral("DejaVu Serif"));
    // The preview sits at the box's bottom-right corner in global coordinates.
    EXPECT_EQ(box.Preview()->pos(), box.mapToGlobal(QPoint(box.width(), box.height())));
    // Closing the list hides the preview with it.
    box.hidePopup();
    EXPECT_FALSE(box.Preview()->isVisible());
}

} // namespace
