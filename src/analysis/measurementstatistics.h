#ifndef MEASUREMENTSTATISTICS_H
#define MEASUREMENTSTATISTICS_H

#include "analysis/sweepfigures.h"

#include <QtGlobal>

#include <array>
#include <optional>

// One figure over the sweeps added since the last reset: the current value
// (or why it cannot be had) and the mean, least, greatest value and the
// standard deviation of those that could be had, kept by Welford's update
// so that a long run of nearly equal values loses no precision.
class FigureStatistics
{
public:
    void add(std::optional<double> value, SweepFigures::Missing why);
    // The current value alone, taken into nothing (a sweep looked at, not sampled).
    void show(std::optional<double> value, SweepFigures::Missing why);
    void reset() { *this = FigureStatistics(); }

    std::optional<double> current() const { return m_current; }
    SweepFigures::Missing whyNot() const { return m_whyNot; }
    // Sweeps whose figure could be had.
    qint64 count() const { return m_count; }
    // None before the first value.
    std::optional<double> mean() const;
    std::optional<double> minimum() const;
    std::optional<double> maximum() const;
    // The sample standard deviation, √(Σ(x − mean)² ÷ (n − 1)): the sweeps
    // are a sample of a signal that goes on, and its spread is what is
    // estimated. None below two values; 0 for equal values.
    std::optional<double> standardDeviation() const;

private:
    std::optional<double> m_current;
    SweepFigures::Missing m_whyNot = SweepFigures::Missing::NoSamples;
    qint64 m_count = 0;
    double m_mean = 0;
    double m_squares = 0; // Σ(x − mean)², as Welford keeps it
    double m_minimum = 0;
    double m_maximum = 0;
};

// Every figure of a sweep, over the sweeps since the last reset.
class MeasurementStatistics
{
public:
    // A complete sweep sampled: its figures become current and are counted.
    void add(const SweepFigures &figures);
    // A sweep looked at while stopped: current, counted in nothing.
    void show(const SweepFigures &figures);
    // Nothing counted; the current values stay.
    void reset();

    const FigureStatistics &of(Figure figure) const { return m_figures[std::size_t(figure)]; }
    // Sweeps added since the reset.
    qint64 sweeps() const { return m_sweeps; }

private:
    std::array<FigureStatistics, FigureCount> m_figures;
    qint64 m_sweeps = 0;
};

#endif // MEASUREMENTSTATISTICS_H
