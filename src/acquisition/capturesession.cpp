#include "acquisition/capturesession.h"

#include "acquisition/intake.h"
#include "acquisition/linesettings.h"
#include "acquisition/protocol.h"
#include "common/fullscale.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

int bytesLasting(double ms, double msPerSample)
{
    return std::max(0, int(std::ceil(ms / msPerSample - 1e-9)));
}

int autoTriggerWaitBytes(double msPerSample)
{
    return bytesLasting(AutoTriggerWaitMs, msPerSample);
}

double lineRateSampleIntervalMs()
{
    return 10 * 1000.0 / LineSettings{}.baud;
}

CaptureSession::CaptureSession()
{
    m_settings.band = fullscale::sampleFromVolts(m_bandVolts);
    m_settings.level = fullscale::sampleFromVolts(m_triggerVolts);
    m_settings.autoWait = autoTriggerWaitBytes(m_sampleIntervalMs);
    m_live.apply(m_settings);
    m_live.restart();
    connect(&m_line, &SerialLine::sendStalled, this, [this] { m_stalled = true; });
    m_indexing.setInterval(0);
    connect(&m_indexing, &QTimer::timeout, this, &CaptureSession::indexSome);
}

bool CaptureSession::open(const QByteArray &path)
{
    // A recording open gives way to the line, which starts a new sweep even
    // when it does not open.
    backToLive();
    m_live.restart();
    m_stalled = false;
    return reopen(path);
}

bool CaptureSession::reopen(const QByteArray &path)
{
    m_line.setDevicePath(path);
    if (!m_line.open())
        return false;
    m_live.restart();
    m_lastComplete.reset();
    m_stalled = false;
    m_line.send(StopCode);
    emit lineOpened(path);
    return true;
}

void CaptureSession::close()
{
    if (m_line.isOpen()) {
        m_line.send(StopCode);
        m_line.close();
    }
    if (m_sampling)
        endSampling();
}

void CaptureSession::startSampling()
{
    if (m_sampling)
        return;
    // Back to the live sweep, which goes on; the history too.
    backToLive();
    m_sampling = true;
    m_line.send(StartCode);
    // What came before the stop is not what leads up to the next crossing.
    m_live.forgetWait();
    startSweeping();
    emit samplingChanged(true);
}

void CaptureSession::startSweeping()
{
    m_receivedSinceStart = false;
    if (m_singleSweep) {
        // A new sweep from position 0, held once full.
        m_live.restart();
        m_live.setHoldWhenFull(true);
        m_settings.hold = true;
    }
}

void CaptureSession::stopSampling()
{
    if (!m_sampling)
        return;
    // The picture stands still before the device hears it.
    endSampling();
    m_line.send(StopCode);
}

void CaptureSession::endSampling()
{
    if (!m_sampling)
        return;
    m_sampling = false;
    emit samplingChanged(false);
}

void CaptureSession::resumeSampling()
{
    if (!m_sampling)
        return;
    m_line.send(StartCode);
    startSweeping();
}

void CaptureSession::take(const QByteArray &bytes)
{
    emit received(bytes);
    if (bytes.isEmpty())
        return;
    m_receivedSinceStart = true;
    // The device is alive after all.
    m_stalled = false;
    if (!m_sampling) {
        // A stopped picture stays as it was; the box still shows the byte.
        Sweep::Change shownOnly;
        shownOnly.lastSample = quint8(bytes.back());
        emit taken(shownOnly);
        return;
    }
    // Each whole sweep is kept, even one the same block ends.
    qsizetype swept = 0;
    const Sweep::Change change = takeNotingFullSweeps(m_live, bytes, [this] { keepCompleteSweep(); }, &swept);
    // A single sweep that is whole ends the sampling with its last byte;
    // what it waited through before its start in the block is its own too.
    const QByteArrayView kept = QByteArrayView(bytes).first(swept);
    m_history.append(kept, QDateTime::currentMSecsSinceEpoch());
    m_index.reset();
    emit taken(change);
    if (change.started)
        emit sweepStarted();
    if (change.completed) {
        // It stays on screen for the cursor.
        endSampling();
        emit singleSweepHeld();
        m_line.send(StopCode);
    }
}

void CaptureSession::keepCompleteSweep()
{
    // A narrow sweep fills often: only its span is copied.
    if (m_lastComplete)
        m_lastComplete->assignWithinSpan(m_live);
    else
        m_lastComplete = m_live;
    ++m_completed;
    emit sweepCompleted();
}

const Sweep &CaptureSession::measured() const
{
    if (m_sampling && m_lastComplete)
        return *m_lastComplete;
    return shown();
}

Measurements CaptureSession::measurements() const
{
    const Sweep &sweep = measured();
    return measure(sweep.trace().data(), sweep.writtenPositions());
}

CaptureSession::Measured CaptureSession::measuredIs() const
{
    if (m_sampling)
        return m_lastComplete ? Measured::LastComplete : Measured::OnScreenIncomplete;
    if (m_screen)
        return Measured::Screen;
    return m_live.isComplete() ? Measured::OnScreen : Measured::OnScreenIncomplete;
}

