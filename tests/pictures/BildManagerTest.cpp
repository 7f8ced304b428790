/*
 * Tests TBildmanager, the reference-counted picture store, through its public calls and through
 * two test subclasses that override its decode and its memory query. AddFile, AddBitmap and the
 * data-file loads create entries under numeric identifiers. GetBitmap decodes on demand, moves the
 * requested entry to the front of Items, and keeps bitmaps only for the most recently used entries
 * within MaxInMemory and MemoryBudget. Pictures above the reduction threshold are reduced and
 * re-encoded, as PNG only where alpha is present; EXIF orientation and colour profiles are
 * applied, and rotations and edits replace the stored bytes. List loads leave pictures encoded,
 * and damage found later is reported once through TakeLateDamage.
 */
#include "pictures/BildManager.h"

#include "datafile/DataFile.h"
#include "localization/Infoausgabe.h"
#include "pictures/PictureCodec.h"
#include "pictures/PictureTurn.h"
#include "platform/Error.h"
#include "TestPictures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <set>

using namespace TestPictures;

namespace {

// Each test gets its own temporary folder for picture files and a fresh, empty manager.
class PictureStore : public ::testing::Test
{
protected:
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        // A failed open is recorded, but the path is still returned, so the test goes on and fails
        // at the add.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The bytes are always JPEG, whatever extension the name carries.
    QString pictureFile(const QString &name, QSize size) { return writeFile(name, jpeg(size)); }

    QTemporaryDir folder;
    TBildmanager manager;
};

QColor pixelAt(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

bool isRed(QColor colour)
{
    // The wide bounds allow for the colour shifts of lossy JPEG encoding and of scaling.
    return colour.red() > 200 && colour.green() < 60 && colour.blue() < 60;
}

bool isBlue(QColor colour)
{
    return colour.blue() > 200 && colour.red() < 60 && colour.green() < 60;
}

TEST(PictureReduction, ReducesOnlyAboveTheThresholdToTheRoundedSize)
{
    struct Case {
        QSize picture;
        QSize reduced;
    };
    // An empty expected size means no reduction. The reduced sides keep the ratio, 2410 / 1607
    // being about 1.4997 for 3:2, and the portrait case swaps them.
    const Case cases[] = {
        {{2000, 1500}, {}},           // 3,000,000 pixels stay
        {{1967, 1969}, {}},           // 3,873,023: just below the threshold
        {{3000, 2000}, {2410, 1607}}, // 2409.85 and 1606.57 rounded
        {{2000, 3000}, {1607, 2410}}, {{8000, 6000}, {2272, 1704}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reducedPictureSize(c.picture), c.reduced) << c.picture.width() << "x" << c.picture.height();
}

TEST(PictureReduction, ThumbnailSizeScalesTheLongerSideToTheGivenLength)
{
    // The longer side becomes the given length and the other scales with it: 100 x 50 at 192 gives
    // 192 x 96.
    EXPECT_EQ(thumbnailSize({100, 50}, 192), QSize(192, 96));
    EXPECT_EQ(thumbnailSize({50, 100}, 128), QSize(64, 128));
    // 7 * 128 / 3000 is about 0.3.
    EXPECT_EQ(thumbnailSize({3000, 7}, 128), QSize(128, 1)); // never a side of 0
    // An empty picture gives an empty size, not a 128-pixel one.
    EXPECT_EQ(thumbnailSize({0, 0}, 128), QSize());
}

TEST(PictureMemory, MaxInMemoryFollowsThePhysicalMemory)
{
    constexpr qint64 mebibyte = 1024 * 1024;
    // The cases fit one picture per 25 MiB rounded down, 16384 / 25 = 655.36 giving 655 and 512 /
    // 25 = 20.48 giving 20, with 128 MiB raised to 10 rather than 5.
    EXPECT_EQ(TBildmanager::MaxInMemoryFor(512 * mebibyte), 20);
    EXPECT_EQ(TBildmanager::MaxInMemoryFor(128 * mebibyte), 10);
    EXPECT_EQ(TBildmanager::MaxInMemoryFor(16384 * mebibyte), 655);
}

TEST_F(PictureStore, OversizedPicturesAreReducedAndReencodedByAlpha)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        QSize expected;
        QByteArray format;
    };
    // Only pictures above the threshold are reduced; a reduced PNG stays PNG when it has an alpha
    // channel and becomes JPEG when opaque.
    const Case cases[] = {
        {"full.jpg", jpeg({2000, 1500}), {2000, 1500}, "jpeg"},
        {"big.jpg", jpeg({3000, 2000}), {2410, 1607}, "jpeg"},
        {"huge.jpg", jpeg({8000, 6000}), {2272, 1704}, "jpeg"},
        {"alpha.png", encoded(marked({3000, 2000}, QImage::Format_ARGB32), "PNG"), {2410, 1607}, "png"},
        {"opaque.png", encoded(marked({3000, 2000}), "PNG"), {2410, 1607}, "jpeg"},
    };
    for (const Case &c : cases) {
        const QByteArray stored = c.bytes;
        const int id = manager.AddFile(writeFile(c.name, c.bytes));
        const TBildManagerListItem *item = manager.Find(id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(QSize(item->PicWidth, item->PicHeight), c.expected) << c.name;
        EXPECT_EQ(manager.GetBitmap(id).size(), c.expected) << c.name;
        EXPECT_EQ(item->DataFormat(), c.format) << c.name;
        EXPECT_EQ(item->Data == stored, c.expected == QSize(2000, 1500))
            << c.name << ": only a reduction replaces the bytes";
        // FileSize stays the size of the file read, even after a reduction has replaced the bytes.
        EXPECT_EQ(item->FileSize, stored.size()) << c.name;
        // The reduced picture is the same picture, only smaller.
        const QImage bitmap = manager.GetBitmap(id);
        // Red near the top left and blue near the bottom right show that the content was scaled,
        // not cropped.
        EXPECT_TRUE(isRed(pixelAt(bitmap, 10, 10))) << c.name;
        EXPECT_TRUE(isBlue(pixelAt(bitmap, bitmap.width() - 10, bitmap.height() - 10))) << c.name;
    }
}

// A photo-like picture: fine detail everywhere, so that any re-encoding changes its pixels.
QImage detailed(QSize size, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    for (int y = 0; y < size.height(); ++y) {
        // Writes 32-bit pixels straight into each row. The channels mix x and y so that
        // neighbouring pixels differ, and alpha runs from 128 to 255, which makes the ARGB32
        // variant translucent.
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] = qRgba((x * 7 + y * 3) & 0xFF, (x * y) & 0xFF, (x ^ y) & 0xFF, 128 + ((x + y) & 0x7F));
    }
    return image;
}

// The album keeps the encoding of the reduced picture, as it always has, and the reduced picture
// in hand is the decoded one: its encoding is not decoded a second time.
TEST_F(PictureStore, AReductionStoresTheReducedEncodingAndKeepsTheReducedDecode)
{
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"photo.jpg", encoded(detailed({3000, 2000}), "JPEG")},
        {"turned.jpg", withExifOrientation(encoded(detailed({3000, 2000}), "JPEG"), 6)},
        {"opaque.png", encoded(detailed({3000, 2000}), "PNG")},
        {"alpha.png", encoded(detailed({3000, 2000}, QImage::Format_ARGB32), "PNG")},
    };
    for (const Case &c : cases) {
        // The expected result is built independently: decoding with the same reduction callback,
        // then encoding that decode.
        const QImage reduced = decodePicture(c.bytes, TColourProfiles::Apply, reducedPictureSize).image;
        const QByteArray storedBefore = encodePicture(reduced);
        ASSERT_FALSE(storedBefore.isEmpty()) << c.name;
        const int id = manager.AddFile(writeFile(c.name, c.bytes));
        const TBildManagerListItem *item = manager.Find(id);
        // The store keeps exactly the encoding of the reduced decode.
        EXPECT_EQ(item->Data, storedBefore) << c.name;
        // The bitmap in hand equals the reduced decode itself, not a decode of the stored bytes.
        EXPECT_EQ(manager.GetBitmap(id), reduced) << c.name;
        EXPECT_EQ(QSize(item->PicWidth, item->PicHeight), reduced.size()) << c.name;
    }
    const QImage jpegPicture = decodePicture(cases[0].bytes, TColourProfiles::Apply, reducedPictureSize).image;
    // Decoding the stored JPEG again would give other pixels, so the bitmap equality above can
    // only hold if no second decode took place.
    EXPECT_NE(decodePicture(encodePicture(jpegPicture), TColourProfiles::Apply).image, jpegPicture)
        << "the picture must show a second decode";
}

