#ifndef CURSORREADOUT_H
#define CURSORREADOUT_H

#include "common/sampleinterval.h"

#include <QString>

inline constexpr double DefaultSampleIntervalMs = sampleinterval::DefaultMs;
inline constexpr double DefaultMillisecondsPerUnit = sampleinterval::millisecondsPerUnit(DefaultSampleIntervalMs);

// The cursor readout for plot position v holding value (0 to 255): time and
// voltage, for example "4ms,2.50980392156863V"; 255 is 5 V.
QString cursorReadout(int v, int value, double millisecondsPerUnit = DefaultMillisecondsPerUnit);

// The two numbers of the readout, as shown without their units.
QString readoutTime(int v, double millisecondsPerUnit = DefaultMillisecondsPerUnit);
QString readoutVolts(int value);

// What lies between the first cursor at position first and the second at
// position second, holding firstValue and secondValue: "Δt=…ms ΔV=…V
// 1/Δt=…Hz", the differences second − first, signed, Δt and the inverse of
// |Δt| to three significant figures as the measurement box writes them
// ("—" for a Δt of 0), ΔV to two decimals: "Δt=31.5ms ΔV=4.00V 1/Δt=31.7Hz".
QString cursorDelta(int first, int firstValue, int second, int secondValue,
                    double millisecondsPerUnit = DefaultMillisecondsPerUnit);


// A time per sample as the window states it: at most four decimals, no
// trailing zeros ("0.08", "0.5208").
QString intervalText(double milliseconds);

#endif // CURSORREADOUT_H
