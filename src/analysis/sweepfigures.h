#ifndef SWEEPFIGURES_H
#define SWEEPFIGURES_H

#include "analysis/measurements.h"

#include <array>
#include <optional>

// A sweep's measurements in the units they are read in: times in ms, the
// frequency in Hz, levels in volts, the duty cycle in per cent. In the
// order a measurement log writes them.
enum class Figure { Period, Frequency, PeakToPeak, Maximum, Minimum, Mean, Rms, DutyCycle, RiseTime, FallTime };
inline constexpr int FigureCount = 10;

struct SweepFigures
{
    // Why a figure cannot be had.
    enum class Missing { None, NoSamples, NoWholeCycle, NoRisingEdge, NoFallingEdge };

    std::array<std::optional<double>, FigureCount> values;
    std::array<Missing, FigureCount> missing{};

    std::optional<double> of(Figure figure) const { return values[std::size_t(figure)]; }
    Missing whyNot(Figure figure) const { return missing[std::size_t(figure)]; }
};

// Plot positions are millisecondsPerUnit apart.
SweepFigures sweepFigures(const Measurements &m, double millisecondsPerUnit);

#endif // SWEEPFIGURES_H
