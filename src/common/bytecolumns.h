#ifndef BYTECOLUMNS_H
#define BYTECOLUMNS_H

#include <QtGlobal>

// A run of bytes, first to before last, spread over count columns from the
// left: column x takes from start(x) to before stop(x). Where there are
// more columns than bytes, a byte stands in several columns.
struct ByteColumns
{
    qint64 first = 0;
    qint64 last = 1;
    int count = 1;

    qint64 span() const { return last - first; }
    qint64 start(int x) const { return first + span() * x / count; }
    qint64 stop(int x) const
    {
        const qint64 next = start(x + 1);
        return next > start(x) ? next : start(x) + 1;
    }
    // The column that takes this byte (the last of those that show it); may
    // lie outside 0 to count - 1 for a byte outside the run.
    int columnOf(qint64 byte) const
    {
        const qint64 d = byte - first;
        if (d < 0)
            return -1 - int((-d * count) / span());
        return int(((d + 1) * count + span() - 1) / span()) - 1;
    }
};

// The least and greatest sample of a column; none where min is -1.
struct ColumnEnvelope
{
    int min = -1;
    int max = -1;
    bool isEmpty() const { return min < 0; }
};

#endif // BYTECOLUMNS_H
