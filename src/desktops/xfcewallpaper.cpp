#include "xfcewallpaper.h"

#include "pictures/decodestop.h"
#include "procinfo.h"
#include "xfcemonitors.h"
#include "xfcestyle.h"
#include "xfdesktopscreen.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <QVariantMap>

#include <algorithm>
#include <atomic>
#include <optional>

// xfconf is reached over D-Bus rather than through xfconf-query: the path
// goes as a typed string, so no argument parsing and no conversion to the
// tool's locale can touch it, and there is no program to start per property.

namespace vellicor::platform {

namespace {

const QString Service = QStringLiteral("org.xfce.Xfconf");
const QString ObjectPath = QStringLiteral("/org/xfce/Xfconf");
const QString Interface = QStringLiteral("org.xfce.Xfconf");
const QString Channel = QStringLiteral("xfce4-desktop");
// Includes D-Bus starting xfconfd for the first call.
constexpr int CallTimeoutMs = 10000;

const QString Failed = QStringLiteral("The wallpaper could not be set on XFCE: ");

// Each call waits for its answer before the next one goes, so that
// xfdesktop hears of the changes one at a time.
QDBusMessage callXfconf(const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(Service, ObjectPath, Interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, CallTimeoutMs);
}

bool isError(const QDBusMessage &reply) { return reply.type() != QDBusMessage::ReplyMessage; }

QString serviceProblem(const QDBusMessage &reply)
{
    const QString name = reply.errorName();
    const QString said = reply.errorMessage();
    if (name == u"org.freedesktop.DBus.Error.ServiceUnknown") {
        return Failed + QStringLiteral("its settings service (xfconfd) is not installed (%1). "
                                       "Install the xfconf package.")
                            .arg(said);
    }
    if (name.startsWith(u"org.freedesktop.DBus.Error.Spawn"))
        return Failed + QStringLiteral("its settings service (xfconfd) failed to start: %1").arg(said);
    if (name == u"org.freedesktop.DBus.Error.NoReply" || name == u"org.freedesktop.DBus.Error.Timeout")
        return Failed + QStringLiteral("its settings service (xfconfd) did not answer: %1").arg(said);
    return Failed + QStringLiteral("its settings service (xfconfd) said: %1").arg(said);
}

// Every property under /backdrop with its value; nothing when xfconfd could
// not be asked, with the reason in problem.
std::optional<QVariantMap> backdropProperties(QString *problem)
{
    const QDBusMessage reply =
        callXfconf(QStringLiteral("GetAllProperties"), {Channel, QStringLiteral("/backdrop")});
    if (isError(reply)) {
        if (reply.errorName() == u"org.xfce.Xfconf.Error.PropertyNotFound")
            return QVariantMap();
        *problem = serviceProblem(reply);
        return std::nullopt;
    }
    QVariantMap properties = qdbus_cast<QVariantMap>(reply.arguments().value(0));
    for (QVariant &value : properties) {
        if (value.canConvert<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
    }
    return properties;
}

// Sets one property; a refusal is kept in problem when it holds none yet.
bool setProperty(const QString &property, const QVariant &value, QString *problem)
{
    const QDBusMessage reply = callXfconf(QStringLiteral("SetProperty"),
                                          {Channel, property, QVariant::fromValue(QDBusVariant(value))});
    if (!isError(reply))
        return true;
    if (problem->isEmpty())
        *problem = serviceProblem(reply);
    return false;
}

// xfdesktop 4.18 crashes when the picture of the workspace it shows changes
// while it still loads that workspace's picture (it frees the picture loader
// it is using), and on fresh settings it stores its own picture over one
// written between its reading the setting and its storing it. It loads the
// pictures of the workspace shown only; those of the other workspaces it
// keeps as settings until one is shown. So where an xfdesktop runs, a
// picture is written only once it is ready: it has stored a picture for
// every workspace of every monitor, it shows on each monitor what its
// settings name for the workspace shown, and it has none of those pictures
// open. Where none runs, the picture is written at once: one that starts
// later reads it with its settings.
constexpr int DrawPatienceMs = 30000;
constexpr int PollMs = 50;
constexpr int ImageStyleSpanning = 6;

// The desktop window found ready once: the pictures of the workspaces not
// shown are its own from then on, and need not be looked for again.
std::atomic<uint32_t> readyWindow{0};

enum class Drawing { NotRunning, Drawn, Slow };

QString workspaceKey(const QString &monitor, int workspace)
{
    return QStringLiteral("/backdrop/screen0/monitor%1/workspace%2").arg(monitor).arg(workspace);
}

// The xfdesktops of this session.
QList<qint64> xfdesktops()
{
    QList<qint64> pids;
    for (const proc::UserProcess &process : proc::userProcessesNamed(QStringLiteral("xfdesktop")))
        pids.append(process.pid);
    return pids;
}

// Whether one of them has a picture of the settings open: it is loading it.
bool loading(const QList<qint64> &pids, const QVariantMap &backdrop)
{
    QSet<QString> pictures;
    for (auto it = backdrop.cbegin(); it != backdrop.cend(); ++it) {
        if (it.key().endsWith(u"/last-image"))
            pictures.insert(QFileInfo(it.value().toString()).canonicalFilePath());
    }
    pictures.remove(QString());
    for (const qint64 pid : pids) {
        for (const QString &file : proc::openFiles(pid)) {
            if (pictures.contains(file))
                return true;
        }
    }
    return false;
}

// Whether xfdesktop shows on each monitor the picture its settings name for
// the workspace shown (the first monitor only where it spans them all), and,
// with everyWorkspace, has a picture stored for every workspace.
bool showsSettings(const XfdesktopScreen::Drawn &drawn, const QVariantMap &backdrop,
                   const XfceLayout &layout, bool everyWorkspace)
{
    int shown = drawn.workspace;
    if (backdrop.value(QStringLiteral("/backdrop/single-workspace-mode")).toBool())
        shown = backdrop.value(QStringLiteral("/backdrop/single-workspace-number")).toInt();
    QStringList wanted;
    bool spanning = false;
    for (const QString &monitor : layout.monitors) {
        for (int workspace = 0; workspace < std::max(layout.workspaces, shown + 1); ++workspace) {
            const QString key = workspaceKey(monitor, workspace);
            const QVariant image = backdrop.value(key + QStringLiteral("/last-image"));
            if (!image.isValid() && (everyWorkspace || workspace == shown))
                return false;
            if (workspace == shown) {
                wanted.append(image.toString());
                const int style = backdrop.value(key + QStringLiteral("/image-style")).toInt();
                spanning = spanning || style == ImageStyleSpanning;
            }
        }
    }
    if (spanning)
        return !drawn.files.isEmpty() && wanted.contains(drawn.files.first());
    QStringList files = drawn.files;
    files.sort();
    wanted.sort();
    return files == wanted;
}

// Waits until the xfdesktop of this session is ready for a picture, or has
// drawn the one written, as above. Where the display or the settings cannot
// be asked, it counts as drawn.
Drawing waitForXfdesktop(const XfceLayout &layout)
{
    XfdesktopScreen screen;
    const QDeadlineTimer deadline(DrawPatienceMs);
    for (;;) {
        const QList<qint64> pids = xfdesktops();
        if (pids.isEmpty())
            return Drawing::NotRunning;
        if (!screen.usable())
            return Drawing::Drawn;
        QString problem;
        const std::optional<QVariantMap> backdrop = backdropProperties(&problem);
        if (!backdrop)
            return Drawing::Drawn; // told when the picture is written
        const std::optional<XfdesktopScreen::Drawn> drawn =
            screen.drawn(std::max<int>(1, int(layout.monitors.size())));
        if (drawn && showsSettings(*drawn, *backdrop, layout, readyWindow != drawn->window) &&
            !loading(pids, *backdrop)) {
            readyWindow = drawn->window;
            return Drawing::Drawn;
        }
        if (deadline.hasExpired()) {
            if (drawn)
                readyWindow = drawn->window;
            return Drawing::Slow;
        }
        QThread::msleep(PollMs);
    }
}

// Before a picture is written: an xfdesktop that runs is ready for it.
Drawing waitBeforeWriting(const XfceLayout &layout)
{
    return xfdesktops().isEmpty() ? Drawing::NotRunning : waitForXfdesktop(layout);
}

// Writes each value in order, one call after another; the first refusal is
// kept in problem. An xfdesktop that has started since the writing began
// (drawing: NotRunning) may be loading what it read, and is waited for first.
// How many were written.
int writeAll(const QList<std::pair<QString, QVariant>> &values, const XfceLayout &layout,
             Drawing *drawing, QString *problem)
{
    int written = 0;
    for (const auto &[property, value] : values) {
        if (*drawing == Drawing::NotRunning && !xfdesktops().isEmpty())
            *drawing = waitForXfdesktop(layout);
        written += setProperty(property, value, problem) ? 1 : 0;
    }
    return written;
}

// Each workspace in the style chosen, once the pictures are written. A
// workspace that shows a picture draws it anew for a new style, so that is
// written only once xfdesktop has drawn the new picture, never while it
// loads it; one styled None loads nothing. Whether a style None was replaced.
bool writeLook(const QVariantMap &backdrop, const QStringList &workspaces, const PictureLook &look,
               bool picturesWritten, const XfceLayout &layout, Drawing *drawing, QString *problem)
{
    const XfceLookChanges changes = xfceLookChanges(backdrop, workspaces, look);
    if (changes.values.isEmpty())
        return false;
    if (picturesWritten && changes.redraws && *drawing != Drawing::NotRunning)
        *drawing = waitForXfdesktop(layout);
    return writeAll(changes.values, layout, drawing, problem) > 0 && changes.noneReplaced;
}

const QString NotRunning = QStringLiteral(
    "its desktop (xfdesktop) is not running, so no picture shows. Vellicor keeps the "
    "picture in XFCE's settings, where xfdesktop finds it when it starts: start xfdesktop, or "
    "log in to XFCE again.");

// After pictures were written: xfdesktop has drawn them. At log-in the
// session starts xfdesktop about when Vellicor starts, often a little later:
// the first picture of a run waits for it to appear, rather than telling the
// user that it is not running. A quit, or the worker going, ends that wait:
// the picture is written already, and nothing more is. The outcome otherwise.
WallpaperOutcome waitUntilShown(const XfceLayout &layout)
{
    static std::atomic<bool> firstPicture{true};
    if (firstPicture.exchange(false)) {
        const QDeadlineTimer deadline(DrawPatienceMs);
        const unsigned start = decodeStart();
        while (xfdesktops().isEmpty() && !deadline.hasExpired() && !decodeStopped(start))
            QThread::msleep(PollMs);
    }
    switch (waitForXfdesktop(layout)) {
    case Drawing::NotRunning:
        return WallpaperOutcome::failed(Failed + NotRunning);
    case Drawing::Slow:
        return WallpaperOutcome::failed(
            Failed + QStringLiteral("its desktop (xfdesktop) took the picture but has not drawn "
                                    "it within %1 seconds.")
                         .arg(DrawPatienceMs / 1000));
    case Drawing::Drawn:
        break;
    }
    return WallpaperOutcome::set();
}

// "/backdrop/screen0/monitorHDMI-1/workspace0/last-image": the part before
// the last slash.
QString workspaceOf(const QString &property) { return property.section(u'/', 0, -2); }

// Whether every property holds its picture now, read back in one call.
WallpaperOutcome readBack(const QList<std::pair<QString, QString>> &wanted)
{
    QString problem;
    const std::optional<QVariantMap> now = backdropProperties(&problem);
    if (!now)
        return WallpaperOutcome::failed(problem);
    for (const auto &[property, file] : wanted) {
        if (now->value(property).toString() != file) {
            return WallpaperOutcome::failed(
                Failed + QStringLiteral("the setting %1 does not hold the picture after it was "
                                        "written; something else on the desktop may be changing it.")
                             .arg(property));
        }
    }
    return WallpaperOutcome::set();
}

WallpaperOutcome readBack(const QStringList &properties, const QString &file)
{
    QList<std::pair<QString, QString>> wanted;
    for (const QString &property : properties)
        wanted.append({property, file});
    return readBack(wanted);
}

// The monitors of the layout as setWallpapers takes them: indexes into
// layout.monitors, left to right, then top to bottom.
QList<int> inReadingOrder(const XfceLayout &layout)
{
    QList<int> order;
    for (qsizetype i = 0; i < layout.places.size(); ++i)
        order.append(int(i));
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QRect &ra = layout.places.at(a), &rb = layout.places.at(b);
        return ra.x() != rb.x() ? ra.x() < rb.x() : ra.y() < rb.y();
    });
    return order;
}

// "/backdrop/screen0/monitorHDMI-1/workspace0/last-image": "HDMI-1".
QString monitorOf(const QString &property)
{
    const QString part = property.section(u'/', 3, 3);
    return part.startsWith(u"monitor") ? part.mid(7) : QString();
}

} // namespace

