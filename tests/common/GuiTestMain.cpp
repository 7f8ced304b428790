/*
 * Runs every test in a QGuiApplication, created only after the environment points at a temporary
 * home.
 */
#include "TestRun.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QTemporaryDir home;
    KeepTestRunToItself(home);
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
