// The measurement panel on a real main window and a pseudo-terminal device:
// opening it, the complete sweeps it follows (never one under way), what it
// shows stopped and on a screen browsed, its statistics' restarts, the
// trend under the mouse, its updating while a box of the program is open,
// and the measurement log from the menus: its rows against the sweeps, a
// file refused, and a full disk (also as an ordinary user).
#include "support/actingasordinaryuser.h"
#include "devicewindow.h"
#include "sidewindowfixture.h"
#include "support/ordinaryuser.h"
#include "support/smalldisk.h"
#include "window/measurementpanel.h"
#include "window/reasons.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

#include <cerrno>
#include <unistd.h>

namespace {

QString t(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// One cell of the panel's table: column is Current, Mean, Minimum, Maximum,
// Deviation or Count.
QString cell(MeasurementPanel *panel, const char *column, Figure figure)
{
    auto *label = panel->findChild<QLabel *>(QStringLiteral("%1_%2").arg(QLatin1String(column)).arg(int(figure)));
    return label ? label->text() : QStringLiteral("(no cell)");
}

QString labelText(MeasurementPanel *panel, const char *name)
{
    auto *label = panel->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("(no label)");
}

// The window shown at the time base of option timeBase (1: 8 ms, 200
// samples a sweep), the panel opened with Ctrl+M as from the keyboard in it.
MeasurementPanel *openPanel(DeviceWindow &w, int timeBase = 1)
{
    if (!w.exposed)
        return nullptr;
    w.option(timeBase)->setChecked(true);
    return openByKey<MeasurementPanel>(w, Qt::Key_M);
}

// A row of the table for one figure: the value now, mean, least, greatest,
// deviation, count.
using Row = QStringList;

Row rowOf(MeasurementPanel *panel, Figure figure)
{
    Row row;
    for (const char *column : {"Current", "Mean", "Minimum", "Maximum", "Deviation", "Count"})
        row << cell(panel, column, figure);
    return row;
}

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

const QByteArray Header = "time,sweep,period_ms,frequency_hz,vpp_v,max_v,min_v,mean_v,rms_v,duty_percent,rise_ms,fall_ms\n";

// The rows' fields after the time, which is the clock's.
QList<QByteArrayList> rowsOf(const QByteArray &log)
{
    QList<QByteArrayList> rows;
    for (const QByteArray &line : log.split('\n').mid(1))
        if (!line.isEmpty())
            rows << line.split(',').mid(1);
    return rows;
}

} // namespace

class TestMeasurementPanel : public SideWindowTest
{
    Q_OBJECT

private slots:
    void opensOnceBesideTheMainWindow_data();
    void opensOnceBesideTheMainWindow();
    void followsCompleteSweepsOnly_data();
    void followsCompleteSweepsOnly();
    void stoppedShowsTheSweepOnScreenAndKeepsTheStatistics();
    void restartsWhenTheMeasuringChanges_data();
    void restartsWhenTheMeasuringChanges();
    void resetStartsTheCountOver();
    void trendUnderTheMouse();
    void goesOnUnderABox_data();
    void goesOnUnderABox();
    void logsEveryCompleteSweep_data();
    void logsEveryCompleteSweep();
    void refusesAFileNotALog_data();
    void refusesAFileNotALog();
    void fullDiskStopsTheLog_data();
    void fullDiskStopsTheLog();
};

void TestMeasurementPanel::opensOnceBesideTheMainWindow_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("from the plot's menu") << false;
    QTest::newRow("Ctrl+M from a line edit") << true;
}

