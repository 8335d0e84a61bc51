#include "acquisition/mscomm.h"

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

MSComm::MSComm(QObject *parent)
    : QObject(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, &MSComm::portReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &MSComm::handleError);
}

MSComm::~MSComm()
{
    disconnect(&m_port, nullptr, this, nullptr);
    closePort();
}

QString MSComm::deviceName() const
{
    if (m_commPort == 1) {
        const QString named = qEnvironmentVariable("QUORVEL_PORT");
        return named.isEmpty() ? QStringLiteral("/dev/ttyS0") : named;
    }
    if (m_commPort > 1)
        return QStringLiteral("/dev/ttyS%1").arg(m_commPort - 1);
    return {};
}

void MSComm::setRTSEnable(bool enable)
{
    m_rtsEnable = enable;
    // A pseudo-terminal has no control lines and refuses; it stays usable.
    if (m_port.isOpen())
        m_port.setRequestToSend(enable);
}

void MSComm::setDTREnable(bool enable)
{
    m_dtrEnable = enable;
    if (m_port.isOpen())
        m_port.setDataTerminalReady(enable);
}

void MSComm::setSettings(const QString &settings)
{
    if (!parseSettings(settings)) {
        m_errorText = invalidSettingsText;
        return;
    }
    m_settings = settings;
    if (m_port.isOpen() && !applySettings())
        m_errorText = m_port.errorString();
}

void MSComm::setRThreshold(int threshold)
{
    m_rThreshold = threshold;
    scheduleReceive();
}

void MSComm::setInBufferSize(int size)
{
    m_inBufferSize = qMax(0, size);
    m_port.setReadBufferSize(m_inBufferSize);
}

int MSComm::inBufferCount() const
{
    return m_port.isOpen() ? int(m_port.bytesAvailable()) : 0;
}

bool MSComm::portOpen() const
{
    return m_port.isOpen();
}

void MSComm::setPortOpen(bool open)
{
    if (!open) {
        closePort();
        return;
    }
    if (m_port.isOpen())
        return;

    // A loss not yet reported belongs to the previous connection.
    m_lossPending = false;
    m_errorText.clear();

    const QString device = deviceName();
    if (device.isEmpty()) {
        m_errorText = QStringLiteral("Invalid port number");
        return;
    }
    m_port.setPortName(device);
    if (!applySettings()) {
        m_errorText = invalidSettingsText;
        return;
    }
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    m_port.setReadBufferSize(m_inBufferSize);

    if (!m_port.open(QIODevice::ReadWrite)) {
        m_errorText = m_port.errorString();
        m_port.clearError();
        return;
    }
    m_port.setDataTerminalReady(m_dtrEnable);
    m_port.setRequestToSend(m_rtsEnable);
    m_port.clearError();
    scheduleReceive();
}

void MSComm::setOutput(const QByteArray &data)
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

QByteArray MSComm::input()
{
    if (!m_port.isOpen())
        return {};
    return m_inputLen > 0 ? m_port.read(m_inputLen) : m_port.readAll();
}

void MSComm::portReadyRead()
{
    if (m_delivering)
        m_arrivedWhileDelivering = true;
    scheduleReceive();
}

void MSComm::scheduleReceive()
{
    // While a handler runs (it may spin an event loop of its own) nothing is
    // posted: the running delivery looks again once the handler returns.
    if (m_receivePending || m_delivering || m_rThreshold <= 0 || !m_port.isOpen()
        || m_port.bytesAvailable() < m_rThreshold)
        return;
    m_receivePending = true;
    QMetaObject::invokeMethod(this, &MSComm::deliverReceive, Qt::QueuedConnection);
}

void MSComm::deliverReceive()
{
    m_receivePending = false;
    if (m_rThreshold <= 0 || !m_port.isOpen()
        || m_port.bytesAvailable() < m_rThreshold)
        return;

    const qint64 waitingBefore = m_port.bytesAvailable();
    m_delivering = true;
    m_arrivedWhileDelivering = false;
    m_commEvent = ComEvReceive;
    const QPointer<MSComm> alive(this);
    emit onComm();
    if (!alive)
        return;
    m_delivering = false;

    // readyRead only reports bytes new to QSerialPort, so bytes a read left
    // behind are announced here. A handler that took nothing is not called
    // again until more arrives, or it would be called in a tight loop.
    if (m_arrivedWhileDelivering || m_port.bytesAvailable() < waitingBefore)
        scheduleReceive();
}

void MSComm::handleError(QSerialPort::SerialPortError error)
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

void MSComm::loseDevice(const QString &reason)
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

void MSComm::closePort()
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

bool MSComm::applySettings()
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
