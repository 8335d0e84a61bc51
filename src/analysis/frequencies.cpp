#include "analysis/frequencies.h"

#include "common/fullscale.h"

#include <kissfft/kiss_fftr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace {

struct ConfigFree
{
    void operator()(kiss_fftr_cfg cfg) const { kiss_fftr_free(cfg); }
};
using Config = std::unique_ptr<std::remove_pointer_t<kiss_fftr_cfg>, ConfigFree>;

// Whether the median of values (the middle one in order, the upper of the
// two for an even count) lies above level: fewer than count / 2 + 1 of them
// at or below it. A count, not a sort.
bool medianAbove(const std::vector<double> &values, double level)
{
    std::size_t atOrBelow = 0;
    for (double v : values)
        atOrBelow += v <= level ? 1 : 0;
    return atOrBelow < values.size() / 2 + 1;
}

// Where between index - 1 and index + 1 the parabola through the three
// levels peaks, as an offset from index (within half a bin), and its level
// there. A tone under a Hann window has a main lobe close to a parabola in
// dB, so this reads it to a small part of a bin and a few hundredths of a dB.
Spectrum::Peak vertexAt(const Spectrum &s, int index)
{
    const double at = s.dbv[std::size_t(index)];
    Spectrum::Peak peak{s.frequencyOf(index), at};
    // The first bin's left neighbour is the DC bin, left out; the last has
    // none on its right.
    if (index == 0 || index + 1 >= int(s.dbv.size()))
        return peak;
    const double left = s.dbv[std::size_t(index - 1)];
    const double right = s.dbv[std::size_t(index + 1)];
    const double curvature = left - 2 * at + right;
    if (curvature >= 0)
        return peak;
    const double offset = std::clamp(0.5 * (left - right) / curvature, -0.5, 0.5);
    peak.hz = (index + 1 + offset) * s.binHz;
    peak.dbv = at - 0.25 * (left - right) * offset;
    return peak;
}

// highest: the first of the highest bins.
std::optional<Spectrum::Peak> clearPeak(const Spectrum &s, int highest)
{
    const double level = s.dbv[std::size_t(highest)];
    if (level <= Spectrum::FloorDbv)
        return std::nullopt;
    if (medianAbove(s.dbv, level - Spectrum::ClearPeakDb))
        return std::nullopt;
    return vertexAt(s, highest);
}

} // namespace

struct SpectrumAnalyser::Kept
{
    Config config;
    int transformSize = 0;
    // The periodic Hann window of count samples and its sum.
    std::vector<double> window;
    double windowSum = 0;
    std::vector<kiss_fft_scalar> in;
    std::vector<kiss_fft_cpx> out;

    void prepare(int count, int size)
    {
        if (size != transformSize) {
            config.reset(kiss_fftr_alloc(size, 0, nullptr, nullptr));
            transformSize = size;
            in.assign(std::size_t(size), 0);
            out.resize(std::size_t(size / 2 + 1));
        }
        if (int(window.size()) != count) {
            // What a longer sweep left beyond these samples is padding now.
            std::fill(in.begin() + count, in.end(), 0);
            window.resize(std::size_t(count));
            windowSum = 0;
            for (int i = 0; i < count; ++i) {
                // The periodic form: its sum is exactly count / 2.
                window[std::size_t(i)] = 0.5 - 0.5 * std::cos(2 * M_PI * i / count);
                windowSum += window[std::size_t(i)];
            }
        }
    }
};

SpectrumAnalyser::SpectrumAnalyser() : m_kept(std::make_unique<Kept>()) {}

SpectrumAnalyser::~SpectrumAnalyser() = default;

Spectrum SpectrumAnalyser::of(const std::vector<quint8> &samples, double sampleIntervalMs)
{
    Spectrum s;
    s.count = int(samples.size());
    if (s.tooFewSamples())
        return s;
    s.transformSize = kiss_fftr_next_fast_size_real(2 * s.count);
    s.binHz = 1000 / sampleIntervalMs / s.transformSize;
    Kept &k = *m_kept;
    k.prepare(s.count, s.transformSize);

    // The samples in volts, mean removed, under the window; the padding
    // beyond them stays zero.
    // Summed as integers, exactly as in doubles; each of the 256 sample
    // values in volts once, not each sample.
    const double mean = double(std::accumulate(samples.begin(), samples.end(), qint64(0))) / s.count;
    std::array<double, 256> volts;
    for (int v = 0; v < 256; ++v)
        volts[std::size_t(v)] = fullscale::volts(v - mean);
    for (std::size_t i = 0; i < samples.size(); ++i)
        k.in[i] = kiss_fft_scalar(volts[samples[i]] * k.window[i]);
    kiss_fftr(k.config.get(), k.in.data(), k.out.data());

    // A tone of amplitude A has |X| = A · Σw / 2, and an RMS of A / √2: in
    // dB, 10 log10 |X|² and a constant, one logarithm a bin (the natural
    // one, which log10 itself calls).
    const double toRms = 2 / k.windowSum / std::sqrt(2.0);
    const double offsetDb = 20 * std::log10(toRms);
    const double floorPower = std::pow(10.0, (Spectrum::FloorDbv - offsetDb) / 10);
    const double dbPerNeper = 10 / std::log(10.0);
    s.dbv.resize(k.out.size() - 1);
    std::size_t highest = 0;
    for (std::size_t b = 1; b < k.out.size(); ++b) {
        const double re = k.out[b].r;
        const double im = k.out[b].i;
        const double power = re * re + im * im;
        s.dbv[b - 1] = power > floorPower ? dbPerNeper * std::log(power) + offsetDb : Spectrum::FloorDbv;
        if (s.dbv[b - 1] > s.dbv[highest])
            highest = b - 1;
    }
    s.peak = clearPeak(s, int(highest));
    return s;
}

Spectrum spectrumOf(const std::vector<quint8> &samples, double sampleIntervalMs)
{
    return SpectrumAnalyser().of(samples, sampleIntervalMs);
}

std::vector<quint8> receivedSamples(const quint8 *values, TraceRange range)
{
    std::vector<quint8> samples;
    if (range.isEmpty())
        return samples;
    samples.reserve(std::size_t((range.last - range.first) / 2 + 1));
    for (int p = range.first + (range.first & 1); p <= range.last; p += 2)
        samples.push_back(values[p]);
    return samples;
}
