// The spectrum window on a real main window and a pseudo-terminal device:
// opening it from the menu and the key, where it stands, what it shows
// stopped and live, the cursor, and its saving.
#include "devicewindow.h"
#include "sidewindowfixture.h"
#include "app/settingskeys.h"
#include "window/frequencywindow.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QWindow>
#include <QBackingStore>

#include <cmath>

namespace {

QString t(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A sine of periodSamples around the middle of the range.
QByteArray sineWave(int count, double periodSamples, int amplitude = 100)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char(quint8(std::lround(128 + amplitude * std::sin(2 * M_PI * i / periodSamples)))));
    return bytes;
}

// A level as the measurement box writes its figures: three significant
// figures, zeros kept ("6.36", "-12.3", "-123", "0.0512").
const QString FigureForm =
        QStringLiteral("(-?(?:[1-9]\\d{2,}|[1-9]\\d\\.\\d|[1-9]\\.\\d\\d|0\\.0*[1-9]\\d\\d|0\\.00))");

// The peak's frequency in Hz as the readout gives it, -1 without one.
double peakHz(const QString &readout)
{
    static const QRegularExpression form(QStringLiteral("^峰值 (\\d+(?:\\.\\d+)?)(k?)Hz，") + FigureForm
                                         + QStringLiteral("dBV$"));
    const QRegularExpressionMatch m = form.match(readout);
    if (!m.hasMatch())
        return -1;
    return m.captured(1).toDouble() * (m.captured(2).isEmpty() ? 1 : 1000);
}

// The transform size of n samples zero-padded to twice their number: the
// next even size made of the factors 2, 3 and 5 only.
int paddedSize(int n)
{
    for (int m = n;; ++m) {
        int rest = m;
        for (int f : {2, 3, 5})
            while (rest % f == 0)
                rest /= f;
        if (rest == 1)
            return 2 * m;
    }
}

// The level in dBV of each bin 1 to size / 2 of the samples, straight from
// the definition: mean off, Hann window sin²(πi/n), the sum of the bin's
// complex exponentials in long double, |X| · 2 / Σw in volts of amplitude
// and that over √2 as RMS; -200 for an empty bin.
std::vector<double> directLevels(const QByteArray &bytes, int size)
{
    const int n = int(bytes.size());
    long double mean = 0;
    for (char b : bytes)
        mean += quint8(b);
    mean /= n;
    std::vector<long double> x(static_cast<std::size_t>(n));
    long double windowSum = 0;
    for (int i = 0; i < n; ++i) {
        const long double w = std::pow(std::sin(M_PIl * i / n), 2.0L);
        windowSum += w;
        x[std::size_t(i)] = (quint8(bytes[i]) - mean) * 5 / 255 * w;
    }
    std::vector<double> levels;
    for (int k = 1; k <= size / 2; ++k) {
        long double re = 0;
        long double im = 0;
        for (int i = 0; i < n; ++i) {
            const long double angle = 2 * M_PIl * ((static_cast<long long>(i) * k) % size) / size;
            re += x[std::size_t(i)] * std::cos(angle);
            im -= x[std::size_t(i)] * std::sin(angle);
        }
        const long double rms = std::sqrt(re * re + im * im) * 2 / windowSum / std::sqrt(2.0L);
        levels.push_back(rms < 1e-10L ? -200.0 : double(20 * std::log10(rms)));
    }
    return levels;
}

// The spectrum window opened from the plot's menu over these bytes,
// received while sampling and then stopped.
SpectrumWindow *openStoppedOver(DeviceWindow &w, const QByteArray &bytes)
{
    if (!w.connectAndStart() || !w.feed(bytes))
        return nullptr;
    w.command1->click();
    return openFromMenu<SpectrumWindow>(w, caption::SpectrumEntry);
}

} // namespace

