/*
 * Drives the tool's render command in-process on a four-page book made by the new and fill
 * commands. It checks the width and colours of the written pictures and the file names that --all
 * produces. It also checks that bad arguments or files throw before anything is written. Each test
 * gets a fresh temporary directory, and the shared picture store is emptied after it.
 */
#include "pictures/BildManager.h"
#include "platform/Error.h"
#include "tool/Commands.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Finds the command by name in the tool's table and runs it in this process, returning its exit
// code; an unknown name fails the test and gives -1.
int run(const char *name, const QStringList &arguments)
{
    for (const ToolCommand &command : toolCommands()) {
        if (QLatin1String(command.name) == QLatin1String(name))
            return command.run(arguments);
    }
    ADD_FAILURE() << "no command " << name;
    return -1;
}

// A book of four pages (three spreads) with a red picture in its first frame.
class RenderCommandTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QImage red(300, 200, QImage::Format_RGB32);
        red.fill(Qt::red);
        ASSERT_TRUE(red.save(path("red.jpg")));
        // Type 31 with four pages; fill writes the red picture into the book and saves it over the
        // same file.
        ASSERT_EQ(run("new", {"--type", "31", "--pages", "4", "-o", path("book.pmp")}), 0);
        ASSERT_EQ(run("fill", {path("book.pmp"), path("red.jpg"), "-o", path("book.pmp")}), 0);
    }
    void TearDown() override { TBildmanager::Instance().Clear(); }

    QString path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

TEST_F(RenderCommandTest, OneSpreadIsDrawnAtTheGivenWidthWithItsPictures)
{
    for (const bool thumbnails : {false, true}) {
        SCOPED_TRACE(thumbnails ? "thumbnails" : "pictures");
        QStringList arguments = {path("book.pmp"), "--spread", "0", "--width", "640", "-o", path("s.png")};
        if (thumbnails)
            arguments << "--thumbnails";
        ASSERT_EQ(run("render", arguments), 0);
        const QImage picture(path("s.png"));
        ASSERT_EQ(picture.width(), 640);
        EXPECT_FALSE(picture.hasAlphaChannel()) << "the shadows' alpha stays inside the program";
        // Spread 0 of a book is the first page alone, on the right, its first frame near the top.
        const QRgb inFrame = picture.pixel(picture.width() * 3 / 4, picture.height() / 4);
        // JPEG and scaling shift the colour, so red is tested with margins rather than exact
        // values.
        EXPECT_GT(qRed(inFrame), 200);
        EXPECT_LT(qGreen(inFrame), 60);
    }
}

TEST_F(RenderCommandTest, AllWritesOnePictureForEverySpread)
{
    // Four pages make spreads 0 to 2, written into the out directory with three-digit numbers.
    ASSERT_EQ(run("render", {path("book.pmp"), "--all", "--width", "200", "-o", path("out")}), 0);
    const QStringList names = QDir(path("out")).entryList(QDir::Files);
    EXPECT_EQ(names, QStringList({"spread-000.png", "spread-001.png", "spread-002.png"}));
    for (const QString &name : names) {
        const QImage picture(QDir(path("out")).filePath(name));
        EXPECT_EQ(picture.width(), 200) << qPrintable(name);
        EXPECT_FALSE(picture.hasAlphaChannel()) << qPrintable(name);
    }
}

TEST_F(RenderCommandTest, BadSpreadsAndAlbumsAreRefusedWithoutWritingAnything)
{
    QFile noAlbum(path("noalbum.pmp"));
    ASSERT_TRUE(noAlbum.open(QIODevice::WriteOnly));
    // 4000 bytes that are no album.
    noAlbum.write(QByteArray(4000, '\x7f'));
    noAlbum.close();
    // Spread 3 is one past the last; then come a negative spread, neither --spread nor --all, both
    // at once, a zero width, a missing file and a non-album.
    const QStringList cases[] = {
        {path("book.pmp"), "--spread", "3", "-o", path("x.png")},
        {path("book.pmp"), "--spread", "-1", "-o", path("x.png")},
        {path("book.pmp"), "-o", path("x.png")},
        {path("book.pmp"), "--spread", "0", "--all", "-o", path("x.png")},
        {path("book.pmp"), "--spread", "0", "--width", "0", "-o", path("x.png")},
        {path("missing.pmp"), "--spread", "0", "-o", path("x.png")},
        {path("noalbum.pmp"), "--spread", "0", "-o", path("x.png")},
    };
    for (const QStringList &arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        bool refused = false;
        try {
            // Only a thrown UsageError or EError counts as refusal; the return value is ignored.
            run("render", arguments);
        } catch (const UsageError &) {
            refused = true;
        } catch (const EError &) {
            refused = true;
        }
        EXPECT_TRUE(refused);
        EXPECT_FALSE(QFile::exists(path("x.png")));
    }
}

} // namespace
