#include "display/pictureview.h"

#include "display/picturebox.h"

#include <QPaintEvent>
#include <QPainter>

namespace {
constexpr int FrameIntervalMs = 16;
}

PictureView::PictureView(PictureBox &picture, QWidget *parent)
    : QFrame(parent), m_picture(picture)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(BorderWidth);
    // The border and the picture cover every pixel, so nothing behind the
    // view needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_repaintTimer.setSingleShot(true);
    m_repaintTimer.setInterval(FrameIntervalMs);
    // Only what changed, and never the border: the bottom border row lies
    // under the scroll bar, which would repaint with it.
    connect(&m_repaintTimer, &QTimer::timeout, this, [this] {
        update(m_picture.takeChangedRect().translated(contentsRect().topLeft()));
    });
    m_picture.setChangedHandler([this] { pictureChanged(); });
    // Showing the view paints all of it.
    m_picture.takeChangedRect();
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
    if (!contentsRect().contains(event->rect()))
        QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect shown = event->rect() & contentsRect();
    painter.drawImage(shown.topLeft(), m_picture.image(), shown.translated(-contentsRect().topLeft()));
}
