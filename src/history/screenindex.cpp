#include "history/screenindex.h"

#include <QElapsedTimer>

#include <algorithm>

qint64 ScreenIndex::sweepScreen(Sweep &sweep, const ByteSource &source, qint64 begin, Sweep::Change *change,
                                qint64 *firstStored)
{
    bool waits = false;
    qint64 at = sweepToWait(sweep, source, begin, change, firstStored, &waits);
    if (waits)
        waitForNext(sweep, source, at, source.end() - at);
    return at;
}

qint64 ScreenIndex::sweepToWait(Sweep &sweep, const ByteSource &source, qint64 begin, Sweep::Change *change,
                                qint64 *firstStored, bool *waits)
{
    *waits = false;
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
    if (cutShort)
        return end;
    *waits = true;
    return at;
}

bool ScreenIndex::waitForNext(Sweep &sweep, const ByteSource &source, qint64 &at, qint64 limit)
{
    const qint64 end = source.end();
    const qint64 stop = std::min(end, at + std::max<qint64>(limit, 1));
    while (at < stop && sweep.waitingForTrigger()) {
        const QByteArrayView bytes = source.piece(at, std::min<qint64>(stop - at, WaitPiece));
        if (bytes.isEmpty()) {
            // A source that holds less than it said ends the screen there.
            at = end;
            return true;
        }
        const qsizetype waited = sweep.takeWaiting(bytes);
        at += waited;
        if (waited < bytes.size())
            return true;
    }
    return at >= end || !sweep.waitingForTrigger();
}

ScreenIndex::ScreenIndex(const ByteSource &source, const SweepSettings &settings, Build build, Checkpoints checkpoints)
    : m_source(source), m_settings(settings.forScreens()), m_checkpointBytes(std::max<qint64>(checkpoints.everyBytes, 1)),
      m_maxCheckpoints(std::max<std::size_t>(checkpoints.atMost, 2)), m_sweep(settings), m_at(source.begin()),
      m_lastCheckpoint(source.begin())
{
    m_sweep.setHoldWhenFull(false);
    // Never moved as they grow: a copy of them all would hold the event
    // loop (reserved, not yet touched, they take no memory).
    m_checkpoints.reserve(m_maxCheckpoints + 1);
    m_checkpoints.push_back({0, m_at, m_sweep});
    m_complete = m_at >= source.end();
    if (build == Build::Whole)
        extendAll();
}

bool ScreenIndex::extend(double budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    // The clock is read every so many bytes rather than every screen.
    qint64 lookAt = reached() + LookBytes;
    while (indexNextScreen()) {
        if (reached() >= lookAt) {
            lookAt = reached() + LookBytes;
            if (double(clock.nsecsElapsed()) / 1e6 >= budgetMs)
                break;
        }
    }
    return m_complete;
}

bool ScreenIndex::indexNextScreen()
{
    if (m_complete)
        return false;
    // A trigger's waits are taken a piece at a time, so that a long stretch
    // with no crossing holds no slice up: the first screen's before its
    // sweep (the others begin with their crossing), and every screen's after
    // it, up to the byte that starts the next.
    if (m_step == Step::Begin) {
        m_waitAt = m_at;
        m_step = Step::BeforeSweep;
    }
    if (m_step == Step::BeforeSweep) {
        if (m_sweep.waitingForTrigger() && !waitForNext(m_sweep, m_source, m_waitAt, LookBytes))
            return true;
        bool waits = false;
        const qint64 at = sweepToWait(m_sweep, m_source, m_waitAt, nullptr, nullptr, &waits);
        if (!waits) {
            m_step = Step::Begin;
            return screenFound(at);
        }
        m_waitAt = at;
        m_step = Step::AfterSweep;
    }
    if (!waitForNext(m_sweep, m_source, m_waitAt, LookBytes))
        return true;
    m_step = Step::Begin;
    return screenFound(m_waitAt);
}

bool ScreenIndex::screenFound(qint64 next)
{
    if (next >= m_source.end()) {
        m_complete = true;
        return false;
    }
    m_at = next;
    ++m_number;
    if (m_at - m_lastCheckpoint >= m_checkpointBytes) {
        m_checkpoints.push_back({m_number, m_at, m_sweep});
        m_lastCheckpoint = m_at;
        if (m_checkpoints.size() > m_maxCheckpoints)
            thinCheckpoints();
    }
    return true;
}

void ScreenIndex::extendPast(qint64 offset)
{
    // A byte within a trigger's wait is the waiting screen's once the wait
    // has been read past it.
    while (reached() <= offset && indexNextScreen()) {
    }
}

void ScreenIndex::extendToScreen(int number)
{
    while (m_number < number && indexNextScreen()) {
    }
}

void ScreenIndex::extendAll()
{
    while (!extend(1000)) {
    }
}

void ScreenIndex::thinCheckpoints()
{
    // The first stays: every screen is found from one at or before it.
    std::size_t kept = 1;
    for (std::size_t i = 2; i < m_checkpoints.size(); i += 2)
        m_checkpoints[kept++] = std::move(m_checkpoints[i]);
    m_checkpoints.resize(kept);
    m_checkpointBytes *= 2;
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
    if (offset >= m_at)
        return m_number;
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
    number = std::clamp(number, 0, m_number);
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
