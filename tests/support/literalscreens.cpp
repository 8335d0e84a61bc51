#include "support/literalscreens.h"

#include "display/plotsurface.h"

LiteralScreens literalScreens(const QByteArray &bytes, const Sweep &settings, const std::set<int> &wanted,
                              const QImage &background, bool keepStarts)
{
    LiteralScreens result;
    LiteralState state;
    state.xSpan = settings.xSpan();
    state.ySpan = settings.ySpan();
    literalRestart(state);
    literalChooseTriggerOf(state, settings);
    const bool free = state.trigger == Sweep::Trigger::Free;
    if (keepStarts)
        result.starts.push_back(state);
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
        const int sample = quint8(bytes[i]);
        const bool starts = !free && literalWouldStart(state, sample);
        // Free running the byte that finds the sweep full begins the next
        // screen; with a trigger the start of a sweep, once this screen has
        // had its own.
        const bool begins = free ? i > 0 && state.sweepPos >= state.xSpan : starts && result.firstStored.back() >= 0;
        if (begins) {
            keep();
            result.begins.push_back(i);
            result.firstStored.push_back(-1);
            if (keepStarts)
                result.starts.push_back(state);
        }
        const int before = state.sweepPos;
        // With no picture wanted, only the states are worked out.
        if (wanted.empty())
            literalTakeSamples(state, QByteArrayView(bytes).sliced(i, 1));
        else
            literalTakeSamples(state, surface, QByteArrayView(bytes).sliced(i, 1));
        if (result.firstStored.back() >= 0)
            continue;
        if (starts) {
            // The bytes stored before the trigger point came just before it.
            result.firstStored.back() = i - (literalTriggerPoint(state) - state.sweepStart) / 2;
        } else if (free && before < state.xSpan && state.sweepPos == before + 2) {
            // A byte that stores moves the sweep on from where it stood.
            result.firstStored.back() = i;
        }
    }
    keep();
    return result;
}
