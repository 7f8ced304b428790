#include "printing/PdfPictures.h"

#include "AlbumFixture.h"
#include "platform/Error.h"

#include <functional>
#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

namespace {

QImage filled(QSize size, QColor colour)
{
    QImage bitmap(size, QImage::Format_ARGB32);
    bitmap.fill(colour);
    return bitmap;
}

// A page of 100 × 100 mm at 100 dpi written by Qt into the device, with whatever draw puts on it.
void writePdf(QIODevice &device, const std::function<void(QPainter &)> &draw)
{
    // The page is 100 mm at 100 dpi, about 394 device pixels square, which is why the tests draw
    // within 0..394.
    QPdfWriter writer(&device);
    writer.setResolution(100);
    writer.setPageSize(QPageSize(QSizeF(100, 100), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    draw(painter);
}

QByteArray writtenPdf(const std::function<void(QPainter &)> &draw)
{
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    writePdf(pdf, draw);
    // The buffer only collects bytes, so the PDF is complete once writePdf returns and the painter
    // and writer are destroyed.
    return pdf.data();
}

// Every object the cross-reference table names starts where it says, and so does the table.
void expectTableFits(const QByteArray &pdf)
{
    // The last startxref is the one a reader uses; the 10 skipped below are the characters of
    // "startxref\n".
    const qsizetype startxref = pdf.lastIndexOf("startxref\n");
    ASSERT_GE(startxref, 0);
    const qsizetype table = pdf.mid(startxref + 10).split('\n').first().toLongLong();
    ASSERT_TRUE(pdf.mid(table).startsWith("xref\n0 "));
    // The first entry follows the subsection line "0 N"; table + 7 skips "xref\n0 ", and the
    // count's length stops one short of the newline.
    const qsizetype firstEntry = pdf.indexOf('\n', table + 5) + 1;
    const int count = pdf.mid(table + 7, firstEntry - table - 8).toInt();
    ASSERT_GT(count, 1);
    // Entry 0 is the head of the free list, so checking starts at 1, and only the first subsection
    // is read.
    for (int i = 1; i < count; ++i) {
        const QByteArray entry = pdf.mid(firstEntry + i * 20, 20);
        // Each entry is 20 bytes: a 10-digit offset at 0, a space, a 5-digit generation at 11, a
        // space, and the in-use flag at 17.
        if (entry[17] == 'n') {
            EXPECT_TRUE(pdf.mid(entry.left(10).toLongLong()).startsWith(QByteArray::number(i) + " 0 obj\n")) << i;
        }
    }
}

// A picture of noise, which Qt embeds itself at some length.
QImage noise()
{
    // A linear congruential generator gives pixels that do not compress, so Qt's own embedded
    // image is long; the shift keeps the upper 24 bits of the state as colour.
    QImage bitmap(300, 300, QImage::Format_RGB32);
    quint32 state = 1;
    for (int y = 0; y < bitmap.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(bitmap.scanLine(y));
        for (int x = 0; x < bitmap.width(); ++x)
            line[x] = (state = state * 1664525u + 1013904223u) >> 8;
    }
    return bitmap;
}

// Two bitmaps through their stand-ins, a text and between them a picture Qt embeds itself, long
// enough for the file to go on to the target in several pieces.
void drawPage(QPainter &painter, TPdfPictures &pictures)
{
    // The red bitmap fills the left half, x 0..200, and the blue one below fills the right half,
    // where the corner samples in expectPicturesInPlace fall.
    painter.drawImage(QRect(0, 0, 200, 394), pictures.StandIn(filled({60, 30}, Qt::red)));
    painter.drawImage(QRect(0, 300, 94, 94), noise());
    painter.drawText(QPointF(50, 250), QStringLiteral("Mitte"));
    painter.drawImage(QRect(200, 0, 194, 394), pictures.StandIn(filled({40, 80}, Qt::blue)));
}

void expectPicturesInPlace(const QByteArray &pdf)
{
    expectTableFits(pdf);
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pictures.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf);
    file.close();
    // pdfimages -list prints two header lines, then one line per image in drawing order, so
    // images[1] is the noise and is not checked.
    const QStringList images = programOutput("pdfimages", {"-list", path}).split('\n').mid(2, 3);
    ASSERT_EQ(images.size(), 3);
    for (const auto &[line, width, height] :
         {std::tuple{images[0], "60", "30"}, std::tuple{images[2], "40", "80"}}) {
        const QStringList fields = line.simplified().split(' ');
        ASSERT_GE(fields.size(), 9) << qPrintable(line);
        EXPECT_EQ(fields[3], width);
        EXPECT_EQ(fields[4], height);
        EXPECT_EQ(fields[5], "rgb");
        EXPECT_EQ(fields[8], "jpeg");
    }
    // pdfPage renders at 50, so the quarter points sample the red and blue halves drawn in
    // drawPage.
    const QImage page = pdfPage(path, 1, 50);
    const QColor left = page.pixelColor(page.width() / 4, page.height() / 4);
    const QColor right = page.pixelColor(page.width() * 3 / 4, page.height() / 4);
    EXPECT_GT(left.red(), 200);
    EXPECT_LT(left.blue(), 60);
    EXPECT_GT(right.blue(), 200);
    EXPECT_LT(right.red(), 60);
    EXPECT_TRUE(programOutput("pdftotext", {path, "-"}).contains(QStringLiteral("Mitte")));
}

TEST(PdfPicturesTest, BitmapsTakeThePlaceOfTheirStandInsWithTheirPixelsAndTheTableFollows)
{
    // The writer writing into the pictures as it draws (0), or the file it wrote handed over in
    // pieces of one length, so that stand-ins and the table arrive cut anywhere.
    for (const qsizetype piece : {0, 1, 7, 4096}) {
        SCOPED_TRACE(piece);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        TPdfPictures pictures(out);
        if (piece == 0) {
            writePdf(pictures, [&](QPainter &painter) { drawPage(painter, pictures); });
        } else {
            const QByteArray drawn = writtenPdf([&](QPainter &painter) { drawPage(painter, pictures); });
            for (qsizetype at = 0; at < drawn.size(); at += piece)
                pictures.write(drawn.mid(at, piece));
        }
        pictures.Finish();
        expectPicturesInPlace(out.data());
    }
}

// Bitmaps drawn in the memory of those encoded before keep their own pixels: the memory comes back
// only once the bitmap in it is encoded.
TEST(PdfPicturesTest, BitmapsInTheMemoryOfEncodedOnesKeepTheirPixels)
{
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta, Qt::black, Qt::darkGreen};
    constexpr int kCount = 24;
    // Six columns 65 apart and four rows 95 apart keep all 24 cells within the 394 pixel page.
    const auto cell = [](int i) { return QRect((i % 6) * 65, (i / 6) * 95, 60, 90); };
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    TPdfPictures pictures(out);
    writePdf(pictures, [&](QPainter &painter) {
        for (int i = 0; i < kCount; ++i) {
            // Widths 200 to 202 vary the bitmap sizes; these bitmaps come from pictures' own
            // memory, which may be handed out again once an earlier one is encoded.
            QImage bitmap = pictures.NewBitmap(QSize(200 + i % 3, 150));
            bitmap.fill(colours[i % 8]);
            painter.drawImage(cell(i), pictures.StandIn(bitmap));
        }
    });
    pictures.Finish();
    expectTableFits(out.data());

    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pictures.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(out.data());
    file.close();
    const QImage page = pdfPage(path, 1, 50); // half the writer's resolution
    for (int i = 0; i < kCount; ++i) {
        // The page renders at half resolution, so cell centres are halved; the sum of channel
        // differences below 30 allows for JPEG loss.
        const QColor seen = page.pixelColor(cell(i).center() / 2);
        const QColor wanted = colours[i % 8];
        EXPECT_LT(std::abs(seen.red() - wanted.red()) + std::abs(seen.green() - wanted.green()) +
                      std::abs(seen.blue() - wanted.blue()),
                  30)
            << "bitmap " << i;
    }
}

TEST(PdfPicturesTest, AFileThatDoesNotFitItsStandInsIsRefused)
{
    const QImage bitmap = filled({8, 8}, Qt::green);
    const struct {
        const char *name;
        int handedOver; // bitmaps handed over
        int drawn;      // of them drawn into the file
    } cases[] = {
        {"a stand-in missing from the file", 2, 1},
        {"no stand-ins at all", 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        TPdfPictures pictures(out);
        std::vector<QImage> standIns;
        for (int i = 0; i < c.handedOver; ++i)
            standIns.push_back(pictures.StandIn(bitmap));
        writePdf(pictures, [&](QPainter &painter) {
            for (int i = 0; i < c.drawn; ++i)
                painter.drawImage(QRect(0, 0, 100, 100), standIns[i]);
        });
        EXPECT_THROW(pictures.Finish(), EError);
    }
    {
        SCOPED_TRACE("a target that refuses to be written");
        QBuffer out;
        // A buffer opened read-only makes every write to the target fail.
        out.open(QIODevice::ReadOnly);
        TPdfPictures pictures(out);
        writePdf(pictures, [&](QPainter &painter) {
            painter.drawImage(QRect(0, 0, 100, 100), pictures.StandIn(bitmap));
        });
        EXPECT_THROW(pictures.Finish(), EError);
    }
    // The damaged inputs are a bare header, a startxref beyond the end, and an empty page whose
    // xref subsection starts at 7 instead of 0.
    for (const QByteArray &damaged :
         {QByteArray("%PDF-1.4\n"), QByteArray("%PDF-1.4\nstartxref\n999999\n%%EOF\n"),
          writtenPdf([](QPainter &) {}).replace("xref\n0 ", "xref\n7 ")}) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        TPdfPictures pictures(out);
        pictures.write(damaged);
        EXPECT_THROW(pictures.Finish(), EError) << damaged.left(40).constData();
    }
}

} // namespace
