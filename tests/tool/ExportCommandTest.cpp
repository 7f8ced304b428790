/*
 * Tests the export command, which writes an album as a PDF. SetUp makes a four-page album with
 * new, and the command runs in-process. The bleed test reads the page boxes with the pdfinfo
 * program.
 */
#include "pictures/BildManager.h"
#include "tool/Commands.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A UsageError becomes exit code 2, as on the command line; any other exception reaches the test.
int run(const char *name, const QStringList &arguments)
{
    for (const ToolCommand &command : toolCommands()) {
        if (QLatin1String(command.name) == QLatin1String(name)) {
            try {
                return command.run(arguments);
            } catch (const UsageError &) {
                return 2;
            }
        }
    }
    ADD_FAILURE() << "no command " << name;
    return -1;
}

class ExportCommandTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(run("new", {"--type", "31", "--pages", "4", "-o", path("book.pmp")}), 0);
    }
    void TearDown() override { TBildmanager::Instance().Clear(); }
    QString path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

TEST_F(ExportCommandTest, WritesAPdfOfEveryPageAndRefusesBadResolutions)
{
    ASSERT_EQ(run("export", {path("book.pmp"), "-o", path("book.pdf"), "--dpi", "150"}), 0);
    QFile pdf(path("book.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    // The space after /Page keeps /Type /Pages out of the count, so 4 means one PDF page per album
    // page.
    EXPECT_EQ(bytes.count("/Type /Page "), 4);
    for (const char *dpi : {"0", "5000", "x"})
        EXPECT_EQ(run("export", {path("book.pmp"), "-o", path("bad.pdf"), "--dpi", dpi}), 2) << dpi;
    EXPECT_FALSE(QFile::exists(path("bad.pdf")));
}

// The bleed widens every page by its millimetres on each side, the crop marks by 7 more.
TEST_F(ExportCommandTest, BleedAndCropMarksWidenThePagesAroundTheirTrim)
{
    ASSERT_EQ(run("export", {path("book.pmp"), "-o", path("shop.pdf"), "--bleed", "3", "--crop-marks"}), 0);
    QProcess info;
    info.start("pdfinfo", {"-box", path("shop.pdf")});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString boxes = QString::fromLatin1(info.readAllStandardOutput());
    // In points, 28.35 is 10 mm (3 mm bleed plus 7 mm marks) and 19.84 is 7 mm. The trim, 420.94 x
    // 595.27 pt, is 148.5 x 210 mm, and the media adds 10 mm on each side.
    EXPECT_TRUE(boxes.contains(QRegularExpression("MediaBox: +0.00 +0.00 +477.64 +651.97"))) << qPrintable(boxes);
    EXPECT_TRUE(boxes.contains(QRegularExpression("TrimBox: +28.35 +28.35 +449.29 +623.62"))) << qPrintable(boxes);
    EXPECT_TRUE(boxes.contains(QRegularExpression("BleedBox: +19.84 +19.84 +457.80 +632.13"))) << qPrintable(boxes);
    // A negative bleed, a bleed of 30 and text are all refused.
    for (const char *bleed : {"-1", "30", "x"})
        EXPECT_EQ(run("export", {path("book.pmp"), "-o", path("bad.pdf"), "--bleed", bleed}), 2) << bleed;
}

} // namespace
