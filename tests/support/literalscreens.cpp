/*
 * Runs the bytes singly through literalTakeSamples on a state and surface of its own, cutting the
 * run into screens wherever a byte finds the sweep full.
 */
#include "support/literalscreens.h"

#include "display/plotsurface.h"

LiteralScreens literalScreens(const QByteArray &bytes, const Sweep &settings, const std::set<int> &wanted,
                              const QImage &background)
{
    LiteralScreens result;
    LiteralState state;
    state.xSpan = settings.xSpan();
    state.ySpan = settings.ySpan();
    literalRestart(state);
    literalChooseTriggerOf(state, settings);
    PlotSurface surface(background);
    surface.setSpans(state.xSpan, state.ySpan);
    const auto keep = [&] {
        const int number = result.count() - 1;
        if (wanted.count(number)) {
            result.pictures[number] = surface.image().copy();
            result.states[number] = state;
        }
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Kept before the byte is taken, since taking it clears the plot.
        if (i > 0 && state.sweepPos >= state.xSpan) {
            keep();
            result.begins.push_back(i);
        }
        literalTakeSamples(state, surface, QByteArrayView(bytes).sliced(i, 1));
    }
    // The last screen, full or not, has no later byte to cause its keeping.
    keep();
    return result;
}
