/*
 * Tests going to a time and searching for signal events in a device window, over recordings and
 * over captured history. FindingWindow opens a recording or captures through its base, answers the
 * modal dialogs that the shortcuts open and waits for the search to end, so a test reads as key
 * presses followed by checks. Expected offsets follow from a synthetic sine with a few bytes
 * changed by hand, and checkLandedOn() ties such an offset to the cursor, the readout and the
 * status text. Settings are directed to a temporary directory once at the start and cleared after
 * each test function.
 */
#include "history/screenindex.h"
#include "display/cursorreadout.h"
#include "support/filebytes.h"
#include "support/popups.h"
#include "support/waits.h"
#include "window/devicewindow.h"
#include "window/finddialog.h"
#include "window/overviewwindow.h"
#include "support/ownsettings.h"

#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFile>
#include <QInputDialog>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

Q_DECLARE_METATYPE(SweepSettings::TriggerPosition)
Q_DECLARE_METATYPE(EventCondition::Kind)
Q_DECLARE_METATYPE(std::vector<qint64>)

namespace {

using Kind = EventCondition::Kind;
using Position = SweepSettings::TriggerPosition;

// A sine of 96 bytes between 38 and 218: no byte above 4.5 V or below 0.5 V.
QByteArray sine(int count)
{
    // One period is 96 bytes, starting at 128 and rising: i = 24 gives the peak of 218 and i = 72
    // the trough of 38. Tests that plant events rely on these bounds. At 51 steps to the volt, 4.5
    // V is 229.5 and 0.5 V is 25.5.
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char(quint8(std::lround(128 + 90 * std::sin(2 * M_PI * i / 96.0)))));
    return bytes;
}

// A device window with a directory of its own for recordings, and with helpers that press a
// shortcut, fill in the dialog it opens and wait for the outcome. The bool helpers return false on
// a failure instead of asserting, so the caller has to wrap them in QVERIFY to stop its own test.
struct FindingWindow : DeviceWindow
{
    FindingWindow() { QVERIFY(dir.isValid()); }