void TestMeasurementPanel::opensOnceBesideTheMainWindow()
{
    QFETCH(bool, byKey);
    DeviceWindow w;
    QVERIFY(w.exposed);
    for (int i = 0; i < 2; ++i)
        QVERIFY(byKey ? openByKey<MeasurementPanel>(w, Qt::Key_M) : openFromMenu<MeasurementPanel>(w, caption::PanelEntry));
    MeasurementPanel *p = shownWindows<MeasurementPanel>().first();
    QCOMPARE(p->windowTitle(), t(caption::PanelTitle));
    QVERIFY(!p->isModal());
    QVERIFY(QTest::qWaitForWindowExposed(p));
    QVERIFY(!p->frameGeometry().intersects(w.form.frameGeometry()));
    QVERIFY(p->frameGeometry().adjusted(-1, -1, 1, 1).intersects(w.form.frameGeometry()));
    // Nothing measured yet: every figure says why, as the box does.
    QCOMPARE(rowOf(p, Figure::Period), (Row{"—（无采样）", "—", "—", "—", "—", "0"}));
    // The main window works on beside it, and closing it closes the panel.
    QVERIFY(w.connectAndStart());
    w.command2->click();
    w.form.close();
    QTRY_COMPARE(shownWindows<MeasurementPanel>().size(), 0);
}

void TestMeasurementPanel::followsCompleteSweepsOnly_data()
{
    QTest::addColumn<QList<QByteArray>>("blocks");
    QTest::addColumn<Row>("maximum"); // the row of the greatest value after the blocks
    QTest::addColumn<Row>("period");

    // 8ms: 200 samples fill the first sweep; the byte after is dropped and
    // 199 fill each next.
    const QByteArray first = squareWave(200, 40, 51, 204);
    const QByteArray second = levelBytes(1, 0) + squareWave(199, 20, 51, 255);
    const Row nothing{"—（无采样）", "—", "—", "—", "—", "0"};
    QTest::newRow("a sweep under way") << QList<QByteArray>{first.left(150)} << nothing << nothing;
    QTest::newRow("one byte short") << QList<QByteArray>{first.left(199)} << nothing << nothing;
    const Row oneMaximum{"4.00V", "4.00V", "4.00V", "4.00V", "—", "1"};
    const Row onePeriod{"3.20ms", "3.20ms", "3.20ms", "3.20ms", "—", "1"};
    QTest::newRow("just complete") << QList<QByteArray>{first.left(150), first.mid(150)} << oneMaximum << onePeriod;
    QTest::newRow("the next under way")
            << QList<QByteArray>{first, second.left(150)} << oneMaximum << onePeriod;
    // Two sweeps: 4 V and 5 V, periods 3.2 and 1.6 ms; the deviation is
    // √((0.5² + 0.5²) ÷ 1) = 0.707 V and 1.13 ms.
    const Row twoMaximum{"5.00V", "4.50V", "4.00V", "5.00V", "0.71V", "2"};
    const Row twoPeriod{"1.60ms", "2.40ms", "1.60ms", "3.20ms", "1.13ms", "2"};
    QTest::newRow("two complete") << QList<QByteArray>{first, second} << twoMaximum << twoPeriod;
    QTest::newRow("two complete in one block") << QList<QByteArray>{first + second} << twoMaximum << twoPeriod;
    // The third has no whole cycle: its period is missing, its level counted.
    const QByteArray third = levelBytes(1, 0) + levelBytes(199, 153);
    QTest::newRow("a third without a cycle")
            << QList<QByteArray>{first + second, third}
            << Row{"3.00V", "4.00V", "3.00V", "5.00V", "1.00V", "3"}
            << Row{"—（不足一个周期）", "2.40ms", "1.60ms", "3.20ms", "1.13ms", "2"};
}

void TestMeasurementPanel::followsCompleteSweepsOnly()
{
    QFETCH(QList<QByteArray>, blocks);
    QFETCH(Row, maximum);
    QFETCH(Row, period);

    DeviceWindow w;
    MeasurementPanel *p = openPanel(w);
    QVERIFY(p);
    QVERIFY(w.connectAndStart());
    for (const QByteArray &block : blocks)
        QVERIFY(w.feed(block));
    QCOMPARE(rowOf(p, Figure::Maximum), maximum);
    QCOMPARE(rowOf(p, Figure::Period), period);
    const bool anyComplete = maximum.last() != QLatin1String("0");
    QCOMPARE(labelText(p, "Measured"), anyComplete ? t(caption::MeasuredLastComplete) : QString());
    QCOMPARE(labelText(p, "StatisticsNote"), t(caption::StatisticsSweeps).arg(maximum.last()));
}

