#ifndef MESSAGEBOX_H
#define MESSAGEBOX_H

#include "window/captions.h"

#include <QPointer>
#include <QString>

class QWidget;

// The program's one kind of message box: the text, an OK button, the
// program's name as its title; modal over parent until answered. The
// keyboard then goes back where it was (FocusReturn).
void showMessage(QWidget *parent, const QString &messageText);

// Made before a box or dialog opens over a widget, it gives the keyboard
// back when it goes: to the widget that had it then (else the one its
// window last gave it to), with that window made active again. A window a
// modal dialog leaves is not always activated again (never without a
// window manager), and until it is no key reaches it: the plot's page keys
// would do nothing until a click, which also moves the cursor.
class FocusReturn
{
public:
    explicit FocusReturn(QWidget *over);
    ~FocusReturn();
    FocusReturn(const FocusReturn &) = delete;
    FocusReturn &operator=(const FocusReturn &) = delete;

private:
    QPointer<QWidget> m_had;
};

#endif // MESSAGEBOX_H
