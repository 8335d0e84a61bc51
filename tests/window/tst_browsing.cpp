#include "history/screenindex.h"
#include "support/filebytes.h"
#include "support/ownsettings.h"
#include "display/cursorreadout.h"
#include "support/literalscreens.h"
#include "display/tracepainter.h"
#include "support/popups.h"
#include "window/devicewindow.h"
#include "window/measurementtext.h"
#include "app/settingskeys.h"

#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QFile>
#include <QMimeData>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cmath>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(SweepSettings::TriggerPosition)

namespace {

// A square of 90 samples with a slow ramp on it: every screen differs.
QByteArray capturedBytes(int count)
{
    // The values run from 60 to 219, so the sum fits a byte. Sample 50 is in the low half and
    // gives 60 + 50 / 7 = 67. The ramp climbs one count every 7 samples and falls back after 350,
    // out of step with the square.
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char(quint8(((i % 90) < 45 ? 170 : 60) + (i / 7) % 50)));
    return bytes;
}

struct BrowsingWindow : DeviceWindow
{
    LiteralScreens literal(const QByteArray &bytes, const std::set<int> &wanted)
    {
        return literalScreens(bytes, sweep(), wanted, bare);
    }
};

// Answers the next file dialog: notes what it offers, then opens the file
// typed into its name field as a person would, or cancels.
struct OpenDialogAnswerer
{
    struct Seen
    {
        bool shown = false;
        QStringList filters;
        QString selected;
        QString folder;
    };

    explicit OpenDialogAnswerer(const QString &choose)
    {
        auto seen = this->seen;
        whenShown([seen, choose] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return false;
            seen->filters = dialog->nameFilters();
            seen->selected = dialog->selectedNameFilter();
            seen->folder = dialog->directory().absolutePath();
            seen->shown = true;
            auto *buttons = dialog->findChild<QDialogButtonBox *>();
            QPushButton *open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
            auto *nameField = qobject_cast<QLineEdit *>(dialog->focusWidget());
            if (!choose.isEmpty() && open && nameField) {
                nameField->setText(choose);
                open->click();
            } else {
                dialog->reject();
            }
            return true;
        });
    }

    std::shared_ptr<Seen> seen = std::make_shared<Seen>();
};

} // namespace

class TestBrowsing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void browsingTheHistory_data();
    void browsingTheHistory();
    void newestBringsBackTheStoppedPicture();
    void clearingAScreenLeavesTheHeldSweep();
    void timeBaseChangeKeepsTheByte();
    void startingReturnsToLive();
    void openingARecording();
    void aLargeRecordingOpensAtOnce();
    void aScreenFarAheadIsShownOnceIndexed();
    void openFaults_data();
    void openFaults();
    void droppedFileOpens();
    void singleSweepsAreKeptWhole_data();
    void singleSweepsAreKeptWhole();
    void aNewTimePerSampleKeepsTheScreensInOrder();
    void menuHasTheActions();
    void openDialogShowsEveryFile();
    void oneScreenForEachSweep_data();
    void oneScreenForEachSweep();
    void backFromALiveSweepThatIsNotTheLastScreen_data();
    void backFromALiveSweepThatIsNotTheLastScreen();

private:
    QTemporaryDir m_config;
};

void TestBrowsing::initTestCase()
{
    // The settings of this test only (the time per sample is remembered).
    useSettingsIn(m_config.path());
    QVERIFY(m_config.isValid());
}

void TestBrowsing::cleanup()
{
    QSettings().clear();
}

void TestBrowsing::browsingTheHistory_data()
{
    // The option is the index of the time base button, and pages is how often Page Up is pressed.
    QTest::addColumn<int>("option");
    QTest::addColumn<int>("pages");
    QTest::newRow("8ms, one back") << 1 << 1;
    QTest::newRow("8ms, five back") << 1 << 5;
    QTest::newRow("1ms, twelve back") << 14 << 12;
    QTest::newRow("64ms, two back") << 16 << 2;
}