TEST_F(PictureStore, ExifOrientationGivesTheUprightPicture)
{
    struct Case {
        QSize stored;
        QSize upright;
    };
    // Orientation 6: the camera was turned, the stored top-left corner shows at the top right.
    const Case cases[] = {{{400, 200}, {200, 400}}, {{3000, 2000}, {1607, 2410}}};
    for (const Case &c : cases) {
        const int id = manager.AddFile(writeFile(QStringLiteral("turned%1.jpg").arg(c.stored.width()),
                                                 withExifOrientation(jpeg(c.stored), 6)));
        const TBildManagerListItem *item = manager.Find(id);
        EXPECT_EQ(QSize(item->PicWidth, item->PicHeight), c.upright);
        const QImage bitmap = manager.GetBitmap(id);
        ASSERT_EQ(bitmap.size(), c.upright);
        // The stored top-left mark, red, must appear at the top right of the upright bitmap.
        EXPECT_TRUE(isRed(pixelAt(bitmap, bitmap.width() - 5, 5)));
        EXPECT_TRUE(isBlue(pixelAt(bitmap, 5, 5)));
    }
}

TEST_F(PictureStore, ColourProfilesAreConvertedToSrgb)
{
    QImage wide(64, 64, QImage::Format_RGB32);
    wide.fill(QColor(200, 60, 40));
    // The picture is tagged with a wide-gamut colour space, so its raw values show other colours
    // than the same values in sRGB.
    wide.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    const int id = manager.AddFile(writeFile("adobe.png", encoded(wide, "PNG")));
    const QImage bitmap = manager.GetBitmap(id);
    EXPECT_EQ(bitmap.colorSpace(), QColorSpace(QColorSpace::SRgb));
    // The expected colour is Qt's own conversion of the same pixel to sRGB.
    const QColor expected = QColor(wide.convertedToColorSpace(QColorSpace(QColorSpace::SRgb)).pixel(0, 0));
    EXPECT_EQ(pixelAt(bitmap, 5, 5), expected);
    // Checks that the values really changed, not only the colour space tag.
    EXPECT_NE(pixelAt(bitmap, 5, 5), QColor(200, 60, 40));
}

TEST_F(PictureStore, PictureBeyond250MegapixelsIsRefusedFromItsHeader)
{
    // A tiny JPEG whose header promises 15900 x 15900 (252.8 million) pixels: decoding it would
    // allocate a gigabyte for data that is not there.
    const QByteArray forged = withForgedSize(jpeg({16, 16}), {15900, 15900});
    // 15900 * 15900 = 252,810,000 pixels, above the limit in the test's name. The header alone is
    // enough to refuse, with this status and no image.
    const TDecodedPicture decoded = decodePicture(forged, TColourProfiles::Apply);
    EXPECT_EQ(decoded.status, PictureInvalidParameter);
    EXPECT_TRUE(decoded.image.isNull());

    // The store still adds an entry, with a zero size and the bytes exactly as read.
    const int id = manager.AddFile(writeFile("forged.jpg", forged));
    const TBildManagerListItem *item = manager.Find(id);
    EXPECT_EQ(QSize(item->PicWidth, item->PicHeight), QSize(0, 0));
    EXPECT_TRUE(manager.GetBitmap(id).isNull());
    EXPECT_EQ(item->Data, forged) << "the bytes stay as they came";
}

