// Long seeded random sequences of operator actions and device traffic against
// a real window. After every step the window's state must satisfy its
// invariants and equal a small model of what the step should have done; the
// stored trace and the picture must equal the per-byte drawing of every byte
// received, with the cursor's redraws done by hand in between; every readout
// (the last sample, the cursor's time and voltage, the status line with the
// cursors' differences and the screen browsed, the spectrum's peak, the
// title) must be what the model works out from those bytes.
//
// Received data takes the real path: a pseudo-terminal, the serial line and
// the window's receive handler. The device stands behind a path of the
// test's own, so that one unplugged comes back where it was (自动重连).
// The history and the recordings browsed are swept again per byte.
//
// Each sequence starts from empty settings, so a seed replays on its own.
// Replay one sequence:  tst_randomsequence randomSequence:seed_17
// Other seeds or sizes: QUORVEL_SEED=<first seed> QUORVEL_SEQUENCES=<n> QUORVEL_STEPS=<n>

#include "analysis/frequencies.h"
#include "display/cursorreadout.h"
#include "display/numbertext.h"
#include "display/plotsurface.h"
#include "display/tracepainter.h"
#include "support/literalintake.h"
#include "support/literalscreens.h"
#include "support/popups.h"
#include "support/ptypair.h"
#include "window/captions.h"
#include "window/form1.h"
#include "window/measurementtext.h"
#include "support/ownsettings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Trigger = Sweep::Trigger;

const QString Connect = QString::fromUtf8(caption::Connect);
const QString Disconnect = QString::fromUtf8(caption::Disconnect);
const QString Start = QString::fromUtf8(caption::StartSampling);
const QString Stop = QString::fromUtf8(caption::StopSampling);
const QString Disconnected = QString::fromUtf8(status::Disconnected);
const QString Connected = QString::fromUtf8(status::Connected);
const QString Started = QString::fromUtf8(status::Started);
const QString Stopped = QString::fromUtf8(status::Stopped);
const QString NotOpen = QString::fromUtf8(status::PortNotOpen);
const QString OpenFailed = QString::fromUtf8(status::OpenFailed);
const QString Lost = QString::fromUtf8(status::ConnectionLost);
const QString WaitingForDevice = QString::fromUtf8(status::WaitingForDevice);
const QString StoppedWaiting = QString::fromUtf8(status::StoppedWaiting);
const QString Reconnected = QString::fromUtf8(status::Reconnected);
const QString NoDataPrefix = QString::fromUtf8(status::NoDataPrefix);
const QString WaitingForTrigger = QString::fromUtf8(status::WaitingForTrigger);
const QString AutoUntriggered = QString::fromUtf8(status::AutoUntriggered);
const QString ScreenAt = QString::fromUtf8(status::ScreenAt);
const QString SecondsFromStart = QString::fromUtf8(status::SecondsFromStart);
const QString ConnectFirst = QString::fromUtf8(message::ConnectFirst);
const QString DisconnectFirst = QString::fromUtf8(message::DisconnectFirst);
const QString OpenRecordingFailed = QString::fromUtf8(message::OpenRecordingFailed);
const QString WindowTitle = QString::fromUtf8(caption::WindowTitle);
const QString TitleWithRecording = QString::fromUtf8(caption::TitleWithRecording);
const QString InitialReadout = QString::fromUtf8(caption::InitialReadout);

constexpr int DefaultSequences = 60;
constexpr int DefaultSteps = 500;
// The longest wait for a condition: long, for a machine loaded several times over.
constexpr int WaitMs = 30000;

// The sweep's trigger at start: 2.5 V and a band of 0.08 V, in sample units.
constexpr int LevelUnits = 128;
constexpr int BandUnits = 4;
constexpr double DefaultIntervalMs = 0.08;
// What the history keeps: ten minutes at the line rate.
constexpr qint64 HistoryBytes = 1152000;
// The status line's clocked hints; a coarse timer may fire 5 % early.
constexpr qint64 TriggerWaitHintMs = 1000;
constexpr qint64 NoDataHintMs = 2000;
constexpr qint64 TimerSlackMs = 100;

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

// Waits, handling events, until done() holds or timeoutMs pass.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = WaitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(1);
    }
    return true;
}

// A time in whole samples, rounded up.
int bytesLasting(double ms, double msPerSample)
{
    return std::max(0, int(std::ceil(ms / msPerSample - 1e-9)));
}

// Auto starts a sweep anyway after 100 ms of samples without a crossing.
int autoWaitBytes(double msPerSample)
{
    return bytesLasting(100, msPerSample);
}

// Answers every modal message box as soon as it shows, noting its text.
class BoxAnswerer
{
public:
    BoxAnswerer()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            seen.append(box->text());
            if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
        });
        m_timer.start();
    }

    QStringList seen;

private:
    QTimer m_timer;
};

// Answers the first modal dialog of type T that shows while it lives.
template <typename T>
class DialogAnswer
{
public:
    explicit DialogAnswer(std::function<void(T *)> answer)
        : m_answer(std::move(answer))
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || m_answered)
                return;
            m_answered = true;
            m_timer.stop();
            m_answer(dialog);
        });
        m_timer.start();
    }

    bool answered() const { return m_answered; }

private:
    std::function<void(T *)> m_answer;
    QTimer m_timer;
    bool m_answered = false;
};

// Opens the widget's context menu and clicks the entry as the operator does:
// a disabled one does nothing. Whether it was enabled; nothing when the menu
// has no such entry.
std::optional<bool> clickMenuEntry(QWidget *widget, const QString &item)
{
    std::optional<bool> enabled;
    whenShown([&enabled, item] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!popupIsUp(menu))
            return false;
        QAction *action = menuAction(menu, item);
        menu->close();
        if (action) {
            enabled = action->isEnabled();
            action->trigger();
        }
        return true;
    });
    openContextMenu(widget);
    return enabled;
}

// The received samples of a sweep state: the even positions it wrote (a
// held sweep's, none once it was cleared).
std::vector<quint8> receivedOf(const LiteralState &state)
{
    std::vector<quint8> samples;
    const TraceRange written = literalWrittenPositions(state);
    for (int p = written.first + written.first % 2; p <= written.last; p += 2)
        samples.push_back(state.samples[std::size_t(p)]);
    return samples;
}

// The sweep is whole: full, or a trigger's full sweep held while the next
// one waits.
bool isComplete(const LiteralState &state)
{
    return state.sweepPos >= state.xSpan || state.held;
}

// The spectrum window's peak line for a sweep state.
QString spectrumTextOf(const LiteralState &state, double msPerSample)
{
    const Spectrum spectrum = spectrumOf(receivedOf(state), msPerSample);
    if (spectrum.tooFewSamples())
        return QString::fromUtf8(caption::TooFewSamples);
    if (!spectrum.peak)
        return QString::fromUtf8(caption::NoClearPeak);
    return QString::fromUtf8(caption::SpectrumPeak)
            .arg(frequencyText(spectrum.peak->hz), measurementFigureText(spectrum.peak->dbv) + QStringLiteral("dBV"));
}

// The status line as its rules say: the last action's text and, over it,
// the hints, the newest shown. The two that come by the clock (nothing
// received 2 s after a start, a trigger waited for 1 s) may stand once
// their time has come; the model says when.
struct StatusModel
{
    enum class Hint { AutoUntriggered, Browsing };
    struct Raised
    {
        Hint hint;
        QStringList texts; // any of them (a clock time known to the second within bounds)
    };

    QString action;
    bool actionIsDelta = false;
    std::vector<Raised> hints;
    bool noDataMayShow = false;
    bool waitMayShow = false;

    void setAction(const QString &text)
    {
        action = text;
        actionIsDelta = false;
        hints.clear();
        noDataMayShow = false;
        waitMayShow = false;
    }
    void showDelta(const QString &text)
    {
        setAction(text);
        actionIsDelta = !text.isEmpty();
    }
    // The differences are now these, where they are still what is shown.
    void deltaChanged(const QString &now)
    {
        if (actionIsDelta && hints.empty())
            showDelta(now);
    }
    void raise(Hint hint, const QStringList &texts)
    {
        drop(hint);
        hints.push_back({hint, texts});
    }
    void drop(Hint hint)
    {
        hints.erase(std::remove_if(hints.begin(), hints.end(), [hint](const Raised &r) { return r.hint == hint; }),
                    hints.end());
    }
    QStringList shown() const { return hints.empty() ? QStringList{action} : hints.back().texts; }
};

// A screen of the history or of a recording on the plot: the state before
// its first byte and its bytes, from which it is drawn again, and the state
// it left.
struct Shown
{
    int number = 0;
    qint64 begin = 0;     // in the source: the byte that began it
    qint64 firstByte = 0; // in the source: the byte stored first, or its first
    LiteralState start;
    QByteArray bytes;
    LiteralState state;
    bool cleared = false; // 信息清除 let its held sweep go
};

// A block of the history and when it came: written after t0, taken by t1.
struct Arrival
{
    qint64 first;
    qint64 end;
    qint64 t0;
    qint64 t1;
};

// What a step should leave behind, kept independently of the window. The
// capture state and the picture are the per-byte oracle's.
struct Model
{
    QImage bare;
    bool portOpen = false;
    bool sampling = false;
    bool devicePresent = true;
    bool waiting = false; // for the lost device, 自动重连 on
    bool reconnectOn = false;
    LiteralState capture;
    PlotSurface picture;
    std::optional<PlotSurface> kept; // the stopped picture, while a screen is browsed
    int scrollValue = 0;
    int scrollMax = 400;
    int second = tracepainter::NoCursor;
    QString command1 = Start;
    QString command2 = Connect;
    QString text2;
    QString text6 = InitialReadout;
    StatusModel status;
    int timeOption = 13;
    int rangeOption = 12;
    double intervalMs = DefaultIntervalMs;
    double holdoffMs = 0; // as the dialog took it; the capture has it in bytes
    QString devicePath;
    // 单次: the next start captures one sweep and holds it.
    bool singleSweep = false;
    bool hold = false;

    // Looking back: every byte taken while sampling, a recording opened.
    QByteArray history;
    qint64 historyBegin = 0;
    quint64 historyVersion = 0;
    std::vector<Arrival> arrivals;
    std::optional<QByteArray> recording;
    QString recordingName;
    quint64 recordingNumber = 0;
    std::optional<Shown> shown;

    // The complete sweeps, and what the spectrum window shows.
    std::optional<LiteralState> lastComplete;
    quint64 completed = 0;
    // What the sequence tried of the trigger, for the totals.
    qint64 forcedStarts = 0;
    qint64 triggeredStarts = 0;
    qint64 startsPastLeft = 0;
    bool receivedSinceStart = false;
    bool spectrumShown = false;
    QString spectrumText;
    quint64 spectrumDrawn = 0;

