#ifndef TRACECSV_H
#define TRACECSV_H

#include <QByteArray>
#include <QtGlobal>

// The stored trace as CSV, UTF-8 with LF line ends: a header
// "position,time_ms,volts,value" and one row for each position first to
// last (none when last < first), time and volts exactly as the cursor
// readout shows them there.
QByteArray traceCsv(const quint8 *values, int first, int last);

#endif // TRACECSV_H
