#ifndef E2EFEATURES_H
#define E2EFEATURES_H

// What the end-to-end tests of the command line, leaving, saving and the
// plot's menu need beyond e2esession.h: devices behind paths of their own,
// the window manager's close request, popup menus and dialogs driven from
// the keyboard, and the program started the way a person starts it.

#include "e2e/e2esession.h"
#include "support/ptypair.h"

#include <QFile>
#include <QProcess>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <unistd.h>

namespace e2e {

// The lock file the program keeps while a port is open: named after the
// device the path leads to, below /dev/ with slashes turned into underscores.
inline QString lockFilePath(const QString &devicePath)
{
    QString name = devicePath;
    if (name.startsWith(QLatin1String("/dev/")))
        name = name.mid(5);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("/var/lock/LCK..") + name;
}

// A pseudo-terminal the test plays as the device, reached by the program
// through a symbolic link in a folder of the test's own: each test device
// has its own lock file, and after an unplug a fresh terminal can take the
// same name.
class LinkedDevice
{
public:
    LinkedDevice(const QTemporaryDir &dir, const QString &name)
        : m_path(dir.filePath(name))
    {
        replace();
    }

    bool isValid() const { return m_pty && m_pty->isValid() && QFile::symLinkTarget(m_path) == m_pty->slavePath(); }
    QString path() const { return m_path; }
    QString lockFile() const { return lockFilePath(m_pty->slavePath()); }
    PtyPair &pty() { return *m_pty; }

    // A new terminal behind the same path, as when a device is plugged in
    // again.
    void replace()
    {
        m_pty = std::make_unique<PtyPair>();
        QFile::remove(m_path);
        if (m_pty->isValid())
            QFile::link(m_pty->slavePath(), m_path);
    }

    // Everything the program sent within the time, until at least count bytes.
    QByteArray read(int count, int timeoutMs = ConditionDeadlineMs) { return m_pty->read(count, timeoutMs); }

private:
    QString m_path;
    std::unique_ptr<PtyPair> m_pty;
};

// Writes all of data to the device end, never blocking past the deadline
// (the program may stop reading); true once the kernel took every byte.
inline bool writeWithin(PtyPair &pty, const QByteArray &data, int timeoutMs)
{
    const int fd = pty.masterFd();
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    QElapsedTimer timer;
    timer.start();
    qsizetype done = 0;
    while (done < data.size() && timer.elapsed() < timeoutMs) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(std::min<qsizetype>(data.size() - done, 65536)));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else if (n < 0 && errno != EINTR) {
            break;
        }
    }
    ::fcntl(fd, F_SETFL, flags);
    return done == data.size();
}

// The helper script next to this header (WM_DELETE_WINDOW, the clipboard);
// its copy where a run as nobody was given copies (tests/asnobody.sh sets
// QUORVEL_SOURCE_DIR then).
inline QString xclientScript()
{
    const QString copies = qEnvironmentVariable("QUORVEL_SOURCE_DIR");
    const QString folder = copies.isEmpty() ? QFileInfo(QString::fromUtf8(__FILE__)).absolutePath()
                                            : copies + QStringLiteral("/tests/e2e");
    return folder + QStringLiteral("/xclient.py");
}

// The program's visible top-level windows (its main window, popup menus,
// dialogs), by their class, whatever their title.
inline QStringList visibleWindows(const XSession &x)
{
    QByteArray output;
    x.tool(QStringLiteral("xdotool"),
           {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--classname"),
            QStringLiteral("^quorvel$")},
           &output);
    return QString::fromLatin1(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Waits for a visible window that was not among the ones before (a popup
// menu, a dialog) and gives it the keyboard, as a window manager would.
inline QString waitForNewWindow(const XSession &x, const QStringList &before, int timeoutMs = ConditionDeadlineMs)
{
    const QSet<QString> old(before.cbegin(), before.cend());
    QString found;
    waitUntil([&] {
        for (const QString &w : visibleWindows(x)) {
            if (!old.contains(w))
                found = w;
        }
        return !found.isEmpty();
    }, timeoutMs);
    if (!found.isEmpty())
        x.tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), found});
    return found;
}

