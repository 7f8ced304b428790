/*
 * Draws two calibration pages onto a paged device and reads back the bar number the user picks
 * from the first page. Both pages set up the same millimetre frame with setUpFrame. The first page
 * prints 50 numbered bars, each 0.1 mm further from kMiddle than the one before, and
 * CalibrationOffset turns a chosen number back into that shift.
 */
#include "printing/CalibrationSheets.h"

#include "draw/PrinterDrawContext.h"

#include <QPagedPaintDevice>
#include <QStringList>

namespace {

constexpr float kFrameHeight = 210;
constexpr float kMiddle = 148.5f;
constexpr int kBars = 50;
constexpr float kBarStep = 0.1f;
constexpr float kPointsToMm = 25.4f / 72;

void setUpFrame(TPrinterDrawContext &ctx, QPagedPaintDevice &device)
{
    TTransformation &t = ctx.Transformation();
    // Device units per millimetre are logical DPI / 25.4; after that the frame is rotated by 90
    // about the origin and shifted by -kFrameHeight.
    t.Scale(device.logicalDpiX() / 25.4f, device.logicalDpiY() / 25.4f);
    t.RotateAt(0, 0, 90);
    t.Translate(0, -kFrameHeight);
}

void setFont(TPrinterDrawContext &ctx, float points, bool bold)
{
    TFont font;
    font.Name = QStringLiteral("Arial");
    // Points to millimetres: 24 pt is about 8.47 mm.
    font.Size = points * kPointsToMm;
    font.Bold = bold;
    font.Color = 0;
    ctx.SetFont(font);
}

// An arrow 47 mm long and 32 mm high pointing towards smaller x, its corner at (a, b).
void drawArrow(TPrinterDrawContext &ctx, float a, float b)
{
    // The first point is repeated at the end so the polyline closes.
    static const float outline[][2] = {{0, 16}, {16, 0}, {16, 8}, {47, 8}, {47, 24}, {16, 24}, {16, 32}, {0, 16}};
    TPointFArray points;
    for (const auto &p : outline)
        points.push_back({p[0] + a, p[1] + b});
    ctx.SetPenColor(0x808080);
    ctx.SetPenWidth(1);
    ctx.Polyline(points);
}

void drawHint(TPrinterDrawContext &ctx, const QString &hint, float x, float top)
{
    setFont(ctx, 14, false);
    const QStringList lines = WrapAtColumn(hint, std::max(1, int(hint.size()) / 3));
    for (int k = 0; k < lines.size(); ++k)
        ctx.DrawText(lines[k], 0, x, top + 5.5f * k);
}

} // namespace

QStringList WrapAtColumn(const QString &text, int width)
{
    QStringList lines;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // A word starts a new line only when the line already has text, so a word longer than
        // width stands alone, unbroken. "aa bb cc" at width 5 gives "aa bb" and "cc".
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

void DrawFirstCalibrationSheet(QPagedPaintDevice &device, const QString &title, const QString &hint)
{
    TPrinterDrawContext ctx(device);
    setUpFrame(ctx, device);
    drawArrow(ctx, 12, 12);
    drawArrow(ctx, 12, 166);
    setFont(ctx, 16, false);
    ctx.DrawText(QStringLiteral("Dovrelin"), 0, 68, 21);
    setFont(ctx, 24, true);
    ctx.DrawText(title, 0, 68, 26);
    ctx.DrawText(QStringLiteral("1."), 0, 35, 84);
    drawHint(ctx, hint, 25, 93);

    ctx.SetPenColor(0);
    ctx.SetPenWidth(0);
    setFont(ctx, 10, false);
    for (int i = 0; i < kBars; ++i) {
        // Bar i sits 0.1 * i mm to the right of kMiddle and 4 mm below the bar before it. A line
        // from x 143 leads to it, and its number i + 1 is right-aligned at 142.
        const float x = kMiddle + kBarStep * i;
        ctx.DrawLine(x, 4.0f * i + 5.5f, x, 4.0f * i + 8.5f);
        ctx.DrawLine(143, 4.0f * i + 7, x, 4.0f * i + 7);
        ctx.DrawText(QString::number(i + 1), TEXT_ALIGN_RIGHT, 142, 4.0f * i + 5);
    }
}

void DrawSecondCalibrationSheet(QPagedPaintDevice &device, const QString &hint)
{
    TPrinterDrawContext ctx(device);
    setUpFrame(ctx, device);
    ctx.SetPenColor(0x0000FF); // red
    ctx.SetPenWidth(0);
    // This line sits exactly at kMiddle, where bar 1 stands on the first page.
    ctx.DrawLine(kMiddle, 0, kMiddle, kFrameHeight);
    drawArrow(ctx, 170, 89);
    setFont(ctx, 24, true);
    ctx.DrawText(QStringLiteral("2."), 0, 205, 54);
    drawHint(ctx, hint, 200, 63);
}

bool IsCalibrationNumber(const QString &text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    // Accepts only the numbers printed on the first page, 1 to 50.
    return ok && n >= 1 && n <= kBars;
}

float CalibrationOffset(const QString &text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    // Bar n was drawn (n - 1) * 0.1 mm from kMiddle, so 11 gives 1 mm. Text that is not a number
    // gives 0.
    return ok ? (n - 1) * kBarStep : 0;
}
