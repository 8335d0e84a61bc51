// The plot menu at the window: which positions of the sweep the measurements
// take; the trigger's level, position, holdoff and forced start, and what of
// them the next run starts with; the trigger point's tick.
#include "devicewindow.h"
#include "support/ownsettings.h"

#include "common/fullscale.h"
#include "display/cursorreadout.h"
#include "support/imagetools.h"
#include "app/settingskeys.h"

#include <QAction>
#include <QActionGroup>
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
    // Each half numbers its own placeholders from %1, so a line added to one half leaves the
    // other's numbers alone. The several-string form of arg fills all markers in one pass, so the
    // percent sign of a duty cycle such as 50.0% is never taken for a marker.
    QString text = utf8Text("最大值 %1V\n最小值 %2V\n峰峰值 %3V\n平均值 %4V\n周期 %5\n频率 %6\n")
                           .arg(QLatin1String(maximum), QLatin1String(minimum), QLatin1String(peakToPeak),
                                QLatin1String(mean), utf8Text(period), utf8Text(frequency))
            + utf8Text("占空比 %1\n上升时间 %2\n下降时间 %3\n有效值 %4V")
                      .arg(utf8Text(dutyCycle), utf8Text(rise), utf8Text(fall), QLatin1String(rms));
    // Zero stands for no whole cycle, and then the line is left out altogether rather than written
    // as zero cycles.
    if (cycles > 0)
        text += utf8Text("\n%1 个周期").arg(cycles);
    // The time per sample the times are counted in, the design's unless set.
    return text + utf8Text("\n采样间隔 0.08ms");
}

// The box's text with the line that says which sweep it measured, just
// before the time per sample.
QString measuredAs(const QString &box, const char *measured)
{
    // The last line break stands right before the time per sample, so that line has to stay the
    // last one of every box text passed in.
    const qsizetype last = box.lastIndexOf(QLatin1Char('\n'));
    // The same line break is used twice: left(last + 1) ends with it and mid(last) starts with it.
    // "a\nb" measured as M becomes "a\nM\nb".
    return box.left(last + 1) + utf8Text(measured) + box.mid(last);
}

// The box of a sweep that has stored nothing yet.
QString noSamplesText()
{
    // Built as a list and joined, so that no line break follows the last line. measuredAs relies
    // on this when it looks for the place before the time per sample.
    QStringList lines;
    for (const char *label : {"最大值", "最小值", "峰峰值", "平均值", "周期", "频率", "占空比", "上升时间", "下降时间", "有效值"})
        lines << utf8Text(label) + utf8Text(" —（无采样）");
    // The time per sample is known without any samples, so it is a real value here while the ten
    // measurements are dashes.
    lines << utf8Text("采样间隔 0.08ms");
    return lines.join(QLatin1Char('\n'));
}

// The text of the open context menu's item that starts with item, read when
// the menu is up; the menu is then closed without choosing anything.
QString menuItemText(QWidget *widget, const QString &item)
{
    QString text;
    // Handed over before the menu is opened, since the text is returned straight after
    // openContextMenu. The callback answers false while no menu is up and true once it has read
    // and closed one.
    whenShown([&text, item] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        // An item that is not in the menu leaves the text empty, which a comparison with the
        // expected wording then reports.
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
    // The constructor does no more than lay the callback ready, so the object must be made before
    // the menu entry is chosen. The callback writes through this: the object has to stay where it
    // is until the dialog has closed. A negative band means that the band's field is left as it
    // came up.
    LevelDialog(double volts, bool accept, double bandVolts = -1)
    {
        whenShown([this, volts, accept, bandVolts] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return false;
            // Both fields are looked up by object name, and a dialog lacking either is not
            // touched, so another dialog that happens to be modal is neither filled in nor closed.
            auto *level = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("triggerLevel"));
            auto *band = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("hysteresis"));
            if (!level || !band)
                return false;
            // Set once the right dialog has been found. Tests check it first, because without a
            // dialog the numbers below keep their -1 and say nothing about the window.
            shown = true;
            title = dialog->windowTitle();
            // A label is matched to its field through its buddy, not by its place in the layout,
            // so the check also covers that the label belongs to the field it names.
            for (const QLabel *label : dialog->findChildren<QLabel *>())
                labels[label->buddy()] = label->text();
            levelLabel = labels.value(level);
            bandLabel = labels.value(band);
            // The values are read before anything is entered, so initial and initialBand are what
            // the dialog opened with, not what the test typed.
            initial = level->value();
            minimum = level->minimum();
            maximum = level->maximum();
            decimals = level->decimals();
            initialBand = band->value();
            bandMinimum = band->minimum();
            bandMaximum = band->maximum();
            bandDecimals = band->decimals();
            // A spin box rounds to its decimals and keeps the value within its range, so what is
            // accepted can differ from the number given here.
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
    // The -1 defaults below lie outside the ranges the tests expect, so a field that was never
    // read cannot pass for a real one.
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
    // Like LevelDialog, this is made before the menu entry is chosen and must outlive the dialog,
    // as the callback fills it through this.
    NumberDialog(double value, bool accept)
    {
        whenShown([this, value, accept] {
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return false;
            // As in LevelDialog, the fields are read before the value is set, so they describe the
            // dialog as it opened.
            shown = true;
            label = dialog->labelText();
            initial = dialog->doubleValue();
            minimum = dialog->doubleMinimum();
            maximum = dialog->doubleMaximum();
            decimals = dialog->doubleDecimals();
            step = dialog->doubleStep();
            // The input dialog limits the value to its own range: 1500 entered where the maximum
            // is 1000 is accepted as 1000.
            dialog->setDoubleValue(value);
            if (accept)
                dialog->accept();
            else
                dialog->reject();
            return true;
        });
    }
    bool shown = false;
    QString label;
    double initial = -1;
    double minimum = -1;
    double maximum = -1;
    int decimals = -1;
    double step = -1;
};

// The state of the open context menu's item that starts with item, read
// when the menu is up; the menu is then closed without choosing anything.
struct MenuItem
{
    // Unlike the two dialog helpers, this one opens the menu itself, so the object is complete
    // once constructed and can be used as a temporary in a single check.
    MenuItem(QWidget *widget, const QString &item)
    {
        whenShown([this, item] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return false;
            // The action's state is copied into plain members while the menu is open, so the
            // checks afterwards do not depend on the menu or its actions still existing.
            if (QAction *action = menuAction(menu, item)) {
                found = true;
                text = action->text();
                checkable = action->isCheckable();
                checked = action->isChecked();
                enabled = action->isEnabled();
                // An action without a group counts as not exclusive. The group is tested first
                // because the pointer may be null.
                exclusive = action->actionGroup() && action->actionGroup()->isExclusive();
            }
            menu->close();
            return true;
        });
        openContextMenu(widget);
    }
    bool found = false;
    QString text;
    bool checkable = false;
    bool checked = false;
    bool enabled = false;
    bool exclusive = false;
};

