#include "devicewindow.h"
#include "formfixture.h"

#include "history/recorder.h"
#include "support/smalldisk.h"

#include <QEventLoop>
#include <QtTest>

#include <memory>

// Ending the program stops every event loop of the process for good, so the
// case that ends it runs last and alone in this executable.
class TestForm1Exit : public QObject
{
    Q_OBJECT

private slots:
    void leavingSaysWhetherTheRecordingReachedItsFile_data();
    void leavingSaysWhetherTheRecordingReachedItsFile();
    void refusedWhilePortOpen();
    void endsAfterADisconnectDuringSampling();

private:
    // Clicks Command3 from inside a running event loop; the loop's result is
    // 0 when the program was ended and 7 when it carried on.
    int clickCommand3InLoop(ShownForm &w);
};

int TestForm1Exit::clickCommand3InLoop(ShownForm &w)
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        QTest::mouseClick(w.command3, Qt::LeftButton);
        // Queued behind whatever the click left, so an ended program never
        // gets here.
        QTimer::singleShot(0, &loop, [&loop] { loop.exit(7); });
    });
    return loop.exec();
}

void TestForm1Exit::leavingSaysWhetherTheRecordingReachedItsFile_data()
{
    QTest::addColumn<int>("room"); // bytes the disk still takes, -1: plenty
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("connected"); // at the leaving, else disconnected first

    // Fed and left within the second the recording is held in memory: the
    // write on the way out is the one that meets the full disk.
    QTest::newRow("room enough") << -1 << 3000 << true;
    QTest::newRow("full disk, still connected") << 0 << 3000 << true;
    QTest::newRow("the disk fills at the last write") << 8192 << 20000 << true;
    // The disconnect's write failed; leaving still says so.
    QTest::newRow("full disk, disconnected first") << 0 << 3000 << false;
}

void TestForm1Exit::leavingSaysWhetherTheRecordingReachedItsFile()
{
    QFETCH(int, room);
    QFETCH(int, bytes);
    QFETCH(bool, connected);

    SmallDisk disk(64);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.errorText()));
    const QString path = disk.filePath(QStringLiteral("rec.bin"));
    DeviceWindow w;
    auto owned = std::make_unique<Recorder>();
    QVERIFY(owned->open(path));
    const Recorder &recorder = *owned;
    w.form.setRecorder(std::move(owned));
    if (room >= 0) {
        QVERIFY(disk.fill());
        QVERIFY(QFile::resize(disk.filePath(QStringLiteral(".filler")),
                              QFileInfo(disk.filePath(QStringLiteral(".filler"))).size() - room));
    }
    QVERIFY(w.connectAndStart());
    QByteArray given(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; ++i)
        given[i] = char(i % 251);
    // In pieces the terminal holds: the window reads on this thread.
    for (int at = 0; at < bytes; at += 2000)
        QVERIFY(w.feed(given.mid(at, 2000)));
    MessageBoxCloser boxes;
    if (!connected) {
        w.command2->click();
        QCOMPARE(w.receive(1), QByteArray("d"));
        QTRY_COMPARE(boxes.seen.size(), 1);
    }

    const bool complete = w.form.leave();
    if (connected)
        QCOMPARE(w.receive(1), QByteArray("d"));
    QVERIFY(!w.form.session().line().isOpen());
    const qint64 onDisk = QFileInfo(path).size();
    QCOMPARE(complete, room < 0);
    QCOMPARE(recorder.lostBytes(), bytes - onDisk);
    QCOMPARE(onDisk, room < 0 ? bytes : qMin(room, bytes));
    // Nothing is shown on the way out: the caller reports it.
    QCOMPARE(boxes.seen.size(), connected ? 0 : 1);
}

void TestForm1Exit::refusedWhilePortOpen()
{
    PtyPair device;
    ShownForm w;
    w.attach(device);
    MessageBoxCloser boxes;
    w.command2->click();
    QCOMPARE(receive(device, 1), QByteArray("d"));

    QCOMPARE(clickCommand3InLoop(w), 7);
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen.at(0).text, QStringLiteral("操作错！请断开串口连接！"));
    QCOMPARE(boxes.seen.at(0).title, utf8Text(caption::ApplicationTitle));
    QCOMPARE(boxes.seen.at(0).icon, QMessageBox::NoIcon);
    QCOMPARE(boxes.seen.at(0).buttonCount, 1);
    QCOMPARE(boxes.seen.at(0).standardButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(w.line().isOpen());
    QVERIFY(w.form.isVisible());
    QCOMPARE(w.command2->text(), utf8Text(caption::Disconnect));
    QCOMPARE(w.label1->text(), utf8Text(status::Connected));
    QCOMPARE(receiveRest(device), QByteArray());
}

void TestForm1Exit::endsAfterADisconnectDuringSampling()
{
    PtyPair device;
    ShownForm w;
    w.attach(device);
    MessageBoxCloser boxes;
    w.command2->click();
    w.command1->click();
    w.command2->click();
    QCOMPARE(receive(device, 3), QByteArray("dod"));
    // The disconnect ended sampling too.
    QVERIFY(!w.sampling());
    QVERIFY(!w.line().isOpen());

    QCOMPARE(clickCommand3InLoop(w), 0);
    QVERIFY(boxes.seen.isEmpty());
    QCOMPARE(receiveRest(device), QByteArray());
}

QTEST_MAIN(TestForm1Exit)
#include "tst_form1exit.moc"