void TestBrowsing::browsingTheHistory()
{
    QFETCH(int, option);
    QFETCH(int, pages);
    BrowsingWindow w;
    QVERIFY(w.exposed);
    w.option(option)->setChecked(true);
    const QByteArray bytes = capturedBytes(12000);
    QVERIFY(w.capture(bytes));
    const QImage stopped = w.picture().copy();
    const int count = w.literal(bytes, {}).count();
    const int shown = count - 1 - pages;
    const LiteralScreens literal = w.literal(bytes, {shown, shown + 1});

    for (int i = 0; i < pages; ++i)
        w.key(Qt::Key_PageUp);
    QVERIFY(w.form.session().isBrowsing());
    QVERIFY(w.picture() != stopped);
    // Every pixel as the per-byte procedure drew that sweep, and the sweep
    // the cursor, measurements and exports read is the one it left.
    QVERIFY(w.picture() == literal.pictures.at(shown));
    QVERIFY(sameState(literal.states.at(shown), w.sweep()));
    const QRegularExpressionMatch status = screenStatus(w.status());
    QVERIFY2(status.hasMatch(), qPrintable(w.status()));
    QCOMPARE(status.captured(1).toInt(), shown + 1);
    QCOMPARE(status.captured(2).toInt(), count);
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(status.captured(3)).hasMatch());

    // The cursor reads that screen.
    const int v = w.sweep().xSpan() / 2 + 1;
    w.hScroll2->setValue(v);
    QCOMPARE(w.text6->text(), cursorReadout(v, literal.states.at(shown).samples[std::size_t(v)], 0.04));
    w.hScroll2->setValue(0);
    // The measurements are that screen's, and say which it is.
    const QStringList box = w.form.measurementText().split(QLatin1Char('\n'));
    QCOMPARE(box.value(box.size() - 2), utf8Text("测量：第 %1 屏").arg(shown + 1));
    const Measurements m = measure(w.sweep().trace().data(), w.sweep().writtenPositions());
    QCOMPARE(box.mid(0, box.size() - 2).join(QLatin1Char('\n')), measurementBoxText(m, 0.04));

    // The next one, and no further back than the first.
    w.key(Qt::Key_PageDown);
    QVERIFY(w.picture() == literal.pictures.at(shown + 1));
    QCOMPARE(screenStatus(w.status()).captured(1).toInt(), shown + 2);
    for (int i = 0; i < count + 2; ++i)
        w.key(Qt::Key_PageUp);
    QCOMPARE(screenStatus(w.status()).captured(1).toInt(), 1);
    QVERIFY(w.picture() == w.literal(bytes, {0}).pictures.at(0));
}

void TestBrowsing::newestBringsBackTheStoppedPicture()
{
    BrowsingWindow w;
    QVERIFY(w.exposed);
    const QByteArray bytes = capturedBytes(5000);
    QVERIFY(w.capture(bytes));
    // Until the first 上一屏 nothing changes.
    const QImage stopped = w.picture().copy();
    const Sweep stoppedSweep = w.sweep();
    w.key(Qt::Key_PageDown);
    QVERIFY(!w.form.session().isBrowsing());
    QVERIFY(w.picture() == stopped);
    QCOMPARE(w.status(), utf8Text(status::Stopped));

    w.key(Qt::Key_PageUp);
    w.key(Qt::Key_PageUp);
    QVERIFY(w.picture() != stopped);
    // The cursor moved on a browsed screen redraws that screen; the next
    // one shown keeps the cursor where it is.
    const QImage browsedAtZero = w.picture().copy();
    w.hScroll2->setValue(60);
    QVERIFY(w.picture() != browsedAtZero);
    w.key(Qt::Key_PageUp);
    PlotSurface redrawn(w.bare);
    redrawn.setSpans(w.sweep().xSpan(), w.sweep().ySpan());
    tracepainter::paintCursor(redrawn, 60, w.sweep().trace().data(), w.sweep().redrawFrom(), w.sweep().redrawTo());
    QVERIFY(w.picture() == redrawn.image());
    QSignalSpy changed(&w.form.session(), &CaptureSession::screenChanged);
    w.key(Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!w.form.session().isBrowsing());
    QVERIFY(w.picture() == stopped);
    QVERIFY(w.sweep() == stoppedSweep);
    QCOMPARE(w.status(), utf8Text(status::Stopped));
}

