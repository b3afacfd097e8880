#include "xfcewallpaper.h"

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
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <QVariantMap>

#include <algorithm>
#include <atomic>
#include <functional>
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
// How long xfdesktop takes, after it starts, to show the picture it found.
constexpr double StartingSeconds = 3.0;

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

// xfdesktop 4.18 may crash when the picture of a monitor changes while it
// still loads the one before (it frees a picture loader it uses later), and
// on fresh settings it stores its own default over a picture written while
// it starts. So a picture is written only once the xfdesktop of this session
// has drawn a picture on every monitor, and the next one only once it has
// drawn this one. One that is not running yet reads the properties when it
// starts.
constexpr int DrawPatienceMs = 30000;
constexpr int PollMs = 50;
// Polls in a row in which xfdesktop used no processor time: it loads nothing.
constexpr int StillPolls = 2;

// The desktop window whose first pictures were waited for: once it has
// drawn them, or was given its time, the next picture need not wait.
std::atomic<uint32_t> settledWindow{0};

enum class Drawing { NotRunning, Drawn, Slow };

// The processor time of the xfdesktops of this session, in nanoseconds, as
// the scheduler counts it for each of their threads (the clock ticks of
// /proc/PID/stat miss the short bursts of a settings write), and whether
// they all sleep; nothing when none runs.
struct Activity {
    qulonglong cpuNanoseconds = 0;
    bool asleep = true;
};
std::optional<Activity> xfdesktopActivity()
{
    const QList<proc::UserProcess> processes = proc::userProcessesNamed(QStringLiteral("xfdesktop"));
    if (processes.isEmpty())
        return std::nullopt;
    Activity activity;
    for (const proc::UserProcess &process : processes) {
        if (const std::optional<proc::Stat> stat = proc::stat(process.pid))
            activity.asleep = activity.asleep && stat->state == 'S';
        const QString tasks = QStringLiteral("/proc/%1/task").arg(process.pid);
        for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile schedstat(tasks + u'/' + task + QStringLiteral("/schedstat"));
            if (schedstat.open(QIODevice::ReadOnly))
                activity.cpuNanoseconds += schedstat.read(64).split(' ').value(0).toULongLong();
        }
    }
    return activity;
}

// Waits until the xfdesktop of this session has drawn on its monitors what
// done accepts, and has finished what it loads besides: the pictures of the
// workspaces not shown, which no root window property tells of, keep its
// processor time moving. Where the display cannot be asked, it counts as
// drawn.
Drawing waitForXfdesktop(int monitors, const std::function<bool(const QStringList &)> &done,
                         bool firstOnly)
{
    XfdesktopScreen screen;
    const QDeadlineTimer deadline(DrawPatienceMs);
    std::optional<Activity> before;
    int stillPolls = 0;
    for (;;) {
        const std::optional<Activity> now = xfdesktopActivity();
        if (!now)
            return Drawing::NotRunning;
        stillPolls = before && now->asleep && before->cpuNanoseconds == now->cpuNanoseconds ? stillPolls + 1 : 0;
        before = now;
        if (!screen.usable())
            return Drawing::Drawn;
        const std::optional<XfdesktopScreen::Drawn> drawn = screen.drawn(monitors);
        if (drawn && firstOnly && settledWindow == drawn->window)
            return Drawing::Drawn;
        if (drawn && stillPolls >= StillPolls && done(drawn->files)) {
            settledWindow = drawn->window;
            return Drawing::Drawn;
        }
        if (deadline.hasExpired()) {
            if (drawn)
                settledWindow = drawn->window;
            return Drawing::Slow;
        }
        QThread::msleep(PollMs);
    }
}

// How many monitors xfdesktop draws a picture of: one where a workspace
// spans its picture over all of them.
int drawnMonitors(const QVariantMap &backdrop)
{
    constexpr int ImageStyleSpanning = 6;
    for (auto it = backdrop.cbegin(); it != backdrop.cend(); ++it) {
        if (it.key().endsWith(u"/image-style") && it.value().toInt() == ImageStyleSpanning)
            return 1;
    }
    return std::max<int>(1, int(xfceLayout().monitors.size()));
}

// Before a picture is written: an xfdesktop that has just started draws its
// first pictures (where one spans all monitors, the others stay undrawn and
// it is given its time once). False when none runs.
bool waitForStartingDesktop()
{
    // At log-in the session starts xfdesktop about when Vellicor starts,
    // often a little later: the first picture of a run waits for it to
    // appear, rather than telling the user that it is not running.
    static std::atomic<bool> firstPicture{true};
    if (firstPicture.exchange(false)) {
        const QDeadlineTimer deadline(DrawPatienceMs);
        while (!xfdesktopActivity() && !deadline.hasExpired())
            QThread::msleep(PollMs);
    }
    const XfceLayout layout = xfceLayout();
    const Drawing drawing = waitForXfdesktop(
        std::max<int>(1, int(layout.monitors.size())),
        [&layout](const QStringList &files) {
            if (std::any_of(files.cbegin(), files.cend(), [](const QString &f) { return f.isEmpty(); }))
                return false;
            // On fresh settings xfdesktop goes on, once it has drawn, to
            // store a style and its own picture for each workspace of each
            // monitor: it has started once every one has its style.
            QString problem;
            const std::optional<QVariantMap> backdrop = backdropProperties(&problem);
            if (!backdrop)
                return true; // told when the picture is written
            for (const QString &monitor : layout.monitors) {
                for (int workspace = 0; workspace < layout.workspaces; ++workspace) {
                    if (!backdrop->contains(QStringLiteral("/backdrop/screen0/monitor%1/workspace%2/image-style")
                                                .arg(monitor)
                                                .arg(workspace)))
                        return false;
                }
            }
            return true;
        },
        true);
    return drawing != Drawing::NotRunning;
}

