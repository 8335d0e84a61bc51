// The plot menu at the window: which positions of the sweep the measurements
// take, and the trigger level entered through its dialog.
#include "devicewindow.h"

#include "display/cursorreadout.h"
#include "window/settingskeys.h"

#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHash>
#include <QInputDialog>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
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
    // The time per sample the times are counted in, the design's unless set.
    return text + utf8Text("\n采样间隔 0.08ms");
}

// The box's text with the line that says which sweep it measured, just
// before the time per sample.
QString measuredAs(const QString &box, const char *measured)
{
    const qsizetype last = box.lastIndexOf(QLatin1Char('\n'));
    return box.left(last + 1) + utf8Text(measured) + box.mid(last);
}

// The box of a sweep that has stored nothing yet.
QString noSamplesText()
{
    QStringList lines;
    for (const char *label : {"最大值", "最小值", "峰峰值", "平均值", "周期", "频率", "占空比", "上升时间", "下降时间", "有效值"})
        lines << utf8Text(label) + utf8Text(" —（无采样）");
    lines << utf8Text("采样间隔 0.08ms");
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
// volts (and a band, when one is given) and accepted, or cancelled.
struct LevelDialog
{
    LevelDialog(double volts, bool accept, double bandVolts = -1)
    {
        whenShown([this, volts, accept, bandVolts] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return false;
            auto *level = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("triggerLevel"));
            auto *band = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("hysteresis"));
            if (!level || !band)
                return false;
            shown = true;
            title = dialog->windowTitle();
            for (const QLabel *label : dialog->findChildren<QLabel *>())
                labels[label->buddy()] = label->text();
            levelLabel = labels.value(level);
            bandLabel = labels.value(band);
            initial = level->value();
            minimum = level->minimum();
            maximum = level->maximum();
            decimals = level->decimals();
            initialBand = band->value();
            bandMinimum = band->minimum();
            bandMaximum = band->maximum();
            bandDecimals = band->decimals();
            level->setValue(volts);
            if (bandVolts >= 0)
                band->setValue(bandVolts);
            if (accept)
                dialog->accept();
            else
                dialog->reject();
            return true;
        });
    }
    bool shown = false;
    QString title;
    QHash<const QWidget *, QString> labels; // by the field each names
    QString levelLabel;
    QString bandLabel;
    double initial = -1;
    double minimum = -1;
    double maximum = -1;
    int decimals = -1;
    double initialBand = -1;
    double bandMinimum = -1;
    double bandMaximum = -1;
    int bandDecimals = -1;
};