    bool open(const QByteArray &bytes)
    {
        const QString path = dir.filePath(QStringLiteral("run.raw"));
        return writeFile(path, bytes) && form.openRecording(path);
    }
    // Ctrl+G, the time typed into its box.
    bool goToTime(const QString &time)
    {
        // The callback is armed before the key because answered is read as soon as key() returns:
        // the dialog has to be opened, filled in and closed within the key press. Capturing locals
        // by reference rests on the same thing.
        bool answered = false;
        whenShown([&] {
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return false;
            // The label and the proposed text are read before setTextValue() replaces the latter,
            // so a test can check what the box offered for the screen shown at that moment.
            prompt = dialog->labelText();
            offered = dialog->textValue();
            dialog->setTextValue(time);
            dialog->accept();
            answered = true;
            return true;
        });
        key(Qt::Key_G, Qt::ControlModifier);
        // The window has the keyboard again before the next key.
        return answered && QTest::qWaitFor([this] { return QApplication::activeWindow() == &form; }, ConditionDeadlineMs);
    }
    // Ctrl+Shift+F, the condition chosen in its dialog, then the search's end.
    bool find(Kind kind, double volts, int width = 5, bool pulseBelow = false)
    {
        // Works as goToTime() does, but the wait is for the search. If the dialog never came up,
        // the result is false without any waiting.
        bool answered = false;
        whenShown([&] {
            auto *dialog = qobject_cast<FindDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return false;
            // The enumerator's number is used as the row of the box, so the order of the
            // conditions in the dialog has to follow EventCondition::Kind.
            dialog->findChild<QComboBox *>(QStringLiteral("condition"))->setCurrentIndex(int(kind));
            dialog->findChild<QDoubleSpinBox *>(QStringLiteral("level"))->setValue(volts);
            dialog->findChild<QSpinBox *>(QStringLiteral("width"))->setValue(width);
            dialog->findChild<QComboBox *>(QStringLiteral("side"))->setCurrentIndex(pulseBelow ? 1 : 0);
            dialog->accept();
            answered = true;
            return true;
        });
        key(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        return answered && QTest::qWaitFor([this] { return !form.finding().isSearching(); }, ConditionDeadlineMs);
    }
    // The screen shown holds this byte: it lies between its begin and the next's.
    bool shownHolds(qint64 offset)
    {
        // The index is built anew from the bytes browsed and the present settings, so it divides
        // them as they are shown now. begin is inclusive and next exclusive: a byte at next
        // belongs to the screen after.
        const CaptureSession &session = form.session();
        const ScreenIndex index(session.browsedBytes(), session.settings());
        const ScreenIndex::Screen screen = index.screen(session.shownScreen());
        return session.isBrowsing() && screen.begin <= offset && offset < screen.next;
    }
    // Where the match is: the cursor on it and the status naming it.
    void checkLandedOn(qint64 match, int which, int of, const QString &time)
    {
        const CaptureSession &session = form.session();
        const int cursor = hScroll2->value();
        // A byte takes two plot positions. With byte 2900 first on the screen, a match at 3000 has
        // to put the cursor at 2 * 100 = 200.
        QCOMPARE(cursor, int(2 * (match - session.shownFirstByte())));
        const quint8 value = quint8(session.browsedBytes().piece(match, 1).at(0));
        QCOMPARE(sweep().valueAt(cursor), int(value));
        QCOMPARE(text6->text(), cursorReadout(cursor, value, session.millisecondsPerUnit()));
        // From here on form is the pattern and hides the window of that name, which is why the
        // session was taken first. The groups are the match's number, the count of matches, the
        // screen and the time.
        static const QRegularExpression form(QStringLiteral("^匹配 (\\d+)/(\\d+)，第 (\\d+) 屏，(.+)$"));
        const QRegularExpressionMatch said = form.match(status());
        QVERIFY2(said.hasMatch(), qPrintable(status()));
        QCOMPARE(said.captured(1).toInt(), which);
        QCOMPARE(said.captured(2).toInt(), of);
        QCOMPARE(said.captured(4), time);
        // The screen it names is the one the sweep shown begins in.
        const ScreenIndex index(session.browsedBytes(), session.settings());
        // The status counts screens from 1 and the index from 0. The sweep shown is placed around
        // the match and need not start where a screen does, so its first byte is looked for inside
        // the named screen rather than at its begin.
        const ScreenIndex::Screen named = index.screen(said.captured(3).toInt() - 1);
        QVERIFY(named.begin <= session.shownFirstByte() && session.shownFirstByte() < named.next);
    }

    QTemporaryDir dir;
    // What the box asked and proposed in the latest goToTime() that found its dialog; empty until
    // then.
    QString prompt;
    QString offered;
};

} // namespace

// Qt Test runs the private slots by name: initTestCase() once at the start, cleanup() after a test
// function and after a row of its data, and a slot ending in _data to fill the table for its
// namesake.
class TestFinding : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void goToTimeInARecording_data();
    void goToTimeInARecording();
    void goToTimeInTheHistory();
    void findLandsOnTheMatch_data();
    void findLandsOnTheMatch();
    void nextAndPreviousWrapRound();
    void matchesAreMarkedOnTheOverview();
    void pagingGoesOnFromTheMatch();
    void notFound();
    void f3WithNoSearchAsksForOne();
    void escapeCancelsTheSearch();
    void disabledWhileSampling();

private:
    QTemporaryDir m_config;
};

void TestFinding::initTestCase()
{
    // Done before the first window is made, so that whatever a window stores, and what cleanup()
    // clears, is kept in the temporary directory.
    useSettingsIn(m_config.path());
    QVERIFY(m_config.isValid());
}

void TestFinding::cleanup()
{
    QSettings().clear();
}

