// The tool as a shell user meets it: run in a process of its own, with the arguments, the
// environment and the standard output a script gives it.

#include "TestNames.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Left at -1 when runTool gives up on the process.
struct ToolResult {
    int exitCode = -1;
    QByteArray out;
    QString errors;
};

// Runs dazivevud-tool in LANG's language (no other locale variable set) with the environment's
// additions; stdoutFile, when given, takes its standard output.
ToolResult runTool(const QStringList &arguments, const QString &lang, const QStringList &environment = {},
                   const QString &stdoutFile = {})
{
    // The caller's locale variables that would outrank LANG are removed so that LANG alone picks
    // the language. The display variables are removed as well, so the tool runs with no graphical
    // session.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LANGUAGE", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), lang);
    for (const QString &setting : environment)
        env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    QProcess process;
    process.setProcessEnvironment(env);
    // When a file takes standard output, readAllStandardOutput later returns nothing and out stays
    // empty.
    if (!stdoutFile.isEmpty())
        process.setStandardOutputFile(stdoutFile);
    process.start(QStringLiteral(DZ_BINARY_DIR "/src/tool/dazivevud-tool"), arguments);
    ToolResult result;
    // After a minute's timeout or a crash, the result keeps exit code -1 and carries no output.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.errors = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// One row of the table: the command line, LANG's value, the expected exit code, and what output
// and standard error must hold.
struct ConventionCase {
    const char *name;
    QStringList arguments; // "{album}" is a small photo book, "{dir}" a folder of the run
    const char *lang;
    int exitCode;
    QByteArray outStart;   // what standard output starts with, or the file {dir}/out.* does
    const char *errorText; // a part of standard error
    QStringList environment = {};
    // Sends standard output to /dev/full, where every write fails for lack of space, to see how
    // the tool reports it.
    bool outputToFullDisk = false;
};

class ToolConventions : public testing::TestWithParam<ConventionCase>
{
protected:
    // The album is made once for the suite by the tool itself. Every case writes its output to its
    // own folder.
    static void SetUpTestSuite()
    {
        // A pointer lets TearDownTestSuite remove the folder when the suite ends, rather than at
        // program exit.
        folder = new QTemporaryDir;
        ASSERT_EQ(runTool({"new", "--type=31", "--pages=2", "-o", album()}, "C").exitCode, 0);
    }
    static void TearDownTestSuite() { delete folder; }
    static QString album() { return folder->filePath(QStringLiteral("book.pmp")); }

    static QTemporaryDir *folder;
};

QTemporaryDir *ToolConventions::folder = nullptr;

TEST_P(ToolConventions, ExitCodeOutputAndMessage)
{
    const ConventionCase &c = GetParam();
    // A fresh folder per case, so any out.* found afterwards can only come from this run.
    QTemporaryDir run;
    QStringList arguments = c.arguments;
    arguments.replaceInStrings(QStringLiteral("{album}"), album());
    arguments.replaceInStrings(QStringLiteral("{dir}"), run.path());
    const ToolResult result =
        runTool(arguments, QString::fromLatin1(c.lang), c.environment, c.outputToFullDisk ? "/dev/full" : QString());
    EXPECT_EQ(result.exitCode, c.exitCode) << qPrintable(result.errors);
    // An empty errorText is contained in any string, so such rows leave standard error unchecked.
    EXPECT_TRUE(result.errors.contains(QString::fromUtf8(c.errorText))) << qPrintable(result.errors);
    const QStringList written = QDir(run.path()).entryList({QStringLiteral("out.*")}, QDir::Files);
    QByteArray out = result.out;
    // When the tool wrote a file out.*, its first bytes are checked in place of standard output.
    if (!written.isEmpty()) {
        QFile file(run.filePath(written.first()));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        out = file.readAll();
    }
    EXPECT_TRUE(out.startsWith(c.outStart)) << out.left(40).toStdString();
    // In this table, exit code 2 is a refusal, and a refusal must leave the folder empty.
    if (c.exitCode == 2) {
        EXPECT_TRUE(written.isEmpty()) << "a refused command writes nothing";
    }
}

// Leading bytes of PNG and JPEG files, used as outStart for the render rows.
const QByteArray png("\x89PNG\r\n", 6);
const QByteArray jpeg("\xFF\xD8\xFF", 3);

// Options take their value after '=' or as the next argument, and -o - means standard output.
// After '--', even --width is refused with exit code 2. Naming xcb or wayland with no display
// still lets info run.
INSTANTIATE_TEST_SUITE_P(
    Table, ToolConventions,
    testing::Values(
        ConventionCase{"a command's own help", {"new", "--help"}, "en_US.UTF-8", 0, "Usage: dazivevud-tool new", ""},
        ConventionCase{"help in German", {"render", "-h"}, "de_DE.UTF-8", 0, "Aufruf: dazivevud-tool render", ""},
        ConventionCase{"option=value", {"render", "{album}", "--spread=0", "--width=200", "-o", "{dir}/out.png"}, "C", 0, png, ""},
        ConventionCase{"after -- only files", {"info", "--", "{album}"}, "C", 0, "{", ""},
        ConventionCase{"an option after --", {"info", "--", "--width"}, "C", 2, "", "--width"},
        ConventionCase{"info to a full disk", {"info", "{album}"}, "en_US.UTF-8", 2, "", "cannot write standard output", {}, true},
        ConventionCase{"render to stdout", {"render", "{album}", "--spread", "0", "--width", "200", "-o", "-"}, "C", 0, png, ""},
        ConventionCase{"render to a full disk", {"render", "{album}", "--spread", "0", "-o", "-"}, "C", 2, "", "standard output", {}, true},
        ConventionCase{"render as JPEG", {"render", "{album}", "--spread", "0", "--width", "200", "-o", "{dir}/out.JPG"}, "C", 0, jpeg, ""},
        ConventionCase{"render to an unknown extension", {"render", "{album}", "--spread", "0", "-o", "{dir}/out.gif"}, "en_US.UTF-8", 2, "", "unknown file extension"},
        ConventionCase{"export to stdout", {"export", "{album}", "--dpi=72", "-o", "-"}, "C", 0, "%PDF-", ""},
        ConventionCase{"export to a PNG name", {"export", "{album}", "-o", "{dir}/out.png"}, "de_DE.UTF-8", 2, "", "unbekannte Dateiendung"},
        ConventionCase{"unknown option, English", {"info", "{album}", "--bogus"}, "en_US.UTF-8", 2, "", "unknown option --bogus"},
        ConventionCase{"unknown option, German", {"info", "{album}", "--bogus"}, "de_DE.UTF-8", 2, "", "unbekannte Option --bogus"},
        ConventionCase{"unknown option, French", {"info", "{album}", "--bogus"}, "fr_FR.UTF-8", 2, "", "option inconnue --bogus"},
        ConventionCase{"a value missing", {"render", "{album}", "--width"}, "de_DE.UTF-8", 2, "", "--width braucht einen Wert"},
        ConventionCase{"unknown command", {"frobnicate"}, "de_DE.UTF-8", 2, "", "unbekannte Anweisung „frobnicate“"},
        ConventionCase{"xcb named, no display", {"info", "{album}"}, "C", 0, "{", "", {"QT_QPA_PLATFORM=xcb"}},
        ConventionCase{"wayland named, no display", {"info", "{album}"}, "C", 0, "{", "", {"QT_QPA_PLATFORM=wayland"}}),
    [](const testing::TestParamInfo<ConventionCase> &info) { return CaseName(info.param.name, info.index); });

} // namespace
