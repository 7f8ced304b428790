#include "platform/Error.h"
#include "draw/BitmapDrawContext.h"
#include "draw/PrinterDrawContext.h"

#include <cmath>
#include <gtest/gtest.h>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

// Readable failure messages.
void PrintTo(const TWrappedLine &line, std::ostream *os)
{
    *os << '"' << line.Text.toStdString() << '"' << (line.ParagraphEnd ? " (paragraph end)" : " (wrapped)");
}

namespace {

// A white bitmap with a context on it; one document unit is one pixel until a test scales.
class DrawContextTest : public testing::Test
{
protected:
    DrawContextTest() : bitmap(makeBitmap()), context(bitmap) {}

    static QImage makeBitmap()
    {
        QImage image(200, 120, QImage::Format_ARGB32);
        image.fill(0xFFFFFFFF);
        return image;
    }

    // The rows and columns that are not white any more; empty when nothing was drawn.
    QRect inkedArea() const
    {
        QRect area;
        for (int y = 0; y < bitmap.height(); ++y)
            for (int x = 0; x < bitmap.width(); ++x)
                if (bitmap.pixel(x, y) != 0xFFFFFFFF)
                    area |= QRect(x, y, 1, 1);
        return area;
    }

    QImage bitmap;
    TBitmapDrawContext context;
};

TEST_F(DrawContextTest, DocToDeviceCutsToFourDecimalsBeforeRounding)
{
    EXPECT_EQ(context.DocToDevice(2.5f, 3.5f), (TPoint{2, 4}));
    // Half a float step above a half is still a half.
    EXPECT_EQ(context.DocToDevice(std::nextafter(0.5f, 1.0f), 0), (TPoint{0, 0}));
    // Negative values are cut toward zero first.
    EXPECT_EQ(context.DocToDevice(-3.5f, -2.5f), (TPoint{-3, -2}));
    context.Transformation().Translate(10, 20);
    context.Transformation().Scale(3);
    EXPECT_EQ(context.TransformPoints({{1, 1}, {0.5f, 0}}), (TPointArray{{13, 23}, {12, 20}}));
    EXPECT_EQ(context.DocToDeviceVector(1.5f, 1), (TPoint{4, 3}));
    const TPointF doc = context.DeviceToDoc(13, 26);
    EXPECT_NEAR(doc.X, 1, 1e-5);
    EXPECT_NEAR(doc.Y, 2, 1e-5);
    EXPECT_EQ(context.DeviceToDocVectorRounded(10, -5), PointF(3, -2));
}

TEST_F(DrawContextTest, PenWidthsInDocumentUnitsAndPixels)
{
    context.SetPenWidth(0);
    EXPECT_EQ(context.DevicePenWidth(), 1);
    context.Transformation().Scale(3);
    context.SetPenWidth(0.1f);
    EXPECT_EQ(context.DevicePenWidth(), 0); // the device's thinnest line
    context.SetPenWidth(2);
    EXPECT_EQ(context.DevicePenWidth(), 6);
    context.Transformation().Rotate(45);
    context.SetPenWidth(2); // (4.24, 4.24) rounds to (4, 4), length 5.66
    EXPECT_EQ(context.DevicePenWidth(), 6);
    context.SetPenWidthPixels(6);
    EXPECT_EQ(context.DevicePenWidth(), 6);
    EXPECT_NEAR(context.PenWidth(), 2, 1e-5);
}

TEST_F(DrawContextTest, DeviceFontFollowsScaleAndRotation)
{
    TFont font;
    font.Size = 10;
    context.SetFont(font);
    context.Transformation().Scale(10);
    const TTextMetric metrics = context.GetTextMetrics();
    EXPECT_NEAR(context.DeviceFontHeight(), 35.2778, 1e-3);
    EXPECT_EQ(metrics.Ascent, 32); // 1854 / 2048 × 35 pixels
    EXPECT_EQ(metrics.Descent, 7);
    EXPECT_EQ(metrics.Height, 39);
    EXPECT_EQ(context.DeviceFontEscapement(), 0);
    for (const auto &[angle, escapement] : {std::pair{30.0f, 3300}, {90.0f, 2700}, {270.0f, 900}}) {
        context.Transformation().Push();
        context.Transformation().Rotate(angle);
        context.PrepareDeviceFont();
        EXPECT_EQ(context.DeviceFontEscapement(), escapement) << angle;
        context.Transformation().Pop();
    }
}

TEST_F(DrawContextTest, TextIsMeasuredAt720DpiWhateverTheTransformation)
{
    TFont font;
    font.Size = 10; // 100 pixels per em at 720 dpi
    context.SetFont(font);
    // "AA": 2 × 1366 / 2048 × 100 = 133.4 pixels; height 91 + 21 pixels.
    EXPECT_FLOAT_EQ(context.TextWidth(QStringLiteral("AA")), 133 / 720.0f * 25.4f);
    EXPECT_FLOAT_EQ(context.TextHeight(QStringLiteral("AA")), 112 / 720.0f * 25.4f);
    context.Transformation().Scale(7);
    EXPECT_FLOAT_EQ(context.TextWidth(QStringLiteral("AA")), 133 / 720.0f * 25.4f);
}

TEST_F(DrawContextTest, AdvancesAreRoundedCumulatively)
{
    TFont font;
    font.Size = 10;
    context.SetFont(font);
    // 20.48 pixels per em: each "i" advances 4.55 pixels, so the eleventh starts at 45.5 → 46
    // (rounding each advance would put it at 50).
    context.Transformation().Scale(20.48f / (10 / 72.0f * 25.4f));
    context.DrawText(QStringLiteral("iiiiiiiiiii"), 0, 0, 0);
    std::vector<int> stemStarts;
    bool previousInked = false;
    for (int x = 0; x < bitmap.width(); ++x) {
        bool inked = false;
        for (int y = 0; y < bitmap.height(); ++y)
            inked = inked || qRed(bitmap.pixel(x, y)) < 128;
        if (inked && !previousInked)
            stemStarts.push_back(x);
        previousInked = inked;
    }
    ASSERT_EQ(stemStarts.size(), 11u);
    EXPECT_NEAR(stemStarts.back() - stemStarts.front(), 46, 1);
}

TEST_F(DrawContextTest, RightAlignedTextEndsAtX)
{
    TFont font;
    font.Size = 30;
    context.SetFont(font);
    context.DrawText(QStringLiteral("HH"), TEXT_ALIGN_RIGHT, 150, 10);
    const QRect ink = inkedArea();
    ASSERT_FALSE(ink.isEmpty());
    // "H" has side bearings of about 0.08 em on either side.
    EXPECT_NEAR(ink.right(), 150 - 0.08 * 10.58, 1.5);
    EXPECT_EQ(context.Brush().Style, TBrushStyle::Solid);
}

// Pixels where two drawings of the same size differ, as coordinates along a turned text (along,
// down) for a device font escapement in tenths of a degree counter-clockwise.
std::vector<QPointF> differingPixels(const QImage &a, const QImage &b, int escapement)
{
    const double e = escapement / 10.0 * M_PI / 180;
    std::vector<QPointF> pixels;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                pixels.push_back({x * std::cos(e) - y * std::sin(e), x * std::sin(e) + y * std::cos(e)});
    return pixels;
}

struct TExtent {
    double low = 1e9;
    double high = -1e9;
    double sum = 0;
};

// The extent of the pixels along the text or across it.
TExtent extentOf(const std::vector<QPointF> &pixels, bool along)
{
    TExtent extent;
    for (const QPointF &p : pixels) {
        const double coordinate = along ? p.x() : p.y();
        extent.low = std::min(extent.low, coordinate);
        extent.high = std::max(extent.high, coordinate);
        extent.sum += coordinate;
    }
    return extent;
}

// A word at 18 pt and 5 pixels per millimetre, turned by angle about its origin.
QImage drawnWord(float angle, const TFont &font, int *escapement = nullptr)
{
    QImage image(400, 400, QImage::Format_ARGB32);
    image.fill(0xFFFFFFFF);
    TBitmapDrawContext context(image);
    context.Transformation().Translate(200, 200);
    context.Transformation().Scale(5);
    context.Transformation().Rotate(angle);
    context.SetFont(font);
    context.DrawText(QStringLiteral("Wolke"), 0, 0, 0);
    if (escapement)
        *escapement = context.DeviceFontEscapement();
    return image;
}

TEST(DrawTextDecorationTest, LinesLieUnderAndThroughTheTurnedWord)
{
    QImage white(400, 400, QImage::Format_ARGB32);
    white.fill(0xFFFFFFFF);
    for (const float angle : {0.0f, 30.0f, 90.0f, 200.0f}) {
        for (const bool underline : {true, false}) {
            SCOPED_TRACE(testing::Message() << angle << (underline ? "° underline" : "° strike-out"));
            TFont font;
            font.Size = 18;
            int escapement = 0;
            const QImage plain = drawnWord(angle, font, &escapement);
            (underline ? font.Underline : font.StrikeOut) = true;
            const std::vector<QPointF> word = differingPixels(plain, white, escapement);
            const std::vector<QPointF> line = differingPixels(drawnWord(angle, font), plain, escapement);
            ASSERT_GT(line.size(), 100u);
            // The line runs from the start of the word to its end, not beyond.
            const TExtent wordAlong = extentOf(word, true), lineAlong = extentOf(line, true);
            EXPECT_NEAR(lineAlong.low, wordAlong.low, 6);
            EXPECT_NEAR(lineAlong.high, wordAlong.high, 6);
            // "Wolke" has no descenders: the underline lies at or below the bottom of the letters,
            // the strike-out through their lower half.
            const TExtent wordDown = extentOf(word, false), lineDown = extentOf(line, false);
            const double lineMiddle = lineDown.sum / line.size();
            const double wordHeight = wordDown.high - wordDown.low;
            if (underline) {
                EXPECT_GT(lineMiddle, wordDown.high - 1);
                EXPECT_LT(lineMiddle, wordDown.high + 0.3 * wordHeight);
            } else {
                EXPECT_GT(lineMiddle, wordDown.low + 0.5 * wordHeight);
                EXPECT_LT(lineMiddle, wordDown.high - 0.1 * wordHeight);
            }
        }
    }
}

// Characters outside Windows-1252 advance by their own glyph, as Qt lays them out unhinted.
TEST(DrawTextAdvanceTest, CharactersOutsideTheCodePageTakeTheirOwnWidth)
{
    constexpr int kPixelsPerEm = 60;
    const auto inkWidth = [](const QImage &image) {
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qRed(image.pixel(x, y)) < 128)
                    left = std::min(left, x), right = std::max(right, x);
        return right - left;
    };
    for (const QString &text : {QStringLiteral("Wolke"), QStringLiteral("гггггггг"), QStringLiteral("ЖЖЖЖЖЖ"),
                                QStringLiteral("ωωωωωωωω"), QStringLiteral("Zeit время"),
                                // characters Arial lacks come from the face that fills in, one
                                // glyph for each, a surrogate pair included
                                QStringLiteral("Grüße 你好世界!"), QStringLiteral("x😀x😀"),
                                QStringLiteral("שלום עולם")}) {
        SCOPED_TRACE(text.toStdString());
        QImage drawn(900, 120, QImage::Format_ARGB32);
        drawn.fill(0xFFFFFFFF);
        {
            TBitmapDrawContext context(drawn);
            TFont font;
            font.Size = 10;
            context.Transformation().Scale(kPixelsPerEm / (10 / 72.0f * 25.4f));
            context.SetFont(font);
            context.DrawText(text, 0, 10, 5);
        }
        QImage expected(900, 120, QImage::Format_ARGB32);
        expected.fill(0xFFFFFFFF);
        {
            QFont font(QStringLiteral("Arial"));
            font.setPixelSize(kPixelsPerEm);
            font.setHintingPreference(QFont::PreferNoHinting);
            font.setKerning(false);
            QPainter painter(&expected);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QPointF(50, 80), text);
        }
        EXPECT_NEAR(inkWidth(drawn), inkWidth(expected), 3);
    }
}

