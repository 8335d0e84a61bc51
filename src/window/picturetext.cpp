/*
 * Describes the session's current state in English text, for a picture's metadata or for a file
 * beside an export. Private helpers word the trigger, the screen, the creation time and the
 * source; pictureDescription() joins scale, trigger and screen into key=value lines.
 * exportDescription() and describedPicture() both build on it, so the two outputs agree when given
 * the same session state and time.
 */
#include "window/picturetext.h"

#include "common/fullscale.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdlib>

namespace {

// The graticule's divisions each way.
constexpr int Divisions = 8;

QString triggerText(const CaptureSession &session)
{
    const SweepSettings &s = session.settings();
    if (s.trigger == Sweep::Trigger::Free)
        return QStringLiteral("free");
    // Only falling is tested for, so any other edge reads as rising; likewise a position that is
    // neither quarter nor centre reads as left.
    const QString edge = s.edge == Sweep::Trigger::Falling ? QStringLiteral("falling") : QStringLiteral("rising");
    QString position = QStringLiteral("left");
    if (s.position == SweepSettings::TriggerPosition::Quarter)
        position = QStringLiteral("quarter");
    else if (s.position == SweepSettings::TriggerPosition::Centre)
        position = QStringLiteral("centre");
    const QString level = QString::number(session.triggerVolts(), 'f', 2) + QLatin1Char('V');
    const QString text = edge + QLatin1Char(' ') + level + QLatin1Char(' ') + position;
    // Automatic triggering keeps the edge's details and only puts a word in front, as in "auto
    // falling 1.25V quarter".
    return s.trigger == Sweep::Trigger::Auto ? QStringLiteral("auto ") + text : text;
}

QString screenText(const CaptureSession &session)
{
    if (!session.isBrowsing())
        return QStringLiteral("live");
    const qint64 first = session.shownFirstByte();
    if (session.openedRecording()) {
        // Counted from the recording's start: first byte 24000 at 0.5 ms per sample gives
        // "recording 12.000 s".
        const double seconds = double(first) * session.sampleIntervalMs() / 1000;
        return QStringLiteral("recording %1 s").arg(QString::number(seconds, 'f', 3));
    }
    const qint64 arrived = session.history().arrivalOf(first);
    return QStringLiteral("history ")
            + QDateTime::fromMSecsSinceEpoch(arrived).toString(QStringLiteral("HH:mm:ss.zzz"));
}

// RFC 3339 in local time, its offset written out even when it is zero.
QString creationTime(const QDateTime &now)
{
    // The sign is written separately, so the digits come from the absolute value: -12600 seconds
    // are 210 minutes, written -03:30. Without std::abs both parts would carry a minus.
    const int offset = now.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return now.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
            + QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString sourceText(const CaptureSession &session)
{
    // Just the file name goes in, without its directories; a live source gives its whole device
    // path.
    if (const RecordingFile *recording = session.openedRecording())
        return QFileInfo(recording->path()).fileName();
    return QFile::decodeName(session.line().devicePath());
}

} // namespace

QString pictureDescription(const CaptureSession &session)
{
    const SweepSettings &s = session.settings();
    // An xSpan of 800 positions at 0.25 ms each is 200 ms, so each of the 8 divisions is 25 ms.
    const double msPerDivision = s.xSpan * session.millisecondsPerUnit() / Divisions;
    const double voltsPerDivision = fullscale::volts(s.ySpan) / Divisions;
    QStringList lines{
            QStringLiteral("time_per_div_ms=") + QString::number(msPerDivision, 'g', 4),
            QStringLiteral("volts_per_div=") + QString::number(voltsPerDivision, 'g', 3),
            QStringLiteral("sample_interval_ms=") + QString::number(session.sampleIntervalMs(), 'g', 4),
            QStringLiteral("trigger=") + triggerText(session)};
    if (s.trigger != Sweep::Trigger::Free)
        lines << QStringLiteral("holdoff_ms=") + QString::number(session.holdoffMs(), 'g', 6);
    lines << QStringLiteral("screen=") + screenText(session);
    return lines.join(QLatin1Char('\n'));
}

QString exportDescription(const CaptureSession &session, const QDateTime &now)
{
    // QUORVEL_VERSION has to be a string literal, since it is joined to its neighbours at compile
    // time. The description ends without a newline, so one is added after it.
    return QStringLiteral("software=Quorvel " QUORVEL_VERSION "\ncreation_time=") + creationTime(now)
            + QStringLiteral("\nsource=") + sourceText(session) + QLatin1Char('\n') + pictureDescription(session)
            + QLatin1Char('\n');
}

// The image is taken by value, so the texts go into this copy and the caller's own picture stays
// as it was.
QImage describedPicture(QImage picture, const CaptureSession &session, const QDateTime &now)
{
    picture.setText(QStringLiteral("Software"), QStringLiteral("Quorvel " QUORVEL_VERSION));
    picture.setText(QStringLiteral("Creation Time"), creationTime(now));
    picture.setText(QStringLiteral("Source"), sourceText(session));
    picture.setText(QStringLiteral("Description"), pictureDescription(session));
    return picture;
}