TEST_F(PictureStore, PayloadThatIsNoPictureGivesAnEmptyPicture)
{
    const int id = manager.AddFile(writeFile("text.jpg", "this is not a picture"));
    const TBildManagerListItem *item = manager.Find(id);
    // The size stays 0 x 0 because decoding failed; Bitmap then holds a null image rather than
    // nothing.
    EXPECT_EQ(QSize(item->PicWidth, item->PicHeight), QSize(0, 0));
    EXPECT_TRUE(item->Bitmap.has_value()) << "the failed decode is kept, not retried at every use";
    EXPECT_TRUE(manager.GetBitmap(id).isNull());
    EXPECT_TRUE(manager.GetThumbnail(id).isNull());
    // Rotate finds no picture, so the entry is left as it is; a real rotation clears FileName.
    manager.Rotate(id, 0);
    EXPECT_EQ(item->FileName, folder.filePath("text.jpg")) << "nothing to turn";
}

TEST_F(PictureStore, SharesFilesAndCountsReferences)
{
    const QString first = pictureFile("a.jpg", {40, 30});
    // Identifiers are handed out from 0 in order of adding, and a path already in the store
    // returns its entry with one more reference.
    EXPECT_EQ(manager.AddFile(first), 0);
    EXPECT_EQ(manager.AddFile(pictureFile("b.jpg", {40, 30})), 1);
    EXPECT_EQ(manager.AddFile(pictureFile("c.jpg", {40, 30})), 2);
    EXPECT_EQ(manager.AddFile(first), 0);
    EXPECT_EQ(manager.Find(0)->RefCount, 2);

    // Releasing the last reference removes the entry.
    manager.Release(1);
    EXPECT_EQ(manager.Find(1), nullptr);
    // The freed identifier 1 is not reused; the next one is 3.
    EXPECT_EQ(manager.AddFile(pictureFile("d.jpg", {40, 30})), 3);

    manager.Release(0);
    ASSERT_NE(manager.Find(0), nullptr);
    manager.Release(0);
    EXPECT_EQ(manager.Find(0), nullptr);

    // Unknown identifiers and -1 change nothing.
    manager.AddRef(-1);
    manager.Release(-1);
    manager.Release(99);
    manager.Rotate(99, 0);
    // Only entries 2 and 3 remain.
    EXPECT_EQ(manager.Items.size(), 2u);
    EXPECT_TRUE(manager.GetBitmap(99).isNull());
    EXPECT_TRUE(manager.GetThumbnail(-1).isNull());
    // MakeUnique answers -1 for an identifier it does not know.
    EXPECT_EQ(manager.MakeUnique(99), -1);
}

TEST_F(PictureStore, MissingFileGivesAnEmptyEntryWithOneReference)
{
    // A path that cannot be read still yields an entry, counted once, with no name, no bytes and
    // no bitmap.
    const int id = manager.AddFile(folder.filePath("absent.jpg"));
    const TBildManagerListItem *item = manager.Find(id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->RefCount, 1);
    EXPECT_TRUE(item->FileName.isEmpty());
    EXPECT_TRUE(item->Data.isEmpty());
    EXPECT_TRUE(manager.GetBitmap(id).isNull());
}

TEST_F(PictureStore, MakeUniqueClonesOnlySharedEntries)
{
    const QString path = pictureFile("a.jpg", {40, 30});
    const int id = manager.AddFile(path);
    // An entry with a single reference is already unique and keeps its identifier.
    EXPECT_EQ(manager.MakeUnique(id), id);

    manager.AddRef(id);
    // With two references the clone takes one: both end at a count of 1 and share the bytes and
    // the decoded picture, and the clone's name gets "Clone " in front.
    const int clone = manager.MakeUnique(id);
    ASSERT_NE(clone, id);
    EXPECT_EQ(manager.Find(id)->RefCount, 1);
    const TBildManagerListItem *copy = manager.Find(clone);
    EXPECT_EQ(copy->RefCount, 1);
    EXPECT_EQ(copy->FileName, QStringLiteral("Clone ") + path);
    EXPECT_EQ(copy->Data, manager.Find(id)->Data);
    EXPECT_EQ(manager.GetBitmap(clone), manager.GetBitmap(id));
    // The clone already has a thumbnail.
    EXPECT_FALSE(copy->Thumbnail.isNull());
}

TEST_F(PictureStore, RotateTurnsByQuarterTurnsAndLeavesTheFile)
{
    struct Case {
        int direction;
        QSize size;
        QPoint redCorner; // where the red top-left corner lands, as a fraction of the size
    };
    // Direction 0 turns clockwise, 1 turns by half and keeps the 400 x 300 size, and 2 turns
    // counter-clockwise. In redCorner, 0 means the low side and 1 the high side of each axis.
    const Case cases[] = {
        {0, {300, 400}, {1, 0}}, // clockwise: top-left goes to top-right
        {1, {400, 300}, {1, 1}},
        {2, {300, 400}, {0, 1}},
    };
    for (const Case &c : cases) {
        const QString path = pictureFile(QStringLiteral("turn%1.png").arg(c.direction), {400, 300});
        const int id = manager.AddFile(path);
        manager.Rotate(id, c.direction);
        const TBildManagerListItem *item = manager.Find(id);
        EXPECT_EQ(QSize(item->PicWidth, item->PicHeight), c.size) << c.direction;
        // A turned entry has no file name and holds JPEG bytes, since the test file is JPEG
        // whatever its name; the cleared name is also why adding the path again gives a new entry.
        EXPECT_TRUE(item->FileName.isEmpty());
        EXPECT_EQ(item->DataFormat(), "jpeg");
        const QImage bitmap = manager.GetBitmap(id);
        const int x = c.redCorner.x() ? bitmap.width() - 5 : 5;
        const int y = c.redCorner.y() ? bitmap.height() - 5 : 5;
        EXPECT_TRUE(isRed(pixelAt(bitmap, x, y))) << c.direction;
        EXPECT_NE(manager.AddFile(path), id) << "the turned picture no longer shares with its file";
    }
}

