// The XFCE wallpaper against the real xfconfd on a private session bus, with
// the monitors and workspaces of the X server in DISPLAY.

#include "desktops/followingwallpaper.h"
#include "desktops/procinfo.h"
#include "desktops/xfcewallpaper.h"
#include "support/desktopprocess.h"
#include "support/dummyxserver.h"
#include "support/testsupport.h"
#include "support/xfconfbus.h"
#include "support/xobserver.h"

#include <QColor>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QImage>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QtTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <csignal>
#include <pwd.h>
#include <unistd.h>

using vellicor::platform::FollowingWallpaperSetter;
using vellicor::platform::PictureStyle;
using vellicor::platform::ThreadedWallpaperSetter;
using vellicor::platform::WallpaperBackend;
using vellicor::platform::WallpaperSetter;
using vellicor::platform::XfceWallpaperSetter;
using vellicor::test::DesktopProcess;
using vellicor::test::DummyXServer;
using vellicor::test::XfconfBus;
using vellicor::test::XObserver;

namespace {

constexpr int Patience = XfconfBus::Patience;

// What the user is told where no xfdesktop draws the pictures xfconf takes.
const QString NoXfdesktop =
    QStringLiteral("The wallpaper could not be set on XFCE: its desktop (xfdesktop) is not running");

// xfdesktop under glibc's heap checks, which turn a use of freed memory into
// a crash at once.
const QList<QPair<QString, QString>> HeapChecks{
    {QStringLiteral("GLIBC_TUNABLES"), QStringLiteral("glibc.malloc.check=3")},
    {QStringLiteral("LD_PRELOAD"), QStringLiteral("libc_malloc_debug.so.0")}};

// The XFCE setter as the program has it: following xfdesktop on the test's
// bus, so that the current picture is set again when xfdesktop comes and
// goes. Its status lands in status.
// The last status a setter told, from its thread.
class Status {
public:
    void set(const QString &text)
    {
        std::lock_guard lock(m_mutex);
        m_text = text;
    }
    QString text() const
    {
        std::lock_guard lock(m_mutex);
        return m_text;
    }

private:
    mutable std::mutex m_mutex;
    QString m_text = QStringLiteral("(not told)");
};

std::unique_ptr<FollowingWallpaperSetter> followingSetter(XfconfBus &bus, Status &status)
{
    auto setter = std::make_unique<FollowingWallpaperSetter>(
        [] { return vellicor::platform::BackendChoice{WallpaperBackend::Xfce, {}}; },
        [](WallpaperBackend) -> std::unique_ptr<WallpaperSetter> {
            return std::make_unique<XfceWallpaperSetter>();
        },
        QStringList{vellicor::platform::desktopServiceOf(WallpaperBackend::Xfce)}, bus.connection());
    // Called on the setter's thread; read on this one once it is idle.
    setter->setStatusHandler([&status](const QString &why) { status.set(why); });
    return setter;
}

bool idle(FollowingWallpaperSetter &setter)
{
    return static_cast<ThreadedWallpaperSetter &>(setter.current())
        .waitForIdle(std::chrono::milliseconds(4 * Patience));
}

QString workspace(const QString &monitor, int number)
{
    return QStringLiteral("/backdrop/screen0/monitor%1/workspace%2").arg(monitor).arg(number);
}

// The four numbers of an rgba property, in 255ths.
QList<int> rgba(const QVariant &value)
{
    QList<int> numbers;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant item;
        argument >> item;
        numbers.append(qRound(item.variant().toDouble() * 255));
    }
    argument.endArray();
    return numbers;
}

QString lastImage(const QString &monitor, int number)
{
    return workspace(monitor, number) + QStringLiteral("/last-image");
}

// Points DISPLAY elsewhere for a while.
class DisplayChange {
public:
    explicit DisplayChange(const QString &display) : m_old(qgetenv("DISPLAY"))
    {
        qputenv("DISPLAY", display.toLocal8Bit());
    }
    ~DisplayChange() { qputenv("DISPLAY", m_old); }
    DisplayChange(const DisplayChange &) = delete;
    DisplayChange &operator=(const DisplayChange &) = delete;

private:
    QByteArray m_old;
};

// The workspaces of the xfce4-desktop properties that end in the name and,
// when value is given, hold it: "/backdrop/screen0/monitorDUMMY0/workspace1".
QSet<QString> workspacesWith(const QVariantMap &backdrop, const QString &name,
                             const std::optional<QString> &value = std::nullopt)
{
    QSet<QString> found;
    for (auto it = backdrop.cbegin(); it != backdrop.cend(); ++it) {
        if (it.key().endsWith(u'/' + name) && (!value || it.value().toString() == *value))
            found.insert(it.key().section(u'/', 0, -2));
    }
    return found;
}