// What a dialog of one number (the time per sample's) showed when it came
// up; it is then given the value and accepted, or cancelled.
struct NumberDialog
{
    NumberDialog(double value, bool accept)
    {
        whenShown([this, value, accept] {
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return false;
            shown = true;
            initial = dialog->doubleValue();
            minimum = dialog->doubleMinimum();
            maximum = dialog->doubleMaximum();
            decimals = dialog->doubleDecimals();
            dialog->setDoubleValue(value);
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
    void measuresTheSweepOnScreenWhenStopped_data();
    void measuresTheSweepOnScreenWhenStopped();
    void measuresTheLastCompleteSweepWhileSampling_data();
    void measuresTheLastCompleteSweepWhileSampling();
    void enteringTheTriggerLevel_data();
    void enteringTheTriggerLevel();
    void levelDialogStartsAtTheLevelInForce();
    void levelDialogTakesTheBand_data();
    void levelDialogTakesTheBand();
    void sampleIntervalSetsTheTimes_data();
    void sampleIntervalSetsTheTimes();
};

void TestPlotMenu::init()
{
    qunsetenv("QUORVEL_PORT");
}

void TestPlotMenu::measuresTheSweepOnScreenWhenStopped_data()
{
    QTest::addColumn<bool>("rising");
    QTest::addColumn<QList<QByteArray>>("blocks");
    QTest::addColumn<int>("position"); // the sweep's, afterwards
    QTest::addColumn<QString>("text");

    // Stopped, it is the sweep on screen, whole or not.
    const char *part = caption::MeasuredOnScreenIncomplete;
    // The 400-unit sweep holds 200 samples; 51, 102, 204 and 255 are 1, 2,
    // 4 and 5 V. Five periods of 40 samples are 3.20 ms.
    QTest::newRow("first sweep under way: not the empty rest")
            << false << QList<QByteArray>{levelBytes(50, 51) + levelBytes(50, 204)} << 200
            << measuredAs(boxText("4.00", "1.00", "3.00", "2.50", "2.92", "—（不足一个周期）", "—（不足一个周期）",
                                  "—（不足一个周期）", "0.0640ms"),
                          part);
    QTest::newRow("first sample after connecting")
            << false << QList<QByteArray>{levelBytes(1, 204)} << 2
            << measuredAs(boxText("4.00", "4.00", "0.00", "4.00", "4.00"), part);
    QTest::newRow("later sweep under way: not the rest of the one before")
            << false
            << QList<QByteArray>{levelBytes(1, 102) + levelBytes(199, 255), levelBytes(1, 0), levelBytes(60, 102)}
            << 122 << measuredAs(boxText("2.00", "2.00", "0.00", "2.00", "2.00"), part);
    // The plot is bare: nothing of the sweep before is on it.
    QTest::newRow("just after a wrap: nothing yet")
            << false << QList<QByteArray>{squareWave(200, 40, 51, 204), levelBytes(1, 0)} << 2
            << measuredAs(noSamplesText(), part);
    QTest::newRow("full, not yet wrapped")
            << false << QList<QByteArray>{squareWave(200, 40, 51, 204)} << 400
            << measuredAs(boxText("4.00", "1.00", "3.00", "2.50", "2.92", "3.20ms", "313Hz", "50.0%", "0.0640ms",
                                  "0.0640ms", 3),
                          caption::MeasuredOnScreen);
    // The crossing into the first 204 starts each sweep; the byte after a
    // full sweep is dropped and clears the plot, and nothing low after it
    // crosses again.
    QTest::newRow("waiting for the trigger: nothing yet")
            << true << QList<QByteArray>{levelBytes(10, 51) + squareWave(200, 40, 51, 204), levelBytes(30, 51)} << 0
            << measuredAs(noSamplesText(), part);
    QTest::newRow("the trigger just came: its first sample")
            << true
            << QList<QByteArray>{levelBytes(10, 51) + squareWave(200, 40, 51, 204), levelBytes(30, 51), levelBytes(1, 255)}
            << 2 << measuredAs(boxText("5.00", "5.00", "0.00", "5.00", "5.00"), part);
    QTest::newRow("triggered sweep under way")
            << true
            << QList<QByteArray>{levelBytes(10, 51) + squareWave(200, 40, 51, 204), levelBytes(30, 51),
                                 levelBytes(1, 255) + levelBytes(9, 102)}
            << 20
            << measuredAs(boxText("5.00", "2.00", "3.00", "2.30", "2.47", "—（不足一个周期）", "—（不足一个周期）",
                                  "—（不足一个周期）", "—（无上升沿）", "0.0640ms"),
                          part);
}

void TestPlotMenu::measuresTheSweepOnScreenWhenStopped()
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
    w.command1->click();
    QCOMPARE(w.receive(1), QByteArray("d"));
    QCOMPARE(w.form.session().shown().position(), position);
    QCOMPARE(w.form.measurementText(), text);
}

void TestPlotMenu::measuresTheLastCompleteSweepWhileSampling_data()
{
    QTest::addColumn<QList<QByteArray>>("blocks");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("samples"); // those of the sweep measured
    QTest::addColumn<int>("start");          // the position of its first

    // 8ms: 200 samples fill the sweep; the byte after them clears the plot.
    const QByteArray wave = squareWave(200, 40, 51, 204);
    const QString square = boxText("4.00", "1.00", "3.00", "2.50", "2.92", "3.20ms", "313Hz", "50.0%", "0.0640ms",
                                   "0.0640ms", 3);
    QTest::newRow("none complete yet: the part on screen, said so")
            << QList<QByteArray>{levelBytes(50, 51) + levelBytes(50, 204)}
            << measuredAs(boxText("4.00", "1.00", "3.00", "2.50", "2.92", "—（不足一个周期）", "—（不足一个周期）",
                                  "—（不足一个周期）", "0.0640ms"),
                          caption::MeasuredOnScreenIncomplete)
            << levelBytes(50, 51) + levelBytes(50, 204) << 0;
    QTest::newRow("just full") << QList<QByteArray>{wave} << measuredAs(square, caption::MeasuredLastComplete) << wave
                               << 0;
    // The next sweep is a level: only the sweep before is whole.
    QTest::newRow("the next sweep under way")
            << QList<QByteArray>{wave, levelBytes(1, 0) + levelBytes(60, 102)}
            << measuredAs(square, caption::MeasuredLastComplete) << wave << 0;
    QTest::newRow("in one block with the next")
            << QList<QByteArray>{wave + levelBytes(1, 0) + levelBytes(30, 102)}
            << measuredAs(square, caption::MeasuredLastComplete) << wave << 0;
    // A later sweep starts at position 2: 199 samples fill it.
    QTest::newRow("the newer of two")
            << QList<QByteArray>{wave, levelBytes(1, 0) + levelBytes(199, 102), levelBytes(1, 0) + levelBytes(5, 255)}
            << measuredAs(boxText("2.00", "2.00", "0.00", "2.00", "2.00"), caption::MeasuredLastComplete)
            << levelBytes(199, 102) << 2;
}

void TestPlotMenu::measuresTheLastCompleteSweepWhileSampling()
{
    QFETCH(QList<QByteArray>, blocks);
    QFETCH(QString, text);
    QFETCH(QByteArray, samples);
    QFETCH(int, start);

    DeviceWindow w;
    QVERIFY(w.exposed);
    w.option(1)->setChecked(true);
    QVERIFY(w.connectAndStart());
    for (const QByteArray &block : blocks)
        QVERIFY(w.feed(block));
    QCOMPARE(w.form.measurementText(), text);
    // The box says the same.
    MessageBoxCloser box;
    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::Measure)));
    QTRY_COMPARE(box.seen.size(), 1);
    QCOMPARE(box.first().text, text);
    // The data saved are the same sweep's: its received samples at their
    // positions, the midpoints between.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sweep.csv"));
    QVERIFY(w.form.exportDataTo(path));
    QFile csv(path);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QList<QByteArray> rows = csv.readAll().split('\n');
    rows.removeFirst(); // the header
    rows.removeLast();  // after the last line feed
    QList<QByteArray> received;
    for (const QByteArray &row : rows) {
        const QList<QByteArray> fields = row.split(',');
        if (fields.at(0).toInt() % 2 == 0)
            received << fields.at(3);
    }
    QList<QByteArray> expected;
    for (char sample : samples)
        expected << QByteArray::number(quint8(sample));
    QCOMPARE(received, expected);
    QCOMPARE(rows.first().split(',').first().toInt(), std::max(start - 1, 0));
    QVERIFY(w.sampling());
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
    QCOMPARE(w.form.session().shown().triggerLevel(), level);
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
    QCOMPARE(w.form.session().shown().triggerLevel(), 51);
    QCOMPARE(view->levelMark(), 252);

    LevelDialog second(4.0, false);
    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::TriggerLevel)));
    QVERIFY(second.shown);
    QCOMPARE(second.initial, 1.0);
    QCOMPARE(w.form.session().shown().triggerLevel(), 51);
}