void TestFinding::goToTimeInARecording_data()
{
    // 9000 bytes at 0.08 ms a sample: 0.000 s to 0.71992 s.
    QTest::addColumn<QString>("time");
    QTest::addColumn<qint64>("offset"); // the byte whose screen is shown; -1: none
    QTest::addColumn<QString>("said");
    // The last byte's time, 8999 * 0.08 = 719.92 ms, reads 0.720 in three decimals, although a
    // typed 0.72 means byte 9000, one past the end, and is refused.
    const QString range = QStringLiteral("时间超出范围：0.000 s–0.720 s");
    QTest::newRow("the start") << "0" << qint64(0) << QString();
    QTest::newRow("the first byte's time, as shown") << "0.000 s" << qint64(0) << QString();
    // 400 ms at 0.08 ms a byte is byte 5000.
    QTest::newRow("mid-way") << "0.4" << qint64(5000) << QString();
    // 400.07 / 0.08 is 5000.875, which has to be taken down to 5000 and not rounded to 5001.
    QTest::newRow("between two bytes: the earlier") << "0.40007" << qint64(5000) << QString();
    QTest::newRow("the last byte") << "0.71992" << qint64(8999) << QString();
    QTest::newRow("past the last") << "0.72" << qint64(-1) << range;
    QTest::newRow("before the start") << "-0.001" << qint64(-1) << range;
    QTest::newRow("not a time") << "soon" << qint64(-1) << QStringLiteral("无效的时间：soon");
}

void TestFinding::goToTimeInARecording()
{
    QFETCH(QString, time);
    QFETCH(qint64, offset);
    QFETCH(QString, said);
    FindingWindow w;
    QVERIFY(w.exposed);
    QVERIFY(w.open(sine(9000)));
    // From the third screen, so that a time out of range is seen to change nothing.
    w.key(Qt::Key_PageDown);
    w.key(Qt::Key_PageDown);
    const int before = w.form.session().shownScreen();
    const QString statusBefore = w.status();
    QVERIFY(w.goToTime(time));
    QCOMPARE(w.prompt, QStringLiteral("从开始的秒数："));
    // It offers the time of the screen shown.
    QCOMPARE(w.offered, screenStatus(statusBefore).captured(3).chopped(2));
    if (offset >= 0) {
        QVERIFY(w.shownHolds(offset));
        QVERIFY(screenStatus(w.status()).hasMatch());
    } else {
        QCOMPARE(w.form.session().shownScreen(), before);
        QCOMPARE(w.status(), said);
    }
}

void TestFinding::goToTimeInTheHistory()
{
    FindingWindow w;
    QVERIFY(w.exposed);
    const QByteArray bytes = sine(12000);
    QVERIFY(w.connectAndStart());
    QVERIFY(w.feedInPieces(bytes.first(6000)));
    // A gap of half a second in what arrived.
    const qint64 gapFrom = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(QTest::qWaitFor([gapFrom] { return QDateTime::currentMSecsSinceEpoch() >= gapFrom + 500; }));
    QVERIFY(w.feedInPieces(bytes.sliced(6000)));
    w.command1->click();
    QCOMPARE(w.receive(1), QByteArray("d"));

    const History &history = w.form.session().history();
    const auto clock = [](qint64 msecs) {
        return QDateTime::fromMSecsSinceEpoch(msecs).toString(QStringLiteral("HH:mm:ss.zzz"));
    };
    const qint64 first = history.arrivalOf(0);
    const qint64 last = history.arrivalOf(11999);
    const qint64 afterGap = history.arrivalOf(6000);
    // Guards the premise of the check in the gap below: with at least 500 ms between the two
    // arrivals, afterGap - 250 lies well inside the gap.
    QVERIFY(afterGap - history.arrivalOf(5999) >= 500);
    const QString range = QStringLiteral("时间超出范围：%1–%2").arg(clock(first), clock(last));

    // The first byte's time; its second without milliseconds.
    QVERIFY(w.goToTime(clock(first)));
    QCOMPARE(w.prompt, QStringLiteral("时间（HH:mm:ss[.zzz]）："));
    QVERIFY(w.shownHolds(0));
    QVERIFY(w.goToTime(clock(last)));
    // Bytes that arrived together share a time, so the jump goes to the first byte bearing it,
    // which may come before byte 11999.
    QVERIFY(w.shownHolds(history.firstArrivedFrom(last)));
    QVERIFY(w.form.session().shownScreen() > 0);
    // Cutting the milliseconds gives a time up to 999 ms before the first arrival, 10:00:00 for
    // 10:00:00.640 say, yet it has to be taken as that whole second and not refused as too early.
    QVERIFY(w.goToTime(QDateTime::fromMSecsSinceEpoch(first).toString(QStringLiteral("HH:mm:ss"))));
    QVERIFY(w.shownHolds(0));
    // In the gap: the screen of the first byte after it.
    QVERIFY(w.goToTime(clock(afterGap - 250)));
    QVERIFY(w.shownHolds(6000));
    // The offer was read before this jump, while the screen of the first byte was still shown.
    QCOMPARE(w.offered, clock(first));
    // Out of range either side: nothing changes but the status.
    const int shown = w.form.session().shownScreen();
    QVERIFY(w.goToTime(clock(first - 1)));
    QCOMPARE(w.status(), range);
    QVERIFY(w.goToTime(clock(last + 1)));
    QCOMPARE(w.status(), range);
    QCOMPARE(w.form.session().shownScreen(), shown);
    QVERIFY(w.goToTime(QStringLiteral("25:00:00")));
    QCOMPARE(w.status(), QStringLiteral("无效的时间：25:00:00"));
}