// The properties set through xfconfd on a bus, in order, as dbus-monitor
// sees the calls go by.
class SetPropertyLog {
public:
    bool start(const QString &address)
    {
        m_monitor.setProcessChannelMode(QProcess::MergedChannels);
        m_monitor.start(QStringLiteral("dbus-monitor"),
                        {QStringLiteral("--address"), address,
                         QStringLiteral("type='method_call',interface='org.xfce.Xfconf',member='SetProperty'")});
        // It tells that it watches by losing its name.
        return m_monitor.waitForStarted(Patience) &&
               QTest::qWaitFor([this] { return read().contains("NameLost"); }, Patience);
    }
    ~SetPropertyLog()
    {
        m_monitor.kill();
        m_monitor.waitForFinished(Patience);
    }

    // The properties set since the last call, up to a mark this sets itself.
    QStringList taken(XfconfBus &bus)
    {
        const QString mark = QStringLiteral("/mark/%1").arg(++m_marks);
        if (!bus.set(mark, 1) || !QTest::qWaitFor([&] { return read().contains(mark.toUtf8()); }, Patience))
            return {QStringLiteral("(no mark)")};
        QStringList properties;
        const QList<QByteArray> lines = std::exchange(m_output, {}).split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // The call, the channel, the property.
            if (lines[i].contains("member=SetProperty") && i + 2 < lines.size()) {
                const QByteArray line = lines[i + 2].trimmed();
                if (line.startsWith("string \"") && line.endsWith('"'))
                    properties.append(QString::fromUtf8(line.mid(8).chopped(1)));
            }
        }
        properties.removeAll(mark);
        return properties;
    }

private:
    const QByteArray &read()
    {
        m_output += m_monitor.readAll();
        return m_output;
    }

    QProcess m_monitor;
    QByteArray m_output;
    int m_marks = 0;
};