void CaptureSession::applySettings(const SweepSettings &settings)
{
    emit aboutToChange();
    const SweepSettings before = m_settings;
    m_settings = settings;
    m_live.apply(settings);
    // A complete sweep under other spans or trigger is not the signal now.
    if (before.forScreens() != settings.forScreens())
        m_lastComplete.reset();
    if (m_screen) {
        m_screen->setYSpan(settings.ySpan);
        if (before.forScreens() != settings.forScreens())
            resweepShown();
    }
    emit settingsChanged();
}

void CaptureSession::setXSpan(int span)
{
    SweepSettings settings = m_settings;
    settings.xSpan = span;
    applySettings(settings);
}

void CaptureSession::setYSpan(int span)
{
    SweepSettings settings = m_settings;
    settings.ySpan = span;
    applySettings(settings);
}

void CaptureSession::setTrigger(Trigger trigger)
{
    SweepSettings settings = m_settings;
    settings.trigger = trigger;
    if (trigger == Trigger::Rising || trigger == Trigger::Falling)
        settings.edge = trigger;
    applySettings(settings);
}

void CaptureSession::setTriggerLevel(double volts, double bandVolts)
{
    m_triggerVolts = volts;
    m_bandVolts = bandVolts;
    SweepSettings settings = m_settings;
    settings.level = fullscale::sampleFromVolts(volts);
    settings.band = fullscale::sampleFromVolts(bandVolts);
    applySettings(settings);
}

void CaptureSession::setTriggerPosition(SweepSettings::TriggerPosition position)
{
    SweepSettings settings = m_settings;
    settings.position = position;
    applySettings(settings);
}

void CaptureSession::setHoldoff(double ms)
{
    m_holdoffMs = std::clamp(ms, 0.0, MaxHoldoffMs);
    SweepSettings settings = m_settings;
    settings.holdoff = bytesLasting(m_holdoffMs, m_sampleIntervalMs);
    applySettings(settings);
}

void CaptureSession::forceTrigger()
{
    m_live.forceTrigger();
}

void CaptureSession::dropHeldSweep()
{
    if (!m_screen) {
        m_live.dropHeld();
        return;
    }
    // A screen looked back at is on the plot, the live sweep's picture kept
    // aside as it was; drawn again, the screen is as bare as the plot.
    if (m_screen->isHeld()) {
        m_screen->dropHeld();
        m_shownChange = Sweep::Change{};
        m_shownChange.cleared = true;
    }
}

void CaptureSession::setSingleSweep(bool on)
{
    m_singleSweep = on;
    if (!on && m_settings.hold) {
        SweepSettings settings = m_settings;
        settings.hold = false;
        applySettings(settings);
    }
}

void CaptureSession::setSampleInterval(double ms)
{
    m_sampleIntervalMs = ms;
    SweepSettings settings = m_settings;
    settings.autoWait = autoTriggerWaitBytes(ms);
    settings.holdoff = bytesLasting(m_holdoffMs, ms);
    // Auto's wait and the holdoff in bytes move where screens begin: a screen shown is
    // swept again from its first byte, as for a new time base, so that its
    // number and the next one browsed are those of the screens found now.
    // What was complete stays so: only how it is read changed.
    emit aboutToChange();
    const SweepSettings before = m_settings;
    m_settings = settings;
    m_live.apply(settings);
    if (m_screen && before.forScreens() != settings.forScreens())
        resweepShown();
    emit settingsChanged();
}

const ByteSource &CaptureSession::source() const
{
    if (m_recording)
        return *m_recording;
    return m_history;
}

ScreenIndex &CaptureSession::index()
{
    if (!m_index || m_index->settings() != m_settings.forScreens()) {
        m_index = std::make_unique<ScreenIndex>(source(), m_settings, ScreenIndex::Build::AsAsked);
        // The history (ten minutes at the line rate) is indexed in a few ms;
        // a recording as far as its first MB at once, the same for every
        // size (a small one is then whole), the rest between events.
        if (m_recording) {
            m_index->extendPast(m_recording->begin() + IndexAtOnceBytes - 1);
            m_lastCounted.start();
            if (!m_index->isComplete())
                m_indexing.start();
        } else {
            m_index->extendAll();
        }
    }
    return *m_index;
}

void CaptureSession::indexSome()
{
    if (!m_index || m_index->isComplete()) {
        m_indexing.stop();
        return;
    }
    const bool complete = m_index->extend(IndexSliceMs);
    if (complete)
        m_indexing.stop();
    if (complete || m_lastCounted.elapsed() >= CountedIntervalMs) {
        m_lastCounted.start();
        emit screensCounted();
    }
    // A screen asked for far ahead, now that the index has come to it.
    if (m_farScreen && (complete || m_index->indexedTo() > *m_farScreen))
        showScreen(screenHoldingByte(*m_farScreen));
}

int CaptureSession::screenHoldingByte(qint64 offset)
{
    index().extendPast(offset);
    return index().screenHolding(offset);
}

