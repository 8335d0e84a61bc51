#ifndef TRACERANGE_H
#define TRACERANGE_H

// Positions first to last of the stored trace, both included; empty when
// last < first.
struct TraceRange
{
    int first = 0;
    int last = -1;

    bool isEmpty() const { return last < first; }
};

#endif // TRACERANGE_H
