#pragma once

#include "layout/resizemath.h"

#include <QList>
#include <optional>

class QWidget;

namespace vellicor::layout {

class ScalableForm;

// Keeps the controls of a window in proportion to its client area. A window
// is recorded, with every control's rectangle, the first time it is scaled;
// each later pass places every recorded control at its recorded rectangle
// times the whole percentage of the current client size to the recorded one.
// The records last as long as this object, so one object serves the program.
class Resize {
public:
    // Scales every control of the form. Returns at once while another pass
    // (for any window) is running, and leaves a window alone whose top is at
    // 30000 twips (2000 pixels) or lower. The window's visibility is as before.
    void ResizeForm(ScalableForm &form);

    // True while a pass runs.
    bool ResizeBusy() const { return m_busy; }

private:
    void ResizeControl(QWidget &control, ScalableForm &form);
    std::optional<int> WidthPercent(ScalableForm &form);
    std::optional<int> HeightPercent(ScalableForm &form);
    qsizetype FindForm(const ScalableForm &form) const;
    qsizetype RecordForm(ScalableForm &form);
    qsizetype FindControl(const QWidget &control, const QString &windowName) const;
    void RecordControl(const QWidget &control, const QString &windowName);
    WindowRecord windowRecord(ScalableForm &form);

    QList<WindowRecord> m_windows;
    QList<ControlRecord> m_controls;
    bool m_busy = false;
};

} // namespace vellicor::layout
