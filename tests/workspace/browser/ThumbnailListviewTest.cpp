/*
 * Tests the picture browser from file to screen: how thumbnails are sized, which files are listed,
 * how EXIF orientation and the shared thumbnail cache are honoured, and how the loader threads
 * divide the work. TThumbnailListview is tested for listing, sorting, info text, drag data, drag
 * pictures and arrow keys. Photos are written into temporary folders by
 * PageViewFixture::MakePhotos or TestPictures. The list tests wait for the background loader
 * through waitForThumbnails before reading any thumbnail.
 */
#include "../pictures/TestPictures.h"
#include "PageViewFixture.h"

#include "workspace/browser/ThumbnailListview.h"
#include "workspace/transfer/DragFormats.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QMimeData>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <set>

namespace {

constexpr QSize kBox(92, 92);

TEST(ThumbnailTest, SizesFitTheBoxKeepTheAspectAndAreNeverEnlarged)
{
    // Each picture is scaled by the smaller of 92/width and 92/height, rounded, never above 1:
    // 1000 x 333 gives 92 x 30.6, so 31; 92 x 200 gives 42.3, so 42; 60 x 40 stays as it is.
    const std::pair<QSize, QSize> cases[] = {
        {{200, 100}, {92, 46}}, {{100, 200}, {46, 92}}, {{1000, 333}, {92, 31}},
        {{92, 200}, {42, 92}},  {{60, 40}, {60, 40}},   {{4000, 3000}, {92, 69}},
    };
    for (const auto &[picture, thumbnail] : cases)
        EXPECT_EQ(ThumbnailSize(picture, kBox), thumbnail) << picture.width() << "x" << picture.height();
}

TEST(ThumbnailTest, TheBrowserListsPictureFilesOnly)
{
    QTemporaryDir dir;
    // The files are created empty, so the answer rests on the name alone: upper case extensions
    // count, hidden names and unknown extensions do not.
    const std::pair<const char *, bool> cases[] = {
        {"a.jpeg", true}, {"b.JPG", true}, {"c.png", true}, {"d.tiff", true}, {"e.webp", true},
        {"f.txt", false}, {".hidden.jpg", false}, {"g.pmp", false},
    };
    for (const auto &[name, listed] : cases) {
        QFile file(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(IsPictureFile(QFileInfo(file.fileName())), listed) << name;
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.jpg")));
    EXPECT_FALSE(IsPictureFile(QFileInfo(dir.filePath(QStringLiteral("folder.jpg")))));
}

TEST(ThumbnailTest, AThumbnailIsMadeAtItsSizeAndStandsUprightByItsExifOrientation)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("turned.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Stored 400 x 200 with its red corner top left; orientation 6 shows it turned clockwise.
    file.write(TestPictures::withExifOrientation(TestPictures::jpeg({400, 200}), 6));
    file.close();

    QSize picture;
    const QImage thumbnail = LoadThumbnail(path, kBox, picture);
    // The reported size is the upright one, swapped by orientation 6, and 200 x 400 fits the box
    // as 46 x 92.
    EXPECT_EQ(picture, QSize(200, 400));
    ASSERT_EQ(thumbnail.size(), QSize(46, 92));
    // Column 40 of 46 lies near the right edge, column 5 near the left, both in the top rows.
    EXPECT_GT(QColor(thumbnail.pixel(40, 5)).red(), 200);  // the red corner is now top right
    EXPECT_LT(QColor(thumbnail.pixel(5, 5)).red(), 60);

    QFile broken(dir.filePath(QStringLiteral("broken.jpg")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("no picture");
    broken.close();
    EXPECT_TRUE(LoadThumbnail(broken.fileName(), kBox, picture).isNull());
    // A file that does not decode yields a null image and resets the size to an invalid QSize.
    EXPECT_EQ(picture, QSize());
}

// The shared cache holds a thumbnail of a file of the right version: it is used instead of the
// file. A cache entry of an older version is passed over and replaced.
TEST(ThumbnailCacheTest, AValidCachedThumbnailIsUsedAndOneOfAnotherVersionIsRemade)
{
    QTemporaryDir dir;
    const QString photo = PageViewFixture::MakePhotos(dir, 1, {400, 300}).first();
    QSize picture;
    const QImage made = LoadThumbnail(photo, kBox, picture);
    // 400 x 300 scaled by 92/400 = 0.23 is 92 x 69.
    ASSERT_EQ(made.size(), QSize(92, 69));
    const QString cacheFolder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/thumbnails/normal";
    // The entry is named by the hex MD5 of the photo's encoded file URL, plus .png, inside the
    // cache's normal folder.
    const QString entry = cacheFolder + "/" +
                          QCryptographicHash::hash(QUrl::fromLocalFile(photo).toEncoded(), QCryptographicHash::Md5).toHex() +
                          ".png";
    ASSERT_TRUE(QFileInfo::exists(entry));
    EXPECT_EQ(QFile::permissions(entry) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    QImage red(entry);
    // The normal entry has its own 128 box: 400 x 300 scaled by 0.32 is 128 x 96, whatever box was
    // asked for.
    EXPECT_EQ(red.size(), QSize(128, 96));
    EXPECT_EQ(red.text("Thumb::URI"), QString::fromLatin1(QUrl::fromLocalFile(photo).toEncoded()));

    // Paint the cached thumbnail red with the same keys: the browser now shows red.
    const QImage original = red;
    red.fill(Qt::red);
    // The keys, among them the URI and modification time, are copied so the red image still passes
    // as a valid entry.
    for (const QString &key : original.textKeys())
        red.setText(key, original.text(key));
    ASSERT_TRUE(red.save(entry, "PNG"));
    EXPECT_EQ(QColor(LoadThumbnail(photo, kBox, picture).pixel(40, 30)), QColor(Qt::red));
    // The picture size comes from the entry's keys, not from decoding the photo.
    EXPECT_EQ(picture, QSize(400, 300));
    // Another program's entry may lack the picture's size: the file's header tells it.
    QImage sizeless = red;
    sizeless.setText(QStringLiteral("Thumb::Image::Width"), QString());
    sizeless.setText(QStringLiteral("Thumb::Image::Height"), QString());
    ASSERT_TRUE(sizeless.save(entry, "PNG"));
    EXPECT_EQ(QColor(LoadThumbnail(photo, kBox, picture).pixel(40, 30)), QColor(Qt::red));
    EXPECT_EQ(picture, QSize(400, 300));

    // A newer photo is decoded again and its entry made anew.
    QFile file(photo);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    // Moving the photo's modification time a minute ahead makes the entry's recorded time differ,
    // so the photo is decoded again and the entry rewritten.
    EXPECT_NE(QColor(LoadThumbnail(photo, kBox, picture).pixel(40, 30)), QColor(Qt::red));
    EXPECT_NE(QColor(QImage(entry).pixel(40, 30)), QColor(Qt::red));
}

// The loader's threads share the work: every picture is made once, however often the list asks
// for it again while the loader works, and more than one core takes part where there are several.
TEST(ThumbLoadThreadTest, EachPictureIsMadeOnceOnAllCores)
{
    QTemporaryDir dir;
    // Large photos keep the loader busy long enough for the requeue loop to run and for several
    // threads to overlap.
    const QStringList photos = PageViewFixture::MakePhotos(dir, 40, {1600, 1200});
    TPicList pictures;
    for (const QString &photo : photos) {
        pictures.push_back(std::make_unique<TPicData>());
        pictures.back()->file = QFileInfo(photo);
    }
    QMutex lock;
    std::vector<int> made(pictures.size(), 0);
    std::set<Qt::HANDLE> threads;
    // The callback runs on the loader's threads, so the counts and the thread set are guarded by
    // the mutex.
    TThumbLoadThread loader(pictures, kBox, [&](int index) {
        const QMutexLocker locker(&lock);
        ++made[size_t(index)];
        threads.insert(QThread::currentThreadId());
    });
    loader.start();
    while (loader.isRunning()) {
        for (int i = 0; i < int(pictures.size()); ++i)
            loader.Requeue(i);
        QThread::msleep(1);
    }
    for (size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(made[i], 1) << i;
        EXPECT_FALSE(pictures[i]->thumbnail.isNull()) << i;
    }
    // With one ideal thread one suffices; otherwise at least two threads must have made pictures.
    EXPECT_GE(threads.size(), size_t(std::min(2, QThread::idealThreadCount())));
}

class ThumbnailListviewTest : public ::testing::Test
{
protected:
    // True once every listed picture is ready and the list holds count items, waiting up to 10
    // seconds; an empty list passes the loop at once and rests on the count alone.
    bool waitForThumbnails(int count)
    {
        return QTest::qWaitFor([&] {
            for (int i = 0; i < list.count(); ++i) {
                if (!list.Picture(i).ready)
                    return false;
            }
            return list.count() == count;
        }, 10000);
    }

    QTemporaryDir dir;
    TThumbnailListview list;
};

TEST_F(ThumbnailListviewTest, AFolderIsListedInNameOrderAndEveryThumbnailIsMade)
{
    PageViewFixture::MakePhotos(dir, 3, {300, 200});
    QFile(dir.filePath(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly);
    list.resize(300, 400);
    list.show();
    list.LoadFolder(dir.path());
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("photo0.jpg"));
    ASSERT_TRUE(waitForThumbnails(3));
    // 300 x 200 into the 92 box is 92 x 61.3, rounded to 61.
    EXPECT_EQ(list.Picture(2).thumbnail.size(), QSize(92, 61));
    const QStringList info = list.InfoText(1).split(QLatin1Char('\n'));
    // Four lines: name, file size in locale-formatted bytes, a third line not checked here, and
    // width x height.
    ASSERT_EQ(info.size(), 4);
    EXPECT_EQ(info[0], QStringLiteral("photo1.jpg"));
    EXPECT_EQ(info[1], QLocale().toString(QFileInfo(dir.filePath(QStringLiteral("photo1.jpg"))).size()) + " Bytes");
    EXPECT_EQ(info[3], QStringLiteral("300x200"));
}

TEST_F(ThumbnailListviewTest, NumbersInNamesSortByValueAndAFileThatDoesNotDecodeHasNoSize)
{
    for (const char *name : {"img10.jpg", "img2.jpg", "IMG1.jpg", "img3.jpg"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(name) == "img3.jpg" ? QByteArray("no picture") : TestPictures::jpeg({40, 30}));
    }
    list.LoadFolder(dir.path());
    QStringList names;
    for (int i = 0; i < list.count(); ++i)
        names << list.item(i)->text();
    // Names compare without case and with digits as numbers, so IMG1 comes first and img10 follows
    // img3.
    EXPECT_EQ(names, QStringList({QStringLiteral("IMG1.jpg"), QStringLiteral("img2.jpg"), QStringLiteral("img3.jpg"),
                                  QStringLiteral("img10.jpg")}));
    ASSERT_TRUE(waitForThumbnails(4));
    // Row 2 is img3.jpg, which holds text instead of a JPEG, so its size reads 0x0; row 3,
    // img10.jpg, is 40x30.
    EXPECT_EQ(list.InfoText(2).split(QLatin1Char('\n')).value(3), QStringLiteral("0x0"));
    EXPECT_EQ(list.InfoText(3).split(QLatin1Char('\n')).value(3), QStringLiteral("40x30"));
}

TEST_F(ThumbnailListviewTest, ARefillWhileTheLoaderWorksGetsNoNoticeForTheOldFolder)
{
    QTemporaryDir other;
    PageViewFixture::MakePhotos(dir, 30, {1600, 1200});
    PageViewFixture::MakePhotos(other, 1, {300, 200});
    QSignalSpy ready(&list, &TThumbnailListview::ThumbnailReady);
    list.LoadFolder(dir.path());
    // The second load replaces the first while its loader is still busy with 30 large photos.
    list.LoadFolder(other.path());
    ASSERT_TRUE(waitForThumbnails(1));
    // The extra 200 ms gives late notices from the first folder time to arrive before they are
    // counted.
    QTest::qWait(200);
    ASSERT_EQ(ready.count(), 1);
    EXPECT_EQ(ready.at(0).at(0).toInt(), 0);
}

TEST_F(ThumbnailListviewTest, TheSelectedPicturesAreDraggedAsFileListAndFileUris)
{
    const QStringList photos = PageViewFixture::MakePhotos(dir, 3, {300, 200});
    list.LoadFolder(dir.path());
    list.item(2)->setSelected(true);
    list.item(0)->setSelected(true);
    std::unique_ptr<QMimeData> data(list.SelectedFilesData());
    // Items were selected 2 before 0, yet both formats list them in row order; the file list is
    // each path followed by CRLF, as UTF-8.
    EXPECT_EQ(data->data(DragFormats::FileList), (photos[0] + "\r\n" + photos[2] + "\r\n").toUtf8());
    EXPECT_EQ(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(photos[0]), QUrl::fromLocalFile(photos[2])}));
    EXPECT_EQ(DragFormats::PictureFiles(*data), (QStringList{photos[0], photos[2]}));
}

// The drag shows the item as the list paints it, held where it was pressed; white is left out.
TEST_F(ThumbnailListviewTest, TheDragPictureIsTheItemHeldAtThePressedPoint)
{
    PageViewFixture::MakePhotos(dir, 2, {300, 200});
    list.resize(300, 400);
    list.show();
    list.LoadFolder(dir.path());
    ASSERT_TRUE(waitForThumbnails(2));
    const QRect item = list.visualItemRect(list.item(1));
    const QPoint pressed = item.topLeft() + QPoint(40, 30);
    QPoint hotSpot;
    const QPixmap picture = list.MakeDragImage(pressed, hotSpot);
    ASSERT_EQ(picture.size(), item.size());
    // The hot spot is the pressed point relative to the item's top left.
    EXPECT_EQ(hotSpot, QPoint(40, 30));
    const QImage pixels = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    // The item's white background becomes transparent in the drag picture.
    EXPECT_EQ(qAlpha(pixels.pixel(0, 0)), 0) << "white ground";
    // The thumbnail box is taken to start 2 pixels below the item's top, with the thumbnail
    // centred in it: a 92 x 61 thumbnail sits (92 - 61) / 2 = 15 down, so item row 48 shows
    // thumbnail row 46 - 15 = 31.
    const QRgb photo = pixels.pixel(item.width() / 2, 2 + 46);
    EXPECT_EQ(qAlpha(photo), 255);
    EXPECT_EQ(photo, list.Picture(1).thumbnail.pixel(list.Picture(1).thumbnail.width() / 2, 46 - (92 - list.Picture(1).thumbnail.height()) / 2));

    // A press near the viewport's bottom right corner hits neither item, so no drag picture is
    // made.
    EXPECT_TRUE(list.MakeDragImage(QPoint(list.viewport()->width() - 2, list.viewport()->height() - 2), hotSpot).isNull());
}

// Clip-art is chosen one at a time and dragged as clip-art only, never as files for frames.
TEST(ClipartListTest, OnePieceIsSelectedAndDraggedAsClipart)
{
    QTemporaryDir dir;
    const QStringList files = PageViewFixture::MakePhotos(dir, 2, {60, 40});
    TThumbnailListview list(TThumbnailListview::TBrowsed::Clipart);
    list.LoadFolder(dir.path());
    list.item(0)->setSelected(true);
    // Selecting a second piece drops the first, so only files[1] is carried.
    list.item(1)->setSelected(true);
    std::unique_ptr<QMimeData> data(list.SelectedFilesData());
    EXPECT_EQ(DragFormats::ClipartFiles(*data), QStringList{files[1]});
    EXPECT_TRUE(DragFormats::PictureFiles(*data).isEmpty());
    EXPECT_EQ(DragFormats::Carried(*data), DragFormats::TCarried::Clipart);
}

TEST_F(ThumbnailListviewTest, LeftAndRightArrowsWrapAtTheRowEndsAndStopAtTheLastItem)
{
    PageViewFixture::MakePhotos(dir, 7, {60, 40});
    list.resize(360, 400);
    list.show();
    list.LoadFolder(dir.path());
    // Events are processed so the list lays out its items before its columns are counted.
    QCoreApplication::processEvents();
    const int columns = list.ColumnCount();
    ASSERT_GT(columns, 1);
    // With 2 to 6 columns the 7 items take more than one row, so both a row end and a row start
    // exist.
    ASSERT_LT(columns, 7);
    struct Case {
        int from;
        Qt::Key key;
        Qt::KeyboardModifiers keys;
        int to;
        int selected;
    };
    const Case cases[] = {
        {columns - 1, Qt::Key_Right, {}, columns, 1},          // end of a row: first of the next
        {columns, Qt::Key_Left, {}, columns - 1, 1},           // start of a row: end of the one above
        {0, Qt::Key_Left, {}, 0, 1},                           // the first item stays
        {6, Qt::Key_Right, {}, 6, 1},                          // the last item stays
        {columns - 1, Qt::Key_Right, Qt::ShiftModifier, columns, 2}, // Shift keeps the selection
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh selection holding only the current item, so one item stays
        // selected unless Shift extends the selection to two.
        list.clearSelection();
        list.setCurrentRow(c.from);
        QTest::keyClick(&list, c.key, c.keys);
        EXPECT_EQ(list.currentRow(), c.to) << c.from << " " << c.key;
        EXPECT_EQ(list.selectedItems().size(), c.selected) << c.from << " " << c.key;
    }
}

TEST_F(ThumbnailListviewTest, AFolderWithoutPicturesShowsTheMessage)
{
    list.resize(300, 200);
    list.show();
    list.LoadFolder(dir.path());
    EXPECT_EQ(list.count(), 0);
    const QImage shown = list.viewport()->grab().toImage();
    int dark = 0;
    // Pixels darker than mid grey are counted in a band near the top left; more than 20 means the
    // message is drawn there.
    for (int y = 10; y < 30; ++y) {
        for (int x = 10; x < 150; ++x)
            dark += qGray(shown.pixel(x, y)) < 128;
    }
    EXPECT_GT(dark, 20);
}

} // namespace
