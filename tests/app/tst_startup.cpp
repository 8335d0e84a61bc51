// What start-up decides before the window is up: the device of port 1 (from
// the nodes of a device folder, not a listing of every port), and the
// results it keeps from one start to the next (the cache, the captions'
// font).
#include "app/commandline.h"
#include "support/ownsettings.h"
#include "app/settingskeys.h"
#include "app/startupcache.h"
#include "devices/portlist.h"
#include "window/captionfit.h"
#include "window/captions.h"
#include "window/form1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// Runs start-up's decisions against folders and settings made for the test and compares what they
// return. Port rows fill a temporary device folder and expect a path with the source it came from.
// Cache tests write entries, damage or lock them, and look them up again by name and key. The font
// tests join both halves: a caption size is measured, kept under a key built from the controls,
// and read back. Settings and QUORVEL_PORT are shared by the process, so they are cleared before
// each row. The declaration below lets a PortSource travel in a QTest data column.
Q_DECLARE_METATYPE(PortSource)

namespace {

// Entries of a device folder: "ttyUSB0" a link to a character device,
// "ttyUSB0:file" a plain file, "ttyUSB0:dangling" a link to nothing.
bool makeNodes(const QString &folder, const QStringList &entries)
{
    // An entry without a colon has an empty kind and becomes the link to a character device, which
    // needs no privileges, as making a real device node would. A kind not listed leaves made
    // false, so a mistyped row fails at the caller's QVERIFY instead of testing an incomplete
    // folder.
    for (const QString &entry : entries) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0);
        const QString kind = entry.section(QLatin1Char(':'), 1);
        const QString path = folder + QLatin1Char('/') + name;
        bool made = false;
        if (kind.isEmpty())
            made = QFile::link(QStringLiteral("/dev/null"), path);
        else if (kind == QLatin1String("file"))
            made = QFile(path).open(QIODevice::WriteOnly);
        else if (kind == QLatin1String("dangling"))
            made = QFile::link(folder + QStringLiteral("/gone"), path);
        if (!made)
            return false;
    }
    return true;
}

