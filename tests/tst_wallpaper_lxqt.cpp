// The LXQt wallpaper against the real desktop, pcmanfm-qt --desktop, on the
// X server in DISPLAY and a session bus of the test's own, with its settings
// in a temporary home; and how the running desktop is found in /proc.

#include "desktops/lxqtdesktop.h"
#include "desktops/lxqtwallpaper.h"
#include "desktops/uprightcopy.h"
#include "support/desktopprocess.h"
#include "support/phonephoto.h"
#include "support/privatesessionbus.h"
#include "support/testsupport.h"
#include "support/xobserver.h"

#include <QColor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QImage>
#include <QSettings>
#include <QtTest>

#include <memory>
#include <mutex>

using namespace vellicor::platform;

Q_DECLARE_METATYPE(PictureStyle)
using vellicor::test::DesktopProcess;
using vellicor::test::XObserver;

namespace {

constexpr int Patience = DesktopProcess::Patience;
const QString NotRunning =
    QStringLiteral("the LXQt desktop is not running: start pcmanfm-qt --desktop");

// What a setter told, from its worker thread.
struct Told {
    bool succeeded = false;
    QString status = QStringLiteral("(none)");
    QStringList notes;
};

class Recorder {
public:
    explicit Recorder(LxqtWallpaperSetter &setter) : m_setter(setter)
    {
        setter.setStatusHandler([this](const QString &problem) {
            std::lock_guard lock(m_mutex);
            m_told.status = problem;
        });
        setter.setNoteHandler([this](const QString &note) {
            std::lock_guard lock(m_mutex);
            m_told.notes.append(note);
        });
    }
    ~Recorder()
    {
        m_setter.setStatusHandler({});
        m_setter.setNoteHandler({});
    }
    // Sets the picture; what was told so far.
    Told set(const QString &path)
    {
        m_setter.setWallpaper(path);
        if (!m_setter.waitForIdle(std::chrono::milliseconds(4 * Patience)))
            qWarning("the setter did not finish");
        std::lock_guard lock(m_mutex);
        m_told.succeeded = m_setter.lastSucceeded();
        return m_told;
    }

private:
    LxqtWallpaperSetter &m_setter;
    std::mutex m_mutex;
    Told m_told;
};

} // namespace

class TestWallpaperLxqt : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void findsTheDesktop_data();
    void findsTheDesktop();
    void profileStaysInItsFolder();
    void modeNoneShowsThePicture();
    void styles_data();
    void styles();
    void otherProfile();
    void desktopNotRunning();
    void hostileNames();
    void phonePhotoStandsUpright();

private:
    QString settingsFile(const QString &profile = QStringLiteral("lxqt")) const;
    // A picture of one colour, 64 by 48.
    QString picture(const QString &name, QRgb colour = qRgb(10, 20, 30));
    // Starts the desktop and waits until it draws.
    bool startDesktop(const QStringList &arguments);
    // The colour at a point of the screen, as "#rrggbb".
    QString shown(QPoint at);
    QPoint middle() const;
    QPoint corner() const;

    std::unique_ptr<vellicor::test::TempHome> m_home;
    std::unique_ptr<vellicor::test::PrivateSessionBus> m_bus;
    std::unique_ptr<XObserver> m_x;
    std::unique_ptr<DesktopProcess> m_desktop;
    QTemporaryDir m_pictures;
};

void TestWallpaperLxqt::initTestCase()
{
    QVERIFY(m_pictures.isValid());
    m_home = std::make_unique<vellicor::test::TempHome>();
    if (!DesktopProcess::installed(QStringLiteral("pcmanfm-qt")))
        QSKIP("pcmanfm-qt is not installed (package pcmanfm-qt)");
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X server in DISPLAY (scripts/run-tests.sh starts one)");
    // Before anything here opens the session bus.
    m_bus = std::make_unique<vellicor::test::PrivateSessionBus>();
    if (!m_bus->started())
        QSKIP(qPrintable(m_bus->problem()));
    m_x = std::make_unique<XObserver>();
    QVERIFY(m_x->usable());
}

