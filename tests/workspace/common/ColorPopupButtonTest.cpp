/*
 * Checks the colour pop-up button and its pop-up form: the standard colour table, how the pop-up's
 * size and items follow its option flags and the custom colour list, where it opens against the
 * screen edges, and how clicks, Escape and the colour dialog reach the button's colour and its two
 * signals. The fixture clears the global custom colour list before and after each test, because
 * the pop-up reads that list when it is built.
 */
#include "workspace/common/ColorPopupButton.h"

#include "document/ColorList.h"
#include "document/ZereroduColor.h"

#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTest>

namespace {

// Red goes in the low byte, green in the second and blue in the third, so rgb(255, 102, 0) is
// 0x0066FF; the expected colours are written in this layout.
uint32_t rgb(int r, int g, int b)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
}

class ColorPopupButtonTest : public testing::Test
{
protected:
    ColorPopupButtonTest() { CustomColorList().Clear(); }
    ~ColorPopupButtonTest() override { CustomColorList().Clear(); }

    // Entry 0 marks a colour swatch; any other value is a text entry, and the height test counts
    // those as the rest of Items().
    static int countSwatches(const TZQColorPopupForm &popup)
    {
        int swatches = 0;
        for (const auto &item : popup.Items())
            swatches += item.entry == 0;
        return swatches;
    }

    // Finds a swatch by its colour, or a text entry by its number alone, and returns its centre in
    // pop-up coordinates for a click; when nothing matches it records a failure and returns (0,
    // 0).
    static QPoint centreOf(const TZQColorPopupForm &popup, int entry, uint32_t color = 0)
    {
        for (const auto &item : popup.Items())
            if (item.entry == entry && (entry != 0 || item.color == color))
                return item.rect.center();
        ADD_FAILURE() << "no such item";
        return {};
    }

    TZQColorPopupButton button;
};

TEST_F(ColorPopupButtonTest, StandardColoursAreTheFortyOfTheTable)
{
    const QList<uint32_t> &colors = TZQColorPopupForm::StandardColors();
    ASSERT_EQ(colors.size(), 40);
    EXPECT_EQ(colors[0], rgb(0, 0, 0));
    EXPECT_EQ(colors[9], rgb(255, 102, 0));
    EXPECT_EQ(colors[18], rgb(153, 204, 0));
    EXPECT_EQ(colors[30], rgb(153, 51, 102));
    EXPECT_EQ(colors[39], rgb(255, 255, 255));
}

