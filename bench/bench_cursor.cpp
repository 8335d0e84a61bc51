// The cursor change on a real window: a full 3200-unit stored trace, so each
// change clears the plot, draws the cursor, writes the readout and redraws
// all 3201 points dashed; the same moved by a click on the plot, and a step
// of a drag with the paint that shows it. Also what painting the whole plot view costs, the
// most that a display frame paints while a trace is coming in.
#include "acquisition/sweep.h"
#include "app/settingskeys.h"
#include "benchmain.h"
#include "window/form1.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

enum Wave { Sine, Noise };

// The settings a window made now starts with, in a folder of their own:
// the scale labels on or off.
class LabelSettings
{
public:
    explicit LabelSettings(bool labels)
    {
        QCoreApplication::setOrganizationName(QLatin1String(settingskeys::Organization));
        QCoreApplication::setApplicationName(QLatin1String(settingskeys::Application));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.path());
        QSettings().setValue(settingskeys::ScaleLabels, labels);
    }

private:
    QTemporaryDir m_folder;
};

// A window on the 64 ms time base whose sweep has just filled all 3201
// positions from its first byte (3200 itself is never written), the odd
// ones interpolated.
bool fillTrace(Form1 &form, Wave wave)
{
    form.findChild<QRadioButton *>(QStringLiteral("Option16"))->setChecked(true);
    QRandomGenerator random(11);
    QByteArray bytes;
    for (int i = 0; i < 3200; i += 2)
        bytes.append(char(wave == Sine ? int(128 + 102 * std::sin(i * M_PI / 50)) : int(random.bounded(256))));
    // Taken as received while sampling, with no device; then stopped.
    CaptureSession &session = form.session();
    session.startSampling();
    session.take(bytes);
    session.stopSampling();
    const Sweep &sweep = session.shown();
    return sweep.xSpan() == 3200 && sweep.position() == 3200;
}

void BM_CursorChange(benchmark::State &st)
{
    const LabelSettings labels(st.range(1) != 0);
    Form1 form;
    form.show();
    const bool filled = fillTrace(form, Wave(st.range(0)));
    auto *hScroll2 = form.findChild<QScrollBar *>(QStringLiteral("HScroll2"));
    if (hScroll2->maximum() != 3200 || !filled) {
        st.SkipWithError("the 64 ms time base did not take");
        return;
    }
    int v = 0;
    for (auto _ : st) {
        v = (v + 1237) % 3201; // never the position it already has
        hScroll2->setValue(v);
    }
    benchmark::DoNotOptimize(form.findChild<PlotView *>(QStringLiteral("Picture1"))->surface().image().constBits());
    st.SetItemsProcessed(st.iterations());
}

