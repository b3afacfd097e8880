#include "swaywindows.h"

#include "desktops/swayipc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vellicor::platform::sway {

namespace {

qint64 find(const QJsonObject &node, qint64 pid, const QString &title)
{
    if (node.value(u"pid").toInteger() == pid && node.value(u"name").toString() == title)
        return node.value(u"id").toInteger();
    for (const char *children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue &child : node.value(QLatin1String(children)).toArray()) {
            if (const qint64 id = find(child.toObject(), pid, title))
                return id;
        }
    }
    return 0;
}

// A workspace's name as one argument of a Sway command: in double quotes,
// with a quote or backslash in it escaped.
QByteArray quoted(const QString &name)
{
    QByteArray out = "\"";
    for (const char c : name.toUtf8()) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

} // namespace

qint64 windowOf(const QString &socket, qint64 pid, const QString &title)
{
    const Answer tree = request(socket, Message::GetTree, {});
    return tree.ok ? find(QJsonDocument::fromJson(tree.payload).object(), pid, title) : 0;
}

bool bringToUser(const QString &socket, qint64 containerId)
{
    const Answer workspaces = request(socket, Message::GetWorkspaces, {});
    if (!workspaces.ok)
        return false;
    QString focused;
    for (const QJsonValue &w : QJsonDocument::fromJson(workspaces.payload).array()) {
        if (w.toObject().value(u"focused").toBool())
            focused = w.toObject().value(u"name").toString();
    }
    // A line break would end the command early.
    if (focused.isEmpty() || focused.contains(u'\n') || focused.contains(u'\r'))
        return false;
    const QByteArray criteria = "[con_id=" + QByteArray::number(containerId) + "] ";
    const Answer answer = request(socket, Message::RunCommand,
                                  criteria + "move container to workspace " + quoted(focused) +
                                      "; " + criteria + "focus");
    if (!answer.ok)
        return false;
    for (const QJsonValue &result : QJsonDocument::fromJson(answer.payload).array()) {
        if (!result.toObject().value(u"success").toBool())
            return false;
    }
    return true;
}

} // namespace vellicor::platform::sway