// The trigger positions' entries, in the menu's order.
const char *const PositionEntries[] = {caption::TriggerAtLeft, caption::TriggerAtQuarter, caption::TriggerAtCentre};

// Enters a level through the plot menu.
bool enterLevel(DeviceWindow &w, double volts, bool accept = true)
{
    // The dialog helper has to be ready before the entry is chosen. Its shown flag is read after
    // the choice has returned, so the result is false both when the entry could not be chosen and
    // when no level dialog came up.
    LevelDialog dialog(volts, accept);
    return chooseFromContextMenu(w.picture1, utf8Text(caption::TriggerLevel)) && dialog.shown;
}

} // namespace

// Qt Test pairs each slot with the _data slot of the same name and runs it once per row, calling
// init before every one. The rows thus share no window and no kept settings, and each can be run
// on its own.
class TestPlotMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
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
    void positionEntriesFollowTheSession_data();
    void positionEntriesFollowTheSession();
    void forceEntryOnlyWithATrigger_data();
    void forceEntryOnlyWithATrigger();
    void holdoffDialogSetsTheHoldoff_data();
    void holdoffDialogSetsTheHoldoff();
    void triggerSettingsAtStartUp_data();
    void triggerSettingsAtStartUp();
    void nextRunKeepsTheChoicesButNotTheMode();
    void triggerPointTick_data();
    void triggerPointTick();

private:
    // Takes the place of the user's own settings folder during the tests, and is deleted together
    // with the test object.
    QTemporaryDir m_config;
};

void TestPlotMenu::initTestCase()
{
    // A QSettings made without arguments finds its file through these two names. They hold for the
    // whole process, so setting them once, ahead of the first window or QSettings, is enough.
    QCoreApplication::setOrganizationName(QLatin1String(settingskeys::Organization));
    QCoreApplication::setApplicationName(QLatin1String(settingskeys::Application));
}

void TestPlotMenu::init()
{
    // A value inherited from the shell would otherwise be visible to every window built here and
    // make the outcome depend on the machine.
    qunsetenv("QUORVEL_PORT");
    // The trigger's choices are remembered: each test starts with none.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
    // The path applies to QSettings objects made after it was set, so clearing comes second. In
    // the other order this would empty whatever file was in use before.
    QSettings().clear();
}

