// Long seeded random sequences of operator actions and device traffic against
// a real window. After every step the window's state must satisfy its
// invariants and equal a small model of what the step should have done.
//
// Received data takes the real path (a pseudo-terminal, MSComm, the window's
// OnComm handler) whenever the port is open. A pseudo-terminal only ever
// raises CommEvent 2, so the other codes, empty reads and data while the port
// is closed go straight to the intake's onComm() on the window's own state
// and picture, which is what the window's handler calls.
//
// Replay one sequence:  tst_randomsequence randomSequence:seed_17
// Other seeds or sizes: QUORVEL_SEED=<first seed> QUORVEL_SEQUENCES=<n> QUORVEL_STEPS=<n>

#include "acquisition/intake.h"
#include "support/ptypair.h"
#include "window/form1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <array>
#include <cmath>
#include <functional>
#include <memory>

namespace {

const QString Connect = QStringLiteral("串口连接");
const QString Disconnect = QStringLiteral("串口断开");
const QString Start = QStringLiteral("采样开始");
const QString Stop = QStringLiteral("采样停止");
const QString Disconnected = QStringLiteral("串口已断开！");
const QString Connected = QStringLiteral("串口接通成功！");
const QString Started = QStringLiteral("信息发送成功！");
const QString Stopped = QStringLiteral("系统已停止");
const QString NotOpen = QStringLiteral("串口未打开！");
const QString OpenFailed = QStringLiteral("串口打开失败！");
const QString Lost = QStringLiteral("串口连接中断！");
const QString ConnectFirst = QStringLiteral("操作错！请连接串口！");
const QString DisconnectFirst = QStringLiteral("操作错！请断开串口连接！");

constexpr int DefaultSequences = 60;
constexpr int DefaultSteps = 500;
constexpr int WaitMs = 10000;

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

// Waits, handling events, until done() holds or timeoutMs pass.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = WaitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(1);
    }
    return true;
}

// Answers every modal message box as soon as it shows, noting its text.
class BoxAnswerer
{
public:
    BoxAnswerer()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            seen.append(box->text());
            if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
        });
        m_timer.start();
    }

    QStringList seen;

private:
    QTimer m_timer;
};

// What a step should leave behind, kept independently of the window.
struct Model
{
    bool portOpen = false;
    bool sampling = false;
    bool devicePresent = true;
    int xSpan = 400;
    int ySpan = 250;
    int sweepPos = 0;
    int prevSample = 0;
    std::array<int, 3201> samples{};
    int scrollValue = 0;
    int scrollMax = 400;
    QString command1 = Start;
    QString command2 = Connect;
    QString label1;
    QString text2;
    int timeOption = 13;
    int rangeOption = 12;

    // The stored-array effect of received bytes: each byte goes to the next
    // even position with the rounded midpoint before it, except the byte that
    // finds the sweep full, which only starts the next sweep at position 2.
    void take(const QByteArray &bytes)
    {
        for (const char c : bytes) {
            const int value = quint8(c);
            if (sweepPos >= xSpan) {
                sweepPos = 2;
                continue;
            }
            if (sweepPos > 0)
                samples[std::size_t(sweepPos - 1)] = int(std::nearbyint((value + prevSample) / 2.0));
            samples[std::size_t(sweepPos)] = value;
            prevSample = value;
            sweepPos += 2;
        }
    }
};

struct Totals
{
    qint64 sequences = 0;
    qint64 steps = 0;
    qint64 clicks = 0;
    qint64 scrollMoves = 0;
    qint64 receivedNotifications = 0; // through the pseudo-terminal
    qint64 directNotifications = 0;   // onComm() with a chosen CommEvent
    qint64 bytesStreamed = 0;
    qint64 messageBoxes = 0;
    qint64 exits = 0;
    qint64 unplugs = 0;
    qint64 lockRetries = 0;
};
Totals totals;

class Sequence
{
public:
    explicit Sequence(quint32 seed)
        : m_random(seed)
    {
        m_missing = m_dir.path() + QStringLiteral("/unplugged");
        plug();
        m_form.show();
        m_bare = m_form.picture1().image().copy();
    }

    bool ready() { return QTest::qWaitForWindowExposed(&m_form) && m_dir.isValid() && m_device->isValid(); }

    // One random action; returns what went wrong, or an empty text.
    QString step(QString &action)
    {
        m_boxes.seen.clear();
        QString error = act(action);
        if (error.isEmpty())
            error = check();
        return error;
    }

private:
    template <typename T>
    T *find(const QString &name) { return m_form.findChild<T *>(name); }
    QPushButton *command(int n) { return find<QPushButton>(QStringLiteral("Command%1").arg(n)); }
    QRadioButton *option(int n) { return find<QRadioButton>(QStringLiteral("Option%1").arg(n)); }