// A file that cannot be opened and an empty one both give an empty array, so a caller that needs
// the file to be there checks for content.
QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeContent(const QString &path, const QByteArray &content)
{
    // Truncating matters when the new content is shorter than the old: without it the old tail
    // would stay behind a cut entry. The file is closed on return, before the cache reads it.
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// A button of this width with this caption, in a window of its own.
struct CaptionedWindow
{
    // Without an other caption the list stays empty, and the fit has just the texts now on the
    // controls to go by. The label's 300 pixels leave the button as the narrow control.
    CaptionedWindow(int width, const QString &caption, const QString &other = {})
    {
        button.setGeometry(0, 0, width, 25);
        button.setText(caption);
        label.setGeometry(0, 30, 300, 25);
        label.setText(QStringLiteral("状态"));
        if (!other.isEmpty())
            others << OtherCaption{&button, other};
    }
    // The pointers lead into this struct and hold no ownership, so they are good for as long as
    // the CaptionedWindow lives.
    QList<const QWidget *> controls() const { return {&button, &label}; }

    // Declared before its children on purpose of lifetime: members are destroyed in reverse, so
    // button and label leave their parent first. Were the window to go first, it would delete
    // children that are not on the heap.
    QWidget window;
    QPushButton button{&window};
    QLabel label{&window};
    QList<OtherCaption> others;
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void startupPort_data();
    void startupPort();
    void adapterNodesInCountingOrder();

    void cacheKeepsPerKey_data();
    void cacheKeepsPerKey();
    void damagedCacheFileIsNotUsed_data();
    void damagedCacheFileIsNotUsed();
    void cacheThatCannotBeWrittenOrRead_data();
    void cacheThatCannotBeWrittenOrRead();
    void cacheFolder_data();
    void cacheFolder();

    void captionFontFromTheCache_data();
    void captionFontFromTheCache();
    void captionFitKeyFollowsTheControls_data();
    void captionFitKeyFollowsTheControls();
    void windowFontWithAndWithoutCache();

private:
    // A member and not a local, so that the folder outlasts every test function that reads or
    // writes settings.
    QTemporaryDir m_config;
};

// QTest calls this once before the first init(), which clears the settings wholesale; the place
// they are kept in has to be chosen by then.
void TestStartup::initTestCase()
{
    useSettingsIn(m_config.path());
}

// Runs before each test function and again before each data row. A port set or remembered by one
// row would otherwise outrank the adapters of the next.
void TestStartup::init()
{
    qunsetenv("QUORVEL_PORT");
    QSettings().clear();
}

// The first three rows go down the order of precedence: the first offers all four sources and
// expects the command line, and each next one drops the winner before it. From the fourth on, just
// the nodes decide.
void TestStartup::startupPort_data()
{
    QTest::addColumn<QByteArray>("commandLine");
    QTest::addColumn<QByteArray>("environment");
    QTest::addColumn<QByteArray>("remembered");
    QTest::addColumn<QStringList>("nodes");
    QTest::addColumn<QString>("expected"); // %1: the device folder
    QTest::addColumn<PortSource>("source");

    // Empty stands for a source that is absent: startupPort() then sets neither the variable nor
    // the setting.
    const QByteArray none;
    const QStringList oneAdapter{QStringLiteral("ttyS0"), QStringLiteral("ttyUSB0")};
    QTest::newRow("--port, an adapter present") << QByteArray("/dev/named") << QByteArray("/dev/env") << QByteArray("/dev/kept")
                                                << oneAdapter << QStringLiteral("/dev/named") << PortSource::CommandLine;
    QTest::newRow("QUORVEL_PORT, an adapter present") << none << QByteArray("/dev/env") << QByteArray("/dev/kept") << oneAdapter
                                                      << QStringLiteral("/dev/env") << PortSource::Environment;
    QTest::newRow("remembered, an adapter present") << none << none << QByteArray("/dev/kept") << oneAdapter
                                                    << QStringLiteral("/dev/kept") << PortSource::Remembered;
    QTest::newRow("one USB adapter") << none << none << none << oneAdapter << QStringLiteral("%1/ttyUSB0")
                                     << PortSource::OnlyUsbAdapter;
    QTest::newRow("one ACM adapter") << none << none << none << QStringList{QStringLiteral("ttyACM3")}
                                     << QStringLiteral("%1/ttyACM3") << PortSource::OnlyUsbAdapter;
    // USB and ACM nodes are counted together: one of each makes two, so neither is picked and the
    // default is used.
    QTest::newRow("two adapters") << none << none << none
                                  << QStringList{QStringLiteral("ttyUSB0"), QStringLiteral("ttyACM0")}
                                  << QStringLiteral("/dev/ttyS0") << PortSource::Default;
    QTest::newRow("none") << none << none << none << QStringList{QStringLiteral("ttyS0"), QStringLiteral("ttyS1")}
                          << QStringLiteral("/dev/ttyS0") << PortSource::Default;
    QTest::newRow("an empty folder") << none << none << none << QStringList() << QStringLiteral("/dev/ttyS0")
                                     << PortSource::Default;
    QTest::newRow("a plain file is no adapter") << none << none << none << QStringList{QStringLiteral("ttyUSB0:file")}
                                                << QStringLiteral("/dev/ttyS0") << PortSource::Default;
    // If the dangling link counted there would be two adapters and the default would win; getting
    // ttyACM0 shows that it was left out of the count.
    QTest::newRow("a dangling link is no adapter")
            << none << none << none << QStringList{QStringLiteral("ttyUSB1:dangling"), QStringLiteral("ttyACM0")}
            << QStringLiteral("%1/ttyACM0") << PortSource::OnlyUsbAdapter;
    // Of the five names just ttyUSB12 has a known prefix followed by digits to the end. Should one
    // of the others be accepted, the count would be two and the expected path would turn into the
    // default.
    QTest::newRow("names without a number are none")
            << none << none << none
            << QStringList{QStringLiteral("ttyUSB"), QStringLiteral("ttyUSBx"), QStringLiteral("ttyACM0a"),
                           QStringLiteral("xttyUSB0"), QStringLiteral("ttyUSB12")}
            << QStringLiteral("%1/ttyUSB12") << PortSource::OnlyUsbAdapter;
}

void TestStartup::startupPort()
{
    QFETCH(QByteArray, commandLine);
    QFETCH(QByteArray, environment);
    QFETCH(QByteArray, remembered);
    QFETCH(QStringList, nodes);
    QFETCH(QString, expected);
    QFETCH(PortSource, source);

    QTemporaryDir dev;
    QVERIFY(makeNodes(dev.path(), nodes));
    // init() has unset the variable, so skipping an empty value leaves it unset, which is not the
    // same as set to nothing.
    if (!environment.isEmpty())
        qputenv("QUORVEL_PORT", environment);
    if (!remembered.isEmpty())
        QSettings().setValue(QLatin1String(settingskeys::Port), remembered);
    // The leading :: is needed: inside the class the plain name means this test slot, which takes
    // no arguments.
    const PortChoice port = ::startupPort(commandLine, QFile::encodeName(dev.path()));
    // arg() is called just for texts with a %1, as Qt warns when there is no marker to replace. A
    // fixed path such as /dev/ttyS0 is compared as it stands.
    QCOMPARE(port.path, QFile::encodeName(expected.contains(QLatin1String("%1")) ? expected.arg(dev.path()) : expected));
    QCOMPARE(port.source, source);
}

// Numbers are compared as numbers: ttyUSB2 comes before ttyUSB10, where a comparison by characters
// would turn them round. The serial node and the plain file drop out, and a folder that does not
// exist gives an empty list, not a failure.
void TestStartup::adapterNodesInCountingOrder()
{
    QTemporaryDir dev;
    QVERIFY(makeNodes(dev.path(), {QStringLiteral("ttyUSB10"), QStringLiteral("ttyUSB2"), QStringLiteral("ttyACM0"),
                                   QStringLiteral("ttyS0"), QStringLiteral("ttyUSB3:file")}));
    const QByteArray folder = QFile::encodeName(dev.path());
    QList<QByteArray> paths;
    for (const PortCandidate &port : usbAdapterNodes(folder)) {
        QVERIFY(port.usbAdapter);
        paths << port.path;
    }
    QCOMPARE(paths, (QList<QByteArray>{folder + "/ttyACM0", folder + "/ttyUSB2", folder + "/ttyUSB10"}));
    QVERIFY(usbAdapterNodes(folder + "/missing").isEmpty());
}

void TestStartup::cacheKeepsPerKey_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("text") << QByteArray("10.5");
    // A kept empty value has to come back as a value that is empty, distinct from the nullopt of a
    // key never kept.
    QTest::newRow("empty") << QByteArray();
    // 257 bytes: 0 to 255 and one more newline at the end. A format that stopped at a zero byte or
    // a line end, or trimmed the last newline, would return something shorter.
    QTest::newRow("every byte") << [] {
        QByteArray bytes;
        for (int i = 0; i < 256; ++i)
            bytes += char(i);
        return bytes + '\n';
    }();
}

