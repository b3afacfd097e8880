#pragma once

#include <QLockFile>
#include <QObject>
#include <memory>

namespace vellicor {

class CommandServer;

// Keeps one Vellicor running per user. The first instance holds a lock file
// and listens on a local socket in the user's private runtime folder; a later
// one finds the lock taken, hands its command to the first (bring the main
// window forward, or change to the next picture), waits for its answer, and
// exits. A folder that is not private to the user is never used, and never
// changed: a private folder of Vellicor's own is used instead.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // folder, then fallback: where the lock and the socket may live. A folder
    // is used only when it is a folder (not a symbolic link) owned by the
    // user with mode 0700; when missing, it is created so, without its
    // parents.
    explicit SingleInstance(const QString &folder, const QString &fallback = {},
                            QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class Command { Show, Next };
    enum class Claim {
        First,      // this process runs, and listens for the commands of later ones
        Alone,      // this process runs, with nothing to find it by (see message())
        HandedOver, // the running one took the command: this process ends
        Failed,     // the command could not be handed over (see message())
    };

    // Call before the application object exists; no display is needed.
    Claim claim(Command command = Command::Show);
    // Starts taking commands; call once the application object exists.
    void serve();
    // What went wrong, for standard error; empty when nothing did.
    QString message() const { return m_message; }

    // How long a later start waits for the running one's answer.
    static constexpr int AnswerWaitMs = 5000;

    // The runtime folder of the user, $XDG_RUNTIME_DIR, and the folder of
    // Vellicor's own under the temporary folder used when that one is unset
    // or cannot be trusted.
    static QString defaultFolder();
    static QString fallbackFolder();

signals:
    // Another start was attempted: bring the main window forward.
    void activationRequested();
    // Another start asked for the next picture now.
    void nextRequested();

private:
    Claim handOver(const QString &folder, Command command);

    QString m_folder;
    QString m_fallback;
    QString m_message;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<CommandServer> m_server; // goes before the lock
};

} // namespace vellicor
