#ifndef MEASUREMENTLOG_H
#define MEASUREMENTLOG_H

#include "analysis/sweepfigures.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

// A measurement log is CSV: this header, then one row per complete sweep.
QByteArray measurementLogHeader(); // "time,sweep,period_ms,...,fall_ms\n"

// One row with its "\n": the sweep's completion in local time with its
// offset and milliseconds (2027-01-03T14:05:09.123+01:00), the sweep's
// number, then each figure in the header's order as a plain decimal of up
// to six significant figures ('.', no exponent, no unit), empty where the
// figure cannot be had.
QByteArray measurementLogRow(const QDateTime &completed, qint64 sweep, const SweepFigures &figures);
// The same for a recording, whose sweeps have no clock time: time is the
// seconds from the file's start to the sweep's last byte, with three
// decimals ("12.345").
QByteArray measurementLogRowAt(double secondsFromStart, qint64 sweep, const SweepFigures &figures);
// A figure as a row writes it; empty for none (or a value that is no number).
QByteArray measurementLogNumber(std::optional<double> value);

// Rows appended to a file. They are held in memory and written at least
// once a second (a timer started by the first row held, so a row waits no
// longer however rare the sweeps), and whenever much is held; the file
// always ends in a whole row, even when a write fails part way.
class MeasurementLog : public QObject
{
    Q_OBJECT

public:
    // Why the log was refused or stopped, for the window to word.
    enum class Trouble {
        None,
        ForeignFile,    // a file whose first line is not the header
        NotRegularFile, // a folder, a FIFO, a device
        FileRemoved,    // the file (or its folder) went away while logging
        System,         // systemError(): the errno value
    };

    explicit MeasurementLog(QObject *parent = nullptr);
    ~MeasurementLog() override;

    // A new or empty file gets the header; an existing file whose first
    // line is the header is appended to; any other file is refused and left
    // untouched. False with *error set (a sentence naming the reason) when
    // refused or not opened. An open log is closed first.
    bool open(const QString &path, QString *error);
    // Sweeps are numbered from 1 since open().
    void append(const QDateTime &completed, const SweepFigures &figures);
    // Flushes and closes; a write failing then stops the log as in append.
    void close();

    bool isOpen() const { return m_fd >= 0; }
    // The file's path, kept after the log is closed or stopped.
    QString path() const { return m_path; }
    // Rows taken since open(); once stopped, those the file holds.
    qint64 rowsWritten() const { return m_rows; }
    Trouble trouble() const { return m_trouble; }
    int systemError() const { return m_error; }

signals:
    // A write failed (a full disk, the folder removed): the log is closed;
    // what was written stays, ending in a whole row.
    void stopped(const QString &reason);

private:
    // Past this much held, append() writes at once.
    static constexpr qsizetype MaxHeld = 64 * 1024;

    bool refuse(Trouble trouble, int error, QString *text);
    QString reasonText() const;
    void flush();
    void stop(Trouble trouble, int error);
    void closeFile();

    int m_fd = -1;
    QString m_path;
    QByteArray m_held;
    qint64 m_rows = 0;
    qint64 m_rowsOnDisk = 0;
    qint64 m_size = 0; // the file's size, ending in a whole row
    quint64 m_device = 0;
    quint64 m_inode = 0;
    Trouble m_trouble = Trouble::None;
    int m_error = 0;
    QTimer m_flushTimer;
};

#endif // MEASUREMENTLOG_H
