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
    void clearPicture();
    bool hasPicture() const { return !m_picture.isNull(); }
    const QImage &picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
    bool m_stretch = false;
};

} // namespace vellicor::ui