TEST_F(DrawContextTest, DrawTextInRectMeasuresWithoutDrawing)
{
    TFont font;
    font.Size = 10;
    context.SetFont(font);
    const float lineHeight = context.TextHeight(QStringLiteral("Xy"));
    EXPECT_FLOAT_EQ(context.DrawTextInRect(QStringLiteral("Hello"), DT_CALCRECT, 0, 0, 100, 100), lineHeight);
    const float narrow = context.TextWidth(QStringLiteral("Hello")) + 0.1f;
    EXPECT_FLOAT_EQ(
        context.DrawTextInRect(QStringLiteral("Hello Hello"), DT_CALCRECT | DT_WORDBREAK, 0, 0, narrow, 100),
        2 * lineHeight);
    EXPECT_EQ(context.DrawTextInRect(QString(), DT_WORDBREAK, 0, 0, 100, 100), 0);
    EXPECT_TRUE(inkedArea().isEmpty());
}

TEST_F(DrawContextTest, OverflowingBlockStartsAtTheTop)
{
    TFont font;
    font.Size = 10;
    context.SetFont(font);
    context.Transformation().Scale(10);
    // A one-line text in a box 1 mm high: centred it would start 1.5 mm above the box.
    context.DrawTextInRect(QStringLiteral("Hxy"), DT_WORDBREAK | DT_VCENTER, 1, 2, 19, 3);
    const QRect ink = inkedArea();
    ASSERT_FALSE(ink.isEmpty());
    // The cell starts at 20 pixels; the top of the "H" lies 445 / 2048 em (7.7 pixels) below.
    EXPECT_NEAR(ink.top(), 27.7, 1.5);
}

