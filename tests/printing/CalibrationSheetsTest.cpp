/*
 * Draws both printer calibration sheets into A4 PDFs at 600 dpi with no margins, then rasterizes
 * them at 254 dpi, where a millimetre is ten pixels, to check where the bars and the red line
 * fall. A second test checks which entered numbers are bar numbers, the offset each one gives, and
 * word wrapping.
 */
#include "AlbumFixture.h"

#include "printing/CalibrationSheets.h"

#include <QPdfWriter>

namespace {

using CalibrationSheetsTest = AlbumFixture;

bool dark(QColor c)
{
    return c.red() < 100 && c.green() < 100 && c.blue() < 100;
}

// At 254 dpi a millimetre is ten pixels: a point (x, y) of the landscape frame is the pixel
// (10 (210 − y), 10 x) of the portrait sheet.
TEST_F(CalibrationSheetsTest, BarsStepATenthAwayFromTheMiddleWhereTheRedLineFalls)
{
    for (int sheet = 1; sheet <= 2; ++sheet) {
        QPdfWriter writer(path(QStringLiteral("sheet%1.pdf").arg(sheet)));
        writer.setPageSize(QPageSize(QPageSize::A4));
        // With zero margins the drawing's origin is the sheet's corner, which the pixel mapping
        // relies on.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(600);
        if (sheet == 1)
            DrawFirstCalibrationSheet(writer, QStringLiteral("Druckerjustage"), QStringLiteral("Bogen erneut einlegen"));
        else
            DrawSecondCalibrationSheet(writer, QStringLiteral("Zahl wählen"));
    }
    const QImage first = pdfPage(path("sheet1.pdf"), 1, 254);
    for (const int bar : {0, 1, 25, 49}) {
        SCOPED_TRACE(bar);
        // Row 1485 is 148.5 mm, the middle of the long side, and each bar lies one pixel (a tenth
        // of a millimetre) further down; bar 25 is at row 1510.
        const int row = 1485 + bar;
        // Bar n starts 4n + 7 mm across the landscape frame; for bar 1 that is 11 mm, giving
        // column 10 × 199 + 5 = 1995.
        const int column = 10 * (210 - (4 * bar + 7)) + 5; // a little off the leader
        EXPECT_TRUE(dark(first.pixelColor(column, row)));
        // Light pixels three rows above and below show the bar is thinner than 0.6 mm.
        EXPECT_FALSE(dark(first.pixelColor(column, row - 3)));
        EXPECT_FALSE(dark(first.pixelColor(column, row + 3)));
    }
    const QImage second = pdfPage(path("sheet2.pdf"), 1, 254);
    for (const int column : {100, 1000, 2000}) {
        const QColor line = second.pixelColor(column, 1485);
        EXPECT_TRUE(line.red() > 200 && line.green() < 80 && line.blue() < 80) << column;
        EXPECT_EQ(second.pixelColor(column, 1490), QColor(Qt::white).toRgb()) << column;
    }
}

TEST(CalibrationNumberTest, OnlyTheNumbersOfTheBarsCount)
{
    const struct {
        const char *text;
        bool valid;
        float offset;
    } cases[] = {{"1", true, 0}, {"50", true, 4.9f}, {"13", true, 1.2f}, {"0", false, -0.1f},
                 {"51", false, 5.0f}, {"1.5", false, 0}, {"", false, 0}, {"x", false, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(IsCalibrationNumber(QString::fromUtf8(c.text)), c.valid) << c.text;
        EXPECT_NEAR(CalibrationOffset(QString::fromUtf8(c.text)), c.offset, 1e-5) << c.text;
    }
    // "eins zwei" is exactly nine characters, so the break falls after it.
    EXPECT_EQ(WrapAtColumn(QStringLiteral("eins zwei drei vier"), 9), QStringList({"eins zwei", "drei vier"}));
}

} // namespace