void TestFinding::findLandsOnTheMatch_data()
{
    // Levels are 51 steps to the volt: 4.8 V is 244.8, which 250 passes and 240 does not, while
    // 4.6 V is 234.6 and lets both through. A run of bytes that meets the condition is one match,
    // reported at its first byte, so the six bytes of 240 give 9000 alone.
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<double>("volts");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("pulseBelow");
    QTest::addColumn<Position>("position");
    QTest::addColumn<std::vector<qint64>>("matches");

    // The sine with a glitch of 250 at 3000 and 7100, a dropout of 0 for
    // three bytes at 5000, and a pulse of 240 for six bytes at 9000.
    QTest::newRow("above 4.8 V, at the centre under the left end")
            << Kind::Above << 4.8 << 5 << false << Position::Left << std::vector<qint64>{3000, 7100};
    QTest::newRow("above 4.6 V, at a quarter")
            << Kind::Above << 4.6 << 5 << false << Position::Quarter << std::vector<qint64>{3000, 7100, 9000};
    QTest::newRow("below 0.5 V, at the centre")
            << Kind::Below << 0.5 << 5 << false << Position::Centre << std::vector<qint64>{5000};
    QTest::newRow("rising through 4.5 V") << Kind::Rising << 4.5 << 5 << false << Position::Left
                                          << std::vector<qint64>{3000, 7100, 9000};
    QTest::newRow("falling through 0.3 V") << Kind::Falling << 0.3 << 5 << false << Position::Left
                                           << std::vector<qint64>{5000};
    // The width is exclusive: the glitch of one byte is shorter than 5 and the pulse of six is
    // not, but with 7 in the next row it is.
    QTest::newRow("narrow pulse above 4.5 V, shorter than 5") << Kind::NarrowPulse << 4.5 << 5 << false
                                                              << Position::Left << std::vector<qint64>{3000, 7100};
    QTest::newRow("narrow pulse above 4.5 V, shorter than 7") << Kind::NarrowPulse << 4.5 << 7 << false
                                                              << Position::Quarter
                                                              << std::vector<qint64>{3000, 7100, 9000};
    // The three bytes of 0 are shorter than 4, and 0.5 V or 25.5 lies below the sine's lowest byte
    // of 38.
    QTest::newRow("narrow pulse below 0.5 V") << Kind::NarrowPulse << 0.5 << 4 << true << Position::Centre
                                              << std::vector<qint64>{5000};
}

QByteArray eventfulSine()
{
    // Both replacements put in as many bytes as they take out, so the offsets of later events and
    // the length of 12000 stay as they are.
    QByteArray bytes = sine(12000);
    bytes[3000] = char(250);
    bytes[7100] = char(250);
    bytes.replace(5000, 3, QByteArray(3, char(0)));
    bytes.replace(9000, 6, QByteArray(6, char(240)));
    return bytes;
}

