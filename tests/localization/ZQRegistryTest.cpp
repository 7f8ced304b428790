/*
 * Tests the settings store and the helpers around it against the temporary XDG folders. Settings()
 * names an INI file under XDG_CONFIG_HOME, where floats are stored with a decimal comma, binary
 * values come back only into a buffer large enough, and a write that cannot be stored throws
 * ERegistryError. Further tests cover program registration, version words cut to their low eight
 * bits, and the per-user data folder into which an older copy from the program folder is moved.
 * Window placements are saved under a name and restored onto a given list of screens. Every test
 * writes to the one file Settings() names, mostly in the section kept in kSection, so values
 * persist from test to test.
 */
#include "localization/ZQRegistry.h"

#include "localization/FileInfo.h"
#include "platform/BuildVersion.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString kSection = QStringLiteral("Test");

// Reads the raw stored text with QSettings in INI format from the same file, so a test sees how a
// value was written rather than how Settings converts it back; the key is "section/key".
QString storedText(const QString &key)
{
    QSettings file(Settings().fileName(), QSettings::IniFormat);
    return file.value(key).toString();
}

TEST(Settings, LivesInTheXdgConfigFolderOfTheTest)
{
    // XDG_CONFIG_HOME is set before main() by the test program's own folder setup, so the settings
    // file must lie beneath it.
    const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    ASSERT_FALSE(config.isEmpty());
    EXPECT_EQ(Settings().fileName(), config + QStringLiteral("/Brevoni/Brevoni DazivEvud.ini"));
}

