// What was seen, kept: the picture as PNG and the stored trace as CSV,
// written whole or not at all, through a save dialog that proposes a name
// and a folder; and the recording of every byte received.
#include "devicewindow.h"
#include "support/ownsettings.h"

#include "analysis/measurements.h"
#include "history/recorder.h"
#include "display/cursorreadout.h"
#include "display/plotsurface.h"
#include "display/plotview.h"
#include "support/literalintake.h"
#include "support/smalldisk.h"
#include "window/measurementtext.h"
#include "app/settingskeys.h"
#include "app/translations.h"

#include <QClipboard>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QProcess>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <cerrno>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// How often the recorder writes what it holds (recording.cpp).
constexpr int RecordingFlushMs = 1000;

QByteArray ramp(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char(quint8((i * 7) % 256)));
    return bytes;
}

// The next save dialog as it came up, answered by choosing a file (an
// absolute path) or, with none given, cancelled. The state is shared with
// the poll, which may outlive a failed test.
class SaveDialog
{
public:
    explicit SaveDialog(const QString &choose = {})
    {
        auto seen = m_seen;
        whenShown([seen, choose] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return false;
            seen->proposed = dialog->selectedFiles();
            seen->folder = dialog->directory().absolutePath();
            seen->saving = dialog->acceptMode() == QFileDialog::AcceptSave;
            auto *buttons = dialog->findChild<QDialogButtonBox *>();
            QPushButton *save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
            QPushButton *cancel = buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr;
            seen->acceptText = save ? save->text() : QString();
            seen->cancelText = cancel ? cancel->text() : QString();
            seen->shown = true;
            // Typed into the file name field, as a person would; the
            // dialog's selectFile() leaves a field with the focus alone.
            auto *nameField = qobject_cast<QLineEdit *>(dialog->focusWidget());
            if (!choose.isEmpty() && save && nameField) {
                nameField->setText(choose);
                save->click();
            } else {
                dialog->reject();
            }
            return true;
        });
    }

    bool shown() const { return m_seen->shown; }
    bool saving() const { return m_seen->saving; }
    QStringList proposed() const { return m_seen->proposed; }
    QString folder() const { return m_seen->folder; }
    QString acceptText() const { return m_seen->acceptText; }
    QString cancelText() const { return m_seen->cancelText; }

private:
    struct Seen
    {
        bool shown = false;
        bool saving = false;
        QStringList proposed;
        QString folder;
        QString acceptText;
        QString cancelText;
    };
    std::shared_ptr<Seen> m_seen = std::make_shared<Seen>();
};

QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// The window active, the focus on control, and the key pressed there as a
// person would.
bool pressIn(DeviceWindow &w, QWidget *control, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    w.form.activateWindow();
    if (!QTest::qWaitForWindowActive(&w.form))
        return false;
    control->setFocus();
    if (QApplication::focusWidget() != control)
        return false;
    QTest::keyClick(control, key, modifiers);
    return true;
}

// One thing the operator or the device does.
struct Step
{
    enum Kind { Feed, TimeBase, Stop } kind = Feed;
    QByteArray bytes;  // Feed
    int option = 0;    // TimeBase: the option's number
    int span = 0;      // TimeBase: the span it chooses
};
using Steps = QList<Step>;

Step feedStep(const QByteArray &bytes) { return {Step::Feed, bytes, 0, 0}; }
Step timeBaseStep(int option, int span) { return {Step::TimeBase, {}, option, span}; }
Step stopStep() { return {Step::Stop, {}, 0, 0}; }

// The per-byte procedure fed the same bytes, noting which positions each
// byte wrote: a byte at position 0 writes 0, one further on its position
// and the midpoint before it, and the byte that finds the sweep full
// starts a sweep that has written nothing.
struct WrittenPositions
{
    LiteralState state;
    PlotSurface picture;
    std::set<int> written;

    void take(const QByteArray &bytes)
    {
        for (const char byte : bytes) {
            const int before = state.sweepPos;
            if (before >= state.xSpan) {
                written.clear();
            } else {
                written.insert(before);
                if (before > 0)
                    written.insert(before - 1);
            }
            literalTakeSamples(state, picture, QByteArrayView(&byte, 1));
        }
    }

    // Those the time base in force shows.
    QList<int> onScreen() const
    {
        QList<int> positions;
        for (const int p : written) {
            if (p <= state.xSpan)
                positions << p;
        }
        return positions;
    }
};

// The reason a write to /dev/full fails, as Qt words it in the language
// loaded.
QString noSpaceReason()
{
    QFile full(QStringLiteral("/dev/full"));
    if (!full.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered) || full.write("x", 1) == 1)
        return QString();
    return full.errorString();
}

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

Q_DECLARE_METATYPE(Step)

