#ifndef PENDINGDRAWING_H
#define PENDINGDRAWING_H

#include "acquisition/sweep.h"

class PlotSurface;

// The drawing that received bytes ask for, waiting for the next display
// frame: the sweep's changes of several blocks gathered into one, so that a
// frame draws only what can still be seen, and the last byte for the
// last-sample box.
class PendingDrawing
{
public:
    void add(const Sweep::Change &change);
    bool isPending() const { return m_pending; }
    // The last byte received, -1 when nothing is pending.
    int lastSample() const { return m_change.lastSample; }
    // Whether drawing it starts with a clear.
    bool clears() const { return m_pending && m_change.taken > 0 && m_change.cleared; }

    // Draws what waits onto the surface as the trace painter does for new
    // samples, then forgets it. The spans must not have changed since the
    // first change was added.
    void paint(PlotSurface &surface, const Sweep &sweep);

private:
    bool m_pending = false;
    Sweep::Change m_change;
};

#endif // PENDINGDRAWING_H
