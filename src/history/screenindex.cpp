#include "history/screenindex.h"

#include <algorithm>

qint64 ScreenIndex::sweepScreen(Sweep &sweep, const ByteSource &source, qint64 begin, Sweep::Change *change,
                                qint64 *firstStored)
{
    const qint64 end = source.end();
    qint64 at = begin;
    if (firstStored)
        *firstStored = -1;
    bool cutShort = false;
    const auto take = [&](qint64 count) {
        const QByteArrayView bytes = source.piece(at, count);
        // A source that holds less than it said ends the screen there.
        cutShort = bytes.isEmpty();
        const Sweep::Change taken = sweep.take(bytes);
        at += bytes.size();
        if (change)
            change->append(taken);
        if (firstStored && *firstStored < 0 && sweep.position() > sweep.sweepStart()) {
            // The sweep's bytes since its first lie just before at.
            *firstStored = at - (sweep.position() - sweep.sweepStart()) / 2;
        }
    };
    // Free running, the byte that finds the sweep before full clears the
    // plot.
    if (at < end && sweep.position() >= sweep.xSpan())
        take(1);
    if (cutShort)
        return end;
    while (at < end && !cutShort && sweep.position() < sweep.xSpan()) {
        // Never past the byte that fills the sweep.
        take(std::min<qint64>(sweep.bytesUntilFull(), end - at));
    }
    if (cutShort || sweep.trigger() == Sweep::Trigger::Free)
        return cutShort ? end : at;
    // A trigger's sweep stays on screen while the next one waits: the byte
    // that ended it and those waited through are this screen's, up to the
    // one that starts the next.
    if (at < end && sweep.isFull())
        take(1);
    while (at < end && !cutShort && sweep.waitingForTrigger()) {
        const QByteArrayView bytes = source.piece(at, std::min<qint64>(end - at, WaitPiece));
        cutShort = bytes.isEmpty();
        const qsizetype waited = sweep.takeWaiting(bytes);
        at += waited;
        if (waited < bytes.size())
            break;
    }
    return cutShort ? end : at;
}

ScreenIndex::ScreenIndex(const ByteSource &source, const SweepSettings &settings)
    : m_source(source), m_settings(settings.forScreens())
{
    Sweep sweep(settings);
    sweep.setHoldWhenFull(false);
    qint64 at = source.begin();
    const qint64 end = source.end();
    int number = 0;
    qint64 lastCheckpoint = at;
    m_checkpoints.push_back({0, at, sweep});
    for (;;) {
        at = sweepScreen(sweep, source, at);
        if (at >= end)
            break;
        ++number;
        if (at - lastCheckpoint >= CheckpointBytes) {
            m_checkpoints.push_back({number, at, sweep});
            lastCheckpoint = at;
        }
    }
    m_count = number + 1;
}

const ScreenIndex::Checkpoint &ScreenIndex::checkpointFor(int number) const
{
    // The last one at or before the screen.
    auto after = std::upper_bound(m_checkpoints.begin(), m_checkpoints.end(), number,
                                  [](int n, const Checkpoint &c) { return n < c.number; });
    return *std::prev(after);
}

int ScreenIndex::screenHolding(qint64 offset) const
{
    auto after = std::upper_bound(m_checkpoints.begin(), m_checkpoints.end(), offset,
                                  [](qint64 o, const Checkpoint &c) { return o < c.begin; });
    const Checkpoint &from = after == m_checkpoints.begin() ? m_checkpoints.front() : *std::prev(after);
    Sweep sweep = from.sweep;
    int number = from.number;
    qint64 at = from.begin;
    for (;;) {
        const qint64 next = sweepScreen(sweep, m_source, at);
        if (next > offset || next >= m_source.end())
            return number;
        at = next;
        ++number;
    }
}

ScreenIndex::Screen ScreenIndex::screen(int number) const
{
    number = std::clamp(number, 0, m_count - 1);
    // From the screen before, so that what this one leaves unwritten holds
    // what the sweep before it left there, as it did when it was received.
    const Checkpoint &from = checkpointFor(std::max(number - 1, 0));
    Screen shown;
    shown.number = number;
    shown.sweep = from.sweep;
    qint64 at = from.begin;
    for (int n = from.number; n < number; ++n)
        at = sweepScreen(shown.sweep, m_source, at);
    shown.begin = at;
    shown.next = sweepScreen(shown.sweep, m_source, at, &shown.change, &shown.firstStored);
    return shown;
}
