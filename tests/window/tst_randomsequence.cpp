// Long seeded random sequences of operator actions and device traffic against
// a real window. After every step the window's state must satisfy its
// invariants and equal a small model of what the step should have done; the
// stored trace and the picture must equal the per-byte drawing of every byte
// received, with the cursor's redraws done by hand in between.
//
// Received data takes the real path: a pseudo-terminal, the serial line and
// the window's receive handler.
//
// Replay one sequence:  tst_randomsequence randomSequence:seed_17
// Other seeds or sizes: QUORVEL_SEED=<first seed> QUORVEL_SEQUENCES=<n> QUORVEL_STEPS=<n>

#include "display/numbertext.h"
#include "display/plotsurface.h"
#include "display/tracepainter.h"
#include "support/literalintake.h"
#include "support/ptypair.h"
#include "window/captions.h"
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

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

namespace {

const QString Connect = QString::fromUtf8(caption::Connect);
const QString Disconnect = QString::fromUtf8(caption::Disconnect);
const QString Start = QString::fromUtf8(caption::StartSampling);
const QString Stop = QString::fromUtf8(caption::StopSampling);
const QString Disconnected = QString::fromUtf8(status::Disconnected);
const QString Connected = QString::fromUtf8(status::Connected);
const QString Started = QString::fromUtf8(status::Started);
const QString Stopped = QString::fromUtf8(status::Stopped);
const QString NotOpen = QString::fromUtf8(status::PortNotOpen);
const QString OpenFailed = QString::fromUtf8(status::OpenFailed);
const QString Lost = QString::fromUtf8(status::ConnectionLost);
const QString ConnectFirst = QString::fromUtf8(message::ConnectFirst);
const QString DisconnectFirst = QString::fromUtf8(message::DisconnectFirst);

constexpr int DefaultSequences = 60;
constexpr int DefaultSteps = 500;
// The longest wait for a condition: long, for a machine loaded several times over.
constexpr int WaitMs = 30000;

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

// What a step should leave behind, kept independently of the window. The
// capture state and the picture are the per-byte oracle's.
struct Model
{
    bool portOpen = false;
    bool sampling = false;
    bool devicePresent = true;
    LiteralState capture;
    PlotSurface picture;
    int scrollValue = 0;
    int scrollMax = 400;
    QString command1 = Start;
    QString command2 = Connect;
    QString label1;
    QString text2;
    int timeOption = 13;
    int rangeOption = 12;

    // Bytes received: drawn while sampling; otherwise only shown in Text2.
    void take(const QByteArray &bytes)
    {
        if (bytes.isEmpty())
            return;
        if (!sampling) {
            text2 = numberText(quint8(bytes.back()));
            return;
        }
        const QString text = literalTakeSamples(capture, picture, bytes);
        if (!text.isNull())
            text2 = text;
    }

    // Sampling ends with the link, as a stop would but sending nothing.
    void endSampling()
    {
        if (!sampling)
            return;
        sampling = false;
        command1 = Start;
        moveCursor(0);
    }

    // The cursor moved: the plot cleared, the dashed cursor line, the first
    // point and the stored trace up to the sweep position, odd positions
    // included, in the coordinate system in force.
    void moveCursor(int value)
    {
        if (value == scrollValue)
            return;
        scrollValue = value;
        picture.setStyle(PlotSurface::Style::Dashed);
        picture.clear();
        picture.line(value, 0, value, tracepainter::CursorTop, qRgb(255, 255, 255));
        picture.point(0, capture.samples[0], qRgb(0, 0, 0));
        for (int i = 1; i <= capture.sweepPos; ++i)
            picture.lineTo(i, capture.samples[std::size_t(i)], qRgb(255, 0, 0));
    }

    void rescale() { picture.setSpans(capture.xSpan, capture.ySpan); }

    // A new time base: the short spans rescale before the cursor goes back
    // to 0, the long ones after.
    void setXSpan(int span)
    {
        const bool newSystemFirst = span <= 400;
        capture.xSpan = span;
        if (newSystemFirst)
            rescale();
        scrollMax = span;
        moveCursor(std::min(scrollValue, span));
        moveCursor(0);
        if (!newSystemFirst)
            rescale();
    }

