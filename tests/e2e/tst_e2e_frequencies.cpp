// The spectrum window from outside: Ctrl+F opens it beside the main window,
// the simulator's sine shows its peak at the sine's frequency at the
// default time per sample, live and in a single sweep, as a screen reader
// reads it, and closing the main window ends the program with the spectrum
// open.

#include "e2e/e2efeatures.h"
#include "window/captions.h"

#include <QFile>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace e2e;

class TestE2eSpectrum : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void simulatorSinePeak();
    void neverLargerThanTheScreen();

private:
    // A session bus of the test's own carries the accessibility bus; the
    // environment that makes the program publish its widgets there.
    QProcessEnvironment startAccessibilityBus() { return e2e::startAccessibilityBus(*m_x, m_bus); }
    // The labels of the program's windows as a screen reader reads them.
    QStringList windowLabels() { return screenReaderLabels(*m_x, *m_bus); }
    // The peak's readout among them, empty without one.
    QString peakReadout();
    int simulatorReceived(const char *command)
    {
        return m_sim->errors().count(QStringLiteral("received '%1'").arg(QLatin1String(command)));
    }

    std::unique_ptr<XSession> m_x;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Program> m_bus;
    std::unique_ptr<Program> m_sim;
    std::unique_ptr<Program> m_program;
};

void TestE2eSpectrum::init()
{
    startCase(m_x, m_dir);
}

void TestE2eSpectrum::cleanup()
{
    endCase(m_x, m_dir, m_program, m_sim, m_bus);
}

QString TestE2eSpectrum::peakReadout()
{
    for (const QString &label : windowLabels())
        if (label.startsWith(QStringLiteral("峰值 ")))
            return label;
    return {};
}

void TestE2eSpectrum::simulatorSinePeak()
{
    const QProcessEnvironment a11y = startAccessibilityBus();
    QVERIFY(!a11y.isEmpty());
    // The simulator's sine: 50 samples a cycle, 4 V peak to peak about
    // 2.5 V. At the default 0.08 ms a sample that is 250 Hz, and an RMS of
    // √2 V, +3.0 dBV.
    const QString link = m_dir->filePath(QStringLiteral("sim"));
    m_sim = std::make_unique<Program>(*m_x, buildPath(QStringLiteral("tools/quorvel-sim")),
                                      QStringList{QStringLiteral("--wave"), QStringLiteral("sine"),
                                                  QStringLiteral("--link"), link});
    QVERIFY(waitUntil([&] { return m_sim->firstLine().startsWith(QLatin1String("/dev/")); }));
    m_program = startQuorvel(*m_x, m_dir->filePath(QStringLiteral("config")), {QStringLiteral("--port"), link}, a11y);
    QVERIFY(m_program);

    // Ctrl+F in the main window: "频谱" beside it, to its right.
    QVERIFY(m_x->tool(QStringLiteral("xdotool"),
                      {QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow(*m_x)}));
    QVERIFY(keys(*m_x, {QStringLiteral("ctrl+f")}));
    QVERIFY(waitUntil([&] { return m_x->windows(QStringLiteral("^频谱$")).size() == 1; }));
    const QRect spectrum = m_x->geometry(m_x->windows(QStringLiteral("^频谱$")).first());
    const QRect main = m_x->geometry(mainWindow(*m_x));
    QVERIFY2(spectrum.left() == main.right() + 1 && spectrum.top() == main.top(),
             qPrintable(QStringLiteral("%1,%2").arg(spectrum.left()).arg(spectrum.top())));
    // Nothing received yet.
    QVERIFY(waitUntil([&] { return windowLabels().contains(QString::fromUtf8(caption::TooFewSamples)); }));

    QVERIFY(m_x->click(command2));
    QVERIFY(waitUntil([&] { return simulatorReceived("d") == 1; }));
    QVERIFY(m_x->click(command1));
    QVERIFY(waitUntil([&] { return simulatorReceived("o") == 1; }));

    // Live: a whole sweep of 199 samples pads to 400, bins of 31.25 Hz, one
    // of them on 250 Hz.
    const QRegularExpression form(QStringLiteral("^峰值 250Hz，(\\d\\.\\d\\d)dBV$"));
    QString live;
    QVERIFY2(waitUntil([&] { return form.match(live = peakReadout()).hasMatch(); }), qPrintable(live));
    QVERIFY2(std::abs(form.match(live).captured(1).toDouble() - 3.0) <= 0.5, qPrintable(live));

    // Stopped at a moment of its own, the sweep on screen may hold a few
    // samples only; a single sweep (单次, the menu's second item) stops
    // once whole, and the spectrum shows it.
    QVERIFY(m_x->click(command1));
    QVERIFY(waitUntil([&] { return simulatorReceived("d") == 2; }));
    const QStringList before = visibleWindows(*m_x);
    QVERIFY(rightClick(*m_x, plotPoint()));
    const QString menu = waitForNewWindow(*m_x, before);
    QVERIFY(!menu.isEmpty());
    QVERIFY(keys(*m_x, {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}));
    QVERIFY(waitUntil([&] { return !visibleWindows(*m_x).contains(menu); }));
    QVERIFY(m_x->click(command1));
    QVERIFY(waitUntil([&] { return simulatorReceived("d") == 3; }));
    QString stopped;
    QVERIFY2(waitUntil([&] { return form.match(stopped = peakReadout()).hasMatch(); }), qPrintable(stopped));

    // Closing the main window ends the program, the spectrum open or not.
    QVERIFY(m_x->click(command2));
    QVERIFY(waitUntil([&] { return simulatorReceived("d") == 4; }));
    QVERIFY(requestClose(*m_x, mainWindow(*m_x)));
    QVERIFY(waitUntil([&] { return !m_program->running(); }));
    QVERIFY(m_program->exitedWith(0));
}

