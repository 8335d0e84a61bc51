#ifndef TRACECSV_H
#define TRACECSV_H

#include <QByteArray>
#include <QtGlobal>

// The stored trace as CSV, UTF-8 with LF line ends: a header
// "position,time_ms,volts,value" and one row for each position 0 to span,
// time and volts exactly as the cursor readout shows them there.
QByteArray traceCsv(const quint8 *values, int span);

#endif // TRACECSV_H
