#include "calendar/Kalender.h"
#include "calendar/KalenderBesondereTage.h"
#include "draw/BitmapDrawContext.h"

#include <gtest/gtest.h>
#include <map>
#include <QImage>

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
// Colours that cannot come out of blending another one with white.
constexpr uint32_t kRed = 0x0000C0;
constexpr uint32_t kGreen = 0x00A000;
constexpr uint32_t kBlue = 0xC00000;
constexpr uint32_t kPurple = 0x800080;
constexpr uint32_t kOlive = 0x008080;
constexpr uint32_t kTeal = 0x808000;

// A white bitmap at 4 pixels per millimetre, a calendar record without title and weekdays, and
// the questions the tests ask of the pixels (in millimetres, colours as 0x00BBGGRR).
class KalenderPainterTest : public testing::Test
{
protected:
    static constexpr float kPixelsPerMm = 4;

    KalenderPainterTest() : bitmap(makeBitmap()), context(bitmap)
    {
        context.Transformation().Scale(kPixelsPerMm);
        data.ShowMonatJahr = false;
        data.ShowWochentage = false;
        showMonth(2010, 8);
    }

    static QImage makeBitmap()
    {
        QImage image(800, 600, QImage::Format_ARGB32);
        image.fill(0xFFFFFFFF);
        return image;
    }

    void showMonth(int year, int month)
    {
        data.SetJahr(year);
        data.SetMonat(month);
    }

    void paint(float left, float top, float w, float h)
    {
        CreateKalenderPainter(data, holidays, birthdays)->Paint(context, left, top, w, h);
    }

    uint32_t colourAt(float x, float y) const
    {
        const QRgb pixel = bitmap.pixel(int(x * kPixelsPerMm), int(y * kPixelsPerMm));
        return uint32_t(qRed(pixel)) | uint32_t(qGreen(pixel)) << 8 | uint32_t(qBlue(pixel)) << 16;
    }

    // How often each colour occurs in the rectangle.
    std::map<uint32_t, int> coloursIn(const TRectF &r) const
    {
        std::map<uint32_t, int> counts;
        for (float y = r.Top; y < r.Bottom; y += 1 / kPixelsPerMm)
            for (float x = r.Left; x < r.Right; x += 1 / kPixelsPerMm)
                ++counts[colourAt(x, y)];
        return counts;
    }

    // Which of the candidate colours the text in the rectangle is drawn in; 0xFFFFFFFF when none
    // or more than one of them occur.
    uint32_t textColourIn(const TRectF &r, std::initializer_list<uint32_t> candidates) const
    {
        const std::map<uint32_t, int> counts = coloursIn(r);
        uint32_t found = 0xFFFFFFFF;
        for (const uint32_t candidate : candidates) {
            if (!counts.count(candidate))
                continue;
            if (found != 0xFFFFFFFF)
                return 0xFFFFFFFF;
            found = candidate;
        }
        return found;
    }

    // The bounding box, in millimetres, of the pixels in r that are not the background colour, or
    // of those that are exactly the colour; Left > Right when there are none.
    TRectF inkIn(const TRectF &r, uint32_t background = kWhite) const
    {
        return boundsWhere(r, [background](uint32_t colour) { return colour != background; });
    }

    TRectF inkOf(const TRectF &r, uint32_t colour) const
    {
        return boundsWhere(r, [colour](uint32_t pixel) { return pixel == colour; });
    }

    template <class Predicate> TRectF boundsWhere(const TRectF &r, Predicate wanted) const
    {
        TRectF bounds{r.Right, r.Bottom, r.Left, r.Top};
        for (float y = r.Top; y < r.Bottom; y += 1 / kPixelsPerMm)
            for (float x = r.Left; x < r.Right; x += 1 / kPixelsPerMm)
                if (wanted(colourAt(x, y)))
                    bounds = TRectF{std::min(bounds.Left, x), std::min(bounds.Top, y),
                                    std::max(bounds.Right, x), std::max(bounds.Bottom, y)};
        return bounds;
    }

    static bool isEmpty(const TRectF &r) { return r.Left > r.Right; }

    QImage bitmap;
    TBitmapDrawContext context;
    TKalenderData data;
    TKalenderTageListe holidays;
    TKalenderTageListe birthdays;
};

