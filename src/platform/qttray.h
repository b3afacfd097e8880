#pragma once

#include "tray.h"

class QSystemTrayIcon;

namespace vellicor::platform {

// The notification-area icon through QSystemTrayIcon.
class QtTray final : public Tray {
    Q_OBJECT
public:
    explicit QtTray(QObject *parent = nullptr);
    ~QtTray() override;
    void add(const QString &tip, const QIcon &icon) override;
    void remove() override;
    bool isShown() const override;

private:
    QSystemTrayIcon *m_icon = nullptr;
};

} // namespace vellicor::platform
