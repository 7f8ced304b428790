#include "AlbumFixture.h"

#include "platform/Error.h"
#include "printing/PdfExport.h"
#include "printing/PrintStatus.h"

#include <QFile>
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
    // The five pictures, the shadowed text composed with what lies beneath it and the blue
    // background, as JPEG at no more than 150 dpi.
    const QStringList images = programOutput("pdfimages", {"-list", path("book.pdf")}).split('\n').mid(2);
    int jpegs = 0;
    for (const QString &line : images) {
        const QStringList fields = line.simplified().split(' ');
        if (fields.size() < 14)
            continue;
        EXPECT_EQ(fields[8], "jpeg") << qPrintable(line);
        EXPECT_LE(fields[12].toInt(), 151) << qPrintable(line);
        ++jpegs;
    }
    EXPECT_EQ(jpegs, 7);
    // Each page shows its picture; the last page's blue background reaches every edge.
    const QColor colours[] = {Qt::red, Qt::green, Qt::yellow, Qt::magenta, Qt::cyan};
    for (int page = 1; page <= 5; ++page) {
        const QImage picture = pdfPage(path("book.pdf"), page, 30);
        EXPECT_GT(shareOf(picture, picture.rect(), colours[page - 1]), 0.2) << "page " << page;
    }
    const QImage last = pdfPage(path("book.pdf"), 5, 30);
    for (const QPoint corner : {QPoint(0, 0), QPoint(last.width() - 1, last.height() - 1)})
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
}

} // namespace