class TestSaving : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void proposesNameAndFolder_data();
    void proposesNameAndFolder();
    void shortcutsWhereverTheFocusIs_data();
    void shortcutsWhereverTheFocusIs();
    void lineEditKeysStillWork_data();
    void lineEditKeysStillWork();
    void recordingReachesTheFileWhileConnected();
    void recordingFailureIsShown_data();
    void recordingFailureIsShown();
    void pictureIsThePlotPixelForPixel_data();
    void pictureIsThePlotPixelForPixel();
    void pictureSaysWhatItHolds_data();
    void pictureSaysWhatItHolds();
    void dataRowsAreTheReadout_data();
    void dataRowsAreTheReadout();
    void dataRowsAreThisSweepsPositions_data();
    void dataRowsAreThisSweepsPositions();
    void failureLeavesNothingBehind_data();
    void failureLeavesNothingBehind();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void onlyRegularFilesAreReplaced_data();
    void onlyRegularFilesAreReplaced();
    void copyPutsThePictureOnTheClipboard();
    void exportWithItsDescription_data();
    void exportWithItsDescription();

private:
    QTemporaryDir m_config;
    std::unique_ptr<QTemporaryDir> m_home;
    QTranslator m_qtTexts;
};

void TestSaving::initTestCase()
{
    // This test's settings only, under the names the program uses, and Qt's
    // own texts in Chinese as the program loads them.
    useSettingsIn(m_config.filePath(QStringLiteral("settings")));
    // No user-dirs.dirs: the Pictures folder is the one in the home folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.filePath(QStringLiteral("xdg"))));
    QVERIFY(installQtTranslations(m_qtTexts));
}

void TestSaving::init()
{
    qunsetenv("QUORVEL_PORT");
    QSettings().clear();
    // A home folder of its own for each test, with no Pictures folder yet.
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("HOME", QFile::encodeName(m_home->path()));
    QCOMPARE(canonical(QDir::homePath()), canonical(m_home->path()));
}

void TestSaving::proposesNameAndFolder_data()
{
    QTest::addColumn<bool>("picture"); // else the data
    QTest::addColumn<bool>("picturesFolder");

    QTest::newRow("picture, into Pictures") << true << true;
    QTest::newRow("picture, no Pictures: home") << true << false;
    QTest::newRow("data, into Pictures") << false << true;
    QTest::newRow("data, no Pictures: home") << false << false;
}

void TestSaving::proposesNameAndFolder()
{
    QFETCH(bool, picture);
    QFETCH(bool, picturesFolder);
    const QString home = m_home->path();
    if (picturesFolder)
        QVERIFY(QDir(home).mkdir(QStringLiteral("Pictures")));
    const QString first = picturesFolder ? home + QStringLiteral("/Pictures") : home;
    QTemporaryDir elsewhere;
    const QString extension = QLatin1String(picture ? "png" : "csv");
    const QString chosen = elsewhere.filePath(QStringLiteral("chosen.") + extension);
    const QRegularExpression pattern(QStringLiteral("^quorvel-(\\d{8}-\\d{6})\\.") + extension + QLatin1Char('$'));
    const auto checkProposal = [&](const SaveDialog &dialog, const QString &folder) {
        QVERIFY(dialog.shown());
        QVERIFY(dialog.saving());
        QCOMPARE(canonical(dialog.folder()), canonical(folder));
        QCOMPARE(dialog.proposed().size(), 1);
        const QFileInfo proposed(dialog.proposed().first());
        QCOMPARE(canonical(proposed.absolutePath()), canonical(folder));
        const QRegularExpressionMatch match = pattern.match(proposed.fileName());
        QVERIFY2(match.hasMatch(), qPrintable(proposed.fileName()));
        const QDateTime stamp = QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
        QVERIFY2(stamp.isValid(), qPrintable(proposed.fileName()));
        QVERIFY2(std::abs(stamp.secsTo(QDateTime::currentDateTime())) <= 60, qPrintable(proposed.fileName()));
    };
    const Qt::Key key = picture ? Qt::Key_S : Qt::Key_E;

    {
        DeviceWindow w;
        SaveDialog dialog(chosen);
        QVERIFY(pressIn(w, w.picture1, key, Qt::ControlModifier));
        QTRY_VERIFY(dialog.shown());
        checkProposal(dialog, first);
        if (QTest::currentTestFailed())
            return;
        // Qt's own buttons in Chinese.
        QVERIFY2(dialog.acceptText().contains(QStringLiteral("保存")), qPrintable(dialog.acceptText()));
        QVERIFY2(!dialog.acceptText().contains(QStringLiteral("Save")), qPrintable(dialog.acceptText()));
        QVERIFY2(dialog.cancelText().contains(QStringLiteral("取消")), qPrintable(dialog.cancelText()));
        // Saved where chosen.
        QTRY_VERIFY(QFileInfo::exists(chosen));
        if (picture)
            QCOMPARE(QImage(chosen).size(), QSize(397, 317));
        else
            QVERIFY(fileContents(chosen).startsWith("position,time_ms,volts,value,received\n"));

        // The next one in the folder just used; cancelling saves nothing.
        SaveDialog next;
        QVERIFY(pressIn(w, w.text2, key, Qt::ControlModifier));
        QTRY_VERIFY(next.shown());
        checkProposal(next, elsewhere.path());
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{QFileInfo(chosen).fileName()});
    }
    // Remembered for the next run, and for the other kind of file too.
    {
        DeviceWindow w;
        SaveDialog other;
        QVERIFY(pressIn(w, w.picture1, picture ? Qt::Key_E : Qt::Key_S, Qt::ControlModifier));
        QTRY_VERIFY(other.shown());
        QCOMPARE(canonical(other.folder()), canonical(elsewhere.path()));
    }
    // A remembered folder that is gone: back to the first choice.
    QVERIFY(elsewhere.remove());
    {
        DeviceWindow w;
        SaveDialog again;
        QVERIFY(pressIn(w, w.picture1, key, Qt::ControlModifier));
        QTRY_VERIFY(again.shown());
        checkProposal(again, first);
    }
}

