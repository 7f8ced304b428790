#pragma once

#include <QTemporaryDir>

// Settings, the data, state and cache folders and custom colours go to a folder of the run, never
// the user's; and every machine runs the tests in the same language: where no language is chosen,
// the program takes the system's, while the tests expect the German texts it shows where the
// system's language is none of its own.
inline void KeepTestRunToItself(const QTemporaryDir &home)
{
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_STATE_HOME", home.filePath(QStringLiteral("state")).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LANGUAGE");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
