#ifndef FORM1_H
#define FORM1_H

#include "acquisition/mscomm.h"
#include "acquisition/scopestate.h"
#include "display/picturebox.h"
#include "display/pictureview.h"
#include "window/framepacer.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QWidget>

// The oscilloscope's only window. It owns the capture state, the controls,
// the serial control and the plot's drawing surface; every behaviour is one
// of the handlers below, each running to completion on the event thread.
// The constructor lays the controls out, wires their events and runs
// form1Load(), so a new Form1 is in its start-up state.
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
    void setUpControls();
    void connectEvents();
    void rescale();
    void showMessage(const QString &text);

    ScopeState m_state;
    PictureBox m_picture;
    MSComm m_msComm1;

    // Frames come before their options: members are destroyed in reverse.
    QLineEdit m_text2{this};
    QPushButton m_command1{this};
    QPushButton m_command2{this};
    QPushButton m_command4{this};
    PictureView m_picture1{m_picture, this};
    QGroupBox m_frame1{this};
    QGroupBox m_frame2{this};
    QLabel m_label1{this};
    QScrollBar m_hScroll2{Qt::Horizontal, this};
    QLineEdit m_text6{this};
    QLabel m_label4{this};
    QPushButton m_command3{this};
    QRadioButton m_option12{&m_frame2};
    QRadioButton m_option4{&m_frame2};
    QRadioButton m_option5{&m_frame2};
    QRadioButton m_option6{&m_frame2};
    QRadioButton m_option13{&m_frame1};
    QRadioButton m_option14{&m_frame1};
    QRadioButton m_option3{&m_frame1};
    QRadioButton m_option1{&m_frame1};
    QRadioButton m_option2{&m_frame1};
    QRadioButton m_option15{&m_frame1};
    QRadioButton m_option16{&m_frame1};

    // Repaints of the whole window, at most one per display frame.
    FramePacer m_framePacer{*this};
};

#endif // FORM1_H
