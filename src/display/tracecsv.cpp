/*
 * Builds CSV text from a run of stored samples, formatting time and volts through the cursor
 * readout's functions.
 */
#include "display/tracecsv.h"

#include "display/cursorreadout.h"

#include <algorithm>

QByteArray traceCsv(const quint8 *values, int first, int last, double millisecondsPerUnit)
{
    QByteArray csv("position,time_ms,volts,value,received\n");
    // An estimate of 32 bytes a row saves regrowing; an empty range adds none.
    csv.reserve(csv.size() + std::max(0, last - first + 1) * 32);
    for (int p = first; p <= last; ++p) {
        csv += QByteArray::number(p);
        csv += ',';
        csv += readoutTime(p, millisecondsPerUnit).toUtf8();
        csv += ',';
        csv += readoutVolts(values[p]).toUtf8();
        csv += ',';
        csv += QByteArray::number(values[p]);
        csv += p % 2 == 0 ? ",1\n" : ",0\n";
    }
    return csv;
}