void TestPlotMenu::measuresTheSweepOnScreenWhenStopped_data()
{
    // Whether the rising edge is chosen before the start; otherwise the window stays in free run,
    // as it starts.
    QTest::addColumn<bool>("rising");
    QTest::addColumn<QList<QByteArray>>("blocks");
    // A sample takes two units of the sweep, so 50 + 50 samples leave it at 200 and a single one
    // at 2.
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
    // With a single sample the maximum, minimum, mean and effective value are all that sample and
    // the peak to peak is zero. There is no edge and no cycle, so boxText's defaults apply.
    QTest::newRow("first sample after connecting")
            << false << QList<QByteArray>{levelBytes(1, 204)} << 2
            << measuredAs(boxText("4.00", "4.00", "0.00", "4.00", "4.00"), part);
    // The first block holds 200 samples and fills the sweep. The single 0 wraps it and moves the
    // position to 2 without being measured, as the expected minimum of 2.00 V shows. The 60
    // samples after it bring the position to 2 + 60 * 2 = 122.
    QTest::newRow("later sweep under way: not the rest of the one before")
            << false
            << QList<QByteArray>{levelBytes(1, 102) + levelBytes(199, 255), levelBytes(1, 0), levelBytes(60, 102)}
            << 122 << measuredAs(boxText("2.00", "2.00", "0.00", "2.00", "2.00"), part);
    // The plot is bare: nothing of the sweep before is on it.
    QTest::newRow("just after a wrap: nothing yet")
            << false << QList<QByteArray>{squareWave(200, 40, 51, 204), levelBytes(1, 0)} << 2
            << measuredAs(noSamplesText(), part);
    // 40 samples of 0.08 ms make the 3.20 ms, and 1 / 3.20 ms is 312.5 Hz, shown as 313Hz. The
    // mean of 1 V and 4 V in equal parts is 2.50, the effective value sqrt((1 + 16) / 2) = 2.92.
    // An edge of one sample takes 0.8 * 0.08 = 0.0640 ms between 10% and 90%. Fewer whole cycles
    // than periods are counted, as the sweep's ends cut the outer ones.
    QTest::newRow("full, not yet wrapped")
            << false << QList<QByteArray>{squareWave(200, 40, 51, 204)} << 400
            << measuredAs(boxText("4.00", "1.00", "3.00", "2.50", "2.92", "3.20ms", "313Hz", "50.0%", "0.0640ms",
                                  "0.0640ms", 3),
                          caption::MeasuredOnScreen);
    // The crossing into the first 204 starts each sweep. Before any sweep
    // is whole nothing is stored; the byte after a full one only ends it,
    // and while nothing low after it crosses again the full sweep is held on
    // screen: it is the one measured.
    QTest::newRow("waiting before the first sweep: nothing yet")
            << true << QList<QByteArray>{levelBytes(40, 51)} << 0 << measuredAs(noSamplesText(), part);
    // The position is back at 0 while the box still gives the full sweep, so the position alone
    // does not tell whether there is something to measure.
    QTest::newRow("waiting after a sweep: the one held")
            << true << QList<QByteArray>{levelBytes(10, 51) + squareWave(200, 40, 51, 204), levelBytes(30, 51)} << 0
            << measuredAs(boxText("4.00", "1.00", "3.00", "2.50", "2.92", "3.20ms", "313Hz", "50.0%", "0.0640ms",
                                  "0.0640ms", 3),
                          caption::MeasuredOnScreen);
    // In contrast to the byte that wraps a free running sweep, the byte that crosses the level is
    // itself measured: 5.00 V at position 2.
    QTest::newRow("the trigger just came: its first sample")
            << true
            << QList<QByteArray>{levelBytes(10, 51) + squareWave(200, 40, 51, 204), levelBytes(30, 51), levelBytes(1, 255)}
            << 2 << measuredAs(boxText("5.00", "5.00", "0.00", "5.00", "5.00"), part);
    // One sample of 5 V and nine of 2 V: the mean is (5 + 18) / 10 = 2.30 and the effective value
    // sqrt((25 + 36) / 10) = 2.47. The step down after the first sample gives a fall time but no
    // rise time.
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
    // The edge is chosen before the start, so the first byte fed already meets the trigger.
    if (rising)
        QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::RisingEdge)));
    QVERIFY(w.connectAndStart());
    // The blocks are fed one by one because the rows depend on where a sweep ends and what arrives
    // after it.
    for (const QByteArray &block : blocks)
        QVERIFY(w.feed(block));
    // The measurement switches to the sweep on screen once sampling has stopped, so this click has
    // to come before the text is read.
    w.command1->click();
    // The stop is seen from the device's side too: it receives the single byte d.
    QCOMPARE(w.receive(1), QByteArray("d"));
    QCOMPARE(w.form.session().shown().position(), position);
    QCOMPARE(w.form.measurementText(), text);
}

void TestPlotMenu::measuresTheLastCompleteSweepWhileSampling_data()
{
    QTest::addColumn<QList<QByteArray>>("blocks");
    QTest::addColumn<QString>("text");
    // Given apart from the blocks, so that the exported data can be compared byte for byte with
    // the sweep the text describes.
    QTest::addColumn<QByteArray>("samples"); // those of the sweep measured
    // 0 for the first sweep after the start and 2 for a later one, whose first two units belong to
    // the byte that wrapped it.
    QTest::addColumn<int>("start");          // the position of its first

    // 8ms: 200 samples fill the sweep; the byte after them clears the plot.
    const QByteArray wave = squareWave(200, 40, 51, 204);
    // The same wave and figures as in the stopped case: what changes while sampling is which sweep
    // is taken, not how it is measured.
    const QString square = boxText("4.00", "1.00", "3.00", "2.50", "2.92", "3.20ms", "313Hz", "50.0%", "0.0640ms",
                                   "0.0640ms", 3);
    QTest::newRow("none complete yet: the part on screen, said so")
            << QList<QByteArray>{levelBytes(50, 51) + levelBytes(50, 204)}
            << measuredAs(boxText("4.00", "1.00", "3.00", "2.50", "2.92", "—（不足一个周期）", "—（不足一个周期）",
                                  "—（不足一个周期）", "0.0640ms"),
                          caption::MeasuredOnScreenIncomplete)
            << levelBytes(50, 51) + levelBytes(50, 204) << 0;
    // A sweep counts as complete as soon as its last sample is in. It does not take a further byte
    // that wraps it.
    QTest::newRow("just full") << QList<QByteArray>{wave} << measuredAs(square, caption::MeasuredLastComplete) << wave
                               << 0;
    // The next sweep is a level: only the sweep before is whole.
    QTest::newRow("the next sweep under way")
            << QList<QByteArray>{wave, levelBytes(1, 0) + levelBytes(60, 102)}
            << measuredAs(square, caption::MeasuredLastComplete) << wave << 0;
    // The end of the sweep lies inside the block here, so the complete sweep has to be kept in the
    // middle of handling it, before the bytes behind it overwrite the plot.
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
    // Sets the time base for which the rows count 200 samples to a sweep. With another one the
    // blocks would end at other places in it.
    w.option(1)->setChecked(true);
    QVERIFY(w.connectAndStart());
    for (const QByteArray &block : blocks)
        QVERIFY(w.feed(block));
    // Read while sampling still runs. Stopping first would make the window measure the sweep on
    // screen instead.
    QCOMPARE(w.form.measurementText(), text);
    // The box says the same.
    MessageBoxCloser box;
    // The closer is created before the entry is chosen, so it is there when the box comes up.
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
        // The first field is the position. Received samples stand at even positions and the
        // interpolated midpoints at odd ones, so the odd rows are skipped. The fourth field is the
        // sample's value.
        if (fields.at(0).toInt() % 2 == 0)
            received << fields.at(3);
    }
    QList<QByteArray> expected;
    // Where char is signed, a sample of 204 would be written as -52; the cast keeps it in 0 to
    // 255, as the file has it.
    for (char sample : samples)
        expected << QByteArray::number(quint8(sample));
    QCOMPARE(received, expected);
    // A later sweep's first sample is at 2 and has a midpoint before it, so the file begins at 1.
    // The first sweep begins with its sample at 0, and max keeps the expected row from becoming
    // -1.
    QCOMPARE(rows.first().split(',').first().toInt(), std::max(start - 1, 0));
    // Neither the box nor the export may stop the sampling.
    QVERIFY(w.sampling());
}

