#ifndef CURSORSCROLLBAR_H
#define CURSORSCROLLBAR_H

#include <QScrollBar>

// The measuring cursor's scroll bar: a horizontal scroll bar that shows a
// focus mark when it has the focus, which the style leaves out, and steps
// the way the arrow keys point (Qt's horizontal scroll bar inverts Left and
// Right for the wheel's sake). One unit per arrow or page step; the cursor
// follows the thumb only once it is released.
class CursorScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit CursorScrollBar(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // CURSORSCROLLBAR_H