// 信息清除 while a trigger's screen is looked back at lets that screen go: a
// cursor move or the screen drawn again for a setting chosen again draws
// none of it, nothing of it is read. The trigger's sweep held live stays:
// 最新 brings back the stopped picture, which the cursor redraws and the
// measurements read.
void TestBrowsing::clearingAScreenLeavesTheHeldSweep()
{
    BrowsingWindow w;
    QVERIFY(w.exposed);
    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::RisingEdge)));
    // Three sweeps of 200 samples from rising edges, the last held on the
    // flat line after them.
    const QByteArray bytes = levelBytes(10, 51) + squareWave(600, 40, 51, 204) + levelBytes(200, 51);
    QVERIFY(w.capture(bytes));
    const LiteralScreens literal = w.literal(bytes, {1, 2});
    QCOMPARE(literal.count(), 3);
    const LiteralState &live = literal.states.at(2);
    QVERIFY(live.held);
    QVERIFY(sameState(live, w.sweep()));
    const QImage stopped = w.picture().copy();

    w.key(Qt::Key_PageUp);
    QCOMPARE(w.form.session().shownScreen(), 1);
    QVERIFY(literal.states.at(1).held);
    QVERIFY(w.picture() == literal.pictures.at(1));
    w.command4->click();
    QVERIFY(w.picture() == w.bare);
    w.hScroll2->setValue(60);
    PlotSurface cursorOnly(w.bare);
    cursorOnly.setSpans(400, 250);
    tracepainter::paintCursor(cursorOnly, 60, live.samples.data(), 0, -1);
    QVERIFY(w.picture() == cursorOnly.image());
    QVERIFY(w.form.session().measured().writtenPositions().isEmpty());
    // Drawn again for the trigger chosen again, with the cursor at 0 (which
    // draws no cursor over it), it is bare.
    w.hScroll2->setValue(0);
    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::RisingEdge)));
    QVERIFY(w.form.session().isBrowsing());
    QVERIFY(w.picture() == w.bare);

    w.key(Qt::Key_End, Qt::ControlModifier);
    QVERIFY(!w.form.session().isBrowsing());
    QVERIFY(w.picture() == stopped);
    QVERIFY(sameState(live, w.sweep()));
    w.hScroll2->setValue(100);
    PlotSurface redrawn(w.bare);
    redrawn.setSpans(400, 250);
    const TraceRange drawn = literalRedrawn(live);
    QVERIFY(!drawn.isEmpty());
    tracepainter::paintCursor(redrawn, 100, live.samples.data(), drawn.first, drawn.last);
    QVERIFY(w.picture() == redrawn.image());
}

void TestBrowsing::timeBaseChangeKeepsTheByte()
{
    BrowsingWindow w;
    QVERIFY(w.exposed);
    const QByteArray bytes = capturedBytes(12000);
    QVERIFY(w.capture(bytes));
    for (int i = 0; i < 6; ++i)
        w.key(Qt::Key_PageUp);
    // Under 8ms (400 units) the screen's first byte.
    const LiteralScreens under8 = w.literal(bytes, {});
    const int shown = screenStatus(w.status()).captured(1).toInt() - 1;
    const qint64 firstByte = under8.begins[std::size_t(shown)] + 1;

    w.option(15)->setChecked(true); // 32ms, 1600 units
    const LiteralScreens under32 = w.literal(bytes, {});
    // upper_bound finds the first screen that begins after the byte, and the one before it holds
    // the byte. With begins 0, 800 and 1600, byte 1001 gives index 2, less one is screen 1.
    const int holding = int(std::upper_bound(under32.begins.begin(), under32.begins.end(), firstByte)
                            - under32.begins.begin()) - 1;
    QCOMPARE(screenStatus(w.status()).captured(1).toInt(), holding + 1);
    QCOMPARE(screenStatus(w.status()).captured(2).toInt(), under32.count());
    QVERIFY(w.picture() == w.literal(bytes, {holding}).pictures.at(holding));
}

void TestBrowsing::startingReturnsToLive()
{
    BrowsingWindow w;
    QVERIFY(w.exposed);
    const QByteArray first = capturedBytes(3000);
    QVERIFY(w.capture(first));
    const Sweep stoppedSweep = w.sweep();
    w.key(Qt::Key_PageUp);
    QVERIFY(w.form.session().isBrowsing());
    // Bytes that come while stopped are not kept.
    QVERIFY(w.feed(capturedBytes(100)));
    QCOMPARE(w.form.session().history().end(), qint64(first.size()));

    w.command1->click();
    QCOMPARE(w.receive(1), QByteArray("o"));
    QVERIFY(!w.form.session().isBrowsing());
    const QByteArray more = capturedBytes(700).mid(300);
    // The live sweep goes on from where it stopped.
    Sweep expected = stoppedSweep;
    expected.take(more);
    QVERIFY(w.feed(more));
    QVERIFY(w.sweep() == expected);
    QCOMPARE(w.form.session().history().end(), qint64(first.size() + more.size()));
}

