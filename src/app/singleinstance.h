#pragma once

#include <QLockFile>
#include <QObject>
#include <memory>

class QSocketNotifier;

namespace vellicor {

// Keeps one Vellicor running per user. The first instance holds a lock file
// and listens on a local socket in the user's private runtime folder; a later
// one finds the lock taken, hands its command to the first (bring the main
// window forward, or change to the next picture), and exits. On the socket a
// command is one short line; anything else is ignored. A folder that is not private to the user is never used, and
// never changed: Vellicor then runs alone.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // folder: where the lock and the socket live. It is used only when it is
    // a folder (not a symbolic link) owned by the user with mode 0700; when
    // missing, it is created so, without its parents.
    explicit SingleInstance(const QString &folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class Command { Show, Next };

    // True when this process is the only one, or runs alone because the
    // folder cannot be trusted; false after handing the command to the
    // running one.
    bool claim(Command command = Command::Show);

    // The longest line a peer may send; a longer one is dropped unread.
    static constexpr int MaxLineBytes = 64;

    // The runtime folder of the user: $XDG_RUNTIME_DIR, or a folder of
    // Vellicor's own under the temporary folder.
    static QString defaultFolder();

signals:
    // Another start was attempted: bring the main window forward.
    void activationRequested();
    // Another start asked for the next picture now.
    void nextRequested();

private:
    void listen(const QString &socketPath);
    void acceptPeers();

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QByteArray m_socketPath; // while listening
    int m_listener = -1;
    QSocketNotifier *m_accepting = nullptr;
};

} // namespace vellicor
