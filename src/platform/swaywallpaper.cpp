#include "swaywallpaper.h"

#include "procinfo.h"
#include "swayipc.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

namespace vellicor::platform::sway {

namespace {

// Sway starts the new swaybg before it answers; the old one may take a
// moment to go.
constexpr int readBackMs = 5000;

struct Shown {
    qint64 pid = 0;
    QList<QByteArray> images; // the picture of each "-o" output entry; empty for a colour
};

// The swaybg processes of this Sway: those of this user that inherited its
// socket. One whose environment cannot be read counts too.
QList<Shown> swaybgsOf(const QString &socket)
{
    const QByteArray ours = QFile::encodeName(socket);
    QList<Shown> found;
    for (const qint64 pid : proc::ownProcessesNamed("swaybg")) {
        const auto sock = proc::environmentValue(pid, "SWAYSOCK");
        if (sock && *sock != ours)
            continue;
        const QList<QByteArray> args = proc::arguments(pid);
        if (args.isEmpty())
            continue; // ended in between
        // swaybg [-o OUTPUT] [-i PICTURE] [-c COLOUR] [-m MODE] ..., each
        // option with a value; the options before any "-o" count for every
        // output. An entry without picture or colour is left out, as swaybg
        // does.
        struct Entry {
            QByteArray image;
            bool drawn = false;
        };
        QList<Entry> entries(1);
        for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
            const QByteArray &option = args[i];
            if (option == "-o" || option == "--output") {
                entries.append(Entry{});
            } else if (option == "-i" || option == "--image") {
                entries.last() = {args[i + 1], true};
            } else if (option == "-c" || option == "--color") {
                entries.last().drawn = true;
            }
        }
        Shown shown{pid, {}};
        for (const Entry &e : entries) {
            if (e.drawn)
                shown.images.append(e.image);
        }
        found.append(shown);
    }
    return found;
}

// Empty when every swaybg shows the picture everywhere; otherwise what
// shows instead.
QString differs(const QList<Shown> &swaybgs, const QByteArray &path)
{
    for (const Shown &s : swaybgs) {
        for (const QByteArray &image : s.images) {
            if (image != path) {
                return image.isEmpty()
                           ? QStringLiteral("a plain colour")
                           : QStringLiteral("\"%1\"").arg(QFile::decodeName(image));
            }
        }
    }
    return {};
}

} // namespace

QString failure(const QString &what)
{
    return QStringLiteral("The wallpaper could not be set on Sway: %1").arg(what);
}

WallpaperOutcome setBackground(const QString &socket, const QString &path)
{
    const QByteArray argument = commandArgument(path);
    if (argument.isEmpty())
        return WallpaperOutcome::refused(
            QStringLiteral("Sway cannot take a picture whose name holds a line break. Rename it."));

    const Answer answer =
        request(socket, Message::RunCommand, "output * bg " + argument + " fill");
    if (!answer.ok)
        return WallpaperOutcome::failed(failure(answer.error + u'.'));
    const QJsonArray results = QJsonDocument::fromJson(answer.payload).array();
    if (results.isEmpty())
        return WallpaperOutcome::failed(failure(QStringLiteral("Sway gave no answer.")));
    for (const QJsonValue &result : results) {
        const QJsonObject o = result.toObject();
        if (!o.value(u"success").toBool()) {
            return WallpaperOutcome::failed(
                failure(QStringLiteral("Sway said: %1").arg(o.value(u"error").toString())));
        }
    }
    return WallpaperOutcome::set();
}

WallpaperOutcome readBack(const QString &socket, const QString &path)
{
    const QByteArray wanted = QFile::encodeName(path);
    const QDeadlineTimer deadline(readBackMs);
    QList<Shown> swaybgs;
    QString other;
    for (;;) {
        swaybgs = swaybgsOf(socket);
        other = differs(swaybgs, wanted);
        if ((!swaybgs.isEmpty() && other.isEmpty()) || deadline.hasExpired())
            break;
        QThread::msleep(50);
    }
    if (swaybgs.isEmpty()) {
        return WallpaperOutcome::failed(failure(QStringLiteral(
            "Sway took the picture, but runs no swaybg to draw it. Install the swaybg package, "
            "and check that the Sway configuration does not turn it off with swaybg_command.")));
    }
    if (!other.isEmpty()) {
        return WallpaperOutcome::failed(failure(
            QStringLiteral("Sway took the picture, but a swaybg still shows %1. If the Sway "
                           "configuration starts swaybg with exec, name the picture with "
                           "\"output * bg\" there instead.")
                .arg(other)));
    }
    return WallpaperOutcome::set();
}

} // namespace vellicor::platform::sway