    int below(int n) { return int(m_random.bounded(quint32(n))); }

    void plug()
    {
        m_device = std::make_unique<PtyPair>();
        qputenv("QUORVEL_PORT", m_device->slavePath().toLocal8Bit());
        m_model.devicePresent = true;
    }

    QByteArray randomBytes(int n)
    {
        QByteArray bytes(n, Qt::Uninitialized);
        for (char &b : bytes)
            b = char(below(256));
        return bytes;
    }

    // Data is the most frequent event; unplugging is rare, so that most of a
    // sequence runs connected.
    QString act(QString &action)
    {
        const int roll = below(100);
        if (!m_model.devicePresent && roll < 20)
            return replug(action);
        if (roll < 40)
            return notify(action);
        if (roll < 52)
            return clickCommand(1, action);
        if (roll < 58)
            return clickCommand(2, action);
        if (roll < 61)
            return clickCommand(3, action);
        if (roll < 65)
            return clickCommand(4, action);
        if (roll < 83)
            return clickOption(action);
        if (roll < 99)
            return moveScroll(action);
        return replug(action);
    }

    QString notify(QString &action)
    {
        static const int otherCodes[] = {0, 1, 3, 4, 5, 6, 7, 8, -1, 1000};
        const int size = below(751);
        const bool received = below(4) != 0;
        const int code = received ? MSComm::ComEvReceive
                                  : otherCodes[below(int(std::size(otherCodes)))];
        const QByteArray bytes = randomBytes(size);

        if (code == MSComm::ComEvReceive && size > 0 && m_model.portOpen) {
            action = QStringLiteral("device sends %1 bytes").arg(size);
            if (!m_device->write(bytes))
                return QStringLiteral("the device end refused the bytes");
            m_model.take(bytes);
            m_model.text2 = QLatin1Char(' ') + QString::number(quint8(bytes.back()));
            ++totals.receivedNotifications;
            totals.bytesStreamed += size;
            if (!waitUntil([this] { return storedTraceMatches(); }))
                return QStringLiteral("the received bytes never reached the stored trace");
            return {};
        }

        action = QStringLiteral("onComm(CommEvent %1) with %2 bytes waiting").arg(code).arg(size);
        ++totals.directNotifications;
        int reads = 0;
        const QImage before = m_form.picture1().image().copy();
        const QString text = onComm(m_form.state(), m_form.picture1(), code, [&] {
            ++reads;
            return bytes;
        });
        if (code != MSComm::ComEvReceive) {
            if (reads != 0)
                return QStringLiteral("CommEvent %1 read the input").arg(code);
            if (!text.isNull() || m_form.picture1().image() != before)
                return QStringLiteral("CommEvent %1 changed what is shown").arg(code);
            return {};
        }
        if (reads != 1)
            return QStringLiteral("a receive notification read the input %1 times").arg(reads);
        const QString expected = size == 0 ? QString()
                                           : QLatin1Char(' ') + QString::number(quint8(bytes.back()));
        if (text != expected)
            return QStringLiteral("the intake gave the text \"%1\", expected \"%2\"").arg(text, expected);
        if (size == 0 && m_form.picture1().image() != before)
            return QStringLiteral("an empty read changed the picture");
        m_model.take(bytes);
        return {};
    }