void TestPlotMenu::levelDialogTakesTheBand_data()
{
    QTest::addColumn<double>("bandVolts");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("band"); // in sample units afterwards
    QTest::addColumn<double>("shownNext");
    QTest::newRow("kept: 0.08 V, 4 units") << 0.08 << true << 4 << 0.08;
    QTest::newRow("none") << 0.0 << true << 0 << 0.0;
    QTest::newRow("0.2 V: 10.2 rounds down") << 0.2 << true << 10 << 0.2;
    QTest::newRow("0.25 V: 12.75 rounds up") << 0.25 << true << 13 << 0.25;
    QTest::newRow("1 V") << 1.0 << true << 51 << 1.0;
    QTest::newRow("cancelled: nothing changes") << 1.0 << false << 4 << 0.08;
}

// The dialog's second field is the hysteresis band in volts, the same for
// every edge and for auto.
void TestPlotMenu::levelDialogTakesTheBand()
{
    QFETCH(double, bandVolts);
    QFETCH(bool, accept);
    QFETCH(int, band);
    QFETCH(double, shownNext);

    DeviceWindow w;
    QVERIFY(w.exposed);
    const Sweep &sweep = w.form.session().shown();
    QCOMPARE(sweep.hysteresis(), 4);
    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::AutoTrigger)));
    LevelDialog first(3.0, accept, bandVolts);
    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::TriggerLevel)));
    QVERIFY(first.shown);
    QCOMPARE(first.title, QStringLiteral("Quorvel"));
    QCOMPARE(first.levelLabel, utf8Text(caption::TriggerLevelPrompt));
    QCOMPARE(first.levelLabel, utf8Text("触发电平（0～5 V）："));
    QCOMPARE(first.bandLabel, utf8Text("迟滞（V）："));
    QCOMPARE(first.initialBand, 0.08);
    QCOMPARE(first.bandMinimum, 0.0);
    QCOMPARE(first.bandMaximum, 5.0);
    QCOMPARE(first.bandDecimals, 2);
    QCOMPARE(sweep.hysteresis(), band);
    QCOMPARE(sweep.triggerLevel(), accept ? 153 : 128);
    QCOMPARE(sweep.trigger(), Sweep::Trigger::Auto);

    LevelDialog second(0, false);
    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::TriggerLevel)));
    QVERIFY(second.shown);
    QCOMPARE(second.initialBand, shownNext);
    QCOMPARE(second.initial, accept ? 3.0 : 2.5);
    QCOMPARE(sweep.hysteresis(), band);
}

