#ifndef BENCHMAIN_H
#define BENCHMAIN_H

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>

// The console's usual report, remembering whether a run stopped with an
// error (a benchmark that finds a wrong result ends its run that way).
class ErrorCountingReporter : public benchmark::ConsoleReporter
{
public:
    // In colour on a terminal only, as the library's own report.
    ErrorCountingReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            m_errors += run.error_occurred ? 1 : 0;
        ConsoleReporter::ReportRuns(runs);
    }
    int errors() const { return m_errors; }

private:
    int m_errors = 0;
};

// Whether this is the test command's smoke run (--smoke): each benchmark
// must run and find its results right, but how fast it was is only
// reported, the machine being busy with the tests beside it. The budgets are
// the benchmarks' own business, in a run on a quiet machine.
inline bool &smokeRun()
{
    static bool smoke = false;
    return smoke;
}

// A figure held to its budget: past it the run ends with an error, except in
// a smoke run, which says so and goes on.
inline void holdToBudget(benchmark::State &st, bool withinBudget, const char *error)
{
    if (withinBudget)
        return;
    if (smokeRun()) {
        std::fprintf(stderr, "over budget, not judged in a smoke run: %s\n", error);
        return;
    }
    st.SkipWithError(error);
}

// What main() does in every benchmark: the widgets need an application, and
// without a platform asked for they go offscreen so no display is needed.
// The status is 1 when any run ended with an error. (The report is the
// console's, whatever --benchmark_format says.) --smoke is taken out of the
// arguments before the library sees them.
inline int runBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0) {
            smokeRun() = true;
            for (int j = i; j < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    ErrorCountingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.errors() > 0 ? 1 : 0;
}

#endif // BENCHMAIN_H