int CaptureSession::screenCount()
{
    return source().end() > source().begin() ? index().count() : 0;
}

bool CaptureSession::screensAllCounted()
{
    return source().end() <= source().begin() || index().isComplete();
}

void CaptureSession::showScreen(int number)
{
    m_farScreen.reset();
    if (m_sampling || screenCount() == 0)
        return;
    const ScreenIndex::Screen screen = index().screen(number);
    m_screen = screen.sweep;
    m_screen->setYSpan(m_settings.ySpan);
    m_screen->setHoldWhenFull(m_settings.hold);
    m_shownChange = screen.change;
    m_shownNumber = screen.number;
    m_shownFirstByte = screen.firstStored >= 0 ? screen.firstStored : screen.begin;
    m_shownBegin = screen.begin;
    m_shownFrom = false;
    emit screenChanged();
}

void CaptureSession::showScreenHolding(qint64 offset)
{
    if (m_sampling || screenCount() == 0)
        return;
    // Far beyond what a recording's index has reached: shown once the
    // indexing between events gets there, the window going on meanwhile,
    // unless another screen is asked for first.
    ScreenIndex &screens = index();
    if (m_recording && !screens.isComplete() && offset >= screens.indexedTo() + FarScreenBytes) {
        m_farScreen = offset;
        m_indexing.start();
        return;
    }
    showScreen(screenHoldingByte(offset));
}

void CaptureSession::showFrom(qint64 firstByte)
{
    m_farScreen.reset();
    if (m_sampling || screenCount() == 0)
        return;
    const ByteSource &bytes = source();
    firstByte = std::clamp(firstByte, bytes.begin(), bytes.end() - 1);
    SweepSettings settings = m_settings.forScreens();
    settings.trigger = Sweep::Trigger::Free;
    Sweep sweep(settings);
    Sweep::Change change;
    qint64 firstStored = -1;
    ScreenIndex::sweepScreen(sweep, bytes, firstByte, &change, &firstStored);
    sweep.setYSpan(m_settings.ySpan);
    sweep.setHoldWhenFull(m_settings.hold);
    m_screen = sweep;
    m_shownChange = change;
    m_shownNumber = screenHoldingByte(firstByte);
    m_shownFirstByte = firstStored >= 0 ? firstStored : firstByte;
    m_shownBegin = firstByte;
    m_shownFrom = true;
    emit screenChanged();
}

void CaptureSession::resweepShown()
{
    // From the same byte under the settings in force: the one that began
    // the screen (a trigger's sweep stores bytes from before it, the last
    // screen's), or the byte it was swept from.
    if (m_shownFrom)
        showFrom(m_shownBegin);
    else
        showScreen(screenHoldingByte(m_shownBegin));
}

namespace {

// Two sweeps show the same: the same positions written with the same
// samples, held or not alike.
bool showSame(const Sweep &a, const Sweep &b)
{
    const TraceRange written = a.writtenPositions();
    if (a.xSpan() != b.xSpan() || a.position() != b.position() || a.isHeld() != b.isHeld()
        || written.first != b.writtenPositions().first || written.last != b.writtenPositions().last)
        return false;
    return written.isEmpty()
            || std::equal(a.trace().begin() + written.first, a.trace().begin() + written.last + 1,
                          b.trace().begin() + written.first);
}

} // namespace

bool CaptureSession::liveIsLastScreen()
{
    // So it is when the live sweep took the history's bytes under the
    // settings in force; not once a trigger or time base chosen since, or a
    // new connect, left it showing something else.
    return showSame(m_live, index().screen(index().count() - 1).sweep);
}

void CaptureSession::previousScreen()
{
    if (m_sampling || screenCount() == 0)
        return;
    // The live screen is the last one, the one before it comes first; a
    // live sweep that is not the last screen comes after it.
    int number = m_shownNumber - 1;
    if (!isBrowsing())
        number = liveIsLastScreen() ? index().count() - 2 : index().count() - 1;
    if (number >= 0)
        showScreen(number);
}

void CaptureSession::nextScreen()
{
    if (m_sampling || !isBrowsing())
        return;
    index().extendToScreen(m_shownNumber + 1);
    if (m_shownNumber + 1 >= index().count())
        return;
    showScreen(m_shownNumber + 1);
}

void CaptureSession::newestScreen()
{
    if (m_sampling)
        return;
    // A recording's newest screen is its last; the history's is the live one.
    if (m_recording)
        showScreen(index().count() - 1);
    else
        backToLive();
}

void CaptureSession::showRecording(std::unique_ptr<RecordingFile> file)
{
    m_recording = std::move(file);
    m_index.reset();
    m_screen.reset();
    showScreen(0);
}

void CaptureSession::backToLive()
{
    m_farScreen.reset();
    const bool wasShown = isBrowsing() || m_recording;
    m_screen.reset();
    if (m_recording) {
        m_recording.reset();
        m_index.reset();
    }
    m_shownNumber = -1;
    m_shownFirstByte = -1;
    m_shownBegin = -1;
    if (wasShown)
        emit screenChanged();
}
