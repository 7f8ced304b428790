/*
 * Tests TKalenderData, the settings of a calendar page: resetting to defaults, clamping month and
 * year, the dates and week rows of a month, padding of rectangles, and saving to and loading from
 * a data file. changedRecord moves every field away from its default, so saving, loading and
 * ResetDefaults can be checked field by field through operator==. Loading starts from defaults,
 * keeps what ResetDefaults keeps and bounds dates, sizes, paddings and Typ to usable values. The
 * last tests check month and weekday names in German and in chosen languages.
 */
#include "../localization/QtPrinters.h"
#include "calendar/Kalender.h"
#include "localization/Localize.h"

#include <cmath>
#include <gtest/gtest.h>
#include <QBuffer>

namespace {

// A record with every field away from its default.
TKalenderData changedRecord()
{
    TKalenderData data;
    data.SetMonat(2);
    data.SetJahr(2031);
    data.WochentagFont.Name = QStringLiteral("Liberation Serif");
    data.WochentagFont.Style = TFontData::fsBold;
    data.Font.Size = 17;
    data.Font.Color = 0x123456;
    data.TextColorSonntag = 1;
    data.TextColorSamstag = 2;
    data.Color = 3;
    data.ColorZeilen = 4;
    data.ColorZellen = 5;
    // Brace order of TPaddingData is Right, Bottom, Top, Left, so here Right is 1 and Left is 4.
    data.CellPadding = {1, 2, 3, 4};
    data.RowPadding = {5, 6, 7, 8};
    data.CellSpacing = {9, 10, 11, 12};
    data.RowSpacing = {13, 14, 15, 16};
    // 12.3f is not exactly 12.3; the save test compares against double(12.3f) for this reason.
    data.FontHeight = 12.3f;
    data.FTextAlign = 9;
    data.ShowWochentage = false;
    data.WochentagSize = 18;
    // Half-percent paddings differ from the default of zero, so each one is checked by the round
    // trip.
    data.WochentagCellPadding = {0.5f, 0, 0, 0};
    data.WochentagRowPadding = {0, 0.5f, 0, 0};
    data.WochentagCellSpacing = {0, 0, 0.5f, 0};
    data.WochentagColorZeile = 6;
    data.WochentagTextAlign = 2;
    data.WochentagFontHeight = 33;
    data.WochentagRowSpacing = {0, 0, 0, 0.5f};
    data.WochentagColorZelle = 7;
    data.ShowMonatJahr = false;
    data.MonatJahrTextAlign = 6;
    data.MonatJahrFontHeight = 40;
    data.MonatJahrSize = 6.7f;
    data.MonatJahrColorZeile = 8;
    data.MonatJahrFont.Style = TFontData::fsItalic;
    data.MonatJahrRowPadding = {22, 0, 0, 0};
    data.MonatJahrRowSpacing = {0, 30, 0, 0};
    data.ShowMonatJahrOnBottom = true;
    data.MonatJahrZweizeilig = true;
    data.Typ = 2;
    data.TextColorFeiertag = 9;
    data.TextColorGeburtstag = 10;
    data.ShowSondertage = true;
    data.SondertagFontHeight = 20;
    data.SondertagFont.Name = QStringLiteral("Liberation Mono");
    data.SondertagSize = 10;
    data.SondertagColorZeile = 11;
    data.SondertagRowSpacing = {1, 1, 1, 1};
    data.SondertagRowPadding = {2, 2, 2, 2};
    // SonderTagTextAlign is spelled with a capital T, as is its key in the file.
    data.SonderTagTextAlign = 4;
    return data;
}

TEST(KalenderData, ResetDefaultsKeepsMonthYearLayoutTitleFormAndSpecialDays)
{
    TKalenderData data = changedRecord();
    // ResetDefaults keeps month, year, Typ, the title's place and two-line form and part of the
    // special-day settings; everything else returns to a new record's values.
    data.ResetDefaults();

    // A new record with only the kept fields copied, so equality proves every other field was
    // reset, including the special days' colour, spacing, padding and holiday and birthday
    // colours.
    TKalenderData expected;
    expected.SetMonat(2);
    expected.SetJahr(2031);
    expected.Typ = 2;
    expected.ShowMonatJahrOnBottom = true;
    expected.MonatJahrZweizeilig = true;
    expected.ShowSondertage = true;
    expected.SondertagFontHeight = 20;
    expected.SondertagFont.Name = QStringLiteral("Liberation Mono");
    expected.SondertagSize = 10;
    expected.SonderTagTextAlign = 4;
    EXPECT_EQ(data, expected);
    EXPECT_EQ(data.Font.Name, QStringLiteral("Arial"));
    EXPECT_EQ(data.Font.Color, 0);
    // The default weekday and title fonts equal the main font.
    EXPECT_EQ(data.WochentagFont, data.Font);
    EXPECT_EQ(data.MonatJahrFont, data.Font);
    EXPECT_EQ(data.TextColorSonntag, 0x0000FFu);
    EXPECT_EQ(data.TextColorGeburtstag, 0x800000u);
    // KalenderNoColor marks a cell without its own colour.
    EXPECT_EQ(data.ColorZellen, KalenderNoColor);
}

TEST(KalenderData, SettersClampMonthAndYear)
{
    struct Case {
        int month, year, expectedMonth, expectedYear;
    };
    // A month below 1 becomes 1 and above 12 becomes 12; a year is held between 1700 and 2500; the
    // bounds themselves stay as they are.
    const Case cases[] = {{0, 3000, 1, 2500}, {13, 1699, 12, 1700}, {-5, -5, 1, 1700},
                          {7, 2010, 7, 2010}, {1, 1700, 1, 1700},   {12, 2500, 12, 2500}};
    for (const Case &c : cases) {
        TKalenderData data;
        data.SetMonat(c.month);
        data.SetJahr(c.year);
        EXPECT_EQ(data.Monat(), c.expectedMonth) << c.month;
        EXPECT_EQ(data.Jahr(), c.expectedYear) << c.year;
    }
}

TEST(KalenderData, NewRecordShowsTodaysMonth)
{
    const TKalenderData data;
    EXPECT_EQ(data.Monat(), QDate::currentDate().month());
    EXPECT_EQ(data.Jahr(), QDate::currentDate().year());
}

TEST(KalenderData, WeeksInMonthOfKnownMonths)
{
    struct Case {
        int year, month, weeks;
    };
    // February 2010 starts on a Monday with 28 days; August 2010 starts on a Sunday with 31;
    // February 2021 likewise fills four weeks, May 2010 starts on Saturday.
    const Case cases[] = {{2010, 2, 4}, {2010, 8, 6}, {2021, 2, 4}, {2010, 5, 6},
                          {2012, 2, 5}, {2000, 1, 6}, {2010, 3, 5}};
    // Weeks count Monday-first rows: a 29-day February starting in column 2 gives (2 + 29 + 6) / 7
    // = 5.
    for (const Case &c : cases) {
        TKalenderData data;
        data.SetJahr(c.year);
        data.SetMonat(c.month);
        EXPECT_EQ(data.WeeksInMonth(), c.weeks) << c.year << "-" << c.month;
    }
}

// Every month the calendar can show, against Qt's own calendar: the week rows are the weeks the
// days from the first weekday column onwards fill.
TEST(KalenderData, EveryMonthFrom1700To2500AgreesWithQDate)
{
    TKalenderData data;
    for (int year = 1700; year <= 2500; ++year) {
        for (int month = 1; month <= 12; ++month) {
            data.SetJahr(year);
            data.SetMonat(month);
            const QDate first(year, month, 1);
            const int days = first.daysInMonth();
            // Column 0 is Monday, since QDate::dayOfWeek gives 1 for Monday.
            const int column = first.dayOfWeek() - 1;
            ASSERT_EQ(data.FirstDay(), first);
            ASSERT_EQ(data.FirstDay().dayOfWeek(), first.dayOfWeek());
            ASSERT_EQ(data.LastDay(), QDate(year, month, days)) << year << "-" << month;
            // Rounds the days from the first weekday column onwards up to whole weeks.
            ASSERT_EQ(data.WeeksInMonth(), (column + days + 6) / 7) << year << "-" << month;
        }
    }
}

TEST(PaddingData, ApplyPaddingInsetsByPercentOfTheOriginalRectangle)
{
    const TPaddingData padding{/*Right*/ 20, /*Bottom*/ 50, /*Top*/ 10, /*Left*/ 10};
    // Width 100 and height 50: left 10 % moves 10 to 20, right 20 % moves 110 to 90, top 10 %
    // moves 5 to 25, bottom 50 % moves 70 to 45.
    TRectF r = RectF(10, 20, 110, 70); // 100 x 50
    // The percentages are of the original rectangle, not of the one already shrunk.
    EXPECT_TRUE(padding.ApplyPadding(r));
    EXPECT_EQ(r, RectF(20, 25, 90, 45));

    // On a width of 10, left 50 % gives 5 and right 60 % gives 4, so the sides cross.
    const TPaddingData tooMuch{60, 0, 0, 50};
    TRectF narrow = RectF(0, 0, 10, 10);
    // Returns false when the sides cross, yet leaves the rectangle inset as far as computed.
    EXPECT_FALSE(tooMuch.ApplyPadding(narrow));
    EXPECT_FLOAT_EQ(narrow.Left, 5);
    EXPECT_FLOAT_EQ(narrow.Right, 4);
}

// Collects, in file order, the keys of one section from the file's entry list.
QStringList identifiersIn(TCustomDataFile &file, const QString &section)
{
    QStringList idents;
    for (const TDataFileCacheItem &item : file.ListEntries())
        if (item.Section == section)
            idents.append(item.Ident);
    return idents;
}

TEST(KalenderData, SaveWritesTypFirstThenTheKeysInFileOrder)
{
    QBuffer buffer;
    TMemoryDataFile file(&buffer);
    changedRecord().SaveToDataFile(file, QStringLiteral("K/KalenderData"));

    // Typ comes first, then the keys in the record's file order; SondertagNamenImRaster is written
    // though changedRecord leaves it alone, and no padding key appears in this section.
    const QStringList expected = {"Typ",
                                  "Monat",
                                  "Jahr",
                                  "WochentagFont",
                                  "Font",
                                  "TextColorSonntag",
                                  "TextColorSamstag",
                                  "Color",
                                  "ColorZeilen",
                                  "ColorZellen",
                                  "FontHeight",
                                  "FTextAlign",
                                  "ShowWochentage",
                                  "WochentagSize",
                                  "WochentagColorZeile",
                                  "WochentagTextAlign",
                                  "WochentagFontHeight",
                                  "WochentagColorZelle",
                                  "ShowMonatJahr",
                                  "MonatJahrTextAlign",
                                  "MonatJahrFontHeight",
                                  "MonatJahrSize",
                                  "MonatJahrColorZeile",
                                  "MonatJahrFont",
                                  "ShowMonatJahrOnBottom",
                                  "MonatJahrZweizeilig",
                                  "TextColorFeiertag",
                                  "TextColorGeburtstag",
                                  "ShowSondertage",
                                  "SondertagFontHeight",
                                  "SondertagFont",
                                  "SondertagSize",
                                  "SondertagColorZeile",
                                  "SonderTagTextAlign",
                                  "SondertagNamenImRaster"};
    EXPECT_EQ(identifiersIn(file, QStringLiteral("K/KalenderData")), expected);

    // Paddings are records of their own, in the section named by the key appended to the section.
    const QStringList paddingKeys = {"Left", "Top", "Right", "Bottom"};
    // Padding keys go in the order Left, Top, Right, Bottom, unlike the brace order.
    EXPECT_EQ(identifiersIn(file, QStringLiteral("K/KalenderDataCellPadding")), paddingKeys);
    EXPECT_EQ(identifiersIn(file, QStringLiteral("K/KalenderDataSondertagRowPadding")), paddingKeys);
    // RowSpacing was given 13 to 16 in braces, so Right is 13 and Left 16, confirming the brace
    // order.
    EXPECT_EQ(file.ReadFloat(QStringLiteral("K/KalenderDataRowSpacing"), QStringLiteral("Right"), -1), 13.0);
    EXPECT_EQ(file.ReadFloat(QStringLiteral("K/KalenderDataRowSpacing"), QStringLiteral("Left"), -1), 16.0);
    EXPECT_EQ(file.ReadInteger(QStringLiteral("K/KalenderData"), QStringLiteral("Typ"), -1), 2);
    EXPECT_EQ(file.ReadInteger(QStringLiteral("K/KalenderData"), QStringLiteral("Color"), -1), 3);
    // Sizes are single precision in memory and double precision in the file.
    EXPECT_EQ(file.ReadFloat(QStringLiteral("K/KalenderData"), QStringLiteral("FontHeight"), -1),
              double(12.3f));
}

TEST(KalenderData, SavedRecordLoadsBackEqual)
{
    QBuffer buffer;
    const TKalenderData saved = changedRecord();
    {
        TMemoryDataFile file(&buffer);
        saved.SaveToDataFile(file, QStringLiteral("Kal"));
    }
    buffer.seek(0);
    TMemoryDataFile file(&buffer);
    TKalenderData loaded;
    loaded.LoadFromDataFile(file, QStringLiteral("Kal"));
    // Every field survives saving and loading, the paddings in their own sections included.
    EXPECT_EQ(loaded, saved);
}

// Opposite paddings of more than the whole rectangle would leave a negative width to wrap the
// special days' text in.
TEST(KalenderData, LoadClampsOppositePaddingsToTheWholeRectangle)
{
    QBuffer buffer;
    TMemoryDataFile file(&buffer);
    const QString padding = QStringLiteral("KalSondertagRowPadding");
    // Left and Right add up to 130 %; loading cuts Right to 30 so the pair covers 100 % while Left
    // stays 70, and Top and Bottom, 50 % together, stay as written.
    file.WriteFloat(padding, QStringLiteral("Left"), 70);
    file.WriteFloat(padding, QStringLiteral("Right"), 60);
    file.WriteFloat(padding, QStringLiteral("Top"), 20);
    file.WriteFloat(padding, QStringLiteral("Bottom"), 30);
    TKalenderData data;
    data.LoadFromDataFile(file, QStringLiteral("Kal"));
    EXPECT_EQ(data.SondertagRowPadding, (TPaddingData{/*Right*/ 30, /*Bottom*/ 30, /*Top*/ 20, /*Left*/ 70}));
}

TEST(KalenderData, LoadResetsFirstAndTakesTypZeroWhenAbsent)
{
    QBuffer buffer;
    TMemoryDataFile file(&buffer);
    file.WriteInteger(QStringLiteral("Kal"), QStringLiteral("Monat"), 8);
    file.WriteInteger(QStringLiteral("Kal"), QStringLiteral("Jahr"), 2010);

    // Starting from a changed record shows that loading resets first: fields the file lacks get
    // defaults, and an absent Typ gives 0.
    TKalenderData data = changedRecord();
    data.LoadFromDataFile(file, QStringLiteral("Kal"));
    EXPECT_EQ(data.Monat(), 8);
    EXPECT_EQ(data.Jahr(), 2010);
    EXPECT_EQ(data.Typ, 0);
    EXPECT_EQ(data.ColorZellen, KalenderNoColor);
    EXPECT_EQ(data.CellPadding, TPaddingData{});
    // What ResetDefaults keeps stays as it was when the file does not say otherwise.
    EXPECT_TRUE(data.MonatJahrZweizeilig);
    EXPECT_EQ(data.SondertagFont.Name, QStringLiteral("Liberation Mono"));
}

TEST(KalenderData, LoadKeepsDatesAndSizesDrawable)
{
    QBuffer buffer;
    TMemoryDataFile file(&buffer);
    // Month 13 becomes 12 and year 99999 becomes 2500, so FirstDay stays a valid date.
    file.WriteInteger(QStringLiteral("Kal"), QStringLiteral("Monat"), 13);
    file.WriteInteger(QStringLiteral("Kal"), QStringLiteral("Jahr"), 99999);
    // A NaN size gives 15, a huge height is held at 50 and an infinite padding becomes 0.
    file.WriteFloat(QStringLiteral("Kal"), QStringLiteral("WochentagSize"), std::nan(""));
    file.WriteFloat(QStringLiteral("Kal"), QStringLiteral("FontHeight"), 1e300);
    file.WriteFloat(QStringLiteral("KalCellPadding"), QStringLiteral("Left"), INFINITY);
    // Only the low byte of Typ is kept: 258 - 256 = 2.
    file.WriteInteger(QStringLiteral("Kal"), QStringLiteral("Typ"), 258);

    TKalenderData data;
    data.LoadFromDataFile(file, QStringLiteral("Kal"));
    EXPECT_EQ(data.Monat(), 12);
    EXPECT_EQ(data.Jahr(), 2500);
    EXPECT_TRUE(data.FirstDay().isValid());
    EXPECT_EQ(data.WochentagSize, 15);
    EXPECT_EQ(data.FontHeight, 50);
    EXPECT_EQ(data.CellPadding.Left, 0);
    EXPECT_EQ(data.Typ, 2); // a byte, as the file format has it
}

TEST(KalenderNames, GermanNamesRegisteredForTranslation)
{
    // Months run from 1 and weekdays from 1 for Monday to 7 for Sunday; numbers outside give an
    // empty name.
    EXPECT_EQ(MonthName(1), QStringLiteral("Januar"));
    EXPECT_EQ(MonthName(3), QStringLiteral("März"));
    EXPECT_EQ(MonthName(12), QStringLiteral("Dezember"));
    EXPECT_EQ(WeekdayName(1), QStringLiteral("Mo"));
    EXPECT_EQ(WeekdayName(7), QStringLiteral("So"));
    for (const int outside : {0, 13, -1})
        EXPECT_TRUE(MonthName(outside).isEmpty());
    for (const int outside : {0, 8})
        EXPECT_TRUE(WeekdayName(outside).isEmpty());
    // A language file that lacks a name still finds the German one.
    EXPECT_EQ(
        Localizer().RegisteredDefaults().ReadString(QStringLiteral("Default"), QStringLiteral("März"), {}),
        QStringLiteral("März"));
    EXPECT_EQ(
        Localizer().RegisteredDefaults().ReadString(QStringLiteral("Default"), QStringLiteral("Sa"), {}),
        QStringLiteral("Sa"));
}

TEST(KalenderNames, NamesFollowTheChosenLanguage)
{
    struct Case {
        int language;
        const char *march, *sunday;
    };
    // Language 0 comes last, so later tests run with the German names again.
    const Case cases[] = {{1, "March", "Su"}, {2, "Mars", "Di"}, {9, "Maart", "Zo"}, {0, "März", "So"}};
    for (const Case &c : cases) {
        Localizer().SetLanguage(c.language);
        EXPECT_EQ(MonthName(3), QString::fromUtf8(c.march)) << c.language;
        EXPECT_EQ(WeekdayName(7), QString::fromUtf8(c.sunday)) << c.language;
    }
}

} // namespace