void TestWallpaperLxqt::cleanup()
{
    m_desktop.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
                                 QStringLiteral("org.pcmanfm.PCManFM")),
                             Patience);
    QDir(m_home->path() + QStringLiteral("/config/pcmanfm-qt")).removeRecursively();
}

QString TestWallpaperLxqt::settingsFile(const QString &profile) const
{
    return m_home->path() + QStringLiteral("/config/pcmanfm-qt/") + profile +
           QStringLiteral("/settings.conf");
}

QString TestWallpaperLxqt::picture(const QString &name, QRgb colour)
{
    const QString path = m_pictures.filePath(name);
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    if (!image.save(path, "PNG"))
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

bool TestWallpaperLxqt::startDesktop(const QStringList &arguments)
{
    m_desktop = std::make_unique<DesktopProcess>();
    if (!m_desktop->start(QStringLiteral("pcmanfm-qt"), arguments))
        return false;
    // It draws once a window of its own covers the screen.
    const QSize screen(m_x->size(m_x->root()));
    return QTest::qWaitFor(
        [&] {
            for (xcb_window_t w : m_x->topLevelsOf(m_desktop->pid())) {
                if (m_x->isViewable(w) && m_x->size(w) == screen)
                    return QDBusConnection::sessionBus()
                        .interface()
                        ->isServiceRegistered(QStringLiteral("org.pcmanfm.PCManFM"))
                        .value();
            }
            return false;
        },
        Patience);
}

QString TestWallpaperLxqt::shown(QPoint at)
{
    const std::optional<QRgb> pixel = m_x->pixel(m_x->root(), at);
    return pixel ? QColor(*pixel).name() : QStringLiteral("unreadable");
}

QPoint TestWallpaperLxqt::middle() const
{
    const QSize screen = m_x->size(m_x->root());
    return {screen.width() / 2, screen.height() / 2};
}

QPoint TestWallpaperLxqt::corner() const
{
    const QSize screen = m_x->size(m_x->root());
    return {screen.width() - 3, screen.height() - 3};
}

void TestWallpaperLxqt::findsTheDesktop_data()
{
    QTest::addColumn<QStringList>("arguments"); // of the one process; empty: none
    QTest::addColumn<QByteArray>("display");    // its DISPLAY; empty: ours
    QTest::addColumn<QString>("profile");       // found; empty: no desktop

    QTest::newRow("LXQt's own start")
        << QStringList{"pcmanfm-qt", "--desktop", "--profile=lxqt"} << QByteArray() << "lxqt";
    QTest::newRow("by its full path, the profile first")
        << QStringList{"/usr/bin/pcmanfm-qt", "--profile", "work", "--desktop"} << QByteArray()
        << "work";
    QTest::newRow("short option") << QStringList{"pcmanfm-qt", "-p", "work", "--desktop"}
                                  << QByteArray() << "work";
    QTest::newRow("short option joined")
        << QStringList{"pcmanfm-qt", "-pwork", "--desktop"} << QByteArray() << "work";
    QTest::newRow("no profile: pcmanfm-qt's default")
        << QStringList{"pcmanfm-qt", "--desktop"} << QByteArray() << "default";
    QTest::newRow("a file manager window only")
        << QStringList{"pcmanfm-qt", "/home"} << QByteArray() << "";
    QTest::newRow("another program")
        << QStringList{"pcmanfm-qt-helper", "--desktop"} << QByteArray() << "";
    QTest::newRow("another session's desktop")
        << QStringList{"pcmanfm-qt", "--desktop", "--profile=lxqt"} << QByteArray(":99") << "";
    QTest::newRow("nothing running") << QStringList{} << QByteArray() << "";
}

// The desktop and its profile are found as pcmanfm-qt reads its options,
// among the processes of this user on this display.
void TestWallpaperLxqt::findsTheDesktop()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, display);
    QFETCH(QString, profile);
    QTemporaryDir proc;
    QVERIFY(proc.isValid());
    vellicor::test::writeFile(proc.filePath(QStringLiteral("uptime")), "1000.00 900.00\n");
    vellicor::test::writeFile(proc.filePath(QStringLiteral("1/cmdline")),
                              QByteArray("/sbin/init\0", 11));
    if (!arguments.isEmpty()) {
        QByteArray cmdline;
        for (const QString &a : std::as_const(arguments))
            cmdline += a.toUtf8() + '\0';
        vellicor::test::writeFile(proc.filePath(QStringLiteral("4321/cmdline")), cmdline);
        const QByteArray environment = QByteArray("HOME=/home/me") + '\0' + "DISPLAY=" +
                                       (display.isEmpty() ? qgetenv("DISPLAY") : display) + '\0';
        vellicor::test::writeFile(proc.filePath(QStringLiteral("4321/environ")), environment);
    }
    const std::optional<LxqtDesktop> desktop = runningLxqtDesktop(proc.path());
    QCOMPARE(desktop.has_value(), !profile.isEmpty());
    if (desktop) {
        QCOMPARE(desktop->profile, profile);
        QCOMPARE(desktop->pid, 4321);
    }
}

