#ifndef SAMPLEINTERVAL_H
#define SAMPLEINTERVAL_H

// The device's time per sample, in milliseconds, and what it makes of a
// plot unit: a sample is stored every two plot units.
namespace sampleinterval {

// Unless the operator sets another: a plot unit is then 0.04 ms, as the
// readout has always counted.
inline constexpr double DefaultMs = 0.08;
// What the window takes.
inline constexpr double MinMs = 0.0001;
inline constexpr double MaxMs = 1000;

constexpr double millisecondsPerUnit(double msPerSample)
{
    return msPerSample / 2;
}

constexpr bool isValid(double ms)
{
    return ms >= MinMs && ms <= MaxMs;
}

} // namespace sampleinterval

#endif // SAMPLEINTERVAL_H
