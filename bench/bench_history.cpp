// Looking back, in a real window: a screen of the history browsed on the
// 64ms span (the index made once, then each 上一屏 and 下一屏 sweeping the
// screen again and drawing it), the first 上一屏 after a stop (the index of
// a full history made first), and a recording of 100 MB opened (its first
// screen drawn), browsed across while its index is built (a thousand steps
// of 下一屏, 上一屏 and 最新 from its start), indexed to its end between
// events and browsed to its end (最新).
//
// Then opening at once: the first screen of a 1 MB and of a 1 GB recording,
// and the index of a 10 GB one built between events while it is browsed:
// the longest the event loop waited meanwhile, the slowest step and the
// memory the index took.
//
// Counters: browse_max_ms (the slowest screen of the run; the run ends with
// an error past 20 ms, or an open past a second, except in a smoke run),
// screens, open_ms, index_ms, newest_ms, loop_gap_max_ms, rss_growth_MB.
#include "benchmain.h"
#include "window/form1.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr double BrowseTargetMs = 20;
constexpr double OpenTargetMs = 1000;

// How long the event loop goes without turning while f runs it: the
// longest wait between two turns of a timer that asks to run at once.
class LoopGaps
{
public:
    LoopGaps()
    {
        m_ticks.setInterval(0);
        QObject::connect(&m_ticks, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.nsecsElapsed() / 1e6);
            m_since.restart();
        });
        m_since.start();
        m_ticks.start();
    }
    double longestMs() const { return m_longest; }

private:
    QTimer m_ticks;
    QElapsedTimer m_since;
    double m_longest = 0;
};

// Runs the event loop until the session has counted every screen.
bool indexToTheEnd(CaptureSession &session, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!session.screensAllCounted()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return -1;
}

// A noisy triangle whose period divides no span: no two screens alike.
QByteArray signal(qint64 count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    quint32 seed = 99;
    for (qint64 i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = char(quint8(std::abs(int(i % 173) - 86) * 2 + 40 + int((seed >> 16) % 7)));
    }
    return bytes;
}

// A recording of this many bytes: the signal for its first MB, then a hole
// (the file takes no more disk).
bool writeRecording(const QString &path, qint64 bytes)
{
    QFile file(path);
    const QByteArray start = signal(std::min<qint64>(bytes, 1 << 20));
    return file.open(QIODevice::WriteOnly) && file.write(start) == start.size() && file.resize(bytes);
}

// The recording opened and its first screen published; false, the run
// ended with an error, when it did not open.
bool openAndPublish(benchmark::State &st, Form1 &form, const QString &path)
{
    if (!form.openRecording(path)) {
        st.SkipWithError("the recording did not open");
        return false;
    }
    form.publishFrame();
    return true;
}

void chooseOption(Form1 &form, const char *name)
{
    form.findChild<QRadioButton *>(QLatin1String(name))->setChecked(true);
}

// A window stopped after a full history at the span of the option.
void fillHistory(Form1 &form, const char *option)
{
    chooseOption(form, option);
    const QByteArray bytes = signal(History::DefaultCapacity);
    // Received while sampling, with no device, in the line's chunks; then stopped.
    CaptureSession &session = form.session();
    session.startSampling();
    for (qsizetype at = 0; at < bytes.size(); at += 750)
        session.take(bytes.mid(at, 750));
    session.stopSampling();
}

void BM_BrowseScreen(benchmark::State &st)
{
    Form1 form;
    form.show();
    fillHistory(form, "Option16");
    CaptureSession &browsing = form.session();
    browsing.previousScreen(); // the index, once
    double slowest = 0;
    bool back = true;
    for (auto _ : st) {
        QElapsedTimer timer;
        timer.start();
        // Back and forth over the screens before the live one.
        if (back)
            browsing.previousScreen();
        else
            browsing.nextScreen();
        form.publishFrame();
        QCoreApplication::processEvents(); // the plot repainted
        const double ms = timer.nsecsElapsed() / 1e6;
        slowest = std::max(slowest, ms);
        st.SetIterationTime(ms / 1000);
        if (browsing.shownScreen() <= 1 || browsing.shownScreen() >= browsing.screenCount() - 2)
            back = !back;
    }
    st.counters["browse_max_ms"] = slowest;
    st.counters["screens"] = browsing.screenCount();
    holdToBudget(st, slowest <= BrowseTargetMs, "a screen took longer than 20 ms");
}

void BM_FirstBrowseAfterStop(benchmark::State &st)
{
    const char *option = st.range(0) == 3200 ? "Option16" : "Option14";
    double slowest = 0;
    for (auto _ : st) {
        st.PauseTiming();
        Form1 form;
        fillHistory(form, option);
        st.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        form.session().previousScreen();
        slowest = std::max(slowest, timer.nsecsElapsed() / 1e6);
        st.counters["screens"] = form.session().screenCount();
    }
    st.counters["browse_max_ms"] = slowest;
}