// A profile name that would lead out of pcmanfm-qt's folder names no file.
void TestWallpaperLxqt::profileStaysInItsFolder()
{
    QVERIFY(lxqtSettingsFile(QStringLiteral("../../.bashrc")).isEmpty());
    QVERIFY(lxqtSettingsFile(QStringLiteral("..")).isEmpty());
    QCOMPARE(lxqtSettingsFile(QStringLiteral("lxqt")), settingsFile());
}

// A profile of pcmanfm-qt without Debian's branding starts with the mode
// "none": the desktop shows its colour only. Vellicor sets the picture and a
// mode that covers the screen, and the desktop shows the picture from then
// on, also after it starts again. The user hears of it once: the same note
// at most once for each run of the desktop, which the program tells once.
void TestWallpaperLxqt::modeNoneShowsThePicture()
{
    vellicor::test::writeFile(settingsFile(),
                              "[Desktop]\nWallpaperMode=none\nWallpaper=\nBgColor=#000000\n");
    QVERIFY(startDesktop({QStringLiteral("--desktop"), QStringLiteral("--profile=lxqt")}));
    QTRY_COMPARE_WITH_TIMEOUT(shown(middle()), QStringLiteral("#000000"), Patience);

    LxqtWallpaperSetter setter;
    Recorder recorder(setter);
    const QRgb colours[] = {qRgb(200, 40, 40), qRgb(40, 200, 40), qRgb(40, 40, 200)};
    for (int i = 0; i < 3; ++i) {
        if (i == 2) {
            m_desktop.reset();
            QTRY_VERIFY_WITH_TIMEOUT(
                !QDBusConnection::sessionBus().interface()->isServiceRegistered(
                    QStringLiteral("org.pcmanfm.PCManFM")),
                Patience);
            QVERIFY(startDesktop({QStringLiteral("--desktop"), QStringLiteral("--profile=lxqt")}));
        }
        const QString path = picture(QStringLiteral("%1.png").arg(i), colours[i]);
        const Told told = recorder.set(path);
        QVERIFY2(told.succeeded, qPrintable(told.status));
        QCOMPARE(told.status, QString());
        for (const QPoint at : {middle(), corner()})
            QTRY_COMPARE_WITH_TIMEOUT(shown(at), QColor(colours[i]).name(), Patience);
        // pcmanfm-qt 1.2 is given Fill as a copy cut to the screen's shape.
        const QString kept = readLxqtWallpaperSettings(settingsFile()).wallpaper.value_or(QString());
        QVERIFY2(kept == path || kept.startsWith(uprightFolder() + u'/'), qPrintable(kept));
        QVERIFY(!told.notes.isEmpty());
        QCOMPARE(QSet<QString>(told.notes.cbegin(), told.notes.cend()).size(), 1);
        QVERIFY2(told.notes.size() <= (i < 2 ? 1 : 2), qPrintable(told.notes.join(u'\n')));
        QVERIFY2(told.notes[0].startsWith(
                     u"LXQt showed no wallpaper picture: its picture style was \"none\""),
                 qPrintable(told.notes[0]));
    }
}

