#ifndef SERIALLINE_H
#define SERIALLINE_H

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include "acquisition/failure.h"
#include "acquisition/linesettings.h"
#include "acquisition/portlock.h"

#include <memory>
#include <optional>

#include <termios.h>

class QSocketNotifier;

// A raw serial line driven by the owner's event loop. Received bytes are
// pushed to the owner through received(); commands go out through send().
// The line is locked against other programs both by flock() on the device
// and by a lock file in the system's lock directory, named after the device
// the path resolves to.
class SerialLine : public QObject
{
    Q_OBJECT

public:
    // Most received bytes held in the program; past that, reading stops and
    // the kernel's buffer holds the rest (a pseudo-terminal then makes its
    // writer wait). Minutes of data at 19200 baud, yet a flood the owner
    // cannot keep up with does not grow memory.
    static constexpr int InBufferSize = 1 << 20;
    // Most bytes per received(), as the window's intake takes them.
    static constexpr int MaxChunk = 750;

    explicit SerialLine(QObject *parent = nullptr);
    ~SerialLine() override;

    // The device the next open() uses, as the bytes of its path.
    void setDevicePath(const QByteArray &path);
    QByteArray devicePath() const { return m_path; }
    QString displayName() const;

    // Asserted while open. A pseudo-terminal has no control lines and
    // refuses; it stays usable.
    void setRequestToSend(bool on);
    bool requestToSend() const { return m_rts; }
    void setDataTerminalReady(bool on);
    bool dataTerminalReady() const { return m_dtr; }

    // Applied at open, and at once while open. A speed no line runs at is
    // refused: lineSettings() keeps its value and errorText() says why.
    bool setLineSettings(const LineSettings &settings);
    LineSettings lineSettings() const { return m_settings; }

    // False: isOpen() stays false and errorText() says why.
    bool open();
    // What is still to send gets at most 200 ms, then the line closes.
    void close();
    bool isOpen() const { return m_fd >= 0; }
    QString errorText() const { return m_failure.text; }
    // What errorText() says, for the window to word in its own language.
    Failure failure() const { return m_failure; }
    // Written to the device, within the same 200 ms, should the process end
    // while the line is open without close() (exit() from anywhere, as Qt's
    // when the X server goes away at a logout); the lock file goes too.
    void setLastWords(const QByteArray &bytes);

    // A command the line cannot take at once waits here and leaves as soon
    // as the line takes it.
    void send(const QByteArray &bytes);
    bool sendPending() const { return !m_out.isEmpty(); }
    qint64 bytesWaiting() const { return m_in.size() - m_inHead; }

    // For a slow line whose bytes the owner has just shown: reads nothing for
    // ms, so that the packets that come meanwhile are taken in one read and
    // one wake-up instead of one each. Does nothing for a fast line (more
    // than GatherLimit bytes since the last call), which is read as it comes,
    // so the kernel's line buffer never fills while the program waits.
    void gatherFor(int ms);
    bool isGathering() const { return m_gatherTimer.isActive(); }
    // A quarter of the kernel's 4 KB line buffer: a line that turns four
    // times faster while the program waits still fits.
    static constexpr qint64 GatherLimit = 1024;

signals:
    // At most MaxChunk bytes each, in arrival order; from the event
    // loop, never from inside a call of the owner's.
    void received(const QByteArray &bytes);
    // The line went away while open: it is closed already. Once per loss.
    void deviceLost();
    // A waiting command has not been taken for 2 s; the line stays open.
    void sendStalled();

private:
    bool openLine();
    void closeLine();
    void readFromLine();
    void lineReadable();
    void writeToLine();
    void scheduleDelivery();
    void deliver();
    void updateReadNotifier();
    void applyModemLines();
    void loseLine(const Failure &reason);
    bool lineIsGone(int error) const;

    QByteArray m_path;
    bool m_rts = false;
    bool m_dtr = false;
    LineSettings m_settings;

    int m_fd = -1;
    quint64 m_device = 0; // st_rdev of the open line
    QByteArray m_realPath; // the node opened, m_path resolved
    std::optional<termios> m_found; // the settings read at open, put back at close
    bool m_exclusive = false; // TIOCEXCL set, cleared at close
    PortLock m_lock;
    QByteArray m_lastWords;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;

    QByteArray m_in;
    qsizetype m_inHead = 0; // bytes of m_in already delivered
    QByteArray m_out;
    QTimer m_stallTimer;
    QTimer m_gatherTimer;
    qint64 m_readSinceGather = 0;

    bool m_moreMayWait = false; // the last read filled its room
    bool m_deliveryPosted = false;
    bool m_delivering = false;
    bool m_lossPending = false;
    bool m_stallReported = false;
    Failure m_failure;
};

#endif // SERIALLINE_H
