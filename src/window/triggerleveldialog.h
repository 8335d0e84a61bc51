#ifndef TRIGGERLEVELDIALOG_H
#define TRIGGERLEVELDIALOG_H

#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>

// The trigger's level and its hysteresis band, both in volts (0 to 5 V).
class TriggerLevelDialog : public QDialog
{
    Q_OBJECT

public:
    TriggerLevelDialog(QWidget *parent, double levelVolts, double bandVolts);

    double levelVolts() const { return m_level.value(); }
    double bandVolts() const { return m_band.value(); }

private:
    // The layout goes last, after the widgets it holds.
    QFormLayout m_layout{this};
    QDoubleSpinBox m_level;
    QDoubleSpinBox m_band;
    QDialogButtonBox m_buttons{QDialogButtonBox::Ok | QDialogButtonBox::Cancel};
};

#endif // TRIGGERLEVELDIALOG_H
