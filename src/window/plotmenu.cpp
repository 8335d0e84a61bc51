#include "window/plotmenu.h"

#include "acquisition/linesettings.h"
#include "common/fullscale.h"
#include "display/plotview.h"
#include "window/accessiblemenu.h"
#include "window/captions.h"
#include "window/leveldialog.h"
#include "window/messagebox.h"

#include <QActionGroup>
#include <QInputDialog>
#include <QMenu>

PlotMenu::PlotMenu(PlotView &picture, Sweep &sweep)
    : m_picture(picture), m_sweep(sweep)
{
    m_sweep.setHysteresis(fullscale::sampleFromVolts(m_hysteresisVolts));
    m_picture.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&m_picture, &QWidget::customContextMenuRequested, this, &PlotMenu::showMenu);
}

void PlotMenu::showMenu(const QPoint &at)
{
    QMenu menu(m_picture.window());
    QMenu *triggerMenu = menu.addMenu(text(caption::TriggerMenu));
    QActionGroup edges(triggerMenu);
    const std::pair<const char *, Sweep::Trigger> choices[] = {
        {caption::FreeRun, Sweep::Trigger::Free},
        {caption::RisingEdge, Sweep::Trigger::Rising},
        {caption::FallingEdge, Sweep::Trigger::Falling},
        {caption::AutoTrigger, Sweep::Trigger::Auto}};
    for (const auto &[label, trigger] : choices) {
        QAction *action = triggerMenu->addAction(text(label));
        action->setCheckable(true);
        action->setChecked(m_sweep.trigger() == trigger);
        edges.addAction(action);
        const Sweep::Trigger chosen = trigger;
        connect(action, &QAction::triggered, this, [this, chosen] { chooseEdge(chosen); });
    }
    triggerMenu->addSeparator();
    connect(triggerMenu->addAction(text(caption::TriggerLevel) + QStringLiteral(" (")
                                   + QString::number(m_triggerVolts, 'f', 2) + QStringLiteral("V)")),
            &QAction::triggered, this, &PlotMenu::askForLevel);

    QAction *single = menu.addAction(text(caption::SingleSweep));
    single->setCheckable(true);
    single->setChecked(m_singleSweep);
    connect(single, &QAction::toggled, this, &PlotMenu::setSingleSweep);
    connect(menu.addAction(text(caption::Measure)), &QAction::triggered, this, &PlotMenu::measurementsAsked);
    connect(menu.addAction(text(caption::SampleIntervalEntry) + QStringLiteral(" (") + intervalText(m_sampleIntervalMs)
                           + QStringLiteral("ms)")),
            &QAction::triggered, this, &PlotMenu::askForSampleInterval);
    connect(menu.addAction(text(caption::LineRateInterval)), &QAction::triggered, this, &PlotMenu::chooseLineRate);
    for (const QList<QAction *> &section : m_sections) {
        menu.addSeparator();
        menu.addActions(section);
    }
    renewAccessibleItems(menu);
    menu.exec(m_picture.mapToGlobal(at));
}

void PlotMenu::chooseEdge(Sweep::Trigger trigger)
{
    m_sweep.setTrigger(trigger, triggerLevelFromVolts(m_triggerVolts));
    emit edgeChosen();
}

void PlotMenu::askForLevel()
{
    const FocusReturn focusBack(&m_picture);
    TriggerLevelDialog dialog(m_picture.window(), m_triggerVolts, m_hysteresisVolts);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_triggerVolts = dialog.levelVolts();
    m_hysteresisVolts = dialog.bandVolts();
    m_sweep.setTrigger(m_sweep.trigger(), triggerLevelFromVolts(m_triggerVolts));
    m_sweep.setHysteresis(fullscale::sampleFromVolts(m_hysteresisVolts));
    emit levelChosen();
}

void PlotMenu::setSingleSweep(bool on)
{
    m_singleSweep = on;
    if (!on)
        m_sweep.setHoldWhenFull(false);
}

void PlotMenu::askForSampleInterval()
{
    const FocusReturn focusBack(&m_picture);
    bool ok = false;
    const double ms = QInputDialog::getDouble(m_picture.window(), text(caption::ApplicationTitle),
                                              text(caption::SampleIntervalPrompt), m_sampleIntervalMs,
                                              MinSampleIntervalMs, MaxSampleIntervalMs, 4, &ok);
    if (!ok)
        return;
    m_sampleIntervalMs = ms;
    emit sampleIntervalChosen();
}

void PlotMenu::chooseLineRate()
{
    m_sampleIntervalMs = lineRateSampleIntervalMs();
    emit sampleIntervalChosen();
}

double lineRateSampleIntervalMs()
{
    return 10 * 1000.0 / LineSettings{}.baud;
}
