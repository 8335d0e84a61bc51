#ifndef MESSAGEBOX_H
#define MESSAGEBOX_H

#include <QString>

class QWidget;

// A text of the window's, kept in UTF-8, as QString.
inline QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The program's one kind of message box: the text, an OK button, the
// program's name as its title; modal over parent until answered.
void showMessage(QWidget *parent, const QString &messageText);

#endif // MESSAGEBOX_H
