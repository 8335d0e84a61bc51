/*
 * Builds the box on the stack and runs a nested event loop until it closes.
 */
#include "window/messagebox.h"

#include "window/captions.h"

#include <QMessageBox>

void showMessage(QWidget *parent, const QString &messageText)
{
    QMessageBox box(QMessageBox::NoIcon, text(caption::ApplicationTitle), messageText, QMessageBox::Ok,
                    parent);
    box.exec();
}
