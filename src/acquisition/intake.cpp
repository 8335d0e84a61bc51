/*
 * Splits a block where the sweep would become full, so that full() runs before the next byte, and
 * merges the pieces' changes.
 */
#include "acquisition/intake.h"

#include <algorithm>

Sweep::Change takeNotingFullSweeps(Sweep &sweep, QByteArrayView bytes, const std::function<void()> &full,
                                   qsizetype *taken)
{
    Sweep::Change change;
    qsizetype count = 0;
    while (!bytes.isEmpty()) {
        // At least 1 is needed here, even for a full sweep, or the loop never ends.
        const qsizetype n = std::min<qsizetype>(sweep.bytesUntilFull(), bytes.size());
        const bool wasFull = sweep.isFull();
        const Sweep::Change piece = sweep.take(bytes.first(n));
        count += piece.taken;
        change.append(piece);
        bytes = bytes.sliced(n);
        if (!wasFull && sweep.isFull())
            full();
    }
    if (taken)
        *taken = count;
    return change;
}