void TestFinding::findLandsOnTheMatch()
{
    QFETCH(Kind, kind);
    QFETCH(double, volts);
    QFETCH(int, width);
    QFETCH(bool, pulseBelow);
    QFETCH(Position, position);
    QFETCH(std::vector<qint64>, matches);
    FindingWindow w;
    QVERIFY(w.exposed);
    w.form.session().setTriggerPosition(position);
    QVERIFY(w.open(eventfulSine()));
    QVERIFY(w.find(kind, volts, width, pulseBelow));
    QCOMPARE(w.form.finding().matches(), matches);
    // The first match, at the trigger's point (the centre for the left end).
    const int span = w.form.session().settings().xSpan;
    // & ~1 keeps the point even, where a byte itself is stored; odd positions are midpoints. For a
    // span of 400 the quarter is 100 and the centre 200. As a byte takes two positions, the sweep
    // then starts 50 or 100 bytes before the match: at 2950 or 2900 for a match at 3000.
    const int point = position == Position::Quarter ? (span / 4) & ~1 : (span / 2) & ~1;
    QCOMPARE(w.form.session().shownFirstByte(), matches.front() - point / 2);
    QCOMPARE(w.hScroll2->value(), point);
    w.checkLandedOn(matches.front(), 1, int(matches.size()),
                    QStringLiteral("%1 s").arg(QString::number(double(matches.front()) * 0.08 / 1000, 'f', 3)));
}

// The runs of marked pixels along the overview's row of marks.
int markRuns(const OverviewWindow &o)
{
    // Neighbouring marked columns count as one run, so the result equals the number of matches
    // just as long as their marks do not touch.
    const QImage picture = o.plot().picture();
    const int y = o.plot().markTop() + 2;
    // The plot's right edge, a column no match lies in here.
    const QRgb bare = picture.pixel(o.plot().left() + o.plot().columns() - 1, y);
    int runs = 0;
    bool in = false;
    for (int x = o.plot().left(); x < o.plot().left() + o.plot().columns(); ++x) {
        const bool marked = picture.pixel(x, y) != bare;
        runs += marked && !in ? 1 : 0;
        in = marked;
    }
    return runs;
}

void TestFinding::matchesAreMarkedOnTheOverview()
{
    FindingWindow w;
    QVERIFY(w.exposed);
    QVERIFY(w.open(eventfulSine()));
    w.form.overview().open();
    OverviewWindow *o = w.form.overview().window();
    QVERIFY(o);
    QTRY_VERIFY(o->isIndexComplete());
    QCOMPARE(markRuns(*o), 0);
    // Three bytes above 4.6 V, far enough apart to be marked apart.
    QVERIFY(w.find(Kind::Above, 4.6));
    QCOMPARE(w.form.finding().matches().size(), std::size_t(3));
    // The overview may redraw some time after find() has returned, so the count is polled.
    QTRY_COMPARE(markRuns(*o), 3);
    // A search that finds nothing takes them away.
    QVERIFY(w.find(Kind::Above, 4.95));
    QVERIFY(w.form.finding().matches().empty());
    QTRY_COMPARE(markRuns(*o), 0);
}

void TestFinding::nextAndPreviousWrapRound()
{
    FindingWindow w;
    QVERIFY(w.exposed);
    QVERIFY(w.open(eventfulSine()));
    QVERIFY(w.find(Kind::Above, 4.6));
    const std::vector<qint64> expected{3000, 7100, 9000};
    QCOMPARE(w.form.finding().matches(), expected);
    const auto time = [](qint64 offset) { return QStringLiteral("%1 s").arg(QString::number(offset * 0.00008, 'f', 3)); };
    w.checkLandedOn(3000, 1, 3, time(3000));
    w.key(Qt::Key_F3);
    w.checkLandedOn(7100, 2, 3, time(7100));
    w.key(Qt::Key_F3);
    w.checkLandedOn(9000, 3, 3, time(9000));
    w.key(Qt::Key_F3); // round to the first
    w.checkLandedOn(3000, 1, 3, time(3000));
    w.key(Qt::Key_F3, Qt::ShiftModifier); // back round to the last
    w.checkLandedOn(9000, 3, 3, time(9000));
    w.key(Qt::Key_F3, Qt::ShiftModifier);
    w.checkLandedOn(7100, 2, 3, time(7100));

    // From a screen paged to, the next match after it and the one before.
    w.key(Qt::Key_End, Qt::ControlModifier); // the recording's last screen
    // No match lies at or after this screen's first byte, so F3 has to go round to the first.
    QVERIFY(w.form.session().shownFirstByte() > 9000);
    w.key(Qt::Key_F3);
    w.checkLandedOn(3000, 1, 3, time(3000));
    w.form.session().showScreen(0);
    w.key(Qt::Key_F3, Qt::ShiftModifier);
    w.checkLandedOn(9000, 3, 3, time(9000));
    w.form.session().showScreenHolding(7100);
    const qint64 pagedFirst = w.form.session().shownFirstByte();
    w.key(Qt::Key_F3);
    // The next match is counted from the first byte shown, that byte included: if the sweep starts
    // at or before 7100, match 2 comes up, and if it starts later, the one at 9000 does.
    w.checkLandedOn(pagedFirst <= 7100 ? 7100 : 9000, pagedFirst <= 7100 ? 2 : 3, 3,
                    time(pagedFirst <= 7100 ? 7100 : 9000));
}