void BM_Recording100MB(benchmark::State &st)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("100MB.raw"));
    {
        QFile file(path);
        const QByteArray piece = signal(1 << 20);
        if (!file.open(QIODevice::WriteOnly)) {
            st.SkipWithError("cannot write the recording");
            return;
        }
        for (int i = 0; i < 100; ++i)
            file.write(piece);
    }
    const char *option = st.range(0) == 3200 ? "Option16" : st.range(0) == 50 ? "Option14" : "Option1";
    for (auto _ : st) {
        Form1 form;
        form.show();
        chooseOption(form, option);
        const double rssBefore = residentMegabytes();
        QElapsedTimer timer;
        timer.start();
        if (!openAndPublish(st, form, path))
            return;
        const double openMs = timer.nsecsElapsed() / 1e6;
        CaptureSession &browsing = form.session();
        double slowest = 0;
        int whileIndexing = 0;
        // Across the file from its start while it is indexed between them:
        // 下一屏 mostly, 上一屏 every third step and 最新 every tenth.
        for (int i = 0; i < 1000; ++i) {
            whileIndexing += browsing.screensAllCounted() ? 0 : 1;
            timer.restart();
            if (i % 10 == 9)
                browsing.newestScreen();
            else if (i % 3 == 1)
                browsing.previousScreen();
            else
                browsing.nextScreen();
            slowest = std::max(slowest, timer.nsecsElapsed() / 1e6);
            QCoreApplication::processEvents();
        }
        timer.restart();
        const bool indexed = indexToTheEnd(browsing, 60000);
        const double indexMs = timer.nsecsElapsed() / 1e6;
        timer.restart();
        browsing.newestScreen();
        const double newestMs = timer.nsecsElapsed() / 1e6;
        const bool atEnd = indexed && browsing.shownScreen() == browsing.screenCount() - 1;
        st.SetIterationTime(openMs / 1000);
        st.counters["open_ms"] = openMs;
        st.counters["index_ms"] = indexMs;
        st.counters["newest_ms"] = newestMs;
        st.counters["browse_max_ms"] = slowest;
        st.counters["steps_while_indexing"] = whileIndexing;
        st.counters["screens"] = browsing.screenCount();
        st.counters["rss_growth_MB"] = residentMegabytes() - rssBefore;
        if (!atEnd) {
            st.SkipWithError("最新 did not reach the last screen");
        } else {
            holdToBudget(st, openMs <= OpenTargetMs, "opening took longer than a second");
            holdToBudget(st, slowest <= BrowseTargetMs, "a screen took longer than 20 ms");
        }
    }
}

// The first screen of a recording of range(0) MB, drawn.
void BM_OpenAtOnce(benchmark::State &st)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("open.raw"));
    if (!writeRecording(path, st.range(0) << 20)) {
        st.SkipWithError("cannot write the recording");
        return;
    }
    Form1 form;
    form.show();
    for (auto _ : st) {
        QElapsedTimer timer;
        timer.start();
        if (!openAndPublish(st, form, path))
            return;
        // Painted now, not when the event loop comes to it.
        form.findChild<QWidget *>(QStringLiteral("Picture1"))->repaint();
        st.SetIterationTime(timer.nsecsElapsed() / 1e9);
        st.PauseTiming();
        form.session().backToLive();
        st.ResumeTiming();
    }
}

// A 10 GB recording opened and indexed to its end between events.
void BM_IndexTenGigabytes(benchmark::State &st)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("10GB.raw"));
    if (!writeRecording(path, qint64(10) << 30)) {
        st.SkipWithError("cannot write the recording");
        return;
    }
    for (auto _ : st) {
        Form1 form;
        form.show();
        QCoreApplication::processEvents();
        const double rssBefore = residentMegabytes();
        QElapsedTimer timer;
        timer.start();
        LoopGaps gaps;
        if (!form.openRecording(path)) {
            st.SkipWithError("the recording did not open");
            return;
        }
        const double openMs = timer.nsecsElapsed() / 1e6;
        // Browsed all the while, a step every tenth of a second: 下一屏, 上一屏
        // every third step, 最新 every tenth.
        CaptureSession &session = form.session();
        QElapsedTimer sinceStep;
        sinceStep.start();
        double slowestStep = 0;
        int steps = 0;
        bool indexed = true;
        while (!session.screensAllCounted()) {
            if (timer.elapsed() > 600000) {
                indexed = false;
                break;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            if (sinceStep.elapsed() < 100)
                continue;
            sinceStep.restart();
            QElapsedTimer step;
            step.start();
            if (steps % 10 == 9)
                session.newestScreen();
            else if (steps % 3 == 1)
                session.previousScreen();
            else
                session.nextScreen();
            form.publishFrame();
            slowestStep = std::max(slowestStep, step.nsecsElapsed() / 1e6);
            ++steps;
        }
        st.SetIterationTime(timer.nsecsElapsed() / 1e9);
        st.counters["open_ms"] = openMs;
        st.counters["browse_max_ms"] = slowestStep;
        st.counters["steps"] = steps;
        st.counters["loop_gap_max_ms"] = gaps.longestMs();
        st.counters["screens"] = form.session().screenCount();
        st.counters["rss_growth_MB"] = residentMegabytes() - rssBefore;
        if (!indexed)
            st.SkipWithError("the index did not reach the end");
    }
}

} // namespace

BENCHMARK(BM_BrowseScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK(BM_FirstBrowseAfterStop)->ArgNames({"xSpan"})->Arg(3200)->Arg(50)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Recording100MB)->ArgNames({"xSpan"})->Arg(400)->Arg(50)->Arg(3200)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAtOnce)->ArgNames({"MB"})->Arg(1)->Arg(1024)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexTenGigabytes)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