void TestSaving::shortcutsWhereverTheFocusIs_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("picture"); // Ctrl+S, else Ctrl+E

    // Every control that can take the focus. Under X the line edits also
    // claim Ctrl+E (end of line); tst_e2e_export presses it there.
    for (const controls::Control &c : controls::Table) {
        switch (c.kind) {
        case controls::Kind::Label:
        case controls::Kind::Frame:
            continue;
        default:
            break;
        }
        QTest::addRow("%s Ctrl+S", c.name) << QString::fromLatin1(c.name) << true;
        QTest::addRow("%s Ctrl+E", c.name) << QString::fromLatin1(c.name) << false;
    }
}

void TestSaving::shortcutsWhereverTheFocusIs()
{
    QFETCH(QString, control);
    QFETCH(bool, picture);
    DeviceWindow w;
    auto *widget = w.form.findChild<QWidget *>(control);
    QVERIFY(widget);
    auto *edit = qobject_cast<QLineEdit *>(widget);
    if (edit) {
        edit->setText(QStringLiteral("cursor readout"));
        edit->setCursorPosition(0);
    }
    SaveDialog dialog;
    QVERIFY(pressIn(w, widget, picture ? Qt::Key_S : Qt::Key_E, Qt::ControlModifier));
    QTRY_VERIFY(dialog.shown());
    QCOMPARE(dialog.proposed().size(), 1);
    QVERIFY2(dialog.proposed().first().endsWith(QLatin1String(picture ? ".png" : ".csv")),
             qPrintable(dialog.proposed().first()));
    // The key went to the window's action, not to the line edit (where
    // Ctrl+E would have moved the cursor to the end).
    if (edit) {
        QCOMPARE(edit->cursorPosition(), 0);
        QCOMPARE(edit->text(), QStringLiteral("cursor readout"));
    }
}

void TestSaving::lineEditKeysStillWork_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("cursor"); // -1: at the end
    QTest::addColumn<bool>("allSelected");

    for (const char *control : {"Text2", "Text6"}) {
        QTest::addRow("%s End", control) << control << int(Qt::Key_End) << int(Qt::NoModifier) << -1 << false;
        QTest::addRow("%s Ctrl+A", control) << control << int(Qt::Key_A) << int(Qt::ControlModifier) << -1 << true;
        QTest::addRow("%s Shift+End", control) << control << int(Qt::Key_End) << int(Qt::ShiftModifier) << -1 << true;
        QTest::addRow("%s Ctrl+Right", control) << control << int(Qt::Key_Right) << int(Qt::ControlModifier) << 7 << false;
    }
}

void TestSaving::lineEditKeysStillWork()
{
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, cursor);
    QFETCH(bool, allSelected);
    DeviceWindow w;
    auto *edit = w.form.findChild<QLineEdit *>(control);
    QVERIFY(edit);
    edit->setText(QStringLiteral("cursor readout"));
    edit->setCursorPosition(0);
    QVERIFY(pressIn(w, edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers)));
    QCOMPARE(edit->cursorPosition(), cursor < 0 ? edit->text().size() : cursor);
    QCOMPARE(edit->selectedText(), allSelected ? edit->text() : QString());
}

