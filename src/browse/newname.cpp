#include "newname.h"

namespace vellicor::browse {

QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

QString withoutExtension(const QString &name)
{
    return name.left(name.size() - extensionOf(name).size());
}

QString completedName(const QString &typed, const QString &extension)
{
    if (typed.endsWith(extension, Qt::CaseInsensitive))
        return typed;
    // A dot typed at the end stands for the extension's own.
    if (typed.endsWith(u'.') && extension.startsWith(u'.'))
        return typed + extension.mid(1);
    return typed + extension;
}

} // namespace vellicor::browse
