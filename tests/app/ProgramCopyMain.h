#pragma once

#include "TestRun.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QTemporaryDir>

#include <functional>

// The main() of a test that starts copies of itself as the program. With the child's variable set
// it runs child(value) as that copy; otherwise it runs the tests with private settings, data, state
// and cache folders under folder and a fixed language, which the copies it starts inherit.
inline int ProgramCopyTestMain(int argc, char **argv, const char *childVariable, QString &folder,
                               const std::function<int(const QString &)> &child)
{
    const QString value = qEnvironmentVariable(childVariable);
    QTemporaryDir home;
    folder = home.path();
    // A copy started by the test inherits its folders and language.
    if (value.isEmpty())
        KeepTestRunToItself(home);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevoni DazivEvud"));
    if (!value.isEmpty())
        return child(value);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