// A picture turned by the user or for a landscape print keeps every pixel of a lossless source.
TEST_F(PictureStore, TurningALosslessPictureKeepsItLossless)
{
    const QImage graphic = marked({40, 30});
    const QString path = writeFile(QStringLiteral("graphic.png"), encoded(graphic, "PNG"));
    const int rotated = manager.AddFile(path);
    manager.Rotate(rotated, 0);
    // PrepareFile receives the path and a callback that takes the picture size; here the callback
    // answers 0 for every size, and the returned path is added like any file.
    const int prepared = manager.AddFile(manager.PrepareFile(path, [](QSize) { return 0; }));
    for (const int id : {rotated, prepared}) {
        EXPECT_EQ(manager.Find(id)->DataFormat(), "png") << id;
        // The user's rotation and the prepared file must both be the graphic turned by 90 degrees,
        // pixel for pixel, and still PNG.
        EXPECT_EQ(manager.GetBitmap(id), turnedPicture(graphic, 90)) << id;
    }
}

TEST_F(PictureStore, AddBitmapEncodesAsPngOnlyWithAlpha)
{
    // A bitmap without alpha is stored as JPEG, and one with alpha as lossless PNG.
    const int opaque = manager.AddBitmap(marked({50, 40}));
    const int clear = manager.AddBitmap(marked({50, 40}, QImage::Format_ARGB32));
    EXPECT_EQ(manager.Find(opaque)->DataFormat(), "jpeg");
    EXPECT_EQ(manager.Find(clear)->DataFormat(), "png");
    EXPECT_EQ(manager.Find(clear)->FileSize, 8192);
    EXPECT_EQ(manager.Find(clear)->RefCount, 1);
    EXPECT_EQ(manager.Items.back()->RefIndex, clear) << "made pictures go to the end";
    EXPECT_EQ(manager.GetBitmap(clear), marked({50, 40}, QImage::Format_ARGB32)) << "PNG keeps every pixel";
}

TEST_F(PictureStore, ThumbnailComesFromTheBitmapOrElseFromTheData)
{
    const int id = manager.AddFile(pictureFile("wide.jpg", {100, 50}));
    // With the bitmap decoded, the thumbnail is 192 pixels on its long side, so 100 x 50 gives 192
    // x 96.
    EXPECT_EQ(manager.GetThumbnail(id).size(), QSize(192, 96));
    EXPECT_FALSE(manager.Find(id)->ThumbFromData);

    TBildManagerListItem *item = manager.Find(id);
    // Dropping both bitmap and thumbnail makes the next thumbnail come from the stored bytes, 128
    // on the long side; after GetBitmap decodes again, it returns to 192.
    item->Bitmap.reset();
    item->Thumbnail = QImage();
    EXPECT_EQ(manager.GetThumbnail(id).size(), QSize(128, 64));
    EXPECT_TRUE(item->ThumbFromData);

    manager.GetBitmap(id);
    EXPECT_EQ(manager.GetThumbnail(id).size(), QSize(192, 96)) << "rebuilt once the bitmap is there";
}

TEST_F(PictureStore, OnlyTheMostRecentlyUsedEntriesKeepTheirBitmap)
{
    // Ten entries against a limit of eight.
    manager.MaxInMemory = 8;
    std::vector<int> ids;
    for (int i = 0; i < 10; ++i)
        ids.push_back(manager.AddFile(pictureFile(QStringLiteral("p%1.jpg").arg(i), {20, 20})));
    for (int id : ids)
        manager.GetBitmap(id);
    // Items is ordered by last use, so only the first eight positions keep a bitmap.
    for (size_t position = 0; position < manager.Items.size(); ++position)
        EXPECT_EQ(manager.Items[position]->Bitmap.has_value(), position < 8) << position;
    EXPECT_EQ(manager.Items.front()->RefIndex, ids.back()) << "the last requested stands first";
}

// A store that finds the machine short of memory, or whose decodes run out of memory a few times.
class StrainedStore : public TBildmanager
{
public:
    // The free physical memory the store is told about; the maximum means no shortage until a test
    // lowers it.
    qint64 available = std::numeric_limits<qint64>::max();
    // How many of the next decodes are to fail; mutable because decodeEntryData is const.
    mutable int outOfMemoryDecodes = 0;

protected:
    // Fails with PictureOutOfMemory while failures are left, and decodes as usual otherwise.
    TDecodedEntry decodeEntryData(const QByteArray &data, int id, const TTurnFor &turnFor) const override
    {
        if (outOfMemoryDecodes == 0)
            return TBildmanager::decodeEntryData(data, id, turnFor);
        --outOfMemoryDecodes;
        TDecodedEntry failed;
        failed.status = PictureOutOfMemory;
        return failed;
    }
    qint64 availablePhysicalMemory() const override { return available; }
};

TEST_F(PictureStore, LowMemoryKeepsFewerBitmaps)
{
    StrainedStore store;
    store.MaxInMemory = 20;
    for (int i = 0; i < 5; ++i)
        store.GetBitmap(store.AddFile(pictureFile(QStringLiteral("p%1.jpg").arg(i), {20, 20})));
    // With 5,000,000 bytes reported free, one more GetBitmap cuts the kept bitmaps to two and
    // lowers MaxInMemory from 20.
    store.available = 5'000'000;
    store.GetBitmap(store.Items.back()->RefIndex);
    int kept = 0;
    for (const auto &item : store.Items)
        kept += item->Bitmap.has_value();
    EXPECT_EQ(kept, 2);
    EXPECT_EQ(store.MaxInMemory, 8) << "the limit itself never stays below 8";
}

TEST_F(PictureStore, DecodeRetriesWhenMemoryRunsOutAndGivesUpAfterFourAttempts)
{
    const QString path = pictureFile("a.jpg", {40, 30});
    StrainedStore store;
    store.MaxInMemory = 20;
    // Two failed decodes come before a success.
    store.outOfMemoryDecodes = 2;
    const int id = store.AddFile(path);
    EXPECT_EQ(store.GetBitmap(id).size(), QSize(40, 30));
    // Each out-of-memory failure lowers MaxInMemory by 2 before the retry.
    EXPECT_EQ(store.MaxInMemory, 16) << "20 -> 18 -> 16";

    // Four failures in a row make the add give up with an EError naming the file, and the entry it
    // started must be gone.
    store.outOfMemoryDecodes = 4;
    try {
        store.AddFile(pictureFile("b.jpg", {40, 30}));
        FAIL() << "no error";
    } catch (const EError &error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("Bild %1 konnte nicht geladen werden.").arg(folder.filePath("b.jpg")));
    }
    EXPECT_EQ(store.Items.size(), 1u) << "the failed add leaves no entry behind";
}

