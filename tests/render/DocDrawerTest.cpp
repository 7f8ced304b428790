/*
 * Tests the page drawer on bitmaps. A fixture builds a document of 100 × 100 mm pages in an
 * emptied picture manager and adds frames and texts to it. It paints them onto a fresh white
 * bitmap context that puts page millimetres at 4 pixels each inside a 10 mm margin. Checks then
 * read single pixels back through that same transformation, or count pixels that differ from
 * white, from a second rendering or from stored reference images. The picture manager is a shared
 * instance, so both SetUp and TearDown clear it.
 */
#include "render/DocDrawer.h"

#include "calendar/Kalender.h"
#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "ImageComparison.h"
#include "pictures/BildManager.h"
#include "platform/Error.h"
#include "draw/BitmapDrawContext.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <QPainter>

namespace {

constexpr float kPixelsPerMm = 4;
// With the default 120 mm canvas, page point (x, y) falls on pixel ((x + 10) × 4, (y + 10) × 4),
// so the page centre (50, 50) is pixel (240, 240).
constexpr float kMargin = 10; // mm of bitmap around the page
const QString kRtf = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs48 Hallo Welt}");

// The folder comes from the build's DZ_TEST_DATA_DIR; it holds the reference PNGs that
// SpreadReferenceTest compares against.
QString referencePath(const char *name)
{
    return QStringLiteral(DZ_TEST_DATA_DIR "/") + QLatin1String(name);
}

// Whether the pixel is within tolerance of the colour in every channel.
bool IsColor(QRgb pixel, QColor colour, int tolerance = 40)
{
    // Each channel is checked on its own, so a shade passes only if none of red, green and blue is
    // off by more than the tolerance; alpha is not looked at.
    return std::abs(qRed(pixel) - colour.red()) <= tolerance &&
           std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// A picture whose regions tell which part of it a frame shows: red for x < 50, yellow for the
// rest of the top-left 150 × 150, blue for x >= 350, green elsewhere.
QImage RegionPicture()
{
    // The red strip is painted after the yellow square, so columns 0..49 are red from top to
    // bottom and yellow is left only in columns 50..149 of rows 0..149.
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::green);
    QPainter painter(&image);
    painter.fillRect(0, 0, 150, 150, Qt::yellow);
    painter.fillRect(0, 0, 50, 300, Qt::red);
    painter.fillRect(350, 0, 50, 300, Qt::blue);
    return image;
}

// A soft, photo-like picture for the reference renderings.
QImage GradientPicture(int width, int height, QColor from, QColor to)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    // The half-transparent white ellipse gives the picture a feature off its diagonal, so a
    // mirrored or shifted crop looks different in a reference comparison.
    painter.setBrush(QColor(255, 255, 255, 160));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(width * 0.6, height * 0.4), width * 0.2, height * 0.2);
    return image;
}

// The backdrop is written in runs of one colour; it is the gradient Qt's painter fills, give or take
// a level where the painter's colour table rounds the other way, and stays inside its area.
TEST(PaintViewBackgroundTest, IsTheDiagonalGradientInsideTheArea)
{
    // One wide size and one narrow, tall size, so the gradient is checked at both aspect ratios.
    for (const QSize size : {QSize(1650, 1050), QSize(37, 900)}) {
        QImage painted(size, QImage::Format_ARGB32);
        {
            QPainter painter(&painted);
            QLinearGradient gradient(0, 0, size.width(), size.height());
            gradient.setColorAt(0, QColor(252, 252, 254));
            gradient.setColorAt(1, QColor(244, 243, 238));
            painter.fillRect(painted.rect(), gradient);
        }
        QImage backdrop(size, QImage::Format_ARGB32);
        backdrop.fill(Qt::black);
        PaintViewBackground(backdrop, backdrop.rect());
        // Tolerance 1 allows the one-level rounding difference; a larger difference, or a pixel
        // left black, fails.
        EXPECT_EQ(ImageComparison::CountDifferentPixels(backdrop, painted, 1), 0) << size.width();

        // For 1650 × 1050 this is x 550, y 5, 413 × 525. Each pixel inside must equal the
        // full-size backdrop, so the gradient spans the whole bitmap instead of restarting at the
        // area's corner. Each pixel outside must stay black.
        const QRect area(size.width() / 3, 5, size.width() / 4 + 1, size.height() / 2);
        QImage part(size, QImage::Format_ARGB32);
        part.fill(Qt::black);
        PaintViewBackground(part, area);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                ASSERT_EQ(part.pixel(x, y), area.contains(x, y) ? backdrop.pixel(x, y) : qRgb(0, 0, 0))
                    << x << "," << y;
    }
}

