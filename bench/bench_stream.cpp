// End to end: a device streaming into a real window through a real
// pseudo-terminal. The window is connected with Command2 and started with
// Command1 as an operator would; a writer thread plays the device at a given
// rate (0: as fast as the terminal takes it) while a probe thread clicks a
// button through the window-system event queue and posts events, timing how
// long each takes to be handled. Once the stream stops, the window must show
// exactly what the per-byte procedure (literalTakeSamples) gives for the
// whole stream, worked out on the side from the same bytes: the capture
// state, the Text2 text and every pixel of the plot. With the rising-edge
// or the auto trigger chosen from the plot's menu, the per-byte procedure
// waits for each crossing (from beyond the window's hysteresis band) as
// well.
//
// Counters: in_MBps (rate written), MBps (bytes over the time until the
// last one was taken), drain_ms (from the last write to the last byte
// taken), click_max_ms / click_p99_ms and post_max_ms (event-loop delay),
// plot_paints_per_frame, text2_paints_per_frame and window_repaints_per_frame
// (against 60 frames a second), rss_start_MB, rss_first_half_max_MB and
// rss_max_MB (resident size before, over the first half and over the whole
// stream).
#include "benchmain.h"
#include "display/plotsurface.h"
#include "support/literalintake.h"
#include "support/popups.h"
#include "support/ptypair.h"
#include "window/captions.h"
#include "window/form1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QtTest/qtestmouse.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double FrameMs = 1000.0 / 60;
constexpr int ProbeIntervalMs = 20;

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

// Device output, a block that the device repeats: a sine with some noise on
// it, or noise over the whole range. A whole number of notifications long,
// and far longer than any buffer on the way, so the window's state cannot
// match the end of the stream before the last byte is in.
QByteArray deviceBlock(bool noise)
{
    QByteArray block(1400 * 750, Qt::Uninitialized);
    QRandomGenerator random(99);
    for (qsizetype i = 0; i < block.size(); ++i) {
        const int v = noise ? int(random.bounded(256))
                            : 128 + int(std::lround(100 * std::sin(double(i) * 2 * M_PI / 50)))
                        + int(random.bounded(7)) - 3;
        block[i] = char(v);
    }
    return block;
}

// Counts the events of one kind that a widget receives.
class EventCounter : public QObject
{
public:
    EventCounter(QObject *target, QEvent::Type type) : m_type(type) { target->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            ++count;
        return false;
    }

private:
    QEvent::Type m_type;
};

// Counts the window's repaints: the repaints of its controls that follow one
// repaint request of the window are one repaint of the window.
class RepaintCounter : public QObject
{
public:
    explicit RepaintCounter(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    ~RepaintCounter() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest && watched == m_window) {
            m_requested = true;
        } else if (event->type() == QEvent::Paint && m_requested && watched->isWidgetType()
                   && static_cast<QWidget *>(watched)->window() == m_window) {
            m_requested = false;
            ++count;
        }
        return false;
    }

private:
    QWidget *m_window;
    bool m_requested = false;
};

// Receives the probe's posted events and notes how late each one is.
class PostProbe : public QObject
{
public:
    static constexpr QEvent::Type ProbeType = QEvent::Type(QEvent::User + 1);
    struct Event : QEvent
    {
        Clock::time_point posted = Clock::now();
        Event() : QEvent(ProbeType) {}
    };
    std::vector<double> delays;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != ProbeType)
            return QObject::event(e);
        delays.push_back(msSince(static_cast<Event *>(e)->posted));
        return true;
    }
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

