// The scale labels on the real window: off, the plot is the plain
// graticule and what is drawn on it, pixel for pixel, whatever the spans;
// on, the grid lines' times and volts and the legend for each span, time per
// sample and range, the trace and the cursor over them, the legend out of
// the cursor's way; the saved and copied picture with them when asked; both
// entries remembered; everything within the plot in both languages.

#include "formfixture.h"
#include "support/ownsettings.h"
#include "support/literalintake.h"
#include "support/popups.h"

#include "app/settingskeys.h"
#include "app/translations.h"
#include "display/graticule.h"
#include "display/scalelabels.h"
#include "display/tracepainter.h"
#include "window/scaletext.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The picture with nothing drawn and no labels, made here from the
// graticule alone: the picture box's own colour in the bottom row.
QImage plainBackground(const ShownForm &w)
{
    QImage image(PlotSurface::Width, PlotSurface::Height, QImage::Format_RGB32);
    image.fill(w.picture1->palette().color(QPalette::Button));
    QPainter painter(&image);
    painter.drawImage(0, 0, makeGraticule());
    return image;
}

struct Labelled
{
    QImage image;
    QList<DrawnText> drawn;
};

// The plain background with the labels the window's settings make, drawn by
// the labels' routine in the window's font.
Labelled labelledBackground(ShownForm &w, LegendPlace place)
{
    Labelled labelled{plainBackground(w), {}};
    const ScaleLabels labels = scaleLabels(w.form.session(), w.surface().xSpan(), w.surface().ySpan());
    labelled.drawn = drawScaleLabels(labelled.image, labels, place, scaleLabelFont(w.picture1->font()));
    return labelled;
}

QStringList textsOf(const QList<DrawnText> &drawn, qsizetype from, qsizetype count)
{
    QStringList texts;
    for (qsizetype i = from; i < from + count && i < drawn.size(); ++i)
        texts << drawn[i].text;
    return texts;
}

// A trace that reaches from the bottom to the top of every range, long
// enough to start sweeps again on the short time bases.
QByteArray tallTrace()
{
    QByteArray bytes;
    for (int i = 0; i < 1700; ++i)
        bytes += char((i * 7) % 256);
    return bytes;
}

// What drawing the bytes one by one leaves on this background.
QImage literalPicture(const QImage &background, int xSpan, int ySpan, const QByteArray &bytes)
{
    LiteralState state;
    state.xSpan = xSpan;
    state.ySpan = ySpan;
    PlotSurface surface(background);
    literalTakeSamples(state, surface, bytes);
    return surface.image();
}

// The cursor's redraw of the sweep shown, on this background.
QImage cursorPicture(const QImage &background, ShownForm &w, int position)
{
    const Sweep &shown = w.sweep();
    PlotSurface surface(background);
    surface.setSpans(shown.xSpan(), shown.ySpan());
    tracepainter::paintCursor(surface, position, shown.trace().data(), shown.redrawFrom(), shown.redrawTo());
    return surface.image();
}

// Whether the plot menu's entry is checked, as the menu shows it.
bool entryChecked(QWidget *picture, const QString &entry, bool *found)
{
    bool checked = false;
    *found = false;
    whenShown([&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!popupIsUp(menu))
            return false;
        if (QAction *action = menuAction(menu, entry)) {
            *found = action->isCheckable();
            checked = action->isChecked();
        }
        menu->close();
        return true;
    });
    openContextMenu(picture);
    return checked;
}

const QString ScaleLabelsEntry = QString::fromUtf8(caption::ScaleLabels);
const QString InPicturesEntry = QString::fromUtf8(caption::LabelsInPictures);

// The column of the plot a position is drawn in, under a span.
int columnOf(int position, int xSpan)
{
    return int(std::lround(position * double(PlotSurface::Width - 1) / xSpan));
}

// The first position whose column is at or right of column.
int positionAtOrRightOf(int column, int xSpan)
{
    int position = 0;
    while (columnOf(position, xSpan) < column)
        ++position;
    return position;
}

} // namespace

