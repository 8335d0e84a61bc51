#include "window/plotmenu.h"

#include "display/cursorreadout.h"
#include "display/plotview.h"
#include "window/accessiblemenu.h"
#include "window/captions.h"
#include "window/triggerleveldialog.h"
#include "window/messagebox.h"

#include <QActionGroup>
#include <QInputDialog>
#include <QMenu>

PlotMenu::PlotMenu(PlotView &picture, CaptureSession &session)
    : m_picture(picture), m_session(session)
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
        {caption::FallingEdge, Sweep::Trigger::Falling},
        {caption::AutoTrigger, Sweep::Trigger::Auto}};
    for (const auto &[label, trigger] : choices) {
        QAction *action = triggerMenu->addAction(text(label));
        action->setCheckable(true);
        action->setChecked(m_session.settings().trigger == trigger);
        edges.addAction(action);
        const Sweep::Trigger chosen = trigger;
        connect(action, &QAction::triggered, this, [this, chosen] { chooseEdge(chosen); });
    }
    // The level right after the modes, where the keyboard finds it.
    triggerMenu->addSeparator();
    connect(triggerMenu->addAction(text(caption::TriggerLevel) + QStringLiteral(" (")
                                   + QString::number(m_session.triggerVolts(), 'f', 2) + QStringLiteral("V)")),
            &QAction::triggered, this, &PlotMenu::askForLevel);
    connect(triggerMenu->addAction(text(caption::Holdoff) + QStringLiteral(" (") + intervalText(m_session.holdoffMs())
                                   + QStringLiteral("ms)")),
            &QAction::triggered, this, &PlotMenu::askForHoldoff);
    QMenu *positionMenu = triggerMenu->addMenu(text(caption::TriggerPositionMenu));
    QActionGroup positions(positionMenu);
    const std::pair<const char *, SweepSettings::TriggerPosition> places[] = {
        {caption::TriggerAtLeft, SweepSettings::TriggerPosition::Left},
        {caption::TriggerAtQuarter, SweepSettings::TriggerPosition::Quarter},
        {caption::TriggerAtCentre, SweepSettings::TriggerPosition::Centre}};
    for (const auto &[label, position] : places) {
        QAction *action = positionMenu->addAction(text(label));
        action->setCheckable(true);
        action->setChecked(m_session.settings().position == position);
        positions.addAction(action);
        const SweepSettings::TriggerPosition chosen = position;
        connect(action, &QAction::triggered, this, [this, chosen] { choosePosition(chosen); });
    }
    triggerMenu->addSeparator();
    QAction *force = triggerMenu->addAction(text(caption::ForceTrigger));
    // Free running starts every sweep itself.
    force->setEnabled(m_session.settings().trigger != Sweep::Trigger::Free);
    connect(force, &QAction::triggered, this, [this] { m_session.forceTrigger(); });

    QAction *single = menu.addAction(text(caption::SingleSweep));
    single->setCheckable(true);
    single->setChecked(m_session.singleSweep());
    connect(single, &QAction::toggled, this, &PlotMenu::setSingleSweep);
    connect(menu.addAction(text(caption::Measure)), &QAction::triggered, this, &PlotMenu::measurementsAsked);
    connect(menu.addAction(text(caption::SampleIntervalEntry) + QStringLiteral(" (") + intervalText(m_session.sampleIntervalMs())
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
    m_session.setTrigger(trigger);
    emit edgeChosen();
}

void PlotMenu::askForLevel()
{
    const FocusReturn focusBack(&m_picture);
    TriggerLevelDialog dialog(m_picture.window(), m_session.triggerVolts(), m_session.bandVolts());
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_session.setTriggerLevel(dialog.levelVolts(), dialog.bandVolts());
    emit levelChosen();
}

void PlotMenu::choosePosition(SweepSettings::TriggerPosition position)
{
    m_session.setTriggerPosition(position);
    emit positionChosen();
}

void PlotMenu::askForHoldoff()
{
    const FocusReturn focusBack(&m_picture);
    bool ok = false;
    const double ms = QInputDialog::getDouble(m_picture.window(), text(caption::ApplicationTitle),
                                              text(caption::HoldoffPrompt), m_session.holdoffMs(), 0, MaxHoldoffMs, 2,
                                              &ok, Qt::WindowFlags(), 0.01);
    if (!ok)
        return;
    m_session.setHoldoff(ms);
    emit holdoffChosen();
}

void PlotMenu::setSingleSweep(bool on)
{
    m_session.setSingleSweep(on);
}

void PlotMenu::askForSampleInterval()
{
    const FocusReturn focusBack(&m_picture);
    bool ok = false;
    const double ms = QInputDialog::getDouble(m_picture.window(), text(caption::ApplicationTitle),
                                              text(caption::SampleIntervalPrompt), m_session.sampleIntervalMs(),
                                              sampleinterval::MinMs, sampleinterval::MaxMs, 4, &ok);
    if (!ok)
        return;
    m_session.setSampleInterval(ms);
    emit sampleIntervalChosen();
}

void PlotMenu::chooseLineRate()
{
    m_session.setSampleInterval(lineRateSampleIntervalMs());
    emit sampleIntervalChosen();
}
