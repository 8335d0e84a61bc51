#ifndef CAPTURESESSION_H
#define CAPTURESESSION_H

#include "acquisition/serialline.h"
#include "acquisition/sweep.h"
#include "analysis/measurements.h"
#include "analysis/sweepfigures.h"
#include "common/sampleinterval.h"
#include "history/history.h"
#include "history/recordingfile.h"
#include "history/screenindex.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

// What is acquired and shown, in one place: the line and whether it is
// connected, whether the device is sampling, what is on screen (the live
// sweep, a screen of the history or of an opened recording), the time per
// sample, the sweep's settings and the sweeps themselves: the one under way
// and the last complete one. The window's parts read it and ask it to act;
// it says what changed. No widgets.
//
// Every byte received goes through take(): to the recording (through
// received()), the sweep, the history and, once a sweep is complete, its
// copy that the measurements, the exports and the spectrum read while
// sampling.
class CaptureSession : public QObject
{
    Q_OBJECT

public:
    using Trigger = Sweep::Trigger;

    // How long the indexing of a recording holds the event loop at a time,
    // and how often at most it says how far it has come.
    static constexpr double IndexSliceMs = 10;
    static constexpr qint64 IndexAtOnceBytes = 1 << 20;
    // How far past the index a screen is found there and then (some ms).
    static constexpr qint64 FarScreenBytes = 8 << 20;
    static constexpr int CountedIntervalMs = 100;

    // Which sweep the readers read (measured()).
    enum class Measured {
        LastComplete,       // sampling: the last sweep that became full
        OnScreenIncomplete, // the live sweep on screen, not full
        OnScreen,           // the live sweep on screen, full or held
        Screen,             // a screen browsed (shownScreen())
    };

    CaptureSession();

    // The line, for its settings and faults; it is opened and closed here.
    SerialLine &line() { return m_line; }
    const SerialLine &line() const { return m_line; }
    bool isConnected() const { return m_line.isOpen(); }

    // Opens the line at path as a connect does: the live sweep on screen, a
    // recording closed, a new sweep, then reopen(). False, with the line's
    // failure, when it did not open.
    bool open(const QByteArray &path);
    // Opens the line again at path (its device came back): once open, a new
    // sweep, the device told to stop, lineOpened(). Nothing changes when it
    // does not open.
    bool reopen(const QByteArray &path);
    // The device is told to stop and the line closed; sampling ends.
    void close();

    bool isSampling() const { return m_sampling; }
    // Back to the live sweep, "o" sent; a single sweep starts from 0 and
    // holds once full.
    void startSampling();
    // Sampling ends, then "d" is sent.
    void stopSampling();
    // Sampling ends, nothing sent (the line is gone, or waited for).
    void endSampling();
    // Sampling resumes on a line opened again: "o" sent on a clear sweep.
    void resumeSampling();
    // Bytes came since the last start.
    bool receivedSinceStart() const { return m_receivedSinceStart; }
    // The line said the device takes nothing, and no byte has come since.
    bool isStalled() const { return m_stalled; }

    // The intake: bytes received.
    void take(const QByteArray &bytes);

    const SweepSettings &settings() const { return m_settings; }
    void setXSpan(int span);
    void setYSpan(int span);
    void setTrigger(Trigger trigger);
    // The level and the hysteresis band, in volts.
    void setTriggerLevel(double volts, double bandVolts);
    double triggerVolts() const { return m_triggerVolts; }
    double bandVolts() const { return m_bandVolts; }
    // Where a trigger's crossing is stored on the plot.
    void setTriggerPosition(SweepSettings::TriggerPosition position);
    // After a sweep, no crossing starts the next one for this long (in
    // bytes at the time per sample, rounded up).
    void setHoldoff(double ms);
    double holdoffMs() const { return m_holdoffMs; }
    // The next byte starts a sweep as auto's timeout would.
    void forceTrigger();
    // The plot was cleared: the held sweep on screen (a screen browsed, else
    // the live one) is no longer shown, nor read.
    void dropHeldSweep();
    // The next start captures one sweep, then stops.
    void setSingleSweep(bool on);
    bool singleSweep() const { return m_singleSweep; }
    // The device's time per sample: what every time shown counts in.
    void setSampleInterval(double ms);
    double sampleIntervalMs() const { return m_sampleIntervalMs; }
    double millisecondsPerUnit() const { return sampleinterval::millisecondsPerUnit(m_sampleIntervalMs); }

    // The live sweep, under way or stopped.
    const Sweep &live() const { return m_live; }
    // The sweep on screen: a screen browsed, else the live one.
    const Sweep &shown() const { return m_screen ? *m_screen : m_live; }
    // What the readout's neighbours read (the measurements, the exports,
    // the spectrum): while sampling the last complete sweep (the sweep on
    // screen until one is), stopped the sweep on screen.
    const Sweep &measured() const;
    Measured measuredIs() const;
    // The measurement box's figures of that sweep, over the positions it wrote.
    Measurements measurements() const;
    SweepFigures measuredFigures() const { return sweepFigures(measurements(), millisecondsPerUnit()); }
    // Sweeps completed since the start: a follower draws again when it moved.
    quint64 completedSweeps() const { return m_completed; }

