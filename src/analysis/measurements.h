#ifndef MEASUREMENTS_H
#define MEASUREMENTS_H

#include "common/tracerange.h"

#include <QtGlobal>

#include <optional>

// The basic measurements of a bench oscilloscope, over the received samples
// (even positions) of a stored trace. Times are in plot positions (two per
// sample); values in sample units (0 to 255).
struct Measurements
{
    int count = 0; // samples measured
    int maximum = 0;
    int minimum = 0;
    // The mean and the root mean square (DC included) over the whole cycles,
    // or over every sample without one.
    double mean = 0;
    double rms = 0;
    int cycles = 0; // whole cycles between the first and the last rising crossing
    // These three need a whole cycle.
    std::optional<double> period;
    std::optional<double> dutyCycle; // the part of each cycle above the mid level, 0 to 1
    // From 10 % to 90 % of the way between minimum and maximum (and back),
    // the mean over every such edge; none without one.
    std::optional<double> riseTime;
    std::optional<double> fallTime;
};

// Over the even positions of range. Cycles are counted between rising
// crossings of the level halfway between minimum and maximum, with a band of
// a quarter of the peak-to-peak either side, so that noise of a few counts
// around the level is not taken for more crossings; each crossing is then
// timed where the samples, joined by straight lines, pass the mid level.
Measurements measure(const quint8 *values, TraceRange range);

#endif // MEASUREMENTS_H