const QString NotRunning = QStringLiteral(
    "its desktop (xfdesktop) is not running, so no picture shows. Vellicor keeps the "
    "picture in XFCE's settings, where xfdesktop finds it when it starts: start xfdesktop, or "
    "log in to XFCE again.");

// After pictures were written: xfdesktop has drawn them, one of them on
// each monitor (the first on all where a picture spans them). The outcome
// otherwise.
WallpaperOutcome waitUntilShown(const QVariantMap &backdrop, const QStringList &files)
{
    const QSet<QString> wanted(files.cbegin(), files.cend());
    const int monitors = drawnMonitors(backdrop);
    const Drawing drawing = waitForXfdesktop(
        monitors,
        [&](const QStringList &shown) {
            for (const QString &file : shown) {
                if (!wanted.contains(file))
                    return false;
            }
            return monitors == 1 || QSet<QString>(shown.cbegin(), shown.cend()) == wanted ||
                   shown.size() < wanted.size();
        },
        false);
    switch (drawing) {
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

XfceWallpaperSetter::XfceWallpaperSetter() : XfceWallpaperSetter(std::make_shared<SharedLook>()) {}

XfceWallpaperSetter::XfceWallpaperSetter(std::shared_ptr<SharedLook> look)
    : ThreadedWallpaperSetter([look](const QString &path) { return apply(path, look->get()); }, {},
                              [look](const QStringList &paths) { return applyEach(paths, look->get()); }),
      m_look(std::move(look))
{
}

void XfceWallpaperSetter::setLook(const PictureLook &look)
{
    WallpaperSetter::setLook(look);
    m_look->set(look);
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
    const bool desktopRuns = waitForStartingDesktop();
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
            wanted.append({QStringLiteral("/backdrop/screen0/monitor%1/workspace%2/last-image")
                               .arg(monitor)
                               .arg(workspace),
                           file});
        }
    }

    bool written = false;
    for (const auto &[property, file] : std::as_const(wanted)) {
        const QVariant held = existing->value(property);
        if (held.typeId() == QMetaType::QString && held.toString() == file)
            continue;
        written = setProperty(property, file, &problem) || written;
    }
    QStringList workspaces;
    for (const auto &[property, file] : std::as_const(wanted))
        workspaces.append(workspaceOf(property));
    const bool zoomed = writeXfceLook(*existing, workspaces, look,
                                      [&problem](const QString &property, const QVariant &value) {
                                          return setProperty(property, value, &problem);
                                      })
                            .noneReplaced;
    each.outcome = WallpaperOutcome::set();
    if (!problem.isEmpty())
        each.outcome = WallpaperOutcome::failed(problem);
    else if (written)
        each.outcome = readBack(wanted);
    if (each.outcome.kind == WallpaperOutcome::Kind::Set) {
        QStringList files;
        for (const auto &[property, file] : std::as_const(wanted))
            files.append(file);
        each.outcome = desktopRuns ? waitUntilShown(*existing, files)
                                   : WallpaperOutcome::failed(Failed + NotRunning);
    }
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
    const bool desktopRuns = waitForStartingDesktop();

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
        const XfceLayout layout = xfceLayout();
        for (const QString &monitor : layout.monitors) {
            for (int workspace = 0; workspace < layout.workspaces; ++workspace) {
                properties.append(QStringLiteral("/backdrop/screen0/monitor%1/workspace%2/last-image")
                                      .arg(monitor)
                                      .arg(workspace));
            }
        }
    }

    // Every property that does not hold the picture yet is tried, so that a
    // refused one leaves the others showing it; the first refusal is told.
    bool written = false;
    for (const QString &property : std::as_const(properties)) {
        const QVariant held = existing->value(property);
        if (held.typeId() == QMetaType::QString && held.toString() == file)
            continue;
        written = setProperty(property, file, &problem) || written;
    }
    // Each workspace shows the picture in the style chosen; one whose style
    // drew no picture is told of.
    QStringList workspaces;
    for (const QString &property : std::as_const(properties))
        workspaces.append(workspaceOf(property));
    const bool zoomed = writeXfceLook(*existing, workspaces, look,
                                      [&problem](const QString &property, const QVariant &value) {
                                          return setProperty(property, value, &problem);
                                      })
                            .noneReplaced;

    WallpaperOutcome outcome = WallpaperOutcome::set();
    if (!problem.isEmpty())
        outcome = WallpaperOutcome::failed(problem);
    else if (written)
        outcome = readBack(properties, file);
    if (outcome.kind == WallpaperOutcome::Kind::Set) {
        outcome = desktopRuns ? waitUntilShown(*existing, {file})
                              : WallpaperOutcome::failed(Failed + NotRunning);
    }
    if (zoomed)
        outcome.note = coverStyleNote(QStringLiteral("XFCE"), QStringLiteral("None"),
                                      xfceImageStyleName(look.style));
    return outcome;
}

} // namespace vellicor::platform
