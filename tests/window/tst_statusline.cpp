// The status line on a real label: which text shows after a run of events
// (actions, hints raised and dropped, the cursors' differences), in both
// languages, and the two hints that come by their clocks on a real line.

#include "acquisition/capturesession.h"
#include "app/translations.h"
#include "support/ptypair.h"
#include "window/captions.h"
#include "window/statusline.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

// One event in words: "action started", "hint nodata|stalled|wait|auto|unsaved|browsing",
// "drop nodata|wait|auto|browsing", "data", "sweep triggered|untriggered",
// "trigger free|auto", "delta TEXT", "delta-now TEXT", "ended".
void apply(StatusLine &line, const QString &event)
{
    // The first word picks the branch. The second section is everything after the first space, so
    // "delta-now " gives an empty text and "data" has none.
    const QString verb = event.section(QLatin1Char(' '), 0, 0);
    const QString what = event.section(QLatin1Char(' '), 1);
    using Hint = StatusLine::Hint;
    // Serves the "drop" events alone. Whatever is not one of the three names comes out as
    // Browsing, so a row's spelling matters here.
    const auto hintNamed = [](const QString &name) {
        if (name == QLatin1String("nodata"))
            return Hint::NoData;
        if (name == QLatin1String("wait"))
            return Hint::WaitingForTrigger;
        if (name == QLatin1String("auto"))
            return Hint::AutoUntriggered;
        return Hint::Browsing;
    };
    if (verb == QLatin1String("action")) {
        // An action name that is not in this table sets nothing, and the label keeps its text.
        // Inside the loop, text is the row's second string and hides the function text() that the
        // other branches call.
        const char *texts[][2] = {{"started", status::Started}, {"stopped", status::Stopped},
                                  {"connected", status::Connected}, {"waiting", status::WaitingForDevice}};
        for (const auto &[name, text] : texts)
            if (what == QLatin1String(name))
                line.setAction(text);
    } else if (verb == QLatin1String("hint")) {
        // "nodata" and "wait" are raised directly, since on a running line they come by a clock
        // and the table would have to wait for them. The others go through the line's own calls,
        // and "hint auto" is the same call as "sweep untriggered".
        if (what == QLatin1String("stalled"))
            line.sendStalled();
        else if (what == QLatin1String("unsaved"))
            line.settingsUnsaved(QStringLiteral("/home/q/.config/Quorvel/Quorvel.conf"));
        else if (what == QLatin1String("browsing"))
            line.browsing(text(status::ScreenAt).arg(3).arg(9).arg(QStringLiteral("12:00:05")));
        else if (what == QLatin1String("nodata"))
            line.raise(Hint::NoData, text(status::NoDataPrefix) + QStringLiteral("/dev/ttyUSB0"));
        else if (what == QLatin1String("wait"))
            line.raise(Hint::WaitingForTrigger, text(status::WaitingForTrigger));
        else if (what == QLatin1String("auto"))
            line.sweepStarted(true);
    } else if (verb == QLatin1String("drop")) {
        // Browsing ends through its own call, the counterpart of browsing(), and not through
        // drop().
        if (what == QLatin1String("browsing"))
            line.browsingEnded();
        else
            line.drop(hintNamed(what));
    } else if (verb == QLatin1String("data")) {
        line.dataReceived();
    } else if (verb == QLatin1String("sweep")) {
        // The argument says that the sweep began without its trigger; any word but "untriggered"
        // counts as triggered.
        line.sweepStarted(what == QLatin1String("untriggered"));
    } else if (verb == QLatin1String("trigger")) {
        line.triggerChanged(what == QLatin1String("auto"));
    } else if (verb == QLatin1String("delta")) {
        line.showDelta(what);
    } else if (verb == QLatin1String("delta-now")) {
        // Unlike showDelta, this may only change differences that are on show: after "action
        // started" the new text must not appear, and an empty text takes them away.
        line.deltaChanged(what);
    } else {
        // QFAIL marks the test failed but returns from apply alone, so the loop in textAfterEvents
        // still goes on to the next event.
        QFAIL(qPrintable(QStringLiteral("no such event: ") + event));
    }
}

} // namespace

// Two ways of testing the same line: the table calls it directly and never waits, while the last
// two tests let bytes and real time drive it through OnALine.
class TestStatusLine : public QObject
{
    Q_OBJECT

private slots:
    void textAfterEvents_data();
    void textAfterEvents();
    void noDataHintAfterTwoSeconds();
    void triggerWaitHint();
};

