#ifndef INTAKE_H
#define INTAKE_H

#include "acquisition/sweep.h"

#include <QByteArrayView>

#include <functional>

// sweep.take(bytes), with full() called whenever the sweep has just become
// full (before the next byte clears it), so that a whole sweep can be kept
// even when a later byte of the same block starts the next one. taken, when
// given, is how many of the bytes the sweep took: all of them, unless it
// held full first. (The change's own count starts again at a clear.)
Sweep::Change takeNotingFullSweeps(Sweep &sweep, QByteArrayView bytes, const std::function<void()> &full,
                                   qsizetype *taken = nullptr);

#endif // INTAKE_H