class TestSpectrumWindow : public SideWindowTest
{
    Q_OBJECT

private slots:
    void opensOnceBesideTheMainWindow_data();
    void opensOnceBesideTheMainWindow();
    void closesWithTheMainWindow();
    void placement_data();
    void placement();
    void stoppedShowsTheSweepOnScreen_data();
    void stoppedShowsTheSweepOnScreen();
    void liveFollowsEachWholeSweep();
    void openedWhileSamplingShowsTheLastWholeSweep_data();
    void openedWhileSamplingShowsTheLastWholeSweep();
    void followsTheTimePerSample();
    void cursorFollowsTheMouse();
    void savesPictureAndDataFromItsMenu();
    void dataIsTheDirectTransform_data();
    void dataIsTheDirectTransform();
    void neverLargerThanItsScreen_data();
    void neverLargerThanItsScreen();
};

void TestSpectrumWindow::opensOnceBesideTheMainWindow_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("from the plot's menu") << false;
    QTest::newRow("Ctrl+F from a line edit") << true;
}

void TestSpectrumWindow::opensOnceBesideTheMainWindow()
{
    QFETCH(bool, byKey);
    DeviceWindow w;
    QVERIFY(w.exposed);
    for (int i = 0; i < 2; ++i)
        QVERIFY(byKey ? openByKey<SpectrumWindow>(w, Qt::Key_F) : openFromMenu<SpectrumWindow>(w, caption::SpectrumEntry));
    SpectrumWindow *s = shownWindows<SpectrumWindow>().first();
    QCOMPARE(s->windowTitle(), t(caption::SpectrumTitle));
    QVERIFY(!s->isModal());
    QVERIFY(QTest::qWaitForWindowExposed(s));
    QVERIFY(!s->frameGeometry().intersects(w.form.frameGeometry()));
    // Where on this screen (800 by 800 offscreen) is the placement table's
    // business; here it is whole on the screen, touching the main window.
    QVERIFY(s->screen()->availableGeometry().contains(s->frameGeometry()));
    QVERIFY(s->frameGeometry().adjusted(-1, -1, 1, 1).intersects(w.form.frameGeometry()));
    // The main window works on beside it.
    QVERIFY(w.connectAndStart());
}

void TestSpectrumWindow::closesWithTheMainWindow()
{
    auto w = std::make_unique<DeviceWindow>();
    QVERIFY(openFromMenu<SpectrumWindow>(*w, caption::SpectrumEntry));
    w->form.close();
    QTRY_COMPARE(shownWindows<SpectrumWindow>().size(), 0);
    w.reset();
    QCOMPARE(shownWindows<SpectrumWindow>().size(), 0);
}

void TestSpectrumWindow::placement_data()
{
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QPoint>("expected");
    // The spectrum is 600 by 420; the screen 1920 by 1080.
    QTest::newRow("room on the right") << QRect(0, 0, 590, 421) << QPoint(590, 0);
    QTest::newRow("at the right edge: the left") << QRect(1300, 100, 590, 421) << QPoint(700, 100);
    QTest::newRow("screen too narrow either side: below") << QRect(500, 0, 1000, 421) << QPoint(500, 421);
    QTest::newRow("at the bottom too: above") << QRect(500, 600, 1000, 480) << QPoint(500, 180);
    QTest::newRow("no room anywhere: right, off the screen") << QRect(0, 0, 1900, 1000) << QPoint(1900, 0);
}

void TestSpectrumWindow::placement()
{
    QFETCH(QRect, main);
    QFETCH(QPoint, expected);
    const QSize own(600, 420);
    const QPoint at = besideWindow(main, own, QRect(0, 0, 1920, 1080));
    QCOMPARE(at, expected);
    QVERIFY(!QRect(at, own).intersects(main));
}

void TestSpectrumWindow::stoppedShowsTheSweepOnScreen_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("readout"); // a pattern
    // 0.08 ms a sample: 25 samples a period are 500 Hz.
    QTest::newRow("sine") << sineWave(150, 25) << QStringLiteral("^峰值 500Hz，\\d\\.\\d\\ddBV$");
    QTest::newRow("above 1 kHz") << sineWave(150, 10) << QStringLiteral("^峰值 1\\.25kHz，\\d\\.\\d\\ddBV$");
    QTest::newRow("flat") << levelBytes(150, 90) << QStringLiteral("^无明显峰值$");
    QTest::newRow("15 samples") << sineWave(15, 5) << QStringLiteral("^样本不足$");
}