    // When the clocked hints' waits may have begun (the test's clock), -1: none.
    qint64 noDataSince = -1;
    qint64 waitSince = -1;

    void start(const QImage &background)
    {
        bare = background;
        picture = PlotSurface(bare);
        capture.triggerLevel = LevelUnits;
        literalChooseBand(capture, BandUnits);
        capture.autoWait = autoWaitBytes(intervalMs);
        rescale();
    }

    const LiteralState &shownState() const { return shown ? shown->state : capture; }
    double msPerUnit() const { return intervalMs / 2; }

    QString readout() const
    {
        const LiteralState &s = shownState();
        return cursorReadout(scrollValue, s.samples[std::size_t(scrollValue)], msPerUnit());
    }
    QString delta() const
    {
        const LiteralState &s = shownState();
        return cursorDelta(scrollValue, s.samples[std::size_t(scrollValue)], second, s.samples[std::size_t(second)],
                           msPerUnit());
    }

    // The cursor redraw: the plot cleared, the dashed cursor lines, the
    // first point and the stored trace of the sweep on screen as the
    // reference says it is redrawn (a held sweep's, nothing while a trigger
    // waits with nothing held), odd positions included, in the coordinate
    // system in force.
    void redraw()
    {
        const LiteralState &s = shownState();
        picture.setStyle(PlotSurface::Style::Dashed);
        picture.clear();
        picture.line(scrollValue, 0, scrollValue, tracepainter::CursorTop, qRgb(255, 255, 255));
        if (second != tracepainter::NoCursor)
            picture.line(second, 0, second, tracepainter::CursorTop, qRgb(0, 255, 255));
        const TraceRange drawn = literalRedrawn(s);
        if (drawn.isEmpty())
            return;
        picture.point(drawn.first, s.samples[std::size_t(drawn.first)], qRgb(0, 0, 0));
        for (int i = drawn.first + 1; i <= drawn.last; ++i)
            picture.lineTo(i, s.samples[std::size_t(i)], qRgb(255, 0, 0));
    }

    // The scroll bar set: nothing when it stands there already.
    void setScroll(int value)
    {
        value = std::clamp(value, 0, scrollMax);
        if (value == scrollValue)
            return;
        scrollValue = value;
        if (second != tracepainter::NoCursor)
            status.showDelta(delta());
        text6 = readout();
        redraw();
    }

    void placeSecond(int position)
    {
        second = position;
        redraw();
        status.showDelta(delta());
    }

    void clearSecond()
    {
        second = tracepainter::NoCursor;
        redraw();
        status.showDelta(QString());
    }

    // The second cursor goes without a redraw.
    bool dropSecond()
    {
        if (second == tracepainter::NoCursor)
            return false;
        second = tracepainter::NoCursor;
        status.deltaChanged(QString());
        return true;
    }

    void rescale() { picture.setSpans(shownState().xSpan, shownState().ySpan); }

    // What the spectrum reads: while sampling the last complete sweep (the
    // one on screen until there is one), stopped the sweep on screen.
    const LiteralState &measured() const { return sampling && lastComplete ? *lastComplete : shownState(); }
    void showSpectrum()
    {
        if (!spectrumShown)
            return;
        spectrumText = spectrumTextOf(measured(), intervalMs);
        spectrumDrawn = completed;
    }

    // Bytes received: drawn while sampling; otherwise only shown in Text2.
    // A single sweep that is whole ends the sampling, the rest of the
    // block only shown: true then ("d" goes to the device).
    bool take(const QByteArray &bytes, qint64 t0, qint64 t1)
    {
        if (bytes.isEmpty())
            return false;
        receivedSinceStart = true;
        status.noDataMayShow = false;
        if (!sampling) {
            text2 = numberText(quint8(bytes.back()));
            return false;
        }
        bool started = false;
        bool untriggered = false;
        bool held = false;
        qsizetype taken = 0;
        for (; taken < bytes.size(); ++taken) {
            // A held sweep already full takes nothing more.
            if (hold && capture.sweepPos >= capture.xSpan) {
                held = true;
                break;
            }
            const int before = capture.sweepPos;
            const bool forced = capture.forced;
            literalTakeSamples(capture, picture, QByteArrayView(bytes).sliced(taken, 1));
            // From 0 a sweep starts: free running after a new line, or a
            // trigger's, wherever its point is.
            if (before == 0 && capture.sweepPos != 0) {
                started = true;
                untriggered = capture.untriggered;
                forcedStarts += forced;
                if (capture.trigger != Trigger::Free) {
                    ++triggeredStarts;
                    startsPastLeft += literalTriggerPoint(capture) > 0;
                }
            }
            if (before < capture.xSpan && capture.sweepPos >= capture.xSpan) {
                lastComplete = capture;
                ++completed;
                if (hold) {
                    held = true;
                    ++taken;
                    break;
                }
            }
        }
        text2 = numberText(quint8(bytes.back()));
        if (taken > 0) {
            const qint64 first = historyBegin + history.size();
            arrivals.push_back({first, first + taken, t0, t1});
            history += bytes.left(taken);
            if (history.size() > HistoryBytes) {
                const qint64 dropped = history.size() - HistoryBytes;
                history.remove(0, dropped);
                historyBegin += dropped;
            }
            ++historyVersion;
        }
        if (started) {
            waitSince = -1;
            status.waitMayShow = false;
            if (untriggered)
                status.raise(StatusModel::Hint::AutoUntriggered, {AutoUntriggered});
            else
                status.drop(StatusModel::Hint::AutoUntriggered);
        }
        if (held) {
            // It stays on screen for the cursor.
            endSampling();
            status.setAction(Stopped);
            return true;
        }
        // Each whole sweep once, at the frame.
        if (spectrumShown && completed != spectrumDrawn)
            showSpectrum();
        return false;
    }

    // Sampling ends, with the scroll bar back at 0.
    void endSampling()
    {
        if (!sampling)
            return;
        sampling = false;
        command1 = Start;
        noDataSince = -1;
        waitSince = -1;
        setScroll(0);
        showSpectrum();
    }

    void startSampling(qint64 now)
    {
        status.setAction(Started);
        backToLive();
        text6 = readout();
        sampling = true;
        command1 = Stop;
        dropSecond();
        // What came before the stop does not lead up to the next byte.
        literalForgetWait(capture);
        startSweeping(now);
    }

    // From a start or a resumption: a single sweep starts from 0 and holds.
    void startSweeping(qint64 now)
    {
        receivedSinceStart = false;
        noDataSince = now;
        if (singleSweep) {
            literalRestart(capture);
            hold = true;
        }
    }

    // What the screens are found with: the time base and the trigger.
    SweepSettings screenSettings() const
    {
        SweepSettings s;
        s.xSpan = capture.xSpan;
        s.ySpan = capture.ySpan;
        s.trigger = capture.trigger;
        s.edge = capture.autoEdge;
        s.level = capture.triggerLevel;
        s.band = capture.band;
        s.autoWait = capture.autoWait;
        s.position = capture.position;
        s.holdoff = capture.holdoff;
        return s;
    }
    bool sameScreens(const SweepSettings &a, const SweepSettings &b) const
    {
        return a.xSpan == b.xSpan && a.trigger == b.trigger && a.edge == b.edge && a.level == b.level
                && a.band == b.band && a.autoWait == b.autoWait && a.position == b.position
                && a.holdoff == b.holdoff;
    }

    const QByteArray &source() const { return recording ? *recording : history; }
    qint64 sourceBegin() const { return recording ? 0 : historyBegin; }

    // The source's screens under the settings in force, swept per byte
    // once for each source and settings.
    struct
    {
        bool valid = false;
        bool recording = false;
        quint64 version = 0;
        SweepSettings settings;
        LiteralScreens screens;
    } cache;
    const LiteralScreens &screens()
    {
        const quint64 version = recording ? recordingNumber : historyVersion;
        const SweepSettings settings = screenSettings();
        if (!cache.valid || cache.recording != bool(recording) || cache.version != version
            || !sameScreens(cache.settings, settings)) {
            cache.screens = literalScreens(source(), Sweep(settings), {}, bare, true);
            cache.valid = true;
            cache.recording = bool(recording);
            cache.version = version;
            cache.settings = settings;
        }
        return cache.screens;
    }
    int screenCount() { return source().isEmpty() ? 0 : screens().count(); }

    // The screen's status: the clock time its first byte came (known to
    // within the blocks that may share its arrival), or the time from the
    // recording's start.
    QStringList screenTexts()
    {
        const QString where = ScreenAt.arg(shown->number + 1).arg(screenCount());
        if (recording) {
            const double seconds = double(shown->firstByte) * intervalMs / 1000;
            return {where.arg(SecondsFromStart.arg(QString::number(seconds, 'f', 3)))};
        }
        const auto holding = [this](qint64 offset) {
            return std::find_if(arrivals.begin(), arrivals.end(),
                                [offset](const Arrival &a) { return offset >= a.first && offset < a.end; });
        };
        const auto own = holding(shown->firstByte);
        if (own == arrivals.end())
            return {QStringLiteral("(no arrival for byte %1)").arg(shown->firstByte)};
        // A block joins the one before while that one is shorter than 16 bytes.
        const auto earliest = holding(std::max<qint64>(0, own->first - 15));
        QStringList texts;
        for (qint64 s = earliest->t0 / 1000; s <= own->t1 / 1000; ++s)
            texts << where.arg(QDateTime::fromMSecsSinceEpoch(s * 1000).toString(QStringLiteral("HH:mm:ss")));
        return texts;
    }

    // The screen on the plot drawn afresh, as its bytes came, on a bare plot.
    void drawShown()
    {
        picture.clear();
        if (shown->cleared) {
            // As bare as 信息清除 left the plot, in the screen's system.
            picture.setStyle(PlotSurface::Style::Solid);
            picture.setSpans(shown->state.xSpan, shown->state.ySpan);
            return;
        }
        LiteralState s = shown->start;
        s.ySpan = capture.ySpan;
        literalTakeSamples(s, picture, shown->bytes);
        shown->state = s;
    }

    // After a screen is drawn: a cursor away from 0 (or a second) is
    // redrawn over it, the differences and the spectrum follow.
    void screenShownAfter()
    {
        if (shown && (scrollValue != 0 || second != tracepainter::NoCursor))
            redraw();
        if (second != tracepainter::NoCursor)
            status.deltaChanged(delta());
        showSpectrum();
    }