void TestWallpaperLxqt::styles_data()
{
    QTest::addColumn<PictureStyle>("style");
    QTest::addColumn<QString>("mode");
    // At the top middle, at the left edge above the middle, and at the left
    // edge near the top, for a tall picture: a white top, red, then green
    // from its middle down; the desktop's colour is blue.
    QTest::addColumn<QStringList>("colours");
    const QString white = QStringLiteral("#ffffff"), red = QStringLiteral("#c82828"),
                  green = QStringLiteral("#28c828"), blue = QStringLiteral("#0000ff");
    QTest::newRow("Fill") << PictureStyle::Fill << "zoom" << QStringList{red, red, red};
    QTest::newRow("Fit") << PictureStyle::Fit << "fit" << QStringList{white, blue, blue};
    QTest::newRow("Stretch") << PictureStyle::Stretch << "stretch"
                             << QStringList{white, red, red};
    QTest::newRow("Center") << PictureStyle::Center << "center" << QStringList{blue, blue, blue};
    QTest::newRow("Tile") << PictureStyle::Tile << "tile" << QStringList{white, green, green};
}

// Each style reaches the desktop as its wallpaper mode, and the screen shows
// it so. A desktop that keeps modes given on its command line stores it;
// pcmanfm-qt 1.2 keeps the one it started with. Span is not offered.
void TestWallpaperLxqt::styles()
{
    QFETCH(PictureStyle, style);
    QFETCH(QString, mode);
    QFETCH(QStringList, colours);
    const QSize screen = m_x->size(m_x->root());
    QVERIFY(screen.width() > screen.height() && screen.height() > 400);
    const QString started = mode == u"stretch" ? QStringLiteral("tile") : QStringLiteral("stretch");
    vellicor::test::writeFile(settingsFile(), "[Desktop]\nWallpaperMode=" + started.toLatin1() +
                                                  "\nBgColor=#0000ff\n");
    QVERIFY(startDesktop({QStringLiteral("--desktop"), QStringLiteral("--profile=lxqt")}));
    QImage tall(40, 160, QImage::Format_RGB32);
    tall.fill(qRgb(40, 200, 40));
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 40; ++x)
            tall.setPixel(x, y, y < 20 ? qRgb(255, 255, 255) : qRgb(200, 40, 40));
    }
    const QString path = m_pictures.filePath(QStringLiteral("tall.png"));
    QVERIFY(tall.save(path, "PNG"));

    LxqtWallpaperSetter setter;
    QVERIFY(!setter.cannotShow(PictureStyle::Span).isEmpty());
    QCOMPARE(setter.cannotShow(style), QString());
    setter.setLook({style, qRgb(0, 0, 0)});
    Recorder recorder(setter);
    const Told told = recorder.set(path);
    QVERIFY2(told.succeeded, qPrintable(told.status));
    const QPoint points[] = {{screen.width() / 2, 3}, {5, screen.height() / 2 - 100}, {5, 110}};
    for (int i = 0; i < 3; ++i)
        QTRY_COMPARE_WITH_TIMEOUT(shown(points[i]), colours[i], Patience);
    const QString stored = readLxqtWallpaperSettings(settingsFile()).mode;
    QVERIFY2(stored == mode || stored == started, qPrintable(stored));
}

// The picture goes to the profile the desktop runs with.
void TestWallpaperLxqt::otherProfile()
{
    vellicor::test::writeFile(settingsFile(QStringLiteral("work")),
                              "[Desktop]\nWallpaperMode=zoom\n");
    vellicor::test::writeFile(settingsFile(),
                              "[Desktop]\nWallpaperMode=zoom\nWallpaper=/lxqt.png\n");
    QVERIFY(startDesktop({QStringLiteral("--desktop"), QStringLiteral("--profile=work")}));
    LxqtWallpaperSetter setter;
    Recorder recorder(setter);
    const QRgb grey = qRgb(90, 90, 90);
    const QString path = picture(QStringLiteral("grey.png"), grey);
    const Told told = recorder.set(path);
    QVERIFY2(told.succeeded, qPrintable(told.status));
    QCOMPARE(readLxqtWallpaperSettings(settingsFile(QStringLiteral("work"))).wallpaper, path);
    QCOMPARE(readLxqtWallpaperSettings(settingsFile()).wallpaper, QStringLiteral("/lxqt.png"));
    QTRY_COMPARE_WITH_TIMEOUT(shown(middle()), QColor(grey).name(), Patience);
}