void TestSaving::recordingReachesTheFileWhileConnected()
{
    DeviceWindow w;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rec.bin"));
    auto recorder = std::make_unique<Recorder>();
    QVERIFY(recorder->open(path));
    w.form.setRecorder(std::move(recorder));
    QVERIFY(w.connectAndStart());

    // Twice, so it is not only the first bytes: each batch is on disk by
    // the recorder's next once-a-second flush, the port still open.
    QByteArray expected;
    for (const QByteArray &batch : {ramp(300), QByteArray(57, char(0xA5))}) {
        expected += batch;
        QVERIFY(w.feed(batch));
        TimerMark flushed(RecordingFlushMs);
        QVERIFY(flushed.wait());
        QCOMPARE(fileContents(path), expected);
    }
    QVERIFY(w.form.session().line().isOpen());
}

void TestSaving::recordingFailureIsShown_data()
{
    QTest::addColumn<int>("bytes");

    // Written by the once-a-second flush, and by the write that a burst of
    // more than the recorder holds brings at once.
    QTest::newRow("a few bytes") << 40;
    QTest::newRow("a burst of 1.5 MB") << 3 * 512 * 1024;
}

void TestSaving::recordingFailureIsShown()
{
    QFETCH(int, bytes);
    DeviceWindow w;
    // A file on a disk already full: every write fails with ENOSPC.
    SmallDisk disk(64);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.errorText()));
    const QString path = disk.filePath(QStringLiteral("rec.bin"));
    auto recorder = std::make_unique<Recorder>();
    QVERIFY(recorder->open(path));
    QVERIFY(disk.fill());
    w.form.setRecorder(std::move(recorder));
    w.command2->click();
    QCOMPARE(w.receive(1), QByteArray("d"));

    MessageBoxCloser box;
    QElapsedTimer timer;
    timer.start();
    // The terminal holds far less than a burst: written as the window reads.
    QVERIFY(w.device.writeWhileTurning(ramp(bytes)));
    qInfo("%d bytes written in %lld ms", bytes, timer.elapsed());
    QTRY_VERIFY_WITH_TIMEOUT(!box.first().text.isEmpty(), ConditionDeadlineMs);
    QCOMPARE(box.first().title, QStringLiteral("Quorvel"));
    QCOMPARE(box.first().text, utf8Text(message::RecordingFailed).arg(path, noSpaceReason()));
    QCOMPARE(box.first().buttonCount, 1);

    // Said once: neither more bytes nor the disconnect, which writes out what
    // is held, bring it again. The box came before the window had read the
    // whole burst, so the terminal may still be full: written as it reads,
    // never with a blocking write the window cannot answer.
    MessageBoxCloser later;
    QVERIFY(w.device.writeWhileTurning(ramp(100)));
    QTRY_COMPARE_WITH_TIMEOUT(w.received, qint64(bytes + 100), ConditionDeadlineMs);
    w.command2->click();
    QCOMPARE(w.receive(1), QByteArray("d"));
    QVERIFY(eventLoopRoundTrip());
    QCOMPARE(later.seen.size(), 0);
    QVERIFY(!w.form.session().line().isOpen());
}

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

// A PNG's text chunks as a reader without Qt finds them: Python's standard
// library alone, one "key=value" per line, values with their line feeds
// escaped.
QStringList pngTextChunks(const QString &path)
{
    static const char script[] = R"(
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
at = 8
while at < len(data):
    size, kind = struct.unpack('>I4s', data[at:at + 8])
    body = data[at + 8:at + 8 + size]
    at += 12 + size
    if kind == b'tEXt':
        key, _, value = body.partition(b'\0')
        value = value.decode('latin-1')
    elif kind == b'zTXt':
        key, _, rest = body.partition(b'\0')
        value = zlib.decompress(rest[1:]).decode('latin-1')
    elif kind == b'iTXt':
        key, _, rest = body.partition(b'\0')
        compressed, rest = rest[0], rest[2:]
        _, _, rest = rest.partition(b'\0')
        _, _, text = rest.partition(b'\0')
        value = (zlib.decompress(text) if compressed else text).decode('utf-8')
    else:
        continue
    print(key.decode('latin-1') + '=' + value.replace('\n', '\\n'))
)";
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    if (!python.waitForFinished(ConditionDeadlineMs) || python.exitCode() != 0)
        return {QStringLiteral("python3 failed: ") + QString::fromUtf8(python.readAllStandardError())};
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestSaving::pictureSaysWhatItHolds_data()
{
    QTest::addColumn<bool>("triggered"); // rising at the centre at the line's rate
    QTest::addColumn<bool>("browsed");   // a screen of the history looked back at
    QTest::addColumn<QStringList>("description");

    QTest::newRow("free running, as at start-up")
            << false << false
            << QStringList{"time_per_div_ms=2", "volts_per_div=0.613", "sample_interval_ms=0.08", "trigger=free",
                           "screen=live"};
    QTest::newRow("rising at the centre, at the line's rate")
            << true << false
            << QStringList{"time_per_div_ms=13.02", "volts_per_div=0.613", "sample_interval_ms=0.5208",
                           "trigger=rising 2.50V centre", "holdoff_ms=0.5", "screen=live"};
    QTest::newRow("a screen looked back at")
            << false << true
            << QStringList{"time_per_div_ms=2", "volts_per_div=0.613", "sample_interval_ms=0.08", "trigger=free",
                           "screen=history"};
}

