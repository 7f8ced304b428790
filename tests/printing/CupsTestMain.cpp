/*
 * Starts a private CUPS scheduler through a script in a short temporary folder, points CUPS_SERVER
 * at its socket, runs every test inside a QGuiApplication and stops the scheduler afterwards. When
 * only listing tests, no scheduler starts and PrivateCupsFolder stays empty.
 */
#include "PrivateCups.h"
#include "TestRun.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

QString g_cupsFolder;

bool onlyListing(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        // A prefix match also catches the forms of the flag that carry a value.
        if (QByteArray(argv[i]).startsWith("--gtest_list_tests"))
            return true;
    }
    return false;
}

int runScript(const char *command)
{
    // The script gets the command and the private folder, its output is discarded, and its exit
    // status becomes the result.
    const QByteArray line = QByteArray(DZ_TEST_DATA_DIR "/private-cups ") + command + ' ' +
                            g_cupsFolder.toLocal8Bit() + " >/dev/null";
    return std::system(line.constData());
}

} // namespace

QString PrivateCupsFolder()
{
    return g_cupsFolder;
}

int main(int argc, char **argv)
{
    QTemporaryDir home;
    KeepTestRunToItself(home);
    // A short path: the scheduler's socket name must fit a Unix socket address.
    QTemporaryDir cups(QStringLiteral("/tmp/dzcups-XXXXXX"));
    if (!onlyListing(argc, argv)) {
        g_cupsFolder = cups.path();
        if (runScript("start") != 0) {
            std::fprintf(stderr, "the private CUPS scheduler did not start\n");
            return 1;
        }
        qputenv("CUPS_SERVER", (g_cupsFolder + QStringLiteral("/cups.sock")).toLocal8Bit());
    }
    int result = 0;
    {
        // The application is destroyed at the end of this block, before the scheduler is stopped.
        QGuiApplication app(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    // The stop script runs only when the scheduler was started.
    if (!g_cupsFolder.isEmpty())
        runScript("stop");
    return result;
}
