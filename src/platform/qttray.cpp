#include "qttray.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include <optional>

namespace vellicor::platform {

namespace {
constexpr int PollMs = 3000;
constexpr int AskMs = 2000;
const QString Watcher = QStringLiteral("org.kde.StatusNotifierWatcher");

// Whether a tray shows Qt's StatusNotifierItem: the session bus has the
// items' watcher, and a host (a panel's tray) has told it that it shows
// them. Nothing where the bus has no watcher.
std::optional<bool> notifierHostShows()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(Watcher))
        return std::nullopt;
    QDBusMessage get = QDBusMessage::createMethodCall(Watcher, QStringLiteral("/StatusNotifierWatcher"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << Watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(get, QDBus::Block, AskMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return true; // a watcher that does not say: its host is taken on trust
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}
} // namespace

QtTray::QtTray(QObject *parent) : Tray(parent) {}

QtTray::~QtTray() { delete m_menu; }

void QtTray::setMenu(const QList<MenuEntry> &entries)
{
    // A menu has no parent widget; it lives as long as the tray.
    if (!m_menu)
        m_menu = new QMenu;
    m_menu->clear();
    for (const MenuEntry &entry : entries)
        m_menu->addAction(entry.text, m_menu, entry.action);
    if (m_icon)
        m_icon->setContextMenu(m_menu);
}

void QtTray::add(const QString &tip, const QIcon &icon)
{
    m_tip = tip;
    m_picture = icon;
    m_wanted = true;
    tryShow();
    if (m_icon)
        return;
    if (!m_poll) {
        m_poll = new QTimer(this);
        m_poll->setInterval(PollMs);
        connect(m_poll, &QTimer::timeout, this, &QtTray::tryShow);
    }
    m_poll->start();
    if (!m_watcher && QDBusConnection::sessionBus().isConnected()) {
        m_watcher = new QDBusServiceWatcher(QStringLiteral("org.kde.StatusNotifierWatcher"),
                                            QDBusConnection::sessionBus(),
                                            QDBusServiceWatcher::WatchForRegistration, this);
        connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, &QtTray::tryShow);
    }
}

void QtTray::tryShow()
{
    if (!m_wanted || m_icon || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // Qt picks the kind of tray when the icon is made, so the icon is made
    // only once a tray is there.
    m_icon = new QSystemTrayIcon(this);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        switch (r) {
        case QSystemTrayIcon::Trigger:
            emit clicked(Click::Left);
            break;
        case QSystemTrayIcon::DoubleClick:
            emit clicked(Click::Double);
            break;
        case QSystemTrayIcon::Context:
            emit clicked(Click::Right);
            break;
        default:
            break;
        }
    });
    m_icon->setToolTip(m_tip);
    if (m_menu)
        m_icon->setContextMenu(m_menu);
    m_icon->setIcon(m_picture);
    m_icon->show();
    stopWatching();
    emit shownChanged();
    for (const auto &[title, text] : std::exchange(m_waitingNotes, {}))
        m_icon->showMessage(title, text, QSystemTrayIcon::Warning);
}

void QtTray::notify(const QString &title, const QString &text)
{
    // Also in the session's log, where a tray cannot show it.
    qWarning("%s: %s", qUtf8Printable(title), qUtf8Printable(text));
    if (m_icon)
        m_icon->showMessage(title, text, QSystemTrayIcon::Warning);
    else if (m_waitingNotes.size() < 16)
        m_waitingNotes.append({title, text});
}

void QtTray::stopWatching()
{
    if (m_poll)
        m_poll->stop();
    delete m_watcher;
    m_watcher = nullptr;
}

void QtTray::remove()
{
    m_wanted = false;
    stopWatching();
    if (m_icon) {
        m_icon->hide();
        delete m_icon;
        m_icon = nullptr;
    }
}

bool QtTray::isShown() const
{
    if (!m_icon)
        return false;
    // An icon that no tray shows is no way back to the window: a watcher
    // without a host, or, under Wayland (which has no other trays), no
    // watcher any more (a panel that ended, Sway's bar with its tray turned
    // off by "tray_output none").
    if (const std::optional<bool> shows = notifierHostShows())
        return *shows;
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace vellicor::platform