// Arguments: rate in bytes per second (0: as fast as it goes), megabytes
// to send, waveform (0 sine, 1 noise), time base (400 or 3200 units),
// trigger (0 free run, 1 rising edge, 2 auto, at the start-up level).
void BM_Stream(benchmark::State &st)
{
    const qint64 rate = st.range(0);
    const qint64 total = st.range(1) << 20;
    const bool noise = st.range(2) != 0;
    const bool longSpan = st.range(3) == 3200;
    const Sweep::Trigger trigger = st.range(4) == 1 ? Sweep::Trigger::Rising
            : st.range(4) == 2                      ? Sweep::Trigger::Auto
                                                    : Sweep::Trigger::Free;

    for (auto _ : st) {
        PtyPair pty;
        if (!pty.isValid()) {
            st.SkipWithError("no pseudo-terminal");
            return;
        }
        Form1 form;
        form.setDevicePath(pty.slavePath().toLocal8Bit());
        form.show();
        auto *command1 = form.findChild<QPushButton *>(QStringLiteral("Command1"));
        auto *command2 = form.findChild<QPushButton *>(QStringLiteral("Command2"));
        auto *option12 = form.findChild<QRadioButton *>(QStringLiteral("Option12"));
        auto *text2 = form.findChild<QLineEdit *>(QStringLiteral("Text2"));
        auto *picture1 = form.findChild<QWidget *>(QStringLiteral("Picture1"));
        if (longSpan)
            form.findChild<QRadioButton *>(QStringLiteral("Option16"))->setChecked(true);
        const char *choice = trigger == Sweep::Trigger::Rising ? caption::RisingEdge : caption::AutoTrigger;
        if (trigger != Sweep::Trigger::Free && !chooseFromContextMenu(picture1, QString::fromUtf8(choice))) {
            st.SkipWithError("no such trigger in the plot's menu");
            return;
        }
        command2->click();
        command1->click();
        const CaptureSession &session = form.session();
        const Sweep &liveSweep = session.live();
        const PlotSurface &surface = form.findChild<PlotView *>(QStringLiteral("Picture1"))->surface();
        if (!session.isConnected() || !session.isSampling() || liveSweep.xSpan() != (longSpan ? 3200 : 400)
            || liveSweep.position() != 0 || liveSweep.trigger() != trigger) {
            st.SkipWithError("the window did not connect and start");
            return;
        }
        QApplication::processEvents();
        pty.read(2); // "d" and "o"

        // What the window must show at the end, worked out by the writer as
        // it goes: the same start, the same bytes.
        LiteralState expected;
        expected.xSpan = liveSweep.xSpan();
        expected.ySpan = liveSweep.ySpan();
        literalChooseTriggerOf(expected, liveSweep);
        PlotSurface expectedSurface(surface.image());
        QString expectedText;

        EventCounter plotPaints(picture1, QEvent::Paint);
        EventCounter text2Paints(text2, QEvent::Paint);
        RepaintCounter windowRepaints(&form);
        PostProbe postProbe;
        int clicks = 0;
        std::atomic<int> clicksSeen{0};
        Clock::time_point clickedAt;
        std::mutex clickMutex;
        QObject::connect(option12, &QRadioButton::clicked, &form, [&] {
            std::lock_guard lock(clickMutex);
            clickedAt = Clock::now();
            ++clicksSeen;
        });
        std::vector<double> clickDelays;

        // The per-byte procedure's result for the whole stream, worked out
        // from the same bytes before the clock starts, so that its pace
        // cannot hold up the window's.
        const QByteArray block = deviceBlock(noise);
        for (qint64 at = 0; at < total; at += 750) {
            const qsizetype offset = qsizetype(at % block.size());
            const QString t = literalTakeSamples(expected, expectedSurface,
                                                 QByteArrayView(block).sliced(offset, std::min<qint64>(750, total - at)));
            if (!t.isNull())
                expectedText = t;
        }

        const double rssStart = residentMegabytes();
        double rssMax = rssStart;
        double rssFirstHalfMax = rssStart;
        std::atomic<qint64> writtenSoFar{0};
        std::atomic<bool> writing{true};
        std::atomic<bool> probing{true};
        std::atomic<bool> probeEnded{false};
        Clock::time_point lastWrite;
        const Clock::time_point start = Clock::now();

        std::thread writer([&] {
            qint64 sent = 0;
            while (sent < total) {
                const qint64 step = rate > 0 ? std::max<qint64>(rate / 1000, 1) : 4096;
                const qsizetype offset = qsizetype(sent % block.size());
                const qsizetype n = qsizetype(std::min({step, total - sent, qint64(block.size() - offset)}));
                if (rate > 0) {
                    // Paced by the clock, so a late wake-up is made up.
                    std::this_thread::sleep_until(start + std::chrono::nanoseconds(sent * 1000000000 / rate));
                }
                if (!pty.write(block.sliced(offset, n)))
                    break;
                sent += n;
                writtenSoFar = sent;
            }
            lastWrite = Clock::now();
            writing = false;
        });

        QWindow *window = form.windowHandle();
        const QPoint clickAt = option12->mapTo(&form, option12->rect().center());
        std::thread probe([&] {
            ulong timestamp = 1000;
            while (probing) {
                std::this_thread::sleep_for(std::chrono::milliseconds(ProbeIntervalMs));
                if (!probing)
                    break;
                QCoreApplication::postEvent(&postProbe, new PostProbe::Event);
                // A click through the window-system queue, as the platform
                // delivers one; answered when the button reports it.
                const int before = clicksSeen;
                const Clock::time_point t0 = Clock::now();
                const QPointF global = window->mapToGlobal(clickAt);
                qt_handleMouseEvent(window, clickAt, global, Qt::LeftButton, Qt::LeftButton,
                                    QEvent::MouseButtonPress, Qt::NoModifier, int(timestamp += 1000));
                qt_handleMouseEvent(window, clickAt, global, Qt::NoButton, Qt::LeftButton,
                                    QEvent::MouseButtonRelease, Qt::NoModifier, int(timestamp += 1));
                while (clicksSeen == before && probing)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                std::lock_guard lock(clickMutex);
                if (clicksSeen != before) {
                    clickDelays.push_back(std::chrono::duration<double, std::milli>(clickedAt - t0).count());
                    ++clicks;
                }
            }
            probeEnded = true;
        });

        // Wait for the writer, then for the window to show the last byte.
        QEventLoop loop;
        Clock::time_point doneAt;
        bool done = false;
        const auto sampleResidentSize = [&] {
            const double rss = residentMegabytes();
            rssMax = std::max(rssMax, rss);
            if (writtenSoFar < total / 2)
                rssFirstHalfMax = std::max(rssFirstHalfMax, rss);
        };
        const auto check = [&] {
            if (writing || done)
                return;
            // The stream is far longer than its repeating block, so the
            // state matches only once the last byte is in.
            if (!form.framePending() && sameState(expected, liveSweep)
                && text2->text() == expectedText) {
                done = true;
                doneAt = Clock::now();
                loop.quit();
            }
        };
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, &form, sampleResidentSize);
        QObject::connect(&poll, &QTimer::timeout, &form, check);
        QObject::connect(&form.session().line(), &SerialLine::received, &form, check, Qt::QueuedConnection);
        QTimer::singleShot(std::chrono::seconds(600), &loop, &QEventLoop::quit);
        poll.start();
        loop.exec();
        poll.stop();
        probing = false;
        // A click the probe is handing over waits for this thread to deliver
        // it: events go on being processed until the probe has let go.
        while (!probeEnded)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        probe.join();
        if (!done) {
            writer.join();
            st.SkipWithError("bytes left unprocessed after the stream stopped");
            return;
        }
        writer.join();
        QApplication::processEvents();

        const double elapsedMs = std::chrono::duration<double, std::milli>(doneAt - start).count();
        st.SetIterationTime(elapsedMs / 1000);
        if (surface.image() != expectedSurface.image()) {
            st.SkipWithError("the plot differs from the per-byte procedure");
            return;
        }
        const double writeMs = std::chrono::duration<double, std::milli>(lastWrite - start).count();
        st.counters["in_MBps"] = double(total) / (1 << 20) / (writeMs / 1000);
        st.counters["MBps"] = double(total) / (1 << 20) / (elapsedMs / 1000);
        st.counters["drain_ms"] = std::chrono::duration<double, std::milli>(doneAt - lastWrite).count();
        st.counters["clicks"] = clicks;
        st.counters["click_p99_ms"] = percentile(clickDelays, 0.99);
        st.counters["click_max_ms"] = percentile(clickDelays, 1.0);
        st.counters["post_max_ms"] = percentile(postProbe.delays, 1.0);
        st.counters["plot_paints_per_frame"] = plotPaints.count / (elapsedMs / FrameMs);
        st.counters["text2_paints_per_frame"] = text2Paints.count / (elapsedMs / FrameMs);
        st.counters["window_repaints_per_frame"] = windowRepaints.count / (elapsedMs / FrameMs);
        st.counters["rss_start_MB"] = rssStart;
        st.counters["rss_first_half_max_MB"] = rssFirstHalfMax;
        st.counters["rss_max_MB"] = rssMax;
        command2->click();
    }
    st.SetBytesProcessed(st.iterations() * total);
}

