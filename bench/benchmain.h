#ifndef BENCHMAIN_H
#define BENCHMAIN_H

#include <QApplication>

#include <benchmark/benchmark.h>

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

// What main() does in every benchmark: the widgets need an application, and
// without a platform asked for they go offscreen so no display is needed.
// The status is 1 when any run ended with an error. (The report is the
// console's, whatever --benchmark_format says.)
inline int runBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    ErrorCountingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.errors() > 0 ? 1 : 0;
}

#endif // BENCHMAIN_H
