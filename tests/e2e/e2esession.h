#ifndef E2ESESSION_H
#define E2ESESSION_H

// The real program on a private X server, driven from outside through the X
// tools (xdotool, ImageMagick's import) the way a person's mouse and eyes
// meet it. With no window manager the window sits at the screen's origin
// without a frame, so window pixels are screen pixels.

#include "display/plotview.h"
#include "support/waits.h"
#include "window/controls.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <vector>

namespace e2e {

inline QString buildPath(const QString &relative)
{
    return qEnvironmentVariable("QUORVEL_BUILD_DIR") + QLatin1Char('/') + relative;
}

// Controls in window pixels, from the window's own control table.
const QRect command1 = controls::windowRect(controls::byName("Command1"));
const QRect command2 = controls::windowRect(controls::byName("Command2"));
const QRect command3 = controls::windowRect(controls::byName("Command3"));
const QRect command4 = controls::windowRect(controls::byName("Command4"));
const QRect hScroll2 = controls::windowRect(controls::byName("HScroll2"));
// Inside the picture box's border; the graticule's origin.
const QRect plot = controls::windowRect(controls::byName("Picture1"))
                           .adjusted(PlotView::BorderWidth, PlotView::BorderWidth,
                                     -PlotView::BorderWidth, -PlotView::BorderWidth);

// The scroll bar's right arrow button, at its right end.
inline QPoint hScroll2RightArrow() { return {hScroll2.right() - 4, hScroll2.center().y()}; }

// Plot pixel of a point in the start-up system (400 by 250 units): the
// edges of the range fall on the outermost pixel centres.
inline int plotColumn(double x, double xSpan = 400) { return qRound(x * (plot.width() - 1) / xSpan); }
inline int plotRow(double y, double ySpan = 250) { return qRound((ySpan - y) * (plot.height() - 1) / ySpan); }

constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb White = 0xFFFFFFFF;

// Pixels of one colour in an image, with helpers for where they lie.
struct ColourPixels
{
    ColourPixels(const QImage &image, QRgb colour)
    {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == colour)
                    points.emplace_back(x, y);
    }
    int count() const { return int(points.size()); }
    std::vector<int> columns() const
    {
        std::vector<int> result;
        for (const QPoint &p : points)
            result.push_back(p.x());
        std::sort(result.begin(), result.end());
        result.erase(std::unique(result.begin(), result.end()), result.end());
        return result;
    }
    std::vector<int> rowsIn(int column) const
    {
        std::vector<int> result;
        for (const QPoint &p : points)
            if (p.x() == column)
                result.push_back(p.y());
        std::sort(result.begin(), result.end());
        return result;
    }
    int minRow() const
    {
        int r = INT_MAX;
        for (const QPoint &p : points)
            r = std::min(r, p.y());
        return r;
    }
    int maxRow() const
    {
        int r = -1;
        for (const QPoint &p : points)
            r = std::max(r, p.y());
        return r;
    }
    std::vector<QPoint> points;
};

// Whether the white cursor shows within a position of the plot column:
// white below the graticule's own white top row.
inline bool cursorNear(const QImage &plotPicture, int column)
{
    if (plotPicture.isNull())
        return false;
    const ColourPixels white(plotPicture.copy(0, 1, plotPicture.width(), plotPicture.height() - 1), White);
    for (int c = column - 2; c <= column + 2; ++c)
        if (!white.rowsIn(c).empty())
            return true;
    return false;
}

// Runs of consecutive rows in a sorted list: a dashed line has many.
inline int runCount(const std::vector<int> &sortedRows)
{
    int runs = 0;
    for (size_t i = 0; i < sortedRows.size(); ++i)
        if (i == 0 || sortedRows[i] != sortedRows[i - 1] + 1)
            ++runs;
    return runs;
}

// Polls a condition until it holds, keeping the event loop running. Unlike
// QTRY_VERIFY it does not evaluate the condition once more at the end, so a
// condition that takes a fresh screenshot leaves behind the one that held.
template <typename Condition>
bool waitUntil(Condition condition, int timeoutMs = ConditionDeadlineMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(50);
    }
    return true;
}

// Xvfb on a display number of its own choosing (-displayfd), so tests can
// run side by side; the tools below all talk to it.
class XSession
{
public:
    XSession()
    {
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1024x768x24"),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (!m_server.waitForStarted(ConditionDeadlineMs))
            return;
        QElapsedTimer timer;
        timer.start();
        while (!m_server.canReadLine() && m_server.state() == QProcess::Running && timer.elapsed() < ConditionDeadlineMs)
            m_server.waitForReadyRead(100);
        const QByteArray number = m_server.readLine().trimmed();
        if (!number.isEmpty())
            m_display = QLatin1Char(':') + QString::fromLatin1(number);
    }