XfceWallpaperSetter::XfceWallpaperSetter()
    : ThreadedWallpaperSetter(ApplyLooking(&XfceWallpaperSetter::apply),
                              &XfceWallpaperSetter::applyEach)
{
}

QString XfceWallpaperSetter::name() const { return QStringLiteral("xfce"); }

WallpaperSetter::Monitors XfceWallpaperSetter::monitors() const
{
    const XfceLayout layout = xfceLayout();
    Monitors m;
    if (layout.places.isEmpty() || layout.places.size() != layout.monitors.size()) {
        m.why = QStringLiteral("XFCE shows one picture on all monitors here: the X server does "
                               "not tell where the monitors are.");
        return m;
    }
    const QList<int> order = inReadingOrder(layout);
    m.perMonitor = true;
    m.count = int(order.size());
    m.primary = std::max(0, int(order.indexOf(layout.primary)));
    return m;
}

EachOutcome XfceWallpaperSetter::applyEach(const QStringList &paths, const PictureLook &look)
{
    EachOutcome each;
    if (!QDBusConnection::sessionBus().isConnected()) {
        each.outcome = WallpaperOutcome::failed(
            Failed + QStringLiteral("there is no D-Bus session bus, through which XFCE keeps its "
                                    "settings. Start Vellicor within the XFCE session."));
        return each;
    }
    const XfceLayout layout = xfceLayout();
    const QList<int> order = inReadingOrder(layout);
    if (order.isEmpty()) {
        each.outcome = apply(paths.first(), look); // one picture for all
        return each;
    }
    Drawing drawing = waitBeforeWriting(layout);
    QString problem;
    const std::optional<QVariantMap> existing = backdropProperties(&problem);
    if (!existing) {
        each.outcome = WallpaperOutcome::failed(problem);
        return each;
    }

    // Each monitor's pictures: those xfdesktop keeps for it on any screen and
    // workspace, or one per workspace under the name it will look for.
    QList<std::pair<QString, QString>> wanted; // property, picture
    for (qsizetype place = 0; place < order.size(); ++place) {
        const QString &monitor = layout.monitors.at(order[place]);
        const QString file = QFileInfo(paths.at(place % paths.size())).absoluteFilePath();
        bool found = false;
        for (auto it = existing->cbegin(); it != existing->cend(); ++it) {
            if (it.key().endsWith(u"/last-image") && monitorOf(it.key()) == monitor) {
                wanted.append({it.key(), file});
                found = true;
            }
        }
        for (int workspace = 0; !found && workspace < layout.workspaces; ++workspace) {
            wanted.append({workspaceKey(monitor, workspace) + QStringLiteral("/last-image"), file});
        }
    }

    QList<std::pair<QString, QVariant>> pictures, styles;
    for (const auto &[property, file] : std::as_const(wanted)) {
        const QVariant held = existing->value(property);
        if (held.typeId() != QMetaType::QString || held.toString() != file)
            pictures.append({property, file});
    }
    QStringList workspaces;
    for (const auto &[property, file] : std::as_const(wanted))
        workspaces.append(workspaceOf(property));
    const bool written = writeAll(pictures, layout, &drawing, &problem) > 0;
    const bool zoomed = writeLook(*existing, workspaces, look, written, layout, &drawing, &problem);
    each.outcome = WallpaperOutcome::set();
    if (!problem.isEmpty())
        each.outcome = WallpaperOutcome::failed(problem);
    else if (written)
        each.outcome = readBack(wanted);
    if (each.outcome.kind == WallpaperOutcome::Kind::Set)
        each.outcome = waitUntilShown(layout);
    if (zoomed) {
        each.outcome.note = coverStyleNote(QStringLiteral("XFCE"), QStringLiteral("None"),
                                           xfceImageStyleName(look.style));
    }
    return each;
}