// Waits until one window, and only one, has a title that matches (a
// dialog, a box); its id, or empty when none came.
inline QString waitForOnlyWindow(const XSession &x, const QString &title)
{
    QString found;
    waitUntil([&] {
        const QStringList windows = x.windows(title);
        if (windows.size() == 1)
            found = windows.first();
        return !found.isEmpty();
    });
    return found;
}

inline bool keys(const XSession &x, const QStringList &names)
{
    QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")};
    return x.tool(QStringLiteral("xdotool"), arguments + names);
}

inline bool typeText(const XSession &x, const QString &text)
{
    return x.tool(QStringLiteral("xdotool"),
                  {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

inline bool rightClick(const XSession &x, QPoint at)
{
    return x.tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                              QString::number(at.y()), QStringLiteral("click"),
                                              QStringLiteral("3")});
}

// What a window manager's close button does: WM_DELETE_WINDOW to the window.
inline bool requestClose(const XSession &x, const QString &window)
{
    return x.tool(QStringLiteral("/usr/bin/python3"), {xclientScript(), QStringLiteral("close"), window});
}

// The value column of an exported trace (导出数据…), one entry per position.
inline QList<int> exportedValues(const QString &path)
{
    QList<int> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(',');
        if (fields.size() == 5)
            values << fields[3].toInt();
    }
    return values;
}

// The window that has the keyboard, as the X server says.
inline QString focusedWindow(const XSession &x)
{
    QByteArray output;
    x.tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}, &output);
    return QString::fromLatin1(output).trimmed();
}

inline QString mainWindow(const XSession &x)
{
    const QStringList windows = x.windows(QStringLiteral("^300$"));
    return windows.size() == 1 ? windows.first() : QString();
}

// Starts the program with the arguments and environment, its settings in
// configDir; returns it once its window is up where the controls are
// expected, or null.
inline std::unique_ptr<Program> startQuorvel(const XSession &x, const QString &configDir,
                                             const QStringList &arguments = {},
                                             const QProcessEnvironment &extra = {})
{
    QProcessEnvironment env = extra;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configDir);
    auto program = std::make_unique<Program>(x, buildPath(QStringLiteral("quorvel")), arguments, env);
    const bool up = waitUntil([&] { return !program->running() || !mainWindow(x).isEmpty(); });
    if (!up || !program->running() || !mainWindowInPlace(x)) {
        qWarning("quorvel did not show its window: %s", qPrintable(program->errors()));
        return {};
    }
    return program;
}

// Runs the program to its end without a window; false when it ran over time.
struct Finished
{
    bool normalExit = false;
    int status = -1;
    QByteArray out;
    QByteArray err;
};

inline Finished runToEnd(const QStringList &arguments, const QProcessEnvironment &env, int timeoutMs = ConditionDeadlineMs)
{
    Finished result;
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(buildPath(QStringLiteral("quorvel")), arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return result;
    }
    result.normalExit = process.exitStatus() == QProcess::NormalExit;
    result.status = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// Picture1's inside, in screen pixels: right-clicking it opens its menu.
inline QPoint plotPoint() { return plot.center(); }

// A session bus of the test's own, on which the program's accessibility
// bus is found; the environment that has the program use it, empty when
// the bus did not start.
inline QProcessEnvironment startAccessibilityBus(const XSession &x, std::unique_ptr<Program> &bus)
{
    bus = std::make_unique<Program>(x, QStringLiteral("dbus-daemon"),
                                    QStringList{QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                QStringLiteral("--print-address=1")});
    if (!waitUntil([&] { return bus->firstLine().startsWith(QLatin1String("unix:")); }))
        return {};
    QProcessEnvironment a11y;
    a11y.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus->firstLine());
    a11y.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    return a11y;
}

