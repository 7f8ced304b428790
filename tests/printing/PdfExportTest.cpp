#include "AlbumFixture.h"

#include "draw/BitmapDrawContext.h"
#include "pictures/BildManager.h"
#include "platform/Error.h"
#include "printing/PdfExport.h"
#include "printing/PrintStatus.h"
#include "render/DocDrawer.h"

#include <functional>
#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QMap>
#include <QRegularExpression>

namespace {

using PdfExportTest = AlbumFixture;

// Share of the pixels of the rectangle that are near the colour.
double shareOf(const QImage &image, const QRect &r, QColor colour)
{
    int near = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            near += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                        std::abs(c.blue() - colour.blue()) <
                    60;
        }
    }
    return double(near) / (r.width() * r.height());
}

// A JPEG of 600 x 400 pixels in four coloured quarters with a dark bar across, so that a picture
// placed, cropped or turned wrongly shows; turned, its EXIF orientation asks for a quarter turn.
QString writePhoto(const QString &file, bool turned, QColorSpace::NamedColorSpace space)
{
    QImage photo(600, 400, QImage::Format_RGB32);
    QPainter painter(&photo);
    painter.fillRect(0, 0, 300, 200, QColor(220, 40, 40));
    painter.fillRect(300, 0, 300, 200, QColor(40, 200, 60));
    painter.fillRect(0, 200, 300, 200, QColor(40, 60, 220));
    painter.fillRect(300, 200, 300, 200, QColor(240, 220, 40));
    painter.fillRect(100, 260, 420, 50, QColor(20, 20, 20));
    painter.end();
    photo.setColorSpace(space);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    EXPECT_TRUE(writer.write(photo)) << qPrintable(writer.errorString());
    if (turned) {
        // An EXIF block whose one entry, the orientation, asks for a quarter turn clockwise.
        static const char exif[] = "\xFF\xE1\x00\x22"
                                   "Exif\0\0MM\x00\x2A\x00\x00\x00\x08\x00\x01"
                                   "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00\x00\x00\x00\x00";
        jpeg.insert(2, QByteArray(exif, sizeof(exif) - 1));
    }
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(jpeg) == jpeg.size());
    return file;
}