// Edits register a dialog; the test dialog paints the picture green, or cancels.
TEST_F(PictureStore, ConfirmedEditsReplaceThePictureAndMarkTheName)
{
    const QString path = pictureFile("edit.jpg", {400, 300});
    QSize seen;
    // Records the size the dialog received, paints the picture green and confirms.
    const auto paintGreen = [&seen](QImage &picture, int) {
        seen = picture.size();
        picture.fill(QColor(0, 255, 0));
        return true;
    };
    manager.SetEditDialog(TPictureEdit::Tone, paintGreen);
    manager.SetEditDialog(TPictureEdit::RedEye, paintGreen);
    // The HSL dialog paints black before answering false.
    manager.SetEditDialog(TPictureEdit::HSL, [](QImage &picture, int) {
        picture.fill(Qt::black);
        return false;
    });

    const int id = manager.AddFile(path);
    EXPECT_FALSE(manager.EditBlackWhite(id, 0)) << "no dialog registered";
    EXPECT_FALSE(manager.EditHSL(id, 0));
    EXPECT_TRUE(isRed(pixelAt(manager.GetBitmap(id), 5, 5))) << "a cancelled edit changes nothing";
    // An unknown identifier fails before any dialog runs.
    EXPECT_FALSE(manager.EditTone(99, 0));

    EXPECT_TRUE(manager.EditTone(id, 0));
    // A confirmed tone edit puts "A " in front of the file name.
    EXPECT_TRUE(manager.Find(id)->FileName.startsWith(QStringLiteral("A ")));
    EXPECT_GT(pixelAt(manager.GetBitmap(id), 5, 5).green(), 240);

    // 90 is passed to the red-eye edit: the 400 x 300 picture reaches the dialog as 300 x 400, and
    // this second confirmed edit puts "C " before the earlier "A ".
    EXPECT_TRUE(manager.EditRedEye(id, 90));
    EXPECT_EQ(seen, QSize(300, 400)) << "the red-eye tool sees the picture as the page shows it";
    EXPECT_EQ(manager.GetBitmap(id).size(), QSize(400, 300)) << "and its result is turned back";
    EXPECT_EQ(manager.Find(id)->FileName, QStringLiteral("C A ") + path);
}

class StoreOnDataFile : public PictureStore
{
protected:
    // The data file is written into this in-memory buffer and then read back from its start.
    QBuffer buffer;
};

TEST_F(StoreOnDataFile, ListSavedAndLoadedKeepsIdentifiersCountsAndPictures)
{
    manager.AddFile(pictureFile("a.jpg", {60, 40}));
    const int shared = manager.AddFile(pictureFile("b.png", {30, 20}));
    manager.AddRef(shared);
    manager.Find(shared)->Age = 7;
    // The released entry is gone and is not saved, so three entries remain.
    manager.Release(manager.AddFile(pictureFile("gone.jpg", {10, 10})));
    manager.AddFile(pictureFile("c.jpg", {50, 50}));
    {
        TMemoryDataFile file(&buffer);
        manager.SaveToDataFile(file, QStringLiteral("BildManager"));
        // The count sits under "Anzahl" in the given section, and each entry in its own subsection
        // "Bild<n>".
        EXPECT_EQ(file.ReadInteger(QStringLiteral("BildManager"), QStringLiteral("Anzahl"), -1), 3);
        EXPECT_EQ(file.ReadString(QStringLiteral("BildManager/Bild0"), QStringLiteral("FileName"), QString()),
                  manager.Items[0]->FileName);
    }
    buffer.seek(0);
    TMemoryDataFile file(&buffer);
    TBildmanager loaded;
    loaded.LoadFromDataFile(file, QStringLiteral("BildManager"));
    ASSERT_EQ(loaded.Items.size(), manager.Items.size());
    for (size_t i = 0; i < loaded.Items.size(); ++i) {
        const TBildManagerListItem &before = *manager.Items[i];
        const TBildManagerListItem &after = *loaded.Items[i];
        // Every field the list stores, identifier and reference count included, comes back
        // unchanged, and so do the decoded pictures.
        EXPECT_EQ(after.RefIndex, before.RefIndex);
        EXPECT_EQ(after.RefCount, before.RefCount);
        EXPECT_EQ(after.FileName, before.FileName);
        EXPECT_EQ(after.Age, before.Age);
        EXPECT_EQ(after.FileSize, before.FileSize);
        EXPECT_EQ(after.FileDate, before.FileDate);
        EXPECT_EQ(after.Data, before.Data);
        EXPECT_EQ(loaded.GetBitmap(after.RefIndex), manager.GetBitmap(before.RefIndex));
    }
}