void TestPlotMenu::enteringTheTriggerLevel_data()
{
    QTest::addColumn<QString>("edge");
    QTest::addColumn<double>("volts");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("menuText");
    // The row of the level's tick in the picture, -1 when none is drawn.
    QTest::addColumn<int>("mark");

    // Under the 250-unit span a level's row is (250 - level) * 316 / 250,
    // rounded; none above the span.
    const QString rising = utf8Text(caption::RisingEdge);
    const QString falling = utf8Text(caption::FallingEdge);
    // 1 V is 255 / 5 = 51 units, and (250 - 51) * 316 / 250 = 251.5 rounds to row 252.
    QTest::newRow("rising, 1 V") << rising << 1.0 << true << 51 << utf8Text("触发电平… (1.00V)") << 252;
    // 3.33 * 51 = 169.83 rounds to 170, and 80 * 316 / 250 = 101.1 gives row 101.
    QTest::newRow("falling, 3.33 V") << falling << 3.33 << true << 170 << utf8Text("触发电平… (3.33V)") << 101;
    QTest::newRow("0 V: the bottom row") << rising << 0.0 << true << 0 << utf8Text("触发电平… (0.00V)") << 316;
    // 4.9 * 51 = 249.9 rounds to 250, exactly the top of the span, so the tick is still drawn.
    QTest::newRow("4.9 V: the top row") << rising << 4.9 << true << 250 << utf8Text("触发电平… (4.90V)") << 0;
    // The level may exceed what the plot can show. It is then in force all the same and just has
    // no tick.
    QTest::newRow("5 V: above the span, no tick")
            << rising << 5.0 << true << 255 << utf8Text("触发电平… (5.00V)") << -1;
    QTest::newRow("free run: level kept, no tick")
            << utf8Text(caption::FreeRun) << 1.0 << true << 51 << utf8Text("触发电平… (1.00V)") << -1;
    // The level at the start is 2.5 V: 127.5 rounds up to 128, and 122 * 316 / 250 = 154.2 gives
    // row 154.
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
    // The edge comes first, so the tick is already there when the level changes and has to move
    // with it.
    QVERIFY(chooseFromContextMenu(w.picture1, edge));
    QVERIFY(enterLevel(w, volts, accept));
    QCOMPARE(w.form.session().shown().triggerLevel(), level);
    // The menu text is checked apart from the session's level because it shows volts, while the
    // session's sweep holds whole sample units.
    QCOMPARE(menuItemText(w.picture1, utf8Text(caption::TriggerLevel)), menuText);
    QCOMPARE(view->levelMark(), mark);
}

