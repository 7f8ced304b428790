#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QTemporaryDir>

#include <functional>

// The main() of a test that starts copies of itself as the program. With the child's variable set
// it runs child(value) as that copy; otherwise it runs the tests with private settings, data and
// state folders under folder, which the copies it starts inherit.
inline int ProgramCopyTestMain(int argc, char **argv, const char *childVariable, QString &folder,
                               const std::function<int(const QString &)> &child)
{
    const QString value = qEnvironmentVariable(childVariable);
    QTemporaryDir home;
    folder = home.path();
    if (value.isEmpty()) {
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_STATE_HOME", home.filePath(QStringLiteral("state")).toUtf8());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevoni DazivEvud"));
    if (!value.isEmpty())
        return child(value);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