void TestBrowsing::openingARecording()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("bench run.raw"));
    const QByteArray bytes = capturedBytes(9000);
    QVERIFY(writeFile(path, bytes));
    BrowsingWindow w;
    QVERIFY(w.exposed);
    QVERIFY(w.form.openRecording(path));
    QCOMPARE(w.form.windowTitle(), QStringLiteral("300 — bench run.raw"));
    const LiteralScreens literal = w.literal(bytes, {0, 1});
    QVERIFY(w.picture() == literal.pictures.at(0));
    QVERIFY(sameState(literal.states.at(0), w.sweep()));
    QCOMPARE(w.status(), QStringLiteral("第 1 屏，共 %1 屏，0.000 s").arg(literal.count()));
    w.key(Qt::Key_PageDown);
    QVERIFY(w.picture() == literal.pictures.at(1));
    // The second screen's first byte is 201 bytes in, at 0.08 ms a sample.
    QCOMPARE(w.status(), QStringLiteral("第 2 屏，共 %1 屏，0.016 s").arg(literal.count()));
    // 最新 is the recording's last screen.
    w.key(Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(screenStatus(w.status()).captured(1).toInt(), literal.count());

    // Connecting closes it without a question.
    w.command2->click();
    QCOMPARE(w.receive(1), QByteArray("d"));
    QCOMPARE(w.form.windowTitle(), QStringLiteral("300"));
    QVERIFY(!w.form.session().openedRecording());
    QCOMPARE(w.status(), utf8Text(status::Connected));
}

void TestBrowsing::aLargeRecordingOpensAtOnce()
{
    // 9000 bytes of signal, then a hole to 1 GB (no disk taken): more than
    // any machine indexes in one slice of the event loop.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("long.raw"));
    const QByteArray bytes = capturedBytes(9000);
    QVERIFY(writeFile(path, bytes));
    QVERIFY(QFile::resize(path, qint64(1) << 30));
    BrowsingWindow w;
    QVERIFY(w.exposed);
    QSignalSpy counted(&w.form.session(), &CaptureSession::screensCounted);
    QVERIFY(w.form.openRecording(path));

    // The first screen at once, its count so far.
    const LiteralScreens literal = w.literal(bytes, {0, 1});
    QVERIFY(w.picture() == literal.pictures.at(0));
    static const QRegularExpression soFar(QStringLiteral("^第 1 屏，共 ≥(\\d+) 屏，0.000 s$"));
    const QRegularExpressionMatch first = soFar.match(w.status());
    QVERIFY2(first.hasMatch(), qPrintable(w.status()));
    QVERIFY(!w.form.session().screensAllCounted());
    // The count grows between events, the window going on meanwhile.
    QVERIFY(counted.wait(10000));
    QTRY_VERIFY(soFar.match(w.status()).captured(1).toLongLong() > first.captured(1).toLongLong());
    w.key(Qt::Key_PageDown);
    QVERIFY(w.picture() == literal.pictures.at(1));
    // 最新 is the last screen found so far.
    w.key(Qt::Key_End, Qt::ControlModifier);
    static const QRegularExpression last(QStringLiteral("^第 (\\d+) 屏，共 ≥(\\d+) 屏，"));
    const QRegularExpressionMatch newest = last.match(w.status());
    QVERIFY2(newest.hasMatch(), qPrintable(w.status()));
    QVERIFY(newest.captured(1).toLongLong() > 2);
    QVERIFY(newest.captured(1).toLongLong() <= newest.captured(2).toLongLong());

    // Connecting closes it in the middle of its indexing.
    w.command2->click();
    QCOMPARE(w.receive(1), QByteArray("d"));
    QVERIFY(!w.form.session().openedRecording());
    QCOMPARE(w.status(), utf8Text(status::Connected));
}

