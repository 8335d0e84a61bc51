// The overview window from outside: a recording opened with --open, Ctrl+H
// shows it beside the main window, its one glitch stands above the sine in
// its column; the wheel zooms in on it, a click there shows the screen that
// holds it (the status line's time, as a screen reader reads it), the right
// button opens its menu and Home shows it all again.

#include "e2e/e2efeatures.h"
#include "window/captions.h"

#include <QtTest>

#include <cmath>
#include <memory>

using namespace e2e;

namespace {

const QRgb EnvelopeColour = qRgb(0, 230, 0);
// The default time per sample; 400 positions, 200 bytes, a screen.
constexpr double SampleMs = 0.08;
constexpr qint64 ScreenBytes = 200;
constexpr qint64 GlitchAt = 81234;

// The screen's column (from the window's left) where the envelope reaches
// highest, -1 when none, and that row.
std::pair<int, int> highestColumn(const QImage &window)
{
    int best = -1;
    int bestRow = window.height();
    for (int x = 0; x < window.width(); ++x)
        for (int y = 0; y < bestRow; ++y)
            if (window.pixel(x, y) == EnvelopeColour) {
                best = x;
                bestRow = y;
                break;
            }
    return {best, bestRow};
}

} // namespace

class TestE2eOverview : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void glitchFoundAndShown();

private:
    QStringList windowLabels() { return screenReaderLabels(*m_x, *m_bus); }
    // The status line's screen and time, as 第 N 屏，共 M 屏，T s says them.
    double statusSeconds();
    QImage overviewImage() { return m_x->look(m_x->geometry(overviewWindow())); }
    QString main()
    {
        const QStringList found = m_x->windows(QStringLiteral("^300 — glitch\\.raw$"));
        return found.size() == 1 ? found.first() : QString();
    }
    QString overviewWindow()
    {
        const QStringList found = m_x->windows(QStringLiteral("^概览$"));
        return found.size() == 1 ? found.first() : QString();
    }

    std::unique_ptr<XSession> m_x;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Program> m_bus;
    std::unique_ptr<Program> m_program;
};

void TestE2eOverview::init()
{
    startCase(m_x, m_dir);
}

void TestE2eOverview::cleanup()
{
    endCase(m_x, m_dir, m_program, m_bus);
}

double TestE2eOverview::statusSeconds()
{
    static const QRegularExpression form(QStringLiteral("^第 \\d+ 屏，共 \\d+ 屏，(\\d+\\.\\d\\d\\d) s$"));
    for (const QString &label : windowLabels()) {
        const QRegularExpressionMatch m = form.match(label);
        if (m.hasMatch())
            return m.captured(1).toDouble();
    }
    return -1;
}

void TestE2eOverview::glitchFoundAndShown()
{
    // A minute of a sine at the line rate (a peak of 228, 4.47 V), one byte of 250.
    QByteArray bytes(115200, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(quint8(std::lround(128 + 100 * std::sin(2 * M_PI * i / 50))));
    bytes[GlitchAt] = char(250);
    const QString path = m_dir->filePath(QStringLiteral("glitch.raw"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();

    const QProcessEnvironment a11y = startAccessibilityBus(*m_x, m_bus);
    QVERIFY(!a11y.isEmpty());
    // Its title names the recording.
    QProcessEnvironment env = a11y;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    m_program = std::make_unique<Program>(*m_x, buildPath(QStringLiteral("quorvel")),
                                          QStringList{QStringLiteral("--open"), path}, env);
    QVERIFY(waitUntil([&] { return !main().isEmpty(); }));
    QVERIFY(waitUntil([&] { return statusSeconds() == 0; }));

    QVERIFY(m_x->tool(QStringLiteral("xdotool"),
                      {QStringLiteral("windowfocus"), QStringLiteral("--sync"), main()}));
    QVERIFY(keys(*m_x, {QStringLiteral("ctrl+h")}));
    QVERIFY(waitUntil([&] { return !overviewWindow().isEmpty(); }));
    const QRect overview = m_x->geometry(overviewWindow());
    QVERIFY(!overview.intersects(m_x->geometry(main())));

    // The glitch alone rises above the sine, in one column.
    std::pair<int, int> glitch;
    QVERIFY(waitUntil([&] {
        glitch = highestColumn(overviewImage());
        return glitch.first >= 0;
    }));
    const QImage whole = overviewImage();
    int sineTop = whole.height();
    for (int x = 0; x < whole.width(); ++x)
        if (std::abs(x - glitch.first) > 1)
            for (int y = 0; y < sineTop; ++y)
                if (whole.pixel(x, y) == EnvelopeColour)
                    sineTop = y;
    QVERIFY2(glitch.second < sineTop - 2, qPrintable(QStringLiteral("%1 %2").arg(glitch.second).arg(sineTop)));

    // Zoomed in a notch at a time (each halves the view), the mouse kept on
    // it as a person would, until one screen fills the columns and its byte
    // takes several; a click on it then shows the screen that holds it.
    std::pair<int, int> zoomed = glitch;
    const auto widthAtTop = [this](const std::pair<int, int> &highest) {
        const QImage now = overviewImage();
        int wide = 0;
        for (int x = 0; x < now.width(); ++x)
            wide += now.pixel(x, highest.second) == EnvelopeColour ? 1 : 0;
        return wide;
    };
    for (int notch = 0; notch < 12 && widthAtTop(zoomed) < 2; ++notch) {
        const QImage before = overviewImage();
        const QPoint at = overview.topLeft() + QPoint(zoomed.first, overview.height() / 2);
        QVERIFY(m_x->tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                                      QString::number(at.y()), QStringLiteral("click"),
                                                      QStringLiteral("4")}));
        QVERIFY(waitUntil([&] { return overviewImage() != before; }));
        zoomed = highestColumn(overviewImage());
        QVERIFY(zoomed.first >= 0);
        QCOMPARE(zoomed.second, glitch.second);
    }
    QVERIFY(widthAtTop(zoomed) >= 2);
    QVERIFY(m_x->click(overview.topLeft() + QPoint(zoomed.first, overview.height() / 2)));
    const double glitchSeconds = GlitchAt * SampleMs / 1000;
    double shown = -1;
    QVERIFY2(waitUntil([&] {
        shown = statusSeconds();
        return shown > 0 && shown <= glitchSeconds + 1e-9 && glitchSeconds - shown < ScreenBytes * SampleMs / 1000;
    }), qPrintable(QString::number(shown, 'f', 3)));

    // The right button opens its menu; Escape closes it; Home shows it all,
    // the glitch back in its column.
    const QStringList before = visibleWindows(*m_x);
    QVERIFY(rightClick(*m_x, overview.center()));
    const QString menu = waitForNewWindow(*m_x, before);
    QVERIFY(!menu.isEmpty());
    QVERIFY(keys(*m_x, {QStringLiteral("Escape")}));
    QVERIFY(waitUntil([&] { return !visibleWindows(*m_x).contains(menu); }));
    QVERIFY(m_x->tool(QStringLiteral("xdotool"),
                      {QStringLiteral("windowfocus"), QStringLiteral("--sync"), overviewWindow()}));
    QVERIFY(keys(*m_x, {QStringLiteral("Home")}));
    QVERIFY(waitUntil([&] { return highestColumn(overviewImage()) == glitch; }));

    // Closing the main window ends the program with the overview open.
    QVERIFY(requestClose(*m_x, main()));
    QVERIFY(waitUntil([&] { return !m_program->running(); }));
    QVERIFY(m_program->exitedWith(0));
}

QTEST_MAIN(TestE2eOverview)
#include "tst_e2e_overview.moc"
