#ifndef MEASUREMENTTEXT_H
#define MEASUREMENTTEXT_H

#include "acquisition/capturesession.h"
#include "analysis/measurements.h"

#include <QString>

// The measurement box's lines: maximum, minimum, peak-to-peak and mean in
// volts to two decimals; period and frequency to three significant figures;
// duty cycle to three figures in per cent; rise and fall time like the
// period; the root mean square like the mean; and, with a whole cycle, over
// how many cycles the figures are taken. A figure that cannot be had is "—"
// with the reason after it. Plot positions are millisecondsPerUnit apart.
QString measurementBoxText(const Measurements &m, double millisecondsPerUnit);

// Which sweep was measured; screen is the number of the screen browsed,
// from 0.
QString measuredLine(CaptureSession::Measured measured, int screen);

// The box's last line: the time per sample its times are counted in.
QString sampleIntervalLine(double sampleIntervalMs);

// The whole box for what the session measures: the figures, which sweep
// they are of, and the time per sample.
QString measurementBoxText(const CaptureSession &session);

#endif // MEASUREMENTTEXT_H
