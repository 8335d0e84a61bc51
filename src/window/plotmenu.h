#ifndef PLOTMENU_H
#define PLOTMENU_H

#include "acquisition/sweep.h"

#include <QAction>
#include <QList>
#include <QObject>

class PlotView;
class QPoint;

// Picture1's context menu and the sweep options it sets: the trigger (free,
// rising or falling edge, and its level in volts), the single sweep, the
// measurements, and the saving actions.
class PlotMenu : public QObject
{
    Q_OBJECT

public:
    PlotMenu(PlotView &picture, Sweep &sweep, QList<QAction *> savingActions);

    // The next start captures one sweep, then stops.
    bool singleSweep() const { return m_singleSweep; }
    double triggerVolts() const { return m_triggerVolts; }

signals:
    void edgeChosen();
    void levelChosen();
    void measurementsAsked();

private:
    void showMenu(const QPoint &at);
    void chooseEdge(Sweep::Trigger trigger);
    void askForLevel();
    void setSingleSweep(bool on);

    PlotView &m_picture;
    Sweep &m_sweep;
    QList<QAction *> m_savingActions;
    double m_triggerVolts = 2.5;
    bool m_singleSweep = false;
};

#endif // PLOTMENU_H
