#include "acquisition/serialline.h"

#include <QFile>

#include <QPointer>

#include <optional>

#include <termios.h>

namespace {

struct LineSettings
{
    qint32 baudRate = 0;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
};

std::optional<LineSettings> parseSettings(const QString &text)
{
    const QStringList fields = text.split(QLatin1Char(','));
    if (fields.size() != 4)
        return std::nullopt;

    LineSettings line;
    bool ok = false;
    line.baudRate = fields[0].trimmed().toInt(&ok);
    if (!ok || line.baudRate <= 0)
        return std::nullopt;

    const QString parity = fields[1].trimmed().toLower();
    if (parity == QLatin1String("n"))
        line.parity = QSerialPort::NoParity;
    else if (parity == QLatin1String("e"))
        line.parity = QSerialPort::EvenParity;
    else if (parity == QLatin1String("o"))
        line.parity = QSerialPort::OddParity;
    else if (parity == QLatin1String("m"))
        line.parity = QSerialPort::MarkParity;
    else if (parity == QLatin1String("s"))
        line.parity = QSerialPort::SpaceParity;
    else
        return std::nullopt;

    const int dataBits = fields[2].trimmed().toInt(&ok);
    if (!ok || dataBits < 5 || dataBits > 8)
        return std::nullopt;
    line.dataBits = QSerialPort::DataBits(dataBits);

    const QString stopBits = fields[3].trimmed();
    if (stopBits == QLatin1String("1")) {
        line.stopBits = QSerialPort::OneStop;
    } else if (stopBits == QLatin1String("2")) {
        line.stopBits = QSerialPort::TwoStop;
    } else if (stopBits == QLatin1String("1.5") && dataBits == 5) {
        // termios has no 1.5: a UART sends the "two stop bits" setting as one
        // and a half when the word is 5 bits long.
        line.stopBits = QSerialPort::TwoStop;
    } else {
        return std::nullopt;
    }
    return line;
}

const QString invalidSettingsText = QStringLiteral("Invalid settings");
const QString deviceGoneText = QStringLiteral("Device disappeared from the system");

} // namespace

SerialLine::SerialLine(QObject *parent)
    : QObject(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialLine::portReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialLine::handleError);
}

SerialLine::~SerialLine()
{
    disconnect(&m_port, nullptr, this, nullptr);
    close();
}

QString SerialLine::displayName() const
{
    return QFile::decodeName(m_devicePath);
}

void SerialLine::setRequestToSend(bool on)
{
    m_rts = on;
    // A pseudo-terminal has no control lines and refuses; it stays usable.
    if (m_port.isOpen())
        m_port.setRequestToSend(on);
}

void SerialLine::setDataTerminalReady(bool on)
{
    m_dtr = on;
    if (m_port.isOpen())
        m_port.setDataTerminalReady(on);
}

bool SerialLine::setLineSettings(const QString &settings)
{
    if (!parseSettings(settings)) {
        m_errorText = invalidSettingsText;
        return false;
    }
    m_settings = settings;
    if (m_port.isOpen() && !applySettings())
        m_errorText = m_port.errorString();
    return true;
}

void SerialLine::setReceiveThreshold(int threshold)
{
    m_threshold = threshold;
    scheduleReceive();
}

qint64 SerialLine::bytesWaiting() const
{
    return m_port.isOpen() ? m_port.bytesAvailable() : 0;
}

bool SerialLine::sendPending() const
{
    return m_port.isOpen() && m_port.bytesToWrite() > 0;
}

bool SerialLine::isOpen() const
{
    return m_port.isOpen();
}

bool SerialLine::open()
{
    if (m_port.isOpen())
        return true;

    // A loss not yet reported belongs to the previous connection.
    m_lossPending = false;
    m_errorText.clear();

    m_port.setPortName(QFile::decodeName(m_devicePath));
    if (!applySettings()) {
        m_errorText = invalidSettingsText;
        return false;
    }
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    m_port.setReadBufferSize(DefaultInBufferSize);

    if (!m_port.open(QIODevice::ReadWrite)) {
        m_errorText = m_port.errorString();
        m_port.clearError();
        return false;
    }
    m_port.setDataTerminalReady(m_dtr);
    m_port.setRequestToSend(m_rts);
    m_port.clearError();
    scheduleReceive();
    return true;
}