void TestStartup::cacheKeepsPerKey()
{
    QFETCH(QByteArray, value);
    QTemporaryDir dir;
    // A folder not there yet is made.
    const StartupCache cache(dir.filePath(QStringLiteral("deeper/Quorvel")));
    // Asked before anything is kept, when not even the folder is there: the answer is no value,
    // not an error.
    QVERIFY(!cache.value(QStringLiteral("result"), "key").has_value());
    QVERIFY(cache.keep(QStringLiteral("result"), "key", value));
    QCOMPARE(cache.value(QStringLiteral("result"), "key"), std::optional<QByteArray>(value));
    QVERIFY(!cache.value(QStringLiteral("result"), "other key").has_value());
    QVERIFY(!cache.value(QStringLiteral("other"), "key").has_value());
    // Kept again for another key, the first is gone.
    QVERIFY(cache.keep(QStringLiteral("result"), "other key", "2"));
    // A name holds one entry at a time, so keeping under a second key replaces the first and the
    // folder does not grow with the number of keys.
    QVERIFY(!cache.value(QStringLiteral("result"), "key").has_value());
    QCOMPARE(cache.value(QStringLiteral("result"), "other key"), std::optional<QByteArray>("2"));
}

void TestStartup::damagedCacheFileIsNotUsed_data()
{
    // Besides -1 there is -2, which takes four bytes off the end; zero or more is the length left.
    // An empty file is thus a cut to 0, since an empty replacement means none.
    QTest::addColumn<int>("cutTo"); // -1: not cut
    // Because 0 means none, the first byte itself cannot be chosen; the row for the first line
    // changes the byte at offset 1.
    QTest::addColumn<int>("flipAt"); // from the end when negative; 0: none
    QTest::addColumn<QByteArray>("replaced"); // the whole file, when not empty

    QTest::newRow("empty file") << 0 << 0 << QByteArray();
    QTest::newRow("cut in the head") << 40 << 0 << QByteArray();
    QTest::newRow("cut in the value") << -2 << 0 << QByteArray();
    QTest::newRow("a byte of the value changed") << -1 << -3 << QByteArray();
    QTest::newRow("a byte of the key's digest changed") << -1 << 30 << QByteArray();
    QTest::newRow("a byte of the first line changed") << -1 << 1 << QByteArray();
    QTest::newRow("other bytes altogether") << -1 << 0 << QByteArray(300, '\x7f');
}

