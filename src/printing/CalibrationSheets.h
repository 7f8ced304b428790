#pragma once

#include <QString>

class QPagedPaintDevice;

// The two passes of the test sheet that measures where a printer puts a borderless print against
// a normal one. The first pass prints a scale of 50 numbered bars on A4, each 0.1 mm further from
// the middle of the long side than the one before; the sheet goes through the printer again and
// the second pass (borderless) prints a red line on that middle. The number of the bar the line
// meets gives the offset.
//
// Both draw on the device's current page in a landscape A4 frame (297 × 210 mm) whose x axis runs
// down the long side of the portrait paper: a point (x, y) lands on the paper at (210 − y, x).
// hint is the translated text of the pass.
void DrawFirstCalibrationSheet(QPagedPaintDevice &device, const QString &title, const QString &hint);
void DrawSecondCalibrationSheet(QPagedPaintDevice &device, const QString &hint);

// Whether the text is the number of a bar, 1 to 50.
bool IsCalibrationNumber(const QString &text);
// The offset in millimetres the bar with that number stands for: (n − 1) × 0.1; 0 for a text
// that is no whole number.
float CalibrationOffset(const QString &text);

// The text broken at spaces into lines of at most width characters (a longer word stands alone).
QStringList WrapAtColumn(const QString &text, int width);