// The floor for the flood: what cat takes from the same kind of terminal,
// written the same way (4096-byte writes from a thread). A reader on the
// terminal's device end reads into a 128 KiB buffer, as cat does, until
// every byte is in.
void BM_CatFloor(benchmark::State &st)
{
    const qint64 total = st.range(0) << 20;
    const QByteArray block = deviceBlock(true);
    for (auto _ : st) {
        PtyPair pty;
        const int reader = ::open(pty.slavePath().toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
        if (!pty.isValid() || reader < 0) {
            st.SkipWithError("no pseudo-terminal");
            return;
        }
        const Clock::time_point start = Clock::now();
        std::thread writer([&] {
            for (qint64 sent = 0; sent < total;) {
                const qsizetype offset = qsizetype(sent % block.size());
                const qsizetype n = qsizetype(std::min({qint64(4096), total - sent, qint64(block.size() - offset)}));
                if (!pty.write(block.sliced(offset, n)))
                    break;
                sent += n;
            }
        });
        std::vector<char> buffer(128 * 1024);
        qint64 received = 0;
        while (received < total) {
            const ssize_t n = ::read(reader, buffer.data(), buffer.size());
            if (n <= 0 && errno != EINTR && errno != EAGAIN)
                break;
            received += std::max<ssize_t>(n, 0);
        }
        const double elapsedMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        writer.join();
        ::close(reader);
        if (received < total) {
            st.SkipWithError("the reader did not get every byte");
            return;
        }
        st.SetIterationTime(elapsedMs / 1000);
        st.counters["MBps"] = double(total) / (1 << 20) / (elapsedMs / 1000);
    }
    st.SetBytesProcessed(st.iterations() * total);
}

} // namespace

BENCHMARK(BM_CatFloor)->ArgNames({"MB"})->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// 1 MB/s for 8 MB; as fast as the terminal goes for 100 MB.
BENCHMARK(BM_Stream)
        ->ArgNames({"rate", "MB", "noise", "xSpan", "trigger"})
        ->Args({1000000, 8, 0, 400, 0})
        ->Args({1000000, 8, 1, 400, 0})
        ->Args({1000000, 8, 1, 3200, 0})
        ->Args({1000000, 8, 0, 400, 1})
        ->Args({1000000, 8, 0, 400, 2})
        ->Args({0, 100, 0, 400, 0})
        ->Args({0, 100, 1, 400, 0})
        ->Args({0, 100, 1, 3200, 0})
        ->Args({0, 100, 1, 400, 1})
        ->Args({0, 100, 1, 400, 2})
        ->Iterations(1)
        ->UseManualTime()
        // With repetitions, the worst of them too (for the delays, the worst
        // click of all the runs).
        ->ComputeStatistics("max", [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); })
        ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