    void showScreen(int number)
    {
        const LiteralScreens &all = screens();
        number = std::clamp(number, 0, all.count() - 1);
        const qint64 begin = all.begins[std::size_t(number)];
        const qint64 next = number + 1 < all.count() ? all.begins[std::size_t(number) + 1] : source().size();
        Shown s;
        s.number = number;
        s.begin = sourceBegin() + begin;
        const qint64 firstStored = all.firstStored[std::size_t(number)];
        s.firstByte = sourceBegin() + (firstStored >= 0 ? firstStored : begin);
        s.start = all.starts[std::size_t(number)];
        s.bytes = source().mid(begin, next - begin);
        shown = s;
        if (!kept)
            kept = picture;
        drawShown();
        status.raise(StatusModel::Hint::Browsing, screenTexts());
        screenShownAfter();
    }

    // The shown screen drawn again (a setting chosen that finds the same).
    void showShownScreen()
    {
        if (!shown)
            return;
        drawShown();
        screenShownAfter();
    }

    // Swept again under the settings in force from the byte that began it:
    // the one a trigger's sweep started with, not the bytes before it that
    // the screen before took.
    void resweepShown()
    {
        const LiteralScreens &all = screens();
        const qint64 offset = shown->begin - sourceBegin();
        const auto after = std::upper_bound(all.begins.begin(), all.begins.end(), offset);
        showScreen(std::max(0, int(after - all.begins.begin()) - 1));
    }

    // The live sweep shows what the last screen holds, as the per-byte
    // procedure leaves both: the same positions written with the same
    // samples, held or not alike. It does not once a trigger or time base
    // was chosen after the stop, or a connect began a new sweep.
    bool liveIsLastScreen()
    {
        const LiteralScreens &all = screens();
        const std::size_t last = std::size_t(all.count() - 1);
        LiteralState s = all.starts[last];
        literalTakeSamples(s, QByteArrayView(source()).sliced(all.begins[last]));
        const TraceRange written = literalWrittenPositions(capture);
        const TraceRange lastWritten = literalWrittenPositions(s);
        if (capture.xSpan != s.xSpan || capture.sweepPos != s.sweepPos || capture.held != s.held
            || written.first != lastWritten.first || written.last != lastWritten.last)
            return false;
        return written.isEmpty()
                || std::equal(capture.samples.begin() + written.first, capture.samples.begin() + written.last + 1,
                              s.samples.begin() + written.first);
    }

    void previousScreen()
    {
        if (sampling || screenCount() == 0)
            return;
        // From the live screen, the one before the last, or the last when
        // the live sweep is not that one.
        int number = shown ? shown->number - 1 : screenCount() - 2;
        if (!shown && !liveIsLastScreen())
            number = screenCount() - 1;
        if (number >= 0)
            showScreen(number);
    }
    void nextScreen()
    {
        if (sampling || !shown || shown->number + 1 >= screenCount())
            return;
        showScreen(shown->number + 1);
    }
    void newestScreen()
    {
        if (sampling)
            return;
        if (recording)
            showScreen(screenCount() - 1);
        else
            backToLive();
    }

    void openRecording(const QByteArray &bytes, const QString &name)
    {
        recording = bytes;
        recordingName = name;
        ++recordingNumber;
        showScreen(0);
    }

    // The live sweep on screen again, the stopped picture as it was; a
    // recording is closed.
    void backToLive()
    {
        const bool wasShown = shown || recording;
        shown.reset();
        recording.reset();
        if (!wasShown)
            return;
        if (kept) {
            picture = *kept;
            kept.reset();
            picture.setSpans(capture.xSpan, capture.ySpan);
        }
        status.drop(StatusModel::Hint::Browsing);
        screenShownAfter();
    }

    // A new time base: the short spans rescale before the cursor goes back
    // to 0, the long ones after; a screen browsed is swept again from its
    // first byte.
    void setXSpan(int span)
    {
        const bool newSystemFirst = span <= 400;
        const bool changed = span != capture.xSpan;
        literalChooseXSpan(capture, span);
        if (changed) {
            lastComplete.reset();
            if (shown)
                resweepShown();
        }
        if (newSystemFirst)
            rescale();
        const bool secondDropped = dropSecond();
        scrollMax = span;
        setScroll(std::min(scrollValue, span));
        if (secondDropped && scrollValue == 0) {
            text6 = readout();
            redraw();
        }
        setScroll(0);
        if (!newSystemFirst)
            rescale();
        if (shown)
            showShownScreen();
        else if (!sampling)
            showSpectrum();
    }

    void setYSpan(int span)
    {
        capture.ySpan = span;
        if (shown)
            shown->state.ySpan = span;
        rescale();
    }

    void chooseTrigger(Trigger trigger)
    {
        const SweepSettings before = screenSettings();
        literalChooseTrigger(capture, trigger, capture.triggerLevel);
        const bool changed = !sameScreens(before, screenSettings());
        if (changed) {
            lastComplete.reset();
            if (shown)
                resweepShown();
        }
        if (trigger != Trigger::Auto)
            status.drop(StatusModel::Hint::AutoUntriggered);
        showShownScreen();
    }

    // A setting of the trigger chosen: the screens found under it, and the
    // one browsed drawn again.
    void triggerSettingChosen(const SweepSettings &before)
    {
        if (!sameScreens(before, screenSettings())) {
            lastComplete.reset();
            if (shown)
                resweepShown();
        }
        showShownScreen();
    }

    // 触发位置: where the next sweep stores its crossing.
    void choosePosition(SweepSettings::TriggerPosition position)
    {
        const SweepSettings before = screenSettings();
        literalChoosePosition(capture, position);
        triggerSettingChosen(before);
    }

    // 触发释抑…: kept in ms, in bytes at the time per sample for the sweep.
    void chooseHoldoff(double ms)
    {
        const SweepSettings before = screenSettings();
        holdoffMs = std::clamp(ms, 0.0, 1000.0);
        literalChooseHoldoff(capture, bytesLasting(holdoffMs, intervalMs));
        triggerSettingChosen(before);
    }

    // 触发电平…: the level and the band, as the nearest samples.
    void chooseLevel(double levelVolts, double bandVolts)
    {
        const auto sampleOf = [](double volts) { return std::clamp(int(std::lround(volts * 255 / 5)), 0, 255); };
        const SweepSettings before = screenSettings();
        literalChooseBand(capture, sampleOf(bandVolts));
        literalChooseTrigger(capture, capture.trigger, sampleOf(levelVolts));
        triggerSettingChosen(before);
    }

    // The measurement box: the figures of the sweep the spectrum reads too,
    // which one that is, and the time per sample.
    QString measurementText() const
    {
        const LiteralState &s = measured();
        const TraceRange written = literalWrittenPositions(s);
        QString which;
        if (sampling)
            which = lastComplete ? QString::fromUtf8(caption::MeasuredLastComplete)
                                 : QString::fromUtf8(caption::MeasuredOnScreenIncomplete);
        else if (shown)
            which = QString::fromUtf8(caption::MeasuredScreen).arg(shown->number + 1);
        else
            which = isComplete(capture) ? QString::fromUtf8(caption::MeasuredOnScreen)
                                        : QString::fromUtf8(caption::MeasuredOnScreenIncomplete);
        return measurementBoxText(measure(s.samples.data(), written), msPerUnit()) + QLatin1Char('\n') + which
                + QLatin1Char('\n') + sampleIntervalLine(intervalMs);
    }

    // The time per sample: auto's wait and the holdoff in bytes with it,
    // under which a screen browsed is swept again.
    void chooseInterval(double ms)
    {
        const SweepSettings before = screenSettings();
        intervalMs = ms;
        capture.autoWait = autoWaitBytes(ms);
        literalChooseHoldoff(capture, bytesLasting(holdoffMs, ms));
        if (shown && !sameScreens(before, screenSettings()))
            resweepShown();
        // Stopped, the readout is worked out after every step.
        if (sampling)
            text6 = readout();
        if (second != tracepainter::NoCursor)
            status.deltaChanged(delta());
        if (shown)
            status.raise(StatusModel::Hint::Browsing, screenTexts());
        if (!sampling)
            showSpectrum();
    }

    // A new line: the sweep from position 0, no complete sweep.
    void lineOpened()
    {
        literalRestart(capture);
        lastComplete.reset();
    }

    bool waitingForTrigger() const
    {
        return sampling && portOpen && capture.trigger != Trigger::Free && capture.sweepPos == 0;
    }

    // After a step that began at stepStart: whether a clocked hint may
    // have come by now.
    void clockedHints(qint64 stepStart, bool wasWaiting, qint64 now)
    {
        const bool waitingNow = waitingForTrigger();
        if (waitingNow && waitSince < 0)
            waitSince = stepStart;
        if ((wasWaiting || waitingNow) && waitSince >= 0 && now - waitSince >= TriggerWaitHintMs - TimerSlackMs)
            status.waitMayShow = true;
        if (sampling && portOpen && !receivedSinceStart && noDataSince >= 0
            && now - noDataSince >= NoDataHintMs - TimerSlackMs)
            status.noDataMayShow = true;
    }

    QStringList labelTexts() const
    {
        QStringList texts = status.shown();
        if (status.noDataMayShow)
            texts << NoDataPrefix + devicePath;
        if (status.waitMayShow)
            texts << WaitingForTrigger;
        return texts;
    }

    // The trigger level's tick at the plot's edge, -1 for none.
    int levelMark() const
    {
        if (capture.trigger == Trigger::Free)
            return -1;
        const int row = int(std::lround((capture.ySpan - capture.triggerLevel) * double(PlotSurface::Height - 1)
                                        / capture.ySpan));
        return row >= 0 && row < PlotSurface::Height ? row : -1;
    }

    // The trigger point's tick at the plot's top edge, -1 for none (free
    // running, or at the left edge).
    int triggerMark() const
    {
        const int point = literalTriggerPoint(capture);
        if (point <= 0)
            return -1;
        return int(std::lround(point * double(PlotSurface::Width - 1) / capture.xSpan));
    }

    QString title() const
    {
        return recording ? TitleWithRecording.arg(WindowTitle, recordingName) : WindowTitle;
    }
};

struct Totals
{
    qint64 sequences = 0;
    qint64 steps = 0;
    qint64 clicks = 0;
    qint64 scrollMoves = 0;
    qint64 receivedBlocks = 0; // written by the device end
    qint64 bytesStreamed = 0;
    qint64 messageBoxes = 0;
    qint64 exits = 0;
    qint64 unplugs = 0;
    qint64 reconnects = 0;
    qint64 screensBrowsed = 0;
    qint64 recordingsOpened = 0;
    qint64 spectraShown = 0;
    qint64 historiesWrapped = 0; // sequences whose history gave way
    qint64 heldCleared = 0;      // 信息清除 over a trigger's held sweep
    qint64 forcesAsked = 0;      // 强制触发 with a trigger chosen
    qint64 forcedStarts = 0;     // sweeps that started so
    qint64 triggeredStarts = 0;  // a trigger's sweeps started, live
    qint64 startsPastLeft = 0;   // of those, with the crossing past the left edge
    qint64 stepsTriggered = 0;   // steps that ended with a trigger chosen
    qint64 stepsHeld = 0;        // of those, with a full sweep held
    std::map<QString, std::pair<qint64, qint64>> kinds; // steps and milliseconds
};
Totals totals;