void TestPlotMenu::sampleIntervalSetsTheTimes_data()
{
    QTest::addColumn<double>("typed"); // -1: the line rate entry
    QTest::addColumn<double>("interval");
    QTest::addColumn<QString>("shown");

    QTest::newRow("0.1 ms") << 0.1 << 0.1 << "0.1";
    QTest::newRow("the line's rate") << -1.0 << 10 * 1000.0 / 19200 << "0.5208";
    QTest::newRow("the least") << 0.0001 << 0.0001 << "0.0001";
    QTest::newRow("the most") << 1000.0 << 1000.0 << "1000";
}

void TestPlotMenu::sampleIntervalSetsTheTimes()
{
    QFETCH(double, typed);
    QFETCH(double, interval);
    QFETCH(QString, shown);

    QTemporaryDir config;
    QCoreApplication::setOrganizationName(QLatin1String(settingskeys::Organization));
    QCoreApplication::setApplicationName(QLatin1String(settingskeys::Application));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());

    DeviceWindow w;
    QVERIFY(w.form.measurementText().endsWith(utf8Text("\n采样间隔 0.08ms")));
    QVERIFY(w.connectAndStart());
    QVERIFY(w.feed(squareWave(300, 40, 50, 200)));
    w.command1->click();
    w.hScroll2->setValue(101);
    const int value = w.sweep().valueAt(101);
    QCOMPARE(w.text6->text(), cursorReadout(101, value));

    if (typed < 0) {
        QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::LineRateInterval)));
    } else {
        NumberDialog dialog(typed, true);
        QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::SampleIntervalEntry)));
        QVERIFY(dialog.shown);
        QCOMPARE(dialog.initial, 0.08);
        QCOMPARE(dialog.minimum, 0.0001);
        QCOMPARE(dialog.maximum, 1000.0);
        QCOMPARE(dialog.decimals, 4);
    }
    // Every time the window shows counts in it at once: a plot unit is half
    // a sample.
    QCOMPARE(w.text6->text(), cursorReadout(101, value, interval / 2));
    QVERIFY2(w.form.measurementText().endsWith(utf8Text("\n采样间隔 %1ms").arg(shown)),
             qPrintable(w.form.measurementText()));
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("t.csv"));
    QVERIFY(w.form.exportDataTo(csv));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = file.readAll().split('\n');
    const QList<QByteArray> row = rows.value(2).split(',');
    QCOMPARE(row.value(1), readoutTime(row.value(0).toInt(), interval / 2).toUtf8());
    QVERIFY(w.picture1->accessibleDescription().endsWith(utf8Text("采样间隔 %1ms").arg(shown)));

    // Remembered for the next window; a value out of the dialog's range is not taken.
    QCOMPARE(QSettings().value(QLatin1String(settingskeys::SampleInterval)).toDouble(), interval);
    {
        ShownForm next;
        QVERIFY(next.form.measurementText().endsWith(utf8Text("\n采样间隔 %1ms").arg(shown)));
    }
    QSettings().setValue(QLatin1String(settingskeys::SampleInterval), 5000);
    ShownForm wrong;
    QVERIFY(wrong.form.measurementText().endsWith(utf8Text("\n采样间隔 0.08ms")));
}

QTEST_MAIN(TestPlotMenu)
#include "tst_plotmenu.moc"
