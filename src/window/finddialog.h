#ifndef FINDDIALOG_H
#define FINDDIALOG_H

#include "history/eventsearch.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSpinBox>

// 查找…: the condition, its level in volts and, for a narrow pulse, its
// side and the width it is shorter than.
class FindDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int MaxWidth = 10000;

    FindDialog(QWidget *parent, EventCondition::Kind kind, double levelVolts, int width, bool pulseBelow);

    EventCondition::Kind kind() const { return EventCondition::Kind(m_condition.currentIndex()); }
    double levelVolts() const { return m_level.value(); }
    int width() const { return m_width.value(); }
    bool pulseBelow() const { return m_side.currentIndex() == 1; }

private:
    void conditionChosen();

    // The layout goes last, after the widgets it holds.
    QFormLayout m_layout{this};
    QComboBox m_condition;
    QDoubleSpinBox m_level;
    QComboBox m_side;
    QSpinBox m_width;
    QDialogButtonBox m_buttons{QDialogButtonBox::Ok | QDialogButtonBox::Cancel};
};

#endif // FINDDIALOG_H