class Sequence;
using StepRun = QString (Sequence::*)(QString &);
struct StepKind
{
    const char *name;
    int weight;
    StepRun run;
};

// Clears the settings before the window reads them.
struct FreshSettings
{
    FreshSettings() { QSettings().clear(); }
};

class Sequence
{
public:
    explicit Sequence(quint32 seed)
        : m_random(seed)
    {
        m_link = m_dir.filePath(QStringLiteral("device"));
        plug();
        m_form.setDevicePath(QFile::encodeName(m_link));
        m_model.devicePath = m_link;
        QObject::connect(&m_form.session().line(), &SerialLine::received, &m_form,
                         [this](const QByteArray &bytes) { m_received += bytes.size(); });
        m_form.show();
        m_bare = picture1()->surface().image().copy();
        m_model.start(m_bare);
        m_clock.start();
    }

    bool ready()
    {
        return QTest::qWaitForWindowExposed(&m_form) && m_dir.isValid() && m_device->isValid()
                && QFile::symLinkTarget(m_link) == m_device->slavePath();
    }

    // One random action; returns what went wrong, or an empty text.
    QString step(QString &action)
    {
        m_boxes.seen.clear();
        m_stepStart = m_clock.elapsed();
        const bool wasWaiting = m_model.waitingForTrigger();
        QString kind;
        QString error = act(action, kind);
        // Stopped, the readout reads the cursor on the sweep on screen.
        if (!m_model.sampling)
            m_model.text6 = m_model.readout();
        m_model.clockedHints(m_stepStart, wasWaiting, m_clock.elapsed());
        if (error.isEmpty())
            error = check();
        if (m_model.capture.trigger != Trigger::Free) {
            ++totals.stepsTriggered;
            totals.stepsHeld += m_model.capture.held;
        }
        auto &tally = totals.kinds[kind];
        ++tally.first;
        tally.second += m_clock.elapsed() - m_stepStart;
        return error;
    }

private:
    template <typename T>
    T *find(const QString &name) { return m_form.findChild<T *>(name); }
    QPushButton *command(int n) { return find<QPushButton>(QStringLiteral("Command%1").arg(n)); }
    QRadioButton *option(int n) { return find<QRadioButton>(QStringLiteral("Option%1").arg(n)); }
    QScrollBar *scrollBar() { return find<QScrollBar>(QStringLiteral("HScroll2")); }
    PlotView *picture1() { return find<PlotView>(QStringLiteral("Picture1")); }
    const Sweep &sweep() { return m_form.session().shown(); }
    bool portOpen() { return m_form.session().line().isOpen(); }

    int below(int n) { return int(m_random.bounded(quint32(n))); }

    // A click as the operator gives it, by mouse or by the widget's own
    // activation (keyboard space, accessibility).
    void press(QAbstractButton *button)
    {
        if (below(2))
            QTest::mouseClick(button, Qt::LeftButton);
        else
            button->click();
    }

    // A key on the plot, as the operator gives it with the plot focused in
    // the active main window (the spectrum window takes the activation).
    bool keyOnPlot(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The spectrum window is the main window's transient: the main
        // window's own activation is what counts.
        if (QApplication::activeWindow() != &m_form) {
            m_form.activateWindow();
            if (!waitUntil([this] { return QApplication::activeWindow() == &m_form; }))
                return false;
        }
        picture1()->setFocus();
        if (QApplication::focusWidget() != picture1())
            return false;
        QTest::keyClick(picture1(), key, modifiers);
        return true;
    }

    // The device at the test's path: a new pseudo-terminal behind it.
    void plug()
    {
        m_device = std::make_unique<PtyPair>();
        QFile::remove(m_link);
        QFile::link(m_device->slavePath(), m_link);
        m_model.devicePresent = true;
    }

    QByteArray randomBytes(int n)
    {
        QByteArray bytes(n, Qt::Uninitialized);
        for (char &b : bytes)
            b = char(below(256));
        return bytes;
    }

    // A square wave between two levels, with a little noise: edges a
    // trigger can find.
    QByteArray squareWave(int n)
    {
        const int period = 4 + below(400);
        const int low = below(128);
        const int high = 128 + below(128);
        const int phase = below(period);
        QByteArray bytes(n, Qt::Uninitialized);
        for (int i = 0; i < n; ++i)
            bytes[i] = char(std::clamp((((i + phase) % period) < period / 2 ? high : low) + below(7) - 3, 0, 255));
        return bytes;
    }

    // A few edges, then the line stays where the last one left it: a rare
    // event, which a trigger holds on screen once its sweep is full.
    QByteArray burst(int n)
    {
        QByteArray bytes = squareWave(std::min(n, 8 + below(400)));
        bytes.append(n - bytes.size(), bytes.back());
        return bytes;
    }

    static const std::vector<StepKind> &steps();

    // Data is the most frequent event; unplugging is rare, so that most of a
    // sequence runs connected.
    QString act(QString &action, QString &kind)
    {
        if (!m_model.devicePresent && below(100) < 20) {
            kind = QStringLiteral("replug");
            return replug(action);
        }
        int total = 0;
        for (const StepKind &k : steps())
            total += k.weight;
        int roll = below(total);
        for (const StepKind &k : steps()) {
            if (roll < k.weight) {
                kind = QString::fromLatin1(k.name);
                return (this->*k.run)(action);
            }
            roll -= k.weight;
        }
        return QStringLiteral("no step chosen");
    }

    // The device sends a block: a single byte, a few, up to one read's
    // worth, or more than one read takes; random bytes, or a level, a
    // square wave or a burst of edges that a trigger waits on.
    QString send(QString &action)
    {
        // The device that was waited for comes back first.
        if (m_model.waiting)
            return replug(action);
        // With the port closed nothing reads the line: the operator
        // connects first.
        if (!m_model.portOpen)
            return clickCommand(2, action);
        const int kind = below(7);
        QByteArray bytes;
        if (kind == 0)
            bytes = randomBytes(1);
        else if (kind == 1)
            bytes = randomBytes(2 + below(19));
        else if (kind == 2)
            bytes = randomBytes(21 + below(730));
        else if (kind == 3)
            bytes = randomBytes(751 + below(3250));
        else if (kind == 4)
            bytes = QByteArray(20 + below(3000), char(below(256)));
        else if (kind == 5)
            bytes = squareWave(21 + below(3980));
        else
            bytes = burst(21 + below(3980));
        const int size = int(bytes.size());
        static const char *const kindNames[] = {"random", "random", "random", "random", "level", "square", "burst"};
        action = QStringLiteral("device sends %1 bytes (%2)").arg(size).arg(QLatin1String(kindNames[kind]));
        const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
        if (!m_device->write(bytes))
            return QStringLiteral("the device end refused the bytes");
        m_sent += size;
        ++totals.receivedBlocks;
        totals.bytesStreamed += size;
        if (!waitUntil([this] { return m_received == m_sent; }))
            return QStringLiteral("the received bytes never reached the window");
        if (m_model.take(bytes, t0, QDateTime::currentMSecsSinceEpoch()))
            m_expectedOut += "d";
        // The frame clock has its own test; here the frame goes out at once.
        m_form.publishFrame();
        return {};
    }

    // Now and then the device floods the line, hundreds of kilobytes in
    // blocks one read takes, so that the history gives way to what comes.
    QString flood(QString &action)
    {
        if (below(3) != 0 || m_model.waiting || !m_model.portOpen)
            return send(action);
        const int blocks = 60 + below(340);
        const bool square = below(2);
        action = QStringLiteral("device floods %1 blocks of 3000 bytes (%2)")
                         .arg(blocks).arg(square ? QStringLiteral("square") : QStringLiteral("random"));
        for (int i = 0; i < blocks; ++i) {
            const QByteArray bytes = square ? squareWave(3000) : randomBytes(3000);
            const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
            if (!m_device->write(bytes))
                return QStringLiteral("the device end refused the bytes");
            m_sent += bytes.size();
            ++totals.receivedBlocks;
            totals.bytesStreamed += bytes.size();
            if (!waitUntil([this] { return m_received == m_sent; }))
                return QStringLiteral("the received bytes never reached the window");
            if (m_model.take(bytes, t0, QDateTime::currentMSecsSinceEpoch()))
                m_expectedOut += "d";
        }
        m_form.publishFrame();
        return {};
    }

    QString command1(QString &action) { return clickCommand(1, action); }
    QString command2(QString &action) { return clickCommand(2, action); }
    QString command3(QString &action) { return clickCommand(3, action); }
    QString command4(QString &action) { return clickCommand(4, action); }

    QString clickCommand(int n, QString &action)
    {
        action = QStringLiteral("Command%1 click").arg(n);
        ++totals.clicks;
        QStringList boxes;
        QByteArray sent;
        bool openFails = false;
        Model &m = m_model;
        switch (n) {
        case 1:
            if (m.waiting && m.sampling) {
                // Only the resumption is cancelled: the port is closed.
                m.endSampling();
                m.status.setAction(Stopped);
            } else if (!m.portOpen) {
                m.status.setAction(NotOpen);
                boxes << ConnectFirst;
            } else if (!m.sampling) {
                m.startSampling(m_stepStart);
                sent = "o";
            } else {
                m.endSampling();
                m.status.setAction(Stopped);
                sent = "d";
            }
            press(command(1));
            break;
        case 2:
            if (m.waiting) {
                m.waiting = false;
                m.endSampling();
                m.command2 = Connect;
                m.status.setAction(StoppedWaiting);
            } else if (m.portOpen) {
                sent = "d";
                m.portOpen = false;
                m.endSampling();
                m.command2 = Connect;
                m.status.setAction(Disconnected);
            } else {
                // A recording gives way to the line, open or not.
                m.backToLive();
                literalRestart(m.capture);
                if (m.devicePresent) {
                    m.lineOpened();
                    m.portOpen = true;
                    m.command2 = Disconnect;
                    m.status.setAction(Connected);
                    sent = "d";
                } else {
                    m.status.setAction(OpenFailed);
                    openFails = true;
                }
            }
            press(command(2));
            if (openFails) {
                // The reason is the system's own; it must be there.
                const QString reason = m_form.session().line().errorText();
                if (reason.isEmpty())
                    return QStringLiteral("a failed open gave no reason");
                boxes << OpenFailed + QLatin1Char('\n') + m_link + QStringLiteral(": ") + reason;
                // Then the ports found (this machine's) and how to choose one.
                if (m_boxes.seen.size() == 1) {
                    const QStringList lines = m_boxes.seen.first().split(QLatin1Char('\n'));
                    if (lines.size() != 4 || lines.last() != QString::fromUtf8(message::HowToChoosePort))
                        return QStringLiteral("the failed open's box does not say how to choose a port");
                    m_boxes.seen.first() = lines.mid(0, 2).join(QLatin1Char('\n'));
                }
            }
            break;
        case 3:
            if (m.portOpen) {
                boxes << DisconnectFirst;
                press(command(3));
            } else {
                // Ending the program leaves its main loop: run one, as main() does.
                QTimer guard;
                guard.setSingleShot(true);
                QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
                guard.start(WaitMs);
                QTimer::singleShot(0, command(3), &QAbstractButton::click);
                const int code = QCoreApplication::exec();
                guard.stop();
                if (code != 0)
                    return QStringLiteral("Command3 on a closed port did not end the program");
                ++totals.exits;
            }
            break;
        case 4: {
            // A trigger's held sweep on the plot goes with the picture: a
            // screen browsed's, else the live one's.
            LiteralState &onScreen = m.shown ? m.shown->state : m.capture;
            totals.heldCleared += onScreen.held;
            if (m.shown && onScreen.held)
                m.shown->cleared = true;
            literalClear(onScreen);
            m.text2.clear();
            m.picture.clear();
            press(command(4));
            if (picture1()->surface().image() != m_bare)
                return QStringLiteral("Command4 left drawing on the picture");
            break;
        }
        }
        if (m_boxes.seen != boxes)
            return QStringLiteral("message boxes [%1], expected [%2]")
                    .arg(m_boxes.seen.join(QLatin1String(" | ")), boxes.join(QLatin1String(" | ")));
        totals.messageBoxes += boxes.size();
        m_expectedOut += sent;
        return {};
    }

