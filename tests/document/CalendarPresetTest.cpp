#include "calendar/Kalender.h"
#include "calendar/KalenderBesondereTage.h"
#include "document/ZereroduDocumentHelper.h"
#include "draw/BitmapDrawContext.h"

#include <gtest/gtest.h>
#include <QImage>

namespace {

constexpr float kPixelsPerMm = 4;

// The bounding box, in millimetres, of the pixels of the bitmap that are not white; Left > Right
// when there are none.
TRectF inkOf(const QImage &bitmap)
{
    TRectF bounds{float(bitmap.width()), float(bitmap.height()), 0, 0};
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            if ((bitmap.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                bounds = TRectF{std::min(bounds.Left, float(x)), std::min(bounds.Top, float(y)),
                                std::max(bounds.Right, float(x)), std::max(bounds.Bottom, float(y))};
    return TRectF{bounds.Left / kPixelsPerMm, bounds.Top / kPixelsPerMm, bounds.Right / kPixelsPerMm,
                  bounds.Bottom / kPixelsPerMm};
}

// The calendars of the calendar documents, at their block sizes, in months of four, five and six
// week rows, with a holiday and a birthday: everything they draw stays inside the block.
TEST(CalendarPresetTest, PresetsDrawInsideTheirBlock)
{
    struct Preset {
        char name;
        int typ;
        float w, h;
    };
    const Preset presets[] = {{'A', 0, 160, 170}, {'B', 0, 188, 70},  {'C', 1, 194, 20}, {'D', 2, 46, 140},
                              {'E', 0, 60, 123},  {'F', 0, 190, 105}, {'G', 1, 190, 20}};
    TKalenderTageListe holidays;
    TKalenderTageListe birthdays;
    holidays.Add(QDate(2010, 8, 15), QStringLiteral("Mariä Himmelfahrt"));
    birthdays.Add(QDate(2010, 3, 7), QStringLiteral("Anna"));
    QImage bitmap(800, 600, QImage::Format_ARGB32);
    for (const Preset &preset : presets) {
        for (const int month : {2, 3, 8}) {
            bitmap.fill(0xFFFFFFFF);
            TBitmapDrawContext context(bitmap);
            context.Transformation().Scale(kPixelsPerMm);
            TKalenderData data; // as a new calendar element has it
            ApplyCalendarPreset(data, preset.name, preset.typ);
            data.SetJahr(2010);
            data.SetMonat(month);
            // Preset D is a 297 mm strip; half its height keeps it on the bitmap.
            CreateKalenderPainter(data, holidays, birthdays)->Paint(context, 5, 5, preset.w, preset.h);
            const TRectF ink = inkOf(bitmap);
            ASSERT_LE(ink.Left, ink.Right) << preset.name;
            EXPECT_GE(ink.Left, 5) << preset.name << " " << month;
            EXPECT_GE(ink.Top, 5) << preset.name << " " << month;
            EXPECT_LT(ink.Right, 5 + preset.w) << preset.name << " " << month;
            EXPECT_LT(ink.Bottom, 5 + preset.h) << preset.name << " " << month;
        }
    }
}

} // namespace