void TestBrowsing::aScreenFarAheadIsShownOnceIndexed()
{
    // 9000 bytes of signal, then a hole to 256 MB: its screens are counted
    // over many slices of the event loop.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("long.raw"));
    QVERIFY(writeFile(path, capturedBytes(9000)));
    QVERIFY(QFile::resize(path, qint64(256) << 20));
    BrowsingWindow w;
    QVERIFY(w.exposed);
    QVERIFY(w.form.openRecording(path));
    CaptureSession &session = w.form.session();
    QVERIFY(!session.screensAllCounted());

    // A byte far ahead: not swept to there and then, but once the index
    // between events reaches it. 200 bytes a screen free running at 8ms.
    const qint64 far = (qint64(200) << 20) + 100;
    QSignalSpy changed(&session, &CaptureSession::screenChanged);
    session.showScreenHolding(far);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(session.shownScreen(), 0);
    QVERIFY(changed.wait(120000));
    QVERIFY(session.shownFirstByte() <= far);
    QVERIFY(far - session.shownFirstByte() < 200);
    QCOMPARE(session.shownScreen(), int(far / 200));

    // Another screen asked for before it comes takes its place.
    QVERIFY(w.form.openRecording(path));
    session.showScreenHolding(far);
    w.key(Qt::Key_PageDown);
    QCOMPARE(session.shownScreen(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(session.screensAllCounted(), 120000);
    QCOMPARE(session.shownScreen(), 1);
}

void TestBrowsing::openFaults_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing" << utf8Text(message::RecordingNotFound);
    QTest::newRow("empty") << "empty" << utf8Text(message::RecordingEmpty);
    QTest::newRow("folder") << "folder" << utf8Text(message::NotRegularFile);
    QTest::newRow("fifo") << "fifo" << utf8Text(message::NotRegularFile);
    QTest::newRow("no read permission") << "unreadable" << utf8Text(message::RecordingNoPermission);
}

void TestBrowsing::openFaults()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(kind + QStringLiteral(".raw"));
    if (kind == QLatin1String("empty"))
        QVERIFY(writeFile(path, {}));
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(path));
    if (kind == QLatin1String("fifo"))
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0666) == 0);
    if (kind == QLatin1String("unreadable")) {
        QVERIFY(writeFile(path, capturedBytes(500)));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0200) == 0);
        if (::geteuid() == 0)
            QSKIP("root reads any file; the ordinary user's run checks this");
    }
    BrowsingWindow w;
    QVERIFY(w.exposed);
    const QByteArray bytes = capturedBytes(3000);
    QVERIFY(w.capture(bytes));
    w.key(Qt::Key_PageUp);
    const QImage before = w.picture().copy();
    const QString statusBefore = w.status();
    MessageBoxCloser boxes;
    QVERIFY(!w.form.openRecording(path));
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.first().text, QStringLiteral("无法打开记录！\n%1: %2").arg(path, reason));
    // The screen shown before stays.
    QVERIFY(w.picture() == before);
    QCOMPARE(w.status(), statusBefore);
    QCOMPARE(w.form.windowTitle(), QStringLiteral("300"));
    QVERIFY(w.form.session().isBrowsing());
}

void TestBrowsing::droppedFileOpens()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("dropped.raw"));
    const QByteArray bytes = capturedBytes(2000);
    QVERIFY(writeFile(path, bytes));
    BrowsingWindow w;
    QVERIFY(w.exposed);
    // The drag events only point to this data, so it has to outlive both of them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = w.picture1->geometry().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once, so the acceptance can be read on the next line.
    QApplication::sendEvent(&w.form, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w.form, &drop);
    // Polled, which allows the file to be opened after the drop event has been handled.
    QTRY_COMPARE(w.form.windowTitle(), QStringLiteral("300 — dropped.raw"));
    QVERIFY(w.picture() == w.literal(bytes, {0}).pictures.at(0));
}

void TestBrowsing::singleSweepsAreKeptWhole_data()
{
    QTest::addColumn<SweepSettings::TriggerPosition>("position");
    QTest::addColumn<int>("stored"); // bytes from the crossing on
    QTest::newRow("crossing at the left") << SweepSettings::TriggerPosition::Left << 25;
    // At 24 of 50, with the 12 bytes before it.
    QTest::newRow("crossing at the centre") << SweepSettings::TriggerPosition::Centre << 13;
}