TEST(Settings, FloatsKeepADecimalCommaOnEveryLocale)
{
    for (const QLocale &locale :
         {QLocale(QLocale::German), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        // The locale changes before each write, showing that neither the German comma nor the US
        // point reaches the stored text.
        QLocale::setDefault(locale);
        Settings().WriteFloat(kSection, QStringLiteral("Shift"), -1.2);
        EXPECT_EQ(storedText(kSection + QStringLiteral("/Shift")), QStringLiteral("-1,2"));
        EXPECT_DOUBLE_EQ(Settings().ReadFloat(kSection, QStringLiteral("Shift"), 7), -1.2);
    }
    // Resets the default locale so later tests do not run under the last one chosen.
    QLocale::setDefault(QLocale::c());
}

TEST(Settings, NumbersThatDoNotParseReadAsTheDefault)
{
    struct Case {
        const char *text;
        bool integerParses;
        bool floatParses;
    };
    // A float parses only with a comma: "2,5" is a float but no integer, "2.5" is neither, and
    // trailing text ("5x") or an empty value falls back to the default.
    const Case cases[] = {
        {"5", true, true},     {"-12", true, true},  {"2,5", false, true}, {"2.5", false, false},
        {"abc", false, false}, {"5x", false, false}, {"", false, false},
    };
    for (const Case &c : cases) {
        Settings().WriteString(kSection, QStringLiteral("Number"), QString::fromLatin1(c.text));
        const int integer = Settings().ReadInteger(kSection, QStringLiteral("Number"), -99);
        const double number = Settings().ReadFloat(kSection, QStringLiteral("Number"), -99);
        // No case stores -99, so a result other than -99 means the text parsed.
        EXPECT_EQ(integer != -99, c.integerParses) << c.text;
        EXPECT_EQ(number != -99, c.floatParses) << c.text;
    }
    Settings().WriteInteger(kSection, QStringLiteral("Number"), 5);
    EXPECT_EQ(storedText(kSection + QStringLiteral("/Number")), QStringLiteral("5"));
    EXPECT_EQ(Settings().ReadInteger(kSection, QStringLiteral("Missing"), 3), 3);
    EXPECT_EQ(Settings().ReadString(kSection, QStringLiteral("Missing"), QStringLiteral("xyxy")),
              QStringLiteral("xyxy"));
}

TEST(Settings, SubSectionsAndTheRootAreSeparate)
{
    // Backslashes separate nested section names; this section and the root both get a key of the
    // same name to show that the two do not collide.
    const QString printer = QStringLiteral("Druckeinstellung\\Fotobuch\\Epson XP-900");
    Settings().WriteFloat(printer, QStringLiteral("RandlosverschiebungY"), 0.75);
    Settings().WriteString(QString(), QStringLiteral("RandlosverschiebungY"), QStringLiteral("root"));
    EXPECT_DOUBLE_EQ(Settings().ReadFloat(printer, QStringLiteral("RandlosverschiebungY"), -1.2), 0.75);
    // A sibling section that was never written falls back to the default.
    EXPECT_DOUBLE_EQ(Settings().ReadFloat(QStringLiteral("Druckeinstellung\\Fotobuch\\Other"),
                                          QStringLiteral("RandlosverschiebungY"), -1.2),
                     -1.2);
    EXPECT_EQ(Settings().ReadString(QString(), QStringLiteral("RandlosverschiebungY"), QString()),
              QStringLiteral("root"));
}

TEST(Settings, BinaryValuesRoundTripAndRefuseWhatDoesNotFit)
{
    // The explicit length keeps the leading zero byte and everything after it; a plain C string
    // would stop at the first zero.
    const QByteArray mode("\x00\x01\xFF\x7F\x80 device mode", 18);
    // GetDataSize reports the stored byte count, and ReadBinaryData returns how many bytes it
    // copied.
    Settings().WriteBinaryData(kSection, QStringLiteral("DeviceMode"), mode.constData(), int(mode.size()));
    EXPECT_EQ(Settings().GetDataSize(kSection, QStringLiteral("DeviceMode")), mode.size());

    QByteArray buffer(64, '\0');
    EXPECT_EQ(
        Settings().ReadBinaryData(kSection, QStringLiteral("DeviceMode"), buffer.data(), int(buffer.size())),
        mode.size());
    EXPECT_EQ(buffer.left(mode.size()), mode);

    char small[4] = {1, 2, 3, 4};
    // A buffer too small for the value throws, and the buffer's first byte is checked to be
    // unchanged.
    EXPECT_THROW(Settings().ReadBinaryData(kSection, QStringLiteral("DeviceMode"), small, 4), ERegistryError);
    EXPECT_EQ(small[0], 1);

    Settings().WriteString(kSection, QStringLiteral("Drucker"), QStringLiteral("Epson"));
    // A value written as a string is not binary data and throws too.
    EXPECT_THROW(Settings().ReadBinaryData(kSection, QStringLiteral("Drucker"), buffer.data(), 64),
                 ERegistryError);

    // A missing value has size -1 and reads as 0 bytes without throwing.
    EXPECT_EQ(Settings().GetDataSize(kSection, QStringLiteral("Nothing")), -1);
    EXPECT_EQ(Settings().ReadBinaryData(kSection, QStringLiteral("Nothing"), buffer.data(), 64), 0);
}

TEST(Settings, AWriteThatCannotBeStoredIsAnError)
{
    // The folder lies under the system temporary folder and is removed first, so a leftover from
    // before does not change the outcome.
    const QString blocked = QDir::temp().filePath(QStringLiteral("dz-settings-blocked"));
    QDir(blocked).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/not-a-folder.ini")));
    // The settings file's path is taken by a folder, so nothing can be written there.
    TZQRegIniFile store(blocked + QStringLiteral("/not-a-folder.ini"));
    EXPECT_THROW(store.WriteInteger(QString(), QStringLiteral("Sprache"), 1), ERegistryError);
    // Removes the folder again, since it lies outside the test's own temporary folder.
    QDir(blocked).removeRecursively();
}

TEST(Registration, WritesInstallFolderAndVersion)
{
    RegisterProgram();
    // The install folder is the folder of the running executable, with a trailing slash.
    EXPECT_EQ(Settings().ReadString(QString(), QStringLiteral("InstallDir"), QString()),
              QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    // The version text pads minor to two digits and release and build to four, so 1, 0, 4, 142
    // gives "1.00.0004.0142".
    EXPECT_EQ(Settings().ReadString(QString(), QStringLiteral("Version"), QString()),
              QString::asprintf("%d.%.2d.%.4d.%.4d", DZ_VERSION_MAJOR, DZ_VERSION_MINOR, DZ_VERSION_RELEASE,
                                DZ_VERSION_BUILD));
}

TEST(FileVersion, KeepsTheLowEightBitsOfEachPart)
{
    // Each word holds two parts, the high half first: "1u << 16 | 0" gives 1 and 0, and "4u << 16
    // | 142" gives 4 and 142.
    EXPECT_EQ(TProjVersion::fromWords(1u << 16 | 0, 4u << 16 | 142).text(), QStringLiteral("1.00.0004.0142"));
    // Parts over 255 keep their low byte: 0x0101 gives 1, 0x01FF gives 255, 0x0200 gives 0, and
    // 300 gives 300 - 256 = 44.
    const TProjVersion big = TProjVersion::fromWords(0x0101u << 16 | 0x01FF, 0x0200u << 16 | 300);
    EXPECT_EQ(big.vv, 1);
    EXPECT_EQ(big.rr, 255);
    EXPECT_EQ(big.mm, 0);
    EXPECT_EQ(big.pp, 44);
}

TEST(FileVersion, OnlyTheProgramItselfHasOne)
{
    // The test executable carries the build's version numbers, which ProgramFileInfo must read
    // back.
    EXPECT_TRUE(ProgramFileInfo().Success());
    EXPECT_EQ(ProgramFileInfo().FileVersion().vv, DZ_VERSION_MAJOR);
    EXPECT_EQ(ProgramFileInfo().FileVersion().pp, DZ_VERSION_BUILD);

    // DZ_SOURCE_DIR points at the source tree; a plain text file has no version, so Success() is
    // false and every part reads 0.
    const TFileInfo other(QStringLiteral(DZ_SOURCE_DIR "/CMakeLists.txt"));
    EXPECT_FALSE(other.Success());
    EXPECT_EQ(other.FileVersion().text(), QStringLiteral("0.00.0000.0000"));
}

class DataFileMove : public testing::Test
{
protected:
    // Removes both possible copies, so a failed test leaves nothing behind for the next one.
    void TearDown() override
    {
        QFile::remove(inProgramFolder());
        QFile::remove(DataFolder() + name);
    }
    QString inProgramFolder() const
    {
        return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    }
    static void write(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // The process id in the name keeps two runs of the tests from using the same file.
    const QString name = QStringLiteral("dz-test-custcolo-%1.dat").arg(QCoreApplication::applicationPid());
};

TEST_F(DataFileMove, DataFolderIsPerUserAndEndsInASlash)
{
    // DataFolder lies under XDG_DATA_HOME and ends with a slash, so a file name can be appended
    // directly; the folder exists after the call.
    EXPECT_EQ(DataFolder(), QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) +
                                QStringLiteral("/Brevoni/Brevoni DazivEvud/"));
    EXPECT_TRUE(QDir(DataFolder()).exists());
}

TEST_F(DataFileMove, AnOldCopyInTheProgramFolderMovesOver)
{
    // Only the program folder has the file, so DataFile moves it: the data folder's copy holds the
    // old content and the program folder's copy is gone.
    write(inProgramFolder(), "old colours");
    const QString path = DataFile(name);
    EXPECT_EQ(path, DataFolder() + name);
    EXPECT_EQ(read(path), QByteArray("old colours"));
    EXPECT_FALSE(QFile::exists(inProgramFolder()));
}

TEST_F(DataFileMove, WithCopiesInBothPlacesNothingMoves)
{
    // With a copy in both places, DataFile returns the data folder's copy and the old one stays
    // where it is.
    write(inProgramFolder(), "old colours");
    write(DataFolder() + name, "current colours");
    EXPECT_EQ(read(DataFile(name)), QByteArray("current colours"));
    EXPECT_EQ(read(inProgramFolder()), QByteArray("old colours"));
}

TEST(WindowPlacement, RestoresOntoTheScreen)
{
    struct Case {
        QRect stored;
        QRect restored;
    };
    // A single 1024 x 768 screen at the origin.
    const QList<QRect> screen{QRect(0, 0, 1024, 768)};
    // A window past the right edge slides left to 1024 - 800 = 224; one larger than the screen is
    // cut to it; one at negative coordinates moves to 0,0; one fully on the screen stays.
    const Case cases[] = {
        {{900, 100, 800, 600}, {224, 100, 800, 600}},
        {{10, 20, 1280, 1000}, {0, 0, 1024, 768}},
        {{-50, -30, 400, 300}, {0, 0, 400, 300}},
        {{100, 50, 400, 300}, {100, 50, 400, 300}},
    };
    // A stored placement exists in every case, so this current placement is never the answer.
    const TWindowPlacement current{0, QRect(1, 2, 3, 4)};
    for (const Case &c : cases) {
        SaveWindowPlacement({0, c.stored}, QStringLiteral("Master"));
        const TWindowPlacement restored = RestoreWindowPlacement(QStringLiteral("Master"), current, screen);
        EXPECT_EQ(restored.state, 0);
        EXPECT_EQ(restored.bounds, c.restored) << c.stored.x() << "," << c.stored.y();
    }
}

// Three screens side by side, the left one at negative coordinates: a window comes back on the
// screen that shows most of it, or onto the nearest one when it is off every screen.
TEST(WindowPlacement, RestoresOntoTheScreenThatShowsMostOfItOrTheNearest)
{
    struct Case {
        QRect stored;
        QRect restored;
    };
    // A 1920 x 1040 screen at the origin, a 1280 x 1024 screen to its right at x 1920, and another
    // to its left at x -1280.
    const QList<QRect> screens{QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 1024), QRect(-1280, 0, 1280, 1024)};
    // At x 1700 the window shows 220 pixels on the first screen and 580 on the second, so it moves
    // onto the second at x 1920. At 5000,3000 it is off every screen and lands at the nearest
    // one's bottom right, 3200 - 800 = 2400 and 1024 - 600 = 424. A 2000-wide window is cut to the
    // left screen's 1280, and a 1500-high one to the first screen's 1040.
    const Case cases[] = {
        {{2000, 100, 800, 600}, {2000, 100, 800, 600}},
        {{-1200, 50, 800, 600}, {-1200, 50, 800, 600}},
        {{1700, 100, 800, 600}, {1920, 100, 800, 600}},
        {{5000, 3000, 800, 600}, {2400, 424, 800, 600}},
        {{-9000, -500, 2000, 600}, {-1280, 0, 1280, 600}},
        {{900, 5000, 800, 1500}, {900, 0, 800, 1040}},
    };
    for (const Case &c : cases) {
        SaveWindowPlacement({0, c.stored}, QStringLiteral("Master"));
        const TWindowPlacement restored =
            RestoreWindowPlacement(QStringLiteral("Master"), {0, QRect(1, 2, 3, 4)}, screens);
        EXPECT_EQ(restored.bounds, c.restored) << c.stored.x() << "," << c.stored.y();
    }
}

TEST(WindowPlacement, AMaximisedWindowKeepsTheBoundsOfItsDescription)
{
    SaveWindowPlacement({0, QRect(5, 6, 300, 200)}, QStringLiteral("Maximised"));
    // Saving a maximised state keeps the width stored before it, 300, rather than the screen-sized
    // bounds.
    SaveWindowPlacement({2, QRect(0, 0, 1024, 768)}, QStringLiteral("Maximised"));
    EXPECT_EQ(Settings().ReadInteger(QStringLiteral("Maximised"), QStringLiteral("Width"), 0), 300);

    const TWindowPlacement designed{0, QRect(40, 30, 640, 480)};
    // The stored state comes back as maximised, while the bounds come from the placement passed
    // in.
    const TWindowPlacement restored =
        RestoreWindowPlacement(QStringLiteral("Maximised"), designed, {QRect(0, 0, 1024, 768)});
    EXPECT_EQ(restored.state, 2);
    EXPECT_EQ(restored.bounds, designed.bounds);
}

TEST(WindowPlacement, NothingStoredKeepsTheCurrentPlacement)
{
    const TWindowPlacement current{0, QRect(40, 30, 640, 480)};
    // A name never saved returns the current placement unchanged.
    const TWindowPlacement restored =
        RestoreWindowPlacement(QStringLiteral("NeverSaved"), current, {QRect(0, 0, 1024, 768)});
    EXPECT_EQ(restored.state, 0);
    EXPECT_EQ(restored.bounds, current.bounds);
}

} // namespace