class TestScaleLabels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void offIsThePlainPicture_data();
    void offIsThePlainPicture();
    void labelsForSpanIntervalAndRange_data();
    void labelsForSpanIntervalAndRange();
    void traceOverTheLabels();
    void switchedWhileLookingBack();
    void legendMovesAwayFromTheCursor_data();
    void legendMovesAwayFromTheCursor();
    void labelsInPictures_data();
    void labelsInPictures();
    void entriesAreRemembered();
    void labelsFitThePlot_data();
    void labelsFitThePlot();

private:
    QTemporaryDir m_config;
};

void TestScaleLabels::initTestCase()
{
    useSettingsIn(m_config.filePath(QStringLiteral("settings")));
}

void TestScaleLabels::init()
{
    QSettings().clear();
}

void TestScaleLabels::offIsThePlainPicture_data()
{
    QTest::addColumn<int>("timeBase"); // the option's number, 0 for the start-up span
    QTest::addColumn<int>("xSpan");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("ySpan");
    const std::pair<int, int> timeBases[] = {{0, 400}, {14, 50}, {3, 200}, {1, 400}, {2, 800}, {15, 1600}, {16, 3200}};
    const std::pair<int, int> ranges[] = {{0, 250}, {4, 150}, {5, 250}, {6, 300}};
    for (const auto &[timeBase, xSpan] : timeBases) {
        for (const auto &[range, ySpan] : ranges)
            QTest::addRow("span %d, range %d", xSpan, range ? ySpan : 0) << timeBase << xSpan << range << ySpan;
    }
}

void TestScaleLabels::offIsThePlainPicture()
{
    QFETCH(int, timeBase);
    QFETCH(int, xSpan);
    QFETCH(int, range);
    QFETCH(int, ySpan);
    ShownForm w;
    QVERIFY(w.exposed);
    const QImage plain = plainBackground(w);
    QCOMPARE(w.picture(), plain);
    if (timeBase)
        w.option(timeBase)->click();
    if (range)
        w.option(range)->click();
    QCOMPARE(w.surface().xSpan(), xSpan);
    QCOMPARE(w.surface().ySpan(), ySpan);

    // Never switched on: today's picture, as the bytes drawn one by one
    // leave it on the graticule.
    w.storeSweep(tallTrace());
    QCOMPARE(w.picture(), literalPicture(plain, xSpan, ySpan, tallTrace()));

    // The cursor under where the legend stands, over the labels switched on.
    const int position = positionAtOrRightOf(60, xSpan);
    w.hScroll2->setValue(position);
    const QImage cursorOnPlain = cursorPicture(plain, w, position);
    QCOMPARE(w.picture(), cursorOnPlain);
    QVERIFY(chooseFromContextMenu(w.picture1, ScaleLabelsEntry));
    QVERIFY(w.picture() != cursorOnPlain);
    QCOMPARE(w.picture(), cursorPicture(labelledBackground(w, LegendPlace::BottomRight).image, w, position));

    // Off again: not a pixel of them stays, on screen or in the picture saved.
    QVERIFY(chooseFromContextMenu(w.picture1, ScaleLabelsEntry));
    QCOMPARE(w.picture(), cursorOnPlain);
    QCOMPARE(w.picture1->grab(w.picture1->contentsRect()).toImage().convertToFormat(QImage::Format_RGB32),
             cursorOnPlain);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plot.png"));
    QVERIFY(w.form.savePictureTo(path));
    QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB32), cursorOnPlain);
}