// The JPEG streams of a PDF as they are stored in it.
QList<QByteArray> embeddedJpegs(const QString &pdf)
{
    const QString prefix = pdf + QStringLiteral("-image");
    programOutput(QStringLiteral("pdfimages"), {QStringLiteral("-j"), pdf, prefix});
    QList<QByteArray> jpegs;
    const QFileInfo info(prefix);
    for (const QString &name : info.dir().entryList({info.fileName() + QStringLiteral("*.jpg")})) {
        QFile file(info.dir().filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        jpegs.append(file.readAll());
    }
    return jpegs;
}

// The page as the page drawer shows it, at the size of the image.
QImage drawnPage(TFBPage &page, QSize size)
{
    QImage bitmap(size, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    TBitmapDrawContext ctx(bitmap);
    ctx.Transformation().Scale(float(size.width()) / page.Document->PageWidth,
                               float(size.height()) / page.Document->PageHeight);
    DocumentDrawer().DrawPage(page, ctx, true, false);
    return bitmap;
}

// The pixels where the images differ by more than a little, counted only where the reference is
// even around them: edges, smoothed differently by each drawer, do not count.
int differencesAwayFromEdges(const QImage &image, const QImage &reference)
{
    EXPECT_EQ(image.size(), reference.size());
    const auto distance = [](QRgb a, QRgb b) {
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
    };
    int different = 0;
    for (int y = 2; y + 2 < reference.height(); ++y) {
        for (int x = 2; x + 2 < reference.width(); ++x) {
            const QRgb centre = reference.pixel(x, y);
            bool even = true;
            for (int dy = -2; dy <= 2 && even; ++dy) {
                for (int dx = -2; dx <= 2 && even; ++dx)
                    even = distance(reference.pixel(x + dx, y + dy), centre) < 16;
            }
            different += even && distance(image.pixel(x, y), centre) > 48;
        }
    }
    return different;
}

// The boxes of a page as pdfinfo reads them, in points: name -> left, bottom, right, top.
QMap<QString, QRectF> pageBoxes(const QString &pdf, int page)
{
    const QString number = QString::number(page);
    const QString info = programOutput("pdfinfo", {"-box", "-f", number, "-l", number, pdf});
    static const QRegularExpression line("Page +\\d+ (\\w+): +([-\\d.]+) +([-\\d.]+) +([-\\d.]+) +([-\\d.]+)");
    QMap<QString, QRectF> boxes;
    for (auto it = line.globalMatch(info); it.hasNext();) {
        const auto m = it.next();
        boxes[m.captured(1)] = QRectF(QPointF(m.captured(2).toDouble(), m.captured(3).toDouble()),
                                      QPointF(m.captured(4).toDouble(), m.captured(5).toDouble()));
    }
    return boxes;
}

void expectBox(const QRectF &box, double left, double bottom, double right, double top)
{
    EXPECT_NEAR(box.left(), left, 0.006);
    EXPECT_NEAR(box.top(), bottom, 0.006);
    EXPECT_NEAR(box.right(), right, 0.006);
    EXPECT_NEAR(box.bottom(), top, 0.006);
}

constexpr double kPointsPerMm = 72 / 25.4;

// The file qpdf writes of the PDF with every object readable, uncompressed.
QString readablePdf(const QString &pdf)
{
    const QString out = pdf + QStringLiteral(".qdf");
    programOutput("qpdf", {"--qdf", "--object-streams=disable", pdf, out});
    QFile file(out);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromLatin1(file.readAll());
}

class CancelAfter : public TSilentPrintStatus
{
public:
    explicit CancelAfter(int pages) : m_pages(pages) {}
    void ShowProgress(int done, int) override { m_done = done; }
    bool Cancelled() override { return m_done >= m_pages; }

private:
    int m_pages;
    int m_done = 0;
};

TEST_F(PdfExportTest, PagesAtTrimSizeCarryRealTextPicturesAtTheResolutionAndTheTitle)
{
    TSilentPrintStatus status;
    EXPECT_EQ(ExportAlbumPdf(doc, path("book.pdf"), {150, false, QStringLiteral("Urlaub")}, status), 5);

    EXPECT_EQ(pdfPageSizes(path("book.pdf")), QList<QSize>(5, QSize(149, 210)));
    EXPECT_TRUE(programOutput("pdftotext", {path("book.pdf"), "-"}).contains(QStringLiteral("Grüße vom Meer")));
    EXPECT_TRUE(programOutput("pdfinfo", {path("book.pdf")}).contains(QRegularExpression("Title: +Urlaub")));
    // The five pictures (PNGs, placed as their pixels since they print below 1.5 x 150 dpi), the
    // strips their shadows fall on and the shadow of the text, composed with what lies beneath
    // them at no more than 150 dpi: all as JPEG. The blue background is a filled path.
    const QStringList images = programOutput("pdfimages", {"-list", path("book.pdf")}).split('\n').mid(2);
    int pictures = 0;
    for (const QString &line : images) {
        const QStringList fields = line.simplified().split(' ');
        if (fields.size() < 14)
            continue;
        EXPECT_EQ(fields[8], "jpeg") << qPrintable(line);
        EXPECT_LE(fields[12].toInt(), 226) << qPrintable(line);
        pictures += fields[3] == "400" && fields[4] == "300";
    }
    EXPECT_EQ(pictures, 5);
    // Each page shows its picture; the last page's blue background reaches every edge.
    const QColor colours[] = {Qt::red, Qt::green, Qt::yellow, Qt::magenta, Qt::cyan};
    for (int page = 1; page <= 5; ++page) {
        const QImage picture = pdfPage(path("book.pdf"), page, 30);
        EXPECT_GT(shareOf(picture, picture.rect(), colours[page - 1]), 0.2) << "page " << page;
    }
    // The page ends within the last column and row of pixels: the one before is all page.
    const QImage last = pdfPage(path("book.pdf"), 5, 30);
    for (const QPoint corner : {QPoint(0, 0), QPoint(last.width() - 2, last.height() - 2)})
        EXPECT_EQ(shareOf(last, QRect(corner, QSize(1, 1)), Qt::blue), 1);
}

// The sheet is A4 portrait: its upper half takes the second page of a pair, the lower half the
// first, folded in the middle.
TEST_F(PdfExportTest, SheetsFoldTwoPagesAndGiveALastOddPageASheetOfItsOwn)
{
    TSilentPrintStatus status;
    EXPECT_EQ(ExportAlbumPdf(doc, path("sheets.pdf"), {100, true, QString()}, status), 3);
    EXPECT_EQ(pdfPageSizes(path("sheets.pdf")), QList<QSize>(3, QSize(210, 297)));

    const QImage first = pdfPage(path("sheets.pdf"), 1, 30);
    const QRect upper(0, 0, first.width(), first.height() / 2 - 2);
    const QRect lower(0, first.height() / 2 + 2, first.width(), first.height() / 2 - 2);
    EXPECT_GT(shareOf(first, lower, Qt::red), 0.2);
    EXPECT_EQ(shareOf(first, upper, Qt::red), 0);
    EXPECT_GT(shareOf(first, upper, Qt::green), 0.2);

    const QImage last = pdfPage(path("sheets.pdf"), 3, 30);
    EXPECT_GT(shareOf(last, lower, Qt::cyan), 0.2) << "page 5 on the lower half";
    EXPECT_GT(shareOf(last, lower, Qt::blue), 0.2) << "page 5 on the lower half";
    EXPECT_GT(shareOf(last, upper, Qt::white), 0.99) << "the other half blank";
}

TEST_F(PdfExportTest, AnEmptyAlbumOrACancelLeavesTheExistingFileAlone)
{
    QFile old(path("old.pdf"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("kept");
    old.close();

    CancelAfter cancel(2);
    EXPECT_THROW(ExportAlbumPdf(doc, path("old.pdf"), {100, false, QString()}, cancel), EError);
    emptyPagesFrom(0);
    TSilentPrintStatus status;
    try {
        ExportAlbumPdf(doc, path("old.pdf"), {100, true, QString()}, status);
        ADD_FAILURE() << "an album without content gives no sheets";
    } catch (const EError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Es sind keine Elemente zum Drucken vorhanden."));
    }
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "kept");
    // No temporary file of the failed exports is left beside it.
    EXPECT_EQ(QDir(path(".")).entryList({"*old.pdf*"}, QDir::Files | QDir::Hidden), QStringList{"old.pdf"});
}

// An export goes through every picture of the album: those it decoded are let go again page by
// page, those decoded before it stay. The text composed over the first page's picture still shows
// the picture beneath it.
TEST_F(PdfExportTest, AnExportLetsGoOfThePicturesItDecodedAndKeepsTheOthers)
{
    TBildmanager &pictures = TBildmanager::Instance();
    const auto pictureOf = [this](int page) { return doc.Pages.at(page)->Picture(0)->RefIndex(); };
    for (int page = 0; page < 5; ++page)
        pictures.DiscardBitmap(pictureOf(page));
    pictures.GetBitmap(pictureOf(2));
    TSilentPrintStatus status;
    ExportAlbumPdf(doc, path("book.pdf"), {150, false, QString()}, status);

    for (int page = 0; page < 5; ++page)
        EXPECT_EQ(pictures.Find(pictureOf(page))->Bitmap.has_value(), page == 2) << "page " << page + 1;
    const QImage printed = pdfPage(path("book.pdf"), 1, 40);
    EXPECT_LT(differencesAwayFromEdges(printed, drawnPage(*doc.Pages.at(0), printed.size())), 20);
}

// A stored JPEG that the page shows as it stands goes into the file byte for byte, placed with the
// frame's crop and turn (the shadow it throws composed around it); a picture whose stored bytes are
// not what the page shows goes in as its pixels, with alpha as a soft mask; a frame with a border
// or a picture far above the resolution is composed. Either way the page looks as the page view.
TEST_F(PdfExportTest, AStoredJpegShownAsItStandsIsEmbeddedAsItIs)
{
    struct Case {
        const char *name;
        std::function<void(TFBDocument &, TFBPictureElement &)> change;
        bool turned = false;
        QColorSpace::NamedColorSpace space = QColorSpace::SRgb;
        int dpi = 300;
        bool asStored = false;
        bool softMask = false;
    };
    const auto same = [](TFBDocument &, TFBPictureElement &) {};
    const Case cases[] = {
        {"shown as it stands", same, false, QColorSpace::SRgb, 300, true},
        {"cropped by zoom and offsets",
         [](TFBDocument &, TFBPictureElement &frame) {
             frame.SetZoom(1.6f);
             frame.SetOffsetX(0.1f);
             frame.SetOffsetY(0.9f);
         },
         false, QColorSpace::SRgb, 300, true},
        {"with a border", [](TFBDocument &, TFBPictureElement &frame) { frame.SetBorderWidth(1.5f); }},
        {"throwing a shadow", [](TFBDocument &doc, TFBPictureElement &) { doc.PicturesHaveShadows = true; }, false,
         QColorSpace::SRgb, 300, true},
        {"in a turned frame", [](TFBDocument &, TFBPictureElement &frame) { frame.Angle = 8; }, false,
         QColorSpace::SRgb, 300, true},
        {"turned a quarter", [](TFBDocument &, TFBPictureElement &frame) { frame.RotatePicture(0); }, false,
         QColorSpace::SRgb, 300, true},
        {"in a turned frame throwing a shadow",
         [](TFBDocument &doc, TFBPictureElement &frame) {
             frame.Angle = -12;
             doc.PicturesHaveShadows = true;
         }},
        {"above 1.5 times the resolution", same, false, QColorSpace::SRgb, 30},
        {"turned by its EXIF orientation", same, true},
        {"with a colour profile", same, false, QColorSpace::DisplayP3},
        {"a PNG with alpha",
         [this](TFBDocument &, TFBPictureElement &frame) {
             QImage png(300, 200, QImage::Format_ARGB32);
             png.fill(Qt::transparent);
             QPainter painter(&png);
             painter.setBrush(QColor(40, 60, 220));
             painter.drawEllipse(20, 20, 260, 160);
             painter.end();
             ASSERT_TRUE(png.save(path("alpha.png")));
             frame.SetPictureFile(path("alpha.png"));
         },
         false, QColorSpace::SRgb, 300, false, true},
    };
    emptyPagesFrom(0);
    TFBPage &page = *doc.Pages.at(0);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        doc.PicturesHaveShadows = false;
        TFBPictureElement &frame = *page.Picture(0);
        frame.SetZoom(1);
        frame.SetOffsetX(0.5f);
        frame.SetOffsetY(0.5f);
        frame.SetBorderWidth(0);
        frame.Angle = 0;
        frame.SetPictureFile(writePhoto(path(QStringLiteral("photo%1.jpg").arg(i)), c.turned, c.space));
        c.change(doc, frame);
        const QString pdf = path(QStringLiteral("case%1.pdf").arg(i));
        TSilentPrintStatus status;
        ExportAlbumPdf(doc, pdf, {c.dpi, false, QString()}, status);

        const QByteArray stored = TBildmanager::Instance().Find(frame.RefIndex())->Data;
        EXPECT_EQ(embeddedJpegs(pdf).contains(stored), c.asStored);
        EXPECT_EQ(programOutput("pdfimages", {"-list", pdf}).contains("smask"), c.softMask);
        const QImage printed = pdfPage(pdf, 1, 40);
        EXPECT_LT(differencesAwayFromEdges(printed, drawnPage(page, printed.size())), 20);
    }
}

// On a sheet the page lies turned; the stored JPEG turns with it and lands where the composed
// picture of the same pixels (from a PNG) lands.
TEST_F(PdfExportTest, AStoredJpegTurnsWithItsPageOnASheet)
{
    emptyPagesFrom(1);
    TFBPictureElement &frame = *doc.Pages.at(0)->Picture(0);
    const auto crop = [&frame] {
        frame.SetZoom(1.3f);
        frame.SetOffsetX(0.2f);
    };
    frame.SetPictureFile(writePhoto(path(QStringLiteral("photo.jpg")), false, QColorSpace::SRgb));
    crop();
    TSilentPrintStatus status;
    ExportAlbumPdf(doc, path(QStringLiteral("stored.pdf")), {300, true, QString()}, status);
    const QByteArray stored = TBildmanager::Instance().Find(frame.RefIndex())->Data;
    EXPECT_TRUE(embeddedJpegs(path(QStringLiteral("stored.pdf"))).contains(stored));

    ASSERT_TRUE(TBildmanager::Instance().GetBitmap(frame.RefIndex()).save(path(QStringLiteral("photo.png"))));
    frame.SetPictureFile(path(QStringLiteral("photo.png")));
    crop();
    ExportAlbumPdf(doc, path(QStringLiteral("composed.pdf")), {300, true, QString()}, status);
    const QImage composed = pdfPage(path(QStringLiteral("composed.pdf")), 1, 40);
    EXPECT_LT(differencesAwayFromEdges(pdfPage(path(QStringLiteral("stored.pdf")), 1, 40), composed), 20);
}

// The bitmap composed for a text holds only its ink: every pixel its shadow darkens lies within
// the shadow's ink bounds (the text drawn as text over it), every pixel the text with its shadow
// changes within the ink bounds (the text drawn into it), whatever the text's size and alignment;
// and a short text's are narrower than its box.
TEST_F(PdfExportTest, TheInkBoundsHoldAllATextChanges)
{
    constexpr float kPixelsPerMm = 10;
    auto *text = static_cast<TFBTextElement *>(doc.Pages.at(0)->Elementlist.at(0));
    const auto changedBy = [&](const std::function<void(TDrawContext &)> &draw) {
        QImage page(qRound(doc.PageWidth * kPixelsPerMm), qRound(doc.PageHeight * kPixelsPerMm),
                    QImage::Format_ARGB32);
        page.fill(Qt::white);
        {
            TBitmapDrawContext ctx(page);
            ctx.Transformation().Scale(kPixelsPerMm);
            draw(ctx);
        }
        QRect changed;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                if (page.pixel(x, y) != qRgb(255, 255, 255))
                    changed |= QRect(x, y, 1, 1);
            }
        }
        return changed;
    };
    const auto expectWithin = [&](const QRect &changed, const TRectF &ink) {
        ASSERT_FALSE(changed.isEmpty());
        EXPECT_LE(ink.Left, changed.left() / kPixelsPerMm);
        EXPECT_LE(ink.Top, changed.top() / kPixelsPerMm);
        EXPECT_GE(ink.Right, (changed.right() + 1) / kPixelsPerMm);
        EXPECT_GE(ink.Bottom, (changed.bottom() + 1) / kPixelsPerMm);
        EXPECT_LT(ink.Right - ink.Left, text->Width);
    };
    const struct {
        const char *rtf;
        uint8_t horzAlign;
        uint8_t vertAlign;
    } cases[] = {
        {"\\fs40 Meer", 0, 0},
        {"\\fs160 Meer", 1, 1},
        {"\\fs24 Wellen am Strand", 2, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rtf);
        text->SetRTF(QStringLiteral("{\\rtf1\\ansi {\\fonttbl{\\f0 Arial;}}\\f0") + QLatin1String(c.rtf) +
                     QLatin1Char('}'));
        text->HorzAlign = c.horzAlign;
        text->VertAlign = c.vertAlign;
        expectWithin(changedBy([&](TDrawContext &ctx) { text->DrawShadowOnly(ctx); }), text->ShadowInkBounds());
        expectWithin(changedBy([&](TDrawContext &ctx) { text->Draw(ctx, false); }), text->InkBounds());
    }
}

