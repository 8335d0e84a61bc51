#include "analysis/measurementlog.h"

#include <QFile>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char HeaderLine[] =
        "time,sweep,period_ms,frequency_hz,vpp_v,max_v,min_v,mean_v,rms_v,duty_percent,rise_ms,fall_ms";
constexpr qsizetype HeaderLength = qsizetype(sizeof HeaderLine) - 1;

constexpr int SignificantFigures = 6;

QByteArray rowAfterTime(QByteArray row, qint64 sweep, const SweepFigures &figures)
{
    row += ',';
    row += QByteArray::number(sweep);
    for (int f = 0; f < FigureCount; ++f) {
        row += ',';
        row += measurementLogNumber(figures.of(Figure(f)));
    }
    row += '\n';
    return row;
}

// "+01:00", "-03:30", "+00:00": always the offset, never "Z", so every row
// reads the same way.
QByteArray offsetText(int seconds)
{
    const char sign = seconds < 0 ? '-' : '+';
    const int minutes = std::abs(seconds) / 60;
    return sign + QByteArray::number(minutes / 60).rightJustified(2, '0') + ':'
           + QByteArray::number(minutes % 60).rightJustified(2, '0');
}

// Writes all of bytes; the count written before a failure, errno set.
qsizetype writeAll(int fd, const char *bytes, qsizetype size)
{
    qsizetype written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, bytes + written, size_t(size - written));
        if (n > 0) {
            written += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A write that would block fails too: the event loop must not wait.
            if (n == 0)
                errno = ENOSPC;
            break;
        }
    }
    return written;
}

} // namespace

QByteArray measurementLogHeader()
{
    return QByteArray(HeaderLine, HeaderLength) + '\n';
}

QByteArray measurementLogNumber(std::optional<double> value)
{
    if (!value || !std::isfinite(*value))
        return {};
    if (*value == 0)
        return "0";
    // The exponent after rounding to six figures (999999.7 is 1.00000e+06),
    // then as many decimals as leave six figures.
    const QByteArray scientific = QByteArray::number(*value, 'e', SignificantFigures - 1);
    const int exponent = scientific.mid(scientific.indexOf('e') + 1).toInt();
    QByteArray text;
    if (exponent >= SignificantFigures - 1) {
        // Past the units the six figures are followed by zeros, never by
        // the digits of the double's binary value.
        QByteArray digits = scientific.left(scientific.indexOf('e'));
        digits.replace(".", "");
        text = digits + QByteArray(exponent - (SignificantFigures - 1), '0');
    } else {
        text = QByteArray::number(*value, 'f', SignificantFigures - 1 - exponent);
    }
    if (text.contains('.')) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
    }
    if (text == "-0")
        return "0";
    return text;
}

QByteArray measurementLogRow(const QDateTime &completed, qint64 sweep, const SweepFigures &figures)
{
    const QDateTime local = completed.toLocalTime();
    const QByteArray time = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toLatin1()
                            + offsetText(local.offsetFromUtc());
    return rowAfterTime(time, sweep, figures);
}

QByteArray measurementLogRowAt(double secondsFromStart, qint64 sweep, const SweepFigures &figures)
{
    return rowAfterTime(QByteArray::number(secondsFromStart, 'f', 3), sweep, figures);
}

MeasurementLog::MeasurementLog(QObject *parent)
    : QObject(parent)
{
    // Well inside the second a row may wait, however late a busy loop
    // serves a coarse timer.
    m_flushTimer.setInterval(500);
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, &MeasurementLog::flush);
}

MeasurementLog::~MeasurementLog()
{
    // What is held still reaches the file; nobody is told any more.
    blockSignals(true);
    close();
}

bool MeasurementLog::refuse(Trouble trouble, int error, QString *text)
{
    m_trouble = trouble;
    m_error = error;
    if (text)
        *text = reasonText();
    return false;
}

QString MeasurementLog::reasonText() const
{
    switch (m_trouble) {
    case Trouble::None:
        return {};
    case Trouble::ForeignFile:
        return QStringLiteral("%1 is not a measurement log: its first line is not the log's header.").arg(m_path);
    case Trouble::NotRegularFile:
        return QStringLiteral("%1 is not a regular file.").arg(m_path);
    case Trouble::FileRemoved:
        return QStringLiteral("%1 was removed.").arg(m_path);
    case Trouble::System:
        return QStringLiteral("%1: %2.").arg(m_path, QString::fromLocal8Bit(std::strerror(m_error)));
    }
    return {};
}