// A document of 100 × 100 mm pages in a clean picture manager, and a bitmap of the page with a
// margin around it at 4 pixels per millimetre.
class DocDrawerTest : public testing::Test
{
protected:
    // Clearing first keeps pictures left by an earlier test from changing reference indices or
    // decode counts here. The spine test expects its pages at 4 mm and at 4 + 100 + 2 mm, which
    // line up with the two widths set here.
    void SetUp() override
    {
        TBildmanager::Instance().Clear();
        document.PageWidth = 100;
        document.PageHeight = 100;
        document.Stegbreite = 2;
        document.Umschlagbreite = 4;
        addPage();
    }
    void TearDown() override
    {
        // The context was built on m_bitmap, so it goes first. The pages are dropped before the
        // manager is cleared again, which leaves the manager empty for the next test.
        m_context.reset();
        document.Pages.clear();
        TBildmanager::Instance().Clear();
    }

    // The reference points at the element that the document's list now owns, so it stays valid
    // until the pages are cleared.
    TFBPage &addPage() { return *document.Pages.add(std::make_unique<TFBPage>(&document)); }
    TFBPage &page(int index) { return *document.Pages.at(index); }

    TFBPictureElement &addFrame(TFBPage &on, float cx, float cy, float w, float h, float angle = 0)
    {
        // The cast relies on add handing back the element just moved in. Angle is in degrees, as
        // the turned-outline test assumes when it computes its positions.
        auto *frame =
            static_cast<TFBPictureElement *>(on.Piclist.add(std::make_unique<TFBPictureElement>(&on)));
        frame->CenterX = cx;
        frame->CenterY = cy;
        frame->Width = w;
        frame->Height = h;
        frame->Angle = angle;
        return *frame;
    }
    TFBTextElement &addText(TFBPage &on, float cx, float cy, float w, float h)
    {
        // Every text gets the same short RTF and a shadow; the shadow-mask and exception tests
        // rely on both.
        auto *text = static_cast<TFBTextElement *>(on.Elementlist.add(std::make_unique<TFBTextElement>(&on)));
        text->CenterX = cx;
        text->CenterY = cy;
        text->Width = w;
        text->Height = h;
        text->SetRTF(kRtf);
        text->SetHasShadow(true);
        return *text;
    }
    // The picture becomes the frame's only reference.
    static void givePicture(TFBPictureElement &frame, const QImage &picture)
    {
        const int id = TBildmanager::Instance().AddBitmap(picture);
        frame.SetRefIndex(id);
        // The id from AddBitmap is released only after SetRefIndex has taken it, so the picture
        // keeps a holder throughout.
        TBildmanager::Instance().Release(id);
    }

    // A fresh white bitmap of width × height mm (the page and its margins by default).
    TBitmapDrawContext &canvas(float widthMm = 120, float heightMm = 120)
    {
        // The old context is dropped before m_bitmap is replaced, since it was built on that
        // bitmap. The default 120 × 120 mm makes 480 × 480 pixels, and 230 × 120 mm makes 920 ×
        // 480 for a two-page spread.
        m_context.reset();
        m_bitmap = QImage(int(widthMm * kPixelsPerMm), int(heightMm * kPixelsPerMm), QImage::Format_ARGB32);
        m_bitmap.fill(Qt::white);
        m_context = std::make_unique<TBitmapDrawContext>(m_bitmap);
        m_context->Transformation().Scale(kPixelsPerMm);
        m_context->Transformation().Translate(kMargin, kMargin);
        return *m_context;
    }
    // The pixel under a point in page millimetres.
    QRgb pixel(float x, float y)
    {
        // Reads through the context of the last canvas() call, so it must follow one.
        const TPoint p = m_context->DocToDevice(x, y);
        return m_bitmap.pixel(p.X, p.Y);
    }
    // The darkest grey in the 3 × 3 pixels around a point in page millimetres.
    int darkestAround(float x, float y)
    {
        // Taking the minimum over the 3 × 3 neighbourhood lets a thin, anti-aliased line count
        // even when the rounded point lands a pixel beside it.
        const TPoint p = m_context->DocToDevice(x, y);
        int darkest = 255;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                darkest = std::min(darkest, qGray(m_bitmap.pixel(p.X + dx, p.Y + dy)));
        return darkest;
    }
    qsizetype nonWhitePixels() const
    {
        QImage white(m_bitmap.size(), m_bitmap.format());
        white.fill(Qt::white);
        // Tolerance 0: any pixel that is not exactly white counts, anti-aliased fringes included.
        return ImageComparison::CountDifferentPixels(m_bitmap, white, 0);
    }