// The list load leaves pictures encoded; every entry must end up exactly as decoding it alone
// gives it, in its own place, with the progress texts in entry order.
TEST_F(StoreOnDataFile, ListLoadEqualsDecodingEntryByEntry)
{
    class ProgressLog : public TStatusView
    {
    public:
        QStringList texts;
        QList<std::pair<int, int>> counts;
        void showStatusText(const QString &) override {}
        void showProgressWindow(const QString &text) override { texts << text; }
        void closeProgressWindow() override {}
        void showProgressCount(int step, int total) override { counts.append({step, total}); }
    } progress;

    // Twelve entries of mixed size, three of them above the reduction threshold; {0, 0} marks the
    // entry whose bytes are no picture.
    const QSize sizes[] = {{64, 48}, {3000, 2000}, {48, 64},   {0, 0},     {200, 100}, {2500, 1800},
                           {16, 16}, {90, 90},     {100, 300}, {640, 480}, {33, 77},   {2600, 1600}};
    {
        TMemoryDataFile file(&buffer);
        file.WriteInteger(QStringLiteral("P"), QStringLiteral("Anzahl"), int(std::size(sizes)));
        for (int i = 0; i < int(std::size(sizes)); ++i) {
            const QString section = QStringLiteral("P/Bild%1").arg(i);
            file.WriteString(section, QStringLiteral("FileName"), QStringLiteral("p%1").arg(i));
            // Identifiers run down from 100, so list position and identifier differ.
            file.WriteInteger(section, QStringLiteral("RefIndex"), 100 - i);
            file.WriteBytes(section, QStringLiteral("File"),
                            sizes[i].isEmpty() ? QByteArray("broken") : jpeg(sizes[i]));
        }
    }
    buffer.seek(0);
    TMemoryDataFile file(&buffer);
    // The progress view is attached only for the load and detached right after it, so nothing
    // later calls this local object.
    StatusOutput().setView(&progress);
    const TBildmanager::TListDamage damage = manager.LoadFromDataFile(file, QStringLiteral("P"));
    StatusOutput().setView(nullptr);
    // Entry 3 holds "broken"; its identifier is 100 - 3 = 97.
    EXPECT_EQ(damage.Undecodable, QList<int>{97}) << "bytes that are no picture are found at once";
    EXPECT_EQ(manager.DecodedBytes(), 0) << "nothing else is decoded";

    ASSERT_EQ(manager.Items.size(), std::size(sizes));
    for (int i = 0; i < int(std::size(sizes)); ++i) {
        // One progress text and one count per entry, numbered from 1 in list order.
        EXPECT_EQ(progress.texts.value(i), QStringLiteral("Bild %1 von %2 wird geladen").arg(i + 1).arg(std::size(sizes)));
        EXPECT_EQ(progress.counts.value(i), std::make_pair(i + 1, int(std::size(sizes))));
        TBildmanager alone;
        // A fresh manager loads and decodes only this entry, as the reference for the list-loaded
        // entry at the same position.
        const int id = alone.FindOrAddFromDataFile(file, QStringLiteral("P/Bild%1").arg(i));
        alone.GetBitmap(id);
        const TBildManagerListItem &expected = *alone.Find(id);
        const TBildManagerListItem &actual = *manager.Items[size_t(i)];
        EXPECT_EQ(actual.RefIndex, 100 - i);
        EXPECT_EQ(QSize(actual.PicWidth, actual.PicHeight), QSize(expected.PicWidth, expected.PicHeight))
            << i << ": the header's size is the decoded one";
        EXPECT_EQ(manager.GetBitmap(actual.RefIndex), alone.GetBitmap(id)) << i;
        EXPECT_EQ(actual.Data, expected.Data) << i;
    }
    EXPECT_EQ(progress.texts.size(), qsizetype(std::size(sizes)));
}

// Album entries as an album may hold them: reduced or not, turned by EXIF, PNG with and without alpha.
QList<QByteArray> mixedPictures()
{
    // One transparent pixel gives the PNG an alpha channel that it actually uses.
    QImage translucent = marked({60, 40}, QImage::Format_ARGB32);
    translucent.setPixelColor(0, 0, QColor(0, 0, 0, 0));
    // 2600 x 1600, 2700 x 1500 and 2100 x 2000 lie above the reduction threshold, and entry 2, 60
    // x 40 with orientation 6, must come out 40 x 60.
    return {jpeg({64, 48}),
            jpeg({2600, 1600}),
            withExifOrientation(jpeg({60, 40}), 6),
            withExifOrientation(jpeg({2700, 1500}), 8),
            encoded(translucent, "PNG"),
            encoded(marked({2100, 2000}), "PNG"),
            encoded(marked({200, 150}), "PNG")};
}

QByteArray listFile(const QList<QByteArray> &pictures)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    TMemoryDataFile file(&buffer);
    file.WriteInteger(QStringLiteral("L"), QStringLiteral("Anzahl"), int(pictures.size()));
    for (int i = 0; i < int(pictures.size()); ++i) {
        const QString section = QStringLiteral("L/Bild%1").arg(i);
        file.WriteInteger(section, QStringLiteral("RefIndex"), i);
        file.WriteInteger(section, QStringLiteral("RefCount"), 1);
        // Each entry gets a reference index equal to its position, one reference and a file date.
        file.WriteDateTime(section, QStringLiteral("FileDate"), 45000.5);
        file.WriteBytes(section, QStringLiteral("File"), pictures[i]); // no sizes: they come from the pictures
    }
    file.Flush();
    return bytes;
}

QByteArray loadedAndSaved(TBildmanager &manager, const QByteArray &list, bool drawEverything)
{
    QByteArray in = list;
    QBuffer input(&in);
    input.open(QIODevice::ReadOnly);
    TMemoryDataFile source(&input);
    manager.LoadFromDataFile(source, QStringLiteral("L"));
    // Drawing decodes every picture before saving, giving the reference a lazy save is compared
    // with.
    if (drawEverything) {
        // Last first, so that the recency order (the order of saving) ends as loaded.
        std::vector<int> ids;
        for (const auto &item : manager.Items)
            ids.push_back(item->RefIndex);
        // Requesting the last entry first leaves the first at the front, so Items keep the load
        // order that the save writes.
        for (auto id = ids.rbegin(); id != ids.rend(); ++id)
            manager.GetBitmap(*id);
    }
    QByteArray out;
    QBuffer output(&out);
    output.open(QIODevice::ReadWrite);
    TMemoryDataFile target(&output);
    manager.SaveToDataFile(target, QStringLiteral("L"));
    target.Flush();
    return out;
}