namespace {

enum class TriggerSetting { Free, RisingLeft, FallingQuarter, AutoCentre };

void applyTrigger(CaptureSession &session, TriggerSetting trigger)
{
    switch (trigger) {
    case TriggerSetting::Free:
        break;
    case TriggerSetting::RisingLeft:
        session.setTrigger(Sweep::Trigger::Rising);
        break;
    case TriggerSetting::FallingQuarter:
        session.setTrigger(Sweep::Trigger::Falling);
        session.setTriggerLevel(1.0, session.bandVolts());
        session.setTriggerPosition(SweepSettings::TriggerPosition::Quarter);
        break;
    case TriggerSetting::AutoCentre:
        session.setTrigger(Sweep::Trigger::Rising);
        session.setTrigger(Sweep::Trigger::Auto);
        session.setTriggerPosition(SweepSettings::TriggerPosition::Centre);
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(TriggerSetting)

void TestScaleLabels::labelsForSpanIntervalAndRange_data()
{
    QTest::addColumn<int>("timeBase");
    QTest::addColumn<double>("sampleMs");
    QTest::addColumn<int>("range");
    QTest::addColumn<TriggerSetting>("trigger");
    QTest::addColumn<QStringList>("times");
    QTest::addColumn<QStringList>("volts");
    QTest::addColumn<QString>("legend");

    const QStringList volts250{"0.61V", "1.23V", "1.84V", "2.45V", "3.06V", "3.68V", "4.29V"};
    const QStringList volts150{"0.37V", "0.74V", "1.10V", "1.47V", "1.84V", "2.21V", "2.57V"};
    const QStringList volts300{"0.74V", "1.47V", "2.21V", "2.94V", "3.68V", "4.41V", "5.15V"};
    const double lineRate = 10.0 / 19200 * 1000;

    QTest::newRow("start-up span at the line rate, rising")
            << 0 << lineRate << 0 << TriggerSetting::RisingLeft
            << QStringList{"0.00ms", "13.0ms", "26.0ms", "39.1ms", "52.1ms", "65.1ms", "78.1ms", "91.1ms"} << volts250
            << QStringLiteral("13.0ms/格  0.613V/格  采样间隔 0.521ms  上升沿 2.50V");
    QTest::newRow("4ms at the line rate, 200")
            << 3 << lineRate << 4 << TriggerSetting::Free
            << QStringList{"0.00ms", "6.51ms", "13.0ms", "19.5ms", "26.0ms", "32.6ms", "39.1ms", "45.6ms"} << volts150
            << QStringLiteral("6.51ms/格  0.368V/格  采样间隔 0.521ms  自由");
    QTest::newRow("16ms at the line rate, 800, auto at the centre")
            << 2 << lineRate << 6 << TriggerSetting::AutoCentre
            << QStringList{"0.00ms", "26.0ms", "52.1ms", "78.1ms", "104ms", "130ms", "156ms", "182ms"} << volts300
            << QStringLiteral("26.0ms/格  0.735V/格  采样间隔 0.521ms  自动 上升沿 2.50V 居中");
    QTest::newRow("1ms at the default time per sample: microseconds")
            << 14 << 0.08 << 5 << TriggerSetting::FallingQuarter
            << QStringList{"0.00µs", "250µs", "500µs", "750µs", "1000µs", "1250µs", "1500µs", "1750µs"} << volts250
            << QStringLiteral("250µs/格  0.613V/格  采样间隔 0.0800ms  下降沿 1.00V 1/4");
    QTest::newRow("8ms at the default time per sample")
            << 1 << 0.08 << 0 << TriggerSetting::Free
            << QStringList{"0.00ms", "2.00ms", "4.00ms", "6.00ms", "8.00ms", "10.0ms", "12.0ms", "14.0ms"} << volts250
            << QStringLiteral("2.00ms/格  0.613V/格  采样间隔 0.0800ms  自由");
    QTest::newRow("4ms at the shortest time per sample")
            << 3 << 0.0001 << 0 << TriggerSetting::Free
            << QStringList{"0.00µs", "1.25µs", "2.50µs", "3.75µs", "5.00µs", "6.25µs", "7.50µs", "8.75µs"} << volts250
            << QStringLiteral("1.25µs/格  0.613V/格  采样间隔 0.000100ms  自由");
    QTest::newRow("1ms at 0.24 µs a sample: below a microsecond")
            << 14 << 0.00024 << 0 << TriggerSetting::Free
            << QStringList{"0.00µs", "0.750µs", "1.50µs", "2.25µs", "3.00µs", "3.75µs", "4.50µs", "5.25µs"} << volts250
            << QStringLiteral("0.750µs/格  0.613V/格  采样间隔 0.000240ms  自由");
    QTest::newRow("32ms at 20 ms a sample: seconds")
            << 15 << 20.0 << 0 << TriggerSetting::Free
            << QStringList{"0.00s", "2.00s", "4.00s", "6.00s", "8.00s", "10.0s", "12.0s", "14.0s"} << volts250
            << QStringLiteral("2.00s/格  0.613V/格  采样间隔 20.0ms  自由");
    QTest::newRow("16ms at 19.96 ms a sample: 998 ms a division")
            << 2 << 19.96 << 0 << TriggerSetting::Free
            << QStringList{"0.00ms", "998ms", "2000ms", "2990ms", "3990ms", "4990ms", "5990ms", "6990ms"} << volts250
            << QStringLiteral("998ms/格  0.613V/格  采样间隔 20.0ms  自由");
    QTest::newRow("16ms at 19.9992 ms a sample: rounds to a second")
            << 2 << 19.9992 << 0 << TriggerSetting::Free
            << QStringList{"0.00s", "1.00s", "2.00s", "3.00s", "4.00s", "5.00s", "6.00s", "7.00s"} << volts250
            << QStringLiteral("1.00s/格  0.613V/格  采样间隔 20.0ms  自由");
    QTest::newRow("64ms at the longest time per sample")
            << 16 << 1000.0 << 4 << TriggerSetting::Free
            << QStringList{"0.00s", "200s", "400s", "600s", "800s", "1000s", "1200s", "1400s"} << volts150
            << QStringLiteral("200s/格  0.368V/格  采样间隔 1000ms  自由");
}

void TestScaleLabels::labelsForSpanIntervalAndRange()
{
    QFETCH(int, timeBase);
    QFETCH(double, sampleMs);
    QFETCH(int, range);
    QFETCH(TriggerSetting, trigger);
    QFETCH(QStringList, times);
    QFETCH(QStringList, volts);
    QFETCH(QString, legend);

    ShownForm w;
    QVERIFY(w.exposed);
    CaptureSession &session = w.form.session();
    QVERIFY(chooseFromContextMenu(w.picture1, ScaleLabelsEntry));
    if (timeBase)
        w.option(timeBase)->click();
    if (range)
        w.option(range)->click();
    session.setSampleInterval(sampleMs);
    applyTrigger(session, trigger);

    // What the routine drew for the window's settings, read back from it.
    const Labelled labelled = labelledBackground(w, LegendPlace::BottomLeft);
    QCOMPARE(labelled.drawn.size(), times.size() + volts.size() + 1);
    QCOMPARE(textsOf(labelled.drawn, 0, 8), times);
    QCOMPARE(textsOf(labelled.drawn, 8, 7), volts);
    QCOMPARE(labelled.drawn.last().text, legend);
    // And the window shows just that, over the graticule.
    QCOMPARE(w.picture(), labelled.image);
    QVERIFY(w.picture() != plainBackground(w));

    // Each time stands right of its line, each volt just above its own.
    QCOMPARE(labelled.drawn[0].rect.left(), 3);
    for (int i = 1; i < 8; ++i)
        QCOMPARE(labelled.drawn[i].rect.left(), GraticuleColumns[std::size_t(i - 1)] + 3);
    for (int i = 0; i < 7; ++i)
        QCOMPARE(labelled.drawn[8 + i].rect.bottom(), GraticuleRows[std::size_t(i)] - 1);
}

void TestScaleLabels::traceOverTheLabels()
{
    // Switched on in an earlier run: the first picture has them.
    QSettings().setValue(settingskeys::ScaleLabels, true);
    ShownForm w;
    QVERIFY(w.exposed);
    const Labelled labelled = labelledBackground(w, LegendPlace::BottomLeft);
    QCOMPARE(w.picture(), labelled.image);
    // Sweeps drawn over them, each new one clearing back to them, as the
    // bytes drawn one by one on that background leave it.
    w.storeSweep(tallTrace());
    QCOMPARE(w.picture(), literalPicture(labelled.image, 400, 250, tallTrace()));
    // 信息清除 leaves the labels alone.
    w.command4->click();
    QCOMPARE(w.picture(), labelled.image);
}

void TestScaleLabels::switchedWhileLookingBack()
{
    ShownForm w;
    QVERIFY(w.exposed);
    const QImage plain = plainBackground(w);
    w.storeSweep(tallTrace());
    const QImage stopped = w.picture();
    QCOMPARE(stopped, literalPicture(plain, 400, 250, tallTrace()));
    QVERIFY(chooseFromContextMenu(w.picture1, QString::fromUtf8(caption::PreviousScreen)));
    QVERIFY(w.form.session().isBrowsing());
    // Switched on over the screen looked back at, then 最新: the stopped
    // picture comes back as it was, over the labels now.
    QVERIFY(chooseFromContextMenu(w.picture1, ScaleLabelsEntry));
    QVERIFY(w.picture() != stopped);
    QVERIFY(chooseFromContextMenu(w.picture1, QString::fromUtf8(caption::NewestScreen)));
    QVERIFY(!w.form.session().isBrowsing());
    const Labelled labelled = labelledBackground(w, LegendPlace::BottomLeft);
    QCOMPARE(w.picture(), literalPicture(labelled.image, 400, 250, tallTrace()));
    // And off again the same way: the stopped picture as it first was.
    QVERIFY(chooseFromContextMenu(w.picture1, QString::fromUtf8(caption::PreviousScreen)));
    QVERIFY(chooseFromContextMenu(w.picture1, ScaleLabelsEntry));
    QVERIFY(chooseFromContextMenu(w.picture1, QString::fromUtf8(caption::NewestScreen)));
    QCOMPARE(w.picture(), stopped);
}

void TestScaleLabels::legendMovesAwayFromTheCursor_data()
{
    QTest::addColumn<int>("timeBase");
    QTest::addColumn<int>("xSpan");
    QTest::addColumn<int>("column"); // where the cursor is put, or right of it
    QTest::addColumn<bool>("movesRight");
    QTest::newRow("at 0, on the rim") << 0 << 400 << 0 << false;
    QTest::newRow("under the legend's first letter") << 0 << 400 << 4 << true;
    QTest::newRow("under its middle") << 0 << 400 << 90 << true;
    QTest::newRow("under its middle, 64ms") << 16 << 3200 << 90 << true;
    QTest::newRow("under its middle, 1ms") << 14 << 50 << 90 << true;
    QTest::newRow("at the right edge") << 0 << 400 << 396 << false;
}

void TestScaleLabels::legendMovesAwayFromTheCursor()
{
    QFETCH(int, timeBase);
    QFETCH(int, xSpan);
    QFETCH(int, column);
    QFETCH(bool, movesRight);

    ShownForm w;
    QVERIFY(w.exposed);
    QVERIFY(chooseFromContextMenu(w.picture1, ScaleLabelsEntry));
    if (timeBase)
        w.option(timeBase)->click();
    // A level in the middle: nothing drawn near the legend but the cursor.
    w.storeSweep(QByteArray(2000, char(128)));
    const int position = positionAtOrRightOf(column, xSpan);
    const int cursorColumn = columnOf(position, xSpan);
    w.hScroll2->setValue(position);
    // Home brings it to 0 whatever it had.
    if (position == 0) {
        w.hScroll2->setValue(1);
        w.hScroll2->setValue(0);
    }

    const Labelled left = labelledBackground(w, LegendPlace::BottomLeft);
    const Labelled right = labelledBackground(w, LegendPlace::BottomRight);
    const QRect leftRect = left.drawn.last().rect;
    const QRect rightRect = right.drawn.last().rect;
    QCOMPARE(cursorColumn >= leftRect.left() && cursorColumn <= leftRect.right(), movesRight);
    const Labelled &expected = movesRight ? right : left;
    QCOMPARE(w.picture(), cursorPicture(expected.image, w, position));
    if (movesRight)
        QVERIFY(cursorColumn < rightRect.left());

    // Sampling again: the next sweep's clear takes the cursor away, and the
    // legend goes back to the left (the stop draws the cursor at 0, on the
    // rim). Nothing else is drawn where it stands at the left.
    w.storeSweep(QByteArray(2000, char(128)));
    QCOMPARE(w.picture().copy(leftRect), left.image.copy(leftRect));
}

void TestScaleLabels::labelsInPictures_data()
{
    QTest::addColumn<bool>("onPlot");
    QTest::addColumn<bool>("inPictures");
    QTest::newRow("neither") << false << false;
    QTest::newRow("in pictures only") << false << true;
    QTest::newRow("on the plot only") << true << false;
    QTest::newRow("both") << true << true;
}

void TestScaleLabels::labelsInPictures()
{
    QFETCH(bool, onPlot);
    QFETCH(bool, inPictures);

    ShownForm w;
    QVERIFY(w.exposed);
    if (onPlot)
        QVERIFY(chooseFromContextMenu(w.picture1, ScaleLabelsEntry));
    if (inPictures)
        QVERIFY(chooseFromContextMenu(w.picture1, InPicturesEntry));
    QVERIFY(chooseFromContextMenu(w.picture1, QString::fromUtf8(caption::RisingEdge)));
    w.storeSweep(tallTrace());
    const int position = positionAtOrRightOf(100, 400);
    w.hScroll2->setValue(position);

    const QImage plain = cursorPicture(plainBackground(w), w, position);
    const QImage labelled = cursorPicture(labelledBackground(w, LegendPlace::BottomRight).image, w, position);
    QCOMPARE(w.picture(), onPlot ? labelled : plain);

    // The picture as saved: the trigger level's tick over it, as on screen.
    QImage expected = onPlot || inPictures ? labelled : plain;
    const int tick = w.picture1->levelMark();
    QVERIFY(tick >= 0);
    QPainter(&expected).fillRect(QRect(PlotSurface::Width - PlotView::LevelMarkLength, tick, PlotView::LevelMarkLength, 1),
                                 QColor(255, 255, 0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plot.png"));
    QVERIFY(w.form.savePictureTo(path));
    QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB32), expected);
    QGuiApplication::clipboard()->clear();
    QVERIFY(chooseFromContextMenu(w.picture1, QString::fromUtf8(caption::CopyPicture)));
    QTRY_VERIFY(!QGuiApplication::clipboard()->image().isNull());
    QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), expected);
    // The screen is as it was.
    QCOMPARE(w.picture(), onPlot ? labelled : plain);
}

void TestScaleLabels::entriesAreRemembered()
{
    bool found = false;
    {
        ShownForm w;
        QVERIFY(w.exposed);
        // Off at first.
        QVERIFY(!entryChecked(w.picture1, ScaleLabelsEntry, &found));
        QVERIFY(found);
        QVERIFY(!entryChecked(w.picture1, InPicturesEntry, &found));
        QVERIFY(found);
        QVERIFY(chooseFromContextMenu(w.picture1, ScaleLabelsEntry));
        QVERIFY(chooseFromContextMenu(w.picture1, InPicturesEntry));
        QVERIFY(entryChecked(w.picture1, ScaleLabelsEntry, &found));
        QVERIFY(entryChecked(w.picture1, InPicturesEntry, &found));
    }
    {
        // The next run starts with both, the labels on the plot.
        ShownForm w;
        QVERIFY(w.exposed);
        QVERIFY(entryChecked(w.picture1, ScaleLabelsEntry, &found));
        QVERIFY(entryChecked(w.picture1, InPicturesEntry, &found));
        QCOMPARE(w.picture(), labelledBackground(w, LegendPlace::BottomLeft).image);
        QVERIFY(chooseFromContextMenu(w.picture1, ScaleLabelsEntry));
        QCOMPARE(w.picture(), plainBackground(w));
    }
    {
        ShownForm w;
        QVERIFY(w.exposed);
        QVERIFY(!entryChecked(w.picture1, ScaleLabelsEntry, &found));
        QVERIFY(entryChecked(w.picture1, InPicturesEntry, &found));
        QCOMPARE(w.picture(), plainBackground(w));
    }
}

void TestScaleLabels::labelsFitThePlot_data()
{
    QTest::addColumn<Language>("language");
    QTest::addColumn<int>("timeBase");
    QTest::addColumn<TriggerSetting>("trigger");
    const std::pair<const char *, Language> languages[] = {{"Chinese", Language::Chinese}, {"English", Language::English}};
    for (const auto &[name, language] : languages) {
        for (int timeBase : {0, 14, 3, 1, 2, 15, 16}) {
            // The longest legends: auto's, and a falling edge's at a quarter.
            QTest::addRow("%s, time base %d, auto at the centre", name, timeBase)
                    << language << timeBase << TriggerSetting::AutoCentre;
            QTest::addRow("%s, time base %d, falling at a quarter", name, timeBase)
                    << language << timeBase << TriggerSetting::FallingQuarter;
        }
    }
}

void TestScaleLabels::labelsFitThePlot()
{
    QFETCH(Language, language);
    QFETCH(int, timeBase);
    QFETCH(TriggerSetting, trigger);

    const WindowLanguage texts(language);
    QCOMPARE(texts.language(), language);
    ShownForm w;
    QVERIFY(w.exposed);
    QVERIFY(chooseFromContextMenu(w.picture1, text(caption::ScaleLabels)));
    if (timeBase)
        w.option(timeBase)->click();
    CaptureSession &session = w.form.session();
    session.setSampleInterval(lineRateSampleIntervalMs());
    applyTrigger(session, trigger);

    // Measured in the font the window draws them in, both places of the legend.
    for (LegendPlace place : {LegendPlace::BottomLeft, LegendPlace::BottomRight}) {
        const QList<DrawnText> drawn = labelledBackground(w, place).drawn;
        QCOMPARE(drawn.size(), 16);
        // Inside the plot, off the rim: two columns at the left, the top row
        // and the bottom rows.
        const QRect inside(QPoint(2, 1), QPoint(PlotSurface::Width - 2, 314));
        for (const DrawnText &d : drawn)
            QVERIFY2(inside.contains(d.rect), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                                                 .arg(d.text)
                                                                 .arg(d.rect.x())
                                                                 .arg(d.rect.y())
                                                                 .arg(d.rect.width())
                                                                 .arg(d.rect.height())));
        // No two overlap, and no time runs into the next grid line.
        for (qsizetype i = 0; i < drawn.size(); ++i)
            for (qsizetype j = i + 1; j < drawn.size(); ++j)
                QVERIFY2(!drawn[i].rect.intersects(drawn[j].rect),
                         qPrintable(drawn[i].text + QStringLiteral(" / ") + drawn[j].text));
        for (int i = 0; i < 7; ++i)
            QVERIFY2(drawn[i].rect.right() < GraticuleColumns[std::size_t(i)], qPrintable(drawn[i].text));
        QVERIFY2(drawn[7].rect.right() < PlotSurface::Width - 1, qPrintable(drawn[7].text));
        // The volts stop before the first vertical line.
        for (int i = 8; i < 15; ++i)
            QVERIFY2(drawn[i].rect.right() < GraticuleColumns[0], qPrintable(drawn[i].text));
    }
}

QTEST_MAIN(TestScaleLabels)
#include "tst_scalelabels.moc"
