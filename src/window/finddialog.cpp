/*
 * Collects a search condition from the user, starting from the values passed in. The constructor
 * fills the form and ties the pulse fields to the chosen condition; after exec() the caller reads
 * the result straight from the widgets through the getters.
 */
#include "window/finddialog.h"

#include "common/fullscale.h"
#include "window/captions.h"

FindDialog::FindDialog(QWidget *parent, EventCondition::Kind kind, double levelVolts, int width, bool pulseBelow)
    : QDialog(parent)
{
    setWindowTitle(text(caption::FindTitle));
    // In the order of EventCondition::Kind.
    m_condition.setObjectName(QStringLiteral("condition"));
    // kind() casts the index back to the enum, so an entry moved here alone would change what is
    // searched for.
    m_condition.addItems({text(caption::FindAbove), text(caption::FindBelow), text(caption::RisingEdge),
                          text(caption::FallingEdge), text(caption::FindNarrowPulse)});
    m_condition.setCurrentIndex(int(kind));
    m_level.setObjectName(QStringLiteral("level"));
    m_level.setRange(0, fullscale::Volts);
    m_level.setDecimals(2);
    m_level.setSingleStep(0.1);
    m_level.setSuffix(QStringLiteral(" V"));
    // Rounded to the two decimals set above: 1.234 comes back from levelVolts() as 1.23.
    m_level.setValue(levelVolts);
    m_side.setObjectName(QStringLiteral("side"));
    m_side.addItems({text(caption::FindAbove), text(caption::FindBelow)});
    m_side.setCurrentIndex(pulseBelow ? 1 : 0);
    m_width.setObjectName(QStringLiteral("width"));
    m_width.setRange(1, MaxWidth);
    m_width.setValue(width);
    m_layout.addRow(text(caption::FindCondition), &m_condition);
    m_layout.addRow(text(caption::FindLevel), &m_level);
    m_layout.addRow(text(caption::FindPulseSide), &m_side);
    m_layout.addRow(text(caption::FindShorterThan), &m_width);
    m_layout.addRow(&m_buttons);
    connect(&m_condition, &QComboBox::currentIndexChanged, this, &FindDialog::conditionChosen);
    connect(&m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(&m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The index was set before the signal was connected, so the pulse fields need this first call
    // to match it.
    conditionChosen();
    m_condition.setFocus();
}

void FindDialog::conditionChosen()
{
    // The side and the width are a narrow pulse's alone.
    const bool pulse = kind() == EventCondition::Kind::NarrowPulse;
    m_side.setEnabled(pulse);
    m_width.setEnabled(pulse);
}
