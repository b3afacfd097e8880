#pragma once

// A StatusNotifierWatcher with a host, as a Wayland panel (waybar, a KDE or
// LXQt panel) runs it on the session bus: Qt's tray icon finds it and
// registers its StatusNotifierItem here. The test then acts as the host
// would: reads the item's properties and activates it.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>

namespace vellicor::test {

class FakeNotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    static constexpr int Patience = 15000; // ms

    // Takes the watcher's name on the session bus; false when it cannot.
    bool start()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        return bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                  QDBusConnection::ExportAllSlots |
                                      QDBusConnection::ExportAllProperties |
                                      QDBusConnection::ExportAllSignals) &&
               bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }

    bool isHostRegistered() const { return hostRegistered; }
    // Whether a host shows the items: false for a panel whose tray shows
    // none.
    bool hostRegistered = true;
    int protocolVersion() const { return 0; }
    // The bus names of the items registered so far.
    QStringList items() const { return m_items; }

    // The tool tip's title of an item.
    static QString toolTip(const QString &item)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(
            item, QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("ToolTip");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, Patience);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        // (icon name, [(width, height, pixels)], title, text)
        const QDBusArgument tip =
            reply.arguments()[0].value<QDBusVariant>().variant().value<QDBusArgument>();
        QString icon, title, text;
        tip.beginStructure();
        tip >> icon;
        tip.beginArray();
        while (!tip.atEnd()) {
            int width = 0, height = 0;
            QByteArray pixels;
            tip.beginStructure();
            tip >> width >> height >> pixels;
            tip.endStructure();
        }
        tip.endArray();
        tip >> title >> text;
        tip.endStructure();
        return title;
    }

    // A click on the item, as the host passes it on.
    static bool activate(const QString &item)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            item, QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
            QStringLiteral("Activate"));
        call << 0 << 0;
        return QDBusConnection::sessionBus().call(call, QDBus::Block, Patience).type() ==
               QDBusMessage::ReplyMessage;
    }

public slots:
    void RegisterStatusNotifierItem(const QString &service)
    {
        m_items.append(service);
        emit StatusNotifierItemRegistered(service);
    }
    void RegisterStatusNotifierHost(const QString &) {}

signals:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierHostRegistered();

private:
    QStringList m_items;
};

} // namespace vellicor::test