void TestStatusLine::textAfterEvents_data()
{
    // QFETCH finds these columns by name and type, so a change here needs the same change in
    // textAfterEvents.
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("shown");

    // The same two paths are spelled out in apply; a change to one must be made in both, or the
    // rows that show them fail.
    const QString device = QStringLiteral("/dev/ttyUSB0");
    const QString file = QStringLiteral("/home/q/.config/Quorvel/Quorvel.conf");
    struct Row
    {
        const char *name;
        QStringList events;
        QString zh;
        QString en;
    };
    // The expected texts are literals, not looked up through text(), so a changed caption or a
    // lost translation fails its row. For "auto again moves its hint up", auto is raised, unsaved
    // covers it, and the second untriggered sweep must bring auto back on top instead of leaving
    // it beneath.
    const Row rows[] = {
        {"an action", {"action connected"}, QStringLiteral("串口接通成功！"), QStringLiteral("Connected.")},
        {"the next action replaces it", {"action connected", "action started"}, QStringLiteral("信息发送成功！"),
         QStringLiteral("Sampling started.")},
        {"a hint over the action", {"action started", "hint nodata"}, QStringLiteral("未收到数据：") + device,
         QStringLiteral("No data from ") + device},
        {"data drops it: the action again", {"action started", "hint nodata", "data"},
         QStringLiteral("信息发送成功！"), QStringLiteral("Sampling started.")},
        {"the newest hint shows", {"action started", "hint wait", "hint unsaved"},
         QStringLiteral("设置无法保存：") + file, QStringLiteral("Settings not saved: ") + file},
        {"one dropped: the one before it", {"action started", "hint auto", "hint wait", "drop wait"},
         QStringLiteral("自动：未触发"), QStringLiteral("Auto: not triggered")},
        {"dropped beneath: the newest stays", {"action started", "hint nodata", "hint wait", "drop nodata"},
         QStringLiteral("等待触发…"), QStringLiteral("Waiting for trigger…")},
        {"an action after hints takes their place", {"hint wait", "hint auto", "action stopped", "drop wait"},
         QStringLiteral("系统已停止"), QStringLiteral("Stopped.")},
        {"a triggered sweep drops the wait and auto", {"action started", "hint wait", "sweep untriggered",
                                                       "sweep triggered"},
         QStringLiteral("信息发送成功！"), QStringLiteral("Sampling started.")},
        {"auto again moves its hint up", {"action started", "hint auto", "hint unsaved", "sweep untriggered"},
         QStringLiteral("自动：未触发"), QStringLiteral("Auto: not triggered")},
        {"free running drops auto", {"action started", "hint auto", "trigger free"}, QStringLiteral("信息发送成功！"),
         QStringLiteral("Sampling started.")},
        {"auto chosen keeps it", {"action started", "hint auto", "trigger auto"}, QStringLiteral("自动：未触发"),
         QStringLiteral("Auto: not triggered")},
        {"the device not reading", {"action started", "hint stalled"}, QStringLiteral("设备未接收数据"),
         QStringLiteral("Device not taking data")},
        {"data leaves the device hint", {"action started", "hint stalled", "data"}, QStringLiteral("设备未接收数据"),
         QStringLiteral("Device not taking data")},
        {"browsing", {"action stopped", "hint browsing"}, QStringLiteral("第 3 屏，共 9 屏，12:00:05"),
         QStringLiteral("Screen 3 of 9, 12:00:05")},
        {"back to live: the action", {"action stopped", "hint browsing", "drop browsing"},
         QStringLiteral("系统已停止"), QStringLiteral("Stopped.")},
        {"the cursors' differences", {"action stopped", "delta Δt=1ms"}, QStringLiteral("Δt=1ms"),
         QStringLiteral("Δt=1ms")},
        {"differences that change while shown", {"delta Δt=1ms", "delta-now Δt=2ms"}, QStringLiteral("Δt=2ms"),
         QStringLiteral("Δt=2ms")},
        {"differences gone by themselves", {"delta Δt=1ms", "delta-now "}, QString(), QString()},
        {"an action replaced them: left alone", {"delta Δt=1ms", "action started", "delta-now Δt=2ms"},
         QStringLiteral("信息发送成功！"), QStringLiteral("Sampling started.")},
        {"a hint over them: they stay beneath", {"delta Δt=1ms", "hint browsing", "delta-now Δt=2ms"},
         QStringLiteral("第 3 屏，共 9 屏，12:00:05"), QStringLiteral("Screen 3 of 9, 12:00:05")},
        {"waiting for the device", {"action started", "hint nodata", "action waiting"},
         QStringLiteral("串口连接中断，等待设备重新连接…"),
         QStringLiteral("Connection lost, waiting for the device to come back…")},
    };
    // Each entry becomes two tests, one per language, with the same events. The values must follow
    // the order of the columns: language, events, shown.
    for (const Row &row : rows) {
        QTest::addRow("zh: %s", row.name) << QStringLiteral("zh") << row.events << row.zh;
        QTest::addRow("en: %s", row.name) << QStringLiteral("en") << row.events << row.en;
    }
}

