#ifndef PLOTMENU_H
#define PLOTMENU_H

#include "acquisition/capturesession.h"

#include <QAction>
#include <QList>
#include <QObject>

class PlotView;
class QPoint;

// Picture1's context menu and the session's options it sets: the trigger
// (free, rising or falling edge, or auto, with its level and hysteresis band
// in volts, where on the plot its crossing goes and its holdoff in ms; a
// forced start), the single sweep and the time per sample; the
// measurements; then the other rooms' sections.
class PlotMenu : public QObject
{
    Q_OBJECT

public:
    PlotMenu(PlotView &picture, CaptureSession &session);

    // Another room's actions, shown below the sweep options after a
    // separator, in the order the sections were added. The room owns them.
    void addSection(QList<QAction *> actions) { m_sections.append(std::move(actions)); }

signals:
    void edgeChosen();
    void levelChosen();
    void positionChosen();
    void holdoffChosen();
    void measurementsAsked();
    void sampleIntervalChosen();

private:
    void showMenu(const QPoint &at);
    void chooseEdge(Sweep::Trigger trigger);
    void askForLevel();
    void choosePosition(SweepSettings::TriggerPosition position);
    void askForHoldoff();
    void setSingleSweep(bool on);
    void askForSampleInterval();
    void chooseLineRate();

    PlotView &m_picture;
    CaptureSession &m_session;
    QList<QList<QAction *>> m_sections;
};

#endif // PLOTMENU_H