// Heights: 5 margin, 22 per text entry, 18 per swatch row, 12 per separator, 5 margin.
TEST_F(ColorPopupButtonTest, PopupHoldsThePartsItsOptionsAndTheCustomColoursAskFor)
{
    // Of each height, 90 is five swatch rows of 18 for the 40 standard colours, eight to a row. So
    // nine custom colours need two rows (36) and three need one (18), and the swatch count is 40
    // plus the custom ones. A separator of 12 is counted only between two parts, not after the
    // last.
    struct Case {
        const char *name;
        TColorPopupOptions options;
        int customColors;
        int height;
        int swatches;
        int textEntries;
    };
    const Case cases[] = {
        {"colour style, no custom colours: no custom part, no separator after it",
         cpDefColor | cpCustColor | cpMoreColor, 0, 5 + 90 + 12 + 22 + 5, 40, 1},
        {"colour style with custom colours in two rows", cpDefColor | cpCustColor | cpMoreColor, 9,
         5 + 90 + 12 + 36 + 12 + 22 + 5, 49, 1},
        {"custom colours last: no separator after them", cpDefColor | cpCustColor, 3, 5 + 90 + 12 + 18 + 5,
         43, 0},
        {"standard colours alone: no separator", cpDefColor, 3, 5 + 90 + 5, 40, 0},
        {"brush style", cpDefColor | cpCustColor | cpNoColor | cpMoreColor | cpGradient, 0,
         5 + 22 + 90 + 12 + 22 + 22 + 5, 40, 3},
        {"every entry", cpDefColor | cpCustColor | cpNoColor | cpMoreColor | cpGradient | cpStruktur, 1,
         5 + 22 + 90 + 12 + 18 + 12 + 3 * 22 + 5, 41, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CustomColorList().Clear();
        // Colours go to slots 1, 3, 5 and so on; the swatch counts show that empty slots add
        // nothing, e.g. three colours give 43.
        for (int i = 0; i < c.customColors; ++i)
            CustomColorList().Put(2 * i + 1, int32_t(rgb(i, 2 * i, 3 * i))); // empty slots between
        TZQColorPopupForm popup(c.options, &button);
        EXPECT_EQ(popup.width(), TZQColorPopupForm::kWidth);
        EXPECT_EQ(popup.height(), c.height);
        EXPECT_EQ(countSwatches(popup), c.swatches);
        EXPECT_EQ(popup.Items().size() - c.swatches, c.textEntries);
    }
}

TEST_F(ColorPopupButtonTest, StyleSetsItsOptions)
{
    const std::pair<TColorButtonStyle, TColorPopupOptions> cases[] = {
        {TColorButtonStyle::cbsColor, cpDefColor | cpCustColor | cpMoreColor},
        {TColorButtonStyle::cbsFont, cpDefColor | cpCustColor | cpMoreColor},
        {TColorButtonStyle::cbsBrush, cpDefColor | cpCustColor | cpMoreColor | cpNoColor | cpGradient},
        {TColorButtonStyle::cbsPen, cpDefColor | cpCustColor | cpMoreColor | cpNoColor},
    };
    for (const auto &[style, options] : cases) {
        // cpStruktur, which no style sets, is put in first, so each check shows that the style
        // replaces the options instead of adding to them.
        button.SetColorPopupOptions(cpStruktur);
        button.SetColorButtonStyle(style);
        EXPECT_EQ(button.ColorPopupOptions(), options) << int(style);
    }
}

TEST_F(ColorPopupButtonTest, PopupStaysOnTheScreen)
{
    // Below means y = 100 + 22 = 122. At y 700 the pop-up would end at 856, past 800, so it opens
    // above at 700 - 134 = 566. At x 900 it would reach 1054, so its right side lines up with the
    // button's, at 936 - 154 = 782.
    const QRect screen(0, 0, 1000, 800);
    const QSize size(154, 134);
    struct Case {
        QRect button;
        QPoint expected;
    };
    const Case cases[] = {
        {QRect(100, 100, 36, 22), QPoint(100, 122)},            // below, left-aligned
        {QRect(100, 700, 36, 22), QPoint(100, 700 - 134)},      // above at the bottom edge
        {QRect(900, 100, 36, 22), QPoint(936 - 154, 122)},      // right-aligned at the right edge
        {QRect(900, 700, 36, 22), QPoint(936 - 154, 700 - 134)} // both
    };
    // In the last check the button sits at 644, so opening below ends exactly at 644 + 22 + 134 =
    // 800.
    for (const Case &c : cases)
        EXPECT_EQ(TZQColorPopupForm::PlaceBelow(c.button, size, screen), c.expected)
            << c.button.x() << "," << c.button.y();
    // Exactly fitting at the bottom still opens below.
    EXPECT_EQ(TZQColorPopupForm::PlaceBelow(QRect(0, 800 - 134 - 22, 36, 22), size, screen),
              QPoint(0, 800 - 134));
}

TEST_F(ColorPopupButtonTest, ReleaseOnASwatchTakesItsColourAndCloses)
{
    button.SetColorButtonStyle(TColorButtonStyle::cbsPen);
    button.show();
    // A swatch choice arrives as OnColorChange with the colour, and a text entry as
    // OnMenuButtonClick with its number.
    QSignalSpy changes(&button, &TZQColorPopupButton::OnColorChange);
    QSignalSpy entries(&button, &TZQColorPopupButton::OnMenuButtonClick);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(30, 11)); // the arrow part
    TZQColorPopupForm *popup = button.Popup();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(popup->isVisible());

    // A release outside the pop-up (as after the press that opened it) keeps it open.
    QTest::mouseRelease(popup, Qt::LeftButton, {}, QPoint(-10, -10));
    ASSERT_EQ(button.Popup(), popup);

    QTest::mouseClick(popup, Qt::LeftButton, {}, centreOf(*popup, 0, rgb(0, 0, 255)));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(button.Color(), rgb(0, 0, 255));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].toUInt(), rgb(0, 0, 255));

    // No colour sets kNoColor but is reported only as an entry click, so the colour change count
    // stays at 1.
    button.ShowPopup();
    QTest::mouseClick(button.Popup(), Qt::LeftButton, {},
                      centreOf(*button.Popup(), TZQColorPopupForm::NoColorEntry));
    EXPECT_EQ(button.Color(), TZQColorPopupButton::kNoColor);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0][0].toInt(), TZQColorPopupForm::NoColorEntry);
    EXPECT_EQ(changes.size(), 1);

    // The main part of a split button applies the colour again without a pop-up.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(8, 11));
    // The main part opens no pop-up and sends the stored colour, now kNoColor, once more.
    EXPECT_FALSE(button.Popup());
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[1][0].toUInt(), TZQColorPopupButton::kNoColor);
}

