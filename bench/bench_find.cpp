// Finding a place in a long capture: a search over a recording of 100 MB
// (the scan alone, each condition, and 查找… in a window to its end on the
// event loop), going to a match (F3 across the file) and going to a time
// (a recording's seconds, the full history's clock times), each drawn.
//
// Counters: matches; max_ms (the slowest step of the run). A run ends with
// an error past 1 s for a search, 50 ms for a go-to, except in a smoke run.
#include "benchmain.h"
#include "history/eventsearch.h"
#include "history/recordingfile.h"
#include "window/form1.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <type_traits>

namespace {

constexpr double SearchTargetMs = 1000;
constexpr double GoToTargetMs = 50;
constexpr qint64 RecordingBytes = 100 << 20;
// A glitch every this many bytes: 1600 matches in all.
constexpr qint64 GlitchEvery = 65536;

// A noisy sine of 96 bytes, with a glitch of 250 now and then.
QByteArray signal(qint64 from, qint64 count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    quint32 seed = 7;
    for (qint64 i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        const qint64 at = from + i;
        const int wave = int(std::lround(128 + 90 * std::sin(2 * M_PI * double(at % 96) / 96)));
        bytes[i] = char(quint8(at % GlitchEvery == 1000 ? 250 : wave + int((seed >> 16) % 7) - 3));
    }
    return bytes;
}

// The recording, written once for every benchmark of the run.
const QString &recordingPath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("100MB.raw"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return QString();
        const qint64 piece = 1 << 20;
        for (qint64 at = 0; at < RecordingBytes; at += piece)
            out.write(signal(at, piece));
        return file;
    }();
    return path;
}

// One run: the step timed, the slowest run kept and the run given its
// time; what the step returned.
template <typename Step>
auto timeRun(benchmark::State &st, double &slowest, Step step)
{
    QElapsedTimer timer;
    timer.start();
    const auto stop = [&] {
        const double ms = timer.nsecsElapsed() / 1e6;
        slowest = std::max(slowest, ms);
        st.SetIterationTime(ms / 1000);
    };
    if constexpr (std::is_void_v<decltype(step())>) {
        step();
        stop();
    } else {
        auto result = step();
        stop();
        return result;
    }
}

EventCondition conditionOf(int kind)
{
    EventCondition condition;
    condition.kind = EventCondition::Kind(kind);
    condition.level = 245;
    condition.band = 4;
    condition.width = 5;
    // The noise takes the sine's lowest bytes below 40 now and then.
    if (condition.kind == EventCondition::Kind::Below)
        condition.level = 40;
    if (condition.kind == EventCondition::Kind::Rising || condition.kind == EventCondition::Kind::Falling)
        condition.level = 128;
    return condition;
}

