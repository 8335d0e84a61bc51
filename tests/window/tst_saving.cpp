// What was seen, kept: the picture as PNG and the stored trace as CSV,
// written whole or not at all.
#include "devicewindow.h"

#include "display/cursorreadout.h"
#include "display/plotview.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray ramp(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char(quint8((i * 7) % 256)));
    return bytes;
}

} // namespace

class TestSaving : public QObject
{
    Q_OBJECT

private slots:
    void init() { qunsetenv("QUORVEL_PORT"); }
    void pictureIsThePlotPixelForPixel_data();
    void pictureIsThePlotPixelForPixel();
    void dataRowsAreTheReadout_data();
    void dataRowsAreTheReadout();
    void failureLeavesNothingBehind_data();
    void failureLeavesNothingBehind();
    void copyPutsThePictureOnTheClipboard();
};

void TestSaving::pictureIsThePlotPixelForPixel_data()
{
    QTest::addColumn<bool>("cursor");
    QTest::addColumn<bool>("edge"); // a rising edge chosen: the level tick is shown
    QTest::newRow("live trace") << false << false;
    QTest::newRow("after a cursor redraw") << true << false;
    QTest::newRow("with the trigger's level tick") << false << true;
}

void TestSaving::pictureIsThePlotPixelForPixel()
{
    QFETCH(bool, cursor);
    QFETCH(bool, edge);
    DeviceWindow w;
    if (edge)
        QVERIFY(chooseFromContextMenu(w.picture1, QString::fromUtf8(caption::RisingEdge)));
    QVERIFY(w.connectAndStart());
    QVERIFY(w.feed(ramp(300)));
    if (cursor) {
        w.command1->click();
        w.hScroll2->setValue(37);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plot.png"));
    QVERIFY(w.form.savePictureTo(path));
    const QImage saved(path);
    QCOMPARE(saved.size(), QSize(397, 317));
    // Exactly the inside of the view as it paints itself.
    QVERIFY(!w.picture1->hasFocus());
    const QImage shown = w.picture1->grab(w.picture1->contentsRect()).toImage();
    QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), shown.convertToFormat(QImage::Format_RGB32));
    const int tick = qobject_cast<PlotView *>(w.picture1)->levelMark();
    QCOMPARE(tick >= 0, edge);
    if (edge)
        QCOMPARE(saved.pixel(saved.width() - 1, tick) & 0xFFFFFF, 0xFFFF00u);
}

void TestSaving::dataRowsAreTheReadout_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("span");
    QTest::newRow("1ms") << QStringLiteral("Option14") << 50;
    QTest::newRow("4ms") << QStringLiteral("Option3") << 200;
    QTest::newRow("8ms") << QStringLiteral("Option1") << 400;
    QTest::newRow("16ms") << QStringLiteral("Option2") << 800;
    QTest::newRow("32ms") << QStringLiteral("Option15") << 1600;
    QTest::newRow("64ms") << QStringLiteral("Option16") << 3200;
}

void TestSaving::dataRowsAreTheReadout()
{
    QFETCH(QString, option);
    QFETCH(int, span);
    DeviceWindow w;
    w.form.findChild<QRadioButton *>(option)->click();
    QVERIFY(w.connectAndStart());
    // A sweep and a half: the trace holds a wrap.
    QVERIFY(w.feed(ramp(span / 2 * 3 / 2 + 3)));
    w.command1->click();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trace.csv"));
    QVERIFY(w.form.exportDataTo(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray csv = file.readAll();
    QVERIFY(!csv.contains('\r'));
    const QList<QByteArray> lines = csv.split('\n');
    QCOMPARE(lines.size(), span + 3); // header, rows 0..span, and the end after the last LF
    QCOMPARE(lines.first(), QByteArray("position,time_ms,volts,value"));
    QCOMPARE(lines.last(), QByteArray());
    const Sweep &sweep = w.form.internals().sweep;
    for (int p = 0; p <= span; ++p) {
        const QList<QByteArray> fields = lines[p + 1].split(',');
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields[0].toInt(), p);
        // Exactly the numbers the readout shows at that position.
        w.hScroll2->setValue(p);
        const QString readout = w.text6->text();
        QCOMPARE(QString::fromUtf8(fields[1] + "ms," + fields[2] + "V"), readout);
        QCOMPARE(fields[3].toInt(), sweep.valueAt(p));
    }
}

void TestSaving::failureLeavesNothingBehind_data()
{
    QTest::addColumn<bool>("picture");
    QTest::newRow("picture") << true;
    QTest::newRow("data") << false;
}

void TestSaving::failureLeavesNothingBehind()
{
    QFETCH(bool, picture);
    DeviceWindow w;
    QTemporaryDir dir;
    // A folder that cannot be made: its parent is a file (root ignores
    // permissions, a file in the way stops everyone).
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = dir.filePath(QStringLiteral("blocker/out.file"));
    BoxReader box;
    QVERIFY(picture ? !w.form.savePictureTo(path) : !w.form.exportDataTo(path));
    QTRY_VERIFY(!box.text.isEmpty());
    QCOMPARE(box.title, QStringLiteral("Quorvel"));
    QVERIFY2(box.text.contains(path), qPrintable(box.text));
    QVERIFY2(box.text.contains(QStringLiteral("Not a directory"), Qt::CaseInsensitive)
                     || box.text.contains(QStringLiteral("directory"), Qt::CaseInsensitive),
             qPrintable(box.text));
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"blocker"});
    QCOMPARE(QFileInfo(blocker).size(), 0);

    // A file already there is kept whole when the new one cannot be written.
    const QString readOnlyDir = dir.filePath(QStringLiteral("kept"));
    QVERIFY(QDir().mkdir(readOnlyDir));
    const QString existing = readOnlyDir + QStringLiteral("/existing");
    QFile old(existing);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    // A directory of that name in the way of the temporary file's rename.
    const QString target = readOnlyDir + QStringLiteral("/sub");
    QVERIFY(QDir().mkdir(target));
    BoxReader second;
    QVERIFY(picture ? !w.form.savePictureTo(target) : !w.form.exportDataTo(target));
    QTRY_VERIFY(!second.text.isEmpty());
    QCOMPARE(QDir(readOnlyDir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             (QStringList{"existing", "sub"}));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old contents"));
}

void TestSaving::copyPutsThePictureOnTheClipboard()
{
    DeviceWindow w;
    QVERIFY(w.connectAndStart());
    QVERIFY(w.feed(ramp(120)));
    QVERIFY(chooseFromContextMenu(w.picture1, QString::fromUtf8(caption::FallingEdge)));
    QVERIFY(chooseFromContextMenu(w.picture1, QString::fromUtf8(caption::CopyPicture)));
    QVERIFY(!w.picture1->hasFocus());
    QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
             w.picture1->grab(w.picture1->contentsRect()).toImage().convertToFormat(QImage::Format_RGB32));
}

QTEST_MAIN(TestSaving)
#include "tst_saving.moc"
