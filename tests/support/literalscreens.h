#ifndef LITERALSCREENS_H
#define LITERALSCREENS_H

#include "acquisition/sweep.h"
#include "support/literalintake.h"

#include <QByteArray>
#include <QImage>

#include <map>
#include <set>
#include <vector>

// The per-byte procedure over a run of bytes, from a connect, with a
// sweep's spans and trigger: where each screen begins, the byte it stored
// first (-1 for a screen that only waited), and the picture and state each
// wanted screen is left with once its last byte is drawn, on a plot of this
// background. Free running a screen begins with the byte that clears the
// plot for it (the one that finds the sweep before full); with a trigger
// with the byte that starts its sweep, and it takes every byte up to the
// next start: the byte that ends its sweep and the wait after it are its
// own, and it stores first the bytes it kept from before its start, which
// the screen before took. The first screen begins with the first byte.
// Asked for, the state before each screen's first byte too, from which any
// screen can be drawn again on its own.
struct LiteralScreens
{
    std::vector<qint64> begins{0};
    std::vector<qint64> firstStored{-1};
    std::vector<LiteralState> starts;
    std::map<int, QImage> pictures;
    std::map<int, LiteralState> states;
    int count() const { return int(begins.size()); }
};

LiteralScreens literalScreens(const QByteArray &bytes, const Sweep &settings, const std::set<int> &wanted,
                              const QImage &background, bool keepStarts = false);

#endif // LITERALSCREENS_H