TEST_F(ColorPopupButtonTest, PressOutsideOrEscapeClosesWithoutAChoice)
{
    button.show();
    QSignalSpy changes(&button, &TZQColorPopupButton::OnColorChange);
    QSignalSpy entries(&button, &TZQColorPopupButton::OnMenuButtonClick);
    const uint32_t before = button.Color();

    button.ShowPopup();
    QTest::mousePress(button.Popup(), Qt::LeftButton, {}, QPoint(-20, 300));
    EXPECT_FALSE(button.Popup() && button.Popup()->isVisible());
    // Runs the queued deferred deletions, so a closed pop-up is gone before the next one opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    button.ShowPopup();
    QTest::keyClick(button.Popup(), Qt::Key_Escape);
    EXPECT_FALSE(button.Popup() && button.Popup()->isVisible());

    EXPECT_EQ(button.Color(), before);
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_TRUE(entries.isEmpty());
}

// "andere Farbe..." asks the colour dialog, starting from the button's colour; a confirmed colour
// arrives like a swatch's, a cancelled dialog changes nothing.
TEST_F(ColorPopupButtonTest, MoreColoursRunsTheColourDialog)
{
    // Records the colour each Execute starts from. While answer is empty it cancels; otherwise it
    // hands answer back as the chosen colour.
    struct TAnswer : TColorDialog {
        bool Execute(uint32_t &color, QString &) override
        {
            asked.append(color);
            if (!answer)
                return false;
            color = *answer;
            return true;
        }
        QList<uint32_t> asked;
        std::optional<uint32_t> answer;
    } dialog;
    TColorDialog *installed = TColorDialog::Installed();
    // The colour dialog is a global hook. The previous one is put back right after its last use
    // and before any ASSERT could end the test, since this one lives on the stack.
    TColorDialog::Install(&dialog);
    button.SetColor(rgb(10, 20, 30));
    button.show();
    QSignalSpy changes(&button, &TZQColorPopupButton::OnColorChange);
    QSignalSpy entries(&button, &TZQColorPopupButton::OnMenuButtonClick);
    const auto chooseMore = [this] {
        button.ShowPopup();
        QTest::mouseClick(button.Popup(), Qt::LeftButton, {},
                          centreOf(*button.Popup(), TZQColorPopupForm::MoreColorEntry));
    };

    chooseMore();
    EXPECT_EQ(button.Color(), rgb(10, 20, 30));
    EXPECT_TRUE(changes.isEmpty());

    dialog.answer = rgb(200, 100, 0);
    chooseMore();
    TColorDialog::Install(installed);
    // Both calls start from 10, 20, 30, because the cancelled first call left the colour
    // unchanged.
    EXPECT_EQ(dialog.asked, QList<uint32_t>({rgb(10, 20, 30), rgb(10, 20, 30)}));
    EXPECT_EQ(button.Color(), rgb(200, 100, 0));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].toUInt(), rgb(200, 100, 0));
    EXPECT_TRUE(entries.isEmpty());
}

} // namespace
