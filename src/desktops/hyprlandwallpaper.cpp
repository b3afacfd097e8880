#include "hyprlandwallpaper.h"

#include "preparedcopy.h"
#include "toolrun.h"
#include "uprightcopy.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QRect>

#include <algorithm>
#include <utility>
#include <variant>

namespace vellicor::platform {

namespace {

// How the hyprpaper that answers takes its commands.
enum class Dialect {
    Classic, // up to 0.7: preload, wallpaper, unload, listactive; "ok" on success
    Wire,    // 0.8 on: only wallpaper; nothing on success, "error: ..." otherwise
};

struct Active {
    QString monitor; // empty for the wallpaper of every monitor without one of its own
    QString path;
};

ToolResult hyprpaper(const QStringList &arguments)
{
    return runTool(QStringLiteral("hyprctl"), QStringList{QStringLiteral("hyprpaper")} + arguments);
}

QString replyOf(const ToolResult &result) { return QString::fromUtf8(result.output).trimmed(); }

bool saidOk(const ToolResult &result) { return result.ok && replyOf(result) == u"ok"; }

QString failure(const QString &what)
{
    return QStringLiteral("The wallpaper could not be set on Hyprland: %1").arg(what);
}

// How hyprpaper is told to lay the picture: it covers the monitor by
// default, "contain:" fits it whole, "tile:" repeats it.
QString fitPrefix(PictureStyle style)
{
    if (style == PictureStyle::Fit)
        return QStringLiteral("contain:");
    if (style == PictureStyle::Tile)
        return QStringLiteral("tile:");
    return {};
}

// Whether hyprpaper shows the picture, listed with or without its prefix.
bool shows(const QString &listed, const QString &path, const QString &prefix)
{
    return listed == path || (!prefix.isEmpty() && listed == prefix + path);
}

// hyprctl prints its complaints on standard output, and exits 0 after many.
QString explain(const ToolResult &result)
{
    const QString reply = replyOf(result);
    const QString said = reply.isEmpty() ? result.error : reply;
    if (said.isEmpty())
        return failure(QStringLiteral("hyprctl gave no answer."));
    if (said.contains(u".hyprpaper.sock") || said.contains(u"connect to hyprpaper"))
        return failure(QStringLiteral("hyprpaper is not running. Start it from hyprland.conf with "
                                      "\"exec-once = hyprpaper\" (package hyprpaper)."));
    if (said.contains(u"HYPRLAND_INSTANCE_SIGNATURE"))
        return failure(QStringLiteral("hyprctl cannot reach Hyprland. Start Vellicor from within "
                                      "the Hyprland session."));
    return failure(QStringLiteral("hyprctl said: %1").arg(said));
}

// Why hyprpaper would take the name for another, or hyprctl for a command of
// its own; empty when the name goes through as it is.
QString unfitName(const QString &path, Dialect dialect)
{
    if (path.contains(u','))
        return QStringLiteral(
            "hyprpaper cannot take a picture whose name holds a comma. Rename it.");
    if (path.contains(u'\n') || path.contains(u'\r'))
        return QStringLiteral("hyprpaper cannot take a picture whose name holds a line break. "
                              "Rename it.");
    if (!path.isEmpty() && path.back().isSpace())
        return QStringLiteral(
            "hyprpaper cannot take a picture whose name ends in a blank. Rename it.");
    if (path.contains(u"/--batch") || path.contains(u"/instances"))
        return QStringLiteral("hyprctl would read the folder name \"--batch\" or \"instances\" "
                              "in the picture's path as a command. Move the picture to another "
                              "folder.");
    if (dialect == Dialect::Classic && (path.contains(u'#') || path.contains(u"{{")))
        return QStringLiteral("this hyprpaper cannot take a picture whose name holds '#' or '{{'. "
                              "Rename it, or update hyprpaper to 0.8 or later.");
    return {};
}

// listactive prints "monitor = path" a line, " = path" for the default.
QList<Active> parseActive(const QString &reply)
{
    QList<Active> active;
    for (const QString &line : reply.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue; // "no wallpapers active"
        active.append({line.left(equals).trimmed(), line.mid(equals + 1).trimmed()});
    }
    return active;
}

// The pictures the classic hyprpaper holds from us, so that those before
// are unloaded once the next show: each preloaded picture takes its full
// decoded size in memory.
QMutex shownLock;
QStringList shownPaths;

// Unloads what hyprpaper holds from us and shows no more.
void unloadAllBut(const QStringList &showing)
{
    for (const QString &picture : std::as_const(shownPaths)) {
        if (!showing.contains(picture))
            hyprpaper({QStringLiteral("unload"), picture});
    }
    shownPaths = showing;
}

struct Monitor {
    QString name;
    QRect place;
};

// Hyprland's monitors, left to right, then top to bottom; none when it
// cannot be asked.
QList<Monitor> hyprMonitors()
{
    const ToolResult listed =
        runTool(QStringLiteral("hyprctl"), {QStringLiteral("monitors"), QStringLiteral("-j")});
    QList<Monitor> monitors;
    if (!listed.ok)
        return monitors;
    for (const QJsonValue &value : QJsonDocument::fromJson(listed.output).array()) {
        const QJsonObject o = value.toObject();
        const QString name = o.value(u"name").toString();
        // A name hyprpaper would cut is not one to tell it.
        if (name.isEmpty() || name.contains(u',') || name.contains(u'\n'))
            continue;
        monitors.append({name, QRect(o.value(u"x").toInt(), o.value(u"y").toInt(),
                                     o.value(u"width").toInt(), o.value(u"height").toInt())});
    }
    std::stable_sort(monitors.begin(), monitors.end(), [](const Monitor &a, const Monitor &b) {
        return a.place.x() != b.place.x() ? a.place.x() < b.place.x() : a.place.y() < b.place.y();
    });
    return monitors;
}

// Which hyprpaper answers: a question that changes nothing tells.
std::variant<Dialect, WallpaperOutcome> dialectOfHyprpaper()
{
    if (!toolInPath(QStringLiteral("hyprctl")))
        return WallpaperOutcome::failed(
            failure(QStringLiteral("hyprctl is not installed. Install the hyprland package.")));
    const ToolResult probe = hyprpaper({QStringLiteral("listactive")});
    if (replyOf(probe).contains(u"Unknown hyprpaper request"))
        return Dialect::Wire;
    if (!probe.ok)
        return WallpaperOutcome::failed(explain(probe));
    return Dialect::Classic;
}

WallpaperOutcome applyWire(const QString &path, const QString &prefix)
{
    const ToolResult set =
        hyprpaper({QStringLiteral("wallpaper"), QStringLiteral(",") + prefix + path});
    if (!set.ok || replyOf(set).startsWith(u"error"))
        return WallpaperOutcome::failed(explain(set));
    return WallpaperOutcome::set();
}

WallpaperOutcome applyClassic(const QString &path, const QString &prefix)
{
    const ToolResult preload = hyprpaper({QStringLiteral("preload"), path});
    if (!saidOk(preload))
        return WallpaperOutcome::failed(explain(preload));

    QMutexLocker lock(&shownLock);
    const auto unloadUnlessShown = [&](const QString &picture) {
        if (!shownPaths.contains(picture))
            hyprpaper({QStringLiteral("unload"), picture});
    };

    const ToolResult set =
        hyprpaper({QStringLiteral("wallpaper"), QStringLiteral(",") + prefix + path});
    if (!saidOk(set)) {
        unloadUnlessShown(path);
        return WallpaperOutcome::failed(explain(set));
    }

    // A monitor given its own wallpaper in hyprpaper.conf keeps it over the
    // default, so such monitors are told by name.
    ToolResult listed = hyprpaper({QStringLiteral("listactive")});
    if (!listed.ok)
        return WallpaperOutcome::failed(explain(listed));
    bool toldByName = false;
    for (const Active &a : parseActive(replyOf(listed))) {
        if (a.monitor.isEmpty() || shows(a.path, path, prefix))
            continue;
        const ToolResult own = hyprpaper(
            {QStringLiteral("wallpaper"), a.monitor + QStringLiteral(",") + prefix + path});
        if (!saidOk(own))
            return WallpaperOutcome::failed(explain(own));
        toldByName = true;
    }
    if (toldByName) {
        listed = hyprpaper({QStringLiteral("listactive")});
        if (!listed.ok)
            return WallpaperOutcome::failed(explain(listed));
    }

    const QList<Active> active = parseActive(replyOf(listed));
    if (active.isEmpty())
        return WallpaperOutcome::failed(
            failure(QStringLiteral("hyprpaper lists no active wallpaper after taking it.")));
    for (const Active &a : active) {
        if (!shows(a.path, path, prefix)) {
            return WallpaperOutcome::failed(failure(
                QStringLiteral("hyprpaper still shows %1 on %2.")
                    .arg(a.path, a.monitor.isEmpty() ? QStringLiteral("its default") : a.monitor)));
        }
    }

    unloadAllBut({path});
    return WallpaperOutcome::set();
}

// Each monitor's own picture; the classic hyprpaper has each preloaded first
// and is read back.
WallpaperOutcome applyEachMonitor(const QList<std::pair<QString, QString>> &wanted, Dialect dialect,
                                  const QString &prefix)
{
    QMutexLocker lock(&shownLock);
    QStringList pictures;
    for (const auto &[monitor, path] : wanted) {
        if (!pictures.contains(path))
            pictures.append(path);
    }
    if (dialect == Dialect::Classic) {
        for (const QString &path : std::as_const(pictures)) {
            const ToolResult preload = hyprpaper({QStringLiteral("preload"), path});
            if (!saidOk(preload))
                return WallpaperOutcome::failed(explain(preload));
        }
    }
    for (const auto &[monitor, path] : wanted) {
        const ToolResult set =
            hyprpaper({QStringLiteral("wallpaper"), monitor + QStringLiteral(",") + prefix + path});
        const bool ok =
            dialect == Dialect::Wire ? set.ok && !replyOf(set).startsWith(u"error") : saidOk(set);
        if (!ok)
            return WallpaperOutcome::failed(explain(set));
    }
    if (dialect == Dialect::Wire)
        return WallpaperOutcome::set();
    const ToolResult listed = hyprpaper({QStringLiteral("listactive")});
    if (!listed.ok)
        return WallpaperOutcome::failed(explain(listed));
    const QList<Active> active = parseActive(replyOf(listed));
    for (const auto &[monitor, path] : wanted) {
        const auto shown = std::find_if(active.cbegin(), active.cend(),
                                        [&](const Active &a) { return a.monitor == monitor; });
        if (shown == active.cend() || !shows(shown->path, path, prefix)) {
            return WallpaperOutcome::failed(failure(
                QStringLiteral("hyprpaper still shows %1 on %2.")
                    .arg(shown == active.cend() ? QStringLiteral("another picture") : shown->path,
                         monitor)));
        }
    }
    unloadAllBut(pictures);
    return WallpaperOutcome::set();
}

// The styles hyprpaper cannot take, drawn by Vellicor: a copy of the
// picture laid on each monitor, or cut from it laid across all of them.
bool drawnHere(PictureStyle style)
{
    return style == PictureStyle::Stretch || style == PictureStyle::Center ||
           style == PictureStyle::Span;
}

// The picture laid as look says on each monitor, as copies for hyprpaper to
// cover them with; for Span, the part of it on each.
EachOutcome applyCopies(const QStringList &paths, const QList<Monitor> &monitors,
                        const PictureLook &look, Dialect dialect)
{
    EachOutcome each;
    QList<std::pair<QString, QString>> wanted;
    QStringList copies;
    if (look.style == PictureStyle::Span) {
        QList<QRect> places;
        for (const Monitor &m : monitors)
            places.append(m.place);
        QString why;
        copies = spanCopies(paths.first(), places, &why);
        if (copies.isEmpty()) {
            each.outcome = WallpaperOutcome::refused(why);
            return each;
        }
        for (qsizetype i = 0; i < monitors.size(); ++i)
            wanted.append({monitors[i].name, copies[i]});
    } else {
        for (qsizetype i = 0; i < monitors.size(); ++i) {
            const QString &picture = paths.at(i % paths.size());
            QString why;
            const QStringList copy = styledCopies(picture, {monitors[i].place.size()}, look, &why);
            if (copy.isEmpty()) {
                each.refused.append({picture, why});
                continue;
            }
            copies.append(copy.first());
            wanted.append({monitors[i].name, copy.first()});
        }
        if (wanted.isEmpty()) {
            each.outcome = WallpaperOutcome::refused(each.refused.value(0).second);
            return each;
        }
    }
    each.outcome = applyEachMonitor(wanted, dialect, {});
    if (each.outcome.kind == WallpaperOutcome::Kind::Set)
        keepOnlyUprightCopies(copies);
    return each;
}

} // namespace

HyprlandWallpaperSetter::HyprlandWallpaperSetter()
    : ThreadedWallpaperSetter(ApplyLooking(&HyprlandWallpaperSetter::apply),
                              &HyprlandWallpaperSetter::applyEach)
{
}

// Every style is shown; where Hyprland tells no monitors, those Vellicor
// draws are shown as Fill.
QString HyprlandWallpaperSetter::cannotShow(PictureStyle) const { return {}; }

WallpaperSetter::Monitors HyprlandWallpaperSetter::monitors() const
{
    Monitors m;
    const QList<Monitor> monitors = hyprMonitors();
    if (monitors.isEmpty()) {
        m.why = QStringLiteral("Hyprland does not tell its monitors (hyprctl monitors), so it "
                               "shows one picture on all monitors.");
        return m;
    }
    m.perMonitor = true;
    m.count = int(monitors.size());
    return m;
}

EachOutcome HyprlandWallpaperSetter::applyEach(const QStringList &paths, const PictureLook &look)
{
    dropUnshownUprightCopies();
    EachOutcome each;
    const QList<Monitor> monitors = hyprMonitors();
    if (monitors.isEmpty()) {
        each.outcome = apply(paths.first(), look); // one picture for all
        return each;
    }
    const auto dialect = dialectOfHyprpaper();
    if (const auto *outcome = std::get_if<WallpaperOutcome>(&dialect)) {
        each.outcome = *outcome;
        return each;
    }
    QList<std::pair<QString, QString>> wanted;
    for (qsizetype i = 0; i < monitors.size(); ++i) {
        const QString &picture = paths.at(i % paths.size());
        const QString path = QFileInfo(picture).absoluteFilePath();
        if (const QString why = unfitName(path, std::get<Dialect>(dialect)); !why.isEmpty()) {
            if (!std::any_of(each.refused.cbegin(), each.refused.cend(),
                             [&](const auto &r) { return r.first == picture; }))
                each.refused.append({picture, why});
            continue; // the monitor keeps its picture
        }
        wanted.append({monitors[i].name, path});
    }
    if (wanted.isEmpty()) {
        each.outcome = WallpaperOutcome::refused(each.refused.value(0).second);
        return each;
    }
    if (drawnHere(look.style)) {
        QStringList fit;
        for (const auto &[monitor, path] : std::as_const(wanted))
            fit.append(path);
        QList<Monitor> those;
        for (const auto &[monitor, path] : std::as_const(wanted))
            those.append(*std::find_if(monitors.cbegin(), monitors.cend(),
                                       [&](const Monitor &m) { return m.name == monitor; }));
        EachOutcome drawn = applyCopies(fit, those, look, std::get<Dialect>(dialect));
        drawn.refused += each.refused;
        return drawn;
    }
    QStringList copies;
    for (auto &[monitor, path] : wanted) {
        path = uprightPicture(path);
        copies.append(path);
    }
    each.outcome = applyEachMonitor(wanted, std::get<Dialect>(dialect), fitPrefix(look.style));
    if (each.outcome.kind == WallpaperOutcome::Kind::Set)
        keepOnlyUprightCopies(copies);
    return each;
}

QString HyprlandWallpaperSetter::name() const { return QStringLiteral("hyprland"); }

bool HyprlandWallpaperSetter::canWork()
{
    return toolInPath(QStringLiteral("hyprctl")) &&
           !qEnvironmentVariableIsEmpty("HYPRLAND_INSTANCE_SIGNATURE");
}

WallpaperOutcome HyprlandWallpaperSetter::apply(const QString &picture, const PictureLook &look)
{
    dropUnshownUprightCopies();
    // hyprpaper resolves no relative path, and an absolute one never starts
    // with a dash that hyprctl would take for an option.
    const QString path = QFileInfo(picture).absoluteFilePath();

    const auto asked = dialectOfHyprpaper();
    if (const auto *outcome = std::get_if<WallpaperOutcome>(&asked))
        return *outcome;
    const Dialect dialect = std::get<Dialect>(asked);

    if (const QString why = unfitName(path, dialect); !why.isEmpty())
        return WallpaperOutcome::refused(why);
    if (drawnHere(look.style)) {
        if (const QList<Monitor> monitors = hyprMonitors(); !monitors.isEmpty())
            return applyCopies({path}, monitors, look, dialect).outcome;
    }
    // hyprpaper ignores a photo's orientation: an upright copy where it has one.
    const QString shown = uprightPicture(path);
    const QString prefix = fitPrefix(look.style);
    const WallpaperOutcome outcome =
        dialect == Dialect::Wire ? applyWire(shown, prefix) : applyClassic(shown, prefix);
    if (outcome.kind == WallpaperOutcome::Kind::Set)
        keepOnlyUprightCopies({shown});
    return outcome;
}

} // namespace vellicor::platform