TEST(LazyPictures, AListSavedWithoutDrawingIsTheListSavedAfterDecodingEverything)
{
    const QByteArray list = listFile(mixedPictures());
    TBildmanager drawn;
    const QByteArray expected = loadedAndSaved(drawn, list, true);
    TBildmanager lazy;
    const QByteArray actual = loadedAndSaved(lazy, list, false);
    EXPECT_EQ(actual.size(), expected.size());
    EXPECT_TRUE(actual == expected) << "the saved bytes differ";
    ASSERT_EQ(lazy.Items.size(), drawn.Items.size());
    for (size_t i = 0; i < lazy.Items.size(); ++i) {
        EXPECT_EQ(lazy.Items[i]->Data, drawn.Items[i]->Data) << i;
        EXPECT_EQ(QSize(lazy.Items[i]->PicWidth, lazy.Items[i]->PicHeight),
                  QSize(drawn.Items[i]->PicWidth, drawn.Items[i]->PicHeight)) << i;
    }
    EXPECT_EQ(QSize(lazy.Items[2]->PicWidth, lazy.Items[2]->PicHeight), QSize(40, 60)) << "turned by EXIF";
    EXPECT_FALSE(lazy.Items[0]->Decoded) << "a picture within the limit is not decoded to be saved";
}

// A store that counts its full decodes.
class CountingStore : public TBildmanager
{
public:
    // Atomic, so the count stays exact even if decodes run on more than one thread.
    mutable std::atomic<int> decodes = 0;

protected:
    TDecodedEntry decodeEntryData(const QByteArray &data, int id, const TTurnFor &turnFor) const override
    {
        ++decodes;
        return TBildmanager::decodeEntryData(data, id, turnFor);
    }
};

void loadList(TBildmanager &manager, const QList<QByteArray> &pictures)
{
    QByteArray bytes = listFile(pictures);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TMemoryDataFile file(&buffer);
    manager.LoadFromDataFile(file, QStringLiteral("L"));
}

// The mean difference of the colour channels of two pictures of the same size.
double meanDifference(const QImage &a, const QImage &b)
{
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            // Compares the colour channels only; b must be at least as large as a.
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    // Divides by three channels per pixel, giving the mean absolute difference of one channel on a
    // 0 to 255 scale.
    return double(sum) / (3.0 * a.width() * a.height());
}

// A picture drawn again after its bitmap was discarded is decoded from the album's bytes: always the
// same pixels. Only the first decode of an oversized picture differs, by its re-encoding alone: it
// is the reduction itself, whose encoding the album keeps.
TEST(LazyPictures, APictureDiscardedAndDrawnAgainIsPixelIdentical)
{
    CountingStore store;
    store.MemoryBudget = 1; // nothing but the pictures on show stays
    loadList(store, mixedPictures());
    // Entries 1, 3 and 5 are reduced on their first decode, and entry 4, the small translucent
    // PNG, is not; none is marked as shown, so each bitmap is discarded once drawn.
    for (const auto &item : std::vector<TBildManagerListItem *>{store.Items[1].get(), store.Items[3].get(),
                                                               store.Items[4].get(), store.Items[5].get()}) {
        const int id = item->RefIndex;
        // Read before the first draw, since that draw performs the reduction.
        const bool reduces = item->ReducePending;
        // copy() takes the pixels out of the store, so the later comparison does not rest on image
        // data shared with it.
        const QImage first = store.GetBitmap(id).copy();
        EXPECT_FALSE(store.Find(id)->Bitmap.has_value()) << id << ": over the budget, it is not kept";
        const int before = store.decodes;
        const QImage again = store.GetBitmap(id).copy();
        // The second draw costs exactly one more decode, from the stored bytes.
        EXPECT_EQ(store.decodes, before + 1) << id;
        EXPECT_EQ(again.size(), QSize(store.Find(id)->PicWidth, store.Find(id)->PicHeight)) << id;
        ASSERT_EQ(again.size(), first.size()) << id;
        // The first draw decoded the source and the second decodes the stored re-encoding, so they
        // may differ by less than one level per channel on average; without a reduction both
        // decode the same bytes and must match exactly.
        if (reduces)
            EXPECT_LT(meanDifference(again, first), 1.0) << id;
        else
            EXPECT_EQ(again, first) << id;
        // A third draw gives the same pixels as the second.
        EXPECT_EQ(store.GetBitmap(id), again) << id;
    }
}

// Paging through a book of 500 photos, two pages of two photos a spread, with room for ten bitmaps.
TEST(LazyPictures, PagingThroughABigBookKeepsTheBudget)
{
    constexpr int photos = 500;
    constexpr int perSpread = 4;
    CountingStore store;
    // MaxInMemory is raised to the photo count, so only the byte budget limits the bitmaps.
    store.MaxInMemory = photos;
    loadList(store, QList<QByteArray>(photos, jpeg({64, 48})));
    // A 64 x 48 bitmap at 4 bytes per pixel is 12,288 bytes; the budget holds ten, 122,880 bytes.
    const qint64 bitmap = 64 * 48 * 4;
    store.MemoryBudget = 10 * bitmap;
    EXPECT_EQ(store.decodes, 0);
    const auto showSpread = [&store](int spread) {
        std::set<int> shown;
        for (int i = 0; i < perSpread; ++i)
            shown.insert(spread * perSpread + i);
        // The four identifiers of the spread are marked as on show before they are drawn.
        store.SetShownPictures(shown);
        for (int id : shown)
            EXPECT_EQ(store.GetBitmap(id).size(), QSize(64, 48));
    };
    qint64 peak = 0;
    // 125 spreads of four photos each, 500 photos in all.
    for (int spread = 0; spread < photos / perSpread; ++spread) {
        showSpread(spread);
        // DecodedBytes is sampled after each spread; the peak is checked against the budget below.
        peak = std::max(peak, store.DecodedBytes());
    }
    EXPECT_EQ(store.decodes, photos) << "each photo decoded once going forward";
    EXPECT_LE(peak, store.MemoryBudget);
    // At least 8 * 12,288 = 98,304 bytes, two spreads, are held at the peak.
    EXPECT_GE(peak, 8 * bitmap) << "the budget is used";
    // Going back one spread from the last: spreads 123 and 124 take 8 bitmaps, within the budget
    // of 10, so no decode is needed.
    showSpread(photos / perSpread - 2);
    EXPECT_EQ(store.decodes, photos) << "the spread before is still in memory";

    // A budget smaller than one spread never discards the pictures on show.
    store.MemoryBudget = bitmap;
    // Spread 0 was discarded long ago, so it is decoded again, and all four bitmaps stay although
    // they take four times the budget.
    showSpread(0);
    for (int id = 0; id < perSpread; ++id)
        EXPECT_TRUE(store.Find(id)->Bitmap.has_value()) << id;
    // Exactly the four shown bitmaps remain, 4 * 12,288 = 49,152 bytes.
    EXPECT_EQ(store.DecodedBytes(), perSpread * bitmap);
}