void SerialLine::send(const QByteArray &data)
{
    if (!m_port.isOpen() || data.isEmpty())
        return;
    if (m_port.write(data) != data.size()) {
        loseDevice(m_port.errorString());
        return;
    }
    // QSerialPort writes from the event loop; the command must leave now.
    m_port.flush();
}

void SerialLine::portReadyRead()
{
    if (m_delivering)
        m_arrivedWhileDelivering = true;
    scheduleReceive();
}

void SerialLine::scheduleReceive()
{
    // While a handler runs (it may spin an event loop of its own) nothing is
    // posted: the running delivery looks again once the handler returns.
    if (m_receivePending || m_delivering || m_threshold <= 0 || !m_port.isOpen()
        || m_port.bytesAvailable() < m_threshold)
        return;
    m_receivePending = true;
    QMetaObject::invokeMethod(this, &SerialLine::deliverReceive, Qt::QueuedConnection);
}

void SerialLine::deliverReceive()
{
    m_receivePending = false;
    if (m_threshold <= 0 || !m_port.isOpen()
        || m_port.bytesAvailable() < m_threshold)
        return;

    const qint64 waitingBefore = m_port.bytesAvailable();
    m_delivering = true;
    m_arrivedWhileDelivering = false;
    const QByteArray bytes = m_maxReadSize > 0 ? m_port.read(m_maxReadSize) : m_port.readAll();
    const QPointer<SerialLine> alive(this);
    emit received(bytes);
    if (!alive)
        return;
    m_delivering = false;

    // readyRead only reports bytes new to QSerialPort, so bytes a read left
    // behind are announced here. A handler that took nothing is not called
    // again until more arrives, or it would be called in a tight loop.
    if (m_arrivedWhileDelivering || m_port.bytesAvailable() < waitingBefore)
        scheduleReceive();
}

void SerialLine::handleError(QSerialPort::SerialPortError error)
{
    // Open failures arrive here too, before the port counts as open.
    if (!m_port.isOpen())
        return;
    switch (error) {
    case QSerialPort::ReadError:
        // A hung-up line (unplugged adapter, closed pseudo-terminal) reads
        // end-of-file, which QSerialPort reports as a read error with a
        // left-over errno text, so that text says nothing.
        loseDevice(deviceGoneText);
        break;
    case QSerialPort::ResourceError:
    case QSerialPort::WriteError:
        loseDevice(m_port.errorString());
        break;
    default:
        break;
    }
}

void SerialLine::loseDevice(const QString &reason)
{
    if (!m_port.isOpen())
        return;
    m_errorText = reason;
    m_port.close();
    if (m_lossPending)
        return;
    m_lossPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_lossPending)
                return;
            m_lossPending = false;
            emit deviceLost();
        },
        Qt::QueuedConnection);
}

void SerialLine::close()
{
    if (!m_port.isOpen())
        return;
    if (m_port.bytesToWrite() > 0)
        m_port.flush();
    // The flush may have found the device gone and closed the port already.
    if (!m_port.isOpen())
        return;
    // Closing puts the line's previous settings back at once, which would
    // change them under the last command byte while a UART still sends it.
    ::tcdrain(int(m_port.handle()));
    m_port.close();
}

bool SerialLine::applySettings()
{
    const std::optional<LineSettings> line = parseSettings(m_settings);
    if (!line)
        return false;
    // Each one is tried even when another is refused.
    const bool baudRate = m_port.setBaudRate(line->baudRate);
    const bool parity = m_port.setParity(line->parity);
    const bool dataBits = m_port.setDataBits(line->dataBits);
    const bool stopBits = m_port.setStopBits(line->stopBits);
    return baudRate && parity && dataBits && stopBits;
}
