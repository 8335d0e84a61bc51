// The measurement panel's update for each complete sweep, with the trend
// full (its most sweeps, spread over the ten minutes it shows): the sweep
// measured, counted, kept for the trend, and the table and trend drawn
// again and painted. It must stay under 2 ms, a small part of the 13 ms
// between sweeps at the fastest the device fills them; the median of the
// updates is held to that.
#include "analysis/measurements.h"
#include "analysis/sweepfigures.h"
#include "benchmain.h"
#include "window/measurementpanel.h"
#include "app/settingsstore.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double BudgetMs = 2;

// 8ms: a sweep of 200 samples, a square of 40 (3.2 ms at 0.08 ms a sample).
QByteArray squareSweep(int high)
{
    QByteArray bytes;
    for (int i = 0; i < 200; ++i)
        bytes.append(char(quint8(i % 40 < 20 ? high : 51)));
    return bytes;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The panel as the window has it, over a session taking sweeps while
// sampling (no device: nothing is sent); the trend filled first with the
// most sweeps it keeps, a ten-minute spread ending now.
void BM_PanelUpdatePerSweep(benchmark::State &st)
{
    QWidget main;
    main.resize(560, 400);
    main.show();
    SettingsStore settings;
    CaptureSession session;
    session.setXSpan(400);
    MeasurementPanelOwner owner(main, settings, session);
    owner.open();
    MeasurementPanel *panel = owner.window();
    session.startSampling();
    // The first sweep takes 200 bytes, each next the dropped byte and 199.
    session.take(squareSweep(204));
    const QByteArray next = QByteArray(1, char(0)) + squareSweep(204).left(199);
    const QByteArray other = QByteArray(1, char(0)) + squareSweep(255).left(199);
    // The trend full: what the owner keeps is read through the panel's
    // figures, filled here as its sweeps would have filled it.
    auto &figures = const_cast<PanelFigures &>(owner.figures());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const SweepFigures square = sweepFigures(measure(session.measured().trace().data(),
                                                     session.measured().writtenPositions()),
                                             session.millisecondsPerUnit());
    const auto total = qint64(MeasurementTrend::MaxPoints);
    for (qint64 i = 0; i < total; ++i) {
        SweepFigures f = square;
        f.values[std::size_t(Figure::Frequency)] = 312.5 + std::sin(double(i) / 500) * 3;
        figures.trend.add(now - MeasurementTrend::SpanMs + 1 + i * MeasurementTrend::SpanMs / total, f);
        figures.statistics.add(f);
    }
    owner.followFrame();
    QApplication::processEvents();
    if (!panel || figures.trend.size() != MeasurementTrend::MaxPoints) {
        st.SkipWithError("no panel with a full trend");
        return;
    }
    std::vector<double> times;
    QElapsedTimer timer;
    bool flip = false;
    for (auto _ : st) {
        timer.start();
        // A sweep completes: measured, counted, kept; the next frame shows it.
        session.take(flip ? other : next);
        owner.followFrame();
        QApplication::processEvents();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        flip = !flip;
    }
    const auto *count = panel->findChild<QLabel *>(QStringLiteral("Count_%1").arg(int(Figure::Maximum)));
    const qint64 expected = total + 1 + qint64(st.iterations());
    if (!count || count->text() != QString::number(expected)) {
        st.SkipWithError("the panel did not count every sweep");
        return;
    }
    if (figures.trend.size() != MeasurementTrend::MaxPoints) {
        st.SkipWithError("the trend did not stay full");
        return;
    }
    const double m = median(times);
    st.counters["median_ms"] = m;
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    st.counters["p99_ms"] = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    holdToBudget(st, m < BudgetMs, "the panel's median update per sweep is 2 ms or more");
    st.SetItemsProcessed(st.iterations());
}

} // namespace

BENCHMARK(BM_PanelUpdatePerSweep)->Unit(benchmark::kMicrosecond)->MinTime(2);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