// A print shop checks the boxes of every page to the hundredth of a point, that the file is
// PDF/X-4 with an output intent, and that every font is an embedded subset.
TEST_F(PdfExportTest, APrintShopFileHasExactBoxesBleedAndDeclaresPdfX4)
{
    const double width = 148.5 * kPointsPerMm, height = 210 * kPointsPerMm;
    const struct {
        const char *name;
        float bleed;
        bool cropMarks;
        double margin; // millimetres from the medium's edge to the trim
    } cases[] = {{"no bleed", 0, false, 0}, {"3 mm bleed", 3, false, 3}, {"bleed and crop marks", 3, true, 10}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TPdfExportOptions options{300, false, QStringLiteral("Urlaub"), c.bleed, c.cropMarks};
        TSilentPrintStatus status;
        ASSERT_EQ(ExportAlbumPdf(doc, path("book.pdf"), options, status), 5);
        EXPECT_TRUE(programOutput("qpdf", {"--check", path("book.pdf")}).contains("No syntax or stream encoding errors"));
        const double m = c.margin * kPointsPerMm, b = c.bleed * kPointsPerMm;
        for (int page = 1; page <= 5; ++page) {
            const QMap<QString, QRectF> boxes = pageBoxes(path("book.pdf"), page);
            expectBox(boxes["MediaBox"], 0, 0, width + 2 * m, height + 2 * m);
            expectBox(boxes["TrimBox"], m, m, m + width, m + height);
            expectBox(boxes["BleedBox"], m - b, m - b, m + width + b, m + height + b);
        }
    }
    const QString file = readablePdf(path("book.pdf"));
    for (const char *required : {"/GTS_PDFXVersion (PDF/X-4)", "/S /GTS_PDFX", "/DestOutputProfile", "/Trapped /False",
                                 "<pdfxid:GTS_PDFXVersion>PDF/X-4</pdfxid:GTS_PDFXVersion>", "/ID ["})
        EXPECT_TRUE(file.contains(QLatin1String(required))) << required;
    const QStringList fonts = programOutput("pdffonts", {path("book.pdf")}).split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fonts.isEmpty());
    static const QRegularExpression subset("^[A-Z]{6}\\+\\S+ .* yes +yes +yes ");
    for (const QString &font : fonts)
        EXPECT_TRUE(subset.match(font).hasMatch()) << qPrintable(font);
}