void TestMeasurementPanel::stoppedShowsTheSweepOnScreenAndKeepsTheStatistics()
{
    DeviceWindow w;
    MeasurementPanel *p = openPanel(w);
    QVERIFY(p);
    QVERIFY(w.connectAndStart());
    QVERIFY(w.feed(squareWave(200, 40, 51, 204) + levelBytes(1, 0) + levelBytes(199, 102)));
    QVERIFY(w.feed(levelBytes(1, 0) + levelBytes(60, 255)));
    QCOMPARE(cell(p, "Current", Figure::Maximum), QStringLiteral("2.00V"));
    // Stopped: the 60 samples on screen, counted in nothing.
    w.command1->click();
    QCOMPARE(w.receive(1), QByteArray("d"));
    QCOMPARE(rowOf(p, Figure::Maximum), (Row{"5.00V", "3.00V", "2.00V", "4.00V", "1.41V", "2"}));
    QCOMPARE(labelText(p, "Measured"), t(caption::MeasuredOnScreenIncomplete));
    // A screen browsed: the first, the square.
    QVERIFY(chooseFromContextMenu(w.picture1, t(caption::PreviousScreen)));
    QTRY_COMPARE(labelText(p, "Measured"), t(caption::MeasuredScreen).arg(2));
    QVERIFY(chooseFromContextMenu(w.picture1, t(caption::PreviousScreen)));
    QTRY_COMPARE(labelText(p, "Measured"), t(caption::MeasuredScreen).arg(1));
    QCOMPARE(rowOf(p, Figure::Period), (Row{"3.20ms", "3.20ms", "3.20ms", "3.20ms", "—", "1"}));
    QCOMPARE(cell(p, "Count", Figure::Maximum), QStringLiteral("2"));
}

void TestMeasurementPanel::restartsWhenTheMeasuringChanges_data()
{
    QTest::addColumn<QString>("change"); // how the operator changes it
    QTest::addColumn<QString>("note");   // what the panel says; empty: the statistics go on

    QTest::newRow("time base") << "option 2" << t(caption::RestartedTimeBase);
    QTest::newRow("time per sample") << "menu " + t(caption::LineRateInterval) << t(caption::RestartedSampleInterval);
    QTest::newRow("trigger edge") << "menu " + t(caption::RisingEdge) << t(caption::RestartedTrigger);
    QTest::newRow("trigger position") << "menu " + t(caption::TriggerAtCentre) << t(caption::RestartedTrigger);
    // The vertical range changes no figure.
    QTest::newRow("vertical range") << "option 6" << QString();
}

void TestMeasurementPanel::restartsWhenTheMeasuringChanges()
{
    QFETCH(QString, change);
    QFETCH(QString, note);

    DeviceWindow w;
    MeasurementPanel *p = openPanel(w);
    QVERIFY(p);
    QVERIFY(w.connectAndStart());
    QVERIFY(w.feed(squareWave(200, 40, 51, 204) + levelBytes(1, 0) + squareWave(199, 40, 51, 204)));
    QCOMPARE(cell(p, "Count", Figure::Period), QStringLiteral("2"));
    if (change.startsWith(QLatin1String("option ")))
        w.option(change.mid(7).toInt())->click();
    else
        QVERIFY(chooseFromContextMenu(w.picture1, change.mid(5)));
    if (note.isEmpty()) {
        QVERIFY(eventLoopRoundTrip());
        QCOMPARE(cell(p, "Count", Figure::Period), QStringLiteral("2"));
        QCOMPARE(labelText(p, "StatisticsNote"), t(caption::StatisticsSweeps).arg(2));
        return;
    }
    QTRY_COMPARE(cell(p, "Count", Figure::Period), QStringLiteral("0"));
    QCOMPARE(labelText(p, "StatisticsNote"), note + QLatin1Char('\n') + t(caption::StatisticsSweeps).arg(0));
    QCOMPARE(cell(p, "Mean", Figure::Period), QStringLiteral("—"));
}

