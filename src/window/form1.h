#ifndef FORM1_H
#define FORM1_H

#include "acquisition/mscomm.h"
#include "acquisition/scopestate.h"
#include "display/picturebox.h"

#include <QWidget>

// The oscilloscope's only window. It owns the capture state, the controls,
// the serial control and the plot's drawing surface; every behaviour is one
// of the handlers below, each running to completion on the event thread.
// (Layout, event wiring and handlers are implemented in form1.cpp and the
// other files of this folder.)
class Form1 : public QWidget
{
    Q_OBJECT

public:
    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

    ScopeState &state() { return m_state; }
    PictureBox &picture1() { return m_picture; }
    MSComm &msComm1() { return m_msComm1; }

    void form1Load();
    void msComm1OnComm();
    void msComm1DeviceLost();
    void hScroll2Change();
    void command1Click();
    void command2Click();
    void command3Click();
    void command4Click();
    void option14Click();
    void option3Click();
    void option1Click();
    void option2Click();
    void option15Click();
    void option16Click();
    void option4Click();
    void option5Click();
    void option6Click();

private:
    ScopeState m_state;
    PictureBox m_picture;
    MSComm m_msComm1;
};

#endif // FORM1_H
