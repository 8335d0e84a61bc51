/*
 * Keeps running statistics of each figure without storing past values. MeasurementStatistics hands
 * every figure of a sweep to its own FigureStatistics, where add() shows and counts a value while
 * show() changes just the current one. A sweep is counted even when some figures are missing, so a
 * figure's count can be below the number of sweeps.
 */
#include "analysis/measurementstatistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

void FigureStatistics::show(std::optional<double> value, SweepFigures::Missing why)
{
    m_current = value;
    m_whyNot = value ? SweepFigures::Missing::None : why;
}

void FigureStatistics::add(std::optional<double> value, SweepFigures::Missing why)
{
    show(value, why);
    if (!value)
        return;
    const double x = *value;
    ++m_count;
    if (m_count == 1) {
        m_mean = m_minimum = m_maximum = x;
        m_squares = 0;
        return;
    }
    const double delta = x - m_mean;
    m_mean += delta / double(m_count);
    // One factor uses the old mean, the other the new one. For 2 then 4, delta is 2, the mean
    // becomes 3 and 2 * (4 - 3) = 2 is added, which gives a deviation of √(2 ÷ 1), about 1.41.
    m_squares += delta * (x - m_mean);
    m_minimum = std::min(m_minimum, x);
    m_maximum = std::max(m_maximum, x);
}

std::optional<double> FigureStatistics::mean() const
{
    return m_count > 0 ? std::optional<double>(m_mean) : std::nullopt;
}

std::optional<double> FigureStatistics::minimum() const
{
    return m_count > 0 ? std::optional<double>(m_minimum) : std::nullopt;
}

std::optional<double> FigureStatistics::maximum() const
{
    return m_count > 0 ? std::optional<double>(m_maximum) : std::nullopt;
}

std::optional<double> FigureStatistics::standardDeviation() const
{
    if (m_count < 2)
        return std::nullopt;
    // Equal values that binary cannot hold exactly (0.064) leave a hair of
    // rounding in the running mean, which is no spread: nothing within a
    // few units in the last place of the mean counts.
    const double deviation = std::sqrt(std::max(0.0, m_squares) / double(m_count - 1));
    if (deviation <= 16 * std::numeric_limits<double>::epsilon() * std::abs(m_mean))
        return 0.0;
    return deviation;
}

void MeasurementStatistics::add(const SweepFigures &figures)
{
    for (int f = 0; f < FigureCount; ++f)
        m_figures[std::size_t(f)].add(figures.values[std::size_t(f)], figures.missing[std::size_t(f)]);
    ++m_sweeps;
}

void MeasurementStatistics::show(const SweepFigures &figures)
{
    for (int f = 0; f < FigureCount; ++f)
        m_figures[std::size_t(f)].show(figures.values[std::size_t(f)], figures.missing[std::size_t(f)]);
}

void MeasurementStatistics::reset()
{
    for (FigureStatistics &figure : m_figures) {
        // Copied out first, because reset() overwrites the whole object, current value included.
        const std::optional<double> current = figure.current();
        const SweepFigures::Missing why = figure.whyNot();
        figure.reset();
        figure.show(current, why);
    }
    m_sweeps = 0;
}