    void setYSpan(int span)
    {
        capture.ySpan = span;
        rescale();
    }
};

struct Totals
{
    qint64 sequences = 0;
    qint64 steps = 0;
    qint64 clicks = 0;
    qint64 scrollMoves = 0;
    qint64 receivedBlocks = 0; // written by the device end
    qint64 bytesStreamed = 0;
    qint64 messageBoxes = 0;
    qint64 exits = 0;
    qint64 unplugs = 0;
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
        QObject::connect(&m_form.session().line(), &SerialLine::received, &m_form,
                         [this](const QByteArray &bytes) { m_received += bytes.size(); });
        m_form.show();
        m_bare = m_form.findChild<PlotView *>(QStringLiteral("Picture1"))->surface().image().copy();
        m_model.picture = PlotSurface(m_bare);
        m_model.rescale();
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
    QScrollBar *scrollBar() { return find<QScrollBar>(QStringLiteral("HScroll2")); }
    const Sweep &sweep() { return m_form.session().shown(); }
    bool portOpen() { return m_form.session().line().isOpen(); }

    int below(int n) { return int(m_random.bounded(quint32(n))); }

    // A click as the operator gives it, by mouse or by the widget's own
    // activation (keyboard space, accessibility).
    void press(QAbstractButton *button)
    {
        if (below(2))
            QTest::mouseClick(button, Qt::LeftButton);
        else
            button->click();
    }

    void plug()
    {
        m_device = std::make_unique<PtyPair>();
        m_form.setDevicePath(m_device->slavePath().toLocal8Bit());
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
        if (roll < 36)
            return send(action);
        if (roll < 48)
            return clickCommand(1, action);
        if (roll < 54)
            return clickCommand(2, action);
        if (roll < 57)
            return clickCommand(3, action);
        if (roll < 61)
            return clickCommand(4, action);
        if (roll < 78)
            return clickOption(action);
        if (roll < 97)
            return moveScroll(action);
        return replug(action);
    }

    // The device sends a block: a single byte, a few, up to one read's
    // worth, or more than one read takes.
    QString send(QString &action)
    {
        // With the port closed nothing reads the line: the operator
        // connects first.
        if (!m_model.portOpen)
            return clickCommand(2, action);
        const int kind = below(4);
        const int size = kind == 0 ? 1 : kind == 1 ? 2 + below(19) : kind == 2 ? 21 + below(730) : 751 + below(3250);
        const QByteArray bytes = randomBytes(size);
        action = QStringLiteral("device sends %1 bytes").arg(size);
        if (!m_device->write(bytes))
            return QStringLiteral("the device end refused the bytes");
        m_model.take(bytes);
        m_sent += size;
        ++totals.receivedBlocks;
        totals.bytesStreamed += size;
        if (!waitUntil([this] { return m_received == m_sent; }))
            return QStringLiteral("the received bytes never reached the window");
        // The frame clock has its own test; here the frame goes out at once.
        m_form.publishFrame();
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
                m_model.moveCursor(0);
                m_model.label1 = Stopped;
                sent = "d";
            }
            press(command(1));
            break;
        case 2:
            if (m_model.portOpen) {
                sent = "d";
                m_model.portOpen = false;
                m_model.endSampling();
                m_model.command2 = Connect;
                m_model.label1 = Disconnected;
            } else {
                literalRestart(m_model.capture);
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
            press(command(2));
            if (openFails) {
                // The reason is the system's own; it must be there.
                const QString reason = m_form.session().line().errorText();
                if (reason.isEmpty())
                    return QStringLiteral("a failed open gave no reason");
                boxes << OpenFailed + QLatin1Char('\n') + m_missing + QStringLiteral(": ") + reason;
                // Then the ports found (this machine's) and how to choose one.
                if (m_boxes.seen.size() == 1) {
                    const QStringList lines = m_boxes.seen.first().split(QLatin1Char('\n'));
                    if (lines.size() != 4 || lines.last() != QString::fromUtf8(message::HowToChoosePort))
                        return QStringLiteral("the failed open's box does not say how to choose a port");
                    m_boxes.seen.first() = lines.mid(0, 2).join(QLatin1Char('\n'));
                }
            }
            break;
        case 3:
            if (m_model.portOpen) {
                boxes << DisconnectFirst;
                press(command(3));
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
            m_model.picture.clear();
            press(command(4));
            if (m_form.findChild<PlotView *>(QStringLiteral("Picture1"))->surface().image() != m_bare)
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
            case 14: m_model.setXSpan(50); break;
            case 3: m_model.setXSpan(200); break;
            case 1: m_model.setXSpan(400); break;
            case 2: m_model.setXSpan(800); break;
            case 15: m_model.setXSpan(1600); break;
            case 16: m_model.setXSpan(3200); break;
            case 4: m_model.setYSpan(150); break;
            case 5: m_model.setYSpan(250); break;
            case 6: m_model.setYSpan(300); break;
            default: break; // the topmost options only move the mark
            }
        }
        press(option(n));
        return {};
    }

