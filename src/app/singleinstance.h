#pragma once

#include <QLockFile>
#include <QObject>
#include <memory>

class QLocalServer;

namespace vellicor {

// Keeps one Vellicor running per user. The first instance holds a lock file
// and listens on a local socket in the user's private runtime folder; a later
// one finds the lock taken, asks the first to bring its main window forward,
// and exits.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // folder: where the lock and the socket live (private to the user).
    explicit SingleInstance(const QString &folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the only one; false after asking the running
    // one to come forward.
    bool claim();

    // The runtime folder of the user: $XDG_RUNTIME_DIR, or a private folder
    // under the temporary folder.
    static QString defaultFolder();

signals:
    // Another start was attempted: bring the main window forward.
    void activationRequested();

private:
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace vellicor
