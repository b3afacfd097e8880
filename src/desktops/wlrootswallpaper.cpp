#include "wlrootswallpaper.h"

#include "preparedcopy.h"
#include "procinfo.h"
#include "swayipc.h"
#include "swaywallpaper.h"
#include "toolrun.h"
#include "uprightcopy.h"

#include <QColor>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/inotify.h>
#include <unistd.h>

namespace vellicor::platform {

namespace {

// A swaybg still busy with its picture after this long is let through: the
// one before is ended, and the new one shows once it has drawn.
constexpr int drawnWithinMs = 15000;
constexpr int pollMs = 20;

// Whether any process has closed the file after reading it: swaybg reads
// the picture whole before it draws. Set up before swaybg starts, so that
// a read of a small picture is not missed.
class ReadWatch {
public:
    explicit ReadWatch(const QString &path) : m_fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        if (m_fd >= 0 &&
            ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_CLOSE_NOWRITE) < 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~ReadWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ReadWatch(const ReadWatch &) = delete;
    ReadWatch &operator=(const ReadWatch &) = delete;

    // True once the file was read; always true where it cannot be watched.
    bool read()
    {
        alignas(inotify_event) char events[4096];
        if (!m_seen && (m_fd < 0 || ::read(m_fd, events, sizeof events) > 0))
            m_seen = true;
        return m_seen;
    }

private:
    int m_fd;
    bool m_seen = false;
};

// swaybg says nothing when it has drawn. It has once it has read the
// picture and then sleeps, waiting on the compositor, its processor time
// standing still: decoding and drawing keep it running. False when it ended
// first.
bool waitUntilDrawn(const proc::Started &p, ReadWatch &watch)
{
    const QDeadlineTimer deadline(drawnWithinMs);
    std::optional<proc::Stat> before;
    while (proc::running(p)) {
        if (deadline.hasExpired())
            return true;
        const auto now = proc::stat(p.pid);
        const bool idle = now && now->state == 'S' && watch.read();
        if (idle && before && before->cpuTicks == now->cpuTicks)
            return true;
        before = idle ? now : std::nullopt;
        QThread::msleep(pollMs);
    }
    return false;
}

bool isOurSwaybg(const proc::Started &p) { return proc::running(p) && proc::name(p.pid) == "swaybg"; }

QString runtimeFile(const QString &name)
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder + u'/' + name;
}

QString pidFile() { return runtimeFile(QStringLiteral("vellicor-swaybg.pid")); }

// "pid start-time"; the start time may be missing.
proc::Started readPidFile()
{
    QFile file(pidFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> fields = file.read(64).simplified().split(' ');
    return {fields.value(0).toLongLong(), fields.value(1).toULongLong()};
}

void writePidFile(const proc::Started &p)
{
    if (p.pid == 0) {
        QFile::remove(pidFile());
        return;
    }
    QSaveFile file(pidFile());
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QByteArray::number(p.pid) + ' ' + QByteArray::number(p.startTime) + '\n');
        file.commit();
    }
}

// The swaybg this program started last.
QMutex lastLock;
proc::Started last;

// Ends the swaybg this program started before, whether this run or an
// earlier one started it, and notes `now` as the one that draws.
void handOver(const proc::Started &now)
{
    QMutexLocker lock(&lastLock);
    const proc::Started left = readPidFile();
    for (const proc::Started &before : {last, left}) {
        const bool seen = &before == &left && left.pid == last.pid;
        if (!seen && before.pid != now.pid && isOurSwaybg(before))
            ::kill(static_cast<pid_t>(before.pid), SIGTERM);
    }
    last = now;
    writePidFile(now);
}

QString swaybgSaid(const QString &log)
{
    QFile errors(log);
    return errors.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(errors.read(2000)).trimmed()
                                            : QString();
}

// How swaybg draws a picture in the look; Span's copies are filled in.
sway::Drawing drawingFor(const PictureLook &look)
{
    static const QByteArray modes[] = {"fill", "fit", "stretch", "center", "tile", "fill"};
    static_assert(int(PictureStyle::Span) == 5);
    return {modes[int(look.style)], QColor(look.background).name().toLatin1()};
}