    TFBDocument document;
    QImage m_bitmap;
    std::unique_ptr<TBitmapDrawContext> m_context;
};

TEST_F(DocDrawerTest, APictureFrameCastsAShadowUnlessItFillsThePageExactly)
{
    struct Case {
        const char *name;
        float size;
        bool shadowsOn;
        bool shadowExpected;
    };
    // At size 100 the frame covers the page edge to edge. At 99.9 it leaves 0.05 mm on each side,
    // and a shadow is expected again.
    for (const Case &c : {Case{"whole page", 100, true, false}, Case{"0.1 mm smaller", 99.9f, true, true},
                          Case{"shadows off", 99.9f, false, false}}) {
        SCOPED_TRACE(c.name);
        document.PicturesHaveShadows = c.shadowsOn;
        TFBPictureElement &frame = addFrame(page(0), 50, 50, c.size, c.size);
        // The check at the centre expects red, so this value keeps red in its low byte, as the
        // page colours further down do.
        frame.SetSolidColor(0x0000FF);
        frame.Draw(canvas(), false);
        // Half a millimetre into the fall-off below the frame's bottom edge.
        EXPECT_EQ(qGray(pixel(50, 50 + c.size / 2 + 1)) < 240, c.shadowExpected);
        EXPECT_TRUE(IsColor(pixel(50, 50), Qt::red));
        // Each case adds a new frame, so the previous one is removed first.
        page(0).Piclist.clear();
    }
}

TEST_F(DocDrawerTest, AnEmptyFrameShowsAGreyTurnedOutlineInTheViewAndNothingWhenBare)
{
    TFBPictureElement &frame = addFrame(page(0), 50, 50, 60, 30, 30);
    for (const bool bare : {false, true}) {
        SCOPED_TRACE(bare ? "bare" : "view");
        // The same frame is drawn onto two fresh canvases: once for the view, and once bare, where
        // every pixel must stay white.
        DocumentDrawer().DrawPictureElement(frame, canvas(), bare, false);
        if (bare) {
            EXPECT_EQ(nonWhitePixels(), 0);
            continue;
        }
        // The middle of the right side, turned 30 degrees clockwise about the centre.
        const float rad = 30 * float(M_PI) / 180;
        // Half the width is 30 mm, so the side's midpoint lies at (50 + 30 cos 30°, 50 + 30 sin
        // 30°) ≈ (76.0, 65.0). The outline there is a grey of about 192, within 8.
        EXPECT_NEAR(darkestAround(50 + 30 * std::cos(rad), 50 + 30 * std::sin(rad)), 192, 8);
        // (20, 35) is the top-left corner of the unturned 60 × 30 box; white there shows the
        // outline was turned.
        EXPECT_EQ(darkestAround(20, 35), 255); // where the unturned corner would be
    }
}