TEST_F(KalenderPainterTest, GridPutsEachDayInItsWeekdayColumnAndWeekRow)
{
    struct Case {
        int year, month;
        std::vector<const char *> rows; // X: a day cell, .: no day
    };
    const Case cases[] = {
        {2010, 2, {"XXXXXXX", "XXXXXXX", "XXXXXXX", "XXXXXXX"}},
        {2010, 8, {"......X", "XXXXXXX", "XXXXXXX", "XXXXXXX", "XXXXXXX", "XX....."}},
        {2010, 5, {".....XX", "XXXXXXX", "XXXXXXX", "XXXXXXX", "XXXXXXX", "X......"}},
        {2012, 2, {"..XXXXX", "XXXXXXX", "XXXXXXX", "XXXXXXX", "XXX...."}},
    };
    data.ColorZellen = kGreen;
    data.CellSpacing = {10, 10, 10, 10};
    data.FontHeight = 20;
    for (const Case &c : cases) {
        bitmap.fill(0xFFFFFFFF);
        showMonth(c.year, c.month);
        paint(10, 10, 140, 120);
        const float rowHeight = 120.0f / float(c.rows.size());
        for (size_t row = 0; row < c.rows.size(); ++row) {
            for (int column = 0; column < 7; ++column) {
                const float left = 10 + 20.0f * float(column);
                const float top = 10 + rowHeight * float(row);
                const uint32_t expected = c.rows[row][column] == 'X' ? kGreen : kWhite;
                // Just inside the spaced cell, and in the spacing around it.
                EXPECT_EQ(colourAt(left + 2.5f, top + rowHeight * 0.12f), expected)
                    << c.year << "-" << c.month << " row " << row << " column " << column;
                EXPECT_EQ(colourAt(left + 1.5f, top + rowHeight * 0.05f), kWhite);
            }
        }
    }
}

TEST_F(KalenderPainterTest, DayColoursFollowHolidaySundaySaturdayBirthdayPrecedence)
{
    data.TextColorFeiertag = kRed;
    data.TextColorSonntag = kGreen;
    data.TextColorSamstag = kBlue;
    data.TextColorGeburtstag = kPurple;
    data.Font.Color = kOlive;
    data.FontHeight = 70;
    holidays.Add(QDate(2010, 8, 1), QStringLiteral("Sonntag und Feiertag"));
    holidays.Add(QDate(2010, 8, 4), QStringLiteral("Feiertag und Geburtstag"));
    holidays.Add(QDate(2011, 8, 3), QStringLiteral("anderes Jahr"));
    birthdays.Add(QDate(2010, 8, 4), QStringLiteral("Geburtstag am Feiertag"));
    birthdays.Add(QDate(2010, 8, 7), QStringLiteral("Geburtstag am Samstag"));
    birthdays.Add(QDate(2010, 8, 10), QStringLiteral("Geburtstag"));
    birthdays.Add(QDate(2009, 8, 11), QStringLiteral("anderes Jahr"));
    paint(0, 0, 140, 120); // 20 x 20 mm cells, August 2010 starts on a Sunday

    const std::map<int, uint32_t> expected = {
        {1, kRed},     // Sunday and holiday
        {4, kRed},     // holiday and birthday
        {7, kBlue},    // Saturday and birthday
        {8, kGreen},   // Sunday
        {14, kBlue},   // Saturday
        {10, kPurple}, // birthday on a Tuesday
        {2, kOlive},   // plain Monday
        {3, kOlive},   // a holiday of another year
        {11, kOlive},  // a birthday of another year
    };
    for (const auto &[day, colour] : expected) {
        const int index = day + 5; // the 1st is in column 6 of row 0
        const TRectF cell{20.0f * float(index % 7), 20.0f * float(index / 7), 20.0f * float(index % 7 + 1),
                          20.0f * float(index / 7 + 1)};
        EXPECT_EQ(textColourIn(cell, {kRed, kGreen, kBlue, kPurple, kOlive}), colour) << "day " << day;
    }
}