// The labels a screen reader reads on that bus: those of the program's
// windows, or those of its alerts (message boxes).
inline QStringList screenReaderLabels(const XSession &x, Program &bus, bool windows = true)
{
    QProcessEnvironment readerEnv = x.environment();
    readerEnv.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.firstLine());
    QStringList arguments{QFileInfo(xclientScript()).absolutePath() + QStringLiteral("/alerttext.py")};
    if (windows)
        arguments << QStringLiteral("--window");
    arguments << QStringLiteral("Quorvel");
    QProcess reader;
    reader.setProcessEnvironment(readerEnv);
    reader.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!reader.waitForFinished(ConditionDeadlineMs) || reader.exitCode() != 0)
        return {};
    return QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Waits for a label of the program's windows, as a screen reader on that
// bus reads them, that matches the form; its match (none when the wait ran
// out), and in labels the ones last read.
inline QRegularExpressionMatch waitForWindowLabel(const XSession &x, Program &bus, const QRegularExpression &form,
                                                  QStringList &labels)
{
    QRegularExpressionMatch match;
    waitUntil([&] {
        labels = screenReaderLabels(x, bus);
        for (const QString &label : labels) {
            match = form.match(label);
            if (match.hasMatch())
                return true;
        }
        return false;
    });
    return match;
}

// Picture1's menu opened with the right button and driven by the keys
// named; it has closed on return.
inline void choosePlotMenu(const XSession &x, const QStringList &keyNames)
{
    const QStringList before = visibleWindows(x);
    QVERIFY(rightClick(x, plotPoint()));
    const QString menu = waitForNewWindow(x, before);
    QVERIFY(!menu.isEmpty());
    QVERIFY(keys(x, keyNames));
    QVERIFY(waitUntil([&] { return !visibleWindows(x).contains(menu); }));
}

// A trace with a shape: a ramp up, then a plateau, 200 samples in all (the
// start-up sweep of 400 units).
inline QByteArray knownTrace()
{
    QByteArray bytes;
    for (int i = 0; i < 120; ++i)
        bytes += char(20 + i * 2);
    bytes += QByteArray(80, char(90));
    return bytes;
}

// The program on the device, its settings in dir, connected, with
// knownTrace() drawn and sampling stopped again.
inline void startWithKnownTrace(const XSession &x, const QTemporaryDir &dir, LinkedDevice &device,
                                std::unique_ptr<Program> &program)
{
    program = startQuorvel(x, dir.filePath(QStringLiteral("config")), {QStringLiteral("--port"), device.path()});
    QVERIFY(program);
    QVERIFY(x.click(command2));
    QCOMPARE(device.read(1), QByteArray("d"));
    QVERIFY(x.click(command1));
    QCOMPARE(device.read(1), QByteArray("o"));
    QVERIFY(device.pty().write(knownTrace()));
    // Drawn to its last stored position, 398.
    QVERIFY(waitUntil([&] { return !ColourPixels(x.plotImage(), Red).rowsIn(plotColumn(398)).empty(); }));
    QVERIFY(x.click(command1));
    QCOMPARE(device.read(1), QByteArray("d"));
}

// The window's shortcut (ctrl+s, ctrl+e), then the path typed into the save
// dialog's file name field; returns once the file is in place and the
// dialog has gone.
inline void saveThroughDialog(const XSession &x, const QString &shortcut, const QString &path)
{
    QVERIFY(x.tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow(x)}));
    const QStringList before = visibleWindows(x);
    QVERIFY(keys(x, {shortcut}));
    QVERIFY(!waitForNewWindow(x, before).isEmpty());
    // The file name field has the focus, a suggested name in it.
    QVERIFY(keys(x, {QStringLiteral("ctrl+a")}));
    QVERIFY(typeText(x, path));
    QVERIFY(keys(x, {QStringLiteral("Return")}));
    QVERIFY(waitUntil([&] { return QFile::exists(path); }));
    QVERIFY(waitUntil([&] { return visibleWindows(x) == before; }));
}

} // namespace e2e

#endif // E2EFEATURES_H