void TestMeasurementPanel::resetStartsTheCountOver()
{
    DeviceWindow w;
    MeasurementPanel *p = openPanel(w);
    QVERIFY(p);
    QVERIFY(w.connectAndStart());
    QVERIFY(w.feed(squareWave(200, 40, 51, 204) + levelBytes(1, 0) + levelBytes(199, 255)));
    QCOMPARE(cell(p, "Count", Figure::Maximum), QStringLiteral("2"));
    p->findChild<QPushButton *>(QStringLiteral("ResetStatistics"))->click();
    // The value now stays; nothing is counted.
    QCOMPARE(rowOf(p, Figure::Maximum), (Row{"5.00V", "—", "—", "—", "—", "0"}));
    QCOMPARE(labelText(p, "StatisticsNote"),
             t(caption::StatisticsReset) + QLatin1Char('\n') + t(caption::StatisticsSweeps).arg(0));
    QVERIFY(w.feed(levelBytes(1, 0) + levelBytes(199, 153)));
    QCOMPARE(rowOf(p, Figure::Maximum), (Row{"3.00V", "3.00V", "3.00V", "3.00V", "—", "1"}));
}

void TestMeasurementPanel::trendUnderTheMouse()
{
    DeviceWindow w;
    MeasurementPanel *p = openPanel(w);
    QVERIFY(p);
    QVERIFY(QTest::qWaitForWindowExposed(p));
    QVERIFY(w.connectAndStart());
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(w.feed(squareWave(200, 40, 51, 204)));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    auto *trend = p->findChild<QWidget *>(QStringLiteral("Trend"));
    auto *choice = p->findChild<QComboBox *>(QStringLiteral("TrendFigure"));
    QVERIFY(trend && choice);
    QStringList choices;
    for (int i = 0; i < choice->count(); ++i)
        choices << choice->itemText(i);
    QCOMPARE(choices, (QStringList{"频率", "周期", "峰峰值", "平均值", "有效值", "最大值", "最小值", "占空比"}));
    // The newest sweep stands at the right end; the mouse there finds it.
    const QPoint rightEnd(trend->width() - 1 - QFontMetrics(QFont()).horizontalAdvance(QStringLiteral("-10")) / 2 - 6,
                          trend->height() / 2);
    QTest::mouseMove(trend, rightEnd);
    const QString shown = labelText(p, "TrendCursor");
    const QStringList parts = shown.split(QStringLiteral("，"));
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts[1], QStringLiteral("313Hz"));
    const QTime time = QTime::fromString(parts[0], QStringLiteral("HH:mm:ss.zzz"));
    QVERIFY2(time.isValid(), qPrintable(shown));
    const QTime from = QDateTime::fromMSecsSinceEpoch(before).time();
    const QTime to = QDateTime::fromMSecsSinceEpoch(after).time();
    QVERIFY2(from <= time && time <= to, qPrintable(shown));
    // Another figure: the same sweep's.
    choice->setCurrentIndex(2);
    QTest::mouseMove(trend, rightEnd - QPoint(0, 1));
    QTRY_COMPARE(labelText(p, "TrendCursor"), parts[0] + QStringLiteral("，3.00V"));
    // Far to the left, ten minutes back, the nearest point is still it.
    QTest::mouseMove(trend, QPoint(trend->width() / 3, trend->height() / 2));
    QTRY_COMPARE(labelText(p, "TrendCursor"), parts[0] + QStringLiteral("，3.00V"));
}

void TestMeasurementPanel::goesOnUnderABox_data()
{
    QTest::addColumn<QString>("entry"); // the plot menu's entry that opens it
    QTest::newRow("the measurement box") << t(caption::Measure);
    QTest::newRow("the trigger level dialog") << t(caption::TriggerLevel);
    QTest::newRow("the holdoff dialog") << t(caption::Holdoff);
    QTest::newRow("the time per sample dialog") << t(caption::SampleIntervalEntry);
    QTest::newRow("the save dialog") << t(caption::SavePicture);
}