TEST_F(DrawContextTest, CenteredAndBottomAlignment)
{
    TFont font;
    font.Size = 20;
    context.SetFont(font);
    const float w = context.TextWidth(QStringLiteral("H"));
    const float h = context.TextHeight(QStringLiteral("H"));
    context.DrawTextInRect(QStringLiteral("H"), DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM, 0, 0, 100,
                           100);
    const QRect ink = inkedArea();
    ASSERT_FALSE(ink.isEmpty());
    // DT_RIGHT and DT_BOTTOM win over centring: the cell ends at the box's bottom-right corner.
    EXPECT_GT(ink.left(), 100 - w - 1);
    EXPECT_GT(ink.top(), 100 - h);
    EXPECT_LT(ink.bottom(), 100);
}

struct WrapCase {
    const char *name;
    QString text;
    QString widthOf; // the limit is the width of this text plus a little
    QList<TWrappedLine> lines;
};

TEST_F(DrawContextTest, WrapText)
{
    TFont font;
    font.Size = 10;
    context.SetFont(font);
    const QList<WrapCase> cases = {
        {"first word fits", "Hello world", "Hello w", {{"Hello", false}, {"world", true}}},
        {"CR LF", "Hello\r\nworld", "Hello world", {{"Hello", true}, {"world", true}}},
        {"CR at the end", "Hello\r", "Hello world", {{"Hello", true}}},
        {"lone CR", "ab\rcd", "abcd", {{"ab", true}, {"cd", true}}},
        {"LF and TAB are characters", "a\nb\tc", "a\nb\tc", {{"a\nb\tc", true}}},
        {"several spaces keep all but one", "aaa   bbb", "aaa  b", {{"aaa  ", false}, {"bbb", true}}},
        {"long word is cut", "WWWWW", "WWW", {{"WWW", false}, {"WW", true}}},
        {"character wider than the line", "WWi", "", {{"W", false}, {"W", false}, {"i", false}}},
    };
    for (const WrapCase &c : cases) {
        QList<TWrappedLine> lines;
        const float width = c.widthOf.isEmpty() ? 0.5f : context.TextWidth(c.widthOf) + 0.05f;
        context.WrapText(c.text, lines, width);
        EXPECT_EQ(lines, c.lines) << c.name;
    }
    QList<TWrappedLine> appended = {{"kept", false}};
    context.WrapText(QString(), appended, 10);
    EXPECT_EQ(appended.size(), 1);

    // A negative width (paddings beyond the rectangle) still puts a character on each line, also
    // where the next one is a space or a line break.
    QList<TWrappedLine> negative;
    context.WrapText(QStringLiteral(" a\r b"), negative, -5);
    EXPECT_EQ(negative, (QList<TWrappedLine>{{" ", false}, {"a", false}, {"", true}, {" ", false}, {"b", false}}));
}