bool MeasurementLog::open(const QString &path, QString *error)
{
    close();
    m_path = path;
    m_rows = 0;
    m_rowsOnDisk = 0;
    m_trouble = Trouble::None;
    m_error = 0;
    const QByteArray name = QFile::encodeName(path);

    // Looked at first, so that a device given by mistake is never opened.
    struct stat status = {};
    const bool existed = ::stat(name.constData(), &status) == 0;
    if (existed && !S_ISREG(status.st_mode))
        return refuse(Trouble::NotRegularFile, 0, error);
    // Read and write: the first line decides whether rows may follow it.
    // Without blocking, so a FIFO put there since never waits for a writer.
    const int fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return refuse(errno == ENXIO ? Trouble::NotRegularFile : Trouble::System, errno, error);
    const auto giveUp = [&](Trouble trouble, int errorNumber) {
        ::close(fd);
        return refuse(trouble, errorNumber, error);
    };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return giveUp(Trouble::NotRegularFile, 0);

    QByteArray start;
    if (status.st_size > 0) {
        // The header and what follows it: the end of the line, or more.
        start.resize(HeaderLength + 1);
        const ssize_t n = ::pread(fd, start.data(), size_t(start.size()), 0);
        if (n < 0)
            return giveUp(Trouble::System, errno);
        start.truncate(n);
        const bool headed = start.startsWith(QByteArray(HeaderLine, HeaderLength))
                            && (start.size() == HeaderLength || start.at(HeaderLength) == '\n');
        if (!headed)
            return giveUp(Trouble::ForeignFile, 0);
    }

    // A new file's header; rows after an old file's last line, on their own.
    QByteArray lead;
    if (status.st_size == 0) {
        lead = measurementLogHeader();
    } else {
        char last = 0;
        if (::pread(fd, &last, 1, status.st_size - 1) != 1)
            return giveUp(Trouble::System, errno ? errno : EIO);
        if (last != '\n')
            lead = "\n";
    }
    if (!lead.isEmpty()) {
        const qsizetype written = writeAll(fd, lead.constData(), lead.size());
        if (written < lead.size()) {
            const int writeError = errno;
            // Nothing of it stays: the file as it was, or none.
            if (!existed)
                ::unlink(name.constData());
            else if (written > 0 && ::ftruncate(fd, status.st_size) != 0)
                qWarning("%s: the partial line end could not be taken back", name.constData());
            return giveUp(Trouble::System, writeError);
        }
    }
    m_fd = fd;
    m_size = status.st_size + lead.size();
    m_device = quint64(status.st_dev);
    m_inode = quint64(status.st_ino);
    return true;
}

void MeasurementLog::append(const QDateTime &completed, const SweepFigures &figures)
{
    if (m_fd < 0)
        return;
    ++m_rows;
    m_held += measurementLogRow(completed, m_rows, figures);
    if (m_held.size() >= MaxHeld)
        flush();
    else if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void MeasurementLog::flush()
{
    m_flushTimer.stop();
    if (m_fd < 0 || m_held.isEmpty())
        return;
    // Writing on to a file whose folder was removed would succeed and lose
    // every row: the path must still lead to the file opened.
    struct stat status = {};
    if (::stat(QFile::encodeName(m_path).constData(), &status) != 0 || quint64(status.st_dev) != m_device
        || quint64(status.st_ino) != m_inode) {
        stop(Trouble::FileRemoved, ENOENT);
        return;
    }
    const qsizetype written = writeAll(m_fd, m_held.constData(), m_held.size());
    if (written == m_held.size()) {
        m_size += written;
        m_rowsOnDisk += m_held.count('\n');
        m_held.clear();
        return;
    }
    const int error = errno;
    // Back to the last whole row the write got out.
    const qsizetype whole = written > 0 ? m_held.lastIndexOf('\n', written - 1) + 1 : 0;
    if (whole < written && ::ftruncate(m_fd, m_size + whole) != 0)
        qWarning("%s: a part row could not be taken back", QFile::encodeName(m_path).constData());
    m_size += whole;
    m_rowsOnDisk += m_held.left(whole).count('\n');
    stop(Trouble::System, error);
}

void MeasurementLog::stop(Trouble trouble, int error)
{
    m_trouble = trouble;
    m_error = error;
    m_rows = m_rowsOnDisk;
    closeFile();
    emit stopped(reasonText());
}

void MeasurementLog::close()
{
    flush();
    closeFile();
}

void MeasurementLog::closeFile()
{
    m_flushTimer.stop();
    m_held.clear();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
