#pragma once

#include <QFrame>
#include <QImage>

template <typename T>
class QFutureWatcher;

namespace vellicor::ui {

struct DecodedPicture;

// Shows a picture. Stretched, the picture fills the box without regard to its
// proportions; not stretched, the box takes the picture's natural size.
class ImageBox : public QFrame {
    Q_OBJECT
public:
    explicit ImageBox(QWidget *parent = nullptr);
    void setStretch(bool stretch);
    bool stretch() const { return m_stretch; }
    void setBorder(bool border);
    void setPicture(const QImage &picture);
    // Shows the picture of a file, decoded at the box's size on a worker
    // thread: the window never waits on a decode. Of several requests only
    // the newest is shown; a picture that would take more memory to decode
    // than a preview may is refused before decoding. The box keeps showing
    // its current picture until the new one has arrived.
    void loadPicture(const QString &path);
    // True from a request until its picture, or its refusal, has arrived.
    bool pictureLoading() const { return !m_requested.isEmpty(); }
    // Shows nothing, and drops the picture still being decoded.
    void clearPicture();
    // A short text drawn in the middle of a box that shows no picture, until
    // the next picture is asked for or set.
    void setNote(const QString &note);
    QString note() const { return m_note; }
    bool hasPicture() const { return !m_picture.isNull(); }
    const QImage &picture() const { return m_picture; }

signals:
    // The requested picture at path is not shown, and the box shows nothing:
    // why says whether it was too large to decode or could not be decoded.
    // Raised on the window thread.
    void pictureRefused(const QString &path, const QString &why);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void startDecode();
    void decode();
    void decodeFinished();
    QImage m_picture;
    QString m_note;
    QString m_requested;    // waiting for its picture; empty when none
    quint64 m_request = 0;  // counts requests: a decode of an older one is dropped
    quint64 m_decoding = 0; // the request whose decode runs
    bool m_busy = false;
    bool m_waitingForSight = false; // a request held until the box is drawn
    class QTimer *m_loadTimer = nullptr;
    QFutureWatcher<DecodedPicture> *m_watcher = nullptr;
    bool m_stretch = false;
};

} // namespace vellicor::ui
