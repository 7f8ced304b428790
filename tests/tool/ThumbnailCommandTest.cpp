/*
 * Runs the tool's new, fill and thumbnail commands in-process over several album types. It checks
 * the thumbnail's size, that it has no alpha, and the colour at a fixed point in its right half. A
 * second test loads single spreads with LoadAlbumForSpread and compares the store entries that
 * received bytes with the frames shown on that spread's pages. The picture store is a shared
 * singleton, so it is cleared before each load and after every test.
 */
#include "document/AlbumFile.h"
#include "document/AlbumPreview.h"
#include "document/ZereroduDocument.h"
#include "pictures/BildManager.h"
#include "tool/Commands.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QTemporaryDir>

namespace {

// Runs a named tool command in this process and returns its exit code; an unknown name fails the
// test and gives -1.
int run(const char *name, const QStringList &arguments)
{
    for (const ToolCommand &command : toolCommands()) {
        if (QLatin1String(command.name) == QLatin1String(name))
            return command.run(arguments);
    }
    ADD_FAILURE() << "no command " << name;
    return -1;
}

struct ThumbnailCase {
    const char *name;
    QStringList newArguments; // of "new"
    bool fill;                // pictures into the frames from the first one on
    QSize size;               // of the thumbnail at --size 256
    bool redInTheMiddle;      // the first spread shows a picture at the centre of its first page
};

class ThumbnailCommandTest : public testing::TestWithParam<ThumbnailCase>
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override { TBildmanager::Instance().Clear(); }
    QString path(const QString &name) const { return dir.filePath(name); }
    // Writes a 300 x 200 picture of one colour into the temporary directory and returns its path;
    // Qt picks the format from the file name's suffix.
    QString picture(const QString &name, QColor colour) const
    {
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(colour);
        image.save(path(name));
        return path(name);
    }

    QTemporaryDir dir;
};

} // namespace

TEST_P(ThumbnailCommandTest, DrawsTheFirstSpreadWithinTheSize)
{
    const ThumbnailCase &c = GetParam();
    ASSERT_EQ(run("new", c.newArguments + QStringList{"-o", path("album.pmp")}), 0);
    if (c.fill) {
        QStringList files{path("album.pmp")};
        // Six pictures, p0 red and the rest blue, so red belongs to the first frame.
        for (int i = 0; i < 6; ++i)
            files << picture(QStringLiteral("p%1.jpg").arg(i), i == 0 ? Qt::red : Qt::blue);
        ASSERT_EQ(run("fill", files + QStringList{"-o", path("album.pmp")}), 0);
    }
    // Empties the store so the thumbnail command has to read the pictures from the file alone.
    TBildmanager::Instance().Clear();
    ASSERT_EQ(run("thumbnail", {path("album.pmp"), path("thumb.png"), "--size", "256"}), 0);
    const QImage thumbnail(path("thumb.png"));
    EXPECT_EQ(thumbnail.size(), c.size);
    EXPECT_FALSE(thumbnail.hasAlphaChannel());
    // Three quarters across and half down falls on the first page, the right half of the first
    // spread.
    const QRgb middle = thumbnail.pixel(thumbnail.width() * 3 / 4, thumbnail.height() / 2);
    if (c.redInTheMiddle) {
        EXPECT_GT(qRed(middle), 200);
        EXPECT_LT(qBlue(middle), 60);
    } else {
        // Saturation 0 means grey, white or black.
        EXPECT_EQ(QColor(middle).saturation(), 0) << "nothing but page and backdrop";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Albums, ThumbnailCommandTest,
    testing::Values(
        // A5 book: the first spread is the right page alone, beside an empty left half.
        ThumbnailCase{"book", {"--type", "31", "--pages", "6"}, true, QSize(256, 199), true},
        ThumbnailCase{"book whose first page is empty",
                      {"--type", "31", "--pages", "6"},
                      false,
                      QSize(256, 199),
                      false},
        // A portrait wall calendar: its height is the limit.
        ThumbnailCase{"calendar", {"--type", "61", "--year", "2027"}, false, QSize(194, 250), false}),
    [](const testing::TestParamInfo<ThumbnailCase> &info) {
        // "book whose first page is empty" becomes "book_whose_first_page_is_empty".
        return std::string(
            QString::fromLatin1(info.param.name).replace(QLatin1Char(' '), QLatin1Char('_')).toLatin1());
    });

// Of an album's pictures only those of the spread are read: the others keep no bytes to decode.
TEST(AlbumPreviewTest, ReadsOnlyThePicturesOfTheSpread)
{
    QTemporaryDir dir;
    ASSERT_EQ(run("new", {"--type", "31", "--pages", "6", "-o", dir.filePath("album.pmp")}), 0);
    QStringList files{dir.filePath("album.pmp")};
    for (int i = 0; i < 8; ++i) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 40, 255, 255));
        image.save(dir.filePath(QStringLiteral("p%1.png").arg(i)));
        files << dir.filePath(QStringLiteral("p%1.png").arg(i));
    }
    ASSERT_EQ(run("fill", files + QStringList{"-o", dir.filePath("album.pmp")}), 0);
    TBildmanager::Instance().Clear();

    for (const int spread : {0, 1}) {
        SCOPED_TRACE(spread);
        TFBDocument document;
        // Each spread loads into a fresh document, and the store is not cleared between the two
        // loads.
        LoadAlbumForSpread(document, dir.filePath("album.pmp"), spread);
        int withData = 0;
        for (const auto &item : TBildmanager::Instance().Items)
            withData += item->Data.isEmpty() ? 0 : 1;
        int shown = 0;
        for (const TFBPage *page : {document.LeftPage(spread), document.RightPage(spread)}) {
            if (!page)
                continue;
            for (const TFBElement *frame : page->Piclist)
                shown += static_cast<const TFBPictureElement *>(frame)->HasPicture() ? 1 : 0;
        }
        EXPECT_GT(shown, 0);
        EXPECT_EQ(withData, shown);
        // All eight entries stay in the store; only their bytes are left unread.
        EXPECT_EQ(TBildmanager::Instance().Items.size(), 8u);
    }
}