void TestMeasurementPanel::goesOnUnderABox()
{
    QFETCH(QString, entry);
    DeviceWindow w;
    MeasurementPanel *p = openPanel(w);
    QVERIFY(p);
    QVERIFY(w.connectAndStart());
    QVERIFY(w.feed(squareWave(200, 40, 51, 204)));
    const QImage before = w.picture().copy();
    bool boxSeen = false;
    bool drawn = false;
    bool followed = false;
    whenShown([&] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box || !box->isVisible())
            return false;
        boxSeen = true;
        // Bytes while the box is up: a whole sweep at a lower level.
        w.device.writeWhileTurning(levelBytes(1, 0) + levelBytes(199, 51));
        drawn = QTest::qWaitFor([&] { return w.picture() != before && w.text2->text() == QStringLiteral(" 51"); },
                                ConditionDeadlineMs);
        followed = QTest::qWaitFor([&] { return cell(p, "Count", Figure::Maximum) == QLatin1String("2"); },
                                   ConditionDeadlineMs);
        box->close();
        return true;
    });
    QVERIFY(chooseFromContextMenu(w.picture1, entry));
    QTRY_VERIFY(boxSeen);
    QVERIFY(drawn);
    QVERIFY(followed);
    QCOMPARE(cell(p, "Current", Figure::Maximum), QStringLiteral("1.00V"));
}

void TestMeasurementPanel::logsEveryCompleteSweep_data()
{
    QTest::addColumn<bool>("fromPanel"); // the panel's menu, else the plot's
    QTest::addColumn<bool>("existing");  // a log there already, appended to
    QTest::newRow("from the plot's menu, a new file") << false << false;
    QTest::newRow("from the panel's menu, a new file") << true << false;
    QTest::newRow("appended to a log") << false << true;
}

void TestMeasurementPanel::logsEveryCompleteSweep()
{
    QFETCH(bool, fromPanel);
    QFETCH(bool, existing);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.csv"));
    const QByteArray earlier = Header + "2027-01-03T14:05:09.123+00:00,1,,,0,0,0,0,0,,,\n";
    if (existing) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }
    DeviceWindow w;
    MeasurementPanel *p = openPanel(w);
    QVERIFY(p);
    chooseInSaveDialog(path);
    QVERIFY(chooseFromContextMenu(fromPanel ? static_cast<QWidget *>(p) : w.picture1, t(caption::LogEntry)));
    QTRY_COMPARE(w.status(), t(status::LogStarted) + QDir::toNativeSeparators(path));
    QVERIFY(w.connectAndStart());
    // Three whole sweeps at 1, 2 and 3 V, then one under way, never logged.
    QVERIFY(w.feed(levelBytes(200, 51)));
    QVERIFY(w.feed(levelBytes(1, 0) + levelBytes(199, 102) + levelBytes(1, 0) + levelBytes(199, 153)));
    QVERIFY(w.feed(levelBytes(1, 0) + levelBytes(150, 204)));
    QCOMPARE(labelText(p, "LogLine"), t(caption::LoggingTo).arg(QDir::toNativeSeparators(path)).arg(3));
    // The rows do not write the status line: sampling's word is still there.
    QCOMPARE(w.status(), t(status::Started));
    QVERIFY(chooseFromContextMenu(w.picture1, t(caption::StopLogEntry)));
    QCOMPARE(w.status(), t(status::LogStopped) + QDir::toNativeSeparators(path));
    QVERIFY(!p->findChild<QLabel *>(QStringLiteral("LogLine"))->isVisible());
    const QByteArray log = fileContents(path);
    QVERIFY2(log.startsWith(existing ? earlier : Header), log.constData());
    QCOMPARE(log.count("time,"), 1);
    const QList<QByteArrayList> rows = rowsOf(existing ? Header + log.mid(earlier.size()) : log);
    QCOMPARE(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QByteArray volts = QByteArray::number(i + 1);
        // Numbered from 1 since logging started; no cycle, so no period,
        // frequency, duty cycle or edges.
        QCOMPARE(rows[i], (QByteArrayList{QByteArray::number(i + 1), "", "", "0", volts, volts, volts, volts, "", "",
                                          ""}));
    }
    // A sweep after the stop writes nothing.
    QVERIFY(w.feed(levelBytes(49, 204)));
    QCOMPARE(fileContents(path), log);
}

