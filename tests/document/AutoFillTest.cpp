/*
 * Tests the automatic album fill. PicturesByCaptureTime orders photo files by the capture time
 * stored inside them. AutoFillAlbum places them into a book, choosing layouts for the photos'
 * shapes and adding spreads up to MostPages, and it reports placed, left-over and added counts.
 * CroppedShare measures how much of a picture a frame crops away. Test photos are JPEGs told apart
 * by their width, and frames are read back through the picture manager.
 */
#include "document/AutoFill.h"

#include "../pictures/TestPictures.h"
#include "DocumentFixture.h"
#include "document/ZereroduDocumentHelper.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// The layout number handed to SetupDocument for every book in these tests.
constexpr int kBookA5 = 31;

class AutoFillTest : public DocumentTest
{
protected:
    // A photo whose width names it, taken at the time given.
    QString photo(const QString &name, QSize size, const QDateTime &taken)
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The capture time is written into the JPEG itself; in the first test the file names run
        // the opposite way to it.
        file.write(TestPictures::withCaptureTime(TestPictures::jpeg(size), taken));
        return file.fileName();
    }
    static QSize shownSize(const TFBPictureElement &frame)
    {
        // Looks the frame's picture up in the shared manager; an empty QSize means the frame's
        // RefIndex has no entry.
        const TBildManagerListItem *item = TBildmanager::Instance().Find(frame.RefIndex());
        return item ? QSize(item->PicWidth, item->PicHeight) : QSize();
    }
    // Collects frames in page order and, within a page, in Piclist order, skipping empty ones; the
    // first test depends on this order.
    static QList<const TFBPictureElement *> filledFrames(const TFBDocument &book)
    {
        QList<const TFBPictureElement *> frames;
        for (const TFBPage *page : book.Pages) {
            for (int i = 0; i < page->Piclist.count(); ++i) {
                if (page->Picture(i)->HasPicture())
                    frames.append(page->Picture(i));
            }
        }
        return frames;
    }
};

TEST_F(AutoFillTest, PicturesGoInTheOrderTheyWereTakenNotTheOrderOfTheirNames)
{
    const QDateTime start(QDate(2026, 8, 1), QTime(10, 0));
    // Names in the opposite order of the capture times; widths tell the pictures apart.
    QStringList files;
    // img0 has width 60 and is the newest, while img5 has width 65 and was taken five minutes
    // earlier, so sorting by time reverses the names and pictures[0] is files[5].
    for (int i = 0; i < 6; ++i)
        files.append(photo(QStringLiteral("img%1.jpg").arg(i), QSize(60 + i, 40), start.addSecs(-60 * i)));
    const QList<TFillPicture> pictures = PicturesByCaptureTime(files);
    ASSERT_EQ(pictures.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pictures[i].Path, files[5 - i]);

    TFBDocument book;
    SetupDocument(book, kBookA5, 24);
    const TAutoFillResult result = AutoFillAlbum(book, pictures);
    EXPECT_EQ(result.Placed, 6);
    const QList<const TFBPictureElement *> frames = filledFrames(book);
    ASSERT_EQ(frames.size(), 6);
    // All the same shape, so no page has a reason to change their order.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(shownSize(*frames[i]).width(), 65 - i) << i;
}

// Frames are chosen for the photos' shapes: on average at most half the area that filling the
// book's own layout in order crops away.
TEST_F(AutoFillTest, LayoutsFitThePhotosShapesAndCropAtMostHalfOfAPlainFill)
{
    QStringList files;
    const QDateTime start(QDate(2026, 8, 1), QTime(10, 0));
    for (int i = 0; i < 20; ++i) {
        // Every third photo is portrait: i = 0, 3, ..., 18 gives 7 portraits among the 20.
        const QSize size = (i % 3 == 0) ? QSize(40, 60) : QSize(60, 40);
        files.append(photo(QStringLiteral("p%1.jpg").arg(i), size, start.addSecs(i)));
    }
    const auto averageCrop = [](const TFBDocument &book) {
        double crop = 0;
        const QList<const TFBPictureElement *> frames = filledFrames(book);
        for (const TFBPictureElement *frame : frames)
            crop += CroppedShare(shownSize(*frame), QSizeF(frame->Width, frame->Height));
        // Dividing by at least one makes a book with no filled frame average 0 instead of dividing
        // by zero.
        return crop / std::max<qsizetype>(frames.size(), 1);
    };
    TFBDocument plain;
    SetupDocument(plain, kBookA5, 24);
    // The baseline puts the same 20 files, in name order, into the book's own frames, starting at
    // page 0's first frame.
    EXPECT_EQ(FillFramesFromFiles(files, plain.Pages.at(0)->Picture(0)), 20);
    TFBDocument book;
    SetupDocument(book, kBookA5, 24);
    const TAutoFillResult result = AutoFillAlbum(book, PicturesByCaptureTime(files));
    EXPECT_EQ(result.Placed, 20);
    EXPECT_EQ(result.NoRoom, 0);
    EXPECT_LE(averageCrop(book), 0.5 * averageCrop(plain)) << averageCrop(book) << " " << averageCrop(plain);
}

TEST_F(AutoFillTest, SpreadsAreAddedAsNeededUpToTheMostPagesAndTheRestIsCounted)
{
    const QString file = photo(QStringLiteral("p.jpg"), QSize(30, 20), QDateTime::currentDateTime());
    TFBDocument book;
    SetupDocument(book, kBookA5, 4);
    // Forty copies of one path, each placed as a picture of its own.
    const QStringList few(40, file);
    const TAutoFillResult grown = AutoFillAlbum(book, PicturesByCaptureTime(few));
    EXPECT_EQ(grown.Placed, 40);
    EXPECT_GT(grown.SpreadsAdded, 0);
    EXPECT_EQ(book.Pages.count() % 2, 0) << "whole spreads";
    EXPECT_EQ(filledFrames(book).size(), 40);

    TFBDocument full;
    SetupDocument(full, kBookA5, 4);
    // Far more than the book can hold, so the fill stops at MostPages, and Placed plus NoRoom must
    // account for every copy.
    const QStringList many(1000, file);
    const TAutoFillResult limited = AutoFillAlbum(full, PicturesByCaptureTime(many));
    EXPECT_EQ(full.Pages.count(), MostPages(full));
    EXPECT_GT(limited.NoRoom, 0);
    EXPECT_EQ(limited.Placed + limited.NoRoom, 1000);
    EXPECT_EQ(filledFrames(full).size(), limited.Placed);
}

TEST(CroppedShareTest, FrameOfThePicturesShapeCropsNothing)
{
    EXPECT_DOUBLE_EQ(CroppedShare({300, 200}, {150, 100}), 0);
    // A 3:2 picture in a 2:3 frame has aspect 1.5 against 2/3, so 1 - (2/3)/1.5 = 5/9, about 0.556
    // of the picture, is cropped.
    EXPECT_NEAR(CroppedShare({300, 200}, {100, 150}), 1 - (2.0 / 3) / 1.5, 1e-9);
    EXPECT_NEAR(CroppedShare({200, 300}, {300, 200}), CroppedShare({300, 200}, {200, 300}), 1e-9);
    EXPECT_EQ(CroppedShare({}, {100, 100}), 0) << "a picture of unknown size";
}

} // namespace