void BM_Scan100MB(benchmark::State &st)
{
    RecordingFile file;
    if (recordingPath().isEmpty() || !file.open(recordingPath())) {
        st.SkipWithError("cannot write or open the recording");
        return;
    }
    const EventCondition condition = conditionOf(int(st.range(0)));
    std::size_t matches = 0;
    double slowest = 0;
    for (auto _ : st) {
        const std::vector<qint64> found = timeRun(st, slowest, [&] { return findEvents(file, condition); });
        matches = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    st.counters["matches"] = double(matches);
    st.counters["max_ms"] = slowest;
    st.counters["MB_per_s"] = 100.0 / (slowest / 1000);
    // The glitches are what above and the pulses find.
    const bool right = condition.kind != EventCondition::Kind::Above && condition.kind != EventCondition::Kind::NarrowPulse
            ? matches > 0
            : matches == std::size_t(RecordingBytes / GlitchEvery);
    if (!right)
        st.SkipWithError("the search found the wrong matches");
    else
        holdToBudget(st, slowest <= SearchTargetMs, "a search of 100 MB took longer than a second");
}

// A window showing the recording, its first match found.
std::unique_ptr<Form1> windowOnRecording(benchmark::State &st)
{
    auto form = std::make_unique<Form1>();
    form->show();
    if (recordingPath().isEmpty() || !form->openRecording(recordingPath())) {
        st.SkipWithError("cannot write or open the recording");
        return nullptr;
    }
    return form;
}

bool searchToTheEnd(Form1 &form, const EventCondition &condition)
{
    form.finding().find(condition);
    while (form.finding().isSearching())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    form.publishFrame();
    QCoreApplication::processEvents();
    return !form.finding().matches().empty();
}

// Ctrl+G's work: the window gone to the time, its screen published and
// painted; false when the time was refused.
bool goToTimeShown(Form1 &form, const QString &time)
{
    const bool went = form.finding().goToTime(time);
    form.publishFrame();
    QCoreApplication::processEvents();
    return went;
}

void BM_FindInWindow100MB(benchmark::State &st)
{
    const std::unique_ptr<Form1> form = windowOnRecording(st);
    if (!form)
        return;
    double slowest = 0;
    for (auto _ : st) {
        const bool found = timeRun(st, slowest, [&] { return searchToTheEnd(*form, conditionOf(0)); });
        if (!found) {
            st.SkipWithError("nothing found");
            return;
        }
    }
    st.counters["matches"] = double(form->finding().matches().size());
    st.counters["max_ms"] = slowest;
    holdToBudget(st, slowest <= SearchTargetMs, "查找… over 100 MB took longer than a second");
}

void BM_GoToMatch(benchmark::State &st)
{
    const std::unique_ptr<Form1> form = windowOnRecording(st);
    if (!form)
        return;
    if (!searchToTheEnd(*form, conditionOf(0))) {
        st.SkipWithError("nothing found");
        return;
    }
    double slowest = 0;
    for (auto _ : st) {
        timeRun(st, slowest, [&] {
            form->finding().findNext();
            form->publishFrame();
            QCoreApplication::processEvents(); // the plot repainted
        });
    }
    if (form->session().shownFirstByte() % GlitchEvery != 1000 - 100) {
        st.SkipWithError("F3 did not land on a glitch");
        return;
    }
    st.counters["max_ms"] = slowest;
    holdToBudget(st, slowest <= GoToTargetMs, "going to a match took longer than 50 ms");
}

void BM_GoToTimeInRecording(benchmark::State &st)
{
    const std::unique_ptr<Form1> form = windowOnRecording(st);
    if (!form)
        return;
    QRandomGenerator random(5);
    const double lastSeconds = double(RecordingBytes - 1) * form->session().sampleIntervalMs() / 1000;
    // Right after the open the screens are still being counted: going near
    // the end returns at once and the screen comes when the index between
    // events reaches it (how long that took is reported, not held to the
    // budget); once counted, every time is held to it.
    QElapsedTimer clock;
    clock.start();
    const int before = form->session().shownScreen();
    goToTimeShown(*form, QString::number(lastSeconds * 0.99, 'f', 3));
    st.counters["while_indexing_ms"] = clock.nsecsElapsed() / 1e6;
    while (form->session().shownScreen() == before && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    st.counters["shown_after_ms"] = clock.nsecsElapsed() / 1e6;
    clock.restart();
    while (!form->session().screensAllCounted()) {
        if (clock.elapsed() > 60000) {
            st.SkipWithError("the screens were not all counted within a minute");
            return;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    double slowest = 0;
    for (auto _ : st) {
        const QString time = QString::number(random.bounded(lastSeconds), 'f', 3);
        const bool went = timeRun(st, slowest, [&] { return goToTimeShown(*form, time); });
        if (!went) {
            st.SkipWithError("a time within the recording was refused");
            return;
        }
    }
    st.counters["max_ms"] = slowest;
    holdToBudget(st, slowest <= GoToTargetMs, "going to a time took longer than 50 ms");
}

void BM_GoToTimeInHistory(benchmark::State &st)
{
    // A full history, its blocks arriving 8 ms apart (the line rate's 16
    // bytes), stopped.
    Form1 form;
    form.show();
    CaptureSession &session = form.session();
    session.startSampling();
    const QByteArray bytes = signal(0, History::DefaultCapacity);
    for (qsizetype at = 0; at < bytes.size(); at += 750)
        session.take(bytes.mid(at, 750));
    session.stopSampling();
    const History &history = session.history();
    const qint64 first = history.arrivalOf(history.begin());
    const qint64 last = history.arrivalOf(history.end() - 1);
    QRandomGenerator random(6);
    double slowest = 0;
    for (auto _ : st) {
        const qint64 msecs = first + random.bounded(std::max<qint64>(last - first, 1));
        const QString time = QDateTime::fromMSecsSinceEpoch(msecs).toString(QStringLiteral("HH:mm:ss.zzz"));
        const bool went = timeRun(st, slowest, [&] { return goToTimeShown(form, time); });
        if (!went) {
            st.SkipWithError("a time within the history was refused");
            return;
        }
    }
    st.counters["max_ms"] = slowest;
    st.counters["screens"] = session.screenCount();
    holdToBudget(st, slowest <= GoToTargetMs, "going to a time took longer than 50 ms");
}

} // namespace

BENCHMARK(BM_Scan100MB)->ArgNames({"kind"})->DenseRange(0, 4)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindInWindow100MB)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GoToMatch)->Iterations(200)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GoToTimeInRecording)->Iterations(200)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GoToTimeInHistory)->Iterations(200)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