void TestStartup::damagedCacheFileIsNotUsed()
{
    QFETCH(int, cutTo);
    QFETCH(int, flipAt);
    QFETCH(QByteArray, replaced);
    QTemporaryDir dir;
    const StartupCache cache(dir.path());
    QVERIFY(cache.keep(QStringLiteral("result"), "key", "the value kept"));
    const QString path = dir.filePath(QStringLiteral("result"));
    QByteArray content = fileContent(path);
    // Also shows that the entry's name is its file name in the folder, since a missing file would
    // read as empty.
    QVERIFY(!content.isEmpty());
    if (!replaced.isEmpty())
        content = replaced;
    // Replacing comes first, then cutting, then the flip, so a negative flipAt counts from the end
    // of what is left: -3 in 50 bytes is offset 47.
    if (cutTo == -2)
        content.chop(4);
    else if (cutTo >= 0)
        content.truncate(cutTo);
    if (flipAt != 0) {
        const qsizetype at = flipAt > 0 ? flipAt : content.size() + flipAt;
        // Inverting one bit makes the byte differ whatever it was and keeps the length, so the
        // damage can be noticed from the content alone.
        content[at] = char(content[at] ^ 0x20);
    }
    QVERIFY(writeContent(path, content));
    QVERIFY(!cache.value(QStringLiteral("result"), "key").has_value());
    // Kept anew over it.
    QVERIFY(cache.keep(QStringLiteral("result"), "key", "again"));
    QCOMPARE(cache.value(QStringLiteral("result"), "key"), std::optional<QByteArray>("again"));
}

void TestStartup::cacheThatCannotBeWrittenOrRead_data()
{
    QTest::addColumn<QString>("fault");
    // Whether the value kept before the fault is still found; writable tells whether a new one can
    // be kept after it.
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("writable");
    // A file where the folder would be: even root cannot make it.
    QTest::newRow("a file in the way") << QStringLiteral("file") << false << false;
    // Modes root passes by; the run as an ordinary user sees them.
    QTest::newRow("folder not writable") << QStringLiteral("read-only folder") << true << false;
    // Without the execute right on the folder the file in it cannot be reached by name, though its
    // own modes are unchanged.
    QTest::newRow("folder not readable") << QStringLiteral("closed folder") << false << false;
    // QSaveFile does not replace a file it may not write.
    QTest::newRow("file neither readable nor writable") << QStringLiteral("closed file") << false << false;
}

