#include "imagebox.h"

#include "browse/previewimage.h"

#include <QPainter>
#include <QTimer>
#include <utility>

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

void ImageBox::loadPicture(const QString &path)
{
    m_pendingPath = path;
    if (!m_loadTimer) {
        m_loadTimer = new QTimer(this);
        m_loadTimer->setSingleShot(true);
        m_loadTimer->setInterval(0);
        connect(m_loadTimer, &QTimer::timeout, this, &ImageBox::decodePending);
    }
    m_loadTimer->start();
}

void ImageBox::decodePending()
{
    const QString path = std::exchange(m_pendingPath, QString());
    if (path.isEmpty())
        return;
    const QSize box = (m_stretch ? contentsRect().size() : QSize()) * devicePixelRatioF();
    setPicture(browse::loadStretched(path, box)); // a picture that cannot be decoded leaves the box empty
}

void ImageBox::clearPicture()
{
    m_pendingPath.clear();
    if (m_loadTimer)
        m_loadTimer->stop();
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
