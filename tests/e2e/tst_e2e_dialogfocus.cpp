// The real program on a bare X server (no window manager to activate a
// window again): after a box or dialog the plot opened has closed, its page
// keys page at once, with no click on the plot (which would also move the
// cursor).

#include "e2e/e2efeatures.h"

#include <QFile>
#include <QtTest>

#include <memory>

using namespace e2e;

namespace {

// A square of 90 samples with a slow ramp on it: no two screens alike.
QByteArray recordingBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 6000; ++i)
        bytes.append(char(quint8(((i % 90) < 45 ? 170 : 60) + (i / 7) % 50)));
    return bytes;
}

// The inside without the two pixels next to the border, where the plot
// draws its focus mark: only another screen counts.
QImage withoutFocusMark(const QImage &plotImage)
{
    return plotImage.copy(plotImage.rect().adjusted(2, 2, -2, -2));
}

} // namespace

class TestE2eDialogFocus : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pageKeysAfterTheDialog_data();
    void pageKeysAfterTheDialog();

private:
    std::unique_ptr<XSession> m_x;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Program> m_program;
};

void TestE2eDialogFocus::init()
{
    startCase(m_x, m_dir);
}

void TestE2eDialogFocus::cleanup()
{
    endCase(m_x, m_dir, m_program);
}

void TestE2eDialogFocus::pageKeysAfterTheDialog_data()
{
    QTest::addColumn<QStringList>("menuKeys"); // in Picture1's menu; none: the shortcut
    QTest::addColumn<QString>("shortcut");

    // 触发, 单次, then 测量…
    QTest::newRow("the measurement box") << QStringList{QStringLiteral("Down"), QStringLiteral("Down"),
                                                        QStringLiteral("Down"), QStringLiteral("Return")}
                                         << QString();
    QTest::newRow("the open recording dialog") << QStringList() << QStringLiteral("ctrl+o");
    QTest::newRow("the save dialog") << QStringList() << QStringLiteral("ctrl+s");
}

void TestE2eDialogFocus::pageKeysAfterTheDialog()
{
    QFETCH(QStringList, menuKeys);
    QFETCH(QString, shortcut);

    const QString recording = m_dir->filePath(QStringLiteral("capture.raw"));
    QFile file(recording);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(recordingBytes()), qint64(6000));
    file.close();
    QProcessEnvironment env;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    m_program = std::make_unique<Program>(*m_x, buildPath(QStringLiteral("quorvel")),
                                          QStringList{QStringLiteral("--open"), recording}, env);
    QVERIFY(waitUntil([&] { return m_x->windows(QStringLiteral("^300 — capture\\.raw$")).size() == 1; }, 20000));
    const QString window = m_x->windows(QStringLiteral("^300 — capture\\.raw$")).value(0);

    // The plot takes the keyboard with a click, which places the cursor
    // there, and pages: another screen, drawn with the cursor where it was,
    // in one paint with it.
    const auto cursorAtClick = [](const QImage &plotPicture) {
        return cursorNear(plotPicture, plotPoint().x() - plot.left());
    };
    QVERIFY(m_x->click(plotPoint()));
    QImage first;
    QVERIFY2(waitUntil([&] { return cursorAtClick(first = m_x->plotImage()); }), "the cursor where the plot was clicked");
    first = withoutFocusMark(first);
    QVERIFY(m_x->key(QStringLiteral("Next")));
    QImage second;
    QVERIFY2(waitUntil([&] {
        const QImage now = m_x->plotImage();
        second = withoutFocusMark(now);
        return cursorAtClick(now) && second != first;
    }), "the page key did not page");

    // The box or dialog, closed with Escape once it has the keyboard.
    const QStringList before = visibleWindows(*m_x);
    if (!menuKeys.isEmpty()) {
        choosePlotMenu(*m_x, menuKeys);
        if (QTest::currentTestFailed())
            return;
    } else {
        QVERIFY(m_x->key(shortcut));
    }
    const QString dialog = waitForNewWindow(*m_x, before, 20000);
    QVERIFY2(!dialog.isEmpty(), "no box or dialog");
    QVERIFY(keys(*m_x, {QStringLiteral("Escape")}));
    QVERIFY(waitUntil([&] { return !visibleWindows(*m_x).contains(dialog); }, 20000));

    // The program gives the keyboard back to its window itself (no window
    // manager here does), a moment after the dialog has gone; a key sent
    // before that reaches no window at all.
    QVERIFY2(waitUntil([&] { return focusedWindow(*m_x) == window; }), "the keyboard back on the window");
    // No click: the next page key reaches the plot.
    QVERIFY(m_x->key(QStringLiteral("Next")));
    QVERIFY2(waitUntil([&] {
        const QImage now = m_x->plotImage();
        return cursorAtClick(now) && withoutFocusMark(now) != second;
    }), "the page key did not reach the plot");
    QVERIFY(m_x->click(command3));
    QVERIFY(waitUntil([&] { return !m_program->running(); }, 20000));
    QVERIFY(m_program->exitedWith(0));
}

QTEST_MAIN(TestE2eDialogFocus)
#include "tst_e2e_dialogfocus.moc"
