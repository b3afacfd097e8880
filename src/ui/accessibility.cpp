#include "accessibility.h"

#include "imagebox.h"
#include "line.h"

#include <QAccessibleWidget>

namespace vellicor::ui {

namespace {

QAccessibleInterface *factory(const QString &, QObject *object)
{
    if (auto *image = qobject_cast<ImageBox *>(object))
        return new QAccessibleWidget(image, QAccessible::Graphic);
    if (auto *line = qobject_cast<Line *>(object))
        return new QAccessibleWidget(line, QAccessible::Separator);
    return nullptr;
}

} // namespace

void installAccessibility()
{
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(factory);
        installed = true;
    }
}

} // namespace vellicor::ui