void TestSpectrumWindow::stoppedShowsTheSweepOnScreen()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, readout);
    DeviceWindow w;
    SpectrumWindow *s = openFromMenu<SpectrumWindow>(w, caption::SpectrumEntry);
    QVERIFY(s);
    // Before anything was received: nothing to take a spectrum of.
    QCOMPARE(s->peakText(), t(caption::TooFewSamples));
    QVERIFY(w.connectAndStart());
    QVERIFY(w.feed(bytes));
    w.command1->click();
    QVERIFY2(QRegularExpression(readout).match(s->peakText()).hasMatch(), qPrintable(s->peakText()));
    // The readout is what a screen reader reads.
    auto *peak = s->findChild<QLabel *>();
    QVERIFY(peak);
    QCOMPARE(peak->text(), s->peakText());
    QCOMPARE(peak->accessibleDescription(), t(caption::SpectrumPeakName));
}

void TestSpectrumWindow::liveFollowsEachWholeSweep()
{
    DeviceWindow w;
    QVERIFY(w.connectAndStart());
    SpectrumWindow *s = openFromMenu<SpectrumWindow>(w, caption::SpectrumEntry);
    QVERIFY(s);
    // The start-up time base holds 200 samples a sweep. One block brings a
    // whole sweep of 500 Hz and starts the next at 1.25 kHz: the whole one
    // shows, not the part of the next.
    QVERIFY(w.feed(sineWave(200, 25) + sineWave(60, 10)));
    QTRY_COMPARE(peakHz(s->peakText()), 500.0);
    QVERIFY(w.sampling());
    // The next whole sweep, at 1.25 kHz.
    QVERIFY(w.feed(sineWave(141, 10)));
    QTRY_COMPARE(peakHz(s->peakText()), 1250.0);
    // A part of a sweep does not show while sampling...
    QVERIFY(w.feed(sineWave(1, 10) + sineWave(100, 25)));
    // The frame that took them is out; three more of the event loop's own.
    TimerMark threeFrames(3 * LivePlot::FrameIntervalMs);
    QVERIFY(threeFrames.wait());
    QCOMPARE(peakHz(s->peakText()), 1250.0);
    // ...but stopped, the sweep on screen does: 100 samples of 500 Hz.
    w.command1->click();
    QVERIFY2(std::abs(peakHz(s->peakText()) - 500) <= 12500.0 / 200, qPrintable(s->peakText()));
}

void TestSpectrumWindow::openedWhileSamplingShowsTheLastWholeSweep_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("from the plot's menu") << false;
    QTest::newRow("Ctrl+F") << true;
}

void TestSpectrumWindow::openedWhileSamplingShowsTheLastWholeSweep()
{
    QFETCH(bool, byKey);
    DeviceWindow w;
    QVERIFY(w.connectAndStart());
    // A whole sweep of 500 Hz, then part of the next at 1.25 kHz on screen.
    QVERIFY(w.feed(sineWave(200, 25) + sineWave(60, 10)));
    SpectrumWindow *s = byKey ? openByKey<SpectrumWindow>(w, Qt::Key_F) : openFromMenu<SpectrumWindow>(w, caption::SpectrumEntry);
    QVERIFY(s);
    QCOMPARE(peakHz(s->peakText()), 500.0);
    QVERIFY(w.sampling());
}

void TestSpectrumWindow::followsTheTimePerSample()
{
    QSettings().setValue(QLatin1String(settingskeys::SampleInterval), 1.0);
    DeviceWindow slower;
    QVERIFY(slower.connectAndStart());
    QVERIFY(slower.feed(sineWave(150, 25)));
    slower.command1->click();
    QVERIFY(chooseFromContextMenu(slower.picture1, t(caption::SpectrumEntry)));
    QTRY_VERIFY(!shownWindows<SpectrumWindow>().isEmpty());
    // 1 ms a sample: 25 samples a period are 40 Hz.
    QCOMPARE(peakHz(shownWindows<SpectrumWindow>().first()->peakText()), 40.0);
    const QList<QByteArray> rows = shownWindows<SpectrumWindow>().first()->csv().split('\n');
    // The axis ends at half the sample rate, 500 Hz.
    QCOMPARE(rows.at(rows.size() - 2).split(',').first().toDouble(), 500.0);
}