void TestBrowsing::singleSweepsAreKeptWhole()
{
    // Two single sweeps at 1ms (25 bytes each), each waiting for its rising
    // edge in the block that fills it: the history keeps what each took,
    // the wait and the sweep, and not what came after it was held. Looked
    // back at, the first is the sweep the per-byte procedure holds, with
    // the bytes it stored before its crossing.
    QFETCH(SweepSettings::TriggerPosition, position);
    QFETCH(int, stored);
    BrowsingWindow w;
    QVERIFY(w.exposed);
    w.option(14)->setChecked(true);
    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::RisingEdge)));
    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::SingleSweep)));
    // The trigger position straight to the session.
    w.form.session().setTriggerPosition(position);
    const QByteArray block = levelBytes(30, 100) + levelBytes(40, 200);
    QVERIFY(w.connectAndStart());
    QVERIFY(w.feed(block));
    QCOMPARE(w.receive(1), QByteArray("d"));
    w.command1->click();
    QCOMPARE(w.receive(1), QByteArray("o"));
    QVERIFY(w.feed(block));
    QCOMPARE(w.receive(1), QByteArray("d"));
    QVERIFY(!w.sampling());

    const QByteArray kept = block.left(30 + stored) + block.left(30 + stored);
    const LiteralScreens literal = w.literal(kept, {0});
    QCOMPARE(literal.count(), 2);
    w.key(Qt::Key_PageUp);
    QVERIFY(w.form.session().isBrowsing());
    QCOMPARE(w.form.session().screenCount(), 2);
    QCOMPARE(w.form.session().shownFirstByte(), literal.firstStored[0]);
    QCOMPARE(literal.firstStored[0], qint64(30 - w.sweep().triggerPoint() / 2));
    QVERIFY(sameState(literal.states.at(0), w.sweep()));
    QVERIFY(w.sweep().isHeld());
    QVERIFY(w.picture() == literal.pictures.at(0));
}

void TestBrowsing::aNewTimePerSampleKeepsTheScreensInOrder()
{
    // Under auto, with no edge to find, every sweep starts after auto's
    // wait, whose length in bytes follows the time per sample: 1250 bytes
    // at 0.08 ms, 200 (a sweep's worth) at the line rate.
    BrowsingWindow w;
    QVERIFY(w.exposed);
    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::AutoTrigger)));
    const QByteArray bytes = levelBytes(20000, 200);
    QVERIFY(w.capture(bytes));
    w.key(Qt::Key_PageUp);
    w.key(Qt::Key_PageUp);
    const qint64 first = w.form.session().shownFirstByte();

    // The screen shown is the one that holds the same byte, found as the
    // per-byte procedure finds the screens under the new wait.
    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::LineRateInterval)));
    const LiteralScreens literal = w.literal(bytes, {});
    const int holding = int(std::upper_bound(literal.begins.begin(), literal.begins.end(), first)
                            - literal.begins.begin()) - 1;
    QCOMPARE(w.form.session().shownScreen(), holding);
    const QRegularExpressionMatch where = screenStatus(w.status());
    QVERIFY2(where.hasMatch(), qPrintable(w.status()));
    QCOMPARE(where.captured(1).toInt(), holding + 1);
    QCOMPARE(where.captured(2).toInt(), literal.count());
    QVERIFY(w.form.session().shownFirstByte() <= first);

    // 下一屏 shows the screen after it, 上一屏 the one before.
    w.key(Qt::Key_PageDown);
    QCOMPARE(w.form.session().shownFirstByte(), literal.firstStored[std::size_t(holding) + 1]);
    QVERIFY(w.form.session().shownFirstByte() > first);
    w.key(Qt::Key_PageUp);
    w.key(Qt::Key_PageUp);
    QCOMPARE(w.form.session().shownFirstByte(), literal.firstStored[std::size_t(holding) - 1]);
}

void TestBrowsing::menuHasTheActions()
{
    BrowsingWindow w;
    QVERIFY(w.exposed);
    const QByteArray bytes = capturedBytes(3000);
    QVERIFY(w.capture(bytes));
    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::PreviousScreen)));
    QVERIFY(w.form.session().isBrowsing());
    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::NewestScreen)));
    QVERIFY(!w.form.session().isBrowsing());
    // While sampling the screens cannot be browsed.
    w.command1->click();
    QCOMPARE(w.receive(1), QByteArray("o"));
    QVERIFY(w.feedInPieces(bytes));
    w.key(Qt::Key_PageUp);
    QVERIFY(!w.form.session().isBrowsing());
}