void TestFinding::pagingGoesOnFromTheMatch()
{
    FindingWindow w;
    QVERIFY(w.exposed);
    QVERIFY(w.open(eventfulSine()));
    QVERIFY(w.find(Kind::Above, 4.8));
    static const QRegularExpression number(QStringLiteral("第 (\\d+) 屏"));
    // The status of a match and that of plain paging differ in form, so the screen's number is
    // picked out with a pattern that needs just that part. A number above 1 leaves a screen to
    // page back to.
    const int at = number.match(w.status()).captured(1).toInt();
    QVERIFY(at > 1);
    w.key(Qt::Key_PageDown);
    QCOMPARE(screenStatus(w.status()).captured(1).toInt(), at + 1);
    w.key(Qt::Key_PageUp);
    w.key(Qt::Key_PageUp);
    QCOMPARE(screenStatus(w.status()).captured(1).toInt(), at - 1);
}

void TestFinding::notFound()
{
    FindingWindow w;
    QVERIFY(w.exposed);
    QVERIFY(w.open(sine(9000)));
    const qint64 shown = w.form.session().shownFirstByte();
    QSignalSpy found(&w.form.finding(), &Finding::matchesFound);
    QVERIFY(w.find(Kind::Above, 4.8));
    QCOMPARE(w.status(), QStringLiteral("未找到"));
    QCOMPARE(found.count(), 1);
    QVERIFY(found.at(0).at(0).value<std::vector<qint64>>().empty());
    QCOMPARE(w.form.session().shownFirstByte(), shown);
    // F3 says it again, and searches nothing more.
    w.key(Qt::Key_F3);
    QVERIFY(!w.form.finding().isSearching());
    QCOMPARE(w.status(), QStringLiteral("未找到"));
}

void TestFinding::f3WithNoSearchAsksForOne()
{
    FindingWindow w;
    QVERIFY(w.exposed);
    QVERIFY(w.open(eventfulSine()));
    bool asked = false;
    QString title;
    // Start values that differ from the expected defaults, so a callback that did not fill them in
    // would show.
    Kind kind = Kind::Below;
    double volts = -1;
    int width = -1;
    whenShown([&] {
        auto *dialog = qobject_cast<FindDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return false;
        asked = true;
        title = dialog->windowTitle();
        kind = dialog->kind();
        volts = dialog->levelVolts();
        width = dialog->width();
        dialog->reject();
        return true;
    });
    w.key(Qt::Key_F3);
    QVERIFY(asked);
    QCOMPARE(title, QStringLiteral("查找"));
    // Its defaults: above, the trigger's level, shorter than 5.
    QCOMPARE(kind, Kind::Above);
    QCOMPARE(volts, w.form.session().triggerVolts());
    QCOMPARE(width, 5);
    QVERIFY(!w.form.finding().isSearching());
    QCOMPARE(screenStatus(w.status()).captured(1).toInt(), 1);
}

