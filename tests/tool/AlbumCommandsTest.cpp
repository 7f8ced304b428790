/*
 * Tests the album-editing commands by calling them in-process through the table that toolCommands
 * returns. Each command writes its result to an album file in a temporary folder. Each test builds
 * an album with new, changes it with fill or layout, then loads the written file with LoadAlbum
 * and checks its pages and frames and the picture sizes that TBildmanager holds. Pictures are
 * saved as real image files first, and printed summaries and error lines are captured from
 * standard output and error. The TBildmanager instance is shared by every test, so TearDown clears
 * it.
 */
#include "../pictures/TestPictures.h"

#include "document/AlbumFile.h"
#include "document/ZereroduDocument.h"
#include "pictures/BildManager.h"
#include "platform/Error.h"
#include "tool/Commands.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Finds the command by name and returns its exit code. A UsageError or EError the command throws
// is not caught here and reaches the caller, which BadArgumentsWriteNoOutput relies on.
int run(const char *name, const QStringList &arguments)
{
    for (const ToolCommand &command : toolCommands()) {
        if (QLatin1String(command.name) == QLatin1String(name))
            return command.run(arguments);
    }
    ADD_FAILURE() << "no command " << name;
    return -1;
}

class AlbumCommandsTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Without this, pictures registered by one test would still be found through Instance() in the
    // next.
    void TearDown() override { TBildmanager::Instance().Clear(); }

    QString path(const QString &name) const { return dir.filePath(name); }
    // Writes an image of one colour; QImage::save picks the format from the extension, so the same
    // helper makes JPEG and PNG files.
    QString picture(const QString &name, int width, int height, QRgb color) const
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(color);
        EXPECT_TRUE(image.save(path(name)));
        return path(name);
    }
    // Reads the size TBildmanager keeps for the frame's picture, which can differ from the file's
    // own size once it is turned. An empty QSize means nothing is registered under the frame's
    // RefIndex.
    QSize pictureSize(const TFBPictureElement &frame) const
    {
        const TBildManagerListItem *item = TBildmanager::Instance().Find(frame.RefIndex());
        return item ? QSize(item->PicWidth, item->PicHeight) : QSize();
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(AlbumCommandsTest, NewAndFillPutEveryPictureWhereADropWould)
{
    const QStringList files = {picture("wide.jpg", 300, 200, qRgb(200, 0, 0)),
                               picture("tall.png", 200, 300, qRgb(0, 200, 0)),
                               picture("square.jpg", 250, 250, qRgb(0, 0, 200))};
    // The assertions below treat this as two frames, one per page, for three pictures, hence the
    // summary telling of one picture left over.
    ASSERT_EQ(run("new", {"--type", "21", "--pages", "2", "-o", path("singles.pmp")}), 0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(run("fill", QStringList{path("singles.pmp")} + files + QStringList{"-o", path("filled.pmp")}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "placed 2 of 3 pictures in frames; the album has no frame left for the other 1\n");

    TFBDocument document;
    LoadAlbum(document, path("filled.pmp"));
    ASSERT_EQ(document.Pages.count(), 2) << "two frames: the third picture finds none";
    const TFBPictureElement &first = *document.Pages.at(0)->Picture(0);
    const TFBPictureElement &second = *document.Pages.at(1)->Picture(0);
    EXPECT_EQ(document.Pages.at(0)->Seitenausrichtung, 1) << "a wide picture makes a landscape print";
    EXPECT_EQ(document.Pages.at(1)->Seitenausrichtung, 0) << "a tall picture a portrait one";
    // The 300 x 200 picture is stored as 200 x 300, its sides swapped, while the 200 x 300 one
    // keeps its size.
    EXPECT_EQ(pictureSize(first), QSize(200, 300)) << "turned a quarter on the landscape page";
    EXPECT_EQ(pictureSize(second), QSize(200, 300));
}

TEST_F(AlbumCommandsTest, FillStartsAtTheGivenFrameAndGoesOnToTheNextPages)
{
    // Pages and frames count from zero. Starting at page 1, frame 1, the three pictures fill that
    // frame and both frames of page 2, so page 1 frame 0 and page 3 stay empty.
    ASSERT_EQ(run("new", {"--type", "31", "--pages", "4", "-o", path("book.pmp")}), 0);
    const QStringList files = {picture("a.jpg", 60, 40, qRgb(1, 2, 3)), picture("b.jpg", 60, 40, qRgb(4, 5, 6)),
                               picture("c.jpg", 60, 40, qRgb(7, 8, 9))};
    ASSERT_EQ(run("fill", QStringList{path("book.pmp")} + files +
                              QStringList{"--page", "1", "--frame", "1", "-o", path("filled.pmp")}),
              0);
    TFBDocument document;
    LoadAlbum(document, path("filled.pmp"));
    EXPECT_FALSE(document.Pages.at(1)->Picture(0)->HasPicture());
    EXPECT_TRUE(document.Pages.at(1)->Picture(1)->HasPicture());
    EXPECT_TRUE(document.Pages.at(2)->Picture(0)->HasPicture());
    EXPECT_TRUE(document.Pages.at(2)->Picture(1)->HasPicture());
    EXPECT_FALSE(document.Pages.at(3)->Picture(0)->HasPicture());
}

// Pictures that do not load, or that are cut short and would show only what their decoder made
// up, stay out; the others go in, and the exit code tells of the damage.
TEST_F(AlbumCommandsTest, FillPlacesTheGoodPicturesAndNamesEachBadOneWithWhatItsDecoderFound)
{
    ASSERT_EQ(run("new", {"--type", "31", "--pages", "4", "-o", path("book.pmp")}), 0);
    // The cut files keep the first two thirds of a valid JPEG and GIF, so the header is sound but
    // the data ends early.
    const QByteArray jpeg = TestPictures::jpeg({300, 200});
    const QByteArray gif = TestPictures::gif({64, 64});
    const std::pair<const char *, QByteArray> bad[] = {
        {"garbage.jpg", QByteArray("no picture at all")},
        {"cut.jpg", jpeg.left(jpeg.size() * 2 / 3)},
        {"cut.gif", gif.left(gif.size() * 2 / 3)},
    };
    QStringList files = {picture("first.jpg", 60, 40, qRgb(200, 0, 0))};
    // The bad files sit between the two good ones, and the error lines are later matched to them
    // by index.
    for (const auto &[name, bytes] : bad) {
        QFile file(path(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        files << file.fileName();
    }
    files << picture("last.png", 50, 70, qRgb(0, 0, 200));

    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // Exit code 1 reports that some pictures failed while the rest were still placed and saved.
    EXPECT_EQ(run("fill", QStringList{path("book.pmp")} + files + QStringList{"-o", path("filled.pmp")}), 1);
    // SkipEmptyParts drops the empty piece after the last newline, leaving one line per bad file.
    const QStringList errors = QString::fromStdString(testing::internal::GetCapturedStderr()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "placed 2 of 5 pictures in frames; 3 did not load\n");
    ASSERT_EQ(errors.size(), 3) << qPrintable(errors.join('\n'));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(errors[i].contains(path(QLatin1String(bad[i].first)))) << qPrintable(errors[i]);
        // The decoder's own words follow the sentence that names the file.
        EXPECT_GT(errors[i].section(QStringLiteral(". "), 1).size(), 5) << qPrintable(errors[i]);
    }

    TFBDocument document;
    LoadAlbum(document, path("filled.pmp"));
    QList<QSize> placed;
    for (const auto &page : document.Pages)
        for (int k = 0; k < page->Piclist.count(); ++k)
            if (page->Picture(k)->HasPicture())
                placed << pictureSize(*page->Picture(k));
    // Only the two good pictures, in input order and at their own sizes, so no bad file took a
    // frame.
    EXPECT_EQ(placed, QList<QSize>({QSize(60, 40), QSize(50, 70)}));
}

TEST_F(AlbumCommandsTest, BadArgumentsWriteNoOutput)
{
    ASSERT_EQ(run("new", {"--type", "31", "--pages", "2", "-o", path("book.pmp")}), 0);
    QFile notAnAlbum(path("note.pmp"));
    notAnAlbum.open(QIODevice::WriteOnly);
    notAnAlbum.write("just some text, no album");
    notAnAlbum.close();
    const QString out = path("out.pmp");
    const QString pic = picture("p.jpg", 10, 10, qRgb(9, 9, 9));
    struct Case {
        const char *command;
        QStringList arguments;
    };
    // Each case must be refused, from an unknown type and a page count that is not a number to a
    // page or frame the album lacks and a file that is not an album.
    const Case cases[] = {
        {"new", {"--type", "999", "-o", out}},
        {"new", {"--type", "31", "--pages", "many", "-o", out}},
        {"new", {"--type", "31"}},
        {"layout", {path("book.pmp"), "--page", "1", "--layout", "NoSuchLayout", "-o", out}},
        {"layout", {path("book.pmp"), "--page", "7", "--layout", "Tradition2", "-o", out}},
        {"fill", {path("book.pmp"), path("missing.jpg"), "-o", out}},
        {"fill", {path("note.pmp"), pic, "-o", out}},
        {"fill", {path("book.pmp"), pic, "--page", "0", "--frame", "3", "-o", out}},
        {"fill", {path("book.pmp"), pic, "--colour", "red", "-o", out}},
    };
    // out is shared by all cases, so it is checked after each one. An exception of any other type
    // ends the test.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        bool refused = false;
        try {
            run(c.command, c.arguments);
        } catch (const UsageError &) {
            refused = true;
        } catch (const EError &) {
            refused = true;
        }
        EXPECT_TRUE(refused);
        EXPECT_FALSE(QFile::exists(out));
    }
}

TEST_F(AlbumCommandsTest, LayoutRearrangesThePage)
{
    ASSERT_EQ(run("new", {"--type", "31", "--pages", "3", "-o", path("book.pmp")}), 0);
    // Only page 2 takes the new layout and gets four frames, while page 1 keeps its two.
    ASSERT_EQ(run("layout", {path("book.pmp"), "--page", "2", "--layout", "horizon5", "-o", path("out.pmp")}), 0);
    TFBDocument document;
    LoadAlbum(document, path("out.pmp"));
    EXPECT_EQ(document.Pages.at(2)->Piclist.count(), 4);
    EXPECT_EQ(document.Pages.at(1)->Piclist.count(), 2);
}

TEST_F(AlbumCommandsTest, FillAutoLaysOutTheEmptyPagesForThePictures)
{
    QStringList files;
    // Alternates 300 x 200 and 200 x 300 pictures, and the red channel differs so that no two
    // files are the same.
    for (int i = 0; i < 5; ++i)
        files.append(picture(QStringLiteral("p%1.jpg").arg(i), i % 2 ? 200 : 300, i % 2 ? 300 : 200, qRgb(50 * i, 0, 0)));
    ASSERT_EQ(run("new", {"--type", "31", "--pages", "4", "-o", path("book.pmp")}), 0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(run("fill", QStringList{"--auto", path("book.pmp")} + files + QStringList{"-o", path("filled.pmp")}), 0);
    const std::string said = testing::internal::GetCapturedStdout();
    // rfind starting at position 0 can only match at the start, so this checks just the opening of
    // the summary.
    EXPECT_EQ(said.rfind("placed 5 picture(s) in the order they were taken; added ", 0), 0u) << said;

    TFBDocument document;
    LoadAlbum(document, path("filled.pmp"));
    int filled = 0;
    // Whatever pages --auto laid out, all five pictures must sit in frames.
    for (const TFBPage *page : document.Pages) {
        for (int i = 0; i < page->Piclist.count(); ++i)
            filled += page->Picture(i)->HasPicture() ? 1 : 0;
    }
    EXPECT_EQ(filled, 5);
}
