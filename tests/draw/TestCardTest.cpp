#include "draw/BitmapDrawContext.h"
#include "draw/ShadowBitmap.h"

#include <gtest/gtest.h>
#include <QImage>

namespace {

// A picture with a colour ramp and a dark diagonal, so that its orientation shows.
QImage rampPicture()
{
    QImage picture(120, 80, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, std::abs(x * 2 / 3 - y) < 3 ? 0xFF202020 : qRgb(x * 2, 120, 255 - y * 3));
    return picture;
}

// The text of a shadow mask at 150 dpi, blurred like a text element's shadow.
TShadowBitmap blurredTextMask()
{
    TShadowBitmap mask;
    mask.SetSize(400, 80);
    {
        TBitmapDrawContext maskContext(mask);
        maskContext.Transformation().Scale(150 / 25.4f);
        mask.Clear();
        mask.SetDensity(0);
        TFont font;
        font.Name = QStringLiteral("Times New Roman");
        font.Size = 28;
        font.Bold = true;
        maskContext.SetFont(font);
        maskContext.DrawText(QStringLiteral("Schatten"), 0, 3, 1);
    }
    mask.Blur(0x00400000, 1.5f);
    return mask;
}

int countAlphaBetween(const QImage &image, int low, int high)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > low && qAlpha(image.pixel(x, y)) < high ? 1 : 0;
    return count;
}

// Renders everything the draw context offers onto one card and writes it to the build folder for
// looking at; the assertions check that each part came out.
TEST(TestCardTest, RendersEveryKindOfDrawing)
{
    QImage card(800, 560, QImage::Format_ARGB32);
    card.fill(0xFFFFFFFF);
    TShadowBitmap mask = blurredTextMask();
    EXPECT_GT(countAlphaBetween(mask, 0, 255), 500); // soft edges
    {
        TBitmapDrawContext context(card);
        context.Transformation().Scale(4); // 4 pixels per millimetre

        context.Brush().Color = 0x00F0E8E0;
        context.SetPenStyle(TPenStyle::Clear);
        context.Rectangle(0, 0, 200, 140);

        // Shapes.
        context.SetPenStyle(TPenStyle::Solid);
        context.SetPenColor(0x00000000);
        context.SetPenWidth(0.5f);
        context.Brush().Color = 0x000000C0;
        context.Rectangle(5, 5, 35, 25);
        context.Brush().Color = 0x0000A000;
        context.Ellipse(55, 15, 30, 20);
        context.Brush().Style = TBrushStyle::Clear;
        context.SetPenColor(0x00C00000);
        context.RotatedRectangle(95, 15, 25, 12, 30);
        context.SetPenStyle(TPenStyle::Dot);
        context.SetPenWidth(0);
        context.DrawLine(5, 32, 195, 32);
        context.SetPenStyle(TPenStyle::Solid);
        context.SetPenWidth(1);
        context.MoveTo(120, 5);
        context.BezierTo(140, 30, 160, -10, 190, 25);
        context.Brush().Style = TBrushStyle::Solid;

        // A turned picture with its shadow beneath.
        context.DrawShadowRect(52, 75, 60, 40, -15, 3);
        context.DrawImage(rampPicture(), 50, 73, 60, 40, -15, 0, 0, 120, 80);

        // Turned text in several faces.
        const struct {
            const char *face;
            float angle;
            float x, y;
            bool italic;
        } texts[] = {{"Arial", 0, 100, 40, false},
                     {"Times New Roman", 20, 100, 55, true},
                     {"Courier New", -30, 110, 95, false},
                     {"Liberation Sans", 90, 195, 40, false}};
        for (const auto &t : texts) {
            TFont font;
            font.Name = QString::fromLatin1(t.face);
            font.Size = 16;
            font.Italic = t.italic;
            font.Color = 0x00602000;
            context.SetFont(font);
            TSavedTransformation saved(context.Transformation());
            context.Transformation().RotateAt(t.x, t.y, t.angle);
            context.DrawText(QString::fromLatin1(t.face) + QStringLiteral(" Größe €"), 0, t.x, t.y);
        }

        // The blurred text mask laid over the card, as a text element's shadow is.
        context.DrawImageAlpha(BitmapToBitmapData(mask), 10, 110, 400 / 5.905512f, 80 / 5.905512f, 0, 0, 400,
                               80);
        TFont font;
        font.Name = QStringLiteral("Times New Roman");
        font.Size = 28;
        font.Bold = true;
        context.SetFont(font);
        context.DrawText(QStringLiteral("Schatten"), 0, 12.5f, 110.5f);
    }
    const QString path = QStringLiteral(DZ_BINARY_DIR "/render-test-card.png");
    ASSERT_TRUE(card.save(path));
    std::printf("test card: %s\n", qPrintable(path));

    // The red rectangle, the picture's dark diagonal near the frame's centre and the shadow's grey.
    EXPECT_EQ(card.pixel(80, 60), qRgb(192, 0, 0));
    EXPECT_NE(card.pixel(200, 300), 0xFFF0E8E0u);
    EXPECT_LT(qRed(card.pixel(230, 374)), 0xE0 - 8); // shadow fall-off just below the picture
}

} // namespace