    ~XSession()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000))
                m_server.kill();
            m_server.waitForFinished(5000);
        }
    }

    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    bool isValid() const { return !m_display.isEmpty(); }
    QString display() const { return m_display; }
    // The server goes, as at the end of a desktop session.
    bool stopServer()
    {
        m_server.terminate();
        return m_server.waitForFinished(ConditionDeadlineMs);
    }
    QString serverErrors() { return QString::fromLocal8Bit(m_server.readAllStandardError()); }

    // The environment for a program on this display: the tests themselves
    // run offscreen, the program must use the X server; a device of the
    // developer's own must not leak in.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QUORVEL_PORT"));
        // The window's language is the C locale's, Chinese, whatever the
        // developer's desktop speaks; a test of the language sets its own.
        env.remove(QStringLiteral("LANGUAGE"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        // What the program keeps from one start to the next stays with the test.
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_cache.path());
        return env;
    }

    // Runs one X tool to its end; true when it exited with 0.
    bool tool(const QString &program, const QStringList &arguments, QByteArray *output = nullptr) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(program, arguments);
        if (!process.waitForFinished(ConditionDeadlineMs)) {
            qWarning("%s did not end within %d ms", qPrintable(program), ConditionDeadlineMs);
            process.kill();
            process.waitForFinished(5000);
            return false;
        }
        if (output)
            *output = process.readAllStandardOutput();
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    bool click(QPoint at, int times = 1) const
    {
        QStringList arguments{QStringLiteral("mousemove"), QString::number(at.x()),
                              QString::number(at.y()), QStringLiteral("click")};
        if (times > 1)
            arguments << QStringLiteral("--repeat") << QString::number(times)
                      << QStringLiteral("--delay") << QStringLiteral("20");
        arguments << QStringLiteral("1");
        return tool(QStringLiteral("xdotool"), arguments);
    }
    bool click(const QRect &control) const { return click(control.center()); }

    bool key(const QString &name) const
    {
        return tool(QStringLiteral("xdotool"), {QStringLiteral("key"), name});
    }

    // Visible top-level windows whose title matches the pattern.
    QStringList windows(const QString &titlePattern) const
    {
        QByteArray output;
        tool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--name"), titlePattern}, &output);
        return QString::fromLatin1(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QRect geometry(const QString &window) const
    {
        QByteArray output;
        if (!tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window},
                  &output))
            return {};
        const QString text = QString::fromLatin1(output);
        const auto field = [&text](const char *name) {
            const QRegularExpression re(QStringLiteral("^%1=(-?\\d+)$").arg(QLatin1String(name)),
                                        QRegularExpression::MultilineOption);
            return re.match(text).captured(1).toInt();
        };
        return {field("X"), field("Y"), field("WIDTH"), field("HEIGHT")};
    }

    // The whole screen as the X server shows it.
    QImage screenshot() const
    {
        QByteArray ppm;
        if (!tool(QStringLiteral("import"),
                  {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-depth"),
                   QStringLiteral("8"), QStringLiteral("ppm:-")},
                  &ppm))
            return {};
        QImage image;
        image.loadFromData(ppm, "PPM");
        return image.convertToFormat(QImage::Format_RGB32);
    }

    QImage plotImage() const
    {
        const QImage screen = screenshot();
        return screen.isNull() ? QImage() : screen.copy(plot);
    }

    // How a control looks now, in window pixels.
    QImage look(const QRect &control) const
    {
        const QImage screen = screenshot();
        return screen.isNull() ? QImage() : screen.copy(control);
    }

private:
    QProcess m_server;
    QString m_display;
    QTemporaryDir m_cache;
};

// A process under test. Its output is kept and shown when the test fails.
class Program
{
public:
    // childSetup runs in the child just before it executes the program.
    Program(const XSession &x, const QString &program, const QStringList &arguments = {},
            const QProcessEnvironment &extra = {}, const std::function<void()> &childSetup = {})
    {
        QProcessEnvironment env = x.environment();
        for (const QString &name : extra.keys())
            env.insert(name, extra.value(name));
        m_process.setProcessEnvironment(env);
        if (childSetup)
            m_process.setChildProcessModifier(childSetup);
        m_process.start(program, arguments);
        m_process.waitForStarted(ConditionDeadlineMs);
    }

    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
        if (QTest::currentTestFailed()) {
            const QString name = m_process.program();
            qInfo("%s stdout:\n%s", qPrintable(name), qPrintable(output()));
            qInfo("%s stderr:\n%s", qPrintable(name), qPrintable(errors()));
        }
    }

    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    QProcess &process() { return m_process; }
    bool running() const { return m_process.state() == QProcess::Running; }
    bool exitedWith(int code) const
    {
        return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::NormalExit
               && m_process.exitCode() == code;
    }

    QString output()
    {
        m_output += m_process.readAllStandardOutput();
        return QString::fromUtf8(m_output);
    }
    QString errors()
    {
        m_errors += m_process.readAllStandardError();
        return QString::fromUtf8(m_errors);
    }
    // The first line of standard output, once it is complete.
    QString firstLine()
    {
        const QString text = output();
        const qsizetype end = text.indexOf(QLatin1Char('\n'));
        return end < 0 ? QString() : text.left(end);
    }

private:
    QProcess m_process;
    QByteArray m_output;
    QByteArray m_errors;
};