void TestSaving::pictureSaysWhatItHolds()
{
    QFETCH(bool, triggered);
    QFETCH(bool, browsed);
    QFETCH(QStringList, description);

    DeviceWindow w;
    CaptureSession &session = w.form.session();
    if (triggered) {
        session.setTrigger(Sweep::Trigger::Rising);
        session.setTriggerPosition(SweepSettings::TriggerPosition::Centre);
        session.setSampleInterval(lineRateSampleIntervalMs());
        session.setHoldoff(0.5);
    }
    QVERIFY(w.connectAndStart());
    QVERIFY(w.feed(ramp(900)));
    w.command1->click();
    QCOMPARE(w.receive(1), QByteArray("d"));
    if (browsed) {
        session.previousScreen();
        QVERIFY(session.isBrowsing());
        const qint64 arrived = session.history().arrivalOf(session.shownFirstByte());
        description.last() += QLatin1Char(' ') + QDateTime::fromMSecsSinceEpoch(arrived).toString(QStringLiteral("HH:mm:ss.zzz"));
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plot.png"));
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QVERIFY(w.form.savePictureTo(path));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    // As Qt reads it back.
    const QImage saved(path);
    QCOMPARE(saved.text(QStringLiteral("Software")), QStringLiteral("Quorvel " QUORVEL_VERSION));
    QCOMPARE(saved.text(QStringLiteral("Source")), QString::fromLocal8Bit(w.device.slavePath().toLocal8Bit()));
    QCOMPARE(saved.text(QStringLiteral("Description")).split(QLatin1Char('\n')), description);
    // RFC 3339, local time with its offset written out.
    const QString created = saved.text(QStringLiteral("Creation Time"));
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"))
                     .match(created)
                     .hasMatch(),
             qPrintable(created));
    const QDateTime when = QDateTime::fromString(created, Qt::ISODate);
    QVERIFY2(when >= before && when <= after, qPrintable(created));

    // As a reader with nothing of Qt finds it.
    const QStringList chunks = pngTextChunks(path);
    QVERIFY2(chunks.contains(QStringLiteral("Description=") + description.join(QStringLiteral("\\n"))),
             qPrintable(chunks.join(QLatin1Char('|'))));
    QVERIFY2(chunks.contains(QStringLiteral("Creation Time=") + created), qPrintable(chunks.join(QLatin1Char('|'))));
    QVERIFY2(chunks.contains(QStringLiteral("Software=Quorvel " QUORVEL_VERSION)), qPrintable(chunks.join(QLatin1Char('|'))));

    // The copy on the clipboard says the same.
    QGuiApplication::clipboard()->clear();
    QVERIFY(chooseFromContextMenu(w.picture1, QString::fromUtf8(caption::CopyPicture)));
    QTRY_VERIFY(!QGuiApplication::clipboard()->image().isNull());
    QCOMPARE(QGuiApplication::clipboard()->image().text(QStringLiteral("Description")).split(QLatin1Char('\n')),
             description);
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
    // A sweep and a half: the trace holds a wrap. The later sweep stored
    // its samples from 2, and the midpoint before the first at 1.
    const int bytes = span / 2 * 3 / 2 + 3;
    QVERIFY(w.feed(ramp(bytes)));
    w.command1->click();
    const int last = 2 * (bytes - span / 2 - 1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trace.csv"));
    QVERIFY(w.form.exportDataTo(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray csv = file.readAll();
    QVERIFY(!csv.contains('\r'));
    const QList<QByteArray> lines = csv.split('\n');
    QCOMPARE(lines.size(), last + 2); // header, rows 1..last, and the end after the last LF
    QCOMPARE(lines.first(), QByteArray("position,time_ms,volts,value,received"));
    QCOMPARE(lines.last(), QByteArray());
    const Sweep &sweep = w.form.session().shown();
    for (int p = 1; p <= last; ++p) {
        const QList<QByteArray> fields = lines[p].split(',');
        QCOMPARE(fields.size(), 5);
        QCOMPARE(fields[0].toInt(), p);
        // Exactly the numbers the readout shows at that position.
        w.hScroll2->setValue(p);
        const QString readout = w.text6->text();
        QCOMPARE(QString::fromUtf8(fields[1] + "ms," + fields[2] + "V"), readout);
        QCOMPARE(fields[3].toInt(), sweep.valueAt(p));
    }
}

void TestSaving::dataRowsAreThisSweepsPositions_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<int>("first"); // -1: the header alone
    QTest::addColumn<int>("last");

    // 8ms: 200 samples fill the sweep, the next one wraps it. A square of 80
    // samples a period, 51 (1 V) and 204 (4 V).
    const Step eightMs = timeBaseStep(1, 400);
    const Step thirtyTwoMs = timeBaseStep(15, 1600);
    const QByteArray toPosition266 = squareWave(200 + 1 + 133, 80, 51, 204);
    QTest::newRow("stopped in the first sweep")
            << Steps{eightMs, feedStep(squareWave(100, 80, 51, 204)), stopStep()} << 0 << 198;
    QTest::newRow("first sweep full, not yet wrapped")
            << Steps{eightMs, feedStep(squareWave(200, 80, 51, 204)), stopStep()} << 0 << 398;
    QTest::newRow("stopped mid-sweep after a wrap")
            << Steps{eightMs, feedStep(toPosition266), stopStep()} << 1 << 266;
    QTest::newRow("bytes after the stop are not taken")
            << Steps{eightMs, feedStep(toPosition266), stopStep(), feedStep(levelBytes(50, 255))} << 1 << 266;
    QTest::newRow("right after a wrap: a bare plot")
            << Steps{eightMs, feedStep(squareWave(201, 80, 51, 204)), stopStep()} << -1 << -1;
    QTest::newRow("a wider time base after the stop")
            << Steps{eightMs, feedStep(toPosition266), stopStep(), thirtyTwoMs} << 1 << 266;
    QTest::newRow("a wider time base while sampling")
            << Steps{eightMs, feedStep(toPosition266), thirtyTwoMs, feedStep(squareWave(300, 80, 51, 204)),
                     stopStep()}
            << 1 << 866;
    // 500 samples wrote 0 to 998; 8ms shows 0 to 400 of them.
    QTest::newRow("a narrower time base while sampling")
            << Steps{thirtyTwoMs, feedStep(squareWave(500, 80, 51, 204)), eightMs, stopStep()} << 0 << 400;
    QTest::newRow("a narrower time base after the stop")
            << Steps{thirtyTwoMs, feedStep(squareWave(500, 80, 51, 204)), stopStep(), eightMs} << 0 << 400;
}

void TestSaving::dataRowsAreThisSweepsPositions()
{
    QFETCH(Steps, steps);
    QFETCH(int, first);
    QFETCH(int, last);
    DeviceWindow w;
    QVERIFY(w.connectAndStart());
    WrittenPositions model;
    bool sampling = true;
    for (const Step &step : steps) {
        switch (step.kind) {
        case Step::Feed:
            QVERIFY(w.feed(step.bytes));
            if (sampling)
                model.take(step.bytes);
            break;
        case Step::TimeBase:
            w.option(step.option)->click();
            model.state.xSpan = step.span;
            break;
        case Step::Stop:
            w.command1->click();
            QCOMPARE(w.receive(1), QByteArray("d"));
            sampling = false;
            break;
        }
    }
    QVERIFY(sameState(model.state, w.sweep()));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trace.csv"));
    QVERIFY(w.form.exportDataTo(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.takeFirst(), QByteArray("position,time_ms,volts,value,received"));
    QCOMPARE(lines.takeLast(), QByteArray());
    QList<int> positions;
    for (const QByteArray &line : std::as_const(lines)) {
        const QList<QByteArray> fields = line.split(',');
        QCOMPARE(fields.size(), 5);
        const int p = fields[0].toInt();
        positions << p;
        QCOMPARE(fields[1], readoutTime(p).toUtf8());
        QCOMPARE(fields[3].toInt(), int(model.state.samples[std::size_t(p)]));
        // Where the per-byte procedure stored a byte received, not a midpoint.
        QCOMPARE(fields[4], QByteArray(model.state.received[std::size_t(p)] ? "1" : "0"));
    }
    const QList<int> expected = model.onScreen();
    QCOMPARE(positions, expected);
    QCOMPARE(positions.isEmpty() ? -1 : positions.first(), first);
    QCOMPARE(positions.isEmpty() ? -1 : positions.last(), last);

    // The measurement box takes the same positions, and says whether the
    // sweep on screen is whole.
    const Measurements m = expected.isEmpty()
            ? Measurements{}
            : measure(model.state.samples.data(), {expected.first(), expected.last()});
    const bool whole = model.state.sweepPos >= model.state.xSpan;
    QCOMPARE(w.form.measurementText(),
             measurementBoxText(m, DefaultMillisecondsPerUnit) + QLatin1Char('\n')
                     + utf8Text(whole ? caption::MeasuredOnScreen : caption::MeasuredOnScreenIncomplete)
                     + QLatin1Char('\n') + sampleIntervalLine(DefaultSampleIntervalMs));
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
    MessageBoxCloser box;
    QVERIFY(picture ? !w.form.savePictureTo(path) : !w.form.exportDataTo(path));
    QTRY_VERIFY(!box.first().text.isEmpty());
    QCOMPARE(box.first().title, QStringLiteral("Quorvel"));
    QVERIFY2(box.first().text.contains(path), qPrintable(box.first().text));
    QVERIFY2(box.first().text.contains(QStringLiteral("Not a directory"), Qt::CaseInsensitive)
                     || box.first().text.contains(QStringLiteral("directory"), Qt::CaseInsensitive),
             qPrintable(box.first().text));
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
    QVERIFY(picture ? !w.form.savePictureTo(target) : !w.form.exportDataTo(target));
    QTRY_VERIFY(!box.seen.value(1).text.isEmpty());
    QCOMPARE(QDir(readOnlyDir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             (QStringList{"existing", "sub"}));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old contents"));
}

void TestSaving::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("option"); // the time base: the CSV's size
    QTest::addColumn<int>("freeBytes");

    // 8ms: a CSV of about 12 KB, which Qt holds in its buffer until the
    // flush; 64ms: about 100 KB, written as it goes.
    QTest::newRow("data onto a file, 8ms, no room") << false << true << 1 << 0;
    QTest::newRow("data onto a file, 8ms, 4 KB free") << false << true << 1 << 4096;
    QTest::newRow("data onto a file, 64ms, 4 KB free") << false << true << 16 << 4096;
    QTest::newRow("data, new file, 8ms, no room") << false << false << 1 << 0;
    QTest::newRow("picture onto a file, no room") << true << true << 1 << 0;
    QTest::newRow("picture, new file, no room") << true << false << 1 << 0;
}

void TestSaving::fullDiskKeepsTheOldFile()
{
    QFETCH(bool, picture);
    QFETCH(bool, existing);
    QFETCH(int, option);
    QFETCH(int, freeBytes);

    SmallDisk disk(64);
    if (!disk.isMounted())
        QSKIP(qPrintable(QStringLiteral("no tmpfs to fill: ") + disk.errorText()));
    const QString path = disk.filePath(picture ? QStringLiteral("keep.png") : QStringLiteral("keep.csv"));
    const QByteArray old(18000, 'k');
    if (existing) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
    }
    QVERIFY(disk.fill(freeBytes));

    ShownForm w;
    w.option(option)->click();
    w.storeSweep(squareWave(1600, 40, 20, 230));
    MessageBoxCloser box;
    QVERIFY(picture ? !w.form.savePictureTo(path) : !w.form.exportDataTo(path));
    QCOMPARE(box.seen.size(), 1);
    QVERIFY2(box.first().text.startsWith(utf8Text(message::SaveFailed).arg(path, QString())),
             qPrintable(box.first().text));
    if (existing)
        QCOMPARE(fileContents(path), old);
    else
        QVERIFY(!QFile::exists(path));
    // No temporary file is left behind either.
    QStringList expected{QStringLiteral(".filler")};
    if (existing)
        expected << QFileInfo(path).fileName();
    expected.sort();
    QStringList entries = QDir(disk.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    entries.sort();
    QCOMPARE(entries, expected);
}

void TestSaving::onlyRegularFilesAreReplaced_data()
{
    QTest::addColumn<bool>("picture");
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"fifo", "folder", "device"}) {
        QTest::addRow("picture onto a %s", kind) << true << QString::fromLatin1(kind);
        QTest::addRow("data onto a %s", kind) << false << QString::fromLatin1(kind);
    }
}

void TestSaving::onlyRegularFilesAreReplaced()
{
    QFETCH(bool, picture);
    QFETCH(QString, kind);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("target"));
    const QByteArray name = QFile::encodeName(path);
    mode_t type = 0;
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(name.constData(), 0644), 0);
        type = S_IFIFO;
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
        type = S_IFDIR;
    } else {
        // The null device's numbers; only root may make a device node.
        if (::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("no device node can be made here");
        type = S_IFCHR;
    }

    ShownForm w;
    w.storeSweep(squareWave(400, 40, 20, 230));
    MessageBoxCloser box;
    QVERIFY(picture ? !w.form.savePictureTo(path) : !w.form.exportDataTo(path));
    QCOMPARE(box.seen.size(), 1);
    QCOMPARE(box.first().text, utf8Text(message::SaveFailed).arg(path, utf8Text(message::NotRegularFile)));
    struct stat st {};
    QCOMPARE(::lstat(name.constData(), &st), 0);
    QCOMPARE(st.st_mode & S_IFMT, type);
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("target")});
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

