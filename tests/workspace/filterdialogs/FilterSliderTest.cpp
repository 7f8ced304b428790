/*
 * Tests a filter-dialog slider with two modes, as the expectations show: a linear one from -100 to
 * 100 around 0 and an exponential one from 0.1 to 10 around 1. The free functions come first:
 * value text per locale, mapping between track pixels and values, and clamping. A shown
 * TFilterSlider with a German locale is then driven by typing, keys, mouse drags and a change
 * delay, with QSignalSpy counting OnChange. FitSize and TFilterPic are checked last, for fitting a
 * preview into a box and turning it.
 */
#include "workspace/filterdialogs/FilterPic.h"
#include "workspace/filterdialogs/FilterSlider.h"

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

namespace {

// German writes a decimal comma and US English a decimal point, so cases that pair the two check
// that the separator follows the locale.
const QLocale kGerman(QLocale::German, QLocale::Germany);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// Linear mode rounds to whole numbers, and halves go away from zero (-99.5 gives -100).
// Exponential mode shows two decimals.
TEST(FilterSliderText, ShowsWholeNumbersOrTwoDecimalsWithTheUsersSeparator)
{
    struct Case {
        TSliderMode mode;
        float value;
        const QLocale &locale;
        const char *text;
    } cases[] = {
        {smLinear, 12.6f, kGerman, "13"},     {smLinear, -99.5f, kGerman, "-100"},
        {smExpo, 1, kGerman, "1,00"},         {smExpo, 12.3456f, kGerman, "12,35"},
        {smExpo, 2.5f, kEnglish, "2.50"},     {smExpo, 0.1f, kGerman, "0,10"},
        // The float nearest to 1.005 lies just below it; the typed value is what is rounded.
        {smExpo, 1.005f, kGerman, "1,01"},    {smExpo, 9.995f, kEnglish, "10.00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SliderText(c.mode, c.value, c.locale), QString::fromLatin1(c.text)) << c.value;
}

// The exponential points fit a geometric scale: each half of the 200-pixel track multiplies by
// ten, so 0.1 at x = 6, 1 at x = 106 and 10 at x = 206.
TEST(FilterSliderTrack, MapsTheEndsOfTheTrackToTheEndsOfTheRange)
{
    // A track of 200 pixels from x = 6.
    EXPECT_FLOAT_EQ(SliderPositionAt(smLinear, 6, 6, 200), -100);
    EXPECT_FLOAT_EQ(SliderPositionAt(smLinear, 106, 6, 200), 0);
    EXPECT_FLOAT_EQ(SliderPositionAt(smLinear, 206, 6, 200), 100);
    EXPECT_FLOAT_EQ(SliderPositionAt(smExpo, 6, 6, 200), 0.1f);
    EXPECT_FLOAT_EQ(SliderPositionAt(smExpo, 106, 6, 200), 1);
    // The far exponential end is compared with a tolerance, as the float result may miss 10 by a
    // rounding step.
    EXPECT_NEAR(SliderPositionAt(smExpo, 206, 6, 200), 10, 1e-5);
    // An odd width counts as the next even one.
    EXPECT_FLOAT_EQ(SliderPositionAt(smLinear, 106, 6, 199), 0);
    // For both modes, the thumb centre reverses the position mapping at both ends and at neutral.
    for (const TSliderMode mode : {smLinear, smExpo}) {
        EXPECT_EQ(SliderThumbCentre(mode, SliderMinimum(mode), 6, 200), 6);
        EXPECT_EQ(SliderThumbCentre(mode, SliderNeutral(mode), 6, 200), 106);
        EXPECT_EQ(SliderThumbCentre(mode, SliderMaximum(mode), 6, 200), 206);
        EXPECT_EQ(ClampSliderPosition(mode, 1e9f), SliderMaximum(mode));
        EXPECT_EQ(ClampSliderPosition(mode, -1e9f), SliderMinimum(mode));
        // NaN orders with nothing, so it has its own expected result: the neutral value, not an
        // end.
        EXPECT_EQ(ClampSliderPosition(mode, std::nanf("")), SliderNeutral(mode));
    }
}

class FilterSliderTest : public ::testing::Test
{
protected:
    // The widget must be shown and exposed before the key and mouse events in the tests can reach
    // it. The German locale makes the field use a decimal comma.
    void SetUp() override
    {
        slider.setLocale(kGerman);
        slider.resize(510, 30);
        slider.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    }
    // Replaces the field's text by typing.
    void type(const QString &text)
    {
        // Clearing first makes the typed keys replace the text that SetPosition wrote, instead of
        // adding to it.
        slider.Field()->setFocus();
        slider.Field()->clear();
        QTest::keyClicks(slider.Field(), text);
    }
    TFilterSlider slider;
};

// "150" is clamped and written back as "100"; "-35" is in range and stays as typed. Exponential
// "12" becomes 10 and is written back with two decimals, "10,00".
TEST_F(FilterSliderTest, TypedValuesAreClampedAndWrittenBackOnlyWhenClamped)
{
    struct Case {
        TSliderMode mode;
        const char *typed;
        float position;
        const char *field;
    } cases[] = {
        {smLinear, "150", 100, "100"},      {smLinear, "-35", -35, "-35"},
        {smLinear, "-1000", -100, "-100"},  {smExpo, "1,2345", 1.2345f, "1,2345"},
        {smExpo, "12", 10, "10,00"},
        // Below the least gamma more digits may follow: the field keeps them until it is left.
        {smExpo, "0,5", 0.5f, "0,5"},       {smExpo, "0,05", 0.1f, "0,05"},
        {smLinear, "4x2", 42, "42"}, // letters cannot be typed
    };
    for (const Case &c : cases) {
        slider.SetSliderMode(c.mode);
        // Each case starts at neutral and makes the spy afterwards, so only the typing counts and
        // every typed value differs from the start.
        slider.SetPosition(SliderNeutral(c.mode));
        QSignalSpy changes(&slider, &TFilterSlider::OnChange);
        type(QString::fromUtf8(c.typed));
        EXPECT_FLOAT_EQ(slider.Position(), c.position) << c.typed;
        EXPECT_EQ(slider.Field()->text(), QString::fromUtf8(c.field)) << c.typed;
        // A check of at least one event, since each keystroke may emit its own.
        EXPECT_GE(changes.count(), 1) << c.typed;
    }
}

// A lone "-" is not a number, so the position and the signal count stay as they were. Enter then
// rewrites the field with two decimals but keeps the typed value.
TEST_F(FilterSliderTest, AMinusAloneChangesNothingAndLeavingTheFieldRewritesIt)
{
    slider.SetSliderMode(smExpo);
    slider.SetPosition(2);
    QSignalSpy changes(&slider, &TFilterSlider::OnChange);
    type(QStringLiteral("-"));
    EXPECT_FLOAT_EQ(slider.Position(), 2);
    EXPECT_EQ(changes.count(), 0);
    type(QStringLiteral("1,2345"));
    QTest::keyClick(slider.Field(), Qt::Key_Return); // Enter hands the focus to the slider
    EXPECT_TRUE(slider.hasFocus());
    EXPECT_EQ(slider.Field()->text(), QStringLiteral("1,23"));
    EXPECT_FLOAT_EQ(slider.Position(), 1.2345f) << "the stored value keeps what was typed";
}

// Left and PageUp lower a linear value and Down and PageDown raise it: 5 goes to 4 and to 6, and
// 95 + 10 is clamped to 100. R goes back to neutral. In exponential mode the step is 0.1: 0.15 -
// 0.1 is clamped to the least value, 0.1.
TEST_F(FilterSliderTest, KeysMoveByStepsToTheEndsAndBackToNeutral)
{
    struct Case {
        TSliderMode mode;
        float from;
        Qt::Key key;
        float to;
    } cases[] = {
        {smLinear, 0, Qt::Key_End, 100},      {smLinear, 0, Qt::Key_Home, -100},
        {smLinear, 5, Qt::Key_Left, 4},       {smLinear, 5, Qt::Key_Down, 6},
        {smLinear, 95, Qt::Key_PageDown, 100}, {smLinear, 50, Qt::Key_PageUp, 40},
        {smLinear, 37, Qt::Key_R, 0},         {smExpo, 1, Qt::Key_Home, 0.1f},
        {smExpo, 1, Qt::Key_End, 10},         {smExpo, 1, Qt::Key_Right, 1.1f},
        {smExpo, 0.15f, Qt::Key_Up, 0.1f},    {smExpo, 7, Qt::Key_R, 1},
    };
    for (const Case &c : cases) {
        slider.SetSliderMode(c.mode);
        slider.SetPosition(c.from);
        slider.setFocus();
        QTest::keyClick(&slider, c.key);
        EXPECT_FLOAT_EQ(slider.Position(), c.to) << c.from << " key " << c.key;
    }
}

// No mode is set, so the default mode is linear. A quarter along the track gives -50, within one
// pixel. Moves beyond either end of the track clamp to the ends.
TEST_F(FilterSliderTest, DraggingFollowsTheMouseAndClampsBeyondTheTrack)
{
    const QRect track = slider.TrackRect();
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(track.left() + track.width() / 4, 10));
    EXPECT_NEAR(slider.Position(), -50, 1);
    QTest::mouseMove(&slider, QPoint(track.right() + 40, 10));
    EXPECT_FLOAT_EQ(slider.Position(), 100);
    QTest::mouseMove(&slider, QPoint(-30, 10));
    EXPECT_FLOAT_EQ(slider.Position(), -100);
    // After the release, a move must no longer change the value.
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(-30, 10));
    QTest::mouseMove(&slider, QPoint(track.center().x(), 10));
    EXPECT_FLOAT_EQ(slider.Position(), -100) << "no drag without the button";
}

// With a 40 ms delay, ten quick changes emit nothing at once. The spy then waits for one event,
// and 80 ms more shows that no second event follows.
TEST_F(FilterSliderTest, AChangeDelayGivesOneEventForABurstOfChanges)
{
    slider.SetChangeDelay(40);
    QSignalSpy changes(&slider, &TFilterSlider::OnChange);
    for (int value = 1; value <= 10; ++value)
        slider.SetPosition(float(value));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(changes.wait(1000));
    QTest::qWait(80);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FLOAT_EQ(slider.Position(), 10);
}

// The scale is the smaller of the two ratios. 600x400 into 300x225 gives min(0.5, 0.5625) = 0.5,
// so 300x200. 400x600 gives min(0.75, 0.375), so 150x225. 30x20 is scaled up by 10.
TEST(FilterPicTest, FitsThePictureIntoTheBoxKeepingItsProportions)
{
    struct Case {
        QSize picture, box, fitted;
    } cases[] = {
        {{600, 400}, {300, 225}, {300, 200}}, {{400, 600}, {300, 225}, {150, 225}},
        {{30, 20}, {300, 225}, {300, 200}}, // enlarged
        {{4000, 3000}, {300, 225}, {300, 225}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FitSize(c.picture, c.box), c.fitted) << c.picture.width() << "x" << c.picture.height();
}

TEST(FilterPicTest, ShowsThePictureTurnedLikeItsFrame)
{
    // A landscape picture, red on its left half, turned a quarter clockwise: red ends up on top.
    QImage picture(600, 400, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 300; ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    TFilterPic control;
    control.resize(300, 225);
    control.SetSource(picture, 90);
    const QImage shown = control.GetCopy();
    // Turned by 90, the 600x400 picture is 400x600, and it fits 300x225 as 150x225.
    EXPECT_EQ(shown.size(), QSize(150, 225));
    EXPECT_EQ(shown.format(), picture.format());
    EXPECT_EQ(shown.pixel(75, 20), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(75, 205), qRgb(0, 0, 255));
    // A null source with no turn leaves a null copy.
    control.SetSource(QImage(), 0);
    EXPECT_TRUE(control.GetCopy().isNull());
}

} // namespace
