#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;
class QTimer;

namespace vellicor::rotation {

// Waits for a missing folder to come back: a look every minute, and one at
// once whenever the mounted file systems change (a drive plugged in, a
// network share mounted at log-in).
class FolderWatch : public QObject {
    Q_OBJECT
public:
    explicit FolderWatch(QObject *parent = nullptr);
    ~FolderWatch() override;
    // isBack tells whether the folder is there again; by default, whether
    // it is a folder.
    void watch(const QString &folder, int intervalMs = 60000,
               std::function<bool(const QString &)> isBack = {});
    void stop();
    QString folder() const { return m_folder; }

signals:
    void returned(const QString &folder);

private:
    void look();

    QString m_folder;
    std::function<bool(const QString &)> m_isBack;
    QTimer *m_timer;
    QSocketNotifier *m_mounts = nullptr;
    int m_mountsFd = -1;
};

} // namespace vellicor::rotation
