#include "pictures/BildManager.h"
#include "tool/Commands.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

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
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r"), 4);
    for (const char *dpi : {"0", "5000", "x"})
        EXPECT_EQ(run("export", {path("book.pmp"), "-o", path("bad.pdf"), "--dpi", dpi}), 2) << dpi;
    EXPECT_FALSE(QFile::exists(path("bad.pdf")));
}

} // namespace