    QString clickOption(QString &action)
    {
        static const int options[] = {1, 2, 3, 4, 5, 6, 12, 13, 14, 15, 16};
        const int n = options[below(int(std::size(options)))];
        action = QStringLiteral("Option%1 click").arg(n);
        ++totals.clicks;
        const bool timeBase = n != 4 && n != 5 && n != 6 && n != 12;
        int &selected = timeBase ? m_model.timeOption : m_model.rangeOption;
        if (selected != n) {
            selected = n;
            switch (n) {
            case 14: m_model.setXSpan(50); break;
            case 3: m_model.setXSpan(200); break;
            case 1: m_model.setXSpan(400); break;
            case 2: m_model.setXSpan(800); break;
            case 15: m_model.setXSpan(1600); break;
            case 16: m_model.setXSpan(3200); break;
            case 4: m_model.setYSpan(150); break;
            case 5: m_model.setYSpan(250); break;
            case 6: m_model.setYSpan(300); break;
            default: break; // the topmost options only move the mark
            }
        }
        press(option(n));
        return {};
    }

    // The cursor moved by the operator: a position set, a step or a jump
    // to an end from the keyboard or the bar's own actions, or a click on
    // an arrow.
    QString moveScroll(QString &action)
    {
        QScrollBar *scroll = scrollBar();
        const QPoint rightArrow(scroll->width() - 3, scroll->height() / 2);
        const QPoint leftArrow(2, scroll->height() / 2);
        if (!scroll->isEnabled()) {
            // The operator cannot move a disabled scroll bar.
            action = QStringLiteral("HScroll2 clicked while disabled");
            QTest::mouseClick(scroll, Qt::LeftButton, {}, below(2) ? rightArrow : leftArrow);
            return {};
        }
        ++totals.scrollMoves;
        const int current = m_model.scrollValue;
        const int max = m_model.scrollMax;
        switch (below(6)) {
        case 0: {
            const int pick = below(4);
            const int value = pick == 0 ? 0 : pick == 1 ? max : below(max + 1);
            action = QStringLiteral("HScroll2 to %1").arg(value);
            m_model.setScroll(value);
            scroll->setValue(value);
            break;
        }
        case 1:
            action = QStringLiteral("HScroll2 right arrow");
            m_model.setScroll(current + 1);
            QTest::mouseClick(scroll, Qt::LeftButton, {}, rightArrow);
            break;
        case 2:
            action = QStringLiteral("HScroll2 left arrow");
            m_model.setScroll(current - 1);
            QTest::mouseClick(scroll, Qt::LeftButton, {}, leftArrow);
            break;
        case 3:
            action = QStringLiteral("HScroll2 one step right");
            m_model.setScroll(current + 1);
            scroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            break;
        case 4:
            action = QStringLiteral("HScroll2 to the right end");
            m_model.setScroll(max);
            scroll->triggerAction(QAbstractSlider::SliderToMaximum);
            break;
        default:
            action = QStringLiteral("HScroll2 to the left end");
            m_model.setScroll(0);
            scroll->triggerAction(QAbstractSlider::SliderToMinimum);
            break;
        }
        return {};
    }

    // The position a column of the plot shows: the column inside the
    // border, back to the nearest position of the span.
    int positionAtX(int x) const
    {
        const int column = x - PlotView::BorderWidth;
        const int span = m_model.shownState().xSpan;
        return std::clamp(int(std::lround(double(column) * span / (PlotSurface::Width - 1))), 0, span);
    }

    // The first cursor to the pointer, or with Shift the second; nothing
    // while sampling.
    void pointerAt(int x, bool shift)
    {
        if (m_model.sampling)
            return;
        const int position = positionAtX(x);
        if (!shift)
            m_model.setScroll(position);
        else if (position != m_model.second)
            m_model.placeSecond(position);
    }

    // A click on the plot, anywhere over it and its border, or a drag
    // across it: the first cursor there, or with Shift the second; or
    // 第二光标 and 清除第二光标 from the plot's menu.
    QString clickPlot(QString &action)
    {
        PlotView *plot = picture1();
        const int kind = below(8);
        if (kind == 0) {
            action = QStringLiteral("第二光标 from the plot's menu");
            if (!m_model.sampling)
                m_model.placeSecond(m_model.scrollValue);
            if (!chooseFromContextMenu(plot, QString::fromUtf8(caption::PlaceSecondCursor)))
                return QStringLiteral("the plot's menu has no 第二光标");
            return {};
        }
        if (kind == 1) {
            action = QStringLiteral("清除第二光标 from the plot's menu");
            if (m_model.second != tracepainter::NoCursor)
                m_model.clearSecond();
            if (!chooseFromContextMenu(plot, QString::fromUtf8(caption::ClearSecondCursor)))
                return QStringLiteral("the plot's menu has no 清除第二光标");
            return {};
        }
        const int x = below(plot->width());
        const int y = PlotView::BorderWidth + below(PlotSurface::Height);
        const bool shift = below(3) == 0;
        const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
        if (kind == 2) {
            const int to = below(plot->width());
            action = QStringLiteral("%1drag on the plot from x %2 (position %3) to x %4 (position %5)")
                             .arg(shift ? QStringLiteral("Shift+") : QString()).arg(x).arg(positionAtX(x)).arg(to)
                             .arg(positionAtX(to));
            pointerAt(x, shift);
            pointerAt(to, shift);
            QTest::mousePress(plot, Qt::LeftButton, modifiers, QPoint(x, y));
            QTest::mouseMove(plot, QPoint(to, y));
            QTest::mouseRelease(plot, Qt::LeftButton, modifiers, QPoint(to, y));
            return {};
        }
        action = QStringLiteral("%1click on the plot at x %2 (position %3)")
                         .arg(shift ? QStringLiteral("Shift+") : QString()).arg(x).arg(positionAtX(x));
        pointerAt(x, shift);
        QTest::mouseClick(plot, Qt::LeftButton, modifiers, QPoint(x, y));
        return {};
    }

    // The cursor keys on the plot: a position, a division, the ends, and
    // Escape for the second cursor. Nothing while sampling.
    QString cursorKey(QString &action)
    {
        static const struct
        {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            const char *name;
        } keys[] = {{Qt::Key_Left, Qt::NoModifier, "Left"},         {Qt::Key_Right, Qt::NoModifier, "Right"},
                    {Qt::Key_Left, Qt::ShiftModifier, "Shift+Left"}, {Qt::Key_Right, Qt::ShiftModifier, "Shift+Right"},
                    {Qt::Key_Home, Qt::NoModifier, "Home"},          {Qt::Key_End, Qt::NoModifier, "End"},
                    {Qt::Key_Escape, Qt::NoModifier, "Escape"}};
        const auto &k = keys[below(int(std::size(keys)))];
        action = QStringLiteral("%1 on the plot").arg(QLatin1String(k.name));
        Model &m = m_model;
        if (!m.sampling) {
            const int division = m.shownState().xSpan / 8;
            const bool shift = k.modifiers == Qt::ShiftModifier;
            switch (k.key) {
            case Qt::Key_Left: m.setScroll(m.scrollValue - (shift ? division : 1)); break;
            case Qt::Key_Right: m.setScroll(m.scrollValue + (shift ? division : 1)); break;
            case Qt::Key_Home: m.setScroll(0); break;
            case Qt::Key_End: m.setScroll(m.scrollMax); break;
            default:
                if (m.second != tracepainter::NoCursor)
                    m.clearSecond();
                break;
            }
        }
        if (!keyOnPlot(k.key, k.modifiers))
            return QStringLiteral("the main window could not be activated");
        return {};
    }

    // 上一屏, 下一屏 and 最新, by their keys or from the plot's menu; they
    // do nothing while sampling.
    QString browse(QString &action)
    {
        // Mostly the operator stops first to look back.
        if (m_model.sampling && m_model.portOpen && below(3) != 0)
            return clickCommand(1, action);
        const int which = below(3);
        const bool fromMenu = below(4) == 0;
        static const char *const entries[] = {caption::PreviousScreen, caption::NextScreen, caption::NewestScreen};
        static const char *const keyNames[] = {"PageUp", "PageDown", "Ctrl+End"};
        action = fromMenu ? QStringLiteral("%1 from the plot's menu").arg(QString::fromUtf8(entries[which]))
                          : QStringLiteral("%1 on the plot").arg(QLatin1String(keyNames[which]));
        const int before = m_model.shown ? m_model.shown->number : -1;
        if (which == 0)
            m_model.previousScreen();
        else if (which == 1)
            m_model.nextScreen();
        else
            m_model.newestScreen();
        if (m_model.shown && m_model.shown->number != before)
            ++totals.screensBrowsed;
        if (fromMenu) {
            if (!chooseFromContextMenu(picture1(), QString::fromUtf8(entries[which])))
                return QStringLiteral("the plot's menu has no %1").arg(QString::fromUtf8(entries[which]));
            return {};
        }
        const bool sent = which == 0   ? keyOnPlot(Qt::Key_PageUp)
                        : which == 1 ? keyOnPlot(Qt::Key_PageDown)
                                     : keyOnPlot(Qt::Key_End, Qt::ControlModifier);
        return sent ? QString() : QStringLiteral("the main window could not be activated");
    }