TEST_F(DocDrawerTest, AFrameShowsTheCropOfItsZoomAndOffsetsFromThePictureAndFromItsThumbnail)
{
    document.PicturesHaveShadows = false;
    // The frame spans 35..65 mm each way, so the samples at 37 and 63 sit 2 mm inside its corners.
    TFBPictureElement &frame = addFrame(page(0), 50, 50, 30, 30);
    givePicture(frame, RegionPicture());
    struct Case {
        float zoom;
        float offset;
        QColor topLeft, topRight, bottomLeft, bottomRight;
    };
    // Zoom 1, centred: columns 50 to 350 of the 400 × 300 picture; zoom 2 at the top-left corner:
    // its top-left 150 × 150.
    const Case cases[] = {{1, 0.5f, Qt::yellow, Qt::green, Qt::green, Qt::green},
                          {2, 0, Qt::red, Qt::yellow, Qt::red, Qt::yellow}};
    for (const Case &c : cases) {
        // The same crop must come out of the full picture and out of its thumbnail; canvas() gives
        // each draw a fresh bitmap, so no colour carries over.
        for (const bool thumbnail : {false, true}) {
            SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << (thumbnail ? " thumbnail" : " picture"));
            frame.SetZoom(c.zoom);
            frame.SetOffsetX(c.offset);
            frame.SetOffsetY(c.offset);
            frame.Draw(canvas(), thumbnail);
            EXPECT_TRUE(IsColor(pixel(37, 37), c.topLeft));
            EXPECT_TRUE(IsColor(pixel(63, 37), c.topRight));
            EXPECT_TRUE(IsColor(pixel(37, 63), c.bottomLeft));
            EXPECT_TRUE(IsColor(pixel(63, 63), c.bottomRight));
        }
    }
}

TEST_F(DocDrawerTest, LinkedFramesAcrossTheSpineShowTheirHalvesWithBordersOpenAlongTheSpine)
{
    document.ScreenMode = 1; // book: spread 1 holds pages 1 and 2
    document.PicturesHaveShadows = false;
    addPage();
    addPage();
    // The left frame spans 40..100 on page 1 and the right frame 0..60 on page 2, so each touches
    // the spine.
    TFBPictureElement &left = addFrame(page(1), 70, 50, 60, 60);
    TFBPictureElement &right = addFrame(page(2), 30, 50, 60, 60);
    TFBPictureLink *link = document.AddPictureLink();
    link->Add(&left);
    link->Add(&right);
    // The left half of the panorama is red and the right half blue, so each linked frame shows
    // only its own colour.
    QImage panorama(400, 200, QImage::Format_RGB32);
    panorama.fill(Qt::red);
    QPainter(&panorama).fillRect(200, 0, 200, 200, Qt::blue);
    givePicture(left, panorama);
    left.SetBorderWidth(2);
    // Propagate copies the border width to the linked frame; the copy is checked before drawing.
    left.Propagate();
    ASSERT_EQ(right.BorderWidth(), 2);

    // 230 mm less two 10 mm margins leaves 210 mm, room for 4 + 100 + 2 + 100.
    TBitmapDrawContext &ctx = canvas(230, 120);
    DocumentDrawer().DrawSpread(document, ctx, false, 1);
    // Spread millimetres: the left page starts at 4, the right page at 4 + 100 + 2.
    const float leftPage = 4, rightPage = 106, y = 54;
    EXPECT_TRUE(IsColor(pixel(leftPage + 70, y), Qt::red));
    EXPECT_TRUE(IsColor(pixel(rightPage + 30, y), Qt::blue));
    // The samples sit 0.5 mm inside each frame edge, within the 2 mm border. They read black where
    // the border is drawn and the picture's colour where the border is left open.
    EXPECT_TRUE(IsColor(pixel(leftPage + 40.5f, y), Qt::black));      // outer side: closed
    EXPECT_TRUE(IsColor(pixel(leftPage + 99.5f, y), Qt::red));        // at the spine: open
    EXPECT_TRUE(IsColor(pixel(rightPage + 0.5f, y), Qt::blue));       // at the spine: open
    EXPECT_TRUE(IsColor(pixel(rightPage + 59.5f, y), Qt::black));     // outer side: closed
    // 4 + 20.5 is the frames' top edge at page y 20, plus 0.5 mm.
    EXPECT_TRUE(IsColor(pixel(leftPage + 70, 4 + 20.5f), Qt::black)); // top side
}

