// The built program, run as a user would run it, under the X server in
// DISPLAY with no window manager: what it leaves on the root window, in its
// window caption, in its data folder, in a system tray and in GNOME's settings.

#include "support/busdaemon.h"
#include "support/testsupport.h"
#include "support/xobserver.h"

#include <QColor>
#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using vellicor::test::XObserver;

namespace {

constexpr int Patience = 15000; // ms; CI machines are slow and busy
// For a first start under the sanitizers on a busy machine.
constexpr int StartPatience = 4 * Patience;

struct Picture {
    QString name;
    QColor colour;
};

// In the order the program lists them: by name, ignoring letter case.
const Picture pictures[] = {{QStringLiteral("a.JPG"), QColor(220, 20, 30)},
                            {QStringLiteral("B.bmp"), QColor(20, 200, 40)},
                            {QStringLiteral("c.gif"), QColor(30, 40, 210)}};

// A 1 x 1 GIF of one colour; Qt reads GIF but cannot write it.
QByteArray solidGif(const QColor &c)
{
    QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13);
    gif += char(c.red());
    gif += char(c.green());
    gif += char(c.blue());
    gif += QByteArray("\0\0\0,\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;", 19);
    return gif;
}

// The picture whose colour a pixel shows, or the colour itself.
QString pictureShowing(QRgb pixel)
{
    for (const Picture &p : pictures) {
        // JPEG shifts solid colours by a few steps.
        if (qAbs(qRed(pixel) - p.colour.red()) <= 12 &&
            qAbs(qGreen(pixel) - p.colour.green()) <= 12 &&
            qAbs(qBlue(pixel) - p.colour.blue()) <= 12)
            return p.name;
    }
    return QColor(pixel).name();
}

QString caption(int count, const QString &name)
{
    return QStringLiteral("(%1) VELLICOR - %2  - Images are shown in order").arg(count).arg(name);
}

QString trimmedText(const QString &path)
{
    return QString::fromUtf8(vellicor::test::readFile(path)).trimmed();
}

// What one running Vellicor shows over time, sampled often enough that no
// one-second caption is missed: every wallpaper it sets (each is a new root
// pixmap), every new main-window caption, and the stored rotation position as
// it is when a new caption appears.
class Recording {
public:
    Recording(XObserver &x, const QString &indexFile)
        : m_x(x), m_indexFile(indexFile), m_pixmap(x.rootPixmap())
    {
    }

    void follow(const QProcess &process) { m_process = &process; }

    void sample()
    {
        for (xcb_window_t w : m_x.topLevelsOf(m_process->processId())) {
            const QString title = m_x.title(w);
            // Within one tick the caption passes through "(0)" on its way to
            // the next picture's; a sample may catch it in between.
            if (!title.startsWith(u'(') || !title.contains(QStringLiteral("VELLICOR")) ||
                title.startsWith(QStringLiteral("(0)")))
                continue;
            mainWindow = w;
            if (captions.isEmpty() || captions.constLast() != title) {
                captions.append(title);
                const QString position = trimmedText(m_indexFile);
                if (positions.isEmpty() || positions.constLast() != position)
                    positions.append(position);
            }
        }
        const xcb_pixmap_t pixmap = m_x.rootPixmap();
        if (pixmap != m_pixmap && pixmap != XCB_NONE) {
            m_pixmap = pixmap;
            const std::optional<QRgb> pixel = m_x.wallpaperPixel(pixmap);
            wallpapers.append(pixel ? pictureShowing(*pixel) : QStringLiteral("unreadable"));
        }
    }

    // Samples until `done` holds; false when the time ran out or the
    // followed program ended.
    bool until(const std::function<bool()> &done, int timeout = 2 * Patience)
    {
        QDeadlineTimer deadline(timeout);
        for (;;) {
            sample();
            if (done())
                return true;
            if (deadline.hasExpired() || m_process->state() == QProcess::NotRunning)
                return false;
            QTest::qWait(20);
        }
    }

    QStringList wallpapers;
    QStringList captions;
    QStringList positions;
    xcb_window_t mainWindow = XCB_NONE;

private:
    XObserver &m_x;
    QString m_indexFile;
    xcb_pixmap_t m_pixmap;
    const QProcess *m_process = nullptr;
};

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