// Resident memory of a process in kB, -1 when unknown.
static long residentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

void TestE2eSpectrum::neverLargerThanTheScreen()
{
    // Without a window manager the X server resizes a window to whatever it
    // is told, fixed size or not: the spectrum window puts itself back
    // within the screen, and the program's memory stays as it was instead of
    // growing by 3.6 GB of picture at 30000 by 30000.
    m_program = startQuorvel(*m_x, m_dir->filePath(QStringLiteral("config")));
    QVERIFY(m_program);
    QVERIFY(m_x->tool(QStringLiteral("xdotool"),
                      {QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow(*m_x)}));
    QVERIFY(keys(*m_x, {QStringLiteral("ctrl+f")}));
    QVERIFY(waitUntil([&] { return m_x->windows(QStringLiteral("^频谱$")).size() == 1; }));
    const QString spectrum = m_x->windows(QStringLiteral("^频谱$")).first();
    const QSize own = m_x->geometry(spectrum).size();
    const qint64 pid = m_program->process().processId();
    const long before = residentKb(pid);
    QVERIFY(before > 0);
    QVERIFY(m_x->tool(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), spectrum, QStringLiteral("30000"),
                                                  QStringLiteral("30000")}));
    // The screen is 1024 by 768.
    QSize now;
    QVERIFY2(waitUntil([&] {
                 now = m_x->geometry(spectrum).size();
                 return now.width() <= 1024 && now.height() <= 768;
             }),
             qPrintable(QStringLiteral("%1 by %2").arg(now.width()).arg(now.height())));
    QCOMPARE(now, own);
    // Painted again under the mouse, and still no larger.
    const QRect at = m_x->geometry(spectrum);
    QVERIFY(m_x->tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.center().x()),
                                                  QString::number(at.center().y())}));
    QVERIFY(m_program->running());
    const long after = residentKb(pid);
    QVERIFY2(after - before < 100 * 1024, qPrintable(QStringLiteral("%1 kB, then %2 kB").arg(before).arg(after)));
}

QTEST_MAIN(TestE2eSpectrum)
#include "tst_e2e_frequencies.moc"
