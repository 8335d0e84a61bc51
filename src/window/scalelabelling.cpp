/*
 * Keeps two checkable actions in step with the settings: each starts from its stored value and
 * saves every toggle. The first also switches the plot's labels at once, while the second is only
 * read back through inPictures().
 */
#include "window/scalelabelling.h"

#include "app/settingskeys.h"
#include "app/settingsstore.h"
#include "window/captions.h"
#include "window/liveplot.h"

ScaleLabelling::ScaleLabelling(SettingsStore &settings, LivePlot &plot)
    : m_settings(settings), m_plot(plot), m_onPlot(text(caption::ScaleLabels)),
      m_inPictures(text(caption::LabelsInPictures))
{
    m_onPlot.setCheckable(true);
    m_onPlot.setChecked(m_settings.value(settingskeys::ScaleLabels, false).toBool());
    m_inPictures.setCheckable(true);
    m_inPictures.setChecked(m_settings.value(settingskeys::LabelsInPictures, false).toBool());
    // The toggles are connected below, so restoring the checks calls no slot: the plot is told
    // here.
    m_plot.setLabelsShown(m_onPlot.isChecked());
    connect(&m_onPlot, &QAction::toggled, this, &ScaleLabelling::onPlotToggled);
    connect(&m_inPictures, &QAction::toggled, this, &ScaleLabelling::inPicturesToggled);
}

void ScaleLabelling::onPlotToggled(bool on)
{
    m_settings.save(settingskeys::ScaleLabels, on);
    m_plot.setLabelsShown(on);
}

void ScaleLabelling::inPicturesToggled(bool on)
{
    m_settings.save(settingskeys::LabelsInPictures, on);
}
