#include "resize.h"

#include "layout/scalableform.h"
#include "ui/line.h"

#include <QComboBox>
#include <QScopedValueRollback>
#include <QVariant>
#include <QWidget>

namespace vellicor::layout {

namespace {

// The control's index within its control array; controls of an array carry
// it as the dynamic property "index", other controls have none.
std::optional<int> arrayIndex(const QWidget &control)
{
    const QVariant index = control.property("index");
    bool ok = false;
    const int value = index.toInt(&ok);
    return index.isValid() && ok ? std::optional<int>(value) : std::nullopt;
}

// A combo box sizes its own height to its font, so it takes only its place
// and width from a pass.
bool takesFullMove(const QWidget &control)
{
    return !qobject_cast<const QComboBox *>(&control);
}

double scaleWidth(ScalableForm &form)
{
    return form.clientArea().width() * TwipsPerPixel;
}
double scaleHeight(ScalableForm &form)
{
    return form.clientArea().height() * TwipsPerPixel;
}

} // namespace

void Resize::ResizeForm(ScalableForm &form)
{
    if (m_busy)
        return;
    const QScopedValueRollback busy(m_busy, true);

    QWidget &window = form.formWindow();
    if (window.y() * TwipsPerPixel >= LeaveAloneTop)
        return;
    const bool visible = window.isVisible();
    for (QWidget *control : form.controls()) {
        if (control)
            ResizeControl(*control, form);
    }
    // Only a change is undone: hiding a window that was never shown would
    // mark it explicitly hidden.
    if (window.isVisible() != visible)
        window.setVisible(visible);
}

void Resize::ResizeControl(QWidget &control, ScalableForm &form)
{
    const std::optional<int> py = HeightPercent(form);
    const std::optional<int> px = WidthPercent(form);
    // A window recorded with an empty client area has no size to scale
    // against: its controls keep whatever place they have.
    if (!px || !py)
        return;
    const qsizetype found = FindControl(control, form.formName());
    // A control created after its window was recorded has nothing to be
    // scaled from, so it stays where its creator put it.
    if (found < 0)
        return;
    const ControlRecord record = m_controls.at(found);

    if (auto *line = qobject_cast<ui::Line *>(&control)) {
        // X1, Y1, X2, Y2 in one call: each end is tested for parking on its
        // own current value, which writing the others would not change.
        const TwipLine to = scaledLine(record, *px, *py, line->x1(), line->x2());
        line->setCoords(to.x1, to.y1, to.x2, to.y2);
        return;
    }

    const QRect to = toPixels(scaledRect(record, *px, *py, control.x() * TwipsPerPixel));
    if (takesFullMove(control))
        control.setGeometry(to);
    control.setGeometry(to.x(), to.y(), to.width(), control.height());
    control.move(to.topLeft());
}

std::optional<int> Resize::WidthPercent(ScalableForm &form)
{
    return scalePercent(scaleWidth(form), windowRecord(form).width);
}

std::optional<int> Resize::HeightPercent(ScalableForm &form)
{
    return scalePercent(scaleHeight(form), windowRecord(form).height);
}

WindowRecord Resize::windowRecord(ScalableForm &form)
{
    qsizetype found = FindForm(form);
    if (found < 0)
        found = RecordForm(form);
    return m_windows.at(found);
}

qsizetype Resize::FindForm(const ScalableForm &form) const
{
    const QString name = form.formName();
    for (qsizetype i = 0; i < m_windows.size(); ++i) {
        if (m_windows.at(i).name == name)
            return i;
    }
    return -1;
}

qsizetype Resize::RecordForm(ScalableForm &form)
{
    const QString name = form.formName();
    m_windows.append(recordWindow(name, scaleWidth(form), scaleHeight(form)));
    for (const QWidget *control : form.controls()) {
        if (control && FindControl(*control, name) < 0)
            RecordControl(*control, name);
    }
    return m_windows.size() - 1;
}

qsizetype Resize::FindControl(const QWidget &control, const QString &windowName) const
{
    const QString name = control.objectName();
    const std::optional<int> index = arrayIndex(control);
    for (qsizetype i = 0; i < m_controls.size(); ++i) {
        const ControlRecord &record = m_controls.at(i);
        if (record.windowName == windowName && record.name == name &&
            (!index || *index == record.index))
            return i;
    }
    return -1;
}

void Resize::RecordControl(const QWidget &control, const QString &windowName)
{
    ControlRecord record{.name = control.objectName(),
                         .index = arrayIndex(control).value_or(0),
                         .windowName = windowName};
    if (auto *line = qobject_cast<const ui::Line *>(&control))
        storeLine(record, {line->x1(), line->y1(), line->x2(), line->y2()});
    else
        storeRect(record, toTwips(control.geometry()));
    // Qt's list views take any height, not only whole rows, so there is no
    // integral-height setting to turn off here.
    m_controls.append(record);
}

} // namespace vellicor::layout
