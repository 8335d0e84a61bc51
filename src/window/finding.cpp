/*
 * Moves the view of a stopped capture or an opened recording to a typed time or to bytes that meet
 * a condition. A search runs in slices so the window stays responsive: startSearch() sets up the
 * scanner and a timer, step() reads pieces until its time is up, and at the end go() picks a match
 * for show() to bring on screen. Matches and a running search are tied to a BytesKey, so they are
 * not used for other bytes. Sampling ends a search, forgets the matches and disables the actions
 * until it stops.
 */
#include "window/finding.h"

#include "common/fullscale.h"
#include "window/captions.h"
#include "window/finddialog.h"
#include "window/messagebox.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLocale>
#include <QRegularExpression>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Read from the bytes at a time, between looks at the clock.
constexpr qint64 SearchPiece = 1024 * 1024;

QString clockTime(qint64 msecsSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch).toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString seconds(double ms)
{
    return QString::fromLatin1(status::SecondsFromStart).arg(QString::number(ms / 1000, 'f', 3));
}

} // namespace

Finding::Finding(QWidget &window, QScrollBar &cursor, CaptureSession &session)
    : m_window(window), m_cursor(cursor), m_session(session)
{
    m_goToTime.setText(text(caption::GoToTime));
    m_goToTime.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    m_find.setText(text(caption::FindEntry));
    m_find.setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    // Plain F3, not the platform's FindNext, which may claim Ctrl+G.
    m_findNext.setText(text(caption::FindNext));
    m_findNext.setShortcut(QKeySequence(Qt::Key_F3));
    m_findPrevious.setText(text(caption::FindPrevious));
    m_findPrevious.setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    // Only while a search runs: otherwise Escape is the plot's.
    m_cancel.setShortcut(QKeySequence(Qt::Key_Escape));
    m_cancel.setEnabled(false);
    // Adding the actions to the window lets their shortcuts work wherever the focus is in it,
    // whether or not a menu shows them.
    for (QAction *action : windowShortcuts()) {
        action->setShortcutContext(Qt::WindowShortcut);
        window.addAction(action);
    }
    connect(&m_goToTime, &QAction::triggered, this, &Finding::askForTime);
    connect(&m_find, &QAction::triggered, this, &Finding::askForCondition);
    connect(&m_findNext, &QAction::triggered, this, &Finding::findNext);
    connect(&m_findPrevious, &QAction::triggered, this, &Finding::findPrevious);
    connect(&m_cancel, &QAction::triggered, this, &Finding::cancel);
    connect(&m_steps, &QTimer::timeout, this, &Finding::step);
    connect(&m_session, &CaptureSession::samplingChanged, this, [this](bool sampling) {
        if (sampling) {
            // The bytes change: what was found no longer holds.
            if (isSearching()) {
                m_steps.stop();
                m_scanner.reset();
                m_cancel.setEnabled(false);
            }
            forgetMatches();
        }
        updateActions();
    });
    // Drops matches whose bytes have been replaced. A running search is left to step(), which
    // compares the key itself at the start of each slice.
    connect(&m_session, &CaptureSession::screenChanged, this, [this] {
        if (m_haveMatches && !(m_matchesOf == bytesKey()))
            forgetMatches();
        updateActions();
    });
    updateActions();
}

// Identifies the bytes by recording and range, so another recording, or bytes gained or lost at
// either end, gives a different key.
Finding::BytesKey Finding::bytesKey() const
{
    const ByteSource &bytes = m_session.browsedBytes();
    return {m_session.openedRecording(), bytes.begin(), bytes.end()};
}

// Enabled means sampling has stopped and at least one byte exists. The entry points test this
// again because they can be called without going through an action.
void Finding::updateActions()
{
    const ByteSource &bytes = m_session.browsedBytes();
    const bool enabled = !m_session.isSampling() && bytes.end() > bytes.begin();
    for (QAction *action : actions())
        action->setEnabled(enabled);
}