void TestSaving::exportWithItsDescription_data()
{
    QTest::addColumn<bool>("describe");
    QTest::addColumn<QString>("obstacle"); // in the description's way
    QTest::addColumn<bool>("existing");    // a CSV already under the name

    QTest::newRow("off: the data alone") << false << QString() << false;
    QTest::newRow("on: the data and its description") << true << QString() << false;
    QTest::newRow("on, onto an older export") << true << QString() << true;
    QTest::newRow("a folder under the description's name") << true << QStringLiteral("folder") << true;
    QTest::newRow("no room for the description") << true << QStringLiteral("full") << false;
    QTest::newRow("no room, onto an older export") << true << QStringLiteral("full") << true;
}

void TestSaving::exportWithItsDescription()
{
    QFETCH(bool, describe);
    QFETCH(QString, obstacle);
    QFETCH(bool, existing);

    std::unique_ptr<SmallDisk> disk;
    QTemporaryDir dir;
    QString folder = dir.path();
    if (obstacle == QLatin1String("full")) {
        disk = std::make_unique<SmallDisk>(64);
        if (!disk->isMounted())
            QSKIP(qPrintable(QStringLiteral("no tmpfs to fill: ") + disk->errorText()));
        folder = disk->path();
    }
    const QString path = folder + QStringLiteral("/trace.csv");
    const QString described = path + QStringLiteral(".txt");
    const QByteArray old("older export\n");
    if (existing) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
    }
    if (obstacle == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(described));

    {
        // Off at first; chosen in one window, it is on in the next.
        ShownForm w;
        if (describe)
            QVERIFY(chooseFromContextMenu(w.picture1, utf8Text(caption::ExportWithDescription)));
    }
    QCOMPARE(QSettings().value(QLatin1String(settingskeys::ExportDescription), false).toBool(), describe);

    ShownForm w;
    w.storeSweep(squareWave(400, 40, 20, 230));
    const QByteArray csv = [&] {
        QTemporaryDir elsewhere;
        const QString probe = elsewhere.filePath(QStringLiteral("probe.csv"));
        return w.form.exportDataTo(probe) ? fileContents(probe) : QByteArray();
    }();
    QVERIFY(csv.startsWith("position,time_ms,volts,value,received\n"));
    if (disk) {
        // The data fits, to the page; its description does not.
        QVERIFY(disk->fill((csv.size() + 4095) / 4096 * 4096));
    }

    MessageBoxCloser box;
    const bool written = w.form.exportDataTo(path);
    if (obstacle.isEmpty()) {
        QVERIFY(written);
        QCOMPARE(box.seen.size(), 0);
        QCOMPARE(fileContents(path), csv);
        QCOMPARE(QFile::exists(described), describe);
        if (describe) {
            const QStringList lines = QString::fromUtf8(fileContents(described)).split(QLatin1Char('\n'));
            QCOMPARE(lines.value(0), QStringLiteral("software=Quorvel " QUORVEL_VERSION));
            QVERIFY2(QDateTime::fromString(lines.value(1).section(QLatin1Char('='), 1), Qt::ISODate).isValid(),
                     qPrintable(lines.value(1)));
            QVERIFY(lines.value(1).startsWith(QStringLiteral("creation_time=")));
            QCOMPARE(lines.value(2), QStringLiteral("source="));
            // The default time base, 400 units at 0.08 ms a sample: 16 ms.
            QCOMPARE(lines.value(3), QStringLiteral("time_per_div_ms=2"));
            QVERIFY(lines.contains(QStringLiteral("trigger=free")));
            QVERIFY(lines.contains(QStringLiteral("screen=live")));
            QCOMPARE(lines.last(), QString()); // ends in a newline
        }
        return;
    }
    // Neither file: the older export is as it was, the box names the
    // description, and no temporary file is left.
    QVERIFY(!written);
    QCOMPARE(box.seen.size(), 1);
    QVERIFY2(box.first().text.startsWith(utf8Text(message::SaveFailed).arg(described, QString())),
             qPrintable(box.first().text));
    if (existing)
        QCOMPARE(fileContents(path), old);
    else
        QVERIFY(!QFile::exists(path));
    QStringList expected;
    if (existing)
        expected << QStringLiteral("trace.csv");
    if (obstacle == QLatin1String("folder"))
        expected << QStringLiteral("trace.csv.txt");
    if (disk)
        expected << QStringLiteral(".filler");
    expected.sort();
    QStringList entries = QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    entries.sort();
    QCOMPARE(entries, expected);
}

QTEST_MAIN(TestSaving)
#include "tst_saving.moc"