WallpaperOutcome applyWithSwaybg(const QString &path, const sway::Drawing &drawing)
{
    if (!toolInPath(QStringLiteral("swaybg")))
        return WallpaperOutcome::failed(
            sway::failure(QStringLiteral("swaybg is not installed. Install the swaybg package.")));

    // Its complaints go to a file: a detached process has no pipe back.
    const QString log = runtimeFile(QStringLiteral("vellicor-swaybg.log"));
    QFile::remove(log);
    ReadWatch watch(path);
    QProcess process;
    process.setProgram(QStringLiteral("swaybg"));
    process.setArguments({QStringLiteral("-o"), QStringLiteral("*"), QStringLiteral("-i"), path,
                          QStringLiteral("-m"), QString::fromLatin1(drawing.mode),
                          QStringLiteral("-c"), QString::fromLatin1(drawing.colour)});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(log);
    proc::Started started;
    if (!process.startDetached(&started.pid)) {
        return WallpaperOutcome::failed(sway::failure(
            QStringLiteral("swaybg could not be started (%1). Install the swaybg package.")
                .arg(process.errorString())));
    }
    if (const auto s = proc::stat(started.pid))
        started.startTime = s->startTime;

    if (!waitUntilDrawn(started, watch)) {
        const QString said = swaybgSaid(log);
        return WallpaperOutcome::failed(sway::failure(
            said.isEmpty() ? QStringLiteral("swaybg ended at once.")
                           : QStringLiteral("swaybg ended at once: %1").arg(said)));
    }
    // A picture it cannot load leaves it drawing black: the one before stays.
    if (const QString said = swaybgSaid(log); said.contains(u"Failed to load")) {
        ::kill(static_cast<pid_t>(started.pid), SIGTERM);
        return WallpaperOutcome::failed(
            sway::failure(QStringLiteral("swaybg could not load the picture: %1").arg(said)));
    }
    handOver(started);
    return WallpaperOutcome::set();
}

// One picture across all outputs: the part of it laid over their rectangle
// that falls on each, filling it.
WallpaperOutcome applySpan(const QString &socket, const QString &path,
                           const QList<sway::Output> &outputs)
{
    QList<QRect> places;
    for (const sway::Output &output : outputs)
        places.append(output.place);
    QString why;
    const QStringList copies = spanCopies(path, places, &why);
    if (copies.isEmpty())
        return WallpaperOutcome::refused(why);
    sway::OutputPictures wanted;
    for (qsizetype i = 0; i < outputs.size(); ++i)
        wanted.append({outputs[i].name, copies[i]});
    const sway::Drawing drawing; // fill
    WallpaperOutcome outcome = sway::setBackgrounds(socket, wanted, drawing);
    if (outcome.kind != WallpaperOutcome::Kind::Set)
        return outcome;
    handOver({});
    outcome = sway::readBack(socket, wanted, drawing);
    if (outcome.kind == WallpaperOutcome::Kind::Set)
        keepOnlyUprightCopies(copies);
    return outcome;
}

} // namespace

WlrootsWallpaperSetter::WlrootsWallpaperSetter()
    : ThreadedWallpaperSetter(ApplyLooking(&WlrootsWallpaperSetter::apply),
                              &WlrootsWallpaperSetter::applyEach)
{
}

QString WlrootsWallpaperSetter::cannotShow(PictureStyle style) const
{
    if (style == PictureStyle::Span && sway::socketPath().isEmpty())
        return QStringLiteral("Without Sway's IPC, Vellicor cannot tell where the outputs are, so "
                              "it cannot lay one picture across them.");
    return {};
}

WallpaperSetter::Monitors WlrootsWallpaperSetter::monitors() const
{
    Monitors m;
    const QString socket = sway::socketPath();
    if (socket.isEmpty()) {
        m.why = QStringLiteral("This desktop shows one picture on all monitors: without Sway's "
                               "IPC, swaybg draws one picture on every output.");
        return m;
    }
    const QList<sway::Output> outputs = sway::activeOutputs(socket);
    if (outputs.isEmpty()) {
        m.why = QStringLiteral("Sway does not tell its outputs, so it shows one picture on all "
                               "monitors.");
        return m;
    }
    m.perMonitor = true;
    m.count = int(outputs.size());
    return m;
}