// The graticule's own pixels in the plot's inside, from its top-left, as
// the program draws it (unscaled) before anything else.
struct GraticuleMark
{
    int x, y;
    QRgb rgb;
};
inline const std::vector<GraticuleMark> &graticuleMarks()
{
    static const QRgb background = qRgb(0, 64, 64);
    static const QRgb grid = qRgb(63, 127, 127);
    static const std::vector<GraticuleMark> marks = {
        {25, 20, background},   {300, 100, background}, {200, 300, background},
        {200, 157, grid},       {396, 157, grid},       {2, 157, grid},       // centre line
        {50, 4, grid},          {50, 7, background},    {50, 10, grid},       // dotted vertical
        {199, 155, grid},       {348, 312, grid},       {348, 313, background},
        {5, 38, grid},          {13, 38, grid},         {16, 38, background}, // dotted horizontal
        {11, 153, grid},        {387, 162, grid},       {387, 163, background}, // centre ticks
        {8, 7, grid},           {9, 7, background},                           // left-edge tick
        {0, 0, qRgb(244, 244, 244)}, {2, 0, background}, {3, 0, qRgb(255, 255, 255)},
        {0, 100, qRgb(0, 0, 0)}, {0, 313, qRgb(106, 106, 106)}, {1, 314, grid},
        {200, 315, qRgb(227, 227, 227)},
    };
    return marks;
}

// Whether the plot shows the bare graticule, every mark; the first that
// does not hold is said in why.
inline bool bareGraticuleShown(const QImage &plotPicture, QString *why = nullptr)
{
    if (plotPicture.isNull()) {
        if (why)
            *why = QStringLiteral("no screenshot");
        return false;
    }
    for (const GraticuleMark &mark : graticuleMarks()) {
        const QRgb seen = plotPicture.pixel(mark.x, mark.y) | 0xFF000000;
        if (seen != (mark.rgb | 0xFF000000)) {
            if (why)
                *why = QStringLiteral("graticule (%1, %2): %3, expected %4")
                               .arg(mark.x).arg(mark.y)
                               .arg(seen & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                               .arg(mark.rgb & 0xFFFFFF, 6, 16, QLatin1Char('0'));
            return false;
        }
    }
    return true;
}

// The main window is up where the control positions above assume it: at
// the screen's origin, its client area 590 by 421 pixels.
inline bool mainWindowInPlace(const XSession &x)
{
    const QStringList windows = x.windows(QStringLiteral("^300$"));
    const QSize client(controls::ClientWidthTwips / controls::TwipsPerPixel,
                       controls::ClientHeightTwips / controls::TwipsPerPixel);
    return windows.size() == 1 && x.geometry(windows.first()) == QRect(QPoint(0, 0), client);
}

// How the scroll bar looks working, at 0, once the window has painted
// itself at start-up (it is off while sampling). A stop, a single sweep's
// end and a lost line turn it on in the handler that also shows the last
// frame, all in one paint: looking so again, it says the stopped picture is
// on screen. Null when the window never painted.
inline QImage scrollBarAtRest(const XSession &x)
{
    // The pointer off the window, so that nothing shows it hovered.
    if (!x.tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("1000"), QStringLiteral("700")}))
        return {};
    QImage look;
    if (!waitUntil([&] {
            const QImage screen = x.screenshot();
            look = screen.isNull() ? QImage() : screen.copy(hScroll2);
            return !screen.isNull() && bareGraticuleShown(screen.copy(plot));
        }))
        return {};
    return look;
}

// Waits until the scroll bar looks as at rest again (see scrollBarAtRest());
// returns the plot of the screenshot after that.
inline QImage stoppedPlot(const XSession &x, const QImage &scrollBarRest)
{
    if (scrollBarRest.isNull() || !waitUntil([&] { return x.look(hScroll2) == scrollBarRest; }))
        return {};
    return x.plotImage();
}

// Keeps the screen of a failed test in the temporary directory; call it
// from cleanup(), while the programs still run.
inline void keepScreenOnFailure(const XSession &x)
{
    if (!QTest::currentTestFailed() || !x.isValid())
        return;
    const QString path = QStringLiteral("%1/quorvel-e2e-%2.png")
                                 .arg(QDir::tempPath(), QLatin1String(QTest::currentTestFunction()));
    if (x.screenshot().save(path))
        qInfo("screen at failure: %s", qPrintable(path));
}

// init(): the test function's own X server and folder; a failure is the
// test function's.
inline void startCase(std::unique_ptr<XSession> &x, std::unique_ptr<QTemporaryDir> &dir)
{
    x = std::make_unique<XSession>();
    QVERIFY2(x->isValid(), qPrintable(x->serverErrors()));
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

// cleanup(): the screen kept when the test failed, then what the test ran
// or played, in the order given (the programs first, while the X server
// they draw on is there), the X server, and the folder last.
template <typename... Owned>
void endCase(std::unique_ptr<XSession> &x, std::unique_ptr<QTemporaryDir> &dir, std::unique_ptr<Owned> &...owned)
{
    if (x)
        keepScreenOnFailure(*x);
    (owned.reset(), ...);
    x.reset();
    dir.reset();
}

} // namespace e2e

#endif // E2ESESSION_H