    // What a recording holds: random bytes, a square wave, what the history
    // holds, now and then more than one piece read from disk.
    QByteArray recordingBytes()
    {
        switch (below(6)) {
        case 0: return randomBytes(1 + below(40));
        case 1: return randomBytes(41 + below(6000));
        case 2: return squareWave(100 + below(30000));
        case 3: return m_model.history.isEmpty() ? squareWave(1 + below(3000)) : m_model.history;
        case 4: return QByteArray(1 + below(5000), char(below(256)));
        default: return below(8) == 0 ? squareWave(270000 + below(30000)) : randomBytes(1 + below(2000));
        }
    }

    // 打开记录… (Ctrl+O or the plot's menu, its file dialog answered), or a
    // file opened as the command line does; now and then one that cannot be
    // opened. While sampling the entry does nothing.
    QString openRecording(QString &action)
    {
        if (m_model.sampling) {
            action = QStringLiteral("Ctrl+O while sampling");
            DialogAnswer<QFileDialog> dialog([](QFileDialog *d) { d->reject(); });
            if (!keyOnPlot(Qt::Key_O, Qt::ControlModifier))
                return QStringLiteral("the main window could not be activated");
            return dialog.answered() ? QStringLiteral("a file dialog opened while sampling") : QString();
        }
        const int fault = below(12);
        if (fault < 3) {
            const QString path = fault == 0 ? m_dir.filePath(QStringLiteral("missing.raw"))
                               : fault == 1 ? m_dir.filePath(QStringLiteral("empty.raw"))
                                            : m_dir.path();
            if (fault == 1) {
                QFile empty(path);
                if (!empty.open(QIODevice::WriteOnly))
                    return QStringLiteral("cannot write %1").arg(path);
            }
            const char *reason = fault == 0 ? message::RecordingNotFound
                               : fault == 1 ? message::RecordingEmpty
                                            : message::NotRegularFile;
            action = QStringLiteral("open %1").arg(path);
            if (m_form.openRecording(path))
                return QStringLiteral("%1 opened").arg(path);
            const QStringList boxes{OpenRecordingFailed.arg(path, QString::fromUtf8(reason))};
            if (m_boxes.seen != boxes)
                return QStringLiteral("message boxes [%1], expected [%2]")
                        .arg(m_boxes.seen.join(QLatin1String(" | ")), boxes.join(QLatin1String(" | ")));
            totals.messageBoxes += boxes.size();
            return {};
        }
        const QByteArray bytes = recordingBytes();
        const QString name = QStringLiteral("recording-%1.raw").arg(++m_recordings);
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QStringLiteral("cannot write %1").arg(path);
        file.close();
        const int way = below(3);
        const bool cancel = way != 2 && below(8) == 0;
        action = QStringLiteral("open a recording of %1 bytes %2%3")
                         .arg(bytes.size())
                         .arg(way == 0 ? QStringLiteral("by Ctrl+O") : way == 1 ? QStringLiteral("from the plot's menu")
                                                                                : QStringLiteral("directly"))
                         .arg(cancel ? QStringLiteral(", cancelled") : QString());
        if (way == 2) {
            m_model.openRecording(bytes, name);
            ++totals.recordingsOpened;
            return m_form.openRecording(path) ? QString() : QStringLiteral("the recording did not open");
        }
        DialogAnswer<QFileDialog> dialog([path, cancel](QFileDialog *d) {
            auto *buttons = d->findChild<QDialogButtonBox *>();
            auto *nameField = qobject_cast<QLineEdit *>(d->focusWidget());
            if (cancel || !buttons || !nameField) {
                d->reject();
                return;
            }
            nameField->setText(path);
            buttons->button(QDialogButtonBox::Open)->click();
        });
        if (!cancel) {
            m_model.openRecording(bytes, name);
            ++totals.recordingsOpened;
        }
        if (way == 0) {
            if (!keyOnPlot(Qt::Key_O, Qt::ControlModifier))
                return QStringLiteral("the main window could not be activated");
        } else if (!chooseFromContextMenu(picture1(), QString::fromUtf8(caption::OpenRecording))) {
            return QStringLiteral("the plot's menu has no 打开记录…");
        }
        if (!dialog.answered())
            return QStringLiteral("no file dialog opened");
        return {};
    }

    SpectrumWindow *spectrumWindow() { return m_form.findChild<SpectrumWindow *>(); }

    // 频谱… (Ctrl+F or the plot's menu) opens the spectrum window or brings
    // it forward; its close box closes it.
    QString spectrum(QString &action)
    {
        if (m_model.spectrumShown && below(2)) {
            action = QStringLiteral("spectrum window closed");
            m_model.spectrumShown = false;
            spectrumWindow()->close();
            return {};
        }
        const bool byKey = below(2);
        action = QStringLiteral("频谱… %1")
                         .arg(byKey ? QStringLiteral("by Ctrl+F") : QStringLiteral("from the plot's menu"));
        m_model.spectrumShown = true;
        m_model.showSpectrum();
        ++totals.spectraShown;
        if (byKey) {
            if (!keyOnPlot(Qt::Key_F, Qt::ControlModifier))
                return QStringLiteral("the main window could not be activated");
        } else if (!chooseFromContextMenu(picture1(), QString::fromUtf8(caption::SpectrumEntry))) {
            return QStringLiteral("the plot's menu has no 频谱…");
        }
        return {};
    }

    // 自由, 上升沿, 下降沿 or 自动 from the plot's menu; now and then
    // 触发电平… answered (or cancelled), or 单次 switched.
    QString chooseTrigger(QString &action)
    {
        const int kind = below(10);
        if (kind == 0)
            return chooseLevel(action);
        if (kind == 1) {
            Model &m = m_model;
            m.singleSweep = !m.singleSweep;
            action = QStringLiteral("单次 %1").arg(m.singleSweep ? QStringLiteral("on") : QStringLiteral("off"));
            if (!m.singleSweep)
                m.hold = false;
            if (!chooseFromContextMenu(picture1(), QString::fromUtf8(caption::SingleSweep)))
                return QStringLiteral("the plot's menu has no 单次");
            return {};
        }
        static const std::pair<const char *, Trigger> choices[] = {{caption::FreeRun, Trigger::Free},
                                                                   {caption::RisingEdge, Trigger::Rising},
                                                                   {caption::FallingEdge, Trigger::Falling},
                                                                   {caption::AutoTrigger, Trigger::Auto}};
        const auto &[entry, trigger] = choices[below(4)];
        action = QStringLiteral("%1 from the plot's menu").arg(QString::fromUtf8(entry));
        m_model.chooseTrigger(trigger);
        if (!chooseFromContextMenu(picture1(), QString::fromUtf8(entry)))
            return QStringLiteral("the plot's menu has no %1").arg(QString::fromUtf8(entry));
        return {};
    }

    QString chooseLevel(QString &action)
    {
        static const double bands[] = {0, 0.02, 0.08, 0.2, 0.5, 1};
        const double level = QString::number(0.3 + below(441) / 100.0, 'f', 2).toDouble();
        const double band = bands[below(int(std::size(bands)))];
        const bool cancel = below(6) == 0;
        action = QStringLiteral("触发电平… %1 V, band %2 V%3").arg(level).arg(band)
                         .arg(cancel ? QStringLiteral(", cancelled") : QString());
        if (!cancel)
            m_model.chooseLevel(level, band);
        DialogAnswer<QDialog> dialog([level, band, cancel](QDialog *d) {
            auto *levelBox = d->findChild<QDoubleSpinBox *>(QStringLiteral("triggerLevel"));
            auto *bandBox = d->findChild<QDoubleSpinBox *>(QStringLiteral("hysteresis"));
            auto *buttons = d->findChild<QDialogButtonBox *>();
            if (cancel || !levelBox || !bandBox || !buttons) {
                d->reject();
                return;
            }
            levelBox->setValue(level);
            bandBox->setValue(band);
            buttons->button(QDialogButtonBox::Ok)->click();
        });
        if (!chooseFromContextMenu(picture1(), QString::fromUtf8(caption::TriggerLevel)))
            return QStringLiteral("the plot's menu has no 触发电平…");
        if (!dialog.answered())
            return QStringLiteral("no dialog asked for the level");
        return {};
    }

    // 触发位置 ▸ 左端, 1/4 or 中间 from the plot's menu.
    QString choosePosition(QString &action)
    {
        using Position = SweepSettings::TriggerPosition;
        static const std::pair<const char *, Position> choices[] = {{caption::TriggerAtLeft, Position::Left},
                                                                    {caption::TriggerAtQuarter, Position::Quarter},
                                                                    {caption::TriggerAtCentre, Position::Centre}};
        const auto &[entry, position] = choices[below(int(std::size(choices)))];
        action = QStringLiteral("触发位置 %1 from the plot's menu").arg(QString::fromUtf8(entry));
        m_model.choosePosition(position);
        if (!chooseFromContextMenu(picture1(), QString::fromUtf8(entry)))
            return QStringLiteral("the plot's menu has no %1").arg(QString::fromUtf8(entry));
        return {};
    }

    // 触发释抑… answered with one of a few times (or cancelled).
    QString chooseHoldoff(QString &action)
    {
        static const double times[] = {0, 0, 0.1, 0.5, 2, 8, 40};
        const double ms = times[below(int(std::size(times)))];
        const bool cancel = below(6) == 0;
        action = QStringLiteral("触发释抑… %1 ms%2").arg(ms).arg(cancel ? QStringLiteral(", cancelled") : QString());
        if (!cancel)
            m_model.chooseHoldoff(ms);
        DialogAnswer<QInputDialog> dialog([ms, cancel](QInputDialog *d) {
            auto *spin = d->findChild<QDoubleSpinBox *>();
            auto *buttons = d->findChild<QDialogButtonBox *>();
            if (cancel || !spin || !buttons) {
                d->reject();
                return;
            }
            spin->setValue(ms);
            buttons->button(QDialogButtonBox::Ok)->click();
        });
        if (!chooseFromContextMenu(picture1(), QString::fromUtf8(caption::Holdoff)))
            return QStringLiteral("the plot's menu has no 触发释抑…");
        if (!dialog.answered())
            return QStringLiteral("no dialog asked for the holdoff");
        return {};
    }