private:
    QString folder() const { return m_root->filePath(QStringLiteral("My Pictures")); }
    QString dataFile(const QString &name) const
    {
        return m_root->filePath(QStringLiteral("data/Vellicor/") + name);
    }
    void writeSettings(const QByteArray &position);
    QProcess &launch(const QString &program, const QStringList &arguments = {});
    QProcess &startVellicor() { return launch(QStringLiteral(VELLICOR_BINARY)); }
    QString stop(QProcess &process);
    QProcess *startTray();
    bool startWindowManager();
    bool stays(xcb_window_t window, bool viewable);
    xcb_window_t mainWindowOf(const QProcess &process);
    QString gsettingsGet(const QString &key);

    XObserver m_x;
    std::unique_ptr<QTemporaryDir> m_root;
    QProcessEnvironment m_env;
    std::vector<std::unique_ptr<QProcess>> m_processes;

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rotation_data();
    void rotation();
    void secondStartLeavesFirstRunning();
    void trayIcon_data();
    void trayIcon();
    void gnomeSettingGetsPictureUri();
    void signalDuringStartUpBoxEndsIt();
    void maximiseAndRestoreUnderOpenbox();
    void restoredAtOnceUnderAWindowManager_data();
    void restoredAtOnceUnderAWindowManager();
    void nextFromTheCommandLine();
    void pictureOnEachMonitor();
    void nextPassesOverExcludedPictures();
    void pictureMovedAwayAndBackIsShownAgain();
    void randomPassGoesOnAfterARestart();
    void xfceLastImageFollowsRotation();
};

void TestEndToEnd::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !m_x.usable())
        QSKIP("needs a 24-bit X server in DISPLAY (scripts/run-tests.sh starts one)");
}

void TestEndToEnd::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    for (const char *sub : {"home", "data", "config", "run", "My Pictures"})
        QVERIFY(QDir(m_root->path()).mkpath(QString::fromLatin1(sub)));
    QFile::setPermissions(m_root->filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);

    m_env = QProcessEnvironment::systemEnvironment();
    // A plain X11 session unless a test says otherwise, and no session
    // manager or session bus of the developer's own.
    for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "WAYLAND_DISPLAY",
                             "GSETTINGS_BACKEND", "SESSION_MANAGER"})
        m_env.remove(QString::fromLatin1(name));
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_env.insert(QStringLiteral("HOME"), m_root->filePath(QStringLiteral("home")));
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_root->filePath(QStringLiteral("data")));
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root->filePath(QStringLiteral("config")));
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_root->filePath(QStringLiteral("run")));
    // A bus address that leads nowhere: without one, libdbus would start a
    // bus of its own for the display and leave it running.
    m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                 QStringLiteral("unix:path=") + m_root->filePath(QStringLiteral("no-bus")));

    // Three pictures, a TIFF (not a picture here) sorted in between, and a note.
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(pictures[0].colour);
    QVERIFY(image.save(folder() + u'/' + pictures[0].name, "jpeg", 95));
    image.fill(pictures[1].colour);
    QVERIFY(image.save(folder() + u'/' + pictures[1].name, "bmp"));
    image.fill(Qt::yellow);
    QVERIFY(image.save(folder() + QStringLiteral("/b.tif"), "bmp"));
    vellicor::test::writeFile(folder() + u'/' + pictures[2].name, solidGif(pictures[2].colour));
    vellicor::test::writeFile(folder() + QStringLiteral("/notes.txt"), "not a picture\n");
    // Pictures that have been there a while: one written within the last
    // two seconds counts as still being copied, and waits.
    const QDateTime earlier = QDateTime::currentDateTime().addSecs(-3600);
    for (const QFileInfo &entry : QDir(folder()).entryInfoList(QDir::Files)) {
        QFile file(entry.filePath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(earlier, QFileDevice::FileModificationTime));
    }
}

void TestEndToEnd::cleanup()
{
    // The program first, then the tray it may sit in.
    for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it) {
        QProcess &p = **it;
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(Patience);
        }
        if (QTest::currentTestFailed()) {
            qInfo().noquote() << p.program() << "said:\n"
                              << QString::fromLocal8Bit(p.readAll());
        }
    }
    m_processes.clear();
    m_root.reset();
}

// Delay 2 seconds, the picture folder, list order, and the stored position.
void TestEndToEnd::writeSettings(const QByteArray &position)
{
    vellicor::test::writeFile(dataFile(QStringLiteral("WallPaperTimer.txt")),
                              "2\r\n" + folder().toUtf8() + "\r\n2\r\n2\r\n");
    vellicor::test::writeFile(dataFile(QStringLiteral("order.txt")), "1\r\n");
    vellicor::test::writeFile(dataFile(QStringLiteral("WallPaperIndex.txt")), position + "\r\n");
}