TEST_F(DocDrawerTest, TransparentPixelsOfAPictureShowWhiteNotThePageColour)
{
    document.PicturesHaveShadows = false;
    page(0).Seitenfarbe = 0xFF0000; // blue
    QImage picture(100, 100, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    {
        QPainter painter(&picture);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // CompositionMode_Source writes the transparent fill instead of blending it, so the left
        // half ends with alpha 0.
        painter.fillRect(0, 0, 50, 100, Qt::transparent);
    }
    // The 40 mm frame spans 30..70, so x 40 falls on its transparent half, x 60 on red, and x 10
    // beside it on the page.
    givePicture(addFrame(page(0), 50, 50, 40, 40), picture);
    DocumentDrawer().DrawPage(page(0), canvas(), false, false);
    EXPECT_TRUE(IsColor(pixel(40, 50), Qt::white));
    EXPECT_TRUE(IsColor(pixel(60, 50), Qt::red));
    EXPECT_TRUE(IsColor(pixel(10, 50), Qt::blue)); // the page beside the frame
}

// The view leaves the page background out where an opaque picture paints over it: whatever the
// bitmap held before must not show anywhere on the page.
TEST_F(DocDrawerTest, TheViewPaintsEveryPixelOfThePageWhateverTheBitmapHeldBefore)
{
    struct Case {
        const char *name;
        float cx, cy, w, h, angle, zoom;
        bool transparent;
    };
    // Odd centres and sizes, turns and a 2.7 zoom put frame edges between pixels, where a gap
    // would let the earlier bitmap content through.
    const Case cases[] = {
        {"upright", 50, 50, 30, 20, 0, 1, false},
        {"between pixels", 33.37f, 41.11f, 27.3f, 18.9f, 0, 1, false},
        {"quarter turn", 47.3f, 52.9f, 31.1f, 21.7f, 90, 1, false},
        {"turned a little", 50, 50, 30, 20, 7, 1, false},
        {"zoomed crop", 50.6f, 49.3f, 30.2f, 20.1f, 0, 2.7f, false},
        {"transparent picture", 50, 50, 30, 20, 0, 1, true},
        {"past the page edge", 95.4f, 20.2f, 30, 20, 0, 1, false},
        {"the whole page", 50, 50, 100, 100, 0, 1, false},
    };
    QImage transparent = RegionPicture().convertToFormat(QImage::Format_ARGB32);
    QPainter(&transparent).fillRect(0, 0, 100, 100, QColor(0, 0, 255, 100));
    page(0).Seitenfarbe = 0xE0F0FF;
    // Scale 3.7 and offsets of 7.3 and 6.1 mm keep the page edges off whole pixels. Only the
    // page's own rectangle is cut out and compared, so the margin does not count.
    const auto draw = [&](QColor before, bool thumbnail) {
        QImage bitmap(450, 450, QImage::Format_ARGB32);
        bitmap.fill(before);
        TBitmapDrawContext ctx(bitmap);
        ctx.Transformation().Scale(3.7f);
        ctx.Transformation().Translate(7.3f, 6.1f);
        DocumentDrawer().DrawViewSpread(document, ctx, thumbnail, 0);
        const TPoint topLeft = ctx.DocToDevice(0, 0), bottomRight = ctx.DocToDevice(100, 100);
        return bitmap.copy(topLeft.X, topLeft.Y, bottomRight.X - topLeft.X, bottomRight.Y - topLeft.Y);
    };
    for (const Case &c : cases) {
        TFBPictureElement &frame = addFrame(page(0), c.cx, c.cy, c.w, c.h, c.angle);
        givePicture(frame, c.transparent ? transparent : RegionPicture());
        frame.SetZoom(c.zoom);
        // A second picture frame beside the first, so two pictures sit on the page background in
        // every case.
        givePicture(addFrame(page(0), 20, 80, 25, 15), RegionPicture()); // beside the first
        for (const bool thumbnail : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (thumbnail ? " thumbnail" : ""));
            // The page is drawn once on white and once on magenta; a single differing pixel means
            // the earlier content showed through.
            const QImage onWhite = draw(Qt::white, thumbnail);
            EXPECT_EQ(ImageComparison::CountDifferentPixels(draw(Qt::magenta, thumbnail), onWhite, 0), 0);
        }
        // Removes both frames before the next case.
        page(0).Piclist.clear();
    }
}

