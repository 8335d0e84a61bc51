// Finding a glitch from outside: a recording of the simulator's default sine
// with one byte of 250 in it, opened with --open; 查找… 高于 4.8 V, typed into
// its dialog, lands on the byte: the status line (as a screen reader reads
// it) names the match and its time, the cursor stands on it at the plot's
// centre and the readout (copied out of its box) reads its 4.9 V there.

#include "e2e/e2efeatures.h"
#include "display/cursorreadout.h"
#include "quorvel-sim/waveform.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace e2e;

namespace {

// A minute of the line: 115 200 bytes.
constexpr int RecordingBytes = 115200;
// The glitch, 6.12344 s in at 0.08 ms a sample.
constexpr int GlitchAt = 76543;

// The simulator's default wave (a sine of 50 samples between 0.5 and
// 4.5 V), as it plays it.
QByteArray defaultSine()
{
    WaveGenerator generator{WaveSettings{}};
    std::vector<std::uint8_t> samples;
    generator.append(samples, RecordingBytes);
    return QByteArray(reinterpret_cast<const char *>(samples.data()), qsizetype(samples.size()));
}

} // namespace

class TestE2eFind : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void findLandsOnTheGlitch();

private:
    QStringList windowLabels() { return screenReaderLabels(*m_x, *m_bus); }
    // The readout's text, selected and copied from its box.
    QString readout();

    std::unique_ptr<XSession> m_x;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Program> m_bus;
    std::unique_ptr<Program> m_program;
};

void TestE2eFind::init()
{
    startCase(m_x, m_dir);
}

void TestE2eFind::cleanup()
{
    endCase(m_x, m_dir, m_program, m_bus);
}

QString TestE2eFind::readout()
{
    const QRect text6 = controls::windowRect(controls::byName("Text6"));
    if (!m_x->click(text6.center()) || !keys(*m_x, {QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")}))
        return {};
    QProcess reader;
    reader.setProcessEnvironment(m_x->environment());
    reader.start(QStringLiteral("/usr/bin/python3"), {xclientScript(), QStringLiteral("clipboard")});
    if (!reader.waitForFinished(ConditionDeadlineMs) || reader.exitCode() != 0)
        return {};
    return QString::fromUtf8(reader.readAllStandardOutput());
}

void TestE2eFind::findLandsOnTheGlitch()
{
    QByteArray bytes = defaultSine();
    // The sine peaks at 4.5 V (230 at most, 4.51 V; its 50 samples a
    // cycle reach 229): only the glitch is above 4.8 V.
    int peak = 0;
    for (char byte : bytes)
        peak = std::max(peak, int(quint8(byte)));
    QVERIFY(peak >= 229 && peak <= 230);
    bytes[GlitchAt] = char(250);
    const QString recording = m_dir->filePath(QStringLiteral("capture.raw"));
    QFile file(recording);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    file.close();

    QProcessEnvironment env = startAccessibilityBus(*m_x, m_bus);
    QVERIFY(!env.isEmpty());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    m_program = std::make_unique<Program>(*m_x, buildPath(QStringLiteral("quorvel")),
                                          QStringList{QStringLiteral("--open"), recording}, env);
    QVERIFY(waitUntil([&] { return m_x->windows(QStringLiteral("^300 — capture\\.raw$")).size() == 1; }, 20000));
    const QString window = m_x->windows(QStringLiteral("^300 — capture\\.raw$")).value(0);
    const QRegularExpression firstScreen(QStringLiteral("^第 1 屏，共 \\d+ 屏，0\\.000 s$"));
    QVERIFY(waitUntil([&] { return !windowLabels().filter(firstScreen).isEmpty(); }));

    // The plot takes the keyboard; Ctrl+Shift+F opens 查找…, whose condition
    // is 高于 at first; the level is typed over.
    QVERIFY(m_x->click(plotPoint()));
    QVERIFY(waitUntil([&] { return focusedWindow(*m_x) == window; }));
    const QStringList before = visibleWindows(*m_x);
    QVERIFY(m_x->key(QStringLiteral("ctrl+shift+f")));
    const QString dialog = waitForNewWindow(*m_x, before, 20000);
    QVERIFY2(!dialog.isEmpty(), "no 查找 dialog");
    QVERIFY(keys(*m_x, {QStringLiteral("Tab"), QStringLiteral("ctrl+a")}));
    QVERIFY(typeText(*m_x, QStringLiteral("4.8")));
    QVERIFY(keys(*m_x, {QStringLiteral("Return")}));
    QVERIFY(waitUntil([&] { return !visibleWindows(*m_x).contains(dialog); }, 20000));

    // The one match, its screen and its time from the start.
    const QRegularExpression found(QStringLiteral("^匹配 1/1，第 (\\d+) 屏，6\\.123 s$"));
    QStringList labels;
    const QRegularExpressionMatch match = waitForWindowLabel(*m_x, *m_bus, found, labels);
    QVERIFY2(match.hasMatch(), qPrintable(labels.join(QLatin1Char('|'))));
    qInfo("status line: %s", qPrintable(match.captured(0)));
    // The glitch at the centre, near the top, with the cursor on it.
    const int centre = plotColumn(200);
    QImage picture;
    QVERIFY2(waitUntil([&] {
        picture = m_x->plotImage();
        if (!cursorNear(picture, centre))
            return false;
        for (int x = centre - 2; x <= centre + 2; ++x)
            for (int y = 0; y <= plotRow(240); ++y)
                if (picture.pixel(x, y) == Red)
                    return true;
        return false;
    }), "no glitch under the cursor at the centre");

    // The readout: 8 ms into the screen (200 positions of 0.04 ms), 250's volts.
    QCOMPARE(readout(), cursorReadout(200, 250, DefaultMillisecondsPerUnit));
    QCOMPARE(readout(), QStringLiteral("8ms,4.90196078431373V"));

    // Paging goes on from the match's screen.
    const int screen = match.captured(1).toInt();
    QVERIFY(m_x->click(plotPoint()));
    QVERIFY(m_x->key(QStringLiteral("Next")));
    const QRegularExpression next(QStringLiteral("^第 %1 屏，共 \\d+ 屏，").arg(screen + 1));
    QVERIFY2(waitUntil([&] { return !(labels = windowLabels()).filter(next).isEmpty(); }),
             qPrintable(labels.join(QLatin1Char('|'))));
}

QTEST_MAIN(TestE2eFind)
#include "tst_e2e_find.moc"