// A recording counts time from its first byte: at 2 ms a sample, the byte 500 after begin() stands
// at 1.000. Otherwise the time is when the byte arrived, on the local clock.
QString Finding::timeOf(qint64 offset) const
{
    if (m_session.openedRecording())
        return seconds(double(offset - m_session.browsedBytes().begin()) * m_session.sampleIntervalMs());
    return clockTime(m_session.history().arrivalOf(offset));
}

void Finding::askForTime()
{
    if (!m_goToTime.isEnabled())
        return;
    const FocusReturn focusBack(&m_window);
    const qint64 shown = m_session.isBrowsing() ? m_session.shownFirstByte() : m_session.browsedBytes().begin();
    bool ok = false;
    // The suggested seconds lose their last two characters, the unit, leaving a plain number to
    // edit; goToTime() takes it with or without the "s".
    const QString time = QInputDialog::getText(
            &m_window, text(caption::ApplicationTitle),
            text(m_session.openedRecording() ? caption::SecondsPrompt : caption::ClockTimePrompt), QLineEdit::Normal,
            m_session.openedRecording() ? timeOf(shown).chopped(2) : timeOf(shown), &ok);
    if (ok)
        goToTime(time);
}

// Returns true once the screen holding that time has been asked for. Unusable input is reported
// through said() and leaves the view alone; a disabled action returns false silently. An enabled
// action implies at least one byte, so end() - 1 below is a valid offset.
bool Finding::goToTime(const QString &time)
{
    if (!m_goToTime.isEnabled())
        return false;
    const ByteSource &bytes = m_session.browsedBytes();
    const QString range = text(status::TimeOutOfRange).arg(timeOf(bytes.begin()), timeOf(bytes.end() - 1));
    qint64 offset = -1;
    if (m_session.openedRecording()) {
        // Seconds from the start, the unit shown after them allowed.
        QString number = time.trimmed();
        if (number.endsWith(QLatin1Char('s')))
            number = number.chopped(1).trimmed();
        bool ok = false;
        // The C locale keeps the decimal point a point whatever the system's language, matching
        // how seconds() writes the number.
        const double s = QLocale::c().toDouble(number, &ok);
        if (!ok || !std::isfinite(s)) {
            emit said(text(status::NotATime).arg(time));
            return false;
        }
        // The byte whose time it is: at offset × the time per sample.
        const double at = std::floor(s * 1000 / m_session.sampleIntervalMs() + 1e-6);
        // The 1e-6 added above keeps a quotient such as 2999.9999999 from falling to sample 2999
        // instead of 3000. It could also lift a tiny negative time to 0, hence the test on s
        // itself. Comparing as doubles comes before the cast, so a huge number is refused rather
        // than overflowing qint64.
        if (s < 0 || at >= double(bytes.end() - bytes.begin())) {
            emit said(range);
            return false;
        }
        offset = bytes.begin() + qint64(at);
    } else {
        static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,3}))?\\s*$"));
        const QRegularExpressionMatch parts = form.match(time);
        const QString fraction = parts.captured(4);
        // The fraction is padded on the right, so ".5" means 500 ms and ".05" means 50 ms.
        const QTime clock(parts.captured(1).toInt(), parts.captured(2).toInt(), parts.captured(3).toInt(),
                          fraction.isEmpty() ? 0 : QString(fraction).leftJustified(3, QLatin1Char('0')).toInt());
        // Both tests are needed: text that does not match leaves empty captures, which make a
        // valid 00:00:00, while 25:00:00 matches the form but is no time of day.
        if (!parts.hasMatch() || !clock.isValid()) {
            emit said(text(status::NotATime).arg(time));
            return false;
        }
        const History &history = m_session.history();
        const qint64 first = history.arrivalOf(bytes.begin());
        const qint64 last = history.arrivalOf(bytes.end() - 1);
        // A time without milliseconds stands for its whole second.
        const qint64 lasting = fraction.isEmpty() ? 999 : 0;
        // On the day the history begins, or the next when it runs past midnight.
        const QDate day = QDateTime::fromMSecsSinceEpoch(first).date();
        // With a history that begins at 23:59:50, an entry of 00:00:10 lies before it on the first
        // day and is therefore tried on the next.
        qint64 msecs = QDateTime(day, clock).toMSecsSinceEpoch();
        if (msecs + lasting < first)
            msecs = QDateTime(day.addDays(1), clock).toMSecsSinceEpoch();
        if (msecs + lasting < first || msecs > last) {
            emit said(range);
            return false;
        }
        // If the first byte arrived at 10:00:05.400, "10:00:05" passes the test through its 999 ms
        // and is raised here to that first arrival.
        offset = history.firstArrivedFrom(std::max(msecs, first));
    }
    m_session.showScreenHolding(offset);
    return true;
}

