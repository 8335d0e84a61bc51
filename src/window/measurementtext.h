#ifndef MEASUREMENTTEXT_H
#define MEASUREMENTTEXT_H

#include "acquisition/measurements.h"

#include <QString>

// The measurement box's lines: maximum, minimum, peak-to-peak and mean in
// volts to two decimals, then the period and frequency to three significant
// figures on the cursor readout's time scale, or "—" without a period.
QString measurementBoxText(const Measurements &m);

#endif // MEASUREMENTTEXT_H