    QString clickCommand(int n, QString &action)
    {
        action = QStringLiteral("Command%1 click").arg(n);
        ++totals.clicks;
        QStringList boxes;
        QByteArray sent;
        bool openFails = false;
        switch (n) {
        case 1:
            if (!m_model.portOpen) {
                m_model.label1 = NotOpen;
                boxes << ConnectFirst;
            } else if (!m_model.sampling) {
                m_model.sampling = true;
                m_model.command1 = Stop;
                m_model.label1 = Started;
                sent = "o";
            } else {
                m_model.sampling = false;
                m_model.command1 = Start;
                m_model.scrollValue = 0;
                m_model.label1 = Stopped;
                sent = "d";
            }
            command(1)->click();
            break;
        case 2:
            if (m_model.portOpen) {
                sent = "d";
                m_model.portOpen = false;
                m_model.command2 = Connect;
                m_model.label1 = Disconnected;
            } else {
                m_model.sweepPos = 0;
                if (m_model.devicePresent) {
                    m_model.portOpen = true;
                    m_model.command2 = Disconnect;
                    m_model.label1 = Connected;
                    sent = "d";
                } else {
                    m_model.label1 = OpenFailed;
                    openFails = true;
                }
            }
            command(2)->click();
            // A pseudo-terminal's number is handed out again as soon as it
            // is free, and a program that had it before (another test running
            // at the same time) removes its lock file just after closing it.
            // An open in that moment fails on the lock: that is the machine,
            // not the program, so the click is tried again.
            for (int attempt = 0; m_model.portOpen && !m_form.msComm1().portOpen() && attempt < 50
                 && m_boxes.seen.size() == 1
                 && m_boxes.seen.first().contains(QLatin1String("locking the device"));
                 ++attempt) {
                m_boxes.seen.clear();
                ++totals.lockRetries;
                QTest::qWait(20);
                command(2)->click();
            }
            if (openFails) {
                // The reason is the system's own; it must be there.
                const QString reason = m_form.msComm1().errorText();
                if (reason.isEmpty())
                    return QStringLiteral("a failed open gave no reason");
                boxes << OpenFailed + QLatin1Char('\n') + m_missing + QStringLiteral(": ") + reason;
            }
            break;
        case 3:
            if (m_model.portOpen) {
                boxes << DisconnectFirst;
                command(3)->click();
            } else {
                // Ending the program leaves its main loop: run one, as main() does.
                QTimer guard;
                guard.setSingleShot(true);
                QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
                guard.start(WaitMs);
                QTimer::singleShot(0, command(3), &QAbstractButton::click);
                const int code = QCoreApplication::exec();
                guard.stop();
                if (code != 0)
                    return QStringLiteral("Command3 on a closed port did not end the program");
                ++totals.exits;
            }
            break;
        case 4:
            m_model.text2.clear();
            command(4)->click();
            if (m_form.picture1().image() != m_bare)
                return QStringLiteral("Command4 left drawing on the picture");
            break;
        }
        if (m_boxes.seen != boxes)
            return QStringLiteral("message boxes [%1], expected [%2]")
                    .arg(m_boxes.seen.join(QLatin1String(" | ")), boxes.join(QLatin1String(" | ")));
        totals.messageBoxes += boxes.size();
        m_expectedOut += sent;
        return {};
    }

    QString clickOption(QString &action)
    {
        static const int options[] = {1, 2, 3, 4, 5, 6, 12, 13, 14, 15, 16};
        const int n = options[below(int(std::size(options)))];
        action = QStringLiteral("Option%1 click").arg(n);
        ++totals.clicks;
        const bool timeBase = n != 4 && n != 5 && n != 6 && n != 12;
        int &selected = timeBase ? m_model.timeOption : m_model.rangeOption;
        if (selected != n) {
            selected = n;
            switch (n) {
            case 14: setXSpan(50); break;
            case 3: setXSpan(200); break;
            case 1: setXSpan(400); break;
            case 2: setXSpan(800); break;
            case 15: setXSpan(1600); break;
            case 16: setXSpan(3200); break;
            case 4: m_model.ySpan = 150; break;
            case 5: m_model.ySpan = 250; break;
            case 6: m_model.ySpan = 300; break;
            default: break; // the topmost options only move the mark
            }
        }
        option(n)->click();
        return {};
    }

    void setXSpan(int span)
    {
        m_model.xSpan = span;
        m_model.scrollMax = span;
        m_model.scrollValue = 0;
    }

    QString moveScroll(QString &action)
    {
        QScrollBar *scroll = find<QScrollBar>(QStringLiteral("HScroll2"));
        if (!scroll->isEnabled()) {
            // The operator cannot move a disabled scroll bar.
            action = QStringLiteral("HScroll2 clicked while disabled");
            QTest::mouseClick(scroll, Qt::LeftButton, {}, QPoint(scroll->width() - 2, scroll->height() / 2));
            return {};
        }
        const int pick = below(4);
        const int value = pick == 0 ? 0 : pick == 1 ? m_model.scrollMax : below(m_model.scrollMax + 1);
        action = QStringLiteral("HScroll2 to %1").arg(value);
        ++totals.scrollMoves;
        m_model.scrollValue = value;
        scroll->setValue(value);
        return {};
    }

