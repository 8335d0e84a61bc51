#include "formfixture.h"

#include <QEventLoop>
#include <QtTest>

// Ending the program stops every event loop of the process for good, so the
// case that ends it runs last and alone in this executable.
class TestForm1Exit : public QObject
{
    Q_OBJECT

private slots:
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
