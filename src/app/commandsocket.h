#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace vellicor {

// The local socket through which a second start hands its command to the
// running Vellicor. A peer sends one short line; the running one answers a
// command it knows with "ok", a peer it has no room for with "busy", and
// anything else with nothing. A peer whose whole line is there when it is
// taken is served at once and needs no room, so idle peers cannot keep a
// command out. A plain Unix stream socket at a path, through
// the system calls rather than QLocalSocket: QtNetwork would cost every start
// its libraries. It is the socket QLocalServer makes, so a running Vellicor of
// an earlier build still takes the command (it gives no answer, though).
class CommandServer : public QObject {
    Q_OBJECT
public:
    // Peers served at once; the table is full when as many wait for their line.
    static constexpr int MaxPeers = 8;
    // A peer that has not sent its whole line by then is dropped.
    static constexpr int PeerTimeoutMs = 2000;
    // The longest line a peer may send; a longer one is dropped unread.
    static constexpr int MaxLineBytes = 64;

    // commands: the lines, without their line end, that are taken.
    explicit CommandServer(QByteArrayList commands, QObject *parent = nullptr);
    ~CommandServer() override; // closes the socket and removes its path

    // Binds and listens at path (nothing may be there); false when it cannot.
    // Peers queue until serve() is called, once the event loop exists.
    bool listen(const QByteArray &path);
    void serve();

signals:
    // A known command arrived, and was answered.
    void received(const QByteArray &command);

private:
    class Peer;
    void acceptPeers();

    QByteArrayList m_commands;
    QByteArray m_path;
    int m_listener = -1;
    int m_peers = 0;
    QSocketNotifier *m_accepting = nullptr;
};

namespace commandsocket {

// How a command sent to a socket fared.
enum class Outcome {
    Nobody,      // nothing listens there
    Taken,       // the running Vellicor took it and answered
    Unanswered,  // something listens, but gave no answer in time
    NotTheUsers, // the listener runs as another user
};

// Sends one command line to the socket at path and waits until waitMs have
// passed for the answer; asks again while the answer is "busy". *why says
// what went wrong, for a message.
Outcome send(const QByteArray &path, const QByteArray &command, int waitMs, QString *why);

// Whether path is free for a socket, or holds a socket of this user's, and
// not through a symbolic link: only then is it connected to or replaced.
enum class PathKind { Missing, UsersSocket, Foreign };
PathKind kindOf(const QByteArray &path);

} // namespace commandsocket
} // namespace vellicor
