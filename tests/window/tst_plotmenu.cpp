// The plot menu at the window: which positions of the sweep the measurements
// take, and the trigger level entered through its dialog.
#include "devicewindow.h"

#include <QDoubleSpinBox>
#include <QInputDialog>
#include <QTest>

#include <cmath>

namespace {

// The box's ten lines; the whole cycles, when there are any, after them.
QString boxText(const char *maximum, const char *minimum, const char *peakToPeak, const char *mean,
                const char *rms, const char *period = "—（不足一个周期）",
                const char *frequency = "—（不足一个周期）", const char *dutyCycle = "—（不足一个周期）",
                const char *rise = "—（无上升沿）", const char *fall = "—（无下降沿）", int cycles = 0)
{
    QString text = utf8Text("最大值 %1V\n最小值 %2V\n峰峰值 %3V\n平均值 %4V\n周期 %5\n频率 %6\n")
                           .arg(QLatin1String(maximum), QLatin1String(minimum), QLatin1String(peakToPeak),
                                QLatin1String(mean), utf8Text(period), utf8Text(frequency))
            + utf8Text("占空比 %1\n上升时间 %2\n下降时间 %3\n有效值 %4V")
                      .arg(utf8Text(dutyCycle), utf8Text(rise), utf8Text(fall), QLatin1String(rms));
    if (cycles > 0)
        text += utf8Text("\n%1 个周期").arg(cycles);
    return text;
}

// The box of a sweep that has stored nothing yet.
QString noSamplesText()
{
    QStringList lines;
    for (const char *label : {"最大值", "最小值", "峰峰值", "平均值", "周期", "频率", "占空比", "上升时间", "下降时间", "有效值"})
        lines << utf8Text(label) + utf8Text(" —（无采样）");
    return lines.join(QLatin1Char('\n'));
}

// The text of the open context menu's item that starts with item, read when
// the menu is up; the menu is then closed without choosing anything.
QString menuItemText(QWidget *widget, const QString &item)
{
    QString text;
    whenShown([&text, item] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        if (QAction *action = menuAction(menu, item))
            text = action->text();
        menu->close();
        return true;
    });
    openContextMenu(widget);
    return text;
}

// What the trigger level dialog showed when it came up; it is then given
// volts and accepted, or cancelled.
struct LevelDialog
{
    LevelDialog(double volts, bool accept)
    {
        whenShown([this, volts, accept] {
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return false;
            shown = true;
            initial = dialog->doubleValue();
            minimum = dialog->doubleMinimum();
            maximum = dialog->doubleMaximum();
            decimals = dialog->doubleDecimals();
            dialog->setDoubleValue(volts);
            if (accept)
                dialog->accept();
            else
                dialog->reject();
            return true;
        });
    }
    bool shown = false;
    double initial = -1;
    double minimum = -1;
    double maximum = -1;
    int decimals = -1;
};

// Enters a level through the plot menu.
bool enterLevel(DeviceWindow &w, double volts, bool accept = true)
{
    LevelDialog dialog(volts, accept);
    return chooseFromContextMenu(w.picture1, utf8Text(caption::TriggerLevel)) && dialog.shown;
}

} // namespace

class TestPlotMenu : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void measuresTheSweepOnScreen_data();
    void measuresTheSweepOnScreen();
    void enteringTheTriggerLevel_data();
    void enteringTheTriggerLevel();
    void levelDialogStartsAtTheLevelInForce();
};

void TestPlotMenu::init()
{
    qunsetenv("QUORVEL_PORT");
}

void TestPlotMenu::measuresTheSweepOnScreen_data()
{
    QTest::addColumn<bool>("rising");
    QTest::addColumn<QList<QByteArray>>("blocks");
    QTest::addColumn<int>("position"); // the sweep's, afterwards
    QTest::addColumn<QString>("text");

    // The 400-unit sweep holds 200 samples; 51, 102, 204 and 255 are 1, 2,
    // 4 and 5 V. Five periods of 40 samples are 3.20 ms.
    QTest::newRow("first sweep under way: not the empty rest")
            << false << QList<QByteArray>{levelBytes(50, 51) + levelBytes(50, 204)} << 200
            << boxText("4.00", "1.00", "3.00", "2.50", "2.92", "—（不足一个周期）", "—（不足一个周期）",
                       "—（不足一个周期）", "0.0640ms");
    QTest::newRow("first sample after connecting")
            << false << QList<QByteArray>{levelBytes(1, 204)} << 2
            << boxText("4.00", "4.00", "0.00", "4.00", "4.00");
    QTest::newRow("later sweep under way: not the rest of the one before")
            << false
            << QList<QByteArray>{levelBytes(1, 102) + levelBytes(199, 255), levelBytes(1, 0), levelBytes(60, 102)}
            << 122 << boxText("2.00", "2.00", "0.00", "2.00", "2.00");
    // The plot is bare: nothing of the sweep before is on it.
    QTest::newRow("just after a wrap: nothing yet")
            << false << QList<QByteArray>{squareWave(200, 40, 51, 204), levelBytes(1, 0)} << 2
            << noSamplesText();
    QTest::newRow("full, not yet wrapped")
            << false << QList<QByteArray>{squareWave(200, 40, 51, 204)} << 400
            << boxText("4.00", "1.00", "3.00", "2.50", "2.92", "3.20ms", "313Hz", "50.0%", "0.0640ms", "0.0640ms", 3);
    // The crossing into the first 204 starts each sweep; the byte after a
    // full sweep is dropped and clears the plot, and nothing low after it
    // crosses again.
    QTest::newRow("waiting for the trigger: nothing yet")
            << true << QList<QByteArray>{levelBytes(10, 51) + squareWave(200, 40, 51, 204), levelBytes(30, 51)} << 0
            << noSamplesText();
    QTest::newRow("the trigger just came: its first sample")
            << true
            << QList<QByteArray>{levelBytes(10, 51) + squareWave(200, 40, 51, 204), levelBytes(30, 51), levelBytes(1, 255)}
            << 2 << boxText("5.00", "5.00", "0.00", "5.00", "5.00");
    QTest::newRow("triggered sweep under way")
            << true
            << QList<QByteArray>{levelBytes(10, 51) + squareWave(200, 40, 51, 204), levelBytes(30, 51),
                                 levelBytes(1, 255) + levelBytes(9, 102)}
            << 20
            << boxText("5.00", "2.00", "3.00", "2.30", "2.47", "—（不足一个周期）", "—（不足一个周期）",
                       "—（不足一个周期）", "—（无上升沿）", "0.0640ms");
}