TEST_F(DocDrawerTest, TheTextShadowMaskIsRebuiltOnlyWhenTextAlignmentShadowOrSizeChange)
{
    TFBTextElement &text = addText(page(0), 50, 50, 60, 20);
    text.Draw(canvas(), false);
    // The first draw builds the mask and leaves it marked clean.
    ASSERT_TRUE(text.ShadowBitmap);
    EXPECT_FALSE(text.ShadowDirty);
    // 150 dpi with a millimetre of margin on each side.
    EXPECT_EQ(text.ShadowBitmap->width(), std::lround(62 * 150 / 25.4));
    EXPECT_EQ(text.ShadowBitmap->height(), std::lround(22 * 150 / 25.4));
    int strongest = 0;
    for (int y = 0; y < text.ShadowBitmap->height(); ++y)
        for (int x = 0; x < text.ShadowBitmap->width(); ++x)
            strongest = std::max(strongest, qAlpha(text.ShadowBitmap->pixel(x, y)));
    EXPECT_GT(strongest, 32);
    EXPECT_LE(strongest, 128); // the shadow is at most half opaque

    struct Case {
        const char *change;
        std::function<void(TFBTextElement &)> apply;
        bool rebuilt;
    };
    // Moving and turning change where the mask is drawn but not what it holds, so those two must
    // reuse it, and so must no change at all.
    const Case cases[] = {
        {"nothing", [](TFBTextElement &) {}, false},
        {"moved", [](TFBTextElement &t) { t.CenterX += 5; }, false},
        {"turned", [](TFBTextElement &t) { t.Angle = 20; }, false},
        {"wider", [](TFBTextElement &t) { t.Width += 1; }, true},
        {"taller", [](TFBTextElement &t) { t.Height += 1; }, true},
        {"new text", [](TFBTextElement &t) { t.SetRTF(QString(kRtf).replace("Welt", "Du")); }, true},
        {"centred", [](TFBTextElement &t) { t.HorzAlign = 1; }, true},
        {"to the bottom", [](TFBTextElement &t) { t.VertAlign = 2; }, true},
        {"shadow off and on",
         [](TFBTextElement &t) {
             t.SetHasShadow(false);
             t.SetHasShadow(true);
         },
         true},
    };
    // The value is compared at pixel (0, 0) after the draws; a rebuild overwrites it.
    const QRgb mark = qRgba(1, 2, 3, 4);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        text.ShadowBitmap->fill(mark); // survives only while the mask is reused
        c.apply(text);
        // Three draws per change: a mask that is reused must stay reused across repeated draws.
        for (int i = 0; i < 3; ++i)
            text.Draw(canvas(), false);
        EXPECT_EQ(text.ShadowBitmap->pixel(0, 0) != mark, c.rebuilt);
    }
}

TEST_F(DocDrawerTest, TextIsClippedToItsBoxAndADamagedTextShowsWhatWasReadBeforeTheDamage)
{
    TFBTextElement &text = addText(page(0), 50, 50, 12, 6);
    text.SetHasShadow(false);
    // Eight capital W at \fs24 run past the 12 mm width, which gives the clip something to cut.
    // The extra closing brace after the group is the damage that the test name refers to.
    text.SetRTF(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 WWWWWWWW}}"));
    EXPECT_NO_THROW(text.Draw(canvas(), false));
    EXPECT_LT(darkestAround(47, 50), 128); // ink inside the box
    for (int y = 0; y < m_bitmap.height(); ++y) {
        for (int x = 0; x < m_bitmap.width(); ++x) {
            if (qGray(m_bitmap.pixel(x, y)) == 255)
                continue;
            // Every non-white pixel is mapped back to page millimetres and must lie in the 44..56
            // × 47..53 box widened by 0.5 mm on each side.
            const TPointF at = m_context->DeviceToDoc(x, y);
            ASSERT_TRUE(at.X >= 43.5f && at.X <= 56.5f && at.Y >= 46.5f && at.Y <= 53.5f)
                << "ink outside the text box at " << at.X << ", " << at.Y;
        }
    }
}

TEST_F(DocDrawerTest, ACalendarIsDrawnUprightWhateverItsAngle)
{
    auto *calendar = static_cast<TFBKalenderElement *>(
        page(0).Kalenderlist.add(std::make_unique<TFBKalenderElement>(&page(0))));
    calendar->CenterX = 50;
    calendar->CenterY = 50;
    calendar->Width = 80;
    calendar->Height = 60;
    calendar->KalenderData->SetMonat(2);
    calendar->KalenderData->SetJahr(2024);
    calendar->Draw(canvas(), false);
    const QImage upright = m_bitmap.copy();
    EXPECT_GT(nonWhitePixels(), 1000);
    // The second draw, turned 30 degrees on a fresh canvas, must match the upright one pixel for
    // pixel.
    calendar->Angle = 30;
    calendar->Draw(canvas(), false);
    EXPECT_EQ(ImageComparison::CountDifferentPixels(m_bitmap, upright, 0), 0);
}

