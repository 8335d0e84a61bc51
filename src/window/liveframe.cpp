/*
 * Merges the changes of several received blocks until paint() draws them in one go and starts
 * afresh.
 */
#include "window/liveframe.h"

#include "display/tracepainter.h"

void LiveFrame::add(const Sweep::Change &change)
{
    if (change.lastSample < 0)
        return;
    if (m_pending)
        m_change.append(change);
    else
        m_change = change;
    m_pending = true;
}

void LiveFrame::paint(PlotSurface &surface, const Sweep &sweep)
{
    // With taken at 0 there is nothing to draw, yet the waiting change is still dropped below.
    if (m_pending && m_change.taken > 0) {
        const tracepainter::LiveDrawing drawing{m_change.cleared, m_change.firstPoint,
                                                m_change.drawFrom, m_change.drawTo};
        tracepainter::paintLive(surface, drawing, sweep.trace().data(), sweep.xSpan(), sweep.ySpan());
    }
    m_pending = false;
    m_change = Sweep::Change();
}
