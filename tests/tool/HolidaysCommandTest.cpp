/*
 * Tests the holidays command, which adds to a calendar album either a country's public holidays or
 * the entries imported from a calendar file. SetUp makes the calendar with new for one year.
 * listed runs --list to read back what a written album holds. Commands run in-process, and their
 * summaries are taken from captured standard output.
 */
#include "document/AlbumFile.h"
#include "document/ZereroduDocument.h"
#include "pictures/BildManager.h"
#include "platform/Error.h"
#include "tool/Commands.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

int run(const char *name, const QStringList &arguments)
{
    for (const ToolCommand &command : toolCommands()) {
        if (QLatin1String(command.name) == QLatin1String(name))
            return command.run(arguments);
    }
    ADD_FAILURE() << "no command " << name;
    return -1;
}

class HolidaysCommandTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(run("new", {"--type", "61", "--year", "2027", "-o", path("kalender.pmp")}), 0);
    }
    void TearDown() override { TBildmanager::Instance().Clear(); }
    QString path(const QString &name) const { return dir.filePath(name); }
    // --list only prints, so no -o is given, and it must exit with 0.
    std::string listed(const QString &album)
    {
        testing::internal::CaptureStdout();
        EXPECT_EQ(run("holidays", {album, "--list"}), 0);
        return testing::internal::GetCapturedStdout();
    }

    QTemporaryDir dir;
};

TEST_F(HolidaysCommandTest, ImportTakesBirthdaysAndHolidaysAsTheFileSaysAndListsThem)
{
    testing::internal::CaptureStdout();
    // Read as the file says, the import adds 1 holiday and 2 birthdays and skips 1 appointment.
    // With --as holidays it adds 3 holidays and skips none.
    ASSERT_EQ(run("holidays", {path("kalender.pmp"), "--import", DZ_SOURCE_DIR "/tests/calendar/data/kalender-export.ics", "-o",
                               path("mit.pmp")}),
              0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "added 1 holiday(s) and 2 birthday(s); skipped 1 appointment(s)\n");
    EXPECT_EQ(listed(path("mit.pmp")), "holiday 2027-10-03 Tag der Deutschen Einheit\n"
                                       "birthday 2027-02-28 王芳的生日 🎂\n"
                                       "birthday 2027-03-14 Дмитрий Иванов\n");

    testing::internal::CaptureStdout();
    ASSERT_EQ(run("holidays", {path("kalender.pmp"), "--import", DZ_SOURCE_DIR "/tests/calendar/data/kalender-export.ics", "--as",
                               "holidays", "-o", path("alle.pmp")}),
              0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "added 3 holiday(s) and 0 birthday(s); skipped 0 appointment(s)\n");
}

TEST_F(HolidaysCommandTest, PublicHolidaysOfTheCalendarsYearOrTheYearGiven)
{
    testing::internal::CaptureStdout();
    // The region code is accepted in lower case. Without --year the calendar's own year is used,
    // and since us.pmp is made from by.pmp, its list holds the holidays of both runs.
    ASSERT_EQ(run("holidays", {path("kalender.pmp"), "--country", "de-by", "-o", path("by.pmp")}), 0);
    ASSERT_EQ(run("holidays", {path("by.pmp"), "--country", "US", "--year", "2028", "-o", path("us.pmp")}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "added 13 holiday(s)\nadded 11 holiday(s)\n");
    const std::string days = listed(path("us.pmp"));
    EXPECT_NE(days.find("holiday 2027-05-27 Fronleichnam\n"), std::string::npos) << days;
    EXPECT_NE(days.find("holiday 2028-11-23 Thanksgiving Day\n"), std::string::npos) << days;
}

TEST_F(HolidaysCommandTest, BadArgumentsAreRefusedAndWriteNothing)
{
    // Refused here: an unsupported country, an unknown --as value, no source of holidays at all,
    // and no -o.
    const QList<QStringList> bad = {
        {path("kalender.pmp"), "--country", "FR", "-o", path("x.pmp")},
        {path("kalender.pmp"), "--import", DZ_SOURCE_DIR "/tests/calendar/data/kalender-export.ics", "--as", "ferien", "-o", path("x.pmp")},
        {path("kalender.pmp"), "-o", path("x.pmp")},
        {path("kalender.pmp"), "--country", "DE"},
    };
    for (const QStringList &arguments : bad) {
        EXPECT_THROW(run("holidays", arguments), UsageError) << arguments.join(' ').toStdString();
        EXPECT_FALSE(QFile::exists(path("x.pmp")));
    }
    // Importing /dev/zero fails with EError rather than UsageError, and still writes nothing.
    EXPECT_THROW(run("holidays", {path("kalender.pmp"), "--import", "/dev/zero", "-o", path("x.pmp")}), EError);
    EXPECT_FALSE(QFile::exists(path("x.pmp")));
}

} // namespace