void TestStartup::cacheThatCannotBeWrittenOrRead()
{
    QFETCH(QString, fault);
    QFETCH(bool, readable);
    QFETCH(bool, writable);
    // Just the rows that rely on modes are skipped for root; the file in the way is tested for
    // every user.
    if (fault != QLatin1String("file") && ::geteuid() == 0)
        QSKIP("root reads and writes whatever the modes; the run as nobody checks this");
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Quorvel"));
    const StartupCache cache(folder);
    if (fault == QLatin1String("file")) {
        QVERIFY(writeContent(folder, "not a folder"));
    } else {
        // Has to come before the modes are changed, as afterwards there would be no entry whose
        // readability could be tested.
        QVERIFY(cache.keep(QStringLiteral("result"), "key", "kept"));
        const QString file = folder + QStringLiteral("/result");
        if (fault == QLatin1String("closed file"))
            QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions()));
        else
            QVERIFY(QFile::setPermissions(folder, fault == QLatin1String("read-only folder")
                                                          ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                          : QFileDevice::Permissions()));
    }
    // Looked up before the next keep(), which on success would replace this entry and make the
    // answer meaningless.
    QCOMPARE(cache.value(QStringLiteral("result"), "key").has_value(), readable);
    QCOMPARE(cache.keep(QStringLiteral("result"), "other key", "new"), writable);
    QCOMPARE(cache.value(QStringLiteral("result"), "other key").has_value(), writable);

    // The captions' font is worked out all the same.
    CaptionedWindow w(40, QStringLiteral("Disconnect the port"));
    const QFont computed = fittingFont(w.controls(), w.window.font());
    // Called twice because a first call that could not store its result must not spoil the second;
    // both have to equal the font measured without a cache.
    QCOMPARE(fittingFont(w.controls(), w.window.font(), w.others, cache), computed);
    QCOMPARE(fittingFont(w.controls(), w.window.font(), w.others, cache), computed);
    // Gives the owner the rights back, so that QTemporaryDir can enter the folder and remove it
    // when the test ends.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestStartup::cacheFolder_data()
{
    QTest::addColumn<QByteArray>("xdgCacheHome");
    QTest::addColumn<QString>("expected"); // ~: the home folder
    QTest::newRow("XDG_CACHE_HOME") << QByteArray("/somewhere/cache") << QStringLiteral("/somewhere/cache/Quorvel");
    QTest::newRow("not set") << QByteArray() << QStringLiteral("~/.cache/Quorvel");
    QTest::newRow("relative: not taken") << QByteArray("relative/cache") << QStringLiteral("~/.cache/Quorvel");
}

void TestStartup::cacheFolder()
{
    QFETCH(QByteArray, xdgCacheHome);
    QFETCH(QString, expected);
    const QByteArray before = qgetenv("XDG_CACHE_HOME");
    // qgetenv() gives an empty array both for an unset variable and for one set to nothing, so
    // this flag is what lets the old state be restored exactly.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
    if (xdgCacheHome.isEmpty())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", xdgCacheHome);
    const QString folder = StartupCache::defaultFolder();
    // Restored before the comparison, since a failing QCOMPARE returns from the function and would
    // leave the changed variable to later tests.
    if (wasSet)
        qputenv("XDG_CACHE_HOME", before);
    else
        qunsetenv("XDG_CACHE_HOME");
    QCOMPARE(folder, QString(expected).replace(QLatin1Char('~'), QDir::homePath()));
}

void TestStartup::captionFontFromTheCache_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("smaller");
    QTest::newRow("fits") << 200 << QString::fromUtf8(caption::Connect) << QString::fromUtf8(caption::Disconnect) << false;
    QTest::newRow("a smaller font") << 60 << QStringLiteral("Connect port") << QStringLiteral("Disconnect port") << true;
    // The button shows the short "Port", which alone is no reason to shrink; the font has to suit
    // the caption it will show at another time.
    QTest::newRow("the other caption is the longer") << 60 << QStringLiteral("Port") << QStringLiteral("Disconnect port")
                                                     << true;
}

