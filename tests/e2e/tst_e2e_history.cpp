#include "e2e/e2efeatures.h"
#include "support/literalscreens.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace e2e;

namespace {

// A minute of the line at 1920 bytes a second.
constexpr int CaptureBytes = 60 * 1920;

// A triangle of 173 samples with a square of 61 on it and a little noise:
// no two screens of a time base alike.
QByteArray captureSignal()
{
    QByteArray bytes;
    quint32 seed = 2024;
    for (int i = 0; i < CaptureBytes; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int noise = int((seed >> 16) % 7) - 3;
        const int triangle = std::abs(i % 173 - 86) * 2;
        const int square = (i / 61) % 2 ? 30 : -30;
        bytes.append(char(quint8(std::clamp(triangle + square + 40 + noise, 0, 255))));
    }
    return bytes;
}

// The inside without the two pixels next to the border, where the plot
// draws its focus mark while it has the keyboard.
QImage withoutFocusMark(const QImage &plotImage)
{
    return plotImage.copy(plotImage.rect().adjusted(2, 2, -2, -2));
}

} // namespace

class TestE2eHistory : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void minuteCapturedBrowsedAndOpenedAgain();
    void endedWhileALongRecordingIsIndexed();

private:
    std::unique_ptr<XSession> m_x;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Program> m_sim;
    std::unique_ptr<Program> m_bus;
    std::unique_ptr<Program> m_program;
};

void TestE2eHistory::init()
{
    startCase(m_x, m_dir);
}

void TestE2eHistory::cleanup()
{
    endCase(m_x, m_dir, m_program, m_bus, m_sim);
}

void TestE2eHistory::minuteCapturedBrowsedAndOpenedAgain()
{
    // The simulated device plays a minute of bytes once, at the line rate;
    // the program records what it receives.
    const QByteArray bytes = captureSignal();
    const QString played = m_dir->filePath(QStringLiteral("played.raw"));
    QFile playedFile(played);
    QVERIFY(playedFile.open(QIODevice::WriteOnly));
    QCOMPARE(playedFile.write(bytes), qint64(bytes.size()));
    playedFile.close();
    const QString recorded = m_dir->filePath(QStringLiteral("recorded.raw"));
    const QString link = m_dir->filePath(QStringLiteral("sim"));
    m_sim = std::make_unique<Program>(*m_x, buildPath(QStringLiteral("tools/quorvel-sim")),
                                      QStringList{QStringLiteral("--replay"), played, QStringLiteral("--once"),
                                                  QStringLiteral("--link"), link});
    QVERIFY(waitUntil([&] { return m_sim->firstLine().startsWith(QLatin1String("/dev/")); }));
    m_program = startQuorvel(*m_x, m_dir->filePath(QStringLiteral("config")),
                             {QStringLiteral("--port"), link, QStringLiteral("--record"), recorded});
    QVERIFY(m_program);
    const QImage bare = m_x->plotImage();
    QVERIFY(!bare.isNull());

    QVERIFY(m_x->click(command2));
    QVERIFY(waitUntil([&] { return m_sim->errors().contains(QLatin1String("received 'd'")); }));
    QVERIFY(m_x->click(command1));
    // The whole minute, received while sampling: the recording, a second
    // behind at most, holds all of it.
    QVERIFY(waitUntil([&] { return QFileInfo(recorded).size() >= CaptureBytes; }, 120000));
    QVERIFY(waitUntil([&] { return m_sim->errors().contains(QLatin1String("end of ")); }));
    QVERIFY(m_x->click(command1));
    QVERIFY(waitUntil([&] { return m_sim->errors().count(QLatin1String("received 'd'")) == 2; }));
    QFile recordedFile(recorded);
    QVERIFY(recordedFile.open(QIODevice::ReadOnly));
    QCOMPARE(recordedFile.readAll(), bytes);

    // The per-byte procedure over the same bytes, at the start-up spans,
    // from the background the window showed before anything was drawn.
    Sweep settings;
    const LiteralScreens all = literalScreens(bytes, settings, {}, QImage(bare));
    const int fiveBack = all.count() - 1 - 5;
    const LiteralScreens literal = literalScreens(bytes, settings, {0, fiveBack}, QImage(bare));
    QVERIFY(literal.pictures.at(fiveBack) != literal.pictures.at(0));

    // The plot takes the keyboard (the click also places the cursor, and
    // Home takes it back to 0, where a screen is drawn bare); PageUp five times.
    const QImage target = withoutFocusMark(literal.pictures.at(fiveBack));
    QVERIFY(m_x->click(plotPoint()));
    const auto cursorAtClick = [](const QImage &plotPicture) {
        return cursorNear(plotPicture, plotPoint().x() - plot.left());
    };
    QVERIFY2(waitUntil([&] { return cursorAtClick(m_x->plotImage()); }), "the cursor where the plot was clicked");
    QVERIFY(m_x->key(QStringLiteral("Home")));
    QImage home;
    QVERIFY2(waitUntil([&] { return !cursorAtClick(home = m_x->plotImage()); }), "the cursor gone home");
    QVERIFY(withoutFocusMark(home) != target);
    for (int i = 0; i < 5; ++i)
        QVERIFY(m_x->key(QStringLiteral("Prior")));
    QVERIFY(waitUntil([&] { return withoutFocusMark(m_x->plotImage()) == target; }));
    QVERIFY(m_x->click(command2));
    QVERIFY(waitUntil([&] { return m_sim->errors().count(QLatin1String("received 'd'")) == 3; }));
    QVERIFY(m_x->click(command3));
    QVERIFY(waitUntil([&] { return !m_program->running(); }));
    QVERIFY(m_program->exitedWith(0));

    // The recording opened: its first screen, its name in the title.
    QProcessEnvironment env;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    m_program = std::make_unique<Program>(*m_x, buildPath(QStringLiteral("quorvel")),
                                          QStringList{QStringLiteral("--open"), recorded}, env);
    QVERIFY(waitUntil([&] { return m_x->windows(QStringLiteral("^300 — recorded\\.raw$")).size() == 1; }));
    const QImage first = withoutFocusMark(literal.pictures.at(0));
    QVERIFY(waitUntil([&] { return withoutFocusMark(m_x->plotImage()) == first; }));
}

