#include "imagebox.h"

#include <QPainter>

namespace vellicor::ui {

ImageBox::ImageBox(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
}

void ImageBox::setStretch(bool stretch)
{
    m_stretch = stretch;
    update();
}

void ImageBox::setBorder(bool border)
{
    setFrameShape(border ? QFrame::Box : QFrame::NoFrame);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
}

void ImageBox::setPicture(const QImage &picture)
{
    m_picture = picture;
    if (!m_stretch && !m_picture.isNull())
        resize(m_picture.deviceIndependentSize().toSize() + QSize(2 * frameWidth(), 2 * frameWidth()));
    update();
}

void ImageBox::clearPicture()
{
    m_picture = QImage();
    update();
}

void ImageBox::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    const QRect area = contentsRect();
    if (m_stretch) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(area, m_picture);
    } else {
        painter.drawImage(area.topLeft(), m_picture);
    }
}

} // namespace vellicor::ui