void TestFinding::escapeCancelsTheSearch()
{
    FindingWindow w;
    QVERIFY(w.exposed);
    // Long enough that a search of its edges takes several steps.
    QByteArray bytes = sine(96 * 600000);
    // One glitch ten bytes before the end of 57,600,000 bytes, so that the search for it at the
    // end of this test has to go through nearly the whole recording.
    bytes[bytes.size() - 10] = char(250);
    QVERIFY(w.open(bytes));
    EventCondition edges;
    edges.kind = Kind::Rising;
    static const QRegularExpression searching(QStringLiteral("^正在查找… (\\d+)%（Esc 取消）$"));

    // Before its first step, and once under way: Escape pressed
    // once the status says some of it is done.
    for (bool underWay : {false, true}) {
        QStringList said;
        const QMetaObject::Connection watch =
                connect(&w.form.finding(), &Finding::said, &w.form, [&](const QString &what) {
                    // Recorded before Escape is sent, because the cancel message comes inside that
                    // key press and has to follow the percentage. That message does not match the
                    // pattern, and its empty capture turns into 0, so it sends no second Escape.
                    said << what;
                    if (underWay && searching.match(what).captured(1).toInt() > 0)
                        QTest::keyClick(&w.form, Qt::Key_Escape);
                });
        w.form.finding().find(edges);
        QVERIFY(w.form.finding().isSearching());
        QCOMPARE(w.status(), QStringLiteral("正在查找… 0%（Esc 取消）"));
        if (!underWay)
            QTest::keyClick(&w.form, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !w.form.finding().isSearching(); }, ConditionDeadlineMs));
        // The slot refers to said and underWay of this round, so it must be gone before the next
        // round makes new ones.
        disconnect(watch);
        QCOMPARE(said.last(), QStringLiteral("查找已取消"));
        // The message at 0% and the cancel message make two; under way there is one percentage
        // above 0 in between.
        QCOMPARE(said.size(), underWay ? 3 : 2);
        // Lets events already queued run, so a leftover search step would get its chance to
        // overwrite the status before it is checked.
        QVERIFY(eventLoopRoundTrip());
        QCOMPARE(w.status(), QStringLiteral("查找已取消"));
        QCOMPARE(w.form.session().shownScreen(), 0);
        QVERIFY(w.form.finding().matches().empty());
    }
    // Escape is the plot's again: no search to cancel.
    QTest::keyClick(&w.form, Qt::Key_Escape);
    QCOMPARE(w.status(), QStringLiteral("查找已取消"));

    // Searched to the end, it lands on the match.
    EventCondition glitch;
    // This level is a byte value, not volts: the glitch of 250 lies above 245 and the sine's peak
    // of 218 below.
    glitch.level = 245;
    w.form.finding().find(glitch);
    QTRY_VERIFY_WITH_TIMEOUT(!w.form.finding().isSearching(), ConditionDeadlineMs);
    QCOMPARE(w.form.finding().matches(), std::vector<qint64>{bytes.size() - 10});
    // The match is centred although just nine bytes follow it: half of the 400 positions is 200,
    // which is 100 bytes.
    QCOMPARE(w.form.session().shownFirstByte(), bytes.size() - 10 - 100);
}

void TestFinding::disabledWhileSampling()
{
    FindingWindow w;
    QVERIFY(w.exposed);
    QVERIFY(w.capture(eventfulSine()));
    QVERIFY(w.find(Kind::Above, 4.8));
    QCOMPARE(w.form.finding().matches(), (std::vector<qint64>{3000, 7100}));
    w.command1->click();
    QCOMPARE(w.receive(1), QByteArray("o"));
    QVERIFY(w.sampling());
    for (QAction *action : w.form.finding().actions())
        QVERIFY(!action->isEnabled());
    // What was found was of other bytes.
    QVERIFY(w.form.finding().matches().empty());
    // No callback is armed to answer a dialog, so both keys must pass without opening one.
    w.key(Qt::Key_F3);
    w.key(Qt::Key_G, Qt::ControlModifier);
    QVERIFY(!w.form.finding().isSearching());
    QVERIFY(!w.form.session().isBrowsing());
    w.command1->click();
    QCOMPARE(w.receive(1), QByteArray("d"));
    for (QAction *action : w.form.finding().actions())
        QVERIFY(action->isEnabled());
}

QTEST_MAIN(TestFinding)
#include "tst_finding.moc"
