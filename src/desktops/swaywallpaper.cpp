#include "swaywallpaper.h"

#include "procinfo.h"
#include "swayipc.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <algorithm>

namespace vellicor::platform::sway {

namespace {

// Sway starts the new swaybg before it answers; the old one may take a
// moment to go.
constexpr int readBackMs = 5000;

struct Shown {
    qint64 pid = 0;
    QList<QByteArray> images; // the picture of each "-o" output entry; empty for a colour
    QList<QByteArray> outputs; // the output each of images is for ("*" for every one)
    QList<QByteArray> modes;   // the mode each of images is drawn in
    QList<QByteArray> colours; // the colour beside each of images; empty for none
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
            QByteArray output = "*";
            QByteArray image;
            QByteArray mode = "stretch"; // swaybg's own
            QByteArray colour;
            bool drawn = false;
        };
        QList<Entry> entries(1);
        for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
            const QByteArray &option = args[i];
            if (option == "-o" || option == "--output") {
                entries.append(Entry{args[i + 1], {}, entries.first().mode,
                                     entries.first().colour, false});
            } else if (option == "-i" || option == "--image") {
                entries.last().image = args[i + 1];
                entries.last().drawn = true;
            } else if (option == "-c" || option == "--color") {
                entries.last().colour = args[i + 1].toLower();
                entries.last().drawn = true;
            } else if (option == "-m" || option == "--mode") {
                entries.last().mode = args[i + 1];
            }
        }
        Shown shown{pid, {}, {}, {}, {}};
        for (const Entry &e : entries) {
            if (e.drawn) {
                shown.images.append(e.image);
                shown.outputs.append(e.output);
                shown.modes.append(e.mode);
                shown.colours.append(e.colour);
            }
        }
        found.append(shown);
    }
    return found;
}

// What entry `at` of a swaybg shows in place of the picture drawn so;
// empty when it shows it.
QString differsAt(const Shown &s, qsizetype at, const QByteArray &path, const Drawing &drawing)
{
    if (s.images[at] != path) {
        return s.images[at].isEmpty()
                   ? QStringLiteral("a plain colour")
                   : QStringLiteral("\"%1\"").arg(QFile::decodeName(s.images[at]));
    }
    if (s.modes[at] != drawing.mode || (!s.colours[at].isEmpty() &&
                                        s.colours[at] != drawing.colour.toLower())) {
        return QStringLiteral("the picture as \"%1\" on %2")
            .arg(QString::fromUtf8(s.modes[at]),
                 QString::fromUtf8(s.colours[at].isEmpty() ? QByteArray("black") : s.colours[at]));
    }
    return {};
}

// Empty when every swaybg shows the picture everywhere; otherwise what
// shows instead.
QString differs(const QList<Shown> &swaybgs, const QByteArray &path, const Drawing &drawing)
{
    for (const Shown &s : swaybgs) {
        for (qsizetype at = 0; at < s.images.size(); ++at) {
            if (const QString other = differsAt(s, at, path, drawing); !other.isEmpty())
                return other;
        }
    }
    return {};
}

// What shows on the output in place of the picture; empty when it shows.
QString differsOn(const QList<Shown> &swaybgs, const QByteArray &output, const QByteArray &path,
                  const Drawing &drawing)
{
    for (const Shown &s : swaybgs) {
        const qsizetype at = s.outputs.indexOf(output);
        if (at < 0)
            return QStringLiteral("Sway's background for every output");
        if (const QString other = differsAt(s, at, path, drawing); !other.isEmpty())
            return other;
    }
    return {};
}

QByteArray bgArguments(const QByteArray &picture, const Drawing &drawing)
{
    return " bg " + picture + ' ' + drawing.mode + ' ' + drawing.colour;
}

// An output's name as a command argument: the names Sway gives (a connector,
// "HEADLESS-1") need no quoting; any other is not passed on.
bool plainName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_' && c != u'.')
            return false;
    }
    return true;
}

} // namespace