    // 强制触发 from the plot's menu, clicked as the operator clicks it: with
    // a trigger chosen the next byte waited through starts a sweep; free
    // running the entry is disabled and the click does nothing.
    QString forceTrigger(QString &action)
    {
        // Mostly the operator forces a start while the trigger waits.
        if (!m_model.waiting && (!m_model.portOpen || !m_model.sampling) && below(3) != 0)
            return clickCommand(m_model.portOpen ? 1 : 2, action);
        if (m_model.capture.trigger == Trigger::Free && below(2) != 0)
            return chooseTrigger(action);
        action = QStringLiteral("强制触发 from the plot's menu");
        const bool free = m_model.capture.trigger == Trigger::Free;
        if (!free) {
            literalForceTrigger(m_model.capture);
            ++totals.forcesAsked;
        }
        const std::optional<bool> enabled = clickMenuEntry(picture1(), QString::fromUtf8(caption::ForceTrigger));
        if (!enabled)
            return QStringLiteral("the plot's menu has no 强制触发");
        if (*enabled == free)
            return QStringLiteral("强制触发 is %1 %2")
                    .arg(*enabled ? QStringLiteral("enabled") : QStringLiteral("disabled"),
                         free ? QStringLiteral("free running") : QStringLiteral("with a trigger chosen"));
        return {};
    }

    // 测量… from the plot's menu: the box shows the figures of the sweep
    // measured.
    QString measure(QString &action)
    {
        action = QStringLiteral("测量… from the plot's menu");
        const QString expected = m_model.measurementText();
        if (!chooseFromContextMenu(picture1(), QString::fromUtf8(caption::Measure)))
            return QStringLiteral("the plot's menu has no 测量…");
        const QStringList boxes{expected};
        if (m_boxes.seen != boxes)
            return QStringLiteral("message boxes [%1], expected [%2]")
                    .arg(m_boxes.seen.join(QLatin1String(" | ")), boxes.join(QLatin1String(" | ")));
        totals.messageBoxes += boxes.size();
        return {};
    }

    // The time per sample: 采样间隔… answered with a time (or cancelled),
    // or 按线路速率.
    QString chooseInterval(QString &action)
    {
        const int way = below(5);
        if (way == 0) {
            action = QStringLiteral("按线路速率 from the plot's menu");
            // Ten bits a byte at 19200 baud.
            m_model.chooseInterval(10 * 1000.0 / 19200);
            if (!chooseFromContextMenu(picture1(), QString::fromUtf8(caption::LineRateInterval)))
                return QStringLiteral("the plot's menu has no 按线路速率");
            return {};
        }
        static const double usual[] = {0.01, 0.04, 0.05, 0.08, 0.1, 0.2, 0.25, 0.5, 1, 2};
        const double ms = below(2) ? usual[below(int(std::size(usual)))]
                                   : QString::number((1 + below(20000)) / 10000.0, 'f', 4).toDouble();
        const bool cancel = way == 1;
        action = QStringLiteral("采样间隔… %1 ms%2").arg(ms).arg(cancel ? QStringLiteral(", cancelled") : QString());
        if (!cancel)
            m_model.chooseInterval(ms);
        DialogAnswer<QInputDialog> dialog([ms, cancel](QInputDialog *d) {
            auto *spin = d->findChild<QDoubleSpinBox *>();
            auto *buttons = d->findChild<QDialogButtonBox *>();
            if (cancel || !spin || !buttons) {
                d->reject();
                return;
            }
            spin->setValue(ms);
            buttons->button(QDialogButtonBox::Ok)->click();
        });
        if (!chooseFromContextMenu(picture1(), QString::fromUtf8(caption::SampleIntervalEntry)))
            return QStringLiteral("the plot's menu has no 采样间隔…");
        if (!dialog.answered())
            return QStringLiteral("no dialog asked for the time per sample");
        return {};
    }

    // 自动重连 in Command2's menu, on or off; off while waiting ends the wait.
    QString toggleReconnect(QString &action)
    {
        Model &m = m_model;
        m.reconnectOn = !m.reconnectOn;
        action = QStringLiteral("自动重连 %1").arg(m.reconnectOn ? QStringLiteral("on") : QStringLiteral("off"));
        if (!m.reconnectOn && m.waiting) {
            m.waiting = false;
            m.endSampling();
            m.command2 = Connect;
            m.status.setAction(StoppedWaiting);
        }
        if (!chooseFromContextMenu(command(2), QString::fromUtf8(caption::AutoReconnect)))
            return QStringLiteral("Command2's menu has no 自动重连");
        return {};
    }

    // The device goes away (the terminal closed, its path gone) or comes
    // back at the same path. Lost while open, it is waited for with 自动重连
    // on, and opened again when back, sampling again if it was.
    QString replug(QString &action)
    {
        Model &m = m_model;
        if (m.devicePresent) {
            action = QStringLiteral("device unplugged");
            ++totals.unplugs;
            m_device->closeMaster();
            QFile::remove(m_link);
            m.devicePresent = false;
            if (m.portOpen) {
                m.portOpen = false;
                if (m.reconnectOn) {
                    m.waiting = true;
                    m.noDataSince = -1;
                    m.waitSince = -1;
                    m.status.setAction(WaitingForDevice);
                    if (!waitUntil([this] { return !portOpen() && label1() == WaitingForDevice; }))
                        return QStringLiteral("the lost device was not waited for");
                    return {};
                }
                m.endSampling();
                m.command2 = Connect;
                m.status.setAction(Lost);
                if (!waitUntil([this] { return !portOpen() && label1() == Lost; }))
                    return QStringLiteral("the lost device was not reported");
            }
            return {};
        }
        action = QStringLiteral("device plugged in");
        plug();
        if (!m_device->isValid())
            return QStringLiteral("no pseudo-terminal");
        if (m.waiting) {
            action = QStringLiteral("device plugged in, waited for");
            ++totals.reconnects;
            m.waiting = false;
            m.portOpen = true;
            m.lineOpened();
            m_expectedOut += "d";
            if (m.sampling) {
                // A new sweep on a clear plot.
                m.picture.clear();
                m.text2.clear();
                m.startSweeping(m_stepStart);
                m_expectedOut += "o";
            }
            const QString back = Reconnected + m_link;
            m.status.setAction(back);
            if (!waitUntil([this, back] { return portOpen() && label1() == back; }))
                return QStringLiteral("the device that came back was not opened");
        }
        return {};
    }

    QString label1() { return find<QLabel>(QStringLiteral("Label1"))->text(); }

