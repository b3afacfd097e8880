#pragma once

#include <QColor>
#include <QWidget>

namespace vellicor::ui {

// A straight line between two points of its window, given in twips. The widget
// covers the line's bounding box and draws the line inside it.
class Line : public QWidget {
    Q_OBJECT
public:
    explicit Line(QWidget *parent = nullptr);
    void setCoords(int x1, int y1, int x2, int y2);
    int x1() const { return m_x1; }
    int y1() const { return m_y1; }
    int x2() const { return m_x2; }
    int y2() const { return m_y2; }
    void setColor(const QColor &color);
    void setPenWidth(int pixels);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void place();
    int m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
    QColor m_color = Qt::black;
    int m_penWidth = 1;
};

} // namespace vellicor::ui
