#ifndef CONTROLPLACEMENT_H
#define CONTROLPLACEMENT_H

#include "window/controls.h"

class QAbstractButton;
class QGroupBox;
class QLabel;
class QLineEdit;
class QWidget;

// A control as the control table has it: its object name, its geometry in
// its parent and, for the kinds that show one, its caption.
void place(QWidget &widget, const controls::Control &c);
void place(QAbstractButton &button, const controls::Control &c);
void place(QLineEdit &edit, const controls::Control &c);
void place(QLabel &label, const controls::Control &c);
void place(QGroupBox &frame, const controls::Control &c);

// The window's tab order as the table's tab indexes give it; labels and
// frames hold a place in it but never take the focus.
void orderTabs(QWidget &window);

#endif // CONTROLPLACEMENT_H
