#ifndef PLOTMENU_H
#define PLOTMENU_H

#include "acquisition/sweep.h"
#include "display/cursorreadout.h"

#include <QAction>
#include <QList>
#include <QObject>

class PlotView;
class QPoint;

// Picture1's context menu and the sweep options it sets: the trigger (free,
// rising or falling edge, or auto, with its level and hysteresis band in
// volts), the single sweep, the measurements, and the saving actions.
class PlotMenu : public QObject
{
    Q_OBJECT

public:
    PlotMenu(PlotView &picture, Sweep &sweep);

    // Another room's actions, shown below the sweep options after a
    // separator, in the order the sections were added. The room owns them.
    void addSection(QList<QAction *> actions) { m_sections.append(std::move(actions)); }

    // The next start captures one sweep, then stops.
    bool singleSweep() const { return m_singleSweep; }
    double triggerVolts() const { return m_triggerVolts; }
    double hysteresisVolts() const { return m_hysteresisVolts; }
    // The device's time per sample: what the times of the readout, the
    // measurements and the exports count in.
    double sampleIntervalMs() const { return m_sampleIntervalMs; }
    void setSampleInterval(double milliseconds) { m_sampleIntervalMs = milliseconds; }

signals:
    void edgeChosen();
    void levelChosen();
    void measurementsAsked();
    void sampleIntervalChosen();

private:
    void showMenu(const QPoint &at);
    void chooseEdge(Sweep::Trigger trigger);
    void askForLevel();
    void setSingleSweep(bool on);
    void askForSampleInterval();
    void chooseLineRate();

    PlotView &m_picture;
    Sweep &m_sweep;
    QList<QList<QAction *>> m_sections;
    double m_triggerVolts = 2.5;
    double m_hysteresisVolts = 0.08; // 4 sample units: noise of a few does not fire the trigger
    bool m_singleSweep = false;
    double m_sampleIntervalMs = DefaultSampleIntervalMs;
};

// The times per sample the dialog takes, in milliseconds.
inline constexpr double MinSampleIntervalMs = 0.0001;
inline constexpr double MaxSampleIntervalMs = 1000;
// What the line itself carries at most: ten bits a byte (start, eight data
// bits, stop) at its speed.
double lineRateSampleIntervalMs();

#endif // PLOTMENU_H