EachOutcome WlrootsWallpaperSetter::applyEach(const QStringList &pictures,
                                              const PictureLook &look)
{
    dropUnshownUprightCopies();
    EachOutcome each;
    const QString socket = sway::socketPath();
    const QList<sway::Output> outputs =
        socket.isEmpty() ? QList<sway::Output>() : sway::activeOutputs(socket);
    if (outputs.isEmpty()) {
        each.outcome = apply(pictures.first(), look); // one picture for all
        return each;
    }
    sway::OutputPictures wanted;
    for (qsizetype i = 0; i < outputs.size(); ++i) {
        const QString path = QFileInfo(pictures.at(i % pictures.size())).absoluteFilePath();
        if (QFile file(path); !file.open(QIODevice::ReadOnly)) {
            each.refused.append(
                {pictures.at(i % pictures.size()),
                 QStringLiteral("it cannot be read (%1).").arg(file.errorString())});
            continue;
        }
        // swaybg ignores a photo's orientation: an upright copy where it has one.
        wanted.append({outputs[i].name, uprightPicture(path)});
    }
    if (wanted.isEmpty()) {
        each.outcome = WallpaperOutcome::refused(each.refused.value(0).second);
        return each;
    }
    const sway::Drawing drawing = drawingFor(look);
    each.outcome = sway::setBackgrounds(socket, wanted, drawing);
    if (each.outcome.kind != WallpaperOutcome::Kind::Set)
        return each;
    handOver({});
    each.outcome = sway::readBack(socket, wanted, drawing);
    if (each.outcome.kind == WallpaperOutcome::Kind::Set) {
        QStringList copies;
        for (const auto &[output, path] : std::as_const(wanted))
            copies.append(path);
        keepOnlyUprightCopies(copies);
    }
    return each;
}

QString WlrootsWallpaperSetter::name() const { return QStringLiteral("wlroots"); }

bool WlrootsWallpaperSetter::canWork()
{
    return !sway::socketPath().isEmpty() || (toolInPath(QStringLiteral("swaybg")) &&
                                             !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
}

WallpaperOutcome WlrootsWallpaperSetter::apply(const QString &picture, const PictureLook &look)
{
    dropUnshownUprightCopies();
    // Absolute: Sway reads a relative one against its configuration's
    // folder, and swaybg would take a name starting with a dash for an
    // option.
    const QString path = QFileInfo(picture).absoluteFilePath();
    // Sway takes a picture it cannot read without a word, and swaybg then
    // draws black.
    if (QFile file(path); !file.open(QIODevice::ReadOnly)) {
        return WallpaperOutcome::refused(
            QStringLiteral("it cannot be read (%1).").arg(file.errorString()));
    }
    const QString socket = sway::socketPath();
    if (look.style == PictureStyle::Span && !socket.isEmpty()) {
        const QList<sway::Output> outputs = sway::activeOutputs(socket);
        if (outputs.size() > 1)
            return applySpan(socket, path, outputs);
    }
    // swaybg ignores a photo's orientation: an upright copy where it has one.
    const QString shown = uprightPicture(path);
    const sway::Drawing drawing = drawingFor(look);
    WallpaperOutcome outcome;
    if (socket.isEmpty()) {
        outcome = applyWithSwaybg(shown, drawing);
    } else {
        outcome = sway::setBackground(socket, shown, drawing);
        if (outcome.kind != WallpaperOutcome::Kind::Set)
            return outcome;
        // A swaybg this program started before (before Sway could be
        // reached) would cover the one Sway runs.
        handOver({});
        outcome = sway::readBack(socket, shown, drawing);
    }
    if (outcome.kind == WallpaperOutcome::Kind::Set)
        keepOnlyUprightCopies({shown});
    return outcome;
}

} // namespace vellicor::platform
