/*
 * Converts measurements from plot positions and sample units to the units shown, and gives each
 * figure either a value or the reason it is missing. Without samples it stops early; otherwise
 * levels are converted directly and the timed figures depend on what the measurement found.
 */
#include "analysis/sweepfigures.h"

#include "common/fullscale.h"

SweepFigures sweepFigures(const Measurements &m, double millisecondsPerUnit)
{
    SweepFigures figures;
    // Keeps value and reason in step: a value present clears the reason to None.
    const auto set = [&](Figure figure, std::optional<double> value, SweepFigures::Missing why) {
        figures.values[std::size_t(figure)] = value;
        figures.missing[std::size_t(figure)] = value ? SweepFigures::Missing::None : why;
    };
    if (m.count == 0) {
        // The reasons start as None, so each has to be set here too.
        for (int f = 0; f < FigureCount; ++f)
            set(Figure(f), std::nullopt, SweepFigures::Missing::NoSamples);
        return figures;
    }
    using Missing = SweepFigures::Missing;
    set(Figure::Maximum, fullscale::volts(m.maximum), Missing::None);
    set(Figure::Minimum, fullscale::volts(m.minimum), Missing::None);
    set(Figure::PeakToPeak, fullscale::volts(m.maximum - m.minimum), Missing::None);
    set(Figure::Mean, fullscale::volts(m.mean), Missing::None);
    set(Figure::Rms, fullscale::volts(m.rms), Missing::None);
    std::optional<double> period;
    std::optional<double> frequency;
    if (m.period) {
        period = *m.period * millisecondsPerUnit;
        // The period is in ms, hence 1000: 20 positions of 0.04 ms make 0.8 ms, which is 1250 Hz.
        frequency = 1000 / *period;
    }
    set(Figure::Period, period, Missing::NoWholeCycle);
    set(Figure::Frequency, frequency, Missing::NoWholeCycle);
    set(Figure::DutyCycle, m.dutyCycle ? std::optional<double>(*m.dutyCycle * 100) : std::nullopt,
        Missing::NoWholeCycle);
    set(Figure::RiseTime, m.riseTime ? std::optional<double>(*m.riseTime * millisecondsPerUnit) : std::nullopt,
        Missing::NoRisingEdge);
    set(Figure::FallTime, m.fallTime ? std::optional<double>(*m.fallTime * millisecondsPerUnit) : std::nullopt,
        Missing::NoFallingEdge);
    return figures;
}
