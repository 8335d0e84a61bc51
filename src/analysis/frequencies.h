#ifndef FREQUENCIES_H
#define FREQUENCIES_H

#include "analysis/measurements.h"
#include "common/tracerange.h"

#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

// The magnitude spectrum of the received samples of a stored trace.
//
// The mean is taken off, a Hann window applied, and the samples zero-padded
// to at least twice their number (the next size KissFFT handles fast), so a
// tone between two bins reads no more than about 0.4 dB low in its bin; the
// peak is read between bins. Levels are in dBV (0 dB is 1 V RMS): a sine of
// amplitude A volts reads 20 log10(A / √2).
struct Spectrum
{
    // Fewer samples than this give no spectrum worth drawing.
    static constexpr int MinSamples = 16;
    // A peak counts only this far above the spectrum's median level: white
    // noise over a sweep rises about 10 dB above its median, a sine as
    // strong as the noise about 24 dB.
    static constexpr double ClearPeakDb = 20;
    // The level of a bin with nothing in it, instead of minus infinity.
    static constexpr double FloorDbv = -200;

    int count = 0;        // samples taken
    int transformSize = 0; // after the zero-padding, 0 with too few samples
    double binHz = 0;     // frequency step between bins
    // Bins 1 to transformSize / 2: the DC bin is left out.
    std::vector<double> dbv;

    // The highest bin's tone, read between the bins: the vertex of the
    // parabola through that bin and its two neighbours in dB.
    struct Peak
    {
        double hz = 0;
        double dbv = 0;
    };
    std::optional<Peak> peak; // none for a flat line or noise

    bool tooFewSamples() const { return count < MinSamples; }
    double frequencyOf(int index) const { return (index + 1) * binHz; }
    double nyquistHz() const { return binHz * transformSize / 2; }
};

// Takes spectrum after spectrum, keeping what the next one of the same
// number of samples needs again: the transform's set-up, the window and the
// buffers. Sweep after sweep has the same size.
class SpectrumAnalyser
{
public:
    SpectrumAnalyser();
    ~SpectrumAnalyser();
    SpectrumAnalyser(const SpectrumAnalyser &) = delete;
    SpectrumAnalyser &operator=(const SpectrumAnalyser &) = delete;

    // The samples themselves (0 to 255), sampleIntervalMs apart.
    Spectrum of(const std::vector<quint8> &samples, double sampleIntervalMs);

private:
    struct Kept;
    std::unique_ptr<Kept> m_kept;
};

// One spectrum, with nothing kept for the next.
Spectrum spectrumOf(const std::vector<quint8> &samples, double sampleIntervalMs);

// The received samples of range (its even positions), as the measurements
// take them.
std::vector<quint8> receivedSamples(const quint8 *values, TraceRange range);

#endif // FREQUENCIES_H
