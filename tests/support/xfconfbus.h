#pragma once

// A private D-Bus session bus on which D-Bus starts the real xfconfd on
// demand, with its settings in folders the test chooses: XFCE's settings
// service, and nothing of the user's. Read and written through Qt D-Bus.

#include "busdaemon.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QFileInfo>
#include <QVariantMap>

namespace vellicor::test {

class XfconfBus {
public:
    static constexpr int Patience = BusDaemon::Patience;

    ~XfconfBus() { stop(); }

    // What is missing here to run one; empty when nothing is.
    static QString missing()
    {
        const QString missing = BusDaemon::missing();
        if (!missing.isEmpty())
            return missing;
        if (!QFileInfo::exists(serviceFile()))
            return QStringLiteral("xfconfd is not installed (package xfconf)");
        return {};
    }

    // Starts the bus; false with the reason in error() when it did not start.
    bool start()
    {
        if (!m_daemon.start(QProcessEnvironment::systemEnvironment()))
            return false;
        m_daemon.endAtStop(service());
        m_connectionName = QStringLiteral("xfconf-test-") + m_daemon.address();
        return connection().isConnected();
    }

    QString error() const
    {
        return m_daemon.error().isEmpty() ? connection().lastError().message() : m_daemon.error();
    }
    QString address() const { return m_daemon.address(); }
    QDBusConnection connection() const
    {
        return QDBusConnection::connectToBus(m_daemon.address(), m_connectionName);
    }

    // Ends the running xfconfd, if any, and has the next one keep its
    // settings in configHome, with configDirs as the system's settings (where
    // an administrator locks properties).
    bool useSettingsFolders(const QString &configHome, const QString &configDirs)
    {
        if (!m_daemon.endOwnerOf(service()))
            return false;
        QDBusMessage update = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
        qDBusRegisterMetaType<QMap<QString, QString>>();
        const QMap<QString, QString> env{{QStringLiteral("XDG_CONFIG_HOME"), configHome},
                                         {QStringLiteral("XDG_CONFIG_DIRS"), configDirs}};
        update.setArguments({QVariant::fromValue(env)});
        return connection().call(update, QDBus::Block, Patience).type() ==
               QDBusMessage::ReplyMessage;
    }

    // Ends the running xfconfd, if any, and waits until it has ended, so
    // that it writes no more into its settings folders.
    bool endService() { return m_daemon.endOwnerOf(service()); }

    // Ends xfconfd, then the bus.
    void stop()
    {
        if (!m_connectionName.isEmpty())
            QDBusConnection::disconnectFromBus(m_connectionName);
        m_daemon.stop();
    }

    // --- The xfce4-desktop channel, read and written as xfdesktop would ---

    QDBusMessage call(const QString &method, const QVariantList &arguments) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(
            service(), QStringLiteral("/org/xfce/Xfconf"), service(), method);
        message.setArguments(arguments);
        return connection().call(message, QDBus::Block, Patience);
    }

    // Every property under /backdrop and its value; empty when there is none.
    QVariantMap backdrop() const
    {
        const QDBusMessage reply = call(QStringLiteral("GetAllProperties"),
                                        {channel(), QStringLiteral("/backdrop")});
        if (reply.type() != QDBusMessage::ReplyMessage)
            return {};
        QVariantMap properties = qdbus_cast<QVariantMap>(reply.arguments().value(0));
        for (QVariant &value : properties) {
            if (value.canConvert<QDBusVariant>())
                value = value.value<QDBusVariant>().variant();
        }
        return properties;
    }

    bool set(const QString &property, const QVariant &value) const
    {
        return call(QStringLiteral("SetProperty"),
                    {channel(), property, QVariant::fromValue(QDBusVariant(value))})
                   .type() == QDBusMessage::ReplyMessage;
    }

    static QString channel() { return QStringLiteral("xfce4-desktop"); }
    static QString service() { return QStringLiteral("org.xfce.Xfconf"); }
    static QString serviceFile()
    {
        return QStringLiteral("/usr/share/dbus-1/services/org.xfce.Xfconf.service");
    }

private:
    BusDaemon m_daemon;
    QString m_connectionName;
};

} // namespace vellicor::test
