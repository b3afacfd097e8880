// The XFCE wallpaper against the real xfconfd on a private session bus, with
// the monitors and workspaces of the X server in DISPLAY.

#include "platform/xfcewallpaper.h"
#include "support/testsupport.h"
#include "support/xfconfbus.h"

#include <QRegularExpression>
#include <QtTest>

#include <memory>
#include <optional>
#include <pwd.h>
#include <unistd.h>

using vellicor::platform::XfceWallpaperSetter;
using vellicor::test::XfconfBus;

namespace {

constexpr int Patience = XfconfBus::Patience;

QString workspace(const QString &monitor, int number)
{
    return QStringLiteral("/backdrop/screen0/monitor%1/workspace%2").arg(monitor).arg(number);
}

QString lastImage(const QString &monitor, int number)
{
    return workspace(monitor, number) + QStringLiteral("/last-image");
}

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

class TestWallpaperXfce : public QObject {
    Q_OBJECT

private:
    // Sets the picture as the program does; the problem it was told, empty
    // when the desktop took the picture.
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
        return problem;
    }
    QString picture(const QString &name) const { return m_dir->path() + u'/' + name; }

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

    // Where xfdesktop has stored no picture yet, one property per monitor and
    // workspace, named as xfdesktop names them, zoomed to cover the monitor.
    void createsOnePerMonitorAndWorkspace_data()
    {
        QTest::addColumn<QStringList>("monitors");
        QTest::addColumn<int>("desktops"); // 0: no _NET_NUMBER_OF_DESKTOPS
        QTest::addColumn<QStringList>("workspaces");
        QTest::newRow("two monitors, two workspaces")
            << QStringList{QStringLiteral("LEFT"), QStringLiteral("RIGHT")} << 2
            << QStringList{workspace(QStringLiteral("LEFT"), 0), workspace(QStringLiteral("LEFT"), 1),
                           workspace(QStringLiteral("RIGHT"), 0), workspace(QStringLiteral("RIGHT"), 1)};
        QTest::newRow("one monitor, no workspace count")
            << QStringList{QStringLiteral("SOLO")} << 0
            << QStringList{workspace(QStringLiteral("SOLO"), 0)};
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
        for (const QString &w : std::as_const(workspaces)) {
            expected.insert(w + QStringLiteral("/last-image"), path);
            expected.insert(w + QStringLiteral("/image-style"), 5);
        }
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
        QCOMPARE(m_bus.backdrop(), (QVariantMap{{lastImage(QStringLiteral("0"), 0), path},
                                                {workspace(QStringLiteral("0"), 0) + QStringLiteral("/image-style"), 5}}));
    }

    // Every stored picture changes, on any screen, monitor and workspace; no
    // property is added and the user's picture style stays.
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
