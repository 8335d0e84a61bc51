/*
 * Merges sweep changes until paint() draws them in one go and returns to the empty state.
 */
#include "window/pendingdrawing.h"

#include "display/tracepainter.h"

void PendingDrawing::add(const Sweep::Change &change)
{
    // A change without a last sample must not make a frame pending.
    if (change.lastSample < 0)
        return;
    if (m_pending)
        m_change.append(change);
    else
        m_change = change;
    m_pending = true;
}

void PendingDrawing::paint(PlotSurface &surface, const Sweep &sweep)
{
    if (m_pending && m_change.taken > 0)
        tracepainter::paintLive(surface, m_change, sweep.trace().data(), sweep.xSpan(), sweep.ySpan());
    m_pending = false;
    m_change = Sweep::Change();
}
