#include "display/pictureview.h"

#include "display/picturebox.h"

#include <QPainter>

namespace {
constexpr int FrameIntervalMs = 16;
}

PictureView::PictureView(PictureBox &picture, QWidget *parent)
    : QFrame(parent), m_picture(picture)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(BorderWidth);
    m_repaintTimer.setSingleShot(true);
    m_repaintTimer.setInterval(FrameIntervalMs);
    connect(&m_repaintTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_picture.setChangedHandler([this] { pictureChanged(); });
}

PictureView::~PictureView()
{
    m_picture.setChangedHandler({});
}

void PictureView::pictureChanged()
{
    if (!m_repaintTimer.isActive())
        m_repaintTimer.start();
}

void PictureView::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setClipRect(contentsRect());
    painter.drawImage(contentsRect().topLeft(), m_picture.image());
}
