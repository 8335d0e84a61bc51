#ifndef MESSAGEBOX_H
#define MESSAGEBOX_H

#include "window/captions.h"

#include <QString>

class QWidget;

// The program's one kind of message box: the text, an OK button, the
// program's name as its title; modal over parent until answered.
void showMessage(QWidget *parent, const QString &messageText);

#endif // MESSAGEBOX_H
