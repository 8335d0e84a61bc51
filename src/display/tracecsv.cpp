#include "display/tracecsv.h"

#include "display/cursorreadout.h"

QByteArray traceCsv(const quint8 *values, int span)
{
    QByteArray csv("position,time_ms,volts,value\n");
    csv.reserve(csv.size() + (span + 1) * 32);
    for (int p = 0; p <= span; ++p) {
        csv += QByteArray::number(p);
        csv += ',';
        csv += readoutTime(p).toUtf8();
        csv += ',';
        csv += readoutVolts(values[p]).toUtf8();
        csv += ',';
        csv += QByteArray::number(values[p]);
        csv += '\n';
    }
    return csv;
}