void TestPlotMenu::levelDialogStartsAtTheLevelInForce()
{
    DeviceWindow w;
    QVERIFY(w.exposed);
    auto *view = qobject_cast<PlotView *>(w.picture1);
    QVERIFY(view);

    // Made before the entry is chosen, and a separate object for each opening, since one helper
    // answers one dialog.
    LevelDialog first(1.0, true);
    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::TriggerLevel)));
    QVERIFY(first.shown);
    // The dialog shows the volts as they were set, not the rounded sample unit turned back: 128 /
    // 51 would come up as 2.51.
    QCOMPARE(first.initial, 2.5);
    QCOMPARE(first.minimum, 0.0);
    QCOMPARE(first.maximum, 5.0);
    QCOMPARE(first.decimals, 2);

    // Entered under free run, the level is the one an edge chosen later uses.
    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::FallingEdge)));
    QCOMPARE(w.form.session().shown().triggerLevel(), 51);
    QCOMPARE(view->levelMark(), 252);

    // 4.0 is typed and then cancelled, so the level checked at the end shows that rejecting the
    // dialog drops what was typed.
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
    // Volts times 51, rounded to the nearest unit; the default of 0.08 V is 4.08, hence 4.
    QTest::addColumn<int>("band"); // in sample units afterwards
    // What the field shows at the next opening: the volts entered, not the rounded band. For 0.2 V
    // the band is 10 units, which is about 0.196 V.
    QTest::addColumn<double>("shownNext");
    QTest::newRow("kept: 0.08 V, 4 units") << 0.08 << true << 4 << 0.08;
    QTest::newRow("none") << 0.0 << true << 0 << 0.0;
    QTest::newRow("0.2 V: 10.2 rounds down") << 0.2 << true << 10 << 0.2;
    QTest::newRow("0.25 V: 12.75 rounds up") << 0.25 << true << 13 << 0.25;
    QTest::newRow("1 V") << 1.0 << true << 51 << 1.0;
    // 1 V would make 51 units; after the cancel the band is still the 4 it started with.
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
    // Held by reference, so the checks after each dialog see the sweep as it is then and not as it
    // was at the start.
    const Sweep &sweep = w.form.session().shown();
    QCOMPARE(sweep.hysteresis(), 4);
    // Chosen before the dialog to show further down that accepting a level and a band leaves the
    // trigger's mode alone.
    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::AutoTrigger)));
    LevelDialog first(3.0, accept, bandVolts);
    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::TriggerLevel)));
    QVERIFY(first.shown);
    QCOMPARE(first.title, QStringLiteral("Quorvel"));
    // The label is compared with the constant and then with the literal wording, so a change to
    // the constant's text does not go unnoticed.
    QCOMPARE(first.levelLabel, utf8Text(caption::TriggerLevelPrompt));
    QCOMPARE(first.levelLabel, utf8Text("触发电平（0～5 V）："));
    QCOMPARE(first.bandLabel, utf8Text("迟滞（V）："));
    QCOMPARE(first.initialBand, 0.08);
    QCOMPARE(first.bandMinimum, 0.0);
    QCOMPARE(first.bandMaximum, 5.0);
    QCOMPARE(first.bandDecimals, 2);
    QCOMPARE(sweep.hysteresis(), band);
    // 3.0 V is 153 units. After a cancel the level must be unchanged along with the band, as the
    // two fields are taken together or not at all.
    QCOMPARE(sweep.triggerLevel(), accept ? 153 : 128);
    QCOMPARE(sweep.trigger(), Sweep::Trigger::Auto);

    // No band is passed and the dialog is cancelled, so this second opening reads the fields
    // without altering anything.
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
    // As the window writes it: at most four decimals and no trailing zeros.
    QTest::addColumn<QString>("shown");

    QTest::newRow("0.1 ms") << 0.1 << 0.1 << "0.1";
    // The interval is 0.52083... ms and is expected unrounded in the settings and the times; the
    // 0.5208 is how it is displayed.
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
    useSettingsIn(config.path());

    DeviceWindow w;
    QVERIFY(w.form.measurementText().endsWith(utf8Text("\n采样间隔 0.08ms")));
    QVERIFY(w.connectAndStart());
    QVERIFY(w.feed(squareWave(300, 40, 50, 200)));
    w.command1->click();
    // An odd position, so the cursor stands on a midpoint. Its time needs half a sample interval:
    // at 0.1 ms per sample it is 101 * 0.05 = 5.05 ms.
    w.hScroll2->setValue(101);
    const int value = w.sweep().valueAt(101);
    // The readout before the change uses the default interval. Comparing it first makes sure that
    // the later text differs because of the new interval.
    QCOMPARE(w.text6->text(), cursorReadout(101, value));

    // The line rate entry sets its value directly, with no dialog to wait for, so nothing is laid
    // ready for one.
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
    // Row 0 is the header, which makes this the second data row. value() gives an empty entry
    // where a row or field is missing, so a short file fails the comparison instead of stopping
    // the program.
    const QList<QByteArray> row = rows.value(2).split(',');
    // The expected time is worked out from the row's own position, so the check does not depend on
    // where the exported sweep begins.
    QCOMPARE(row.value(1), readoutTime(row.value(0).toInt(), interval / 2).toUtf8());
    QVERIFY(w.picture1->accessibleDescription().endsWith(utf8Text("采样间隔 %1ms").arg(shown)));

    // Remembered for the next window; a value out of the dialog's range is not taken.
    QCOMPARE(QSettings().value(QLatin1String(settingskeys::SampleInterval)).toDouble(), interval);
    {
        // The inner block closes this window before the kept value is overwritten below.
        ShownForm next;
        QVERIFY(next.form.measurementText().endsWith(utf8Text("\n采样间隔 %1ms").arg(shown)));
    }
    // 5000 is above the maximum of 1000. A kept value out of range is replaced by the default 0.08
    // and not cut to the nearest limit, which differs from what typing it in the dialog does.
    QSettings().setValue(QLatin1String(settingskeys::SampleInterval), 5000);
    ShownForm wrong;
    QVERIFY(wrong.form.measurementText().endsWith(utf8Text("\n采样间隔 0.08ms")));
}

void TestPlotMenu::positionEntriesFollowTheSession_data()
{
    QTest::addColumn<QStringList>("chosen"); // entries of 触发位置, in order; none: the start-up one
    QTest::addColumn<int>("position");       // SweepSettings::TriggerPosition afterwards

    QTest::newRow("the left edge at start") << QStringList{} << int(SweepSettings::TriggerPosition::Left);
    QTest::newRow("a quarter") << QStringList{utf8Text(caption::TriggerAtQuarter)}
                               << int(SweepSettings::TriggerPosition::Quarter);
    QTest::newRow("the centre") << QStringList{utf8Text(caption::TriggerAtCentre)}
                                << int(SweepSettings::TriggerPosition::Centre);
    // Going back to the starting position shows that Left can be chosen again and is not merely
    // the state before any choice.
    QTest::newRow("the centre, then the left edge again")
            << QStringList{utf8Text(caption::TriggerAtCentre), utf8Text(caption::TriggerAtLeft)}
            << int(SweepSettings::TriggerPosition::Left);
}

// 触发位置's entries are exclusive, the one in force checked, whoever set it.
void TestPlotMenu::positionEntriesFollowTheSession()
{
    QFETCH(QStringList, chosen);
    QFETCH(int, position);

    DeviceWindow w;
    QVERIFY(w.exposed);
    for (const QString &entry : chosen)
        QVERIFY(chooseFromContextMenu(w.picture1, entry));
    CaptureSession &session = w.form.session();
    // The choice has to reach both the session's settings and the live sweep that works with them;
    // the two are checked separately.
    QCOMPARE(int(session.settings().position), position);
    QCOMPARE(int(session.live().triggerPosition()), position);
    // The index in force is compared with the loop's index, so the table of entries must keep the
    // order of the enum's values: left 0, quarter 1, centre 2.
    const auto checkEntries = [&w](int inForce) {
        for (int i = 0; i < 3; ++i) {
            const MenuItem item(w.picture1, utf8Text(PositionEntries[i]));
            QVERIFY(item.found);
            QVERIFY(item.checkable);
            QVERIFY(item.exclusive);
            QCOMPARE(item.checked, i == inForce);
        }
    };
    checkEntries(position);
    // A failed check inside the lambda returns from the lambda alone. Without this test the
    // function would go on and report follow-up failures.
    if (QTest::currentTestFailed())
        return;
    // Set by the session itself, the menu shows it at its next opening.
    const int other = (position + 1) % 3;
    // Adding one modulo three gives a position other than the present one in each case: 0 to 1, 1
    // to 2, 2 to 0. The change thus has to show in the menu.
    session.setTriggerPosition(SweepSettings::TriggerPosition(other));
    checkEntries(other);
}