TEST_F(DrawContextTest, ClippingNestsAndUnwinds)
{
    EXPECT_FALSE(context.HasClipRegion());
    context.ClipRect(RGN_COPY, 10, 10, 110, 110);
    EXPECT_EQ(context.ClipStackDepth(), 0); // there was no clip to save
    context.ClipRotatedRect(RGN_AND, 60, 60, 40, 20, 90);
    EXPECT_EQ(context.ClipStackDepth(), 1);
    EXPECT_EQ(context.ClipRegion(), QRegion(50, 40, 20, 40));

    context.Brush().Color = 0;
    context.SetPenStyle(TPenStyle::Clear);
    context.Rectangle(0, 0, 200, 120);
    EXPECT_EQ(inkedArea(), QRect(50, 40, 20, 40));

    context.RestoreClip();
    EXPECT_EQ(context.ClipRegion(), QRegion(10, 10, 100, 100));
    context.RestoreClip();
    EXPECT_FALSE(context.HasClipRegion());
    EXPECT_EQ(context.ClipStackDepth(), 0);
}

TEST_F(DrawContextTest, ClipModesCombineWithTheCurrentRegion)
{
    struct Case {
        int mode;
        int area;
    };
    const Case cases[] = {{RGN_AND, 25}, {RGN_OR, 175}, {RGN_XOR, 150}, {RGN_DIFF, 75}, {RGN_COPY, 100}};
    for (const Case &c : cases) {
        context.ClipRect(RGN_COPY, 0, 0, 10, 10);
        context.ClipRect(c.mode, 5, 5, 15, 15);
        int area = 0;
        for (const QRect &r : context.ClipRegion())
            area += r.width() * r.height();
        EXPECT_EQ(area, c.area) << "mode " << c.mode;
        context.RestoreClip();
        context.RestoreClip();
        EXPECT_FALSE(context.HasClipRegion());
    }
    // Without a clip region, a difference is taken from the whole target.
    context.ClipRect(RGN_DIFF, 0, 0, 100, 120);
    EXPECT_EQ(context.ClipRegion(), QRegion(100, 0, 100, 120));
    context.RestoreClip();
}