void TestMeasurementPanel::refusesAFileNotALog_data()
{
    QTest::addColumn<QByteArray>("contents"); // empty: a folder
    QTest::addColumn<QString>("reason");
    QTest::newRow("a file of other text") << QByteArray("name,value\nx,1\n") << t(message::LogForeignFile);
    QTest::newRow("a folder") << QByteArray() << t(message::NotRegularFile);
}

void TestMeasurementPanel::refusesAFileNotALog()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("taken.csv"));
    if (contents.isEmpty()) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken.csv")));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    DeviceWindow w;
    QVERIFY(w.exposed);
    const QString statusBefore = w.status();
    MessageBoxCloser box;
    if (contents.isEmpty()) {
        // A folder's name in the dialog opens the folder: given straight.
        QVERIFY(!w.form.logMeasurementsTo(path));
    } else {
        chooseInSaveDialog(path);
        QVERIFY(chooseFromContextMenu(w.picture1, t(caption::LogEntry)));
    }
    QTRY_COMPARE(box.seen.size(), 1);
    QCOMPARE(box.first().text, t(message::LogRefused).arg(QDir::toNativeSeparators(path), reason));
    // Left as it was; no start said.
    if (!contents.isEmpty())
        QCOMPARE(fileContents(path), contents);
    QCOMPARE(w.status(), statusBefore);
    MeasurementPanel *p = openFromMenu<MeasurementPanel>(w, caption::PanelEntry);
    QVERIFY(p);
    QVERIFY(!p->findChild<QLabel *>(QStringLiteral("LogLine"))->isVisible());
}

void TestMeasurementPanel::fullDiskStopsTheLog_data()
{
    QTest::addColumn<bool>("asUser");
    QTest::newRow("as the tests run") << false;
    if (ordinaryUserIsAnother())
        QTest::newRow("as an ordinary user") << true;
}

void TestMeasurementPanel::fullDiskStopsTheLog()
{
    QFETCH(bool, asUser);
    SmallDisk disk(64);
    if (!disk.isMounted())
        QSKIP(qPrintable(QStringLiteral("no tmpfs to fill: ") + disk.errorText()));
    const QString path = disk.filePath(QStringLiteral("log.csv"));
    DeviceWindow w;
    // 1ms: 25 samples a sweep, many sweeps in little time.
    MeasurementPanel *p = openPanel(w, 14);
    QVERIFY(p);
    QVERIFY(w.connectAndStart());
    // The log's file made and written by that user.
    std::optional<ActingAsOrdinaryUser> user;
    if (asUser) {
        user.emplace();
        QVERIFY(user->isActing());
    }
    chooseInSaveDialog(path);
    QVERIFY(chooseFromContextMenu(p, t(caption::LogEntry)));
    QTRY_COMPARE(w.status(), t(status::LogStarted) + QDir::toNativeSeparators(path));
    // Room for a few rows only.
    QVERIFY(disk.fill(4096));
    MessageBoxCloser box([&w] { return w.status(); });
    for (int i = 0; i < 400 && box.seen.isEmpty(); ++i)
        QVERIFY(w.feed(levelBytes(1, 0) + squareWave(24, 8, 51, 204)));
    QTRY_COMPARE(box.seen.size(), 1);
    user.reset();
    QCOMPARE(box.first().text,
             t(message::LogFailed).arg(QDir::toNativeSeparators(path), systemReason(ENOSPC)));
    // The status line said so with the box up.
    QCOMPARE(box.first().statusAtShow, t(status::LogStopped) + QDir::toNativeSeparators(path));
    // What was written stays: the header and whole rows.
    const QByteArray log = fileContents(path);
    QVERIFY(log.startsWith(Header));
    QVERIFY(log.endsWith('\n'));
    const QList<QByteArrayList> rows = rowsOf(log);
    QVERIFY(rows.size() > 0);
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(rows[i].first(), QByteArray::number(i + 1));
    QVERIFY(!p->findChild<QLabel *>(QStringLiteral("LogLine"))->isVisible());
    // The panel goes on; the file stays as it was.
    QVERIFY(w.feed(levelBytes(1, 0) + squareWave(24, 8, 51, 204)));
    QCOMPARE(fileContents(path), log);
}

QTEST_MAIN(TestMeasurementPanel)
#include "tst_measurementpanel.moc"
