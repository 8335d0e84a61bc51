#include "analysis/frequencies.h"

#include "common/fullscale.h"

#include <kissfft/kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

namespace {

struct ConfigFree
{
    void operator()(kiss_fftr_cfg cfg) const { kiss_fftr_free(cfg); }
};
using Config = std::unique_ptr<std::remove_pointer_t<kiss_fftr_cfg>, ConfigFree>;

// The last configuration is kept: sweep after sweep has the same size.
kiss_fftr_cfg configFor(int size)
{
    static Config config;
    static int configSize = 0;
    if (size != configSize) {
        config.reset(kiss_fftr_alloc(size, 0, nullptr, nullptr));
        configSize = size;
    }
    return config.get();
}

// The samples in volts, mean removed, under a Hann window, zero-padded.
std::vector<kiss_fft_scalar> windowed(const std::vector<quint8> &samples, int size, double &windowSum)
{
    const int n = int(samples.size());
    const double mean = std::accumulate(samples.begin(), samples.end(), 0.0) / n;
    std::vector<kiss_fft_scalar> in(std::size_t(size), 0);
    windowSum = 0;
    for (int i = 0; i < n; ++i) {
        // The periodic form: its sum is exactly n / 2.
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / n);
        windowSum += w;
        in[std::size_t(i)] = kiss_fft_scalar(fullscale::volts(samples[std::size_t(i)] - mean) * w);
    }
    return in;
}

double median(std::vector<double> values)
{
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

std::optional<Spectrum::Peak> clearPeak(const Spectrum &s)
{
    const auto highest = std::max_element(s.dbv.begin(), s.dbv.end());
    if (highest == s.dbv.end() || *highest <= Spectrum::FloorDbv)
        return std::nullopt;
    if (*highest - median(s.dbv) < Spectrum::ClearPeakDb)
        return std::nullopt;
    return Spectrum::Peak{s.frequencyOf(int(highest - s.dbv.begin())), *highest};
}

} // namespace

Spectrum spectrumOf(const std::vector<quint8> &samples, double sampleIntervalMs)
{
    Spectrum s;
    s.count = int(samples.size());
    if (s.tooFewSamples())
        return s;
    s.transformSize = kiss_fftr_next_fast_size_real(2 * s.count);
    s.binHz = 1000 / sampleIntervalMs / s.transformSize;
    double windowSum = 0;
    const std::vector<kiss_fft_scalar> in = windowed(samples, s.transformSize, windowSum);
    std::vector<kiss_fft_cpx> out(std::size_t(s.transformSize / 2 + 1));
    kiss_fftr(configFor(s.transformSize), in.data(), out.data());
    // A tone of amplitude A has |X| = A · Σw / 2, and an RMS of A / √2.
    const double toRms = 2 / windowSum / std::sqrt(2.0);
    const double floorRms = std::pow(10.0, Spectrum::FloorDbv / 20);
    s.dbv.reserve(out.size() - 1);
    for (std::size_t k = 1; k < out.size(); ++k) {
        const double rms = std::hypot(double(out[k].r), double(out[k].i)) * toRms;
        s.dbv.push_back(20 * std::log10(std::max(rms, floorRms)));
    }
    s.peak = clearPeak(s);
    return s;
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
