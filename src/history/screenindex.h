#ifndef SCREENINDEX_H
#define SCREENINDEX_H

#include "history/history.h"
#include "acquisition/sweep.h"

#include <vector>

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
// rather than from the start.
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

    // The sweep runs as settings says, but never holds when full.
    ScreenIndex(const ByteSource &source, const SweepSettings &settings);

    // What decides its screens: the settings it was made with, forScreens().
    const SweepSettings &settings() const { return m_settings; }

    int count() const { return m_count; }
    // The screen that holds this byte (the first or the last one for a byte
    // before or after those held).
    int screenHolding(qint64 offset) const;
    Screen screen(int number) const;

    // Takes one screen's bytes from begin on; returns where the next begins.
    static qint64 sweepScreen(Sweep &sweep, const ByteSource &source, qint64 begin,
                              Sweep::Change *change = nullptr, qint64 *firstStored = nullptr);

private:
    // How far apart the kept sweeps are at least, in bytes.
    static constexpr qint64 CheckpointBytes = 64 * 1024;
    // How much of a trigger's wait is read at a time.
    static constexpr qint64 WaitPiece = 4096;

    struct Checkpoint
    {
        int number;
        qint64 begin;
        Sweep sweep; // before the screen's first byte
    };
    const Checkpoint &checkpointFor(int number) const;

    const ByteSource &m_source;
    SweepSettings m_settings;
    std::vector<Checkpoint> m_checkpoints;
    int m_count = 0;
};

#endif // SCREENINDEX_H