TEST_F(DrawContextTest, ShapesFollowTheTransformation)
{
    context.Transformation().Scale(2);
    context.SetPenStyle(TPenStyle::Clear);
    context.Brush().Color = 0x000000FF;
    context.Rectangle(RectF(5, 5, 15, 10));
    EXPECT_EQ(inkedArea(), QRect(10, 10, 20, 10));
    EXPECT_EQ(bitmap.pixel(10, 10), 0xFFFF0000u);

    bitmap.fill(0xFFFFFFFF);
    context.Ellipse(50, 30, 20, 20);
    const QRect ink = inkedArea();
    EXPECT_NEAR(ink.left(), 80, 1);
    EXPECT_NEAR(ink.right(), 119, 1);
    EXPECT_NEAR(ink.top(), 40, 1);
    EXPECT_EQ(bitmap.pixel(100, 60), 0xFFFF0000u);
    EXPECT_EQ(bitmap.pixel(82, 42), 0xFFFFFFFFu); // outside the circle near its box corner
}

TEST(PrinterDrawContextTest, DrawsOnAPdfPage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    {
        QPdfWriter pdf(path);
        pdf.setResolution(300);
        TPrinterDrawContext context(pdf);
        EXPECT_EQ(context.TargetBounds(), (TRect{0, 0, pdf.width(), pdf.height()}));
        EXPECT_EQ(context.PrinterHandle().logicalDpiY(), 300);
        context.Transformation().Scale(300 / 25.4f);
        QImage picture(40, 30, QImage::Format_ARGB32);
        picture.fill(0xFF2060A0);
        context.DrawImage(picture, 50, 50, 40, 30, 15, 0, 0, 40, 30);
        context.DrawText(QStringLiteral("Gedruckt"), 0, 20, 100);
        QImage composed(20, 20, QImage::Format_ARGB32);
        composed.fill(0x80FF0000);
        context.DrawBitmap(composed, 0, 0, 400, 300);
        EXPECT_THROW(context.DrawImageAlpha(BitmapToBitmapData(picture), 0, 0, 10, 10, 0, 0, 40, 30), EError);
        try {
            context.DrawImageAlpha(BitmapToBitmapData(picture), 0, 0, 10, 10, 0, 0, 40, 30);
        } catch (const EError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("TDrawContext.DrawImageAlpha ist nicht implementiert"));
        }
        context.DrawShadowRect(50, 50, 40, 30, 0, 2); // not available on a printer: draws nothing
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_GE(bytes.count("/Subtype /Image"), 2);
    EXPECT_TRUE(bytes.contains("/FontFile2"));
}

// A composed bitmap replaces what lies below it, as a plain copy would: its colours, whatever its
// alpha, never blended with the page.
TEST(PrinterDrawContextTest, DrawBitmapCopiesWithoutBlending)
{
    QImage page(40, 30, QImage::Format_ARGB32);
    page.fill(0xFFFFFFFF);
    {
        TPrinterDrawContext context(page);
        QImage composed(2, 1, QImage::Format_ARGB32);
        composed.setPixel(0, 0, 0x80FF0000);
        composed.setPixel(1, 0, 0x00000080);
        context.DrawBitmap(composed, 0, 0, 40, 30);
    }
    EXPECT_EQ(page.pixel(5, 15), 0xFFFF0000u);
    EXPECT_EQ(page.pixel(35, 15), 0xFF000080u);
}

} // namespace