TEST_F(DocDrawerTest, ClipAndTransformationAreRestoredAlsoWhenDrawingThrows)
{
    addText(page(0), 50, 50, 60, 20); // its shadow needs a bitmap context
    QImage bitmap(480, 480, QImage::Format_ARGB32);
    QPainter painter(&bitmap);
    // A plain painter context rather than a TBitmapDrawContext, so drawing the text's shadow
    // throws EError partway through DrawPage.
    TDrawContext ctx(painter);
    ctx.Transformation().Scale(kPixelsPerMm);
    // A clip and a scale are set beforehand, so that the test can check they are restored after
    // the throw.
    ctx.ClipRect(RGN_COPY, 5, 5, 90, 90);
    const QRegion before = ctx.ClipRegion();
    EXPECT_THROW(DocumentDrawer().DrawPage(page(0), ctx, false, false), EError);
    EXPECT_EQ(ctx.ClipRegion(), before);
    // Depth 0 means every push made during the draw was popped; the first matrix entry must still
    // hold the 4 px/mm scale.
    EXPECT_EQ(ctx.Transformation().StackDepth(), 0);
    EXPECT_EQ(ctx.Transformation().Matrix()[0], kPixelsPerMm);
}

TEST_F(DocDrawerTest, DrawingWithThumbnailsNeverDecodesAFullPicture)
{
    document.ScreenMode = 1;
    addPage();
    addPage();
    // Three pages with two frames each put six pictures in the manager.
    for (int p = 0; p < 3; ++p) {
        givePicture(addFrame(page(p), 50, 30, 80, 40), GradientPicture(800, 600, Qt::darkBlue, Qt::yellow));
        givePicture(addFrame(page(p), 50, 75, 80, 40), GradientPicture(600, 800, Qt::darkRed, Qt::cyan));
    }
    const auto decodedPictures = [] {
        int decoded = 0;
        for (const auto &item : TBildmanager::Instance().Items)
            decoded += item->Bitmap.has_value() ? 1 : 0;
        return decoded;
    };
    // Each picture's thumbnail is made first and then its decoded bitmap is dropped, so the count
    // starts at zero with the thumbnails ready.
    for (const auto &item : TBildmanager::Instance().Items) {
        TBildmanager::Instance().GetThumbnail(item->RefIndex);
        item->Bitmap.reset();
    }
    for (int spread = 0; spread < document.SpreadCount(); ++spread)
        DocumentDrawer().DrawSpread(document, canvas(230, 120), true, spread);
    EXPECT_EQ(decodedPictures(), 0);
    // Spread 1 holds pages 1 and 2 with two frames each, so drawing it without thumbnails decodes
    // 4 of the 6 pictures.
    DocumentDrawer().DrawSpread(document, canvas(230, 120), false, 1);
    EXPECT_EQ(decodedPictures(), 4); // the probe sees decoding where it happens
}

// Whole spreads as the page view shows them, compared with pictures looked at and kept.
class SpreadReferenceTest : public DocDrawerTest
{
protected:
    void fillPage(TFBPage &on, QColor from, QColor to)
    {
        // Each page gets three frames: an upright picture, one turned by −8 degrees with a 1.5 mm
        // grey border, and an empty one.
        givePicture(addFrame(on, 50, 30, 80, 45), GradientPicture(400, 300, from, to));
        TFBPictureElement &turned = addFrame(on, 45, 75, 50, 30, -8);
        givePicture(turned, GradientPicture(300, 200, to, from));
        turned.SetBorderWidth(1.5f);
        turned.SetBorderColor(0x404040);
        addFrame(on, 85, 80, 20, 20); // empty
    }
    testing::AssertionResult matches(int spread, const char *name)
    {
        // The spread is rendered 400 pixels wide, with a height the size function derives for the
        // spread. It is compared with the stored PNG, and the result carries the comparison's
        // message on failure.
        const QImage picture =
            RenderSpreadPicture(document, spread, SpreadPictureSize(document, spread, 400), false);
        return ImageComparison::MatchesReferenceImage(picture, referencePath(name));
    }
};

TEST_F(SpreadReferenceTest, SinglePage)
{
    page(0).Seitenfarbe = 0xE0F0FF;
    fillPage(page(0), QColor(30, 80, 160), QColor(250, 200, 120));
    EXPECT_TRUE(matches(0, "spread-single.png"));
}

