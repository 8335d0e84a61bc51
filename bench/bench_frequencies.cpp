// The spectrum of a full sweep of the widest time base, 1,600 samples: a
// plain real transform of the same size as the floor, the spectrum alone,
// the spectrum and its picture, the update of an open spectrum window (its
// readout and repaint asked for), and the same update painted. The painted
// update is held to four plain transforms.
#include "analysis/frequencies.h"
#include "benchmain.h"
#include "display/frequencyplot.h"
#include "window/form1.h"
#include "window/frequencywindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRadioButton>

#include <benchmark/benchmark.h>
#include <kissfft/kiss_fftr.h>

#include <cmath>
#include <memory>

namespace {

constexpr int FullSweep = 1600;
constexpr double IntervalMs = 0.08;
// 32 samples a cycle at 0.08 ms: 390.625 Hz, on a bin of the 3,200 transform.
constexpr double SineHz = 1000 / IntervalMs / 32;

std::vector<quint8> sineSamples()
{
    std::vector<quint8> samples;
    for (int i = 0; i < FullSweep; ++i)
        samples.push_back(quint8(std::lround(128 + 100 * std::sin(2 * M_PI * i / 32))));
    return samples;
}

bool peakRight(const Spectrum &s)
{
    return s.peak && std::abs(s.peak->hz - SineHz) <= s.binHz && s.transformSize == 2 * FullSweep;
}

// kiss_fftr alone on the padded size of a full sweep, set up once: what any
// spectrum of that sweep costs at least.
class PlainTransform
{
public:
    PlainTransform() : m_cfg(kiss_fftr_alloc(Size, 0, nullptr, nullptr), kiss_fftr_free)
    {
        const std::vector<quint8> samples = sineSamples();
        for (std::size_t i = 0; i < samples.size(); ++i)
            m_in[i] = kiss_fft_scalar(samples[i] - 128) / 255;
    }
    void run()
    {
        kiss_fftr(m_cfg.get(), m_in.data(), m_out.data());
        benchmark::DoNotOptimize(m_out.data());
    }
    // Microseconds a transform, over enough of them to be steady.
    double microseconds()
    {
        constexpr int Runs = 5000;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < Runs; ++i)
            run();
        return timer.nsecsElapsed() / 1000.0 / Runs;
    }

private:
    static constexpr int Size = 2 * FullSweep;
    std::unique_ptr<std::remove_pointer_t<kiss_fftr_cfg>, void (*)(void *)> m_cfg;
    std::vector<kiss_fft_scalar> m_in = std::vector<kiss_fft_scalar>(Size, 0);
    std::vector<kiss_fft_cpx> m_out = std::vector<kiss_fft_cpx>(Size / 2 + 1);
};

void BM_PlainTransform(benchmark::State &st)
{
    PlainTransform transform;
    for (auto _ : st)
        transform.run();
    st.SetItemsProcessed(st.iterations());
}

void BM_SpectrumOfFullSweep(benchmark::State &st)
{
    const std::vector<quint8> samples = sineSamples();
    SpectrumAnalyser analyser;
    Spectrum s;
    for (auto _ : st) {
        s = analyser.of(samples, IntervalMs);
        benchmark::DoNotOptimize(s.dbv.data());
    }
    if (!peakRight(s))
        st.SkipWithError("the sine's peak is not where it should be");
    st.SetItemsProcessed(st.iterations());
}

void BM_SpectrumComputedAndDrawn(benchmark::State &st)
{
    const std::vector<quint8> samples = sineSamples();
    SpectrumPlot plot(400, 280, {QStringLiteral("频率"), QStringLiteral("幅度")});
    SpectrumAnalyser analyser;
    Spectrum s;
    for (auto _ : st) {
        s = analyser.of(samples, IntervalMs);
        plot.draw(s.dbv, s.binHz, s.nyquistHz());
        benchmark::DoNotOptimize(plot.picture().constBits());
    }
    if (!peakRight(s))
        st.SkipWithError("the sine's peak is not where it should be");
    st.SetItemsProcessed(st.iterations());
}

// The open window on a real main window whose 64 ms sweep is full: what
// each followed sweep costs on the event thread, with its repaint only
// asked for (painted: 0) or painted there and then (painted: 1).
void BM_SpectrumWindowUpdate(benchmark::State &st)
{
    const bool painted = st.range(0) != 0;
    Form1 form;
    form.show();
    form.findChild<QRadioButton *>(QStringLiteral("Option16"))->setChecked(true);
    const std::vector<quint8> samples = sineSamples();
    // Taken as received while sampling, with no device; then stopped.
    CaptureSession &session = form.session();
    session.startSampling();
    session.take(QByteArray(reinterpret_cast<const char *>(samples.data()), qsizetype(samples.size())));
    session.stopSampling();
    const Sweep &sweep = session.shown();
    SpectrumWindow *window = nullptr;
    for (QAction *action : form.actions())
        if (action->text() == QStringLiteral("频谱…"))
            action->trigger();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *s = qobject_cast<SpectrumWindow *>(w); s && s->isVisible())
            window = s;
    if (!window || sweep.xSpan() != 3200 || !sweep.isFull()) {
        st.SkipWithError("no spectrum window on a full 64 ms sweep");
        return;
    }
    QApplication::processEvents();
    const double plainUs = PlainTransform().microseconds();
    QElapsedTimer timer;
    timer.start();
    for (auto _ : st) {
        window->showSweepMeasured();
        if (painted)
            QApplication::processEvents();
    }
    // In plain transforms of the same size, timed in the same process.
    const double plains = timer.nsecsElapsed() / 1000.0 / double(st.iterations()) / plainUs;
    st.counters["plain_transforms"] = plains;
    // Judged on a run long enough to be steady, not on the library's first
    // tries of a few iterations.
    if (painted && st.iterations() >= 1000)
        holdToBudget(st, plains <= 4, "a painted update over four plain transforms");
    if (!window->peakText().startsWith(QStringLiteral("峰值 391Hz")))
        st.SkipWithError(qPrintable(window->peakText()));
    st.SetItemsProcessed(st.iterations());
}

} // namespace

BENCHMARK(BM_PlainTransform)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpectrumOfFullSweep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpectrumComputedAndDrawn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpectrumWindowUpdate)->ArgName("painted")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
