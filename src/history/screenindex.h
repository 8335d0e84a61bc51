#ifndef SCREENINDEX_H
#define SCREENINDEX_H

#include "history/history.h"
#include "acquisition/sweep.h"

#include <vector>

// How many sweeps a screen index keeps, and how far apart at first.
struct IndexCheckpoints
{
    qint64 everyBytes = 64 * 1024;
    std::size_t atMost = 8192; // about 34 MB of sweeps
};

// The screens of a run of bytes: the sweeps the sweep would have drawn,
// taking them from the first byte held on (as after a connect) with the
// time base and trigger of a given sweep. A screen begins with the byte
// that clears the plot (free running the one that finds the sweep before
// full, for a trigger the one that starts the sweep; or the run's first
// byte) and takes every byte up to the next such byte: a trigger's sweep
// stays on screen while the next one waits. A trigger's sweep also stores
// bytes from before its crossing, which the screen before took.
//
// The index keeps the sweep as it stood at a screen's beginning every so
// many bytes, so that any screen is swept again from the nearest of those
// rather than from the start. It is built a piece at a time (extend()), so
// that a large recording's first screens are shown at once and the rest is
// indexed while the window goes on; until it is complete, count() is the
// screens found so far. However many bytes there are, it keeps at most so
// many sweeps, further apart the more bytes there are.
class ScreenIndex
{
public:
    // A screen swept again: the sweep as it is after the screen's last
    // byte, with what the screen asks to be drawn on a bare plot.
    struct Screen
    {
        int number = -1;          // 0 for the first byte held
        qint64 begin = 0;         // the byte that cleared the plot for it
        qint64 firstStored = -1;  // the byte stored first, -1 while it waits
        qint64 next = 0;          // where the next screen begins (or the end)
        Sweep sweep;
        Sweep::Change change;
    };

    using Checkpoints = IndexCheckpoints;
    // Every screen found at once, or only the first screen's beginning
    // until extend() and the rest are called.
    enum class Build { Whole, AsAsked };

    // The sweep runs as settings says, but never holds when full.
    ScreenIndex(const ByteSource &source, const SweepSettings &settings, Build build = Build::Whole,
                Checkpoints checkpoints = {});

    // Sweeps on for about budgetMs (at least one screen); true once every
    // byte is indexed.
    bool extend(double budgetMs);
    void extendAll();
    // Sweeps on until the screen that holds offset is found, or this screen.
    void extendPast(qint64 offset);
    void extendToScreen(int number);
    bool isComplete() const { return m_complete; }
    // How far the screens are known: where the last one found begins.
    qint64 indexedTo() const { return m_at; }
    // The sweeps kept, for the memory they take.
    std::size_t checkpointCount() const { return m_checkpoints.size(); }

    // What decides its screens: the settings it was made with, forScreens().
    const SweepSettings &settings() const { return m_settings; }

    int count() const { return m_number + 1; }
    // The screen that holds this byte (the first or the last one for a byte
    // before or after those held; the last one found for a byte not yet
    // indexed: extendPast() first).
    int screenHolding(qint64 offset) const;
    Screen screen(int number) const;

    // Takes one screen's bytes from begin on; returns where the next begins.
    static qint64 sweepScreen(Sweep &sweep, const ByteSource &source, qint64 begin,
                              Sweep::Change *change = nullptr, qint64 *firstStored = nullptr);

private:
    // How much of a trigger's wait is read at a time.
    static constexpr qint64 WaitPiece = 4096;
    // How many bytes are indexed between two looks at the clock.
    static constexpr qint64 LookBytes = 64 * 1024;

    struct Checkpoint
    {
        int number;
        qint64 begin;
        Sweep sweep; // before the screen's first byte
    };
    const Checkpoint &checkpointFor(int number) const;
    // Every other sweep kept is let go, and they are kept twice as far apart.
    void thinCheckpoints();
    // A step of the indexing: one screen more, or a piece of a trigger's
    // wait; false when there is no more.
    bool indexNextScreen();
    bool screenFound(qint64 next);
    qint64 reached() const { return m_step == Step::Begin ? m_at : m_waitAt; }
    // A screen's sweep up to where a trigger's wait for the next begins
    // (*waits), or to the next screen's first byte.
    static qint64 sweepToWait(Sweep &sweep, const ByteSource &source, qint64 begin, Sweep::Change *change,
                              qint64 *firstStored, bool *waits);
    // A waiting trigger's bytes from at on, at most limit of them: true once
    // the byte that starts a sweep (or the end) is reached, at then on it.
    static bool waitForNext(Sweep &sweep, const ByteSource &source, qint64 &at, qint64 limit);

    const ByteSource &m_source;
    SweepSettings m_settings;
    std::vector<Checkpoint> m_checkpoints;
    qint64 m_checkpointBytes;
    std::size_t m_maxCheckpoints;
    // The indexing under way: the sweep at the beginning of screen m_number,
    // which begins at m_at.
    Sweep m_sweep;
    qint64 m_at = 0;
    int m_number = 0;
    qint64 m_lastCheckpoint = 0;
    bool m_complete = false;
    // Where in screen m_number the indexing stands, and how far a trigger's
    // wait has been read.
    enum class Step { Begin, BeforeSweep, AfterSweep };
    Step m_step = Step::Begin;
    qint64 m_waitAt = 0;
};

#endif // SCREENINDEX_H
