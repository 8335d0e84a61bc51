#ifndef FULLSCALE_H
#define FULLSCALE_H

#include <algorithm>
#include <cmath>

// The device's input range: a sample of 0 is 0 V, of MaxSample full scale.
namespace fullscale {

inline constexpr int MaxSample = 255;
inline constexpr double Volts = 5.0;

// A sample, or a mean of samples, in volts. Multiplied first and divided
// last, as every readout has always worked it out.
constexpr double volts(double sample)
{
    return sample * Volts / MaxSample;
}

// A level in volts as the nearest sample, 0 to MaxSample.
inline int sampleFromVolts(double volts)
{
    return std::clamp(int(std::lround(volts * MaxSample / Volts)), 0, MaxSample);
}

} // namespace fullscale

#endif // FULLSCALE_H
