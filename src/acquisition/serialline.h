#ifndef SERIALLINE_H
#define SERIALLINE_H

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

// The serial line to the device over QSerialPort, driven by the owner's
// event loop. Data passes raw both ways.
class SerialLine : public QObject
{
    Q_OBJECT

public:
    // Most received bytes held in the program; past that, reading stops and
    // the kernel's buffer holds the rest.
    static constexpr int DefaultInBufferSize = 1 << 20;

    explicit SerialLine(QObject *parent = nullptr);
    ~SerialLine() override;

    void setDevicePath(const QByteArray &path) { m_devicePath = path; }
    QByteArray devicePath() const { return m_devicePath; }
    QString displayName() const;

    void setRequestToSend(bool on);
    void setDataTerminalReady(bool on);
    bool setLineSettings(const QString &text);
    QString lineSettings() const { return m_settings; }
    void setMaxReadSize(int bytes) { m_maxReadSize = bytes; }
    void setReceiveThreshold(int bytes);

    bool open();
    void close();
    bool isOpen() const;
    QString errorText() const { return m_errorText; }

    void send(const QByteArray &bytes);
    bool sendPending() const;
    qint64 bytesWaiting() const;

signals:
    void received(const QByteArray &bytes);
    void deviceLost();
    void sendStalled();

private:
    void portReadyRead();
    void scheduleReceive();
    void deliverReceive();
    void handleError(QSerialPort::SerialPortError error);
    void loseDevice(const QString &reason);
    bool applySettings();

    QSerialPort m_port;
    QByteArray m_devicePath;
    bool m_rts = false;
    bool m_dtr = false;
    QString m_settings = QStringLiteral("9600,n,8,1");
    int m_maxReadSize = 0;
    int m_threshold = 0;
    bool m_receivePending = false;
    bool m_delivering = false;
    bool m_arrivedWhileDelivering = false;
    bool m_lossPending = false;
    QString m_errorText;
};

#endif // SERIALLINE_H