void TestStartup::captionFontFromTheCache()
{
    QFETCH(int, width);
    QFETCH(QString, caption);
    QFETCH(QString, other);
    QFETCH(bool, smaller);
    QTemporaryDir dir;
    const StartupCache cache(dir.path());
    CaptionedWindow w(width, caption, other);
    const QFont base = w.window.font();
    const QFont computed = fittingFont(w.controls(), base, w.others);
    // Guards the row itself: if the base font already fitted the 60 pixels, the comparisons below
    // would pass without a reduced size ever being kept.
    QCOMPARE(computed != base, smaller);
    // Worked out and kept, then taken from the cache: the same font.
    QCOMPARE(fittingFont(w.controls(), base, w.others, cache), computed);
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("captionfit"))));
    QCOMPARE(fittingFont(w.controls(), base, w.others, cache), computed);

    // What the cache holds for the key is what comes back, unmeasured.
    const QByteArray key = captionFitKey(w.controls(), base, w.others);
    // 7.5 is planted, not measured, so getting it back proves that the cache was used. It is exact
    // in binary, which makes the plain comparison sound.
    QVERIFY(cache.keep(QStringLiteral("captionfit"), key, "7.5"));
    QCOMPARE(fittingFont(w.controls(), base, w.others, cache).pointSizeF(), 7.5);
    // A value that is no size is worked out again, and kept.
    for (const QByteArray &bad : {QByteArray("small"), QByteArray("-3"), QByteArray("1e9"), QByteArray()}) {
        // Not a number, negative, far too large and empty: none may reach the font. Each round
        // overwrites the good size that the call of the round before has kept.
        QVERIFY(cache.keep(QStringLiteral("captionfit"), key, bad));
        QCOMPARE(fittingFont(w.controls(), base, w.others, cache), computed);
    }
    // The loop ended with the measured size in the cache, so 7.5 is planted again for the old
    // caption; a key that ignored the text would now return it.
    QVERIFY(cache.keep(QStringLiteral("captionfit"), key, "7.5"));
    // Another caption is another key: measured, not the 7.5 kept.
    w.button.setText(caption + QStringLiteral("!"));
    QCOMPARE(fittingFont(w.controls(), base, w.others, cache), fittingFont(w.controls(), base, w.others));
}

void TestStartup::captionFitKeyFollowsTheControls_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("nothing") << QString();
    QTest::newRow("a width") << QStringLiteral("width");
    QTest::newRow("a caption") << QStringLiteral("caption");
    QTest::newRow("a caption shown at times") << QStringLiteral("other");
    QTest::newRow("the base font") << QStringLiteral("font");
    QTest::newRow("a label's wrapping") << QStringLiteral("wrap");
}

void TestStartup::captionFitKeyFollowsTheControls()
{
    QFETCH(QString, change);
    // The other caption is needed here, as one of the changes edits the first element of others.
    CaptionedWindow w(80, QStringLiteral("串口连接"), QStringLiteral("串口断开"));
    QFont base = w.window.font();
    const QByteArray before = captionFitKey(w.controls(), base, w.others);
    if (change == QLatin1String("width"))
        w.button.resize(81, 25);
    else if (change == QLatin1String("caption"))
        w.button.setText(QStringLiteral("串口连"));
    else if (change == QLatin1String("other"))
        w.others.first().caption = QStringLiteral("串口断开了");
    else if (change == QLatin1String("font"))
        base.setPointSizeF(base.pointSizeF() + 1);
    else if (change == QLatin1String("wrap"))
        w.label.setWordWrap(true);
    // One comparison serves both directions: the key must stay equal when nothing changed, or the
    // cache would never be hit, and must differ after any listed change, even 80 to 81 pixels, or
    // a stale size would be used.
    QCOMPARE(captionFitKey(w.controls(), base, w.others) == before, change.isEmpty());
}

void TestStartup::windowFontWithAndWithoutCache()
{
    QTemporaryDir dir;
    const StartupCache cache(dir.path());
    // Copied, because the temporary window and the font inside it are gone at the end of this
    // statement.
    const QFont plain = Form1().font();
    // This start finds an empty cache and fills it, as the file check shows; the second one starts
    // with the entry there. Both must look like the window without a cache.
    QCOMPARE(Form1(cache).font(), plain);
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("captionfit"))));
    QCOMPARE(Form1(cache).font(), plain);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