    // The cursor moved by the operator: a position set, a step or a jump
    // to an end from the keyboard or the bar's own actions, or a click on
    // an arrow.
    QString moveScroll(QString &action)
    {
        QScrollBar *scroll = scrollBar();
        const QPoint rightArrow(scroll->width() - 3, scroll->height() / 2);
        const QPoint leftArrow(2, scroll->height() / 2);
        if (!scroll->isEnabled()) {
            // The operator cannot move a disabled scroll bar.
            action = QStringLiteral("HScroll2 clicked while disabled");
            QTest::mouseClick(scroll, Qt::LeftButton, {}, below(2) ? rightArrow : leftArrow);
            return {};
        }
        ++totals.scrollMoves;
        const int current = m_model.scrollValue;
        const int max = m_model.scrollMax;
        switch (below(6)) {
        case 0: {
            const int pick = below(4);
            const int value = pick == 0 ? 0 : pick == 1 ? max : below(max + 1);
            action = QStringLiteral("HScroll2 to %1").arg(value);
            m_model.moveCursor(value);
            scroll->setValue(value);
            break;
        }
        case 1:
            action = QStringLiteral("HScroll2 right arrow");
            m_model.moveCursor(std::min(current + 1, max));
            QTest::mouseClick(scroll, Qt::LeftButton, {}, rightArrow);
            break;
        case 2:
            action = QStringLiteral("HScroll2 left arrow");
            m_model.moveCursor(std::max(current - 1, 0));
            QTest::mouseClick(scroll, Qt::LeftButton, {}, leftArrow);
            break;
        case 3:
            action = QStringLiteral("HScroll2 one step right");
            m_model.moveCursor(std::min(current + 1, max));
            scroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            break;
        case 4:
            action = QStringLiteral("HScroll2 to the right end");
            m_model.moveCursor(max);
            scroll->triggerAction(QAbstractSlider::SliderToMaximum);
            break;
        default:
            action = QStringLiteral("HScroll2 to the left end");
            m_model.moveCursor(0);
            scroll->triggerAction(QAbstractSlider::SliderToMinimum);
            break;
        }
        return {};
    }

    QString replug(QString &action)
    {
        if (m_model.devicePresent) {
            action = QStringLiteral("device unplugged");
            ++totals.unplugs;
            m_device->closeMaster();
            m_model.devicePresent = false;
            m_form.setDevicePath(m_missing.toLocal8Bit());
            if (m_model.portOpen) {
                m_model.portOpen = false;
                m_model.endSampling();
                m_model.command2 = Connect;
                m_model.label1 = Lost;
                if (!waitUntil([this] { return !portOpen() && label1() == Lost; }))
                    return QStringLiteral("the lost device was not reported");
            }
            return {};
        }
        action = QStringLiteral("device plugged in");
        plug();
        return m_device->isValid() ? QString() : QStringLiteral("no pseudo-terminal");
    }

    QString label1() { return find<QLabel>(QStringLiteral("Label1"))->text(); }

