/*
 * Builds a form of two voltage boxes, each given its limits before its starting value, above
 * buttons that accept or reject the dialog.
 */
#include "window/triggerleveldialog.h"

#include "common/fullscale.h"
#include "window/captions.h"
#include "window/messagebox.h"

namespace {

void setUpVolts(QDoubleSpinBox &box, const char *name, double volts, double step)
{
    box.setObjectName(QLatin1String(name));
    box.setRange(0, fullscale::Volts);
    box.setDecimals(2);
    box.setSingleStep(step);
    // The value is clamped to the range and rounded to the decimals set above: 1.234 V reads back
    // as 1.23, even when nobody edits it.
    box.setValue(volts);
}

} // namespace

TriggerLevelDialog::TriggerLevelDialog(QWidget *parent, double levelVolts, double bandVolts)
    : QDialog(parent)
{
    setWindowTitle(text(caption::ApplicationTitle));
    setUpVolts(m_level, "triggerLevel", levelVolts, 0.1);
    setUpVolts(m_band, "hysteresis", bandVolts, 0.01);
    m_layout.addRow(text(caption::TriggerLevelPrompt), &m_level);
    m_layout.addRow(text(caption::HysteresisPrompt), &m_band);
    m_layout.addRow(&m_buttons);
    connect(&m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(&m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_level.setFocus();
}
