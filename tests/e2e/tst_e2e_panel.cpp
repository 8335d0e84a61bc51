// The real program on a bare X server with a device: while the measurement
// box is up over the window, the trace goes on being drawn as bytes come,
// and the measurement panel beside the window goes on updating.

#include "e2e/e2efeatures.h"

#include <QtTest>

#include <memory>

using namespace e2e;

class TestE2ePanel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void traceAndPanelGoOnUnderTheBox();

private:
    std::unique_ptr<XSession> m_x;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Program> m_program;
};

void TestE2ePanel::init()
{
    startCase(m_x, m_dir);
}

void TestE2ePanel::cleanup()
{
    endCase(m_x, m_dir, m_program);
}

void TestE2ePanel::traceAndPanelGoOnUnderTheBox()
{
    LinkedDevice device(*m_dir, QStringLiteral("device"));
    QVERIFY(device.isValid());
    m_program = startQuorvel(*m_x, m_dir->filePath(QStringLiteral("config")),
                             {QStringLiteral("--port"), device.path()});
    QVERIFY(m_program);
    QVERIFY(m_x->click(command2));
    QVERIFY(m_x->click(command1));
    QCOMPARE(device.read(2), QByteArray("do"));

    QStringList before = visibleWindows(*m_x);
    QVERIFY(m_x->key(QStringLiteral("ctrl+m")));
    const QString panel = waitForNewWindow(*m_x, before);
    QVERIFY2(!panel.isEmpty(), "no measurement panel");
    const QRect panelRect = m_x->geometry(panel);
    QVERIFY(!panelRect.isEmpty());
    // The start-up span takes 100 samples a sweep: a level each time.
    QVERIFY(writeWithin(device.pty(), QByteArray(150, char(200)), ConditionDeadlineMs));

    // 触发, 单次, then 测量…
    before = visibleWindows(*m_x);
    choosePlotMenu(*m_x, {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                          QStringLiteral("Return")});
    if (QTest::currentTestFailed())
        return;
    const QString box = waitForNewWindow(*m_x, before);
    QVERIFY2(!box.isEmpty(), "no measurement box");

    QImage plotShown = m_x->plotImage();
    QImage panelShown = m_x->screenshot().copy(panelRect);
    for (int level : {40, 120, 230}) {
        QVERIFY(writeWithin(device.pty(), QByteArray(250, char(level)), ConditionDeadlineMs));
        QVERIFY2(waitUntil([&] { return m_x->plotImage() != plotShown; }),
                 qPrintable(QStringLiteral("the trace not drawn under the box (level %1)").arg(level)));
        QVERIFY2(waitUntil([&] { return m_x->screenshot().copy(panelRect) != panelShown; }),
                 qPrintable(QStringLiteral("the panel not updated under the box (level %1)").arg(level)));
        QVERIFY(visibleWindows(*m_x).contains(box));
        plotShown = m_x->plotImage();
        panelShown = m_x->screenshot().copy(panelRect);
    }
    QVERIFY(keys(*m_x, {QStringLiteral("Escape")}));
    QVERIFY(waitUntil([&] { return !visibleWindows(*m_x).contains(box); }));
    QVERIFY(m_x->click(command1));
    QCOMPARE(device.read(1), QByteArray("d"));
}

QTEST_MAIN(TestE2ePanel)
#include "tst_e2e_panel.moc"