TEST_F(KalenderPainterTest, SectionsStackWeekdaysDaysSpecialDaysAndBottomTitle)
{
    data.ShowWochentage = true;
    data.WochentagSize = 10;
    data.WochentagColorZeile = kTeal;
    data.ColorZeilen = kOlive;
    data.ShowSondertage = true;
    data.SondertagSize = 20;
    data.SondertagColorZeile = 0xE0FFFF;
    data.SondertagFontHeight = 20;
    data.ShowMonatJahr = true;
    data.MonatJahrSize = 20;
    data.MonatJahrColorZeile = kWhite - 0x101010;
    data.TextColorFeiertag = kRed;
    data.TextColorGeburtstag = kPurple;
    holidays.Add(QDate(2010, 8, 15), QStringLiteral("Mariä Himmelfahrt"));
    birthdays.Add(QDate(2010, 8, 20), QStringLiteral("Anna"));

    struct Band {
        float from, to;
        uint32_t colour;
    };
    struct Case {
        bool titleOnBottom;
        std::vector<Band> bands; // top to bottom of a 100 mm box
    };
    const Case cases[] = {
        {true, {{0, 10, kTeal}, {10, 60, kOlive}, {60, 80, 0xE0FFFF}, {80, 100, kWhite - 0x101010}}},
        {false, {{0, 20, kWhite - 0x101010}, {20, 30, kTeal}, {30, 80, kOlive}, {80, 100, 0xE0FFFF}}},
    };
    for (const Case &c : cases) {
        bitmap.fill(0xFFFFFFFF);
        data.ShowMonatJahrOnBottom = c.titleOnBottom;
        paint(0, 0, 150, 100);
        for (const Band &band : c.bands) {
            EXPECT_EQ(colourAt(149, band.from + 0.5f), band.colour)
                << band.from << " bottom " << c.titleOnBottom;
            EXPECT_EQ(colourAt(149, band.to - 0.5f), band.colour) << band.to << " bottom " << c.titleOnBottom;
        }
        // The holiday line stands above the birthday line, both in the special-days strip.
        const Band strip = c.bands[c.titleOnBottom ? 2 : 3];
        const TRectF holidayInk = inkOf({0, strip.from, 150, strip.to}, kRed);
        const TRectF birthdayInk = inkOf({0, strip.from, 150, strip.to}, kPurple);
        ASSERT_FALSE(isEmpty(holidayInk));
        ASSERT_FALSE(isEmpty(birthdayInk));
        EXPECT_LT(holidayInk.Bottom, birthdayInk.Top);
    }
}

TEST_F(KalenderPainterTest, DayFontSizeIsAPercentageOfTheCellHeight)
{
    struct Case {
        float fontHeight;
        int fontSize;
        float expectedPoints;
    };
    // 50 % of a 10 mm cell is 14.17 points; 0 keeps the font's own size; an absurd percentage
    // stops at the largest size a stored font can have.
    const Case cases[] = {{50, 8, 14}, {0, 23, 23}, {100, 8, 28}, {1e30f, 8, 65535}};
    for (const Case &c : cases) {
        data.FontHeight = c.fontHeight;
        data.Font.Size = c.fontSize;
        showMonth(2010, 2); // four rows of 10 mm
        paint(0, 0, 70, 40);
        EXPECT_EQ(context.Font().Size, c.expectedPoints) << c.fontHeight;
    }
}

TEST_F(KalenderPainterTest, TwoLineTitleCentresMonthAndSmallerYearAsOneBlock)
{
    data.ShowMonatJahr = true;
    data.MonatJahrZweizeilig = true;
    data.MonatJahrSize = 50;
    data.MonatJahrFontHeight = 30;
    data.MonatJahrTextAlign = 5;
    showMonth(2010, 9);
    paint(0, 0, 150, 100);

    const TRectF strip{0, 0, 150, 50};
    const TRectF block = inkIn(strip);
    EXPECT_NEAR(block.Left - strip.Left, strip.Right - block.Right, 1.0f);
    EXPECT_NEAR(block.Top - strip.Top, strip.Bottom - block.Bottom, 3.0f);

    // Two lines: a gap of white rows between the month and the year, the year narrower.
    float gap = block.Top;
    while (gap < block.Bottom && !isEmpty(inkIn({0, gap, 150, gap + 0.25f})))
        gap += 0.25f;
    ASSERT_LT(gap, block.Bottom);
    const TRectF month = inkIn({0, block.Top, 150, gap});
    const TRectF year = inkIn({0, gap, 150, block.Bottom + 0.25f});
    EXPECT_LT(year.Right - year.Left, (month.Right - month.Left) * 0.66f);
    EXPECT_LT(year.Bottom - year.Top, month.Bottom - month.Top);
    EXPECT_NEAR((year.Left + year.Right) / 2, 75, 1.0f);
    EXPECT_NEAR((month.Left + month.Right) / 2, 75, 1.0f);
}

TEST_F(KalenderPainterTest, VerticalLayoutHasAWeekdayColumnAndOneRowPerDay)
{
    data.Typ = 2;
    data.ShowWochentage = true;
    data.WochentagSize = 15;
    data.WochentagColorZeile = kTeal;
    data.ColorZeilen = 0xF0F0F0;
    data.WochentagFont.Color = kOlive;
    data.TextColorSamstag = kBlue;
    data.TextColorSonntag = kRed;
    data.WochentagFont.Style = TFontData::fsBold;
    data.WochentagFontHeight = 100;
    paint(0, 0, 80, 124); // 31 rows of 4 mm

    EXPECT_EQ(colourAt(0.2f, 0.2f), kTeal);
    EXPECT_EQ(colourAt(11.8f, 123.8f), kTeal);
    EXPECT_EQ(colourAt(12.2f, 0.2f), 0xF0F0F0u);
    EXPECT_EQ(colourAt(79.8f, 123.8f), 0xF0F0F0u);

    const auto weekdayCell = [](int day) { return TRectF{0, 4.0f * float(day - 1), 12, 4.0f * float(day)}; };
    EXPECT_EQ(textColourIn(weekdayCell(7), {kOlive, kBlue, kRed}), kBlue);  // Saturday
    EXPECT_EQ(textColourIn(weekdayCell(8), {kOlive, kBlue, kRed}), kRed);   // Sunday
    EXPECT_EQ(textColourIn(weekdayCell(2), {kOlive, kBlue, kRed}), kOlive); // Monday
    // The last day's number sits in the last row.
    EXPECT_FALSE(isEmpty(inkIn({12, 120, 80, 124}, 0xF0F0F0)));
}

