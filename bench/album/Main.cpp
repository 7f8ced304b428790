/*
 * Sets up the Qt GUI application, then either runs as a scaling child or runs the registered
 * benchmarks.
 */
#include "ScalingBench.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <QGuiApplication>

// Painting the generated pictures needs a QGuiApplication (fonts, painter backends).
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    // The child check comes before benchmark::Initialize, which would leave --child unrecognized
    // and make the program return 1.
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return RunScalingChild(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
