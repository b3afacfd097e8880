#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace vellicor::layout {

// A window whose controls the layout scaler keeps in proportion.
class ScalableForm {
public:
    virtual ~ScalableForm() = default;
    // The window's name, "Form1" or "Form3": the key of its records.
    virtual QString formName() const = 0;
    // The top-level window itself (its Top and visible flag are read).
    virtual QWidget &formWindow() = 0;
    // The client area below the menu bar; its size is the window's scale size.
    virtual QWidget &clientArea() = 0;
    // Every placed control of the window in the window's control order.
    virtual QList<QWidget *> controls() const = 0;
};

} // namespace vellicor::layout