void TestPlotMenu::forceEntryOnlyWithATrigger_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("free run") << utf8Text(caption::FreeRun) << false;
    QTest::newRow("rising edge") << utf8Text(caption::RisingEdge) << true;
    QTest::newRow("falling edge") << utf8Text(caption::FallingEdge) << true;
    QTest::newRow("auto") << utf8Text(caption::AutoTrigger) << true;
}

// 强制触发 asks the session to start the next sweep, while free running
// there is nothing to force.
void TestPlotMenu::forceEntryOnlyWithATrigger()
{
    QFETCH(QString, trigger);
    QFETCH(bool, enabled);

    DeviceWindow w;
    QVERIFY(w.exposed);
    QVERIFY(chooseFromContextMenu(w.picture1, trigger));
    const MenuItem item(w.picture1, utf8Text(caption::ForceTrigger));
    QVERIFY(item.found);
    QCOMPARE(item.text, utf8Text(caption::ForceTrigger));
    // Forcing is a single request, not a state that stays on, so the entry carries no check mark.
    QVERIFY(!item.checkable);
    QCOMPARE(item.enabled, enabled);
    QVERIFY(!w.form.session().live().isForced());
    // Choosing the entry is expected to succeed in the free run row too, although it is greyed
    // there. The line after it tells the two apart: a disabled entry leaves the sweep unforced.
    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::ForceTrigger)));
    QCOMPARE(w.form.session().live().isForced(), enabled);
}

void TestPlotMenu::holdoffDialogSetsTheHoldoff_data()
{
    QTest::addColumn<double>("typed");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<double>("ms");  // the session's afterwards
    // Rounded up, so the holdoff lasts at least the time asked for.
    QTest::addColumn<int>("bytes");  // ⌈ms ÷ 0.08 ms⌉
    QTest::addColumn<QString>("menuText");

    QTest::newRow("one sample") << 0.08 << true << 0.08 << 1 << utf8Text("触发释抑… (0.08ms)");
    // 0.09 / 0.08 = 1.125, so a second byte is needed.
    QTest::newRow("a little more: two") << 0.09 << true << 0.09 << 2 << utf8Text("触发释抑… (0.09ms)");
    // Less than one sample still holds off for one byte; zero bytes are reserved for no holdoff.
    QTest::newRow("the least step") << 0.01 << true << 0.01 << 1 << utf8Text("触发释抑… (0.01ms)");
    // 2.5 / 0.08 = 31.25, rounded up to 32. The menu text drops trailing zeros, giving 2.5ms and
    // not 2.50ms.
    QTest::newRow("2.5 ms") << 2.5 << true << 2.5 << 32 << utf8Text("触发释抑… (2.5ms)");
    QTest::newRow("the most") << 1000.0 << true << 1000.0 << 12500 << utf8Text("触发释抑… (1000ms)");
    // The dialog limits the entry before it is accepted, so the session gets 1000 ms, or 12500
    // bytes, and never sees the 1500.
    QTest::newRow("past the most: the most") << 1500.0 << true << 1000.0 << 12500 << utf8Text("触发释抑… (1000ms)");
    QTest::newRow("none") << 0.0 << true << 0.0 << 0 << utf8Text("触发释抑… (0ms)");
    QTest::newRow("cancelled: nothing changes") << 5.0 << false << 0.0 << 0 << utf8Text("触发释抑… (0ms)");
}

void TestPlotMenu::holdoffDialogSetsTheHoldoff()
{
    QFETCH(double, typed);
    QFETCH(bool, accept);
    QFETCH(double, ms);
    QFETCH(int, bytes);
    QFETCH(QString, menuText);

    DeviceWindow w;
    QVERIFY(w.exposed);
    QCOMPARE(menuItemText(w.picture1, utf8Text(caption::Holdoff)), utf8Text("触发释抑… (0ms)"));
    NumberDialog dialog(typed, accept);
    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::Holdoff)));
    QVERIFY(dialog.shown);
    QCOMPARE(dialog.label, utf8Text("触发释抑（0～1000 ms）："));
    QCOMPARE(dialog.initial, 0.0);
    QCOMPARE(dialog.minimum, 0.0);
    QCOMPARE(dialog.maximum, 1000.0);
    QCOMPARE(dialog.decimals, 2);
    QCOMPARE(dialog.step, 0.01);

    const CaptureSession &session = w.form.session();
    // QCOMPARE allows doubles a tiny relative difference, so values such as 0.09 need not match to
    // the last bit.
    QCOMPARE(session.holdoffMs(), ms);
    QCOMPARE(session.settings().holdoff, bytes);
    QCOMPARE(session.live().holdoff(), bytes);
    QCOMPARE(menuItemText(w.picture1, utf8Text(caption::Holdoff)), menuText);
    // Kept for the next run once chosen.
    const QVariant kept = QSettings().value(QLatin1String(settingskeys::Holdoff));
    // init has emptied the settings, so a valid value can come from this dialog alone. An accepted
    // 0 is written like any other number; a cancel writes nothing.
    QCOMPARE(kept.isValid(), accept);
    if (accept)
        QCOMPARE(kept.toDouble(), ms);

    // The dialog opens at the holdoff in force.
    NumberDialog again(0, false);
    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::Holdoff)));
    QVERIFY(again.shown);
    // The dialog gives back the milliseconds entered, not the whole bytes: 0.09 ms stays 0.09,
    // although its two bytes last 0.16 ms.
    QCOMPARE(again.initial, ms);
}

