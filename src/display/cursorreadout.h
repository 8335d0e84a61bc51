#ifndef CURSORREADOUT_H
#define CURSORREADOUT_H

#include <QString>

// Milliseconds per plot unit: twice the time per received sample, kept as
// the readout has always shown it.
inline constexpr double MillisecondsPerUnit = 0.04;

// The cursor readout for plot position v holding value (0 to 255): time and
// voltage, for example "4ms,2.50980392156863V". One plot unit is 0.04 ms;
// 255 is 5 V.
QString cursorReadout(int v, int value);

// The two numbers of the readout, as shown without their units.
QString readoutTime(int v);
QString readoutVolts(int value);

#endif // CURSORREADOUT_H