// Without a running desktop nothing takes the picture: the user is told
// what to start, and no success is claimed.
void TestWallpaperLxqt::desktopNotRunning()
{
    vellicor::test::writeFile(settingsFile(),
                              "[Desktop]\nWallpaperMode=zoom\nWallpaper=/old.png\n");
    LxqtWallpaperSetter setter;
    Recorder recorder(setter);
    const Told told = recorder.set(picture(QStringLiteral("a.png")));
    QVERIFY(!told.succeeded);
    QVERIFY2(told.status.startsWith(u"The wallpaper could not be set on LXQt: ") &&
                 told.status.contains(NotRunning),
             qPrintable(told.status));
    QCOMPARE(readLxqtWallpaperSettings(settingsFile()).wallpaper, QStringLiteral("/old.png"));
    // No pcmanfm-qt was left to stand in for the desktop.
    QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QStringLiteral("org.pcmanfm.PCManFM")));
}

// Names that a shell, a command line parser or the settings format would
// read otherwise reach the desktop whole and come back whole.
void TestWallpaperLxqt::hostileNames()
{
    vellicor::test::writeFile(settingsFile(), "[Desktop]\nWallpaperMode=zoom\n");
    QVERIFY(startDesktop({QStringLiteral("--desktop"), QStringLiteral("--profile=lxqt")}));
    LxqtWallpaperSetter setter;
    Recorder recorder(setter);
    const QStringList names{
        QStringLiteral("with  blanks .png"),  QStringLiteral("quotes \"double\" 'single'.png"),
        QStringLiteral("$(touch pwned).png"), QStringLiteral("`touch pwned`.png"),
        QStringLiteral("-dash.png"),          QStringLiteral("new\nline.png"),
        QStringLiteral("comma,name.png"),     QStringLiteral("semi;colon=equals.png"),
        QStringLiteral("back\\slash\\n.png"), QStringLiteral("Über 🌄 sky.png"),
        QStringLiteral("#hash.png"),          QStringLiteral("[Desktop].png"),
    };
    for (const QString &name : names) {
        const QString path = picture(name);
        const Told told = recorder.set(path);
        QVERIFY2(told.succeeded, qPrintable(name + QStringLiteral(": ") + told.status));
        QCOMPARE(readLxqtWallpaperSettings(settingsFile()).wallpaper, path);
    }
    QVERIFY(!QFile::exists(QDir::current().filePath(QStringLiteral("pwned"))));
}

// pcmanfm-qt ignores a photo's orientation (support/phonephoto.h): it is
// given an upright copy, which it stretches over the screen.
void TestWallpaperLxqt::phonePhotoStandsUpright()
{
    vellicor::test::writeFile(settingsFile(), "[Desktop]\nWallpaperMode=stretch\n");
    QVERIFY(startDesktop({QStringLiteral("--desktop"), QStringLiteral("--profile=lxqt")}));
    LxqtWallpaperSetter setter;
    setter.setLook({PictureStyle::Stretch, qRgb(0, 0, 0)});
    Recorder recorder(setter);
    const QString path = m_pictures.filePath(QStringLiteral("phone.jpg"));
    QVERIFY(vellicor::test::writePhonePhoto(path));
    const Told told = recorder.set(path);
    QVERIFY2(told.succeeded, qPrintable(told.status));
    const QString copy = readLxqtWallpaperSettings(settingsFile()).wallpaper.value_or(QString());
    QVERIFY2(copy.startsWith(uprightFolder() + u'/'), qPrintable(copy));
    const QSize screen = m_x->size(m_x->root());
    QTRY_COMPARE_WITH_TIMEOUT(shown({screen.width() * 3 / 4, screen.height() / 4}),
                              vellicor::test::PhotoTop.name(), Patience);
    QCOMPARE(shown({screen.width() / 4, screen.height() * 3 / 4}), vellicor::test::PhotoBottom.name());
}

QTEST_GUILESS_MAIN(TestWallpaperLxqt)
#include "tst_wallpaper_lxqt.moc"