// A PNG whose header is sound and whose pixel data is not: found only when it is first drawn.
QByteArray pngWithDamagedPixels()
{
    QByteArray png = encoded(marked({40, 30}), "PNG");
    // Starts right after the type letters of the first image data chunk, which leaves the header
    // chunk before it intact.
    const qsizetype data = png.indexOf("IDAT") + 4;
    // Sixteen bytes of compressed pixel data become a fixed filler byte, stopping at the end of
    // the file.
    for (qsizetype i = data; i < data + 16 && i < png.size(); ++i)
        png[i] = char(0x5A);
    return png;
}

TEST(LazyPictures, DamageFoundWhenFirstDrawnIsReportedOnceAndTheRestStaysUsable)
{
    CountingStore store;
    int notices = 0;
    // The notice callback is counted, to check that the damage is announced only once.
    store.SetLateDamageNotice([&notices] { ++notices; });
    QByteArray bytes = listFile({jpeg({20, 20}), pngWithDamagedPixels(), jpeg({30, 20})});
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TMemoryDataFile file(&buffer);
    const TBildmanager::TListDamage atLoad = store.LoadFromDataFile(file, QStringLiteral("L"));
    // The header reads well, so the load finds nothing.
    EXPECT_TRUE(atLoad.Undecodable.isEmpty());
    EXPECT_EQ(store.TakeLateDamage().Undecodable, QList<int>{}) << "nothing found before drawing";

    // Only drawing decodes the pixel data, so this first draw is where the damage surfaces.
    EXPECT_TRUE(store.GetBitmap(1).isNull());
    EXPECT_EQ(notices, 1);
    const TBildmanager::TListDamage late = store.TakeLateDamage();
    EXPECT_EQ(late.Undecodable, QList<int>{1});
    EXPECT_FALSE(late.Messages.isEmpty());
    EXPECT_EQ(QSize(store.Find(1)->PicWidth, store.Find(1)->PicHeight), QSize(0, 0)) << "as an empty picture";

    EXPECT_EQ(store.GetBitmap(0).size(), QSize(20, 20));
    EXPECT_EQ(store.GetBitmap(2).size(), QSize(30, 20));
    const int decodes = store.decodes;
    EXPECT_TRUE(store.GetBitmap(1).isNull());
    EXPECT_EQ(store.decodes, decodes) << "the damaged picture is not decoded again";
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(store.TakeLateDamage().Undecodable.isEmpty()) << "taken once";
}

TEST(PictureMemory, BudgetIsAnEighthOfThePhysicalMemoryAndAtLeast512MiB)
{
    constexpr qint64 gibibyte = qint64(1) << 30;
    // An eighth of 16 GiB is 2 GiB; an eighth of 2 GiB, 256 MiB, is raised to 512 MiB, which is
    // also the answer for -1.
    EXPECT_EQ(TBildmanager::MemoryBudgetFor(16 * gibibyte), 2 * gibibyte);
    EXPECT_EQ(TBildmanager::MemoryBudgetFor(2 * gibibyte), gibibyte / 2);
    EXPECT_EQ(TBildmanager::MemoryBudgetFor(-1), gibibyte / 2) << "unknown memory";
}

TEST_F(StoreOnDataFile, ListCountBeyondTheStoredEntriesStopsAtTheLastOne)
{
    {
        TMemoryDataFile file(&buffer);
        // The count claims two billion entries, but only Bild0 exists.
        file.WriteInteger(QStringLiteral("B"), QStringLiteral("Anzahl"), 2'000'000'000);
        file.WriteBytes(QStringLiteral("B/Bild0"), QStringLiteral("File"), jpeg({8, 8}));
    }
    buffer.seek(0);
    TMemoryDataFile file(&buffer);
    manager.LoadFromDataFile(file, QStringLiteral("B"));
    // The load stops at the last stored entry instead of following the count.
    EXPECT_EQ(manager.Items.size(), 1u);
}

TEST_F(StoreOnDataFile, PastingSharesEqualEntriesAndRestoringCountsNoReference)
{
    const int id = manager.AddFile(pictureFile("a.jpg", {60, 40}));
    {
        TMemoryDataFile file(&buffer);
        // SaveEntry writes the clipboard form, which has no RefIndex; SaveEntryFull writes the
        // form kept for undo.
        manager.SaveEntry(file, QStringLiteral("Clip"), id);
        manager.SaveEntryFull(file, QStringLiteral("Undo"), id);
        EXPECT_EQ(file.ReadInteger(QStringLiteral("Clip"), QStringLiteral("RefIndex"), -5), -5)
            << "clipboard form";
    }
    buffer.seek(0);
    TMemoryDataFile file(&buffer);
    TBildmanager other;
    // Pasting the same entry twice finds the equal entry and adds a reference instead of a copy.
    const int pasted = other.AddFromDataFile(file, QStringLiteral("Clip"));
    EXPECT_EQ(other.AddFromDataFile(file, QStringLiteral("Clip")), pasted);
    EXPECT_EQ(other.Find(pasted)->RefCount, 2);
    // The Undo section holds the same picture, so FindOrAddFromDataFile returns the pasted entry.
    EXPECT_EQ(other.FindOrAddFromDataFile(file, QStringLiteral("Undo")), pasted);
    EXPECT_EQ(other.Find(pasted)->RefCount, 2) << "restoring counts no reference";

    // The entry's only reference is released, so it is removed.
    manager.Release(id);
    // Restoring recreates the entry with a count of 0 and the same bytes as the pasted copy.
    const int restored = manager.FindOrAddFromDataFile(file, QStringLiteral("Undo"));
    EXPECT_EQ(manager.Find(restored)->RefCount, 0);
    EXPECT_EQ(manager.Find(restored)->Data, other.Find(pasted)->Data);
}

} // namespace