void TestSpectrumWindow::cursorFollowsTheMouse()
{
    DeviceWindow w;
    SpectrumWindow *s = openStoppedOver(w, sineWave(150, 25));
    QVERIFY(s);
    QVERIFY(QTest::qWaitForWindowExposed(s));
    auto *view = qobject_cast<SpectrumView *>(s->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    QLabel *cursor = s->findChildren<QLabel *>().at(1);
    QVERIFY(view && cursor);
    const QImage before = view->grab().toImage();
    // Half way across lies about half the axis, 3.1 kHz, far from the peak.
    QTest::mouseMove(view, QPoint(view->width() / 2, view->height() / 2));
    static const QRegularExpression form(QStringLiteral("^光标 (\\d\\.\\d\\d)kHz，") + FigureForm + QStringLiteral("dBV$"));
    QTRY_VERIFY2(form.match(cursor->text()).hasMatch(), qPrintable(cursor->text()));
    const double hz = form.match(cursor->text()).captured(1).toDouble() * 1000;
    QVERIFY2(hz > 2500 && hz < 3700, qPrintable(cursor->text()));
    QVERIFY(form.match(cursor->text()).captured(2).toDouble() < -20);
    // The line is drawn under the mouse, and not in the saved picture.
    QVERIFY(view->grab().toImage() != before);
    QCOMPARE(s->picture(), before.convertToFormat(s->picture().format()));
}

void TestSpectrumWindow::savesPictureAndDataFromItsMenu()
{
    DeviceWindow w;
    SpectrumWindow *s = openStoppedOver(w, sineWave(150, 25));
    QVERIFY(s);
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("spectrum.png"));
    const QString csv = dir.filePath(QStringLiteral("spectrum.csv"));
    QVERIFY(saveFromMenu(s, caption::SavePicture, png));
    QImage saved(png);
    QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), s->picture().convertToFormat(QImage::Format_RGB32));
    // It says what it shows, as the main window's pictures do.
    QCOMPARE(saved.text(QStringLiteral("Source")), w.device.slavePath());
    QVERIFY2(saved.text(QStringLiteral("Description")).contains(QStringLiteral("screen=live")),
             qPrintable(saved.text(QStringLiteral("Description"))));
    QVERIFY(saved.text(QStringLiteral("Software")).startsWith(QStringLiteral("Quorvel ")));
    QVERIFY(saveFromMenu(s, caption::ExportData, csv));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = file.readAll().split('\n');
    QCOMPARE(rows.first(), QByteArray("frequency_hz,dbv"));
    // 150 samples pad to 300: 150 bins from 41.7 Hz to 6.25 kHz, no DC bin.
    QCOMPARE(rows.size(), 1 + 150 + 1);
    QVERIFY(rows.last().isEmpty());
    double bestHz = 0;
    double best = -1000;
    for (qsizetype i = 1; i + 1 < rows.size(); ++i) {
        const QList<QByteArray> fields = rows[i].split(',');
        QCOMPARE(fields.size(), 2);
        if (fields[1].toDouble() > best) {
            best = fields[1].toDouble();
            bestHz = fields[0].toDouble();
        }
    }
    QVERIFY(std::abs(rows[1].split(',').first().toDouble() - 12500.0 / 300) < 1e-6);
    QVERIFY(std::abs(bestHz - 500) <= 12500.0 / 300);
    // A name taken by a folder: a box says so and the window stays.
    MessageBoxCloser boxes;
    QVERIFY(!s->exportDataTo(dir.path()));
    QCOMPARE(boxes.seen.size(), 1);
}