void TestPlotMenu::triggerSettingsAtStartUp_data()
{
    // As the settings file holds them (a null string: nothing kept).
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("band");
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("holdoff");
    QTest::addColumn<QString>("interval");
    // What the session starts with.
    QTest::addColumn<double>("volts");
    QTest::addColumn<double>("bandVolts");
    QTest::addColumn<int>("startPosition");
    QTest::addColumn<double>("ms");
    QTest::addColumn<int>("bytes");

    const int left = int(SweepSettings::TriggerPosition::Left);
    const QString none;
    QTest::newRow("nothing kept") << none << none << none << none << none << 2.5 << 0.08 << left << 0.0 << 0;
    // 12.5 / 0.08 = 156.25, rounded up to 157 bytes. The position is kept as the enum's number, 2
    // for the centre.
    QTest::newRow("kept") << "1.5"
                          << "0.2"
                          << "2"
                          << "12.5" << none << 1.5 << 0.2 << int(SweepSettings::TriggerPosition::Centre) << 12.5
                          << 157;
    // Zero is a valid choice and must not be mistaken for nothing kept, which would bring back 2.5
    // V and 0.08 V.
    QTest::newRow("the least") << "0"
                               << "0"
                               << "0"
                               << "0" << none << 0.0 << 0.0 << left << 0.0 << 0;
    QTest::newRow("the most") << "5"
                              << "5"
                              << "2"
                              << "1000" << none << 5.0 << 5.0 << int(SweepSettings::TriggerPosition::Centre)
                              << 1000.0 << 12500;
    // The holdoff is kept in milliseconds and counted in the kept interval: 1.2 / 0.5 = 2.4 makes
    // 3 bytes, where the default 0.08 would make 15. The interval therefore has to count whichever
    // of the two is applied first.
    QTest::newRow("a quarter, the holdoff at another time per sample")
            << none << none << "1"
            << "1.2"
            << "0.5" << 2.5 << 0.08 << int(SweepSettings::TriggerPosition::Quarter) << 1.2 << 3;
    // Values just outside the range fall back to the defaults instead of being cut to the limit.
    QTest::newRow("just past the most") << "5.01"
                                        << "5.01"
                                        << "3"
                                        << "1000.01" << none << 2.5 << 0.08 << left << 0.0 << 0;
    QTest::newRow("below the least") << "-0.01"
                                     << "-0.01"
                                     << "-1"
                                     << "-0.01" << none << 2.5 << 0.08 << left << 0.0 << 0;
    QTest::newRow("not numbers") << "high"
                                 << ""
                                 << "centre"
                                 << "1 ms" << none << 2.5 << 0.08 << left << 0.0 << 0;
    // Qt's number parsing accepts nan and inf as doubles, so a successful conversion is not enough
    // to take a value. The position must be a whole number, which 1.5 is not.
    QTest::newRow("not finite") << "nan"
                                << "inf"
                                << "1.5"
                                << "nan" << none << 2.5 << 0.08 << left << 0.0 << 0;
    // Each is taken or not on its own.
    QTest::newRow("a good level, a band out of range") << "3"
                                                       << "6"
                                                       << "9"
                                                       << "20" << none << 3.0 << 0.08 << left << 20.0 << 250;
}

// What the window gives the session at start-up of what an earlier run
// kept: each value the window takes, else the session's own.
void TestPlotMenu::triggerSettingsAtStartUp()
{
    QFETCH(QString, level);
    QFETCH(QString, band);
    QFETCH(QString, position);
    QFETCH(QString, holdoff);
    QFETCH(QString, interval);
    QFETCH(double, volts);
    QFETCH(double, bandVolts);
    QFETCH(int, startPosition);
    QFETCH(double, ms);
    QFETCH(int, bytes);

    {
        // The inner block destroys this object, which writes out what it holds, before the window
        // that reads the settings is created.
        QSettings settings;
        const auto keep = [&settings](const char *key, const QString &value) {
            // A null string leaves the key absent, which is a different case from a key holding an
            // unusable value.
            if (!value.isNull())
                settings.setValue(QLatin1String(key), value);
        };
        keep(settingskeys::TriggerLevel, level);
        keep(settingskeys::TriggerBand, band);
        keep(settingskeys::TriggerPosition, position);
        keep(settingskeys::Holdoff, holdoff);
        keep(settingskeys::SampleInterval, interval);
    }

    ShownForm w;
    const CaptureSession &session = w.form.session();
    QCOMPARE(session.triggerVolts(), volts);
    QCOMPARE(session.bandVolts(), bandVolts);
    // The expected unit comes from the shared conversion, so the check is that the volts and the
    // unit agree with each other, whatever the row.
    QCOMPARE(session.settings().level, fullscale::sampleFromVolts(volts));
    QCOMPARE(session.settings().band, fullscale::sampleFromVolts(bandVolts));
    QCOMPARE(int(session.settings().position), startPosition);
    QCOMPARE(session.holdoffMs(), ms);
    QCOMPARE(session.settings().holdoff, bytes);
    // The live sweep must have the kept settings right after start-up, without a run having been
    // started or an entry chosen.
    QCOMPARE(session.live().settings(), session.settings());
    // Every run starts free running.
    QCOMPARE(session.settings().trigger, Sweep::Trigger::Free);
}

