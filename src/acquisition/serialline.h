#ifndef SERIALLINE_H
#define SERIALLINE_H

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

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
    static constexpr int DefaultInBufferSize = 1 << 20;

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

    // "baud,parity,databits,stopbits", for example "19200,n,8,1". A text that
    // does not parse is refused: lineSettings() keeps its value and
    // errorText() says why.
    bool setLineSettings(const QString &text);
    QString lineSettings() const { return m_settings; }

    // Most bytes per received(); 0: no limit.
    void setMaxReadSize(int bytes) { m_maxReadSize = qMax(0, bytes); }
    int maxReadSize() const { return m_maxReadSize; }
    // received() follows whenever at least this many bytes wait; 0: never.
    void setReceiveThreshold(int bytes);
    int receiveThreshold() const { return m_receiveThreshold; }
    // Most received bytes held waiting for delivery; 0: no limit.
    void setInBufferSize(int bytes);
    int inBufferSize() const { return m_inBufferSize; }

    // False: isOpen() stays false and errorText() says why.
    bool open();
    // What is still to send gets at most 200 ms, then the line closes.
    void close();
    bool isOpen() const { return m_fd >= 0; }
    QString errorText() const { return m_errorText; }
    // Written to the device, within the same 200 ms, should the process end
    // while the line is open without close() (exit() from anywhere, as Qt's
    // when the X server goes away at a logout); the lock file goes too.
    void setLastWords(const QByteArray &bytes);
    QByteArray lastWords() const { return m_lastWords; }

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
    // At most maxReadSize() bytes each, in arrival order; from the event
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
    void loseLine(const QString &reason);
    bool lineIsGone(int error) const;
    bool checkLockFiles(const QByteArray &realPath);
    bool createLockFile(const QByteArray &realPath);
    void removeLockFile();

    QByteArray m_path;
    bool m_rts = false;
    bool m_dtr = false;
    QString m_settings = QStringLiteral("9600,n,8,1");
    int m_maxReadSize = 0;
    int m_receiveThreshold = 0;
    int m_inBufferSize = DefaultInBufferSize;

    int m_fd = -1;
    quint64 m_device = 0; // st_rdev of the open line
    QByteArray m_lockPath;  // the lock file this object made, if any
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
    QString m_errorText;
};

// The live process that holds this device through another serial
// program's lock file or an flock() on it; -1 when it is held by a process
// not known, 0 when it is free.
qint64 portHolder(const QByteArray &devicePath);

#endif // SERIALLINE_H
