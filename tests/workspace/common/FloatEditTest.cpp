/*
 * Tests the float edit and its helpers under a German default locale. It covers rounding to a
 * number of decimals, the shortest text of a single, and reading text back with an error that
 * quotes the input. It also checks which keystrokes the edit takes, and whether leaving it
 * rewrites the text or keeps the focus.
 */
#include "platform/Error.h"
#include "workspace/common/FloatEdit.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLocale>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// The user writes numbers the German way: 12,5.
class GermanNumbers : public ::testing::Test
{
protected:
    // The default locale is global, so it is saved here and restored in TearDown for the tests
    // that follow.
    void SetUp() override
    {
        saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void TearDown() override { QLocale::setDefault(saved); }

    QLocale saved;
};

using FormatTest = GermanNumbers;

TEST_F(FormatTest, TrimmedTextsAndShortestSingles)
{
    // FormatTrimmed rounds to the given decimals and drops trailing zeros: 12.3456 gives 12,35,
    // and both 0.004 and -0.001 give 0 with no sign.
    const struct {
        double value;
        const char *trimmed;
    } trimmed[] = {{12.5, "12,5"}, {7, "7"}, {0.004, "0"}, {12.3456, "12,35"}, {100, "100"}, {-0.001, "0"}};
    for (const auto &c : trimmed)
        EXPECT_EQ(FormatTrimmed(c.value, 2), QString::fromLatin1(c.trimmed)) << c.value;

    // FormatSingle writes the shortest text that reads back to the same float, so 100/3 needs
    // 33,333332.
    const struct {
        float value;
        const char *text;
    } singles[] = {{12.3f, "12,3"}, {50.f, "50"}, {0.1f, "0,1"}, {100.f / 3.f, "33,333332"}};
    for (const auto &c : singles) {
        const QString text = FormatSingle(c.value);
        EXPECT_EQ(text, QString::fromLatin1(c.text));
        EXPECT_EQ(ReadSingle(text), c.value) << "reads back to the same single";
    }
}

TEST_F(FormatTest, ReadingSomethingElseThanANumberNamesTheText)
{
    EXPECT_EQ(ReadSingle(QStringLiteral("1,5E1")), 15.f);
    // Empty text, a lone minus, a second dot, a grouping dot and letters are all refused.
    for (const char *text : {"", "-", "12.5.1", "1.000,5", "abc"}) {
        try {
            ReadSingle(QString::fromLatin1(text));
            ADD_FAILURE() << "read: " << text;
        } catch (const EError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(QLatin1String(text)));
        }
    }
}

// An edit beside a second one to leave it for.
class FloatEditTest : public GermanNumbers
{
protected:
    void SetUp() override
    {
        GermanNumbers::SetUp();
        auto *layout = new QVBoxLayout(&window);
        edit = new TFloatEdit(&window);
        other = new TFloatEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
        edit->setFocus();
        QApplication::processEvents();
    }

    // Moving the focus to the other edit runs this edit's leave handling; events are then
    // processed before the checks look at text and focus.
    void typeAndLeave(const QString &text)
    {
        edit->clear();
        QTest::keyClicks(edit, text);
        other->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        QApplication::processEvents();
    }

    QWidget window;
    TFloatEdit *edit = nullptr;
    TFloatEdit *other = nullptr;
};

TEST_F(FloatEditTest, StartsAtZeroAndDropsCharactersThatAreNoPartOfANumber)
{
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
    edit->clear();
    // Letters other than e and E, spaces and the dot are dropped, while the comma, the German
    // decimal mark, is kept.
    QTest::keyClicks(edit, QStringLiteral("1a2.,x5 E+e-"));
    EXPECT_EQ(edit->text(), QStringLiteral("12,5E+e-"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("12,5E+e"));
}

TEST_F(FloatEditTest, LeavingRewritesAValidNumberOrKeepsTheFocusWithTheTextAsItIs)
{
    // 150 and -1 read as numbers but are refused, like empty text and a lone minus, so the focus
    // stays and the text is left as typed. 100 and 0,004 pass and are shown trimmed to two
    // decimals.
    const struct {
        const char *typed;
        const char *shown;
        bool keepsFocus;
    } cases[] = {{"12,3456", "12,35", false}, {"100", "100", false}, {"0,004", "0", false},
                 {"150", "150", true},       {"", "", true},         {"-", "-", true}, {"-1", "-1", true}};
    for (const auto &c : cases) {
        typeAndLeave(QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(edit->hasFocus(), c.keepsFocus) << c.typed;
        edit->setFocus();
        QApplication::processEvents();
    }
}

} // namespace