void TestE2eHistory::endedWhileALongRecordingIsIndexed()
{
    // 10 GB, a hole after its first bytes: its screens take many seconds to
    // count, between events.
    const QString recording = m_dir->filePath(QStringLiteral("long.raw"));
    QFile file(recording);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(captureSignal().left(20000)), qint64(20000));
    QVERIFY(file.resize(qint64(10) << 30));
    file.close();

    LinkedDevice device(*m_dir, QStringLiteral("dev-index"));
    QVERIFY(device.isValid());
    // Read as a screen reader reads the window, to see its status line.
    QProcessEnvironment env = startAccessibilityBus(*m_x, m_bus);
    QVERIFY(!env.isEmpty());
    m_program = startQuorvel(*m_x, m_dir->filePath(QStringLiteral("config")), {QStringLiteral("--port"), device.path()},
                             env);
    QVERIFY(m_program);
    QVERIFY(m_x->click(command2));
    QCOMPARE(device.read(1), QByteArray("d"));

    // Opened while connected, through its dialog.
    QVERIFY(keys(*m_x, {QStringLiteral("ctrl+o")}));
    const QString dialog = waitForOnlyWindow(*m_x, QStringLiteral("^打开记录"));
    QVERIFY(!dialog.isEmpty());
    QVERIFY(m_x->tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog}));
    QVERIFY(keys(*m_x, {QStringLiteral("ctrl+a")}));
    QVERIFY(typeText(*m_x, recording));
    QVERIFY(keys(*m_x, {QStringLiteral("Return")}));
    QVERIFY(waitUntil([&] { return m_x->windows(QStringLiteral("^300 — long\\.raw$")).size() == 1; }));
    // Its screens still being counted.
    const QRegularExpression counting(QStringLiteral("^第 1 屏，共 ≥\\d+ 屏，0\\.000 s$"));
    QStringList labels;
    QVERIFY2(waitUntil([&] { return !(labels = screenReaderLabels(*m_x, *m_bus)).filter(counting).isEmpty(); }),
             qPrintable(labels.join(QLatin1Char('|'))));

    // Ended meanwhile: the device is told to stop, and the program ends well.
    QVERIFY(::kill(pid_t(m_program->process().processId()), SIGTERM) == 0);
    QCOMPARE(device.read(1), QByteArray("d"));
    QVERIFY(waitUntil([&] { return !m_program->running(); }));
    QVERIFY(m_program->exitedWith(0));
}

QTEST_MAIN(TestE2eHistory)
#include "tst_e2e_history.moc"