// A photo filling the page shows more of itself in the bleed where it has more; a page colour
// reaches to the bleed's edge. Inside the trim the page looks as the page view.
TEST_F(PdfExportTest, FullPagePhotosAndPageColoursReachIntoTheBleed)
{
    TFBPage &first = *doc.Pages.at(0);
    while (!first.Elementlist.isEmpty())
        first.Elementlist.removeAt(0);
    TFBPictureElement &frame = *first.Picture(0);
    frame.SetPictureFile(writePhoto(path("photo.jpg"), false, QColorSpace::SRgb));
    frame.CenterX = doc.PageWidth / 2;
    frame.CenterY = doc.PageHeight / 2;
    frame.Width = doc.PageWidth;
    frame.Height = doc.PageHeight;
    TSilentPrintStatus status;
    ExportAlbumPdf(doc, path("bleed.pdf"), {300, false, QString(), 3}, status);

    constexpr int kDpi = 40;
    const int bleed = qRound(3 / 25.4 * kDpi);
    const QImage photo = pdfPage(path("bleed.pdf"), 1, kDpi);
    // The upright page crops the landscape photo at its sides: the bleed shows the cropped parts.
    const int middle = photo.height() / 4;
    EXPECT_EQ(shareOf(photo, QRect(0, middle, bleed - 1, 10), QColor(220, 40, 40)), 1);
    EXPECT_EQ(shareOf(photo, QRect(photo.width() - bleed, middle, bleed - 1, 10), QColor(40, 200, 60)), 1);
    const QImage trimmed = photo.copy(bleed, bleed, photo.width() - 2 * bleed, photo.height() - 2 * bleed);
    EXPECT_LT(differencesAwayFromEdges(trimmed, drawnPage(first, trimmed.size())), 20);

    const QImage coloured = pdfPage(path("bleed.pdf"), 5, kDpi);
    for (const QPoint corner : {QPoint(0, 0), QPoint(coloured.width() - 2, coloured.height() - 2)})
        EXPECT_EQ(shareOf(coloured, QRect(corner, QSize(1, 1)), Qt::blue), 1);
}

