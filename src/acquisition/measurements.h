#ifndef MEASUREMENTS_H
#define MEASUREMENTS_H

#include <QtGlobal>

#include <optional>

// The basic measurements of a bench oscilloscope, over the received samples
// (even positions) of a stored trace.
struct Measurements
{
    int count = 0; // samples measured
    int maximum = 0;
    int minimum = 0;
    double mean = 0;
    // In plot positions (two per sample); none when fewer than two whole
    // periods were seen.
    std::optional<double> period;
};

// Over the even positions 0 to last (inclusive). The period comes from the
// rising crossings of the level halfway between minimum and maximum, with a
// band of a quarter of the peak-to-peak either side, so that noise of a few
// counts around the level is not taken for more crossings.
Measurements measure(const quint8 *values, int last);

// The even positions to measure of a sweep at this write position, which
// started storing at sweepStart: those written so far, or the whole previous
// sweep when the new one has not stored anything yet.
int lastMeasuredPosition(int sweepPosition, int sweepStart, int xSpan);

#endif // MEASUREMENTS_H