namespace {

// The base context draws images with the painter's own primitives.
class PainterDrawContextTest : public testing::Test
{
protected:
    PainterDrawContextTest() : target(makeTarget()), painter(&target), context(painter) {}

    static QImage makeTarget()
    {
        QImage image(60, 60, QImage::Format_ARGB32);
        image.fill(0xFFFFFFFF);
        return image;
    }

    static QImage quadrants()
    {
        QImage picture(2, 2, QImage::Format_ARGB32);
        picture.setPixel(0, 0, 0xFFFF0000);
        picture.setPixel(1, 0, 0xFF00FF00);
        picture.setPixel(0, 1, 0xFF0000FF);
        picture.setPixel(1, 1, 0xFF000000);
        return picture;
    }

    QImage target;
    QPainter painter;
    TDrawContext context;
};

TEST_F(PainterDrawContextTest, OrthogonalBltsStretchOntoTheDeviceBounds)
{
    context.DrawImageOrthogonalBlt(quadrants(), 10, 10, 20, 20);
    painter.end();
    EXPECT_EQ(target.pixel(11, 11), 0xFFFF0000u);
    EXPECT_EQ(target.pixel(28, 11), 0xFF00FF00u);
    EXPECT_EQ(target.pixel(11, 28), 0xFF0000FFu);
    EXPECT_EQ(target.pixel(28, 28), 0xFF000000u);
    EXPECT_EQ(target.pixel(9, 9), 0xFFFFFFFFu);
    EXPECT_EQ(target.pixel(30, 30), 0xFFFFFFFFu);
}

TEST_F(PainterDrawContextTest, BitmapDataWithoutRotationTakesTheSourceRectangle)
{
    QImage picture = quadrants();
    context.DrawBitmapData(BitmapToBitmapData(picture), 0, 0, 20, 10, 0, 1, 2, 1); // the lower row
    painter.end();
    EXPECT_EQ(target.pixel(2, 2), 0xFF0000FFu);
    EXPECT_EQ(target.pixel(17, 7), 0xFF000000u);
    EXPECT_EQ(target.pixel(2, 12), 0xFFFFFFFFu);
}

TEST_F(PainterDrawContextTest, TurnedImageFillsItsParallelogram)
{
    context.Transformation().Scale(2);
    context.DrawImage(quadrants(), 15, 15, 20, 20, 90, 0, 0, 2, 2);
    painter.end();
    // Turned clockwise: the red top-left quadrant lands top-right.
    EXPECT_EQ(qRed(target.pixel(45, 15)), 255);
    EXPECT_EQ(qBlue(target.pixel(15, 15)), 255);
    EXPECT_EQ(target.pixel(55, 55), 0xFFFFFFFFu);
}

} // namespace

// Right-to-left letters are drawn from the right: the wide alef of "אי" stands right of the small yod,
// where Qt's own text layout puts it too.
TEST(DrawTextAdvanceTest, RightToLeftLettersComeOutInReadingOrder)
{
    const auto inkCentre = [](const QImage &image) {
        double sum = 0, count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qRed(image.pixel(x, y)) < 128)
                    sum += x, ++count;
        return count > 0 ? sum / count : -1.0;
    };
    const QString text = QStringLiteral("אי");
    QImage drawn(300, 120, QImage::Format_ARGB32);
    drawn.fill(0xFFFFFFFF);
    TFont font;
    font.Name = QStringLiteral("DejaVu Sans");
    font.Size = 10;
    {
        TBitmapDrawContext context(drawn);
        const float pixelsPerMm = 80 / (10 / 72.0f * 25.4f);
        context.Transformation().Scale(pixelsPerMm);
        context.SetFont(font);
        context.DrawText(text, 0, 10 / pixelsPerMm, 5 / pixelsPerMm);
    }
    QImage expected(300, 120, QImage::Format_ARGB32);
    expected.fill(0xFFFFFFFF);
    {
        QFont qfont(font.Name);
        qfont.setPixelSize(80);
        qfont.setHintingPreference(QFont::PreferNoHinting);
        QPainter painter(&expected);
        painter.setFont(qfont);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(10, 90), text);
    }
    const double drawnCentre = inkCentre(drawn) - 10;
    const double expectedCentre = inkCentre(expected) - 10;
    ASSERT_GT(expectedCentre, 0);
    EXPECT_NEAR(drawnCentre, expectedCentre, 3);
}
