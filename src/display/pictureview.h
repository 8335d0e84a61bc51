#ifndef PICTUREVIEW_H
#define PICTUREVIEW_H

#include <QFrame>
#include <QTimer>

class PictureBox;

// Shows a PictureBox inside a sunken 3-D border. Drawing can change the
// image hundreds of times a second, so repaints are gathered to at most one
// per display frame.
class PictureView : public QFrame
{
    Q_OBJECT

public:
    static constexpr int BorderWidth = 2;

    explicit PictureView(PictureBox &picture, QWidget *parent = nullptr);
    ~PictureView() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void pictureChanged();

    PictureBox &m_picture;
    QTimer m_repaintTimer{this};
};

#endif // PICTUREVIEW_H