void TestBrowsing::openDialogShowsEveryFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("capture.bin"));
    QVERIFY(writeFile(path, capturedBytes(3000)));
    const QStringList filters{QStringLiteral("所有文件 (*)"), QStringLiteral("记录文件 (*.raw *.bin)")};
    {
        BrowsingWindow w;
        QVERIFY(w.exposed);
        OpenDialogAnswerer answer(path);
        QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::OpenRecording)));
        QTRY_VERIFY(answer.seen->shown);
        // Qt's own dialog, every file shown first, in the folder the program runs in.
        QCOMPARE(answer.seen->filters, filters);
        QCOMPARE(answer.seen->selected, filters.first());
        QCOMPARE(answer.seen->folder, QDir::current().absolutePath());
        QTRY_COMPARE(w.form.windowTitle(), QStringLiteral("300 — capture.bin"));
        QCOMPARE(QSettings().value(QLatin1String(settingskeys::RecordingFolder)).toString(),
                 QDir(dir.path()).absolutePath());
    }
    {
        // Another run opens where the last recording came from.
        BrowsingWindow w;
        QVERIFY(w.exposed);
        OpenDialogAnswerer answer{QString()};
        QTest::keyClick(w.form.windowHandle(), Qt::Key_O, Qt::ControlModifier);
        QTRY_VERIFY(answer.seen->shown);
        QCOMPARE(answer.seen->folder, QDir(dir.path()).absolutePath());
        QCOMPARE(answer.seen->selected, filters.first());
        QVERIFY(!w.form.session().openedRecording());
    }
    {
        // A folder that has gone is not offered.
        QVERIFY(dir.remove());
        BrowsingWindow w;
        QVERIFY(w.exposed);
        OpenDialogAnswerer answer{QString()};
        QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::OpenRecording)));
        QTRY_VERIFY(answer.seen->shown);
        QCOMPARE(answer.seen->folder, QDir::current().absolutePath());
    }
}

void TestBrowsing::oneScreenForEachSweep_data()
{
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<int>("option");
    QTest::addColumn<SweepSettings::TriggerPosition>("position");
    QTest::addColumn<QList<int>>("glitches"); // where the bytes of 250 stand
    using Position = SweepSettings::TriggerPosition;
    QTest::newRow("recording, one glitch, 8ms") << true << 1 << Position::Left << QList<int>{3000};
    QTest::newRow("recording, one glitch, 1ms, centre") << true << 14 << Position::Centre << QList<int>{3000};
    QTest::newRow("recording, one glitch, 64ms, quarter") << true << 16 << Position::Quarter << QList<int>{3000};
    QTest::newRow("recording, one glitch near the end") << true << 1 << Position::Centre << QList<int>{5990};
    QTest::newRow("recording, two glitches, 16ms") << true << 2 << Position::Quarter << QList<int>{1000, 4000};
    QTest::newRow("history, one glitch, 8ms") << false << 1 << Position::Left << QList<int>{3000};
    QTest::newRow("history, one glitch, 64ms, centre") << false << 16 << Position::Centre << QList<int>{3000};
    QTest::newRow("history, two glitches, 4ms") << false << 3 << Position::Quarter << QList<int>{1000, 4000};
}

