// Intake throughput: 750-byte blocks through the real sweep into the real
// drawing surface and a real QLineEdit, each block painted and its last byte
// shown as the window does once per frame, against the byte-by-byte
// procedure (text, style, coordinate system and drawing for every byte).
// The same with an edge trigger on, which waits at the start of each sweep,
// and through the capture session.
#include "acquisition/capturesession.h"
#include "acquisition/sweep.h"
#include "benchmain.h"
#include "display/numbertext.h"
#include "display/plotsurface.h"
#include "support/literalintake.h"
#include "window/pendingdrawing.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

namespace {

constexpr int NotificationSize = 750;
constexpr QRgb Red = 0xFFFF0000;

enum Wave { Sine, Noise };

// 64 KiB of device output, cycled through block by block. The sine has a
// period of 50 bytes, so a triggered sweep waits at most that long.
QByteArray stream(Wave wave)
{
    QByteArray bytes(1 << 16, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(wave == Sine ? 128 + 102 * std::sin(i * 2 * M_PI / 50) : random.bounded(256));
    return bytes;
}

// One period of a sine that a mid-scale rising edge locks onto: the crossing
// is the byte right after the one that ends a sweep, so every sweep is one
// period and a triggered sweep waits for nothing.
QByteArray lockedPeriod(int xSpan)
{
    const int period = xSpan / 2 + 1;
    QByteArray bytes(period, Qt::Uninitialized);
    for (int i = 0; i < period; ++i)
        bytes[i] = char(128 + int(std::lround(102 * std::sin(i * 2 * M_PI / period))));
    return bytes;
}

// Blocks of 750 bytes out of the given bytes repeated without end.
class Blocks
{
public:
    explicit Blocks(const QByteArray &cycle) : m_size(cycle.size())
    {
        while (m_bytes.size() < m_size + NotificationSize)
            m_bytes += cycle;
    }
    QByteArrayView next()
    {
        const QByteArrayView block(m_bytes.constData() + m_offset, NotificationSize);
        m_offset = (m_offset + NotificationSize) % m_size;
        return block;
    }

private:
    QByteArray m_bytes;
    qsizetype m_size;
    qsizetype m_offset = 0;
};

void runIntake(benchmark::State &st, const QByteArray &cycle, int xSpan, Sweep::Trigger trigger,
               SweepSettings::TriggerPosition position = SweepSettings::TriggerPosition::Left)
{
    // The window shows one of 256 texts, made once.
    std::array<QString, 256> texts;
    for (int v = 0; v < 256; ++v)
        texts[std::size_t(v)] = numberText(v);
    Blocks blocks(cycle);
    Sweep sweep;
    sweep.setXSpan(xSpan);
    sweep.setTrigger(trigger, 128);
    sweep.setTriggerPosition(position);
    // The window's band, and auto's wait of 100 ms of 0.08 ms samples.
    sweep.setHysteresis(4);
    sweep.setAutoWait(1250);
    PlotSurface surface;
    PendingDrawing frame;
    QLineEdit text2;
    for (auto _ : st) {
        frame.add(sweep.take(blocks.next()));
        const int last = frame.lastSample();
        frame.paint(surface, sweep);
        text2.setText(texts[std::size_t(last)]);
    }
    benchmark::DoNotOptimize(surface.image().constBits());
    st.SetBytesProcessed(st.iterations() * NotificationSize);
}

void BM_Intake(benchmark::State &st)
{
    runIntake(st, stream(Wave(st.range(1))), int(st.range(0)), Sweep::Trigger::Free);
}

// The same stream through the capture session, the window's one intake:
// the sweep as above, and besides it the history kept while sampling and a
// copy of each sweep the moment it is complete. Beside BM_Intake, what the
// session adds.
void BM_SessionIntake(benchmark::State &st)
{
    std::array<QString, 256> texts;
    for (int v = 0; v < 256; ++v)
        texts[std::size_t(v)] = numberText(v);
    Blocks blocks(stream(Wave(st.range(1))));
    CaptureSession session;
    session.setXSpan(int(st.range(0)));
    session.startSampling();
    PlotSurface surface;
    PendingDrawing frame;
    QLineEdit text2;
    QObject::connect(&session, &CaptureSession::taken, &session, [&](const Sweep::Change &change) { frame.add(change); });
    for (auto _ : st) {
        const QByteArrayView block = blocks.next();
        session.take(QByteArray::fromRawData(block.data(), block.size()));
        const int last = frame.lastSample();
        frame.paint(surface, session.live());
        text2.setText(texts[std::size_t(last)]);
    }
    benchmark::DoNotOptimize(surface.image().constBits());
    st.counters["sweeps"] = double(session.completedSweeps());
    st.SetBytesProcessed(st.iterations() * NotificationSize);
}

// The locked sine free-running, with a rising edge and with auto at
// mid-scale, side by side: the trigger's own cost.
void BM_IntakeLocked(benchmark::State &st)
{
    const int xSpan = int(st.range(0));
    const Sweep::Trigger trigger = st.range(1) == 1 ? Sweep::Trigger::Rising
            : st.range(1) == 2                      ? Sweep::Trigger::Auto
                                                    : Sweep::Trigger::Free;
    runIntake(st, lockedPeriod(xSpan), xSpan, trigger);
}

// The locked sine with a rising edge stored at a quarter or half the span:
// the bytes waited through are kept and laid out before the crossing.
void BM_IntakeTriggerPoint(benchmark::State &st)
{
    const int xSpan = int(st.range(0));
    const auto position = st.range(1) == 2 ? SweepSettings::TriggerPosition::Centre
                                           : SweepSettings::TriggerPosition::Quarter;
    runIntake(st, lockedPeriod(xSpan), xSpan, Sweep::Trigger::Rising, position);
}

// Auto with the level above a sine it never reaches: every sweep waits the
// whole 1250 bytes.
void BM_IntakeAutoUntriggered(benchmark::State &st)
{
    QByteArray bytes(3000, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(60 + int(std::lround(50 * std::sin(i * 2 * M_PI / 50))));
    runIntake(st, bytes, int(st.range(0)), Sweep::Trigger::Auto);
}

void BM_IntakeBytewise(benchmark::State &st)
{
    const QByteArray bytes = stream(Wave(st.range(1)));
    LiteralState s;
    s.xSpan = int(st.range(0));
    PlotSurface surface;
    QLineEdit text2;
    const auto show = [&](const QString &t) { text2.setText(t); };
    qsizetype offset = 0;
    for (auto _ : st) {
        if (offset + NotificationSize > bytes.size())
            offset = 0;
        literalTakeSamples(s, surface, QByteArrayView(bytes.constData() + offset, NotificationSize), show);
        offset += NotificationSize;
    }
    benchmark::DoNotOptimize(surface.image().constBits());
    st.SetBytesProcessed(st.iterations() * NotificationSize);
}

// The drawing surface's line routine against QPainter drawing the same
// one-segment-per-sample trace (one painter per notification), to show
// whether the hand-written rasteriser earns its place.
void BM_TraceLines_Surface(benchmark::State &st)
{
    const QByteArray bytes = stream(Sine);
    PlotSurface surface;
    surface.setSpans(3200, 250);
    for (auto _ : st) {
        surface.clear();
        surface.point(0, quint8(bytes[0]), 0xFF000000);
        for (int i = 1; i < NotificationSize; ++i)
            surface.lineTo(2 * i, quint8(bytes[i]), Red);
    }
    benchmark::DoNotOptimize(surface.image().constBits());
    st.SetItemsProcessed(st.iterations() * NotificationSize);
}

void BM_TraceLines_QPainter(benchmark::State &st)
{
    const QByteArray bytes = stream(Sine);
    QImage background(PlotSurface::Width, PlotSurface::Height, QImage::Format_RGB32);
    background.fill(Qt::black);
    QImage canvas = background;
    const double xf = (PlotSurface::Width - 1) / 3200.0;
    const double yf = (PlotSurface::Height - 1) / 250.0;
    for (auto _ : st) {
        QPainter painter(&canvas);
        painter.drawImage(0, 0, background);
        painter.setPen(QPen(Qt::red, 0));
        QPointF pen(0, (250 - quint8(bytes[0])) * yf);
        for (int i = 1; i < NotificationSize; ++i) {
            const QPointF to(2 * i * xf, (250 - quint8(bytes[i])) * yf);
            painter.drawLine(pen, to);
            pen = to;
        }
    }
    benchmark::DoNotOptimize(canvas.constBits());
    st.SetItemsProcessed(st.iterations() * NotificationSize);
}

void BM_NumberText(benchmark::State &st)
{
    int k = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(numberText(k * 5 / 255.0));
        k = (k + 1) % 1276;
    }
    st.SetItemsProcessed(st.iterations());
}

} // namespace

// Arguments: xSpan, waveform (0 sine, 1 noise).
BENCHMARK(BM_Intake)->ArgNames({"xSpan", "noise"})->Args({400, 0})->Args({3200, 0})->Args({400, 1})->Args({3200, 1})->Args({50, 0});
BENCHMARK(BM_SessionIntake)->ArgNames({"xSpan", "noise"})->Args({400, 0})->Args({3200, 0})->Args({50, 0});
BENCHMARK(BM_IntakeLocked)->ArgNames({"xSpan", "trigger"})->ArgsProduct({{50, 400, 3200}, {0, 1, 2}});
BENCHMARK(BM_IntakeTriggerPoint)->ArgNames({"xSpan", "position"})->ArgsProduct({{50, 400, 3200}, {1, 2}});
BENCHMARK(BM_IntakeAutoUntriggered)->ArgNames({"xSpan"})->Arg(400)->Arg(3200);
BENCHMARK(BM_IntakeBytewise)->ArgNames({"xSpan", "noise"})->Args({400, 0})->Args({3200, 0})->Args({400, 1})->Args({3200, 1})->Args({50, 0});
BENCHMARK(BM_TraceLines_Surface);
BENCHMARK(BM_TraceLines_QPainter);
BENCHMARK(BM_NumberText);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