// Runs an X tool; its standard output, or nothing when it failed.
std::optional<QString> runX(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(Patience) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// Why xfdesktop cannot be run here on a server with the dummy driver, or
// nothing.
QString missingForXfdesktop()
{
    QString missing = DummyXServer::missing();
    for (const char *program : {"xfdesktop", "openbox"}) {
        if (missing.isEmpty() && !DesktopProcess::installed(QLatin1String(program)))
            missing = QStringLiteral("%1 is not installed (packages xfdesktop4, openbox)")
                          .arg(QLatin1String(program));
    }
    if (missing.isEmpty() && getuid() != 0)
        missing = QStringLiteral("Xorg with the dummy driver runs for root only here");
    return missing;
}

class TestWallpaperXfce : public QObject {
    Q_OBJECT

private:
    // Sets the picture as the program does; the problem it was told, empty
    // when xfconf took the picture (no xfdesktop runs to draw it in these
    // tests, which is told as such).
    QString setWallpaper(const QString &path)
    {
        XfceWallpaperSetter setter;
        QString problem = QStringLiteral("no status");
        setter.setStatusHandler([&problem](const QString &why) { problem = why; });
        setter.setWallpaper(path);
        if (!setter.waitForIdle(std::chrono::milliseconds(4 * Patience)))
            return QStringLiteral("still setting");
        if (setter.lastSucceeded() != problem.isEmpty())
            return QStringLiteral("succeeded %1 but told \"%2\"").arg(setter.lastSucceeded()).arg(problem);
        return problem.startsWith(NoXfdesktop) ? QString() : problem;
    }
    QString picture(const QString &name) const { return m_dir->path() + u'/' + name; }

    QTemporaryDir m_dataHome;
    XfconfBus m_bus;
    std::unique_ptr<QTemporaryDir> m_dir;
    // What a test changed on the X server, to be put back.
    QStringList m_madeMonitors;
    std::optional<QString> m_desktopsBefore; // xprop's line for it, when changed

private slots:
    void initTestCase()
    {
        const QString missing = XfconfBus::missing();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        // D-Bus looks for the services it starts in XDG_DATA_HOME first: a
        // folder of this test's own, where one test puts an xfconfd that
        // cannot start.
        QVERIFY(m_dataHome.isValid());
        qputenv("XDG_DATA_HOME", m_dataHome.path().toLocal8Bit());
        QVERIFY2(m_bus.start(), qPrintable(m_bus.error()));
        // Before anything here opens the session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
        QVERIFY(XfceWallpaperSetter::canWork());
    }

    void init()
    {
        // A fresh xfconfd with settings of its own for each test.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY2(m_bus.useSettingsFolders(m_dir->filePath(QStringLiteral("config")),
                                          m_dir->filePath(QStringLiteral("system"))),
                 qPrintable(m_bus.error()));
    }

    void cleanup()
    {
        for (const QString &name : std::as_const(m_madeMonitors))
            runX(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), name});
        m_madeMonitors.clear();
        if (m_desktopsBefore) {
            static const QRegularExpression number(QStringLiteral("= (\\d+)"));
            const QRegularExpressionMatch m = number.match(*m_desktopsBefore);
            runX(QStringLiteral("xprop"),
                 m.hasMatch() ? QStringList{QStringLiteral("-root"), QStringLiteral("-f"),
                                            QStringLiteral("_NET_NUMBER_OF_DESKTOPS"), QStringLiteral("32c"),
                                            QStringLiteral("-set"), QStringLiteral("_NET_NUMBER_OF_DESKTOPS"),
                                            m.captured(1)}
                              : QStringList{QStringLiteral("-root"), QStringLiteral("-remove"),
                                            QStringLiteral("_NET_NUMBER_OF_DESKTOPS")});
            m_desktopsBefore.reset();
        }
        // xfconfd writes its settings when it ends: into its folder while
        // that is still there, never into one made again after it is gone.
        QVERIFY2(m_bus.endService(), qPrintable(m_bus.error()));
        m_dir.reset();
    }

    void cleanupTestCase() { m_bus.stop(); }

    // At log-in the first picture of a run waits for xfdesktop to appear,
    // once it is written. Vellicor quitting meanwhile (the setter going,
    // which waits for its worker) ends that wait at once, and xfconf keeps
    // the picture. Runs first: only the first picture waits so.
    void quitWhileFirstPictureWaits()
    {
        const QString path = picture(QStringLiteral("first.png"));
        auto setter = std::make_unique<XfceWallpaperSetter>();
        setter->setWallpaper(path);
        QTRY_VERIFY_WITH_TIMEOUT(
            !workspacesWith(m_bus.backdrop(), QStringLiteral("last-image"), path).isEmpty(), Patience);
        std::atomic<bool> gone{false};
        std::thread quit([&] {
            setter.reset();
            gone = true;
        });
        // Well within the half minute it waits for xfdesktop otherwise.
        QTRY_VERIFY_WITH_TIMEOUT(gone, Patience);
        quit.join();
    }

    // Where xfdesktop has stored no picture yet, one property per monitor and
    // workspace, named as xfdesktop names them: after the monitor's output
    // (OUTPUT below), whatever the RandR monitor is called; a monitor
    // without an output is not one to GTK. xfdesktop's own style is zoomed:
    // no style is written.
    void createsOnePerMonitorAndWorkspace_data()
    {
        QTest::addColumn<QStringList>("monitors");
        QTest::addColumn<int>("desktops"); // 0: no _NET_NUMBER_OF_DESKTOPS
        QTest::addColumn<QStringList>("workspaces");
        QTest::newRow("monitors named apart from their output, two workspaces")
            << QStringList{QStringLiteral("LEFT"), QStringLiteral("RIGHT")} << 2
            << QStringList{workspace(QStringLiteral("OUTPUT"), 0), workspace(QStringLiteral("OUTPUT"), 1)};
        QTest::newRow("one monitor, no workspace count")
            << QStringList{QStringLiteral("SOLO")} << 0
            << QStringList{workspace(QStringLiteral("OUTPUT"), 0)};
    }

    void createsOnePerMonitorAndWorkspace()
    {
        QFETCH(QStringList, monitors);
        QFETCH(int, desktops);
        QFETCH(QStringList, workspaces);
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server in DISPLAY (scripts/run-tests.sh starts one)");
        const std::optional<QString> outputs = runX(QStringLiteral("xrandr"), {});
        const std::optional<QString> desktopsBefore =
            runX(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_NUMBER_OF_DESKTOPS")});
        if (!outputs || !desktopsBefore)
            QSKIP("needs xrandr and xprop (packages x11-xserver-utils and x11-utils) and RandR");
        static const QRegularExpression connected(QStringLiteral("^(\\S+) connected"),
                                                  QRegularExpression::MultilineOption);
        const QRegularExpressionMatch output = connected.match(*outputs);
        QVERIFY2(output.hasMatch(), qPrintable(*outputs));

        // The first monitor takes the server's output, so that its own
        // monitor goes; the others are parts of the screen without one.
        for (int i = 0; i < monitors.size(); ++i) {
            QVERIFY(runX(QStringLiteral("xrandr"),
                         {QStringLiteral("--setmonitor"), monitors[i],
                          QStringLiteral("100/26x100/26+%1+0").arg(100 * i),
                          i == 0 ? output.captured(1) : QStringLiteral("none")}));
            m_madeMonitors << monitors[i];
        }
        m_desktopsBefore = *desktopsBefore;
        QVERIFY(runX(QStringLiteral("xprop"),
                     desktops > 0 ? QStringList{QStringLiteral("-root"), QStringLiteral("-f"),
                                                QStringLiteral("_NET_NUMBER_OF_DESKTOPS"), QStringLiteral("32c"),
                                                QStringLiteral("-set"), QStringLiteral("_NET_NUMBER_OF_DESKTOPS"),
                                                QString::number(desktops)}
                                  : QStringList{QStringLiteral("-root"), QStringLiteral("-remove"),
                                                QStringLiteral("_NET_NUMBER_OF_DESKTOPS")}));

        const QString path = picture(QStringLiteral("sunset.jpg"));
        QCOMPARE(setWallpaper(path), QString());

        QVariantMap expected;
        for (QString w : std::as_const(workspaces))
            expected.insert(w.replace(QStringLiteral("OUTPUT"), output.captured(1)) + QStringLiteral("/last-image"), path);
        QCOMPARE(m_bus.backdrop(), expected);
    }

    // Without an X display xfdesktop numbers its one monitor.
    void withoutDisplayOneNumberedMonitor()
    {
        const QByteArray display = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        const QString path = picture(QStringLiteral("sunset.jpg"));
        const QString problem = setWallpaper(path);
        if (!display.isEmpty())
            qputenv("DISPLAY", display);
        QCOMPARE(problem, QString());
        QCOMPARE(m_bus.backdrop(), (QVariantMap{{lastImage(QStringLiteral("0"), 0), path}}));
    }

    // Every stored picture changes, on any screen, monitor and workspace; no
    // property is added, and a workspace in another style than the one
    // chosen (Fill, xfdesktop's Zoomed) is given it; its colour stays.
    void updatesEveryExistingOneAndAddsNone()
    {
        QVariantMap before{
            {lastImage(QStringLiteral("HDMI-1"), 0), QStringLiteral("/usr/share/backgrounds/a.png")},
            {lastImage(QStringLiteral("HDMI-1"), 1), QStringLiteral("/usr/share/backgrounds/a.png")},
            {lastImage(QStringLiteral("HDMI-1"), 2), QStringLiteral("/home/me/b.jpg")},
            {lastImage(QStringLiteral("eDP-1"), 0), QString()},
            {QStringLiteral("/backdrop/screen1/monitorDP-2/workspace3/last-image"), QStringLiteral("/c.png")},
            {workspace(QStringLiteral("HDMI-1"), 0) + QStringLiteral("/image-style"), 1},
            {workspace(QStringLiteral("HDMI-1"), 0) + QStringLiteral("/color-style"), 0},
        };
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(m_bus.set(it.key(), it.value()), qPrintable(it.key()));
        // xfdesktop keeps its colours as arrays, among the strings and numbers.
        const QString colour = workspace(QStringLiteral("HDMI-1"), 0) + QStringLiteral("/rgba1");
        QVERIFY(m_bus.set(colour, QVariantList{0.1, 0.2, 0.3, 1.0}));

        const QString path = picture(QStringLiteral("new picture.png"));
        QCOMPARE(setWallpaper(path), QString());

        QVariantMap expected = before;
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            if (it.key().endsWith(u"/last-image"))
                it.value() = path;
        }
        expected[workspace(QStringLiteral("HDMI-1"), 0) + QStringLiteral("/image-style")] = 5;
        QVariantMap after = m_bus.backdrop();
        QCOMPARE(after.remove(colour), 1);
        QCOMPARE(after, expected);
    }

    // The path reaches the desktop as it is, whatever it holds.
    void hostilePaths_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("blanks") << QStringLiteral("  two  blanks .jpg ");
        QTest::newRow("quotes") << QStringLiteral("it's \"quoted\".jpg");
        QTest::newRow("shell") << QStringLiteral("$(touch pwned) `id` ; & | >x.jpg");
        QTest::newRow("leading dash") << QStringLiteral("-s --help.jpg");
        QTest::newRow("format and escapes") << QStringLiteral("%s %n \\n \\\\.jpg");
        QTest::newRow("non-ASCII") << QStringLiteral("Ünïcødé 写真 ✓.jpg");
        QTest::newRow("newline") << QStringLiteral("two\nlines.jpg");
    }

    void hostilePaths()
    {
        QFETCH(QString, name);
        const QString property = lastImage(QStringLiteral("HDMI-1"), 0);
        QVERIFY(m_bus.set(property, QStringLiteral("/old.png")));
        const QString path = picture(name);
        QCOMPARE(setWallpaper(path), QString());
        QCOMPARE(m_bus.backdrop(), (QVariantMap{{property, path}}));
    }

    // At log-in xfdesktop starts about when Vellicor sets the picture, on
    // two outputs whose RandR monitors have names of their own, with four
    // workspaces: ten starts, on fresh settings and on stored ones, with
    // xfdesktop started a little after the picture is set (while Vellicor
    // writes it) or before (while xfdesktop reads its settings, stores its
    // own on fresh ones, or loads its first picture). Each time xfdesktop
    // keeps running and shows the picture on both outputs, and the
    // properties that hold it are exactly those xfdesktop reads: the ones it
    // gives a style of its own. xfdesktop runs under glibc's heap checks, so
    // that a change while it loads its first picture crashes it.
    void xfdesktopAtLogIn()
    {
        if (const QString missing = missingForXfdesktop(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        DummyXServer server;
        QVERIFY2(server.start(m_dir->path()), qPrintable(server.error()));
        for (const char *monitor : {"LEFT", "RIGHT"}) {
            const QString output = QStringLiteral("DUMMY%1").arg(monitor[0] == 'L' ? 0 : 1);
            QVERIFY2(server.xrandr({QStringLiteral("--setmonitor"), QLatin1String(monitor),
                                    QStringLiteral("auto"), output}),
                     qPrintable(server.error()));
        }
        DisplayChange display(server.display());
        XObserver x;
        QVERIFY(x.usable());
        DesktopProcess windowManager;
        QVERIFY(windowManager.start(QStringLiteral("openbox"), {}));
        QTRY_COMPARE_WITH_TIMEOUT(x.workspaceCount(), 4, Patience);

        QSet<QString> expected;
        for (const char *output : {"DUMMY0", "DUMMY1"}) {
            for (int number = 0; number < 4; ++number)
                expected.insert(workspace(QLatin1String(output), number));
        }
        const QRgb colours[] = {qRgb(200, 40, 40), qRgb(40, 200, 40), qRgb(40, 40, 200)};
        // Fresh settings make xfdesktop load its own default picture, which
        // takes longer; a change meanwhile is what it does not survive.
        struct Start {
            bool vellicorFirst;
            bool fresh;
            int gapMs; // between the first and the second
        };
        const Start starts[] = {
            {true, true, 0},    {false, true, 1500}, {true, false, 50},  {false, true, 350},
            {true, false, 150}, {false, true, 1000}, {true, true, 200},  {false, false, 500},
            {true, false, 300}, {false, true, 2500},
        };
        // VELLICOR_XFDESKTOP_LOGINS=30 goes through the table three times,
        // for a trial on a loaded machine.
        const int logIns = std::max(int(std::size(starts)),
                                    qEnvironmentVariableIntValue("VELLICOR_XFDESKTOP_LOGINS"));
        for (int run = 0; run < logIns; ++run) {
            const auto [vellicorFirst, fresh, gapMs] = starts[run % std::size(starts)];
            const auto tell = qScopeGuard([run] {
                if (QTest::currentTestFailed())
                    qWarning("log-in %d failed", run);
            });
            if (fresh) {
                const QString settings = m_dir->filePath(QStringLiteral("config%1").arg(run));
                QVERIFY2(m_bus.useSettingsFolders(settings, m_dir->filePath(QStringLiteral("system"))),
                         qPrintable(m_bus.error()));
            }
            const QRgb colour = colours[run % 3];
            const QString path = picture(QStringLiteral("run %1.png").arg(run));
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(colour);
            QVERIFY(image.save(path));

            Status status;
            const std::unique_ptr<FollowingWallpaperSetter> setter = followingSetter(m_bus, status);
            DesktopProcess xfdesktop;
            if (vellicorFirst) {
                setter->setWallpaper(path);
                QTest::qWait(gapMs);
                QVERIFY(xfdesktop.start(QStringLiteral("xfdesktop"), {}, HeapChecks));
            } else {
                QVERIFY(xfdesktop.start(QStringLiteral("xfdesktop"), {}, HeapChecks));
                QTest::qWait(gapMs);
                setter->setWallpaper(path);
            }
            // A picture set before xfdesktop runs is told as not shown, and
            // set again once xfdesktop is there.
            QTRY_VERIFY2_WITH_TIMEOUT(status.text().isEmpty() || !xfdesktop.isRunning(),
                                      qPrintable(QStringLiteral("run %1: %2").arg(run).arg(status.text())),
                                      4 * Patience);
            QVERIFY(idle(*setter));
            QVERIFY2(status.text().isEmpty() && xfdesktop.isRunning(),
                     qPrintable(QStringLiteral("run %1: %2; xfdesktop: %3")
                                    .arg(run).arg(status.text(), xfdesktop.output())));

            const auto shown = [&x](int output) {
                const std::optional<QRgb> pixel =
                    x.pixel(x.root(), QPoint(output * DummyXServer::OutputWidth + 600, 440));
                return pixel ? QColor(*pixel).name() : QStringLiteral("unreadable");
            };
            for (int output = 0; output < 2; ++output) {
                QTRY_VERIFY2_WITH_TIMEOUT(shown(output) == QColor(colour).name(),
                                          qPrintable(QStringLiteral("run %1, output %2 shows %3; xfdesktop: %4")
                                                         .arg(run).arg(output).arg(shown(output))
                                                         .arg(xfdesktop.isRunning() ? QStringLiteral("running") : xfdesktop.output())),
                                          Patience);
            }
            QTRY_COMPARE_WITH_TIMEOUT(workspacesWith(m_bus.backdrop(), QStringLiteral("image-style")),
                                      expected, Patience);
            QCOMPARE(workspacesWith(m_bus.backdrop(), QStringLiteral("last-image"), path), expected);
            QCOMPARE(workspacesWith(m_bus.backdrop(), QStringLiteral("last-image")), expected);
            QVERIFY2(xfdesktop.isRunning(),
                     qPrintable(QStringLiteral("run %1: %2").arg(run).arg(xfdesktop.output())));
        }
    }

    // xfdesktop counts as loading while it has a picture open: the files a
    // process has open are seen, by the names they were opened under.
    void openFilesOfAProcess()
    {
        const QString path = picture(QStringLiteral("open picture ü.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QStringList open =
            vellicor::platform::proc::openFiles(QCoreApplication::applicationPid());
        QVERIFY2(open.contains(QFileInfo(path).canonicalFilePath()), qPrintable(open.join(u'\n')));
        file.close();
        QVERIFY(!vellicor::platform::proc::openFiles(QCoreApplication::applicationPid())
                     .contains(QFileInfo(path).canonicalFilePath()));
    }

    // Without xfdesktop, xfconf takes the picture but nothing shows it: the
    // user is told, and told again when an xfdesktop that ran has gone (here
    // it crashes, leaving its root window properties behind). An xfdesktop
    // that starts shows the current picture; one that starts after a crash
    // gets the next picture only once it has drawn its own, never from the
    // names the crashed one left.
    void xfdesktopComesAndGoes()
    {
        if (const QString missing = missingForXfdesktop(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        DummyXServer server;
        QVERIFY2(server.start(m_dir->path()), qPrintable(server.error()));
        DisplayChange display(server.display());
        XObserver x;
        QVERIFY(x.usable());
        DesktopProcess windowManager;
        QVERIFY(windowManager.start(QStringLiteral("openbox"), {}));
        QTRY_COMPARE_WITH_TIMEOUT(x.workspaceCount(), 4, Patience);
        const auto shows = [&x](QRgb colour) {
            for (int output = 0; output < 2; ++output) {
                const std::optional<QRgb> pixel =
                    x.pixel(x.root(), QPoint(output * DummyXServer::OutputWidth + 600, 440));
                if (!pixel || QColor(*pixel).name() != QColor(colour).name())
                    return false;
            }
            return true;
        };
        const auto pictureOf = [this](const char *name, QRgb colour) {
            const QString path = picture(QLatin1String(name));
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(colour);
            return image.save(path) ? path : QString();
        };
        const QRgb red = qRgb(200, 40, 40), green = qRgb(40, 200, 40);

        Status status;
        const std::unique_ptr<FollowingWallpaperSetter> setter = followingSetter(m_bus, status);
        setter->setWallpaper(pictureOf("red.png", red));
        QVERIFY(idle(*setter));
        QVERIFY2(status.text().startsWith(NoXfdesktop), qPrintable(status.text()));

        auto xfdesktop = std::make_unique<DesktopProcess>();
        QVERIFY(xfdesktop->start(QStringLiteral("xfdesktop"), {}, HeapChecks));
        QTRY_VERIFY_WITH_TIMEOUT(status.text().isEmpty(), 4 * Patience);
        QTRY_VERIFY_WITH_TIMEOUT(shows(red), Patience);

        QCOMPARE(::kill(pid_t(xfdesktop->pid()), SIGKILL), 0);
        QTRY_VERIFY2_WITH_TIMEOUT(status.text().startsWith(NoXfdesktop), qPrintable(status.text()),
                                  4 * Patience);

        xfdesktop = std::make_unique<DesktopProcess>();
        QVERIFY(xfdesktop->start(QStringLiteral("xfdesktop"), {}, HeapChecks));
        setter->setWallpaper(pictureOf("green.png", green));
        QTRY_VERIFY_WITH_TIMEOUT(status.text().isEmpty() && idle(*setter), 4 * Patience);
        QTRY_VERIFY_WITH_TIMEOUT(shows(green), Patience);
        QVERIFY2(xfdesktop->isRunning(), qPrintable(xfdesktop->output()));
    }

    // Only the pictures are written, one call each, and only where they are
    // not the picture yet: a second change to the same picture writes nothing.
    // A picture per monitor: each monitor's workspaces get its own, in the
    // monitors' order left to right; a monitor xfdesktop stored pictures for
    // that is not connected keeps them. xfdesktop shows each on its output.
    void picturePerMonitor()
    {
        if (const QString missing = missingForXfdesktop(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        DummyXServer server;
        QVERIFY2(server.start(m_dir->path()), qPrintable(server.error()));
        QVERIFY2(server.xrandr({QStringLiteral("--output"), QStringLiteral("DUMMY1"),
                                QStringLiteral("--primary")}),
                 qPrintable(server.error()));
        DisplayChange display(server.display());
        XObserver x;
        QVERIFY(x.usable());

        const QString gone = lastImage(QStringLiteral("GONE"), 0);
        QVERIFY(m_bus.set(gone, QStringLiteral("/old.png")));
        QVERIFY(m_bus.set(lastImage(QStringLiteral("DUMMY0"), 1), QStringLiteral("/old.png")));
        QVERIFY(m_bus.set(lastImage(QStringLiteral("DUMMY0"), 0), QStringLiteral("/old.png")));

        XfceWallpaperSetter setter;
        const auto monitors = setter.monitors();
        QVERIFY2(monitors.perMonitor, qPrintable(monitors.why));
        QCOMPARE(monitors.count, 2);
        QCOMPARE(monitors.primary, 1);

        const QRgb colours[] = {qRgb(200, 40, 40), qRgb(40, 200, 40)};
        QStringList paths;
        for (int i = 0; i < 2; ++i) {
            paths.append(picture(QStringLiteral("monitor %1.png").arg(i)));
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(colours[i]);
            QVERIFY(image.save(paths.last()));
        }
        QString problem = QStringLiteral("no status");
        setter.setStatusHandler([&problem](const QString &why) { problem = why; });
        setter.setWallpapers(paths);
        QVERIFY(setter.waitForIdle(std::chrono::milliseconds(4 * Patience)));
        // xfconf holds them; no xfdesktop shows them yet, which is told.
        QVERIFY2(problem.startsWith(NoXfdesktop), qPrintable(problem));
        QCOMPARE(m_bus.backdrop(),
                 (QVariantMap{{gone, QStringLiteral("/old.png")},
                              {lastImage(QStringLiteral("DUMMY0"), 0), paths[0]},
                              {lastImage(QStringLiteral("DUMMY0"), 1), paths[0]},
                              {lastImage(QStringLiteral("DUMMY1"), 0), paths[1]}}));

        DesktopProcess windowManager;
        QVERIFY(windowManager.start(QStringLiteral("openbox"), {}));
        DesktopProcess xfdesktop;
        QVERIFY(xfdesktop.start(QStringLiteral("xfdesktop"), {}));
        for (int output = 0; output < 2; ++output) {
            const auto shown = [&] {
                const std::optional<QRgb> pixel =
                    x.pixel(x.root(), QPoint(output * DummyXServer::OutputWidth + 600, 440));
                return pixel ? QColor(*pixel).name() : QStringLiteral("unreadable");
            };
            QTRY_VERIFY2_WITH_TIMEOUT(
                shown() == QColor(colours[output]).name(),
                qPrintable(QStringLiteral("output %1 shows %2").arg(output).arg(shown())),
                Patience);
        }
    }

    void writesOnlyWhatChanges()
    {
        const QStringList stored{lastImage(QStringLiteral("HDMI-1"), 0), lastImage(QStringLiteral("HDMI-1"), 1),
                                 lastImage(QStringLiteral("DP-2"), 0)};
        const QString path = picture(QStringLiteral("a.jpg"));
        QVERIFY(m_bus.set(stored[0], QStringLiteral("/old.jpg")));
        QVERIFY(m_bus.set(stored[1], path));
        QVERIFY(m_bus.set(stored[2], QStringLiteral("/old.jpg")));
        SetPropertyLog log;
        QVERIFY(log.start(m_bus.address()));
        QCOMPARE(log.taken(m_bus), QStringList());

        QCOMPARE(setWallpaper(path), QString());
        QCOMPARE(log.taken(m_bus), (QStringList{stored[2], stored[0]}));
        QCOMPARE(setWallpaper(path), QString());
        QCOMPARE(log.taken(m_bus), QStringList());
        const QString next = picture(QStringLiteral("b.jpg"));
        QCOMPARE(setWallpaper(next), QString());
        QCOMPARE(log.taken(m_bus), (QStringList{stored[2], stored[0], stored[1]}));
    }

    // Each workspace gets xfdesktop's own image-style for the style chosen,
    // written only where it holds another (none stored is xfdesktop's own
    // Zoomed); Fit and Center, whose bands show it, a solid colour too. A
    // workspace whose style showed no picture is told of once.
    void writesChosenStyle_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("imageStyle");
        QTest::addColumn<bool>("banded");
        QTest::newRow("Fill") << int(PictureStyle::Fill) << 5 << false;
        QTest::newRow("Fit") << int(PictureStyle::Fit) << 4 << true;
        QTest::newRow("Stretch") << int(PictureStyle::Stretch) << 3 << false;
        QTest::newRow("Center") << int(PictureStyle::Center) << 1 << true;
        QTest::newRow("Tile") << int(PictureStyle::Tile) << 2 << false;
        QTest::newRow("Span") << int(PictureStyle::Span) << 6 << false;
    }
    void writesChosenStyle()
    {
        QFETCH(int, style);
        QFETCH(int, imageStyle);
        QFETCH(bool, banded);
        const QString none = workspace(QStringLiteral("HDMI-1"), 0);
        const QString centred = workspace(QStringLiteral("HDMI-1"), 1);
        const QString unstyled = workspace(QStringLiteral("HDMI-1"), 2);
        for (const QString &w : {none, centred, unstyled})
            QVERIFY(m_bus.set(w + QStringLiteral("/last-image"), QStringLiteral("/old.jpg")));
        QVERIFY(m_bus.set(none + QStringLiteral("/image-style"), 0));
        QVERIFY(m_bus.set(centred + QStringLiteral("/image-style"), 1));

        XfceWallpaperSetter setter;
        setter.setLook({PictureStyle(style), qRgb(51, 102, 255)});
        QStringList notes;
        std::mutex mutex;
        setter.setNoteHandler([&](const QString &note) {
            std::lock_guard lock(mutex);
            notes.append(note);
        });
        SetPropertyLog log;
        QVERIFY(log.start(m_bus.address()));
        for (const char *name : {"a.jpg", "b.jpg"}) {
            setter.setWallpaper(picture(QLatin1String(name)));
            QVERIFY(setter.waitForIdle(std::chrono::milliseconds(4 * Patience)));
        }
        const QVariantMap after = m_bus.backdrop();
        for (const QString &w : {none, centred, unstyled}) {
            const QVariant held = after.value(w + QStringLiteral("/image-style"));
            // Nothing is written where xfdesktop's own style is the one chosen.
            if (w == unstyled && imageStyle == 5)
                QVERIFY(!held.isValid());
            else
                QCOMPARE(held, QVariant(imageStyle));
            QCOMPARE(after.contains(w + QStringLiteral("/rgba1")), banded);
            if (banded) {
                QCOMPARE(after.value(w + QStringLiteral("/color-style")), QVariant(0));
                QCOMPARE(rgba(after.value(w + QStringLiteral("/rgba1"))), (QList<int>{51, 102, 255, 255}));
            }
        }
        // The second picture wrote its pictures and nothing of the style.
        const QStringList taken = log.taken(m_bus);
        QCOMPARE(taken.filter(QStringLiteral("/last-image")).size(), 6);
        const int restyled = 3 - int(imageStyle == 1) - int(imageStyle == 5);
        QCOMPARE(taken.size() - 6, restyled + (banded ? 6 : 0));
        std::lock_guard lock(mutex);
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes[0].startsWith(u"XFCE showed no wallpaper picture") && notes[0].contains(u"\"None\""),
                 qPrintable(notes[0]));
    }

    // A settings service that is installed but cannot start is told as such,
    // with D-Bus's words, not as one to install.
    void serviceThatCannotStart()
    {
        const QString service =
            m_dataHome.filePath(QStringLiteral("dbus-1/services/org.xfce.Xfconf.service"));
        vellicor::test::writeFile(service, "[D-BUS Service]\nName=org.xfce.Xfconf\nExec=/bin/false\n");
        const auto reload = [this] {
            return m_bus.connection()
                       .call(QDBusMessage::createMethodCall(
                                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig")),
                             QDBus::Block, Patience)
                       .type() == QDBusMessage::ReplyMessage;
        };
        QVERIFY(reload());
        const QString problem = setWallpaper(picture(QStringLiteral("a.jpg")));
        QVERIFY(QFile::remove(service));
        QVERIFY(reload());
        QVERIFY2(problem.startsWith(u"The wallpaper could not be set on XFCE: its settings service "
                                    u"(xfconfd) failed to start: ") &&
                     problem.contains(u"exited") && !problem.contains(u"Install"),
                 qPrintable(problem));
    }

    // A property the administrator has locked is told in plain words; the
    // others still get the picture.
    void lockedPropertyIsReported()
    {
        const passwd *user = getpwuid(getuid());
        QVERIFY(user);
        vellicor::test::writeFile(
            m_dir->filePath(QStringLiteral("system/xfce4/xfconf/xfce-perchannel-xml/xfce4-desktop.xml")),
            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<channel name=\"xfce4-desktop\" version=\"1.0\">\n"
                       " <property name=\"backdrop\" type=\"empty\">\n"
                       "  <property name=\"screen0\" type=\"empty\">\n"
                       "   <property name=\"monitorLOCKED\" type=\"empty\">\n"
                       "    <property name=\"workspace0\" type=\"empty\">\n"
                       "     <property name=\"last-image\" type=\"string\" value=\"/kiosk.png\" locked=\"") +
                user->pw_name +
                "\"/>\n"
                "    </property>\n"
                "   </property>\n"
                "  </property>\n"
                " </property>\n"
                "</channel>\n");
        const QString free = lastImage(QStringLiteral("FREE"), 0);
        QVERIFY(m_bus.set(free, QStringLiteral("/old.png")));

        const QString path = picture(QStringLiteral("new.png"));
        const QString problem = setWallpaper(path);
        QVERIFY2(problem.startsWith(QStringLiteral("The wallpaper could not be set on XFCE: ")),
                 qPrintable(problem));
        QVERIFY2(problem.contains(QStringLiteral("monitorLOCKED")), qPrintable(problem));
        const QVariantMap after = m_bus.backdrop();
        QCOMPARE(after.value(lastImage(QStringLiteral("LOCKED"), 0)).toString(), QStringLiteral("/kiosk.png"));
        QCOMPARE(after.value(free).toString(), path);
    }
};

QTEST_GUILESS_MAIN(TestWallpaperXfce)
#include "tst_wallpaper_xfce.moc"
