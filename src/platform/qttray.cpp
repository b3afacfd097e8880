#include "qttray.h"

#include <QSystemTrayIcon>

namespace vellicor::platform {

QtTray::QtTray(QObject *parent) : Tray(parent) {}

QtTray::~QtTray() = default;

void QtTray::add(const QString &tip, const QIcon &icon)
{
    if (!m_icon) {
        m_icon = new QSystemTrayIcon(this);
        connect(m_icon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    switch (reason) {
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
    }
    m_icon->setToolTip(tip);
    m_icon->setIcon(icon);
    m_icon->show();
}

void QtTray::remove()
{
    if (m_icon)
        m_icon->hide();
}

bool QtTray::isShown() const { return m_icon && m_icon->isVisible(); }

} // namespace vellicor::platform