    // Looking back, while stopped.
    const History &history() const { return m_history; }
    const RecordingFile *openedRecording() const { return m_recording.get(); }
    // A screen other than the live one is shown.
    bool isBrowsing() const { return m_screen.has_value(); }
    int shownScreen() const { return m_shownNumber; }
    // The byte the screen shown stored first (where its time is read).
    qint64 shownFirstByte() const { return m_shownFirstByte; }
    // What the screen shown asks to be drawn on a bare plot.
    const Sweep::Change &shownChange() const { return m_shownChange; }
    // The screens found so far: a recording is indexed a piece at a time
    // between events, the history at once.
    int screenCount();
    bool screensAllCounted();
    // The history's or the recording's screen, from 0; none while sampling.
    void showScreen(int number);
    // From the live screen: the screen before it, or the last screen when
    // the live sweep is not that one (a trigger or time base chosen since
    // the stop, or a new connect, changed it).
    void previousScreen();
    void nextScreen();
    // A recording's last screen, the history's live one.
    void newestScreen();
    // The bytes looked back over: the opened recording's, else the history.
    const ByteSource &browsedBytes() const { return source(); }
    // The screen that holds this byte of them; none while sampling. A byte
    // far beyond a recording's screens counted so far is shown once they
    // reach it (screenChanged then), unless another screen is asked for
    // first.
    void showScreenHolding(qint64 offset);
    // A screen swept from this byte on with no wait for a trigger, as far as
    // the span or the bytes reach; the next and previous screens are those
    // around the screen that holds it. None while sampling.
    void showFrom(qint64 firstByte);
    // A recording opened elsewhere, shown from its first screen.
    void showRecording(std::unique_ptr<RecordingFile> file);
    // The live sweep on screen again; a recording is closed.
    void backToLive();

signals:
    // Bytes received, before the sweep takes them (the recording's).
    void received(const QByteArray &bytes);
    // What the bytes changed on the live sweep (only the last sample when
    // not sampling), for the picture.
    void taken(const Sweep::Change &change);
    // A sweep began at position 0; for a trigger, the crossing came.
    void sweepStarted();
    // A sweep has just become full: measured() is it. Said for each one,
    // even several in one block of bytes, from within take().
    void sweepCompleted();
    // A single sweep is whole: sampling has ended; "d" is sent next.
    void singleSweepHeld();
    void lineOpened(const QByteArray &path);
    void samplingChanged(bool sampling);
    // Settings change now: what waits to be drawn was taken under the old.
    void aboutToChange();
    // The sweep's settings or the time per sample changed (a screen shown
    // is swept again from its first byte under them).
    void settingsChanged();
    // Another screen is shown, or the live one again, or a recording
    // opened or closed.
    void screenChanged();
    // More of a recording's screens were found (at most ten times a
    // second), or all of them.
    void screensCounted();

private:
    const ByteSource &source() const;
    ScreenIndex &index();
    // The screen that holds the byte, indexed as far as it if need be.
    int screenHoldingByte(qint64 offset);
    void indexSome();
    // The live sweep shows what the last screen holds.
    bool liveIsLastScreen();
    void applySettings(const SweepSettings &settings);
    void resweepShown();
    void keepCompleteSweep();
    void startSweeping();

    SerialLine m_line;
    bool m_sampling = false;
    bool m_receivedSinceStart = false;
    bool m_stalled = false;

    SweepSettings m_settings;
    double m_triggerVolts = 2.5;
    double m_bandVolts = 0.08; // 4 sample units: noise of a few does not fire the trigger
    bool m_singleSweep = false;
    double m_sampleIntervalMs = sampleinterval::DefaultMs;
    double m_holdoffMs = 0;

    Sweep m_live;
    std::optional<Sweep> m_lastComplete;
    quint64 m_completed = 0;

    History m_history;
    std::unique_ptr<RecordingFile> m_recording;
    std::unique_ptr<ScreenIndex> m_index;
    // Indexes a recording a slice at a time while the event loop runs.
    QTimer m_indexing;
    std::optional<qint64> m_farScreen; // a byte whose screen waits for the index
    QElapsedTimer m_lastCounted;
    std::optional<Sweep> m_screen;
    Sweep::Change m_shownChange;
    int m_shownNumber = -1;
    qint64 m_shownFirstByte = -1;
    qint64 m_shownBegin = -1;
    bool m_shownFrom = false; // swept from m_shownBegin, not an indexed screen
};

// Auto starts a sweep without a crossing once none came for this long.
inline constexpr double AutoTriggerWaitMs = 100;
// A time in bytes, which a re-sweep of the same bytes repeats exactly:
// ⌈ms ÷ time per sample⌉ (a quotient a rounding error above a whole number
// stays that number).
int bytesLasting(double ms, double msPerSample);
// Auto's wait in bytes.
int autoTriggerWaitBytes(double msPerSample);
// The longest holdoff the window offers.
inline constexpr double MaxHoldoffMs = 1000;
// What the line itself carries at most: ten bits a byte (start, eight data
// bits, stop) at its speed.
double lineRateSampleIntervalMs();

#endif // CAPTURESESSION_H