QProcess &TestEndToEnd::launch(const QString &program, const QStringList &arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(m_env);
    process->setWorkingDirectory(m_root->filePath(QStringLiteral("home")));
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(program, arguments);
    process->waitForStarted(Patience);
    m_processes.push_back(std::move(process));
    return *m_processes.back();
}

// Ends the program as a session's end would; empty when it exited cleanly.
QString TestEndToEnd::stop(QProcess &process)
{
    process.terminate();
    if (!process.waitForFinished(Patience))
        return QStringLiteral("still running after SIGTERM");
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("exit code %1 after SIGTERM").arg(process.exitCode());
    return {};
}

// Starts trayer and waits until it owns the system-tray selection; null when
// trayer cannot run here.
QProcess *TestEndToEnd::startTray()
{
    if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty())
        return nullptr;
    QProcess &tray = launch(QStringLiteral("trayer"),
                            {QStringLiteral("--edge"), QStringLiteral("top"),
                             QStringLiteral("--SetDockType"), QStringLiteral("false"),
                             QStringLiteral("--expand"), QStringLiteral("false"),
                             QStringLiteral("--width"), QStringLiteral("10"),
                             QStringLiteral("--height"), QStringLiteral("32")});
    const QByteArray selection = "_NET_SYSTEM_TRAY_S" + QByteArray::number(m_x.screenNumber());
    QDeadlineTimer deadline(Patience);
    while (m_x.selectionOwner(selection) == XCB_NONE) {
        if (deadline.hasExpired() || tray.state() == QProcess::NotRunning) {
            qWarning().noquote() << "trayer did not take the tray:"
                                 << QString::fromLocal8Bit(tray.readAll());
            return nullptr;
        }
        QTest::qWait(20);
    }
    return &tray;
}