void TestStatusLine::textAfterEvents()
{
    QFETCH(QString, language);
    QFETCH(QStringList, events);
    QFETCH(QString, shown);

    // Made before any text is looked up and kept until the comparisons. The check after it stops a
    // row whose language did not take, before a wrong text confuses the result.
    const WindowLanguage installed(language == QLatin1String("en") ? Language::English : Language::Chinese);
    QCOMPARE(installed.language(), language == QLatin1String("en") ? Language::English : Language::Chinese);
    // The line works on this label and session, so they are declared first and destroyed after it.
    QLabel label;
    CaptureSession session;
    StatusLine line(label, session);
    for (const QString &event : events)
        apply(line, event);
    // The label and the line's own account of its text must agree.
    QCOMPARE(label.text(), shown);
    QCOMPARE(line.text(), shown);
}

// A session on a pseudo-terminal, wired to the status line as the window
// wires them.
struct OnALine
{
    // The order of the members matters: statusLine is built from label and session, and it is
    // destroyed before them, with the device going last.
    PtyPair device;
    QLabel label;
    CaptureSession session;
    StatusLine statusLine{label, session};

    OnALine()
    {
        // Received bytes go to the session first, and only what it reports as taken reaches the
        // status line. The sweep's start is passed on by a lambda because the line needs to know
        // whether it was untriggered, which is asked of the live sweep at that moment.
        QObject::connect(&session.line(), &SerialLine::received, &session, &CaptureSession::take);
        QObject::connect(&session, &CaptureSession::taken, &statusLine, &StatusLine::dataReceived);
        QObject::connect(&session, &CaptureSession::sweepStarted, &statusLine,
                         [this] { statusLine.sweepStarted(session.live().startedUntriggered()); });
    }
    // The device must see "d" once the port is open and "o" after sampling starts. The "d" is read
    // off first, or the last read would return it in place of the "o". False means that a step
    // failed, and the tests stop there.
    bool start()
    {
        if (!device.isValid() || !session.open(device.path()) || device.read(1) != "d")
            return false;
        statusLine.setAction(status::Started);
        session.startSampling();
        // None of the connections above tells the line that sampling began, so it is told here,
        // after the action's text is set.
        statusLine.samplingStarted();
        return device.read(1) == "o";
    }
};

void TestStatusLine::noDataHintAfterTwoSeconds()
{
    OnALine w;
    QVERIFY(w.start());
    // Nothing has been written to the device yet. The 20000 ms are the longest wait, not the delay
    // expected: the comparison is repeated while events run and ends as soon as the text matches.
    QTRY_COMPARE_WITH_TIMEOUT(w.label.text(), text(status::NoDataPrefix) + w.session.line().displayName(), 20000);
    // The first byte: what the last action said.
    QVERIFY(w.device.write(QByteArray(1, char(10))));
    QTRY_COMPARE(w.label.text(), text(status::Started));
}

void TestStatusLine::triggerWaitHint()
{
    OnALine w;
    // Set before the start, so that the first sweep already waits for a rising edge.
    w.session.setTrigger(Sweep::Trigger::Rising);
    QVERIFY(w.start());
    // Bytes that never cross the level: the wait is said after a second.
    QVERIFY(w.device.write(QByteArray(20, char(10))));
    // Data did arrive, so it is the wait for the trigger that must show and not the missing data.
    QTRY_COMPARE_WITH_TIMEOUT(w.label.text(), text(status::WaitingForTrigger), 20000);
    // The crossing starts the sweep: what the last action said.
    QVERIFY(w.device.write(QByteArray(1, char(200))));
    // From 10 to 200 the values rise through the level. The session then reports a sweep that was
    // triggered, which drops the hint and uncovers the action beneath.
    QTRY_COMPARE(w.label.text(), text(status::Started));
    // The sweep has moved on from its beginning, so the hint went because a sweep really runs.
    QVERIFY(w.session.live().position() > 0);
}

// The labels are widgets and need the application object that this main creates.
QTEST_MAIN(TestStatusLine)

#include "tst_statusline.moc"