// The left button over a column of the drawable area of Picture1.
void sendMouse(QWidget *picture1, QEvent::Type type, int column, Qt::MouseButtons buttons)
{
    const QPointF at(PlotView::BorderWidth + column, PlotView::BorderWidth + PlotSurface::Height / 2);
    QMouseEvent event(type, at, picture1->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(picture1, &event);
}

// A click on the plot of the 64 ms time base: press and release at a new
// column, which sets the scroll bar and so redraws as BM_CursorChange does.
void BM_CursorClick(benchmark::State &st)
{
    Form1 form;
    form.show();
    const bool filled = fillTrace(form, Wave(st.range(0)));
    auto *hScroll2 = form.findChild<QScrollBar *>(QStringLiteral("HScroll2"));
    auto *picture1 = form.findChild<QWidget *>(QStringLiteral("Picture1"));
    if (!filled) {
        st.SkipWithError("the 64 ms time base did not take");
        return;
    }
    int column = 0;
    int moved = 0;
    for (auto _ : st) {
        column = (column + 157) % PlotSurface::Width; // every column is a position of its own
        const int before = hScroll2->value();
        sendMouse(picture1, QEvent::MouseButtonPress, column, Qt::LeftButton);
        sendMouse(picture1, QEvent::MouseButtonRelease, column, Qt::NoButton);
        moved += hScroll2->value() != before;
    }
    if (moved != st.iterations())
        st.SkipWithError("a click did not move the cursor");
    benchmark::DoNotOptimize(form.findChild<PlotView *>(QStringLiteral("Picture1"))->surface().image().constBits());
    st.SetItemsProcessed(st.iterations());
}

// One step of a drag on the 64 ms time base as the cursor follows it live:
// the move redraws cursor and trace, and the view paints the whole plot,
// as the frame after it does. Against LivePlot::FrameIntervalMs.
void BM_CursorDragStep(benchmark::State &st)
{
    Form1 form;
    form.show();
    fillTrace(form, Wave(st.range(0)));
    auto *picture1 = form.findChild<QWidget *>(QStringLiteral("Picture1"));
    QApplication::processEvents();
    QImage target(picture1->size(), QImage::Format_RGB32);
    sendMouse(picture1, QEvent::MouseButtonPress, 0, Qt::LeftButton);
    int column = 0;
    for (auto _ : st) {
        column = (column + 1) % PlotSurface::Width;
        sendMouse(picture1, QEvent::MouseMove, column, Qt::LeftButton);
        picture1->render(&target);
    }
    sendMouse(picture1, QEvent::MouseButtonRelease, column, Qt::NoButton);
    benchmark::DoNotOptimize(target.constBits());
    st.counters["budget_ms"] = LivePlot::FrameIntervalMs;
    st.SetItemsProcessed(st.iterations());
}

void BM_PlotRepaint(benchmark::State &st)
{
    Form1 form;
    form.show();
    fillTrace(form, Wave(st.range(0)));
    form.findChild<QScrollBar *>(QStringLiteral("HScroll2"))->setValue(1600);
    auto *picture1 = form.findChild<QWidget *>(QStringLiteral("Picture1"));
    QApplication::processEvents();
    // The view's paint event into an image of the window's format: what a
    // frame costs before the windowing system shows it.
    QImage target(picture1->size(), QImage::Format_RGB32);
    for (auto _ : st)
        picture1->render(&target);
    benchmark::DoNotOptimize(target.constBits());
    st.SetItemsProcessed(st.iterations());
}

// One notification at the line rate on a shown window: 19 bytes (what 10 ms
// of a 19200 baud line carry) handed over by the serial line, then
// published at once as from idle: into the sweep, drawn, the view's repaint
// asked for and Text2 set; no repaint itself. Arguments: Text2 has the
// focus; the scale labels are on.
void BM_LineRateNotification(benchmark::State &st)
{
    const LabelSettings labels(st.range(1) != 0);
    Form1 form;
    form.show();
    auto *text2 = form.findChild<QLineEdit *>(QStringLiteral("Text2"));
    form.activateWindow();
    if (st.range(0))
        text2->setFocus();
    else
        form.findChild<QPushButton *>(QStringLiteral("Command1"))->setFocus();
    QApplication::processEvents();
    QByteArray bytes(19, Qt::Uninitialized);
    int k = 0;
    for (auto _ : st) {
        for (char &b : bytes)
            b = char(128 + 100 * std::sin(++k * 2 * M_PI / 50));
        emit form.session().line().received(bytes);
        form.publishFrame();
    }
    st.counters["focused"] = text2->hasFocus();
    st.SetItemsProcessed(st.iterations());
}

// Painting Text2, the other control that changes with every notification.
void BM_Text2Repaint(benchmark::State &st)
{
    Form1 form;
    form.show();
    auto *text2 = form.findChild<QLineEdit *>(QStringLiteral("Text2"));
    text2->setText(QStringLiteral(" 128"));
    QApplication::processEvents();
    QImage target(text2->size(), QImage::Format_RGB32);
    for (auto _ : st)
        text2->render(&target);
    benchmark::DoNotOptimize(target.constBits());
    st.SetItemsProcessed(st.iterations());
}

} // namespace

BENCHMARK(BM_Text2Repaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineRateNotification)->ArgNames({"focus", "labels"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CursorChange)->ArgNames({"noise", "labels"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CursorClick)->ArgName("noise")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CursorDragStep)->ArgName("noise")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlotRepaint)->ArgName("noise")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