void TestSpectrumWindow::dataIsTheDirectTransform_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QRandomGenerator random(3);
    QByteArray noise;
    for (int i = 0; i < 190; ++i)
        noise.append(char(random.bounded(40, 217)));
    QByteArray square;
    for (int i = 0; i < 180; ++i)
        square.append(char(i % 20 < 10 ? 228 : 28));
    QByteArray twoTones;
    for (int i = 0; i < 170; ++i)
        twoTones.append(char(quint8(std::lround(128 + 70 * std::sin(2 * M_PI * i / 23.7) + 30 * std::sin(2 * M_PI * i / 4.1)))));
    QByteArray clipped;
    for (int i = 0; i < 160; ++i)
        clipped.append(char(quint8(std::clamp(std::lround(128 + 200 * std::sin(2 * M_PI * i / 31.0)), 0L, 255L))));
    QTest::newRow("a sine between bins") << sineWave(150, 23.7);
    QTest::newRow("a small sine") << sineWave(190, 7.3, 6);
    QTest::newRow("noise") << noise;
    QTest::newRow("a square") << square;
    QTest::newRow("a step") << levelBytes(60, 40) + levelBytes(110, 220);
    QTest::newRow("two tones") << twoTones;
    QTest::newRow("a clipped sine") << clipped;
    QTest::newRow("the fewest samples") << sineWave(16, 5.5);
}

void TestSpectrumWindow::dataIsTheDirectTransform()
{
    QFETCH(QByteArray, bytes);
    DeviceWindow w;
    SpectrumWindow *s = openStoppedOver(w, bytes);
    QVERIFY(s);
    const QList<QByteArray> rows = s->csv().split('\n');
    const int size = paddedSize(int(bytes.size()));
    const std::vector<double> expected = directLevels(bytes, size);
    QCOMPARE(rows.first(), QByteArray("frequency_hz,dbv"));
    QCOMPARE(rows.size(), qsizetype(expected.size()) + 2);
    QVERIFY(rows.last().isEmpty());
    for (std::size_t k = 1; k <= expected.size(); ++k) {
        const QList<QByteArray> fields = rows[qsizetype(k)].split(',');
        QCOMPARE(fields.size(), 2);
        const double hz = k * 12500.0 / size;
        QVERIFY2(std::abs(fields[0].toDouble() - hz) <= 1e-6 * hz, rows[qsizetype(k)].constData());
        // Two decimals: off by a hundredth at most where the last digit
        // rounds the other way. Far down, the float transform's own
        // rounding is all there is: nothing there in either.
        const double level = fields[1].toDouble();
        const double want = expected[k - 1];
        if (want > -100)
            QVERIFY2(std::abs(level - want) <= 0.01 + 1e-9,
                     qPrintable(QStringLiteral("bin %1: %2 for %3").arg(k).arg(QString::fromLatin1(fields[1])).arg(want, 0, 'f', 4)));
        else
            QVERIFY2(level < -90, qPrintable(QStringLiteral("bin %1: %2 for %3").arg(k).arg(QString::fromLatin1(fields[1])).arg(want)));
    }
}

void TestSpectrumWindow::neverLargerThanItsScreen_data()
{
    QTest::addColumn<QSize>("asked");
    QTest::newRow("30000 by 30000") << QSize(30000, 30000);
    QTest::newRow("wider than the screen") << QSize(4000, 300);
    QTest::newRow("taller than the screen") << QSize(300, 4000);
}

void TestSpectrumWindow::neverLargerThanItsScreen()
{
    QFETCH(QSize, asked);
    DeviceWindow w;
    SpectrumWindow *s = openStoppedOver(w, sineWave(150, 25));
    QVERIFY(s);
    QVERIFY(QTest::qWaitForWindowExposed(s));
    const QImage shown = s->grab().toImage();
    // As a window system does it, past the widget's own fixed size.
    s->windowHandle()->resize(asked);
    const QSize screen = s->screen()->geometry().size();
    const auto within = [&screen](QSize size) { return size.width() <= screen.width() && size.height() <= screen.height(); };
    QTRY_VERIFY2(within(s->windowHandle()->size()) && within(s->size()),
                 qPrintable(QStringLiteral("%1 by %2").arg(s->width()).arg(s->height())));
    // What it keeps for its repaints is no larger either, and it shows the
    // same spectrum.
    s->repaint();
    QVERIFY(s->backingStore());
    QVERIFY2(within(s->backingStore()->size()),
             qPrintable(QStringLiteral("%1 by %2").arg(s->backingStore()->size().width()).arg(s->backingStore()->size().height())));
    QCOMPARE(s->grab().toImage().copy(QRect(QPoint(), shown.size())), shown);
}

QTEST_MAIN(TestSpectrumWindow)
#include "tst_frequencywindow.moc"