    QString replug(QString &action)
    {
        if (m_model.devicePresent) {
            action = QStringLiteral("device unplugged");
            ++totals.unplugs;
            m_device->closeMaster();
            m_model.devicePresent = false;
            qputenv("QUORVEL_PORT", m_missing.toLocal8Bit());
            if (m_model.portOpen) {
                m_model.portOpen = false;
                m_model.command2 = Connect;
                m_model.label1 = Lost;
                if (!waitUntil([this] { return !m_form.msComm1().portOpen() && label1() == Lost; }))
                    return QStringLiteral("the lost device was not reported");
            }
            return {};
        }
        action = QStringLiteral("device plugged in");
        plug();
        return m_device->isValid() ? QString() : QStringLiteral("no pseudo-terminal");
    }

    QString label1() { return find<QLabel>(QStringLiteral("Label1"))->text(); }

    bool storedTraceMatches()
    {
        const ScopeState &s = m_form.state();
        if (s.sweepPos != m_model.sweepPos || s.prevSample != m_model.prevSample)
            return false;
        for (std::size_t i = 0; i < m_model.samples.size(); ++i)
            if (s.samples[i] != m_model.samples[i])
                return false;
        return true;
    }

    QString check()
    {
        const ScopeState &s = m_form.state();
        QScrollBar *scroll = find<QScrollBar>(QStringLiteral("HScroll2"));
        const bool portOpen = m_form.msComm1().portOpen();
        const QString c1 = command(1)->text();
        const QString c2 = command(2)->text();
        const QString status = label1();

        // Invariants, read from the window alone.
        if (s.sweepPos < 0 || s.sweepPos > 3200 || s.sweepPos % 2 != 0)
            return QStringLiteral("sweepPos %1").arg(s.sweepPos);
        for (std::size_t i = 0; i < s.samples.size(); ++i)
            if (s.samples[i] < 0 || s.samples[i] > 255)
                return QStringLiteral("samples[%1] = %2").arg(i).arg(s.samples[i]);
        if (scroll->maximum() != s.xSpan || scroll->minimum() != 0)
            return QStringLiteral("HScroll2 range %1..%2 with xSpan %3")
                    .arg(scroll->minimum()).arg(scroll->maximum()).arg(s.xSpan);
        if (c2 != (portOpen ? Disconnect : Connect))
            return QStringLiteral("Command2 reads %1 with the port %2").arg(c2, portOpen ? "open" : "closed");
        if (c1 != (s.sampling ? Stop : Start) || scroll->isEnabled() == bool(s.sampling))
            return QStringLiteral("Command1 reads %1, HScroll2 %2, sampling %3")
                    .arg(c1, scroll->isEnabled() ? "enabled" : "disabled").arg(s.sampling);
        const bool needsOpen = status == Connected || status == Started || status == Stopped;
        const bool needsClosed = status == Disconnected || status == NotOpen || status == OpenFailed
                || status == Lost || status.isEmpty();
        if ((needsOpen && !portOpen) || (needsClosed && portOpen) || (!needsOpen && !needsClosed))
            return QStringLiteral("Label1 reads \"%1\" with the port %2").arg(status, portOpen ? "open" : "closed");
        if ((status == Started && !s.sampling) || (status == Stopped && s.sampling))
            return QStringLiteral("Label1 reads \"%1\" with sampling %2").arg(status).arg(s.sampling);

        // Everything equal to the model.
        if (!storedTraceMatches()) {
            std::size_t i = 0;
            while (i + 1 < m_model.samples.size() && s.samples[i] == m_model.samples[i])
                ++i;
            return QStringLiteral("stored trace: sweepPos %1 (model %2), prevSample %3 (model %4), "
                                  "samples[%5] %6 (model %7)")
                    .arg(s.sweepPos).arg(m_model.sweepPos).arg(s.prevSample).arg(m_model.prevSample)
                    .arg(i).arg(s.samples[i]).arg(m_model.samples[i]);
        }
        if (s.xSpan != m_model.xSpan || s.ySpan != m_model.ySpan)
            return QStringLiteral("spans %1 by %2, model %3 by %4")
                    .arg(s.xSpan).arg(s.ySpan).arg(m_model.xSpan).arg(m_model.ySpan);
        if (portOpen != m_model.portOpen || bool(s.sampling) != m_model.sampling
            || (s.sampling != VbFalse && s.sampling != VbTrue))
            return QStringLiteral("port %1, sampling %2; model port %3, sampling %4")
                    .arg(portOpen).arg(s.sampling).arg(m_model.portOpen).arg(m_model.sampling);
        if (c1 != m_model.command1 || c2 != m_model.command2 || status != m_model.label1)
            return QStringLiteral("captions %1 / %2 / \"%3\", model %4 / %5 / \"%6\"")
                    .arg(c1, c2, status, m_model.command1, m_model.command2, m_model.label1);
        if (scroll->value() != m_model.scrollValue)
            return QStringLiteral("HScroll2 at %1, model %2").arg(scroll->value()).arg(m_model.scrollValue);
        const QString text2 = find<QLineEdit>(QStringLiteral("Text2"))->text();
        if (text2 != m_model.text2)
            return QStringLiteral("Text2 \"%1\", model \"%2\"").arg(text2, m_model.text2);
        if (!option(m_model.timeOption)->isChecked() || !option(m_model.rangeOption)->isChecked())
            return QStringLiteral("Option%1 and Option%2 should be selected").arg(m_model.timeOption).arg(m_model.rangeOption);

        // What went to the device, in order, and nothing more.
        if (m_model.devicePresent) {
            m_sentOut += m_device->read(int(m_expectedOut.size() - m_sentOut.size()), WaitMs);
            m_sentOut += m_device->readAvailable();
            if (m_sentOut != m_expectedOut)
                return QStringLiteral("the device received \"%1\", expected \"%2\"")
                        .arg(QString::fromLatin1(m_sentOut), QString::fromLatin1(m_expectedOut));
        }
        m_sentOut.clear();
        m_expectedOut.clear();

        // Nothing asked the program to end: a fresh event loop still runs.
        QEventLoop probe;
        QTimer::singleShot(0, &probe, [&probe] { probe.exit(1); });
        if (probe.exec() != 1)
            return QStringLiteral("the program was asked to end");
        return {};
    }

