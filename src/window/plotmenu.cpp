#include "window/plotmenu.h"

#include "display/plotview.h"
#include "window/captions.h"
#include "window/messagebox.h"

#include <QActionGroup>
#include <QInputDialog>
#include <QMenu>

PlotMenu::PlotMenu(PlotView &picture, Sweep &sweep, QList<QAction *> savingActions)
    : m_picture(picture), m_sweep(sweep), m_savingActions(std::move(savingActions))
{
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
        {caption::FallingEdge, Sweep::Trigger::Falling}};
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
    menu.addSeparator();
    for (QAction *action : m_savingActions)
        menu.addAction(action);
    menu.exec(m_picture.mapToGlobal(at));
}

void PlotMenu::chooseEdge(Sweep::Trigger trigger)
{
    m_sweep.setTrigger(trigger, triggerLevelFromVolts(m_triggerVolts));
    emit edgeChosen();
}

void PlotMenu::askForLevel()
{
    bool ok = false;
    const double level = QInputDialog::getDouble(m_picture.window(), text(caption::ApplicationTitle),
                                                 text(caption::TriggerLevelPrompt), m_triggerVolts, 0, 5, 2,
                                                 &ok);
    if (!ok)
        return;
    m_triggerVolts = level;
    m_sweep.setTrigger(m_sweep.trigger(), triggerLevelFromVolts(level));
    emit levelChosen();
}

void PlotMenu::setSingleSweep(bool on)
{
    m_singleSweep = on;
    if (!on)
        m_sweep.setHoldWhenFull(false);
}
