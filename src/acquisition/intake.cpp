#include "acquisition/intake.h"

#include <algorithm>

Sweep::Change takeNotingFullSweeps(Sweep &sweep, QByteArrayView bytes, const std::function<void()> &full)
{
    Sweep::Change change;
    while (!bytes.isEmpty()) {
        const qsizetype n = std::min<qsizetype>(sweep.bytesUntilFull(), bytes.size());
        const bool wasFull = sweep.isFull();
        change.append(sweep.take(bytes.first(n)));
        bytes = bytes.sliced(n);
        if (!wasFull && sweep.isFull())
            full();
    }
    return change;
}