    QRandomGenerator m_random;
    QTemporaryDir m_dir;
    QString m_missing;
    std::unique_ptr<PtyPair> m_device;
    Form1 m_form;
    QImage m_bare;
    BoxAnswerer m_boxes;
    Model m_model;
    QByteArray m_expectedOut;
    QByteArray m_sentOut;
};

// Message boxes on the offscreen platform warn that it cannot propagate
// size hints, once per box; that says nothing about the program.
QtMessageHandler previousHandler = nullptr;
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("propagateSizeHints")))
        return;
    previousHandler(type, context, message);
}

} // namespace

class TestRandomSequence : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { previousHandler = qInstallMessageHandler(quietHandler); }
    void randomSequence_data();
    void randomSequence();
    void cleanup();
    void cleanupTestCase();
};

void TestRandomSequence::randomSequence_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("steps");
    const int first = envInt("QUORVEL_SEED", 1);
    const int sequences = envInt("QUORVEL_SEQUENCES", DefaultSequences);
    const int steps = envInt("QUORVEL_STEPS", DefaultSteps);
    for (int i = 0; i < sequences; ++i)
        QTest::addRow("seed_%d", first + i) << quint32(first + i) << steps;
}

void TestRandomSequence::randomSequence()
{
    QFETCH(quint32, seed);
    QFETCH(int, steps);

    Sequence sequence(seed);
    QVERIFY(sequence.ready());
    QStringList recent;
    for (int step = 1; step <= steps; ++step) {
        QString action;
        const QString error = sequence.step(action);
        recent.append(QStringLiteral("%1: %2").arg(step).arg(action));
        if (recent.size() > 8)
            recent.removeFirst();
        ++totals.steps;
        if (!error.isEmpty())
            QFAIL(qPrintable(QStringLiteral("seed %1, step %2 (%3): %4\nlast steps:\n  %5")
                                     .arg(seed).arg(step).arg(action, error,
                                                              recent.join(QLatin1String("\n  ")))));
    }
    ++totals.sequences;
}

void TestRandomSequence::cleanup()
{
    // A sequence that failed may have asked to end the program with no main
    // loop running, which makes every later event loop return at once. A
    // main loop run clears that, so the next sequence starts clean.
    QEventLoop probe;
    QTimer::singleShot(0, &probe, [&probe] { probe.exit(1); });
    if (probe.exec() != 1) {
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
    }
}

void TestRandomSequence::cleanupTestCase()
{
    qInfo("%lld sequences, %lld steps: %lld clicks, %lld scroll moves, %lld received notifications "
          "(%lld bytes), %lld direct notifications, %lld message boxes answered, %lld exits, %lld unplugs; "
          "%lld opens tried again after another process's lock",
          totals.sequences, totals.steps, totals.clicks, totals.scrollMoves, totals.receivedNotifications,
          totals.bytesStreamed, totals.directNotifications, totals.messageBoxes, totals.exits,
          totals.unplugs, totals.lockRetries);
}

QTEST_MAIN(TestRandomSequence)
#include "tst_randomsequence.moc"