    QString check()
    {
        const Sweep &s = sweep();
        const CaptureSession &session = m_form.session();
        const bool sampling = session.isSampling();
        QScrollBar *scroll = scrollBar();
        const bool open = portOpen();
        const QString c1 = command(1)->text();
        const QString c2 = command(2)->text();
        const QString status = label1();
        const Model &m = m_model;

        // Invariants, read from the window alone (and whether the device
        // is waited for).
        if (s.position() < 0 || s.position() > 3200 || s.position() % 2 != 0)
            return QStringLiteral("sweep position %1").arg(s.position());
        if (scroll->maximum() != s.xSpan() || scroll->minimum() != 0)
            return QStringLiteral("HScroll2 range %1..%2 with xSpan %3")
                    .arg(scroll->minimum()).arg(scroll->maximum()).arg(s.xSpan());
        if (c2 != (open || m.waiting ? Disconnect : Connect))
            return QStringLiteral("Command2 reads %1 with the port %2").arg(c2, open ? "open" : "closed");
        if (c1 != (sampling ? Stop : Start) || scroll->isEnabled() == sampling)
            return QStringLiteral("Command1 reads %1, HScroll2 %2, sampling %3")
                    .arg(c1, scroll->isEnabled() ? "enabled" : "disabled").arg(sampling);
        const bool needsOpen = status == Connected || status == Started || status.startsWith(Reconnected);
        const bool needsClosed = status == Disconnected || status == NotOpen || status == OpenFailed
                || status == Lost || status == WaitingForDevice || status == StoppedWaiting;
        if ((needsOpen && !open) || (needsClosed && open))
            return QStringLiteral("Label1 reads \"%1\" with the port %2").arg(status, open ? "open" : "closed");
        if ((status == Started && !sampling) || (status == Stopped && sampling))
            return QStringLiteral("Label1 reads \"%1\" with sampling %2").arg(status).arg(sampling);
        if (session.isBrowsing() && sampling)
            return QStringLiteral("a screen is browsed while sampling");

        // Everything equal to the model: the live sweep, and the screen
        // browsed.
        const auto stateError = [](const char *which, const LiteralState &literal, const Sweep &program) -> QString {
            if (sameState(literal, program))
                return {};
            std::size_t i = 0;
            while (i + 1 < literal.samples.size() && program.valueAt(int(i)) == literal.samples[i])
                ++i;
            const auto fields = [](int position, int start, int sample, int byte, int xSpan, int ySpan,
                                   Trigger trigger, Trigger edge, int level, int band, bool armed, int wait,
                                   int waited, bool untriggered) {
                return QStringLiteral("position %1 from %2, previous sample %3 byte %4, spans %5 by %6, trigger %7 "
                                      "edge %8 level %9 band %10 armed %11 wait %12 waited %13 untriggered %14")
                        .arg(position).arg(start).arg(sample).arg(byte).arg(xSpan).arg(ySpan).arg(int(trigger))
                        .arg(int(edge)).arg(level).arg(band).arg(armed).arg(wait).arg(waited).arg(untriggered);
            };
            const Trigger literalEdge = literal.trigger == Trigger::Auto ? literal.autoEdge : literal.trigger;
            // The trigger's wait and what is read of the sweep.
            const auto waitFields = [](int point, int holdoff, bool held, int sinceEnd, bool forced,
                                       const TraceRange &written) {
                return QStringLiteral("point %1 holdoff %2 held %3 since the end %4 forced %5 written %6..%7")
                        .arg(point).arg(holdoff).arg(held).arg(sinceEnd).arg(forced).arg(written.first)
                        .arg(written.last);
            };
            return QStringLiteral("%1: %2, %3; model %4, %5; value %6 at %7 (model %8)")
                    .arg(QLatin1String(which),
                         fields(program.position(), program.sweepStart(), program.previousSample(),
                                program.previousByte(), program.xSpan(), program.ySpan(), program.trigger(),
                                program.edge(), program.triggerLevel(), program.hysteresis(), program.armed(),
                                program.autoWait(), program.bytesWaited(), program.startedUntriggered()),
                         waitFields(program.triggerPoint(), program.holdoff(), program.isHeld(),
                                    program.bytesSinceEnd(), program.isForced(), program.writtenPositions()),
                         fields(literal.sweepPos, literal.sweepStart, literal.prevSample, literal.prevByte,
                                literal.xSpan, literal.ySpan, literal.trigger, literalEdge, literal.triggerLevel,
                                literal.band, literal.beyondBand, literal.autoWait, literal.waited,
                                literal.untriggered),
                         waitFields(literalTriggerPoint(literal), literal.holdoff, literal.held, literal.sinceEnd,
                                    literal.forced, literalWrittenPositions(literal)))
                    .arg(program.valueAt(int(i))).arg(i).arg(int(literal.samples[i]));
        };
        QString error = stateError("live sweep", m.capture, session.live());
        if (!error.isEmpty())
            return error;
        if (session.isBrowsing() != bool(m.shown))
            return QStringLiteral("browsing %1, model %2").arg(session.isBrowsing()).arg(bool(m.shown));
        if (m.shown) {
            if (session.shownScreen() != m.shown->number || session.shownFirstByte() != m.shown->firstByte)
                return QStringLiteral("screen %1 from byte %2 shown, model %3 from %4")
                        .arg(session.shownScreen()).arg(session.shownFirstByte()).arg(m.shown->number)
                        .arg(m.shown->firstByte);
            error = stateError("screen shown", m.shown->state, s);
            if (!error.isEmpty())
                return error;
        }
        if (bool(session.openedRecording()) != bool(m.recording))
            return QStringLiteral("a recording open %1, model %2")
                    .arg(bool(session.openedRecording())).arg(bool(m.recording));
        if (open != m.portOpen || sampling != m.sampling)
            return QStringLiteral("port %1, sampling %2; model port %3, sampling %4")
                    .arg(open).arg(sampling).arg(m.portOpen).arg(m.sampling);
        const QStringList labels = m.labelTexts();
        if (c1 != m.command1 || c2 != m.command2 || !labels.contains(status))
            return QStringLiteral("captions %1 / %2 / \"%3\", model %4 / %5 / \"%6\"")
                    .arg(c1, c2, status, m.command1, m.command2, labels.join(QLatin1String("\" or \"")));
        if (scroll->value() != m.scrollValue)
            return QStringLiteral("HScroll2 at %1, model %2").arg(scroll->value()).arg(m.scrollValue);
        if (!option(m.timeOption)->isChecked() || !option(m.rangeOption)->isChecked())
            return QStringLiteral("Option%1 and Option%2 should be selected").arg(m.timeOption).arg(m.rangeOption);
        if (m_form.windowTitle() != m.title())
            return QStringLiteral("title \"%1\", model \"%2\"").arg(m_form.windowTitle(), m.title());
        if (picture1()->levelMark() != m.levelMark())
            return QStringLiteral("level mark at row %1, model %2").arg(picture1()->levelMark()).arg(m.levelMark());
        if (picture1()->triggerMark() != m.triggerMark())
            return QStringLiteral("trigger mark at column %1, model %2")
                    .arg(picture1()->triggerMark()).arg(m.triggerMark());

        // What is shown, once the frame of the last bytes is out.
        if (!waitUntil([this] { return !m_form.framePending(); }))
            return QStringLiteral("a frame stayed pending");
        const QString text2 = find<QLineEdit>(QStringLiteral("Text2"))->text();
        if (text2 != m.text2)
            return QStringLiteral("Text2 \"%1\", model \"%2\"").arg(text2, m.text2);
        const QString text6 = find<QLineEdit>(QStringLiteral("Text6"))->text();
        if (text6 != m.text6)
            return QStringLiteral("Text6 \"%1\", model \"%2\"").arg(text6, m.text6);
        if (picture1()->surface().image() != m.picture.image())
            return QStringLiteral("the picture differs from the per-byte drawing and the cursor redraws");
        SpectrumWindow *spectrum = spectrumWindow();
        const bool spectrumShown = spectrum && spectrum->isVisible();
        if (spectrumShown != m.spectrumShown)
            return QStringLiteral("spectrum window shown %1, model %2").arg(spectrumShown).arg(m.spectrumShown);
        if (spectrumShown && spectrum->peakText() != m.spectrumText)
            return QStringLiteral("spectrum \"%1\", model \"%2\"").arg(spectrum->peakText(), m.spectrumText);

        // What went to the device, in order, and nothing more.
        if (m.devicePresent) {
            m_sentOut += m_device->read(int(m_expectedOut.size() - m_sentOut.size()), WaitMs);
            // And all else it wrote so far, up to a marker on the line.
            m_sentOut += m_device->readSentUntilNow(WaitMs);
            if (m_sentOut != m_expectedOut)
                return QStringLiteral("the device received \"%1\", expected \"%2\"")
                        .arg(QString::fromLatin1(m_sentOut), QString::fromLatin1(m_expectedOut));
        }
        m_sentOut.clear();
        m_expectedOut.clear();

        // Nothing asked the program to end: a fresh event loop still runs.
        QEventLoop probe;
        QTimer::singleShot(0, &probe, [&probe] { probe.exit(1); });
        if (probe.exec() != 1)
            return QStringLiteral("the program was asked to end");
        return {};
    }

public:
    bool historyWrapped() const { return m_model.historyBegin > 0; }
    const Model &model() const { return m_model; }

private:
    QRandomGenerator m_random;
    QTemporaryDir m_dir;
    QString m_link; // the device's path, a symlink to its terminal
    std::unique_ptr<PtyPair> m_device;
    FreshSettings m_freshSettings;
    Form1 m_form;
    QImage m_bare;
    BoxAnswerer m_boxes;
    Model m_model;
    QElapsedTimer m_clock;
    qint64 m_stepStart = 0;
    int m_recordings = 0;
    QByteArray m_expectedOut;
    QByteArray m_sentOut;
    qint64 m_sent = 0;     // bytes the device end wrote
    qint64 m_received = 0; // bytes the window was handed
};

// The steps, by weight. Bytes from the device are the most frequent; the
// rest is what the operator does, each of the window's features in turn.
const std::vector<StepKind> &Sequence::steps()
{
    static const std::vector<StepKind> table{
            {"send", 30, &Sequence::send},
            {"flood", 1, &Sequence::flood},
            {"Command1", 10, &Sequence::command1},
            {"Command2", 5, &Sequence::command2},
            {"Command3", 2, &Sequence::command3},
            {"Command4", 3, &Sequence::command4},
            {"option", 12, &Sequence::clickOption},
            {"HScroll2", 10, &Sequence::moveScroll},
            {"replug", 3, &Sequence::replug},
            {"plot click", 6, &Sequence::clickPlot},
            {"cursor key", 5, &Sequence::cursorKey},
            {"browse", 8, &Sequence::browse},
            {"recording", 2, &Sequence::openRecording},
            {"spectrum", 2, &Sequence::spectrum},
            {"trigger", 4, &Sequence::chooseTrigger},
            {"trigger position", 2, &Sequence::choosePosition},
            {"holdoff", 2, &Sequence::chooseHoldoff},
            {"force", 2, &Sequence::forceTrigger},
            {"measure", 2, &Sequence::measure},
            {"interval", 2, &Sequence::chooseInterval},
            {"auto reconnect", 1, &Sequence::toggleReconnect},
    };
    return table;
}

// Message boxes and menus on the offscreen platform warn that it cannot
// propagate size hints, grab the keyboard or raise a window; that says
// nothing about the program.
QtMessageHandler previousHandler = nullptr;
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg
        && (message.contains(QLatin1String("propagateSizeHints"))
            || message.contains(QLatin1String("This plugin does not support"))))
        return;
    previousHandler(type, context, message);
}

} // namespace

class TestRandomSequence : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void randomSequence_data();
    void randomSequence();
    void cleanup();
    void cleanupTestCase();

private:
    QTemporaryDir m_config;
};

void TestRandomSequence::initTestCase()
{
    previousHandler = qInstallMessageHandler(quietHandler);
    // The settings of this test only, under the names the program uses.
    useSettingsIn(m_config.path());
    QVERIFY(m_config.isValid());
}

void TestRandomSequence::randomSequence_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("steps");
    const int first = envInt("QUORVEL_SEED", 1);
    const int sequences = envInt("QUORVEL_SEQUENCES", DefaultSequences);
    const int steps = envInt("QUORVEL_STEPS", DefaultSteps);
    for (int i = 0; i < sequences; ++i)
        QTest::addRow("seed_%d", first + i) << quint32(first + i) << steps;
}

void TestRandomSequence::randomSequence()
{
    QFETCH(quint32, seed);
    QFETCH(int, steps);

    Sequence sequence(seed);
    QVERIFY(sequence.ready());
    QStringList recent;
    for (int step = 1; step <= steps; ++step) {
        QString action;
        const QString error = sequence.step(action);
        recent.append(QStringLiteral("%1: %2").arg(step).arg(action));
        if (recent.size() > 12)
            recent.removeFirst();
        ++totals.steps;
        if (!error.isEmpty())
            QFAIL(qPrintable(QStringLiteral("seed %1, step %2 (%3): %4\nlast steps:\n  %5")
                                     .arg(seed).arg(step).arg(action, error,
                                                              recent.join(QLatin1String("\n  ")))));
    }
    ++totals.sequences;
    totals.historiesWrapped += sequence.historyWrapped();
    totals.forcedStarts += sequence.model().forcedStarts;
    totals.triggeredStarts += sequence.model().triggeredStarts;
    totals.startsPastLeft += sequence.model().startsPastLeft;
}

void TestRandomSequence::cleanup()
{
    // A sequence that failed may have asked to end the program with no main
    // loop running, which makes every later event loop return at once. A
    // main loop run clears that, so the next sequence starts clean.
    QEventLoop probe;
    QTimer::singleShot(0, &probe, [&probe] { probe.exit(1); });
    if (probe.exec() != 1) {
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
    }
}

void TestRandomSequence::cleanupTestCase()
{
    qInfo("%lld sequences, %lld steps: %lld clicks, %lld scroll moves, %lld blocks received "
          "(%lld bytes), %lld message boxes answered, %lld exits, %lld unplugs, %lld reconnects, "
          "%lld screens browsed, %lld recordings opened, %lld spectra shown, %lld histories wrapped, "
          "%lld held sweeps cleared, %lld forced starts asked for, %lld made; %lld sweeps a trigger started "
          "(%lld with its point past the left edge), %lld steps with a trigger chosen (%lld holding a sweep)",
          totals.sequences, totals.steps, totals.clicks, totals.scrollMoves, totals.receivedBlocks,
          totals.bytesStreamed, totals.messageBoxes, totals.exits, totals.unplugs, totals.reconnects,
          totals.screensBrowsed, totals.recordingsOpened, totals.spectraShown, totals.historiesWrapped,
          totals.heldCleared, totals.forcesAsked, totals.forcedStarts, totals.triggeredStarts,
          totals.startsPastLeft, totals.stepsTriggered, totals.stepsHeld);
    for (const auto &[kind, tally] : totals.kinds)
        qInfo("  %s: %lld steps, %lld ms", qPrintable(kind), tally.first, tally.second);
}

QTEST_MAIN(TestRandomSequence)
#include "tst_randomsequence.moc"
