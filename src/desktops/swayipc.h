#pragma once

#include <QByteArray>
#include <QString>

// Sway's IPC: the i3 IPC protocol on a Unix socket. A message is the magic
// "i3-ipc", the payload's length and the message type (both 32-bit, in the
// machine's byte order), then the payload; the reply has the same form.
namespace vellicor::platform::sway {

enum class Message : quint32 {
    RunCommand = 0, // payload: commands; reply: [{"success": bool, "error": text}, ...]
    GetWorkspaces = 1, // reply: [{"name": text, "focused": bool, ...}, ...]
    GetOutputs = 3,
    GetTree = 4, // reply: the tree of nodes, each with "id", "pid", "name", "focused", "nodes"
};

struct Answer {
    bool ok = false;
    QByteArray payload; // the reply, JSON
    QString error;      // why not ok, for the user
};

// Sends one message and waits at most timeoutMs for its reply. Safe on any
// thread.
Answer request(const QString &socket, Message type, const QByteArray &payload,
               int timeoutMs = 5000);

// The IPC socket of the running Sway: SWAYSOCK when it names a socket;
// otherwise the only socket of a running Sway of this user in
// XDG_RUNTIME_DIR; empty when there is none.
QString socketPath();

// A file path as one argument of a Sway command. Sway splits its commands at
// ';' and ',' and its arguments at blanks (quotes and backslashes protect
// them), replaces "$name" by the configuration's variables, and gives a
// picture's path to wordexp(), which would run "$(...)" and backticks. The
// path is single-quoted, with the four characters those rules still read
// taken out of the quotes: a quote and a blank within double quotes, a
// backslash and '$' escaped by a backslash. A quote is never escaped by a
// backslash: Sway's splitter would take a quote right after an escaped one
// for escaped as well.
// The path must be absolute (an argument that starts with a quote is read
// otherwise). Empty for a path holding a line break: Sway reads a line break
// as the end of a command.
QByteArray commandArgument(const QString &absolutePath);

} // namespace vellicor::platform::sway