QString TestEndToEnd::gsettingsGet(const QString &key)
{
    QProcess process;
    process.setProcessEnvironment(m_env);
    process.start(QStringLiteral("gsettings"),
                  {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"), key});
    process.waitForFinished(Patience);
    // Printed as a GVariant string: in single quotes, with backslash escapes.
    const QString printed = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    QString text;
    for (qsizetype i = 1; i + 1 < printed.size(); ++i) {
        if (printed[i] == u'\\' && i + 2 < printed.size())
            ++i;
        text += printed[i];
    }
    return text;
}

void TestEndToEnd::rotation_data()
{
    QTest::addColumn<QByteArray>("storedPosition");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("positions");

    const QString a = pictures[0].name, b = pictures[1].name, c = pictures[2].name;
    QTest::newRow("from the first picture") << QByteArray("0") << QStringList{a, b, c}
                                            << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    QTest::newRow("from a stored position in blanks, round the end")
        << QByteArray(" 2 ") << QStringList{c, a, b} << QStringList{QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")};
}

void TestEndToEnd::rotation()
{
    QFETCH(QByteArray, storedPosition);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, positions);
    writeSettings(storedPosition);
    QStringList captions;
    for (const QString &name : shown)
        captions << caption(2, name) << caption(1, name);

    Recording recording(m_x, dataFile(QStringLiteral("WallPaperIndex.txt")));
    QProcess &vellicor = startVellicor();
    recording.follow(vellicor);
    const bool seen = recording.until([&] {
        return recording.captions.contains(captions.constLast()) &&
               recording.wallpapers.size() >= shown.size();
    });
    // Joined, so that a failure shows the whole story.
    const QString sep = QStringLiteral(" | ");
    QCOMPARE(recording.wallpapers.join(sep), shown.join(sep));
    QCOMPARE(recording.captions.join(sep), captions.join(sep));
    QCOMPARE(recording.positions.join(sep), positions.join(sep));
    QVERIFY(seen);

    const QString stopped = stop(vellicor);
    QVERIFY2(stopped.isEmpty(), qPrintable(stopped));
    QCOMPARE(vellicor::test::readFile(dataFile(QStringLiteral("WallPaperTimer.txt"))),
             "2\r\n" + folder().toUtf8() + "\r\n2\r\n2\r\n");
}

void TestEndToEnd::secondStartLeavesFirstRunning()
{
    writeSettings("0");
    Recording recording(m_x, dataFile(QStringLiteral("WallPaperIndex.txt")));
    QProcess &first = startVellicor();
    recording.follow(first);
    QVERIFY(recording.until([&] { return !recording.captions.isEmpty(); }));

    QProcess &second = startVellicor();
    QVERIFY2(recording.until([&] { return second.state() == QProcess::NotRunning; }),
             "the second start did not end, or the first one did");
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    // The first goes on alone: every picture once, in turn, and no other
    // rotation moving the stored position.
    const QString last = caption(1, pictures[2].name);
    QVERIFY(recording.until(
        [&] { return recording.captions.contains(last) && recording.wallpapers.size() >= 3; }));
    const QString sep = QStringLiteral(" | ");
    QCOMPARE(recording.wallpapers.join(sep),
             QStringList({pictures[0].name, pictures[1].name, pictures[2].name}).join(sep));
    QCOMPARE(recording.positions.join(sep), QStringLiteral("1 | 2 | 3"));
    const QString stopped = stop(first);
    QVERIFY2(stopped.isEmpty(), qPrintable(stopped));
}

void TestEndToEnd::trayIcon_data()
{
    QTest::addColumn<bool>("trayFirst");
    QTest::newRow("tray running at start") << true;
    QTest::newRow("tray starting later") << false;
}

void TestEndToEnd::trayIcon()
{
    QFETCH(bool, trayFirst);
    writeSettings("0");
    QProcess *tray = trayFirst ? startTray() : nullptr;
    if (trayFirst && !tray)
        QSKIP("trayer cannot run here");

    Recording recording(m_x, dataFile(QStringLiteral("WallPaperIndex.txt")));
    QProcess &vellicor = startVellicor();
    recording.follow(vellicor);
    QVERIFY(recording.until([&] { return !recording.captions.isEmpty(); }));
    if (!trayFirst) {
        // Up and rotating, without a tray: minimised but still on screen.
        QTest::qWait(2000);
        QVERIFY(m_x.isViewable(recording.mainWindow));
        tray = startTray();
        if (!tray)
            QSKIP("trayer cannot run here");
    }

    QTRY_VERIFY_WITH_TIMEOUT(m_x.embeds(tray->processId(), vellicor.processId()), Patience);
    // With its icon in the tray, the minimised main window leaves the screen.
    QTRY_VERIFY_WITH_TIMEOUT(!m_x.isViewable(recording.mainWindow), Patience);
    const QString stopped = stop(vellicor);
    QVERIFY2(stopped.isEmpty(), qPrintable(stopped));
}

void TestEndToEnd::gnomeSettingGetsPictureUri()
{
    if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty())
        QSKIP("gsettings is not installed");
    m_env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    // Settings in a key file under the temporary XDG_CONFIG_HOME.
    m_env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    writeSettings("0");
    const QString uri = QUrl::fromLocalFile(folder() + u'/' + pictures[0].name)
                            .toString(QUrl::FullyEncoded);
    const xcb_pixmap_t rootPixmap = m_x.rootPixmap();

    QProcess &vellicor = startVellicor();
    QTRY_COMPARE_WITH_TIMEOUT(gsettingsGet(QStringLiteral("picture-uri")), uri, Patience);
    QTRY_COMPARE_WITH_TIMEOUT(gsettingsGet(QStringLiteral("picture-uri-dark")), uri, Patience);
    // GNOME draws the wallpaper itself; the root window is none of our business.
    QCOMPARE(m_x.rootPixmap(), rootPixmap);
    const QString stopped = stop(vellicor);
    QVERIFY2(stopped.isEmpty(), qPrintable(stopped));
}

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"

// A termination request while start-up waits in a message box (here the
// data folder cannot be made) ends the program, instead of leaving it
// spinning through boxes that return at once.
void TestEndToEnd::signalDuringStartUpBoxEndsIt()
{
    vellicor::test::writeFile(m_root->filePath(QStringLiteral("blocker")), "a file\n");
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_root->filePath(QStringLiteral("blocker/data")));
    QProcess &vellicor = startVellicor();
    const auto boxShown = [&] {
        for (xcb_window_t w : m_x.windowsOf(vellicor.processId())) {
            if (m_x.title(w) == u"CREATION FAILURE" && m_x.isViewable(w))
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(boxShown(), StartPatience);
    const QString stopped = stop(vellicor);
    QVERIFY2(stopped.isEmpty(), qPrintable(stopped));
}

// Under a real window manager, with a tray, a first start shows the main
// window, and it can be maximised and restored: a window whose least and
// greatest sizes are equal cannot.
void TestEndToEnd::maximiseAndRestoreUnderOpenbox()
{
    if (!startWindowManager())
        QSKIP("openbox is not installed or cannot run here");
    startTray(); // as on a desktop with a panel, where there is one

    // A first start shows the main window, and it stays: it never passes
    // through the task bar or the tray, or leaves the screen for a moment.
    QProcess &vellicor = startVellicor();
    xcb_window_t main = XCB_NONE;
    QVERIFY2(QTest::qWaitFor(
                 [&] { return (main = mainWindowOf(vellicor)) != XCB_NONE && m_x.isViewable(main); },
                 StartPatience),
             "the first start showed no main window");
    QVERIFY2(stays(main, true), "the main window left the screen after the first start");
    const QSize normal = m_x.size(main);
    m_x.requestMaximised(main, true);
    QVERIFY2(QTest::qWaitFor([&] { return m_x.size(main).width() > normal.width() + 100; },
                             Patience),
             "not maximised");
    m_x.requestMaximised(main, false);
    QVERIFY2(QTest::qWaitFor([&] { return m_x.size(main) == normal; }, Patience),
             "not restored to its size");
    QVERIFY(stays(main, true));
    const QString stopped = stop(vellicor);
    QVERIFY2(stopped.isEmpty(), qPrintable(stopped));
}

// Whether the window stays viewable (or stays off screen) for a while,
// looked at often enough to see it flash away and back.
bool TestEndToEnd::stays(xcb_window_t window, bool viewable)
{
    QDeadlineTimer deadline(1500);
    while (!deadline.hasExpired()) {
        if (m_x.isViewable(window) != viewable)
            return false;
        QTest::qWait(10);
    }
    return m_x.isViewable(window) == viewable;
}

// Starts openbox and waits until it manages the screen; false when it cannot.
bool TestEndToEnd::startWindowManager()
{
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        return false;
    QProcess &wm = launch(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    const QByteArray managerSelection = "WM_S" + QByteArray::number(m_x.screenNumber());
    QDeadlineTimer deadline(Patience);
    while (m_x.selectionOwner(managerSelection) == XCB_NONE) {
        if (deadline.hasExpired() || wm.state() == QProcess::NotRunning)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// The main window of a running Vellicor, wherever the window manager put it.
xcb_window_t TestEndToEnd::mainWindowOf(const QProcess &process)
{
    for (xcb_window_t w : m_x.windowsOf(process.processId())) {
        if (m_x.title(w).contains(u"VELLICOR"))
            return w;
    }
    return XCB_NONE;
}

// Under a window manager, the main window that start-up sent to the tray
// comes back at the first request (a click on the icon, or a second start),
// and stays.
void TestEndToEnd::restoredAtOnceUnderAWindowManager_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("a second start") << QStringList();
    QTest::newRow("a second start with --show") << QStringList{QStringLiteral("--show")};
}

void TestEndToEnd::restoredAtOnceUnderAWindowManager()
{
    QFETCH(QStringList, arguments);
    if (!startWindowManager())
        QSKIP("openbox is not installed or cannot run here");
    QProcess *tray = startTray();
    if (!tray)
        QSKIP("trayer cannot run here");
    writeSettings("0");
    QProcess &vellicor = startVellicor();
    QVERIFY2(QTest::qWaitFor([&] { return m_x.embeds(tray->processId(), vellicor.processId()); },
                             StartPatience),
             "no icon in the tray");
    xcb_window_t main = XCB_NONE;
    QVERIFY2(QTest::qWaitFor([&] { return (main = mainWindowOf(vellicor)) != XCB_NONE; }, Patience),
             "no main window");
    // A later start goes straight to the tray: its window never shows.
    QVERIFY2(stays(main, false), "the main window came on screen at a later start");

    QProcess &second = launch(QStringLiteral(VELLICOR_BINARY), arguments);
    QVERIFY(second.waitForFinished(Patience));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(QTest::qWaitFor([&] { return m_x.isViewable(main); }, Patience),
             "the main window did not come back");
    // Not taken back to the tray a moment later.
    QVERIFY2(stays(main, true), "the main window left the screen again");
    const QString stopped = stop(vellicor);
    QVERIFY2(stopped.isEmpty(), qPrintable(stopped));
}

namespace {

// The last-image values in dbus-monitor's account of xfconf's
// PropertyChanged signals, in order, each change once however many monitors
// and workspaces took it. A signal reads:
//   signal ... member=PropertyChanged
//      string "xfce4-desktop"
//      string "/backdrop/screen0/monitorscreen/workspace0/last-image"
//      variant       string "/tmp/x/My Pictures/a.JPG"
QStringList lastImagesIn(const QByteArray &monitorOutput)
{
    const auto quoted = [](const QByteArray &line) {
        const qsizetype first = line.indexOf('"'), last = line.lastIndexOf('"');
        return first < last ? QString::fromUtf8(line.mid(first + 1, last - first - 1)) : QString();
    };
    QList<QByteArray> lines = monitorOutput.split('\n');
    lines.removeLast(); // not yet complete
    QStringList values;
    for (qsizetype i = 0; i + 3 < lines.size(); ++i) {
        if (!lines[i].contains("member=PropertyChanged") ||
            !quoted(lines[i + 2]).endsWith(u"/last-image"))
            continue;
        const QString value = quoted(lines[i + 3]);
        if (values.isEmpty() || values.constLast() != value)
            values.append(value);
    }
    return values;
}

} // namespace

// "vellicor --next" passes over the pictures of the exclude list, as the
// timed change does, and the caption names the picture set at once.
void TestEndToEnd::nextPassesOverExcludedPictures()
{
    writeSettings("0");
    vellicor::test::writeFile(dataFile(QStringLiteral("WallPaperTimer.txt")),
                              "30\r\n" + folder().toUtf8() + "\r\n30\r\n1\r\n"); // 30 minutes
    vellicor::test::writeFile(dataFile(QStringLiteral("Exclude.txt")),
                              pictures[1].name.toUtf8() + "\r\n");
    Recording recording(m_x, dataFile(QStringLiteral("WallPaperIndex.txt")));
    QProcess &vellicor = startVellicor();
    recording.follow(vellicor);
    QVERIFY(recording.until([&] { return recording.wallpapers.size() >= 1; }, StartPatience));

    for (int i = 0; i < 2; ++i) {
        QProcess &next = launch(QStringLiteral(VELLICOR_BINARY), {QStringLiteral("--next")});
        QVERIFY(next.waitForFinished(Patience));
        QCOMPARE(next.exitCode(), 0);
        QVERIFY(recording.until([&] { return recording.wallpapers.size() >= i + 2; }));
        const QString shown = recording.wallpapers.constLast();
        QVERIFY(recording.until([&] {
            return !recording.captions.isEmpty() && recording.captions.constLast() == caption(30, shown);
        }));
    }
    const QString sep = QStringLiteral(" | ");
    QCOMPARE(recording.wallpapers.join(sep),
             QStringList({pictures[0].name, pictures[2].name, pictures[0].name}).join(sep));
    const QString stopped = stop(vellicor);
    QVERIFY2(stopped.isEmpty(), qPrintable(stopped));
}

// A picture moved out of the folder for a while is passed over while it is
// away, and shown again at its turn once it is back.
void TestEndToEnd::pictureMovedAwayAndBackIsShownAgain()
{
    writeSettings("0"); // a picture every 2 seconds
    Recording recording(m_x, dataFile(QStringLiteral("WallPaperIndex.txt")));
    QProcess &vellicor = startVellicor();
    recording.follow(vellicor);
    QVERIFY(recording.until([&] { return recording.wallpapers.size() >= 1; }, StartPatience));
    QCOMPARE(recording.wallpapers.constFirst(), pictures[0].name);

    const QString b = folder() + u'/' + pictures[1].name;
    const QString away = m_root->filePath(QStringLiteral("away.bmp"));
    QVERIFY(QFile::rename(b, away));
    QVERIFY(recording.until([&] { return recording.wallpapers.size() >= 2; }));
    QVERIFY(QFile::rename(away, b));
    QVERIFY(recording.until([&] { return recording.wallpapers.size() >= 4; }));
    const QString sep = QStringLiteral(" | ");
    QCOMPARE(recording.wallpapers.mid(0, 4).join(sep),
             QStringList({pictures[0].name, pictures[2].name, pictures[0].name, pictures[1].name})
                 .join(sep));
    const QString stopped = stop(vellicor);
    QVERIFY2(stopped.isEmpty(), qPrintable(stopped));
}

// Random order goes on with its pass after a restart: three starts in a
// row show the three pictures, each once, in the order of the pass that the
// data folder keeps.
void TestEndToEnd::randomPassGoesOnAfterARestart()
{
    writeSettings("0");
    vellicor::test::writeFile(dataFile(QStringLiteral("WallPaperTimer.txt")),
                              "30\r\n" + folder().toUtf8() + "\r\n30\r\n1\r\n"); // 30 minutes
    vellicor::test::writeFile(dataFile(QStringLiteral("order.txt")), "0\r\n");
    QStringList shown;
    QStringList order;
    for (int run = 1; run <= 3; ++run) {
        Recording recording(m_x, dataFile(QStringLiteral("WallPaperIndex.txt")));
        QProcess &vellicor = startVellicor();
        recording.follow(vellicor);
        QVERIFY(recording.until([&] { return !recording.wallpapers.isEmpty(); }, StartPatience));
        const QString stopped = stop(vellicor);
        QVERIFY2(stopped.isEmpty(), qPrintable(stopped));
        shown += recording.wallpapers;
        // The fingerprint, the turns taken, the three names, and the end.
        const QStringList lines =
            QString::fromUtf8(vellicor::test::readFile(dataFile(QStringLiteral("RandomPass.txt"))))
                .split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[1], QString::number(run));
        if (run == 1)
            order = lines.mid(2, 3);
        QCOMPARE(lines.mid(2, 3), order);
    }
    QCOMPARE(shown, order);
}

// Under XFCE the wallpaper is xfdesktop's last-image setting: on the real
// xfconfd of a private session bus, it follows the rotation picture by
// picture, and the root window is left alone.
// A key bound to "vellicor --next" changes the running program's wallpaper
// at once, long before its own delay is up.
void TestEndToEnd::nextFromTheCommandLine()
{
    writeSettings("0");
    vellicor::test::writeFile(dataFile(QStringLiteral("WallPaperTimer.txt")),
                              "30\r\n" + folder().toUtf8() + "\r\n30\r\n1\r\n"); // 30 minutes
    Recording recording(m_x, dataFile(QStringLiteral("WallPaperIndex.txt")));
    QProcess &vellicor = startVellicor();
    recording.follow(vellicor);
    QVERIFY(recording.until([&] { return recording.wallpapers.size() >= 1; }));

    for (int i = 0; i < 2; ++i) {
        QProcess &next = launch(QStringLiteral(VELLICOR_BINARY), {QStringLiteral("--next")});
        QVERIFY(next.waitForFinished(Patience));
        QCOMPARE(next.exitCode(), 0);
        QVERIFY(recording.until([&] { return recording.wallpapers.size() >= i + 2; }));
    }
    const QString sep = QStringLiteral(" | ");
    QCOMPARE(recording.wallpapers.join(sep),
             QStringList({pictures[0].name, pictures[1].name, pictures[2].name}).join(sep));
    const QString stopped = stop(vellicor);
    QVERIFY2(stopped.isEmpty(), qPrintable(stopped));
}

// Stored on, with two monitors: the start and each --next set a picture per
// monitor, the next two of the list, left then right.
void TestEndToEnd::pictureOnEachMonitor()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xrandr")).isEmpty())
        QSKIP("needs xrandr (package x11-xserver-utils) to define monitors");
    QProcess query;
    query.start(QStringLiteral("xrandr"), {QStringLiteral("--query")});
    QVERIFY(query.waitForFinished(Patience));
    QString output;
    for (const QByteArray &line : query.readAllStandardOutput().split('\n')) {
        if (line.contains(" connected"))
            output = QString::fromUtf8(line.left(line.indexOf(' ')));
    }
    QVERIFY(!output.isEmpty());
    const QSize screen = m_x.size(m_x.root());
    const int half = screen.width() / 2;
    const auto xrandr = [](const QStringList &arguments) {
        return QProcess::execute(QStringLiteral("xrandr"), arguments) == 0;
    };
    const QStringList names{QStringLiteral("vellicor-e2e-right"),
                            QStringLiteral("vellicor-e2e-left")};
    const auto removeMonitors = qScopeGuard([&] {
        for (const QString &name : names)
            xrandr({QStringLiteral("--delmonitor"), name});
    });
    // The right one is defined first: the order is the monitors' places.
    if (!xrandr(
            {QStringLiteral("--setmonitor"), names[0],
             QStringLiteral("%1/100x%2/100+%1+0").arg(screen.width() - half).arg(screen.height()),
             output}) ||
        !xrandr({QStringLiteral("--setmonitor"), names[1],
                 QStringLiteral("%1/100x%2/100+0+0").arg(half).arg(screen.height()),
                 QStringLiteral("none")}))
        QSKIP("the X server does not take monitors from xrandr --setmonitor (RandR 1.5)");

    writeSettings("0");
    vellicor::test::writeFile(dataFile(QStringLiteral("WallPaperTimer.txt")),
                              "30\r\n" + folder().toUtf8() + "\r\n30\r\n1\r\n"); // 30 minutes
    vellicor::test::writeFile(dataFile(QStringLiteral("monitors.txt")), "1\r\n");
    const auto shows = [&](const Picture &left, const Picture &right) {
        const xcb_pixmap_t pixmap = m_x.rootPixmap();
        const auto l = m_x.pixel(pixmap, {half / 2, screen.height() / 2});
        const auto r = m_x.pixel(pixmap, {half + half / 2, screen.height() / 2});
        return l && r && pictureShowing(*l) == left.name && pictureShowing(*r) == right.name;
    };
    QProcess &vellicor = startVellicor();
    QTRY_VERIFY_WITH_TIMEOUT(shows(pictures[0], pictures[1]), StartPatience);
    QProcess &next = launch(QStringLiteral(VELLICOR_BINARY), {QStringLiteral("--next")});
    QVERIFY(next.waitForFinished(Patience));
    QCOMPARE(next.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(shows(pictures[2], pictures[0]), Patience);
    // The position is stored once the pictures are handed to the drawing
    // thread, which may show them first.
    QTRY_COMPARE_WITH_TIMEOUT(
        vellicor::test::readFile(dataFile(QStringLiteral("WallPaperIndex.txt"))),
        QByteArray(" 1 \r\n"), Patience);
    const QString stopped = stop(vellicor);
    QVERIFY2(stopped.isEmpty(), qPrintable(stopped));
}

void TestEndToEnd::xfceLastImageFollowsRotation()
{
    if (const QString missing = vellicor::test::BusDaemon::missing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    if (!QFileInfo::exists(QStringLiteral("/usr/share/dbus-1/services/org.xfce.Xfconf.service")))
        QSKIP("xfconfd is not installed (package xfconf)");
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-monitor")).isEmpty())
        QSKIP("dbus-monitor is not installed (package dbus)");

    // The bus, and xfconfd that it starts, get the test's home and folders.
    vellicor::test::BusDaemon bus;
    bus.endAtStop(QStringLiteral("org.xfce.Xfconf"));
    QVERIFY2(bus.start(m_env), qPrintable(bus.error()));
    m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    m_env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("XFCE"));

    QProcess &monitor = launch(
        QStringLiteral("dbus-monitor"),
        {QStringLiteral("--address"), bus.address(),
         QStringLiteral("type='signal',interface='org.xfce.Xfconf',member='PropertyChanged'")});
    QByteArray told;
    const auto lastImages = [&] {
        told += monitor.readAll();
        return lastImagesIn(told);
    };
    // Listening once it tells of its own name on the bus.
    QTRY_VERIFY_WITH_TIMEOUT((told += monitor.readAll()).contains("NameAcquired"), Patience);

    // A picture a second.
    writeSettings("0");
    vellicor::test::writeFile(dataFile(QStringLiteral("WallPaperTimer.txt")),
                              "1\r\n" + folder().toUtf8() + "\r\n2\r\n2\r\n");
    const xcb_pixmap_t rootPixmap = m_x.rootPixmap();
    QProcess &vellicor = startVellicor();
    // Every picture of the rotation reaches xfconf. Without a running
    // xfdesktop the first one waits a while for it to start, and a change
    // due meanwhile gives way to the next one, so not each in turn.
    const auto allWritten = [&] {
        const QStringList written = lastImages();
        return std::all_of(std::begin(pictures), std::end(pictures), [&](const Picture &p) {
            return written.contains(folder() + u'/' + p.name);
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(allWritten(), StartPatience);
    QCOMPARE(lastImages().first(), folder() + u'/' + pictures[0].name);
    // xfdesktop draws the wallpaper; the root window is none of our business.
    QCOMPARE(m_x.rootPixmap(), rootPixmap);
    const QString stopped = stop(vellicor);
    QVERIFY2(stopped.isEmpty(), qPrintable(stopped));
}