// A picture in several frames is in the file once; an emoji goes in as an image of itself, not
// as a glyph of a font a printer would show black.
TEST_F(PdfExportTest, APictureUsedTwiceIsEmbeddedOnceAndColourGlyphsAreImages)
{
    emptyPagesFrom(1);
    TFBPage &first = *doc.Pages.at(0);
    first.Picture(0)->SetPictureFile(writePhoto(path("photo.jpg"), false, QColorSpace::SRgb));
    doc.Pages.at(1)->Picture(0)->CopyPictureFrom(*first.Picture(0));
    auto *text = static_cast<TFBTextElement *>(first.Elementlist.at(0));
    text->SetHasShadow(false);
    text->SetRTF(QStringLiteral("{\\rtf1\\ansi {\\fonttbl{\\f0 Arial;}}\\f0\\fs40 Sonne \\u9728? und \\u-10179?\\u-8576?}"));
    TSilentPrintStatus status;
    ExportAlbumPdf(doc, path("twice.pdf"), {300, false, QString()}, status);

    const QStringList images = programOutput("pdfimages", {"-list", path("twice.pdf")}).split('\n').mid(2);
    QStringList photoObjects;
    int photos = 0, masked = 0;
    for (const QString &line : images) {
        const QStringList fields = line.simplified().split(' ');
        if (fields.size() < 14)
            continue;
        if (fields[3] == "600" && fields[4] == "400") {
            ++photos;
            if (!photoObjects.contains(fields[10]))
                photoObjects << fields[10];
        }
        masked += fields[2] == "smask";
    }
    EXPECT_EQ(photos, 2) << "placed on both pages";
    EXPECT_EQ(photoObjects.size(), 1) << "one image object";
    EXPECT_GE(masked, 1) << "the emoji as an image with its soft mask";
    const QString fonts = programOutput("pdffonts", {path("twice.pdf")});
    EXPECT_FALSE(fonts.contains("Emoji")) << qPrintable(fonts);
    EXPECT_TRUE(programOutput("pdftotext", {path("twice.pdf"), "-"}).contains(QStringLiteral("Sonne")));
}

// An element far larger than the page is composed only where the page and its bleed are.
TEST_F(PdfExportTest, AHugeElementIsComposedOnlyWithinThePage)
{
    auto *text = static_cast<TFBTextElement *>(doc.Pages.at(0)->Elementlist.at(0));
    text->Height = 65536;
    text->Width = 65536;
    TSilentPrintStatus status;
    ASSERT_EQ(ExportAlbumPdf(doc, path("huge.pdf"), {300, false, QString(), 3}, status), 5);
    const QStringList images = programOutput("pdfimages", {"-list", path("huge.pdf")}).split('\n').mid(2);
    for (const QString &line : images) {
        const QStringList fields = line.simplified().split(' ');
        if (fields.size() < 14)
            continue;
        EXPECT_LE(fields[3].toInt(), qRound((148.5 + 6) / 25.4 * 300) + 2) << qPrintable(line);
        EXPECT_LE(fields[4].toInt(), qRound((210 + 6) / 25.4 * 300) + 2) << qPrintable(line);
    }
}

} // namespace
