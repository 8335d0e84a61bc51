#include "acquisition/intake.h"

#include <algorithm>

Sweep::Change takeNotingFullSweeps(Sweep &sweep, QByteArrayView bytes, const std::function<void()> &full)
{
    Sweep::Change change;
    while (!bytes.isEmpty()) {
        // Each byte moves the sweep on by two at most: this many cannot
        // carry it past full.
        const qsizetype room = sweep.isFull() ? 1 : std::max(1, (sweep.xSpan() - sweep.position()) / 2);
        const qsizetype n = std::min(room, bytes.size());
        const bool wasFull = sweep.isFull();
        change.append(sweep.take(bytes.first(n)));
        bytes = bytes.sliced(n);
        if (!wasFull && sweep.isFull())
            full();
    }
    return change;
}
