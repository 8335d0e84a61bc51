#include "window/messagebox.h"

#include "window/captions.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

void showMessage(QWidget *parent, const QString &messageText)
{
    const FocusReturn focusBack(parent);
    QMessageBox box(QMessageBox::NoIcon, text(caption::ApplicationTitle), messageText, QMessageBox::Ok,
                    parent);
    box.exec();
}

FocusReturn::FocusReturn(QWidget *over)
    : m_had(QApplication::focusWidget())
{
    // A menu closing, or a window not yet active again after another
    // dialog: the widget its window holds the keyboard for.
    if ((!m_had || m_had->window()->windowType() == Qt::Popup) && over)
        m_had = over->window()->focusWidget();
}

FocusReturn::~FocusReturn()
{
    if (!m_had || !m_had->isVisible())
        return;
    m_had->activateWindow();
    m_had->setFocus(Qt::ActiveWindowFocusReason);
}
