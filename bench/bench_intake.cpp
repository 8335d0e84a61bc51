// Intake throughput: 750-byte notifications through the real intake into the
// real drawing surface and a real QLineEdit, against the byte-by-byte
// procedure (text, style, coordinate system and drawing for every byte).
#include "acquisition/intake.h"
#include "benchmain.h"
#include "display/numbertext.h"
#include "display/picturebox.h"
#include "support/literalintake.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int NotificationSize = 750;

enum Wave { Sine, Noise };

// 64 KiB of device output, cycled through notification by notification.
QByteArray stream(Wave wave)
{
    QByteArray bytes(1 << 16, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(wave == Sine ? 128 + 102 * std::sin(i * 2 * M_PI / 50) : random.bounded(256));
    return bytes;
}

ScopeState stateFor(int xSpan)
{
    ScopeState s;
    s.xSpan = qint16(xSpan);
    s.ySpan = 250;
    return s;
}

void BM_Intake(benchmark::State &st)
{
    const QByteArray bytes = stream(Wave(st.range(1)));
    ScopeState s = stateFor(int(st.range(0)));
    PictureBox picture;
    QLineEdit text2;
    qsizetype offset = 0;
    for (auto _ : st) {
        if (offset + NotificationSize > bytes.size())
            offset = 0;
        const QString t = takeSamples(s, picture, QByteArrayView(bytes.constData() + offset, NotificationSize));
        text2.setText(t);
        offset += NotificationSize;
    }
    benchmark::DoNotOptimize(picture.image().constBits());
    st.SetBytesProcessed(st.iterations() * NotificationSize);
}

void BM_IntakeBytewise(benchmark::State &st)
{
    const QByteArray bytes = stream(Wave(st.range(1)));
    ScopeState s = stateFor(int(st.range(0)));
    PictureBox picture;
    QLineEdit text2;
    const auto show = [&](const QString &t) { text2.setText(t); };
    qsizetype offset = 0;
    for (auto _ : st) {
        if (offset + NotificationSize > bytes.size())
            offset = 0;
        literalTakeSamples(s, picture, QByteArrayView(bytes.constData() + offset, NotificationSize), show);
        offset += NotificationSize;
    }
    benchmark::DoNotOptimize(picture.image().constBits());
    st.SetBytesProcessed(st.iterations() * NotificationSize);
}

// The drawing surface's line routine against QPainter drawing the same
// one-segment-per-sample trace (one painter per notification), to show
// whether the hand-written rasteriser earns its place.
void BM_TraceLines_Surface(benchmark::State &st)
{
    const QByteArray bytes = stream(Sine);
    PictureBox picture;
    picture.scale(0, 250, 3200, 0);
    for (auto _ : st) {
        picture.cls();
        picture.pSet(0, quint8(bytes[0]));
        for (int i = 1; i < NotificationSize; ++i)
            picture.line(2 * i, quint8(bytes[i]), 255);
    }
    benchmark::DoNotOptimize(picture.image().constBits());
    st.SetItemsProcessed(st.iterations() * NotificationSize);
}

void BM_TraceLines_QPainter(benchmark::State &st)
{
    const QByteArray bytes = stream(Sine);
    QImage background(PictureBox::Width, PictureBox::Height, QImage::Format_RGB32);
    background.fill(Qt::black);
    QImage canvas = background;
    const double xf = (PictureBox::Width - 1) / 3200.0;
    const double yf = (PictureBox::Height - 1) / 250.0;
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
BENCHMARK(BM_IntakeBytewise)->ArgNames({"xSpan", "noise"})->Args({400, 0})->Args({3200, 0})->Args({400, 1})->Args({3200, 1})->Args({50, 0});
BENCHMARK(BM_TraceLines_Surface);
BENCHMARK(BM_TraceLines_QPainter);
BENCHMARK(BM_NumberText);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
