/*
 * Tests the check command, which reports frames that are empty or whose picture would print below
 * a resolution threshold. It also tests how fill reduces a large picture under the reduction
 * limit. Each test saves a one-frame album built directly with TFBDocument and SaveAlbum, then
 * runs the command in-process and compares its exit code and captured standard output. The limit
 * is held both in Settings and in TBildmanager's ReductionLimit field, so a test that writes the
 * setting rereads the field, and TearDown restores both.
 */
#include "document/AlbumFile.h"
#include "document/ZereroduDocument.h"
#include "localization/ZQRegistry.h"
#include "pictures/BildManager.h"
#include "tool/Commands.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Exceptions are not caught, so BadArgumentsAreRefused can expect UsageError directly.
int run(const char *name, const QStringList &arguments)
{
    for (const ToolCommand &command : toolCommands()) {
        if (QLatin1String(command.name) == QLatin1String(name))
            return command.run(arguments);
    }
    ADD_FAILURE() << "no command " << name;
    return -1;
}

class CheckCommandTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Deleting the stored value and rereading it puts the default limit back into the singleton.
    // Otherwise a limit written by FillKeepsPicturesUpToTheLimitOfTheSettings would carry over
    // into later tests.
    void TearDown() override
    {
        TBildmanager::Instance().Clear();
        Settings().DeleteValue(QString(), QLatin1String(TBildmanager::ReductionLimitSetting));
        TBildmanager::Instance().ReductionLimit = TBildmanager::ReductionLimitFromSettings();
    }

    QString path(const QString &name) const { return dir.filePath(name); }
    QString picture(const QString &name, int width, int height) const
    {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
        EXPECT_TRUE(image.save(path(name)));
        return path(name);
    }
    // An album of one 200 x 200 mm page with a 100 x 100 mm frame showing the picture, if any.
    QString album(const QString &name, const QString &pictureFile)
    {
        TFBDocument document;
        document.PageWidth = 200;
        document.PageHeight = 200;
        TFBPage *page = document.Pages.add(std::make_unique<TFBPage>(&document));
        // Piclist.add returns the element as a pointer type that needs this cast to reach the
        // frame's fields.
        auto *frame = static_cast<TFBPictureElement *>(page->Piclist.add(std::make_unique<TFBPictureElement>(page)));
        frame->CenterX = frame->CenterY = 100;
        frame->Width = frame->Height = 100;
        // With an empty name the frame stays empty, which check reports as a finding of its own.
        if (!pictureFile.isEmpty())
            frame->SetPictureFile(pictureFile);
        SaveAlbum(document, path(name));
        return path(name);
    }
    // The command's exit code and what it printed.
    std::pair<int, std::string> check(const QStringList &arguments)
    {
        testing::internal::CaptureStdout();
        const int code = run("check", arguments);
        return {code, testing::internal::GetCapturedStdout()};
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(CheckCommandTest, ListsALowResolutionPictureAndExitsWithOneOnlyWhenItFindsSomething)
{
    // 600 pixels across a 100 mm frame (about 3.94 inches) give 152 ppi. That is below the default
    // 200 and the 300 asked for, but not below 150.
    const QString low = album(QStringLiteral("low.pmp"), picture(QStringLiteral("holiday.jpg"), 600, 600));
    const struct {
        QStringList options;
        int code;
        const char *printed;
    } cases[] = {
        {{}, 1, "page 0, frame 0: holiday.jpg prints at 152 ppi (below 200)\n"},
        {{"--dpi", "150"}, 0, ""},
        {{"--dpi", "300"}, 1, "page 0, frame 0: holiday.jpg prints at 152 ppi (below 300)\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        // Any finding gives exit code 1, and no finding gives 0 with nothing printed.
        EXPECT_EQ(check(QStringList{low} + c.options), std::make_pair(c.code, std::string(c.printed)));
    }

    const QString empty = album(QStringLiteral("empty.pmp"), QString());
    EXPECT_EQ(check({empty}), std::make_pair(1, std::string("page 0, frame 0: the frame is empty\n")));
}

TEST_F(CheckCommandTest, JsonListsTheSameFindingsAsObjects)
{
    const QString low = album(QStringLiteral("low.pmp"), picture(QStringLiteral("holiday.jpg"), 600, 600));
    const auto [code, printed] = check({low, "--json"});
    EXPECT_EQ(code, 1);
    const QJsonArray findings = QJsonDocument::fromJson(QByteArray::fromStdString(printed)).array();
    ASSERT_EQ(findings.size(), 1);
    // Same page, frame, ppi and name as the text line, plus a kind that names the finding.
    EXPECT_EQ(findings.at(0).toObject(), (QJsonObject{{"kind", "low-resolution"},
                                                      {"page", 0},
                                                      {"frame", 0},
                                                      {"ppi", 152},
                                                      {"name", "holiday.jpg"}}));
    // 1000 pixels over 100 mm give about 254 ppi, above the default, so the result is an empty
    // array and exit code 0.
    const QString sharp = album(QStringLiteral("sharp.pmp"), picture(QStringLiteral("sharp.jpg"), 1000, 1000));
    EXPECT_EQ(check({sharp, "--json"}), std::make_pair(0, std::string("[\n]\n")));
}

TEST_F(CheckCommandTest, BadArgumentsAreRefused)
{
    const QString low = album(QStringLiteral("low.pmp"), QString());
    // Refused here: no album, a --dpi of 5, --pages with no value, and two albums.
    for (const QStringList &arguments : {QStringList{}, QStringList{low, "--dpi", "5"}, QStringList{low, "--pages"},
                                         QStringList{low, low}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        EXPECT_THROW(run("check", arguments), UsageError);
    }
}

// A 12 megapixel photo is reduced at the default limit and kept whole at the largest one, and
// the album keeps it so when it is loaded again. Fill turns the landscape photo upright for the
// portrait page.
TEST_F(CheckCommandTest, FillKeepsPicturesUpToTheLimitOfTheSettings)
{
    const QString photo = picture(QStringLiteral("twelve.jpg"), 4000, 3000);
    const QString empty = album(QStringLiteral("empty.pmp"), QString());
    const struct {
        const char *setting;
        QSize kept;
    } cases[] = {{nullptr, {1704, 2272}}, {"50", {3000, 4000}}, {"80", {3000, 4000}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "default");
        if (c.setting)
            Settings().WriteString(QString(), QLatin1String(TBildmanager::ReductionLimitSetting), QLatin1String(c.setting));
        // Writing the setting does not change the field by itself, so the field is reread after
        // each write.
        TBildmanager::Instance().ReductionLimit = TBildmanager::ReductionLimitFromSettings();
        ASSERT_EQ(run("fill", {empty, photo, "-o", path("filled.pmp")}), 0);
        // The second pass loads the album that the first pass saved again, so the kept size must
        // survive a save and reload unchanged.
        for (int load = 0; load < 2; ++load) {
            TFBDocument document;
            LoadAlbum(document, path("filled.pmp"));
            const int id = document.Pages.at(0)->Picture(0)->RefIndex();
            EXPECT_EQ(TBildmanager::Instance().GetBitmap(id).size(), c.kept);
            if (load == 0)
                SaveAlbum(document, path("filled.pmp"));
        }
    }
}
