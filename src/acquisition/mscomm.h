#ifndef MSCOMM_H
#define MSCOMM_H

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

// Serial communications control over QSerialPort, driven by the owner's event
// loop. Port number 1 is the device named by QUORVEL_PORT, or /dev/ttyS0;
// port n > 1 is /dev/ttyS(n-1). Data passes raw both ways.
class MSComm : public QObject
{
    Q_OBJECT

public:
    // CommEvent codes.
    enum Event {
        ComEvSend = 1,
        ComEvReceive = 2,
        ComEvCTS = 3,
        ComEvDSR = 4,
        ComEvCD = 5,
        ComEvRing = 6,
    };

    // Most received bytes held in the program; past that, reading stops and
    // the kernel's buffer holds the rest (a pseudo-terminal then makes its
    // writer wait). Minutes of data at 19200 baud, yet a flood the owner
    // cannot keep up with does not grow memory.
    static constexpr int DefaultInBufferSize = 1 << 20;

    explicit MSComm(QObject *parent = nullptr);
    ~MSComm() override;

    int commPort() const { return m_commPort; }
    void setCommPort(int port) { m_commPort = port; }
    // The host device the port number maps to.
    QString deviceName() const;

    bool rtsEnable() const { return m_rtsEnable; }
    void setRTSEnable(bool enable);
    bool dtrEnable() const { return m_dtrEnable; }
    void setDTREnable(bool enable);

    // "baud,parity,databits,stopbits", for example "19200,n,8,1". A text that
    // does not parse is refused: settings() keeps its value and errorText()
    // says why.
    QString settings() const { return m_settings; }
    void setSettings(const QString &settings);

    int inputLen() const { return m_inputLen; }
    void setInputLen(int length) { m_inputLen = length; }
    int rThreshold() const { return m_rThreshold; }
    void setRThreshold(int threshold);

    // Most received bytes held waiting for input(); 0 means no limit.
    int inBufferSize() const { return m_inBufferSize; }
    void setInBufferSize(int size);
    // Received bytes waiting for input().
    int inBufferCount() const;

    bool portOpen() const;
    // True opens the port with the current settings, False closes it. After a
    // failed open portOpen() stays false and errorText() says why.
    void setPortOpen(bool open);
    // The system's reason for the last failure, for example "Permission denied".
    QString errorText() const { return m_errorText; }

    // Transmits the text's bytes. A write that fails is reported as a lost
    // device.
    void setOutput(const QByteArray &data);

    // Every waiting received byte, at most inputLen() (all when 0), removed
    // from the receive buffer.
    QByteArray input();

    int commEvent() const { return m_commEvent; }

signals:
    // Delivered from the event loop, never from inside a caller's code.
    void onComm();
    // The device went away while the port was open: the port has been closed.
    // Emitted once per loss, from the event loop.
    void deviceLost();

private:
    void portReadyRead();
    void scheduleReceive();
    void deliverReceive();
    void handleError(QSerialPort::SerialPortError error);
    void loseDevice(const QString &reason);
    void closePort();
    bool applySettings();

    QSerialPort m_port;
    int m_commPort = 1;
    bool m_rtsEnable = false;
    bool m_dtrEnable = false;
    QString m_settings = QStringLiteral("9600,n,8,1");
    int m_inputLen = 0;
    int m_rThreshold = 0;
    int m_inBufferSize = DefaultInBufferSize;
    int m_commEvent = 0;
    bool m_receivePending = false;
    bool m_delivering = false;
    bool m_arrivedWhileDelivering = false;
    bool m_lossPending = false;
    QString m_errorText;
};

#endif // MSCOMM_H
