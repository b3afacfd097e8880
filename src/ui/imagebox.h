#pragma once

#include <QFrame>
#include <QImage>

namespace vellicor::ui {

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
    // Shows the picture of a file, decoded at the box's size once control is
    // back in the event loop: of several requests in a row only the last one
    // is decoded, and the window never waits on a decode it does not need.
    void loadPicture(const QString &path);
    // True while a requested picture is still to be decoded.
    bool pictureLoading() const { return !m_pendingPath.isEmpty(); }
    void clearPicture();
    bool hasPicture() const { return !m_picture.isNull(); }
    const QImage &picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void decodePending();
    QImage m_picture;
    QString m_pendingPath;
    class QTimer *m_loadTimer = nullptr;
    bool m_stretch = false;
};

} // namespace vellicor::ui