void TestBrowsing::oneScreenForEachSweep()
{
    // The simulator's sine (4.51 V at its peak) with a glitch or two to 250
    // (4.90 V), under a rising trigger at 4.8 V: each glitch is one sweep,
    // and each sweep is one screen, which holds it.
    QFETCH(bool, recorded);
    QFETCH(int, option);
    QFETCH(SweepSettings::TriggerPosition, position);
    QFETCH(QList<int>, glitches);
    QByteArray bytes;
    for (int i = 0; i < 6000; ++i)
        bytes.append(char(quint8(std::lround(127.5 + 102 * std::sin(2 * M_PI * i / 50.0)))));
    for (int at : glitches)
        bytes[at] = char(250);
    BrowsingWindow w;
    QVERIFY(w.exposed);
    w.option(option)->setChecked(true);
    QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::RisingEdge)));
    w.form.session().setTriggerLevel(4.8, 0.08);
    w.form.session().setTriggerPosition(position);
    QTemporaryDir dir;
    if (recorded) {
        const QString path = dir.filePath(QStringLiteral("glitch.raw"));
        QVERIFY(writeFile(path, bytes));
        QVERIFY(w.form.openRecording(path));
    } else {
        QVERIFY(w.capture(bytes));
    }
    const int count = int(glitches.size());
    QCOMPARE(w.form.session().screenCount(), count);
    QCOMPARE(w.literal(bytes, {}).count(), count);
    // The live screen is the history's last; the recording starts at its first.
    if (!recorded) {
        QVERIFY(w.sweep().isHeld());
        for (int i = 0; i < count - 1; ++i)
            w.key(Qt::Key_PageUp);
        if (count == 1) {
            w.key(Qt::Key_PageUp);
            QVERIFY(!w.form.session().isBrowsing());
            QCOMPARE(w.status(), utf8Text(status::Stopped));
        }
    }
    for (int number = 0; number < count; ++number) {
        if (number > 0)
            w.key(Qt::Key_PageDown);
        const Sweep &shown = w.sweep();
        // The glitch at the trigger point, with what came before it.
        QCOMPARE(shown.valueAt(shown.triggerPoint()), 250);
        QVERIFY(w.picture() != w.bare);
        if (w.form.session().isBrowsing()) {
            QCOMPARE(w.status(), QStringLiteral("第 %1 屏，共 %2 屏，%3").arg(number + 1).arg(count)
                                         .arg(screenStatus(w.status()).captured(3)));
            QCOMPARE(w.form.session().shownFirstByte(), qint64(glitches[number] - shown.triggerPoint() / 2));
        }
    }
    // No screen past the last.
    if (w.form.session().isBrowsing()) {
        const int last = w.form.session().shownScreen();
        w.key(Qt::Key_PageDown);
        QCOMPARE(w.form.session().shownScreen(), last);
    }
}

void TestBrowsing::backFromALiveSweepThatIsNotTheLastScreen_data()
{
    QTest::addColumn<QString>("after"); // what came after the glitch's capture
    QTest::newRow("the trigger chosen after the stop") << "trigger";
    QTest::newRow("a new connect, nothing found") << "connect";
    QTest::newRow("nothing: the live sweep is the last screen") << "";
}

void TestBrowsing::backFromALiveSweepThatIsNotTheLastScreen()
{
    // The sine with one glitch; a rising edge at 4.8 V finds one sweep. When
    // the live sweep is another, PageUp shows that screen, not the one before.
    QFETCH(QString, after);
    QByteArray bytes;
    for (int i = 0; i < 6000; ++i)
        bytes.append(char(quint8(std::lround(127.5 + 102 * std::sin(2 * M_PI * i / 50.0)))));
    QByteArray glitched = bytes;
    glitched[3000] = char(250);
    BrowsingWindow w;
    QVERIFY(w.exposed);
    if (after != QLatin1String("trigger")) {
        QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::RisingEdge)));
        w.form.session().setTriggerLevel(4.8, 0.08);
    }
    QVERIFY(w.capture(glitched));
    if (after == QLatin1String("trigger")) {
        QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::RisingEdge)));
        w.form.session().setTriggerLevel(4.8, 0.08);
    } else if (after == QLatin1String("connect")) {
        w.command2->click();
        QCOMPARE(w.receive(1), QByteArray("d"));
        QVERIFY(w.capture(bytes.left(3000)));
        QVERIFY(!w.sweep().isHeld());
    }
    QCOMPARE(w.form.session().screenCount(), 1);
    w.key(Qt::Key_PageUp);
    if (after.isEmpty()) {
        // There is none before it.
        QVERIFY(!w.form.session().isBrowsing());
        QVERIFY(w.sweep().isHeld());
        return;
    }
    QVERIFY(w.form.session().isBrowsing());
    QVERIFY2(w.status().startsWith(QStringLiteral("第 1 屏，共 1 屏，")), qPrintable(w.status()));
    QCOMPARE(w.sweep().valueAt(w.sweep().triggerPoint()), 250);
    QCOMPARE(w.form.session().shownFirstByte(), qint64(3000));
    QVERIFY(w.picture() == w.literal(glitched + (after == QLatin1String("connect") ? bytes.left(3000) : QByteArray()), {0}).pictures.at(0));
    // None before it; 最新 brings the live picture back.
    w.key(Qt::Key_PageUp);
    QCOMPARE(w.form.session().shownScreen(), 0);
    w.key(Qt::Key_End, Qt::ControlModifier);
    QVERIFY(!w.form.session().isBrowsing());
}

QTEST_MAIN(TestBrowsing)
#include "tst_browsing.moc"
