#ifndef BENCHMAIN_H
#define BENCHMAIN_H

#include <QApplication>

#include <benchmark/benchmark.h>

// What main() does in every benchmark: the widgets need an application, and
// without a platform asked for they go offscreen so no display is needed.
inline int runBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#endif // BENCHMAIN_H