void Finding::askForCondition()
{
    if (!m_find.isEnabled())
        return;
    const FocusReturn focusBack(&m_window);
    // Before any condition is set, the dialog offers the trigger's level. Later it offers the
    // volts last entered, not a value converted back from the sample level.
    const EventCondition last = m_condition.value_or(EventCondition{});
    FindDialog dialog(&m_window, last.kind, m_condition ? m_levelVolts : m_session.triggerVolts(), last.width,
                      last.pulseBelow);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_levelVolts = dialog.levelVolts();
    EventCondition condition;
    condition.kind = dialog.kind();
    condition.level = fullscale::sampleFromVolts(m_levelVolts);
    condition.band = m_session.settings().band;
    condition.width = dialog.width();
    condition.pulseBelow = dialog.pulseBelow();
    find(condition);
}

// Starts over even while another search runs: startSearch() replaces the scanner, and the old
// matches are withdrawn first.
void Finding::find(const EventCondition &condition)
{
    if (!m_find.isEnabled())
        return;
    m_condition = condition;
    forgetMatches();
    startSearch(Then::Next);
}

// Ignored during a search, which already has a direction to go in when it ends. Without a
// condition it opens the dialog, whose acceptance starts the search.
void Finding::findNext()
{
    if (!m_findNext.isEnabled() || isSearching())
        return;
    if (!m_condition) {
        askForCondition();
        return;
    }
    go(Then::Next);
}

void Finding::findPrevious()
{
    if (!m_findPrevious.isEnabled() || isSearching())
        return;
    if (!m_condition) {
        askForCondition();
        return;
    }
    go(Then::Previous);
}

// Needs m_condition to be set. The key taken here fixes the range the progress is measured
// against, and then is kept for go() once the scan is complete.
void Finding::startSearch(Then then)
{
    m_then = then;
    m_searching = bytesKey();
    m_scanner.emplace(*m_condition, m_searching.begin);
    m_cancel.setEnabled(true);
    emit said(text(status::Searching).arg(0));
    // A zero interval runs step() whenever the event loop is free, so input and painting get their
    // turn between slices.
    m_steps.start(0);
}

void Finding::step()
{
    if (!m_scanner)
        return;
    const ByteSource &bytes = m_session.browsedBytes();
    if (!(bytesKey() == m_searching)) {
        // Another recording, or none: this search is of bytes no longer there.
        m_steps.stop();
        m_scanner.reset();
        m_cancel.setEnabled(false);
        return;
    }
    QElapsedTimer clock;
    clock.start();
    bool ended = false;
    while (!ended && clock.elapsed() < StepMs) {
        const qint64 at = m_scanner->position();
        // A recording cut short ends where its bytes do.
        const QByteArrayView piece = at < bytes.end() ? bytes.piece(at, std::min(SearchPiece, bytes.end() - at))
                                                      : QByteArrayView();
        // An empty piece ends the search, at the end of the bytes or where no more can be read;
        // the position would not advance and the loop would gain nothing.
        if (piece.isEmpty())
            ended = true;
        else
            m_scanner->scan(piece);
    }
    if (!ended) {
        // At least 1, so that an empty range does not divide by zero. With 3 MiB of 12 MiB
        // scanned, the status shows 25.
        const qint64 all = std::max<qint64>(m_searching.end - m_searching.begin, 1);
        emit said(text(status::Searching).arg((m_scanner->position() - m_searching.begin) * 100 / all));
        return;
    }
    m_steps.stop();
    m_cancel.setEnabled(false);
    m_matches = m_scanner->takeMatches();
    m_scanner.reset();
    // The matches, their key and the flag must be in place before go(), which would otherwise
    // start the same search again.
    m_matchesOf = m_searching;
    m_haveMatches = true;
    m_current = -1;
    emit matchesFound(m_matches);
    go(m_then);
}

