#ifndef SCALELABELLING_H
#define SCALELABELLING_H

#include <QAction>
#include <QList>
#include <QObject>

class LivePlot;
class SettingsStore;

// "刻度标注" and "图片带刻度" in the plot's menu, both off unless chosen and
// both remembered: the scale labels written on the plot, and in every saved
// or copied picture whether or not the plot shows them.
class ScaleLabelling : public QObject
{
    Q_OBJECT

public:
    ScaleLabelling(SettingsStore &settings, LivePlot &plot);

    QList<QAction *> actions() { return {&m_onPlot, &m_inPictures}; }
    bool inPictures() const { return m_inPictures.isChecked(); }

private:
    void onPlotToggled(bool on);
    void inPicturesToggled(bool on);

    SettingsStore &m_settings;
    LivePlot &m_plot;
    QAction m_onPlot;
    QAction m_inPictures;
};

#endif // SCALELABELLING_H
