// The overview window in a real main window: drawn over a full ten-minute
// history, drawn over a 100 MB recording once its envelope index is built,
// and the index of 100 MB built (from the recording on disk, and from
// bytes in memory). Each case reports its median and slowest run; the
// window's run also the longest the event loop was held while the index
// was built a slice at a time.
//
// Counters: median_ms, max_ms, index_MB, held_max_ms (the longest event
// loop turn while building), build_ms. Past the budgets (30 ms drawn,
// 300 ms built, 50 ms held) the run ends with an error, except in a smoke run.
#include "benchmain.h"
#include "history/envelopeindex.h"
#include "window/form1.h"
#include "window/overviewwindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double DrawTargetMs = 30;
constexpr double BuildTargetMs = 300;
constexpr double HeldTargetMs = 50;
constexpr qint64 RecordingBytes = 100LL * 1000 * 1000;

// A noisy triangle with a glitch now and then: every column differs.
QByteArray signal(qint64 count, quint32 seed = 99)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (qint64 i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = char(quint8(std::abs(int(i % 173) - 86) * 2 + 40 + int((seed >> 16) % 7)));
        if (i % 100003 == 0)
            bytes[i] = char(250);
    }
    return bytes;
}

// A recording of RecordingBytes of the signal, in a hundred pieces each of
// its own seed.
bool writeRecording(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (int i = 0; i < 100; ++i)
        file.write(signal(RecordingBytes / 100, quint32(i)));
    return true;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Drawn again and shown, as a change of the screen shown would have it.
double drawOnce(OverviewWindow &overview)
{
    QElapsedTimer timer;
    timer.start();
    overview.refresh();
    overview.repaint();
    return timer.nsecsElapsed() / 1e6;
}

// The benchmark's runs, each one drawing; then its figures.
void timeDrawing(benchmark::State &st, OverviewWindow &overview)
{
    std::vector<double> ms;
    for (auto _ : st) {
        const double one = drawOnce(overview);
        ms.push_back(one);
        st.SetIterationTime(one / 1000);
    }
    // The glitches of 250 (4.902 V) stand in the envelope drawn.
    if (!overview.csv().contains(",4.902\n")) {
        st.SkipWithError("the glitches are not in the overview's envelope");
        return;
    }
    const double middle = median(ms);
    st.counters["median_ms"] = middle;
    st.counters["max_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
    st.counters["index_MB"] = overview.index() ? overview.index()->memoryBytes() / 1e6 : 0;
    holdToBudget(st, middle <= DrawTargetMs, "the overview took longer than 30 ms to draw");
}

void BM_OverviewFullHistory(benchmark::State &st)
{
    Form1 form;
    form.show();
    CaptureSession &session = form.session();
    const QByteArray bytes = signal(History::DefaultCapacity);
    // Received while sampling, with no device, in the line's pieces; then stopped.
    session.startSampling();
    for (qsizetype at = 0; at < bytes.size(); at += 750)
        session.take(bytes.mid(at, 750));
    session.stopSampling();
    form.overview().open();
    OverviewWindow &overview = *form.overview().window();
    while (!overview.isIndexComplete())
        QCoreApplication::processEvents();
    timeDrawing(st, overview);
}

void BM_OverviewRecording100MB(benchmark::State &st)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("100MB.raw"));
    if (!writeRecording(path)) {
        st.SkipWithError("cannot write the recording");
        return;
    }
    Form1 form;
    form.show();
    if (!form.openRecording(path)) {
        st.SkipWithError("the recording did not open");
        return;
    }
    // Built a slice at a time while the event loop turns: the longest turn.
    QElapsedTimer build;
    build.start();
    form.overview().open();
    OverviewWindow &overview = *form.overview().window();
    double held = build.nsecsElapsed() / 1e6;
    while (!overview.isIndexComplete()) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents();
        held = std::max(held, turn.nsecsElapsed() / 1e6);
    }
    st.counters["build_ms"] = build.nsecsElapsed() / 1e6;
    st.counters["held_max_ms"] = held;
    timeDrawing(st, overview);
    holdToBudget(st, held <= HeldTargetMs, "building the index held the event loop longer than 50 ms");
}

// The index alone, from the recording's file (in the page cache, as just
// written) or from bytes in memory.
void BM_EnvelopeIndex100MB(benchmark::State &st)
{
    const bool fromFile = st.range(0) == 1;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("100MB.raw"));
    std::unique_ptr<History> inMemory;
    RecordingFile recording;
    if (fromFile) {
        if (!writeRecording(path)) {
            st.SkipWithError("cannot write the recording");
            return;
        }
        if (!recording.open(path)) {
            st.SkipWithError("the recording did not open");
            return;
        }
    } else {
        inMemory = std::make_unique<History>(RecordingBytes);
        for (int i = 0; i < 100; ++i)
            inMemory->append(signal(RecordingBytes / 100, quint32(i)), 1000);
    }
    const ByteSource &source = fromFile ? static_cast<const ByteSource &>(recording) : *inMemory;
    std::vector<double> ms;
    qint64 memory = 0;
    for (auto _ : st) {
        QElapsedTimer timer;
        timer.start();
        EnvelopeIndex index(source.end() - source.begin());
        while (!index.update(source, 1 << 20)) {
        }
        const double one = timer.nsecsElapsed() / 1e6;
        memory = index.memoryBytes();
        const std::optional<EnvelopeIndex::Range> all = index.envelope(source, source.begin(), source.end());
        if (!all || all->max != 250) {
            st.SkipWithError("the index lost the glitches");
            return;
        }
        ms.push_back(one);
        st.SetIterationTime(one / 1000);
    }
    const double middle = median(ms);
    st.counters["median_ms"] = middle;
    st.counters["max_ms"] = *std::max_element(ms.begin(), ms.end());
    st.counters["index_MB"] = memory / 1e6;
    holdToBudget(st, middle <= BuildTargetMs, "the index of 100 MB took longer than 300 ms");
}

} // namespace

BENCHMARK(BM_OverviewFullHistory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_OverviewRecording100MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_EnvelopeIndex100MB)->ArgNames({"file"})->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