TEST_F(SpreadReferenceTest, BookSpreadWithAPanoramaAcrossTheSpine)
{
    document.ScreenMode = 1;
    addPage();
    addPage();
    fillPage(page(0), QColor(20, 120, 60), QColor(240, 240, 160));
    TFBPictureElement &left = addFrame(page(1), 55, 50, 90, 60);
    TFBPictureElement &right = addFrame(page(2), 45, 50, 90, 60);
    TFBPictureLink *link = document.AddPictureLink();
    link->Add(&left);
    link->Add(&right);
    givePicture(left, GradientPicture(800, 300, QColor(200, 60, 40), QColor(40, 60, 200)));
    left.SetBorderWidth(1);
    left.Propagate();
    // Spread 0 holds page 0 alone; spread 1 holds the linked panorama across the spine.
    EXPECT_TRUE(matches(0, "spread-book-cover.png"));
    EXPECT_TRUE(matches(1, "spread-book.png"));
}

TEST_F(SpreadReferenceTest, PairedPagesWithText)
{
    document.ScreenMode = 2;
    addPage();
    fillPage(page(0), QColor(90, 40, 120), QColor(250, 220, 200));
    fillPage(page(1), QColor(250, 220, 200), QColor(90, 40, 120));
    TFBTextElement &title = addText(page(1), 50, 12, 80, 14);
    title.HorzAlign = 1;
    // One title mixes two fonts, a colour-table entry and italics, and HorzAlign 1 centres it.
    title.SetRTF(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}{\\colortbl;"
                                "\\red30\\green60\\blue140;}\\f0\\fs56\\cf1 Sommer \\f1\\i am Meer}"));
    // A text turned by −5 degrees that keeps the default short RTF and its shadow.
    TFBTextElement &turned = addText(page(0), 50, 92, 60, 10);
    turned.Angle = -5;
    EXPECT_TRUE(matches(0, "spread-paired-text.png"));
}

TEST_F(SpreadReferenceTest, CalendarPage)
{
    SetupDocument(document, 61, 2026);
    // SetupDocument fills the document; only the first picture frame of its first page gets a
    // picture here.
    givePicture(*page(0).Picture(0), GradientPicture(600, 300, QColor(40, 90, 150), QColor(230, 230, 210)));
    EXPECT_TRUE(matches(0, "spread-calendar.png"));
}

} // namespace

// The largest sizes and positions an album may hold, on the smallest page, drawn wide: every
// coordinate the drawing computes stays within its integers (the sanitizer build checks the
// conversions), and the spread's picture keeps a sane size even for a page of no size at all.
TEST_F(DocDrawerTest, ExtremeGeometryDrawsWithoutLeavingTheIntegers)
{
    // A 1 mm page carries a frame centred 1e5 mm off the page and a 1e5 mm frame with a 1000 mm
    // border. It also holds a text whose font size is the largest 32-bit integer.
    document.PageWidth = 1;
    document.PageHeight = 1;
    givePicture(addFrame(page(0), 1e5f, -1e5f, 1e5f, 1e5f, 45), GradientPicture(40, 30, Qt::red, Qt::blue));
    TFBPictureElement &bordered = addFrame(page(0), 0.5f, 0.5f, 1e5f, 1e5f, 30);
    givePicture(bordered, GradientPicture(40, 30, Qt::green, Qt::blue));
    bordered.SetBorderWidth(1000);
    addText(page(0), 0.5f, 0.5f, 1e5f, 1e5f).SetRTF(QStringLiteral("{\\rtf1 {\\fs2147483647 Big}}"));
    const QImage picture = RenderSpreadPicture(document, 0, SpreadPictureSize(document, 0, 4000), false);
    // For the square 1 mm page, a 4000-pixel width gives a 4000 × 4000 picture.
    EXPECT_EQ(picture.size(), QSize(4000, 4000));

    // A NaN height must still yield the requested width and a height from 60 to 16000 pixels.
    document.PageHeight = std::numeric_limits<float>::quiet_NaN();
    const QSize size = SpreadPictureSize(document, 0, 1600);
    EXPECT_EQ(size.width(), 1600);
    EXPECT_GE(size.height(), 60);
    EXPECT_LE(size.height(), 16000);
}