// What is chosen in the menu is what the next window starts with, but for
// the trigger's mode.
void TestPlotMenu::nextRunKeepsTheChoicesButNotTheMode()
{
    {
        // The inner block closes the first window before the second is made, as between two runs
        // of the program.
        DeviceWindow w;
        QVERIFY(w.exposed);
        // A mode other than free run, so that its return to free run in the next window can be
        // seen.
        QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::FallingEdge)));
        QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::TriggerAtCentre)));
        LevelDialog level(3.5, true, 0.3);
        QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::TriggerLevel)));
        QVERIFY(level.shown);
        NumberDialog holdoff(40, true);
        QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::Holdoff)));
        QVERIFY(holdoff.shown);
    }
    DeviceWindow next;
    QVERIFY(next.exposed);
    const CaptureSession &session = next.form.session();
    QCOMPARE(session.settings().trigger, Sweep::Trigger::Free);
    QCOMPARE(session.settings().position, SweepSettings::TriggerPosition::Centre);
    QCOMPARE(session.triggerVolts(), 3.5);
    QCOMPARE(session.bandVolts(), 0.3);
    QCOMPARE(session.holdoffMs(), 40.0);
    // 40 / 0.08 = 500: the bytes are worked out anew from the milliseconds kept.
    QCOMPARE(session.settings().holdoff, 500);
    // The menu says so.
    QVERIFY(MenuItem(next.picture1, utf8Text(caption::FreeRun)).checked);
    QVERIFY(!MenuItem(next.picture1, utf8Text(caption::FallingEdge)).checked);
    // The centre is checked in the menu although free running uses no trigger point; the position
    // is remembered independently of the mode.
    QVERIFY(MenuItem(next.picture1, utf8Text(caption::TriggerAtCentre)).checked);
    QCOMPARE(menuItemText(next.picture1, utf8Text(caption::TriggerLevel)), utf8Text("触发电平… (3.50V)"));
    QCOMPARE(menuItemText(next.picture1, utf8Text(caption::Holdoff)), utf8Text("触发释抑… (40ms)"));
    // Free running, with no tick for the trigger point.
    QCOMPARE(qobject_cast<PlotView *>(next.picture1)->triggerMark(), -1);
}

void TestPlotMenu::triggerPointTick_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("position");
    // Chosen after the trigger and the position, so the tick has to be placed anew when the time
    // base changes.
    QTest::addColumn<int>("option"); // the time base, chosen last
    QTest::addColumn<int>("mark");   // the tick's column, -1: none

    // The column of the trigger point under the span: 396 pixels to it.
    const QString centre = utf8Text(caption::TriggerAtCentre);
    const QString quarter = utf8Text(caption::TriggerAtQuarter);
    QTest::newRow("free run: none") << utf8Text(caption::FreeRun) << centre << 1 << -1;
    QTest::newRow("the left edge: none") << utf8Text(caption::RisingEdge) << utf8Text(caption::TriggerAtLeft) << 1
                                         << -1;
    // Half of the 396 pixels is 198, and a quarter in the next row is 99.
    QTest::newRow("rising, centre, 8ms") << utf8Text(caption::RisingEdge) << centre << 1 << 198;
    QTest::newRow("falling, quarter, 8ms") << utf8Text(caption::FallingEdge) << quarter << 1 << 99;
    // The span is 50 units here. Its middle, 25, is taken down to the even position 24, where a
    // sample lies, and 24 * 396 / 50 = 190.1 gives column 190. The quarter, 12.5, becomes 12 and
    // column 95 in the same way.
    QTest::newRow("auto, centre, 1ms: 24 of 50") << utf8Text(caption::AutoTrigger) << centre << 14 << 190;
    QTest::newRow("rising, quarter, 1ms: 12 of 50") << utf8Text(caption::RisingEdge) << quarter << 14 << 95;
    QTest::newRow("rising, quarter, 4ms") << utf8Text(caption::RisingEdge) << quarter << 3 << 99;
    QTest::newRow("rising, centre, 64ms") << utf8Text(caption::RisingEdge) << centre << 16 << 198;
}

// A yellow tick down from the top edge at the trigger point, over the
// picture and not in it; the saved picture has it as the view shows it.
void TestPlotMenu::triggerPointTick()
{
    QFETCH(QString, trigger);
    QFETCH(QString, position);
    QFETCH(int, option);
    QFETCH(int, mark);

    DeviceWindow w;
    QVERIFY(w.exposed);
    auto *view = qobject_cast<PlotView *>(w.picture1);
    QVERIFY(chooseFromContextMenu(w.picture1, trigger));
    QVERIFY(chooseFromContextMenu(w.picture1, position));
    w.option(option)->click();
    // Checked before connecting: the tick follows from the settings and needs no data.
    QCOMPARE(view->triggerMark(), mark);
    QVERIFY(w.connectAndStart());
    QVERIFY(w.feed(squareWave(300, 30, 40, 220)));
    // Not in the stored picture.
    QCOMPARE(countPixels(w.picture(), qRgb(255, 255, 0)), 0);

    // The ticks are drawn by hand on a copy of the stored picture, so the comparison covers each
    // pixel: a tick too long, misplaced or in another colour fails, and so does any other
    // difference.
    QImage expected = w.picture().copy();
    // With an edge or auto the level's tick is on the view as well, at the right edge. In free run
    // its row is -1 and nothing is drawn.
    if (view->levelMark() >= 0) {
        for (int x = expected.width() - PlotView::LevelMarkLength; x < expected.width(); ++x)
            expected.setPixel(x, view->levelMark(), qRgb(255, 255, 0));
    }
    // The mark is tested in the loop's condition, so a mark of -1 draws nothing and setPixel never
    // gets a column outside the image.
    for (int y = 0; mark >= 0 && y < PlotView::TriggerMarkLength; ++y)
        expected.setPixel(mark, y, qRgb(255, 255, 0));
    // contentsRect leaves out the widget's frame, which the stored picture does not have. The
    // conversion is needed because two QImages of different formats are unequal even when their
    // pixels match. No data are fed after the copy was taken, so both show the same sweep.
    const QImage shown = view->grab(view->contentsRect()).toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plot.png"));
    QVERIFY(w.form.savePictureTo(path));
    // PNG is lossless, so the file can be held to the same exact picture as the view.
    QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB32), expected);
}

// Supplies main with the application object that the windows need. The moc file is included after
// it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestPlotMenu)
#include "tst_plotmenu.moc"