TEST_F(KalenderPainterTest, HorizontalLayoutHasOneColumnPerDay)
{
    data.Typ = 1;
    data.ShowWochentage = true;
    data.WochentagSize = 40;
    data.WochentagColorZelle = kTeal;
    data.WochentagCellSpacing = {10, 0, 0, 10};
    data.ColorZellen = kGreen;
    data.CellSpacing = {10, 0, 0, 10};
    data.FontHeight = 20;
    data.WochentagFontHeight = 20;

    const auto runsOf = [&](uint32_t colour, float y) {
        int runs = 0;
        bool inRun = false;
        for (int x = 0; x < bitmap.width(); ++x) {
            const bool inside = colourAt(float(x) / kPixelsPerMm, y) == colour;
            runs += inside && !inRun;
            inRun = inside;
        }
        return runs;
    };
    for (const auto &[month, days] : {std::pair{1, 31}, std::pair{2, 28}, std::pair{4, 30}}) {
        bitmap.fill(0xFFFFFFFF);
        showMonth(2010, month);
        paint(0, 0, 186, 50);
        EXPECT_EQ(runsOf(kTeal, 1), days) << month;
        EXPECT_EQ(runsOf(kGreen, 49), days) << month;
    }
}

TEST_F(KalenderPainterTest, CellPaddingWithoutRoomDrawsTheNumberInTheWholeCell)
{
    struct Case {
        TPaddingData padding;
        float inkFrom, inkTo; // where the number's left edge may lie, in mm from the cell's left
    };
    const Case cases[] = {
        {{/*Right*/ 0, 0, 0, /*Left*/ 50}, 10, 12}, // room left: the text starts half-way
        {{/*Right*/ 70, 0, 0, /*Left*/ 70}, 0, 2},  // no room: the whole cell, left-aligned
    };
    data.FTextAlign = 0;
    data.FontHeight = 40;
    showMonth(2010, 2);
    for (const Case &c : cases) {
        bitmap.fill(0xFFFFFFFF);
        data.CellPadding = c.padding;
        paint(0, 0, 140, 80);
        const TRectF ink = inkIn({0, 0, 20, 20}); // the 1st of February, a Monday
        EXPECT_GE(ink.Left, c.inkFrom);
        EXPECT_LE(ink.Left, c.inkTo);
    }
}

} // namespace

// With the names switched on, a day of a holiday or birthday carries its name in the lower part of
// its cell, in the day's colour, and its number moves up; other days keep only their number.
TEST_F(KalenderPainterTest, GridWritesTheNamesOfSpecialDaysUnderTheirNumbersWhenAsked)
{
    data.TextColorFeiertag = kRed;
    data.TextColorGeburtstag = kPurple;
    data.Font.Color = kOlive;
    holidays.Add(QDate(2010, 8, 2), QStringLiteral("Feiertag"));
    birthdays.Add(QDate(2010, 8, 10), QStringLiteral("Anna"));
    const auto lowerPart = [](int day) {
        const int index = day + 5; // the 1st is in column 6 of row 0
        return TRectF{20.0f * float(index % 7), 20.0f * float(index / 7) + 15, 20.0f * float(index % 7 + 1),
                      20.0f * float(index / 7) + 19};
    };
    paint(0, 0, 140, 120);
    for (const int day : {2, 10, 5})
        EXPECT_TRUE(isEmpty(inkIn(lowerPart(day)))) << "off by default, day " << day;

    data.NamesInGrid = true;
    bitmap.fill(Qt::white);
    paint(0, 0, 140, 120);
    EXPECT_EQ(textColourIn(lowerPart(2), {kRed, kPurple, kOlive}), kRed);
    EXPECT_EQ(textColourIn(lowerPart(10), {kRed, kPurple, kOlive}), kPurple);
    EXPECT_TRUE(isEmpty(inkIn(lowerPart(5)))) << "a plain day has no name";
}
