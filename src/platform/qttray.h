#pragma once

#include "tray.h"

#include <QList>
#include <utility>

class QMenu;
class QSystemTrayIcon;
class QTimer;
class QDBusServiceWatcher;

namespace vellicor::platform {

// The notification-area icon through QSystemTrayIcon. When no tray is there
// yet (a panel that starts after Vellicor at log-in), it watches for one, on
// the session bus and by asking now and then, and shows the icon once a tray
// appears. The icon counts as shown only while a tray shows it: under
// StatusNotifierItem, while the watcher has a host.
class QtTray final : public Tray {
    Q_OBJECT
public:
    explicit QtTray(QObject *parent = nullptr);
    ~QtTray() override;
    void add(const QString &tip, const QIcon &icon) override;
    void remove() override;
    bool isShown() const override;
    void notify(const QString &title, const QString &text) override;
    void setMenu(const QList<MenuEntry> &entries) override;
    // The menu the icon offers, for tests.
    QMenu *menu() const { return m_menu; }

private:
    void tryShow();
    void stopWatching();

    QSystemTrayIcon *m_icon = nullptr;
    QMenu *m_menu = nullptr;
    QTimer *m_poll = nullptr;
    QDBusServiceWatcher *m_watcher = nullptr;
    QString m_tip;
    QIcon m_picture;
    bool m_wanted = false;
    QList<std::pair<QString, QString>> m_waitingNotes;
};

} // namespace vellicor::platform