bool XfceWallpaperSetter::canWork()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(Service))
        return true;
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(Service);
}

WallpaperOutcome XfceWallpaperSetter::apply(const QString &path, const PictureLook &look)
{
    if (!QDBusConnection::sessionBus().isConnected()) {
        return WallpaperOutcome::failed(
            Failed + QStringLiteral("there is no D-Bus session bus, through which XFCE keeps its "
                                    "settings. Start Vellicor within the XFCE session."));
    }
    const QString file = QFileInfo(path).absoluteFilePath();
    const XfceLayout layout = xfceLayout();
    Drawing drawing = waitBeforeWriting(layout);

    QString problem;
    const std::optional<QVariantMap> existing = backdropProperties(&problem);
    if (!existing)
        return WallpaperOutcome::failed(problem);

    // The pictures xfdesktop keeps; where it has stored none yet, one for
    // each monitor and workspace under the name xfdesktop will look for.
    QStringList properties;
    for (auto it = existing->cbegin(); it != existing->cend(); ++it) {
        if (it.key().endsWith(u"/last-image"))
            properties.append(it.key());
    }
    if (properties.isEmpty()) {
        for (const QString &monitor : layout.monitors) {
            for (int workspace = 0; workspace < layout.workspaces; ++workspace) {
                properties.append(workspaceKey(monitor, workspace) + QStringLiteral("/last-image"));
            }
        }
    }

    // Every property that does not hold the picture yet is tried, so that a
    // refused one leaves the others showing it; the first refusal is told.
    QList<std::pair<QString, QVariant>> pictures;
    QStringList workspaces;
    for (const QString &property : std::as_const(properties)) {
        const QVariant held = existing->value(property);
        if (held.typeId() != QMetaType::QString || held.toString() != file)
            pictures.append({property, file});
        workspaces.append(workspaceOf(property));
    }
    const bool written = writeAll(pictures, layout, &drawing, &problem) > 0;
    const bool zoomed = writeLook(*existing, workspaces, look, written, layout, &drawing, &problem);

    WallpaperOutcome outcome = WallpaperOutcome::set();
    if (!problem.isEmpty())
        outcome = WallpaperOutcome::failed(problem);
    else if (written)
        outcome = readBack(properties, file);
    if (outcome.kind == WallpaperOutcome::Kind::Set)
        outcome = waitUntilShown(layout);
    if (zoomed)
        outcome.note = coverStyleNote(QStringLiteral("XFCE"), QStringLiteral("None"),
                                      xfceImageStyleName(look.style));
    return outcome;
}

} // namespace vellicor::platform