    QString check()
    {
        const Sweep &s = sweep();
        const bool sampling = m_form.session().isSampling();
        QScrollBar *scroll = scrollBar();
        const bool open = portOpen();
        const QString c1 = command(1)->text();
        const QString c2 = command(2)->text();
        const QString status = label1();

        // Invariants, read from the window alone.
        if (s.position() < 0 || s.position() > 3200 || s.position() % 2 != 0)
            return QStringLiteral("sweep position %1").arg(s.position());
        if (scroll->maximum() != s.xSpan() || scroll->minimum() != 0)
            return QStringLiteral("HScroll2 range %1..%2 with xSpan %3")
                    .arg(scroll->minimum()).arg(scroll->maximum()).arg(s.xSpan());
        if (c2 != (open ? Disconnect : Connect))
            return QStringLiteral("Command2 reads %1 with the port %2").arg(c2, open ? "open" : "closed");
        if (c1 != (sampling ? Stop : Start) || scroll->isEnabled() == sampling)
            return QStringLiteral("Command1 reads %1, HScroll2 %2, sampling %3")
                    .arg(c1, scroll->isEnabled() ? "enabled" : "disabled").arg(sampling);
        const bool needsOpen = status == Connected || status == Started || status == Stopped;
        const bool needsClosed = status == Disconnected || status == NotOpen || status == OpenFailed
                || status == Lost || status.isEmpty();
        if ((needsOpen && !open) || (needsClosed && open) || (!needsOpen && !needsClosed))
            return QStringLiteral("Label1 reads \"%1\" with the port %2").arg(status, open ? "open" : "closed");
        if ((status == Started && !sampling) || (status == Stopped && sampling))
            return QStringLiteral("Label1 reads \"%1\" with sampling %2").arg(status).arg(sampling);

        // Everything equal to the model.
        const LiteralState &m = m_model.capture;
        if (!sameState(m, s)) {
            std::size_t i = 0;
            while (i + 1 < m.samples.size() && s.valueAt(int(i)) == m.samples[i])
                ++i;
            return QStringLiteral("stored trace: position %1 (model %2), previous sample %3 (model %4), "
                                  "spans %5 by %6 (model %7 by %8), value %9 at %10 (model %11)")
                    .arg(s.position()).arg(m.sweepPos).arg(s.previousSample()).arg(m.prevSample)
                    .arg(s.xSpan()).arg(s.ySpan()).arg(m.xSpan).arg(m.ySpan)
                    .arg(s.valueAt(int(i))).arg(i).arg(int(m.samples[i]));
        }
        if (open != m_model.portOpen || sampling != m_model.sampling)
            return QStringLiteral("port %1, sampling %2; model port %3, sampling %4")
                    .arg(open).arg(sampling).arg(m_model.portOpen).arg(m_model.sampling);
        if (c1 != m_model.command1 || c2 != m_model.command2 || status != m_model.label1)
            return QStringLiteral("captions %1 / %2 / \"%3\", model %4 / %5 / \"%6\"")
                    .arg(c1, c2, status, m_model.command1, m_model.command2, m_model.label1);
        if (scroll->value() != m_model.scrollValue)
            return QStringLiteral("HScroll2 at %1, model %2").arg(scroll->value()).arg(m_model.scrollValue);
        if (!option(m_model.timeOption)->isChecked() || !option(m_model.rangeOption)->isChecked())
            return QStringLiteral("Option%1 and Option%2 should be selected").arg(m_model.timeOption).arg(m_model.rangeOption);

        // What is shown, once the frame of the last bytes is out.
        if (!waitUntil([this] { return !m_form.framePending(); }))
            return QStringLiteral("a frame stayed pending");
        const QString text2 = find<QLineEdit>(QStringLiteral("Text2"))->text();
        if (text2 != m_model.text2)
            return QStringLiteral("Text2 \"%1\", model \"%2\"").arg(text2, m_model.text2);
        if (m_form.findChild<PlotView *>(QStringLiteral("Picture1"))->surface().image() != m_model.picture.image())
            return QStringLiteral("the picture differs from the per-byte drawing and the cursor redraws");

        // What went to the device, in order, and nothing more.
        if (m_model.devicePresent) {
            m_sentOut += m_device->read(int(m_expectedOut.size() - m_sentOut.size()), WaitMs);
            // And all else it wrote so far, up to a marker on the line.
            m_sentOut += m_device->readSentUntilNow(WaitMs);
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
    qint64 m_sent = 0;     // bytes the device end wrote
    qint64 m_received = 0; // bytes the window was handed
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
    qInfo("%lld sequences, %lld steps: %lld clicks, %lld scroll moves, %lld blocks received "
          "(%lld bytes), %lld message boxes answered, %lld exits, %lld unplugs",
          totals.sequences, totals.steps, totals.clicks, totals.scrollMoves, totals.receivedBlocks,
          totals.bytesStreamed, totals.messageBoxes, totals.exits,
          totals.unplugs);
}

QTEST_MAIN(TestRandomSequence)
#include "tst_randomsequence.moc"