// Keeps the condition, so F3 afterwards searches again from the first byte.
void Finding::cancel()
{
    if (!isSearching())
        return;
    m_steps.stop();
    m_scanner.reset();
    m_cancel.setEnabled(false);
    emit said(text(status::SearchCancelled));
}

// Listeners get the emptied list just when there was something to withdraw. The condition stays
// for the next search.
void Finding::forgetMatches()
{
    const bool had = !m_matches.empty();
    m_matches.clear();
    m_haveMatches = false;
    m_current = -1;
    if (had)
        emit matchesFound(m_matches);
}

// True while the screen is still where show() left it. After the user scrolls away, stepping goes
// by the screen instead of the last match.
bool Finding::landedHere() const
{
    return m_current >= 0 && m_session.isBrowsing() && m_session.shownFirstByte() == m_shownFrom;
}

void Finding::go(Then then)
{
    if (!m_haveMatches || !(m_matchesOf == bytesKey())) {
        // What was found is of other bytes: the same search again.
        startSearch(then);
        return;
    }
    if (m_matches.empty()) {
        emit said(text(status::NotFound));
        return;
    }
    // From the match shown, else from the screen shown (the live screen
    // is the last).
    int match = -1;
    if (landedHere()) {
        const qint64 at = m_matches[std::size_t(m_current)];
        match = then == Then::Next ? matchAfter(m_matches, at) : matchBefore(m_matches, at);
    } else {
        const qint64 from = m_session.isBrowsing() ? m_session.shownFirstByte() : m_session.browsedBytes().end();
        // Stepping on from one byte before the screen lets a match on its first byte count: for a
        // screen from 500, the search is after 499.
        match = then == Then::Next ? matchAfter(m_matches, from - 1) : matchBefore(m_matches, from);
    }
    show(match);
}

// Needs a valid index into m_matches.
void Finding::show(int match)
{
    const qint64 at = m_matches[std::size_t(match)];
    const SweepSettings &settings = m_session.settings();
    // Where the trigger's crossing would stand, or the centre.
    const int point = settings.position == SweepSettings::TriggerPosition::Quarter ? (settings.xSpan / 4) & ~1
                                                                                   : (settings.xSpan / 2) & ~1;
    // The point is in cursor positions, two to a byte, and made even to fall on a byte. With an
    // xSpan of 406, a quarter is 101, made 100, so the screen starts 50 bytes before the match, or
    // at the first byte when fewer precede it.
    m_session.showFrom(std::max(m_session.browsedBytes().begin(), at - point / 2));
    m_current = match;
    // Read back from the session, since the screen may not start where asked; the cursor and
    // landedHere() both rely on the actual start.
    m_shownFrom = m_session.shownFirstByte();
    // Every byte stands two positions on from the one before.
    m_cursor.setValue(int(std::clamp<qint64>(2 * (at - m_shownFrom), 0, m_cursor.maximum())));
    emit located(text(status::MatchAt)
                         .arg(match + 1)
                         .arg(m_matches.size())
                         .arg(m_session.shownScreen() + 1)
                         .arg(timeOf(at)));
}
