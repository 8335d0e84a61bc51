#ifndef TRACECSV_H
#define TRACECSV_H

#include "display/cursorreadout.h"

#include <QByteArray>
#include <QtGlobal>

// The stored trace as CSV, UTF-8 with LF line ends: a header
// "position,time_ms,volts,value,received" and one row for each position
// first to last (none when last < first), time and volts exactly as the
// cursor readout shows them there; received is 1 where the position holds a
// byte received (the even ones) and 0 for a midpoint the plot draws between
// two (the odd ones).
QByteArray traceCsv(const quint8 *values, int first, int last,
                    double millisecondsPerUnit = DefaultMillisecondsPerUnit);

#endif // TRACECSV_H