void TestPlotMenu::measuresTheSweepOnScreen()
{
    QFETCH(bool, rising);
    QFETCH(QList<QByteArray>, blocks);
    QFETCH(int, position);
    QFETCH(QString, text);

    DeviceWindow w;
    QVERIFY(w.exposed);
    if (rising)
        QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::RisingEdge)));
    QVERIFY(w.connectAndStart());
    for (const QByteArray &block : blocks)
        QVERIFY(w.feed(block));
    QCOMPARE(w.form.internals().sweep.position(), position);
    QCOMPARE(w.form.measurementText(), text);
}

void TestPlotMenu::enteringTheTriggerLevel_data()
{
    QTest::addColumn<QString>("edge");
    QTest::addColumn<double>("volts");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("menuText");
    QTest::addColumn<int>("mark");

    // Under the 250-unit span a level's row is (250 - level) * 316 / 250,
    // rounded; none above the span.
    const QString rising = utf8Text(caption::RisingEdge);
    const QString falling = utf8Text(caption::FallingEdge);
    QTest::newRow("rising, 1 V") << rising << 1.0 << true << 51 << utf8Text("触发电平… (1.00V)") << 252;
    QTest::newRow("falling, 3.33 V") << falling << 3.33 << true << 170 << utf8Text("触发电平… (3.33V)") << 101;
    QTest::newRow("0 V: the bottom row") << rising << 0.0 << true << 0 << utf8Text("触发电平… (0.00V)") << 316;
    QTest::newRow("4.9 V: the top row") << rising << 4.9 << true << 250 << utf8Text("触发电平… (4.90V)") << 0;
    QTest::newRow("5 V: above the span, no tick")
            << rising << 5.0 << true << 255 << utf8Text("触发电平… (5.00V)") << -1;
    QTest::newRow("free run: level kept, no tick")
            << utf8Text(caption::FreeRun) << 1.0 << true << 51 << utf8Text("触发电平… (1.00V)") << -1;
    QTest::newRow("cancelled: nothing changes")
            << rising << 1.0 << false << 128 << utf8Text("触发电平… (2.50V)") << 154;
}

void TestPlotMenu::enteringTheTriggerLevel()
{
    QFETCH(QString, edge);
    QFETCH(double, volts);
    QFETCH(bool, accept);
    QFETCH(int, level);
    QFETCH(QString, menuText);
    QFETCH(int, mark);

    DeviceWindow w;
    QVERIFY(w.exposed);
    auto *view = qobject_cast<PlotView *>(w.picture1);
    QVERIFY(view);
    QVERIFY(chooseFromContextMenu(w.picture1, edge));
    QVERIFY(enterLevel(w, volts, accept));
    QCOMPARE(w.form.internals().sweep.triggerLevel(), level);
    QCOMPARE(menuItemText(w.picture1, utf8Text(caption::TriggerLevel)), menuText);
    QCOMPARE(view->levelMark(), mark);
}

void TestPlotMenu::levelDialogStartsAtTheLevelInForce()
{
    DeviceWindow w;
    QVERIFY(w.exposed);
    auto *view = qobject_cast<PlotView *>(w.picture1);
    QVERIFY(view);

    LevelDialog first(1.0, true);
    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::TriggerLevel)));
    QVERIFY(first.shown);
    QCOMPARE(first.initial, 2.5);
    QCOMPARE(first.minimum, 0.0);
    QCOMPARE(first.maximum, 5.0);
    QCOMPARE(first.decimals, 2);

    // Entered under free run, the level is the one an edge chosen later uses.
    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::FallingEdge)));
    QCOMPARE(w.form.internals().sweep.triggerLevel(), 51);
    QCOMPARE(view->levelMark(), 252);

    LevelDialog second(4.0, false);
    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::TriggerLevel)));
    QVERIFY(second.shown);
    QCOMPARE(second.initial, 1.0);
    QCOMPARE(w.form.internals().sweep.triggerLevel(), 51);
}

QTEST_MAIN(TestPlotMenu)
#include "tst_plotmenu.moc"
