#include "imagebox.h"

#include "pictures/previewimage.h"

#include <QFutureWatcher>
#include <QPainter>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>
#include <memory>
#include <utility>

namespace vellicor::ui {

struct DecodedPicture {
    QImage image;
    QString why; // when image is null
};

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
    m_note.clear();
    if (!m_stretch && !m_picture.isNull())
        resize(m_picture.deviceIndependentSize().toSize() + QSize(2 * frameWidth(), 2 * frameWidth()));
    update();
}

void ImageBox::loadPicture(const QString &path)
{
    m_requested = path;
    if (!m_note.isEmpty()) {
        m_note.clear();
        update();
    }
    ++m_request;
    // The decode starts once control is back in the event loop, so that of
    // several requests in a row (a key held down in the file list) only the
    // last one costs a decode.
    if (!m_loadTimer) {
        m_loadTimer = new QTimer(this);
        m_loadTimer->setSingleShot(true);
        m_loadTimer->setInterval(0);
        connect(m_loadTimer, &QTimer::timeout, this, &ImageBox::startDecode);
    }
    m_loadTimer->start();
}

void ImageBox::startDecode()
{
    // A box that cannot be seen, its window hidden in the tray or minimised,
    // decodes nothing yet: the first time it is drawn, it does. A window
    // minimised at start-up so spares the decode of a large picture.
    if (!m_requested.isEmpty() && (!isVisible() || window()->isMinimized())) {
        m_waitingForSight = true;
        update(); // drawn once the window is shown or restored
        return;
    }
    decode();
}

void ImageBox::decode()
{
    // One decode at a time: a request made meanwhile waits for it to end,
    // then only the newest one runs.
    m_waitingForSight = false;
    if (m_requested.isEmpty() || m_busy)
        return;
    if (!m_watcher) {
        m_watcher = new QFutureWatcher<DecodedPicture>(this);
        connect(m_watcher, &QFutureWatcherBase::finished, this, &ImageBox::decodeFinished);
    }
    m_busy = true;
    m_decoding = m_request;
    const QString path = m_requested;
    const QSize box = (m_stretch ? contentsRect().size() : QSize()) * devicePixelRatioF();
    // The job holds only values and the promise: it touches no widget, so
    // the box may be destroyed while it runs, and its result is then lost
    // with the watcher.
    auto promise = std::make_shared<QPromise<DecodedPicture>>();
    m_watcher->setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise, path, box] {
        DecodedPicture decoded;
        decoded.image = browse::loadStretched(path, box, &decoded.why);
        promise->addResult(std::move(decoded));
        promise->finish();
    });
}

void ImageBox::decodeFinished()
{
    m_busy = false;
    if (m_decoding != m_request) {
        decode(); // superseded: its picture is dropped
        return;
    }
    const QString path = std::exchange(m_requested, QString());
    const QFuture<DecodedPicture> future = m_watcher->future();
    const DecodedPicture decoded = future.resultCount() > 0 ? future.result() : DecodedPicture();
    setPicture(decoded.image);
    if (decoded.image.isNull())
        emit pictureRefused(path, decoded.why);
}

void ImageBox::clearPicture()
{
    m_requested.clear();
    ++m_request;
    if (m_loadTimer)
        m_loadTimer->stop();
    m_picture = QImage();
    m_note.clear();
    update();
}

void ImageBox::setNote(const QString &note)
{
    m_note = note;
    update();
}

void ImageBox::paintEvent(QPaintEvent *event)
{
    if (m_waitingForSight)
        QTimer::singleShot(0, this, &ImageBox::decode);
    QFrame::paintEvent(event);
    if (m_picture.isNull()) {
        if (!m_note.isEmpty()) {
            QPainter painter(this);
            painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextWordWrap, m_note);
        }
        return;
    }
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