QList<Output> activeOutputs(const QString &socket)
{
    const Answer answer = request(socket, Message::GetOutputs, {});
    QList<Output> outputs;
    if (!answer.ok)
        return outputs;
    for (const QJsonValue &value : QJsonDocument::fromJson(answer.payload).array()) {
        const QJsonObject o = value.toObject();
        if (!o.value(u"active").toBool())
            continue;
        const QJsonObject rect = o.value(u"rect").toObject();
        outputs.append({o.value(u"name").toString(),
                        QRect(rect.value(u"x").toInt(), rect.value(u"y").toInt(),
                              rect.value(u"width").toInt(), rect.value(u"height").toInt())});
    }
    std::stable_sort(outputs.begin(), outputs.end(), [](const Output &a, const Output &b) {
        return a.place.x() != b.place.x() ? a.place.x() < b.place.x() : a.place.y() < b.place.y();
    });
    return outputs;
}

static WallpaperOutcome runCommands(const QString &socket, const QByteArray &commands);

WallpaperOutcome setBackgrounds(const QString &socket, const OutputPictures &pictures,
                                const Drawing &drawing)
{
    QByteArray commands;
    for (const auto &[output, path] : pictures) {
        const QByteArray argument = commandArgument(path);
        if (argument.isEmpty())
            return WallpaperOutcome::refused(QStringLiteral(
                "Sway cannot take a picture whose name holds a line break. Rename it."));
        if (!plainName(output)) {
            return WallpaperOutcome::failed(failure(
                QStringLiteral("Vellicor cannot name the output \"%1\" to Sway.").arg(output)));
        }
        if (!commands.isEmpty())
            commands += "; ";
        commands += "output " + output.toUtf8() + bgArguments(argument, drawing);
    }
    return runCommands(socket, commands);
}

WallpaperOutcome readBack(const QString &socket, const OutputPictures &pictures,
                          const Drawing &drawing)
{
    const QDeadlineTimer deadline(readBackMs);
    QList<Shown> swaybgs;
    QString other;
    QString where;
    for (;;) {
        swaybgs = swaybgsOf(socket);
        other.clear();
        for (const auto &[output, path] : pictures) {
            other = differsOn(swaybgs, output.toUtf8(), QFile::encodeName(path), drawing);
            where = output;
            if (!other.isEmpty())
                break;
        }
        if ((!swaybgs.isEmpty() && other.isEmpty()) || deadline.hasExpired())
            break;
        QThread::msleep(50);
    }
    if (swaybgs.isEmpty()) {
        return WallpaperOutcome::failed(failure(QStringLiteral(
            "Sway took the pictures, but runs no swaybg to draw them. Install the swaybg "
            "package, and check that the Sway configuration does not turn it off with "
            "swaybg_command.")));
    }
    if (!other.isEmpty()) {
        return WallpaperOutcome::failed(
            failure(QStringLiteral("Sway took the pictures, but a swaybg still shows %1 on %2.")
                        .arg(other, where)));
    }
    return WallpaperOutcome::set();
}

QString failure(const QString &what)
{
    return QStringLiteral("The wallpaper could not be set on Sway: %1").arg(what);
}

WallpaperOutcome setBackground(const QString &socket, const QString &path, const Drawing &drawing)
{
    const QByteArray argument = commandArgument(path);
    if (argument.isEmpty())
        return WallpaperOutcome::refused(
            QStringLiteral("Sway cannot take a picture whose name holds a line break. Rename it."));

    return runCommands(socket, "output *" + bgArguments(argument, drawing));
}

// Sends Sway's commands, separated by "; ", and reads its answer: set only
// when every command succeeded.
static WallpaperOutcome runCommands(const QString &socket, const QByteArray &commands)
{
    const Answer answer = request(socket, Message::RunCommand, commands);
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

WallpaperOutcome readBack(const QString &socket, const QString &path, const Drawing &drawing)
{
    const QByteArray wanted = QFile::encodeName(path);
    const QDeadlineTimer deadline(readBackMs);
    QList<Shown> swaybgs;
    QString other;
    for (;;) {
        swaybgs = swaybgsOf(socket);
        other = differs(swaybgs, wanted, drawing);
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
