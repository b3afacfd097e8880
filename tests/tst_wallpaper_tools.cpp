// The Sway and Hyprland backends against stand-ins for swaybg and hyprctl:
// neither of the real ones can run without its compositor. The stand-ins,
// first in PATH, write down each argument exactly (NUL-separated) and behave
// like the tool as far as the backend can tell. (LXQt's is tested against
// the real desktop in tst_wallpaper_lxqt.)

#include "desktops/hyprlandwallpaper.h"
#include "desktops/uprightcopy.h"
#include "desktops/wlrootswallpaper.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <memory>
#include <unistd.h>

using namespace vellicor::platform;
using vellicor::test::readFile;
using vellicor::test::writeFile;

// Registering PictureStyle as a metatype is what lets hyprpaperStyles_data use it as a QTest
// column and lets QFETCH read it back.
Q_DECLARE_METATYPE(vellicor::platform::PictureStyle)

namespace {

// Each run appends "<argument count> <pid> <arguments...>"; a swaybg that is
// ended appends "term <pid>".
const char recordLine[] = "printf '%s\\0' \"$#\" \"$$\" \"$@\" >> \"$STANDIN_RECORD\"\n";

// STANDIN_MODE: "stopped" (hyprpaper is not running), "refuses" (it answers
// an error), "deaf" (it says ok and keeps the old picture), "wire" and
// "wire-broken" (hyprpaper 0.8). STANDIN_STATE holds listactive's lines,
// STANDIN_MONITORS the answer to "monitors -j".
const char hyprctlScript[] = R"sh(
[ "$1" = monitors ] && { cat "$STANDIN_MONITORS"; exit 0; }
[ "$1" = hyprpaper ] || { echo "unknown request"; exit 0; }
case "$STANDIN_MODE" in
stopped) echo "Couldn't connect to /run/user/1000/hypr/x/.hyprpaper.sock. (3)"; exit 3 ;;
wire|wire-broken)
    [ "$2" = wallpaper ] || { echo "error: Unknown hyprpaper request"; exit 1; }
    [ "$STANDIN_MODE" = wire ] && exit 0
    echo "error: failed to set wallpaper: Invalid path"; exit 1 ;;
esac
case "$2" in
preload|unload) echo ok ;;
wallpaper)
    if [ "$STANDIN_MODE" = refuses ]; then echo "wallpaper failed (not preloaded)"; exit 0; fi
    if [ "$STANDIN_MODE" != deaf ]; then
        MON="${3%%,*}" PIC="${3#*,}" awk '
            { i = index($0, " = "); m = substr($0, 1, i - 1)
              if (m == ENVIRON["MON"]) { print m " = " ENVIRON["PIC"]; found = 1 } else print }
            END { if (!found) print ENVIRON["MON"] " = " ENVIRON["PIC"] }' \
            "$STANDIN_STATE" > "$STANDIN_STATE.new" && mv "$STANDIN_STATE.new" "$STANDIN_STATE"
    fi
    echo ok ;;
listactive)
    if [ -s "$STANDIN_STATE" ]; then cat "$STANDIN_STATE"; else echo "no wallpapers active"; fi ;;
*) echo "invalid command" ;;
esac
)sh";

// STANDIN_MODE "dies": cannot load the picture. Otherwise it draws until
// SIGTERM.
const char swaybgScript[] = R"sh(
if [ "$STANDIN_MODE" = dies ]; then echo "swaybg: could not load the picture" >&2; exit 1; fi
cat -- "$4" > /dev/null
trap 'kill "$child" 2>/dev/null; printf "%s\0" term "$$" >> "$STANDIN_RECORD"; exit 0' TERM
sleep 100000 &
child=$!
wait "$child"
)sh";

// One entry of the record the scripts write. It is either a run of swaybg or hyprctl, with its
// arguments, or the end of a swaybg that caught SIGTERM. events() builds these in the order they
// were written.
struct Event {
    bool ended = false; // "term": a swaybg was ended
    // The script's own shell pid ("$$"). For an ended entry it is the pid of the swaybg that wrote
    // "term".
    qint64 pid = 0;
    // Left empty for an ended entry.
    QStringList arguments;
};

// The two things read from /proc/<pid>/stat: the state letter, and the start time in clock ticks
// since boot. Together with the pid, the start time tells one process apart from a later one that
// got the same number.
struct ProcessInfo {
    char state = '?';
    QByteArray startTime;
};

// Returns nothing when the stat file cannot be read or holds no ')'. Example: "4711 (swaybg) S 1
// ..." gives state 'S' and field 22 as startTime.
std::optional<ProcessInfo> processInfo(qint64 pid)
{
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The command name sits in parentheses and may itself hold blanks or ')'. Only the last ')'
    // reliably ends it, so the fields are counted from there.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // Skips ") ", so fields[0] is the state (field 3 of stat) and fields[19] is field 22,
    // starttime.
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    const QByteArray state = fields.value(0);
    // QList::value returns an empty QByteArray past the end, so a short line gives state '?' and
    // an empty start time rather than a crash.
    return ProcessInfo{state.isEmpty() ? '?' : state[0], fields.value(19)};
}

// A zombie does not count: nothing here may reap the orphans.
bool running(qint64 pid)
{
    const auto info = processInfo(pid);
    // A pid with no stat file also counts as not running. 'X' (dead) is excluded alongside 'Z'.
    return info && info->state != 'Z' && info->state != 'X';
}

// The names a user's pictures may have that a shell or a tool would read
// otherwise.
struct Name {
    // Used as the QTest row name.
    const char *tag;
    QString name;
};

// Each name holds something a shell or a tool would parse: blanks, quotes, $( ) and backticks
// (which would create a file named "pwned" if ever run), a leading dash read as an option, a
// newline, a comma (which hyprctl's "monitor,path" splits on), a semicolon and an equals sign,
// backslashes, non-ASCII text and a leading '#'. Both swaybg and hyprpaper tests draw their rows
// from this list.
QList<Name> hostileNames()
{
    return {
        {"plain", QStringLiteral("plain.jpg")},
        {"blanks", QStringLiteral("with  blanks .jpg")},
        {"quotes", QStringLiteral("quotes \"double\" 'single'.jpg")},
        {"command substitution", QStringLiteral("$(touch pwned).jpg")},
        {"backticks", QStringLiteral("`touch pwned`.jpg")},
        {"leading dash", QStringLiteral("-dash.jpg")},
        {"newline", QStringLiteral("new\nline.jpg")},
        {"comma", QStringLiteral("comma,name.jpg")},
        {"semicolon and equals", QStringLiteral("semi;colon=equals.jpg")},
        {"backslash", QStringLiteral("back\\slash\\n.jpg")},
        {"non-ASCII", QStringLiteral("Über 🌄 sky.jpg")},
        {"hash", QStringLiteral("#hash.jpg")},
    };
}

} // namespace

// Every slot starts from init's empty record and default hyprpaper state. cleanup ends any swaybg
// still drawing and fails the test if the marker file appeared.
class TestWallpaperTools : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void canWork_data();
    void canWork();
    void missingTool_data();
    void missingTool();

    void swaybgArguments_data();
    void swaybgArguments();
    void swaybgHandsOver();
    void swaybgEndsOnlyItsOwnLeftover_data();
    void swaybgEndsOnlyItsOwnLeftover();
    void swaybgThatEndsAtOnce();

    void hyprpaperArguments_data();
    void hyprpaperArguments();
    void hyprpaperMonitorsAndUnload();
    void hyprpaperPictureOnEachMonitor();
    void hyprpaperOutcomes_data();
    void hyprpaperOutcomes();
    void hyprpaperStyles_data();
    void hyprpaperStyles();

private:
    // The picture's absolute path, made as a file; a relative name is made
    // in the working folder.
    QString picture(const QString &name, bool relative = false);
    // Parses the whole record file anew on each call, so it reflects everything written so far.
    QList<Event> events() const;
    // The runs only, in order. Ended entries are dropped so that comparisons do not depend on when
    // a swaybg gets round to ending.
    QList<QStringList> calls() const;
    bool pwned() const;
    // Runs one picture through a setter; the texts its handlers got.
    struct Outcome {
        bool succeeded = false;
        QString status = QStringLiteral("(none)");
        QString refused; // why, when refused
    };
    // The handlers capture the returned Outcome by reference and are cleared before returning, so
    // no handler outlives it.
    Outcome set(ThreadedWallpaperSetter &setter, const QString &path);
    void endSwaybgs();

    // Made in initTestCase and held for the whole run.
    std::unique_ptr<vellicor::test::TempHome> m_home;
    // Root of bin, work, pictures, runtime, the record and the hyprpaper state file; removed with
    // the test object.
    QTemporaryDir m_root;
    QString m_bin, m_work, m_pictures, m_record, m_state, m_runtime;
    // PATH with the scripts' folder first. Tests that hide the tools put this back.
    QByteArray m_path;
    // It carries over between test functions and rows, because the unload a test expects depends
    // on what an earlier test left shown.
    QString m_hyprpaperShows; // what the backend told hyprpaper last, for its unload
};

// Lays out the folders, writes the two scripts and points the environment at them once for all
// tests.
void TestWallpaperTools::initTestCase()
{
    QVERIFY(m_root.isValid());
    m_home = std::make_unique<vellicor::test::TempHome>();
    const QString root = m_root.path();
    m_bin = root + QStringLiteral("/bin");
    m_work = root + QStringLiteral("/work");
    m_pictures = root + QStringLiteral("/pictures");
    m_runtime = root + QStringLiteral("/runtime");
    m_record = root + QStringLiteral("/record");
    m_state = root + QStringLiteral("/hyprpaper-active");
    for (const QString &folder : {m_bin, m_work, m_pictures, m_runtime})
        QVERIFY(QDir().mkpath(folder));
    // rwx for the owner only, used both for the runtime folder and to make the scripts executable.
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // XDG_RUNTIME_DIR must be owned by the user with mode 0700 under the XDG base directory rules.
    // The swaybg pid file is written there.
    QVERIFY(QFile::setPermissions(m_runtime, ownerOnly));

    // Every script records its arguments before running its own body, so even a run that exits at
    // once leaves a record.
    const QByteArray header = QByteArray("#!/bin/sh\n") + recordLine;
    const auto script = [&](const QString &name, const char *body) {
        writeFile(m_bin + u'/' + name, header + body);
        QFile::setPermissions(m_bin + u'/' + name, ownerOnly);
    };
    script(QStringLiteral("hyprctl"), hyprctlScript);
    script(QStringLiteral("swaybg"), swaybgScript);

    // The scripts' folder comes first, so they are found before any installed swaybg or hyprctl.
    m_path = m_bin.toLocal8Bit() + ':' + qgetenv("PATH");
    qputenv("PATH", m_path);
    // The folder where vellicor-swaybg.pid is expected by the swaybg tests.
    qputenv("XDG_RUNTIME_DIR", m_runtime.toLocal8Bit());
    qputenv("STANDIN_RECORD", m_record.toLocal8Bit());
    qputenv("STANDIN_STATE", m_state.toLocal8Bit());
    qputenv("STANDIN_MONITORS", (root + QStringLiteral("/hyprland-monitors")).toLocal8Bit());
    // WlrootsWallpaperSetter::canWork needs this variable, as canWork_data's rows show.
    qputenv("WAYLAND_DISPLAY", "wayland-test");
    qunsetenv("SWAYSOCK"); // a Sway around the test run is never told anything
    // HyprlandWallpaperSetter::canWork needs this variable set.
    qputenv("HYPRLAND_INSTANCE_SIGNATURE", "test_1_2");
    // Anything a shell ran would land here.
    QVERIFY(QDir::setCurrent(m_work));
}

// Resets the shared record and hyprpaper state, so calls() and readFile(m_state) see only this
// test's runs.
void TestWallpaperTools::init()
{
    writeFile(m_record, {});
    // An empty monitor name before " = " is hyprpaper's default for every monitor; the hyprctl
    // script's awk splits each line at " = ". Each test thus starts with /old/picture.jpg shown
    // everywhere.
    writeFile(m_state, " = /old/picture.jpg\n");
    // An empty mode makes both scripts behave normally.
    qputenv("STANDIN_MODE", "");
}

void TestWallpaperTools::cleanup()
{
    // Must run before the next init empties the record. Otherwise a late "term" from this test
    // would land in the next test's record.
    endSwaybgs();
    QVERIFY2(!pwned(), "a name was run as a command");
}

// The file must exist and hold something, because the swaybg script reads it with cat before it
// starts drawing.
QString TestWallpaperTools::picture(const QString &name, bool relative)
{
    // A relative picture goes in m_work, the current folder, so passing just the name resolves to
    // this path.
    const QString path = (relative ? m_work : m_pictures) + u'/' + name;
    writeFile(path, "picture");
    return path;
}

QList<Event> TestWallpaperTools::events() const
{
    // Every token ends in NUL, so the split leaves an empty last token. Example: "2\0 4711\0
    // hyprpaper\0 listactive\0" gives five tokens. That is count 2, pid 4711, two arguments; i
    // then reaches 4 and the loop ends.
    const QList<QByteArray> tokens = readFile(m_record).split('\0');
    QList<Event> result;
    // Requiring two tokens left stops at the trailing empty token and at a half-written last
    // entry.
    for (qsizetype i = 0; i + 1 < tokens.size();) {
        Event e;
        if (tokens[i] == "term") {
            e.ended = true;
            e.pid = tokens[i + 1].toLongLong();
            i += 2;
        } else {
            const int count = tokens[i].toInt();
            e.pid = tokens[i + 1].toLongLong();
            for (int a = 0; a < count; ++a)
                e.arguments.append(QString::fromUtf8(tokens.value(i + 2 + a)));
            i += 2 + count;
        }
        result.append(e);
    }
    return result;
}

QList<QStringList> TestWallpaperTools::calls() const
{
    QList<QStringList> result;
    for (const Event &e : events()) {
        if (!e.ended)
            result.append(e.arguments);
    }
    return result;
}

bool TestWallpaperTools::pwned() const
{
    // The marker file could only appear through a name's "touch pwned" being run. It is looked for
    // in the working folder and in the scripts' and pictures' folders.
    return QFile::exists(m_work + QStringLiteral("/pwned")) ||
           QFile::exists(m_bin + QStringLiteral("/pwned")) ||
           QFile::exists(m_pictures + QStringLiteral("/pwned"));
}

TestWallpaperTools::Outcome TestWallpaperTools::set(ThreadedWallpaperSetter &setter,
                                                    const QString &path)
{
    Outcome outcome;
    // status keeps "(none)" when the handler is never called. Tests compare against that to prove
    // that a refusal told no status.
    setter.setStatusHandler([&](const QString &problem) { outcome.status = problem; });
    setter.setRefusalHandler([&](const QString &, const QString &why) { outcome.refused = why; });
    setter.setWallpaper(path);
    // On a timeout only a warning is printed; the outcome is still read and checked by the caller.
    if (!setter.waitForIdle(std::chrono::seconds(60)))
        qWarning("the setter did not finish");
    setter.setStatusHandler({});
    setter.setRefusalHandler({});
    outcome.succeeded = setter.lastSucceeded();
    return outcome;
}

// Ends every swaybg stand-in still drawing, and waits until each has written
// down its end, so that no late line reaches the next test's record.
void TestWallpaperTools::endSwaybgs()
{
    // Every pid in the record is checked, runs and ends alike, so a swaybg from any earlier set is
    // found.
    for (const Event &e : events()) {
        // A recorded pid may belong to a hyprctl run that has long ended, or may have been reused.
        // Only a process whose comm is "swaybg" (the script's file name) is signalled.
        const bool swaybg =
            readFile(QStringLiteral("/proc/%1/comm").arg(e.pid)).trimmed() == "swaybg";
        if (!e.ended && swaybg && running(e.pid)) {
            ::kill(static_cast<pid_t>(e.pid), SIGTERM);
            // The swaybg script's TERM trap writes "term <pid>" before exiting, so this wait also
            // waits for that line to be written.
            QTRY_VERIFY_WITH_TIMEOUT(!running(e.pid), 20000);
        }
    }
}

void TestWallpaperTools::canWork_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("toolInPath");
    // The variable is kept set, or unset for the row when prefixed with '-'.
    QTest::addColumn<QByteArray>("session"); // the session variable the backend needs
    QTest::addColumn<bool>("expected");

    QTest::newRow("sway") << "wlroots" << true << QByteArray("WAYLAND_DISPLAY") << true;
    QTest::newRow("sway, no swaybg")
        << "wlroots" << false << QByteArray("WAYLAND_DISPLAY") << false;
    QTest::newRow("sway, no Wayland")
        << "wlroots" << true << QByteArray("-WAYLAND_DISPLAY") << false;
    QTest::newRow("hyprland") << "hyprland" << true << QByteArray("HYPRLAND_INSTANCE_SIGNATURE")
                              << true;
    QTest::newRow("hyprland, no hyprctl")
        << "hyprland" << false << QByteArray("HYPRLAND_INSTANCE_SIGNATURE") << false;
    QTest::newRow("hyprland, not running")
        << "hyprland" << true << QByteArray("-HYPRLAND_INSTANCE_SIGNATURE") << false;
}

void TestWallpaperTools::canWork()
{
    QFETCH(QString, backend);
    QFETCH(bool, toolInPath);
    QFETCH(QByteArray, session);
    QFETCH(bool, expected);

    // "-WAYLAND_DISPLAY" becomes variable "WAYLAND_DISPLAY" with unset true; its value is saved to
    // be put back.
    const bool unset = session.startsWith('-');
    const QByteArray variable = unset ? session.mid(1) : session;
    const QByteArray saved = variable.isEmpty() ? QByteArray() : qgetenv(variable.constData());
    if (unset)
        qunsetenv(variable.constData());
    // A folder that does not exist hides the scripts and any installed tool alike.
    if (!toolInPath)
        qputenv("PATH", "/nonexistent");

    bool works = false;
    if (backend == u"wlroots")
        works = WlrootsWallpaperSetter::canWork();
    else
        works = HyprlandWallpaperSetter::canWork();

    // Restored before QCOMPARE, since a failing compare returns at once and would otherwise leave
    // PATH and the session variable changed for later tests.
    qputenv("PATH", m_path);
    if (unset)
        qputenv(variable.constData(), saved);
    QCOMPARE(works, expected);
}

void TestWallpaperTools::missingTool_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("advice");
    QTest::newRow("sway") << "wlroots" << "swaybg is not installed. Install the swaybg package.";
    QTest::newRow("hyprland") << "hyprland" << "Install the hyprland package.";
}

void TestWallpaperTools::missingTool()
{
    QFETCH(QString, backend);
    QFETCH(QString, advice);
    std::unique_ptr<ThreadedWallpaperSetter> setter;
    if (backend == u"wlroots")
        setter = std::make_unique<WlrootsWallpaperSetter>();
    else
        setter = std::make_unique<HyprlandWallpaperSetter>();

    // Only this set runs without the tools; PATH is back before any check can return early.
    qputenv("PATH", "/nonexistent");
    const Outcome outcome = set(*setter, picture(QStringLiteral("a.jpg")));
    qputenv("PATH", m_path);
    QVERIFY(!outcome.succeeded);
    // Only containment is checked, so the words around the advice may change.
    QVERIFY2(outcome.status.contains(advice), qPrintable(outcome.status));
}

void TestWallpaperTools::swaybgArguments_data()
{
    QTest::addColumn<QString>("name");
    for (const Name &n : hostileNames())
        QTest::newRow(n.tag) << n.name;
}

void TestWallpaperTools::swaybgArguments()
{
    QFETCH(QString, name);
    // The setter gets the bare name (relative to m_work). swaybg must receive the absolute path.
    const QString path = picture(name, true);
    WlrootsWallpaperSetter setter;
    // The style as swaybg's mode, the colour beside it as "-c".
    setter.setLook({PictureStyle::Fit, qRgb(0x12, 0xab, 0x56)});
    const Outcome outcome = set(setter, name);

    QVERIFY2(outcome.succeeded, qPrintable(outcome.status));
    // Exactly one run with exactly eight arguments: the name, even with a leading dash or a
    // newline, stays one whole argument after "-i". "*" is every output, and 0x12,0xab,0x56
    // becomes "#12ab56".
    QCOMPARE(calls(),
             (QList<QStringList>{{"-o", "*", "-i", path, "-m", "fit", "-c", "#12ab56"}}));
}

void TestWallpaperTools::swaybgHandsOver()
{
    // Declared outside the block so it can be checked after the setter is destroyed.
    qint64 second = 0;
    {
        WlrootsWallpaperSetter setter;
        QVERIFY(set(setter, picture(QStringLiteral("first.jpg"))).succeeded);
        QVERIFY(set(setter, picture(QStringLiteral("second.jpg"))).succeeded);

        // The first ends only after the second is up.
        QTRY_COMPARE_WITH_TIMEOUT(events().size(), 3, 20000);
        // e[0] and e[1] are the two swaybg runs; e[2] is the first one's end.
        const QList<Event> e = events();
        QVERIFY(!e[0].ended && !e[1].ended);
        QVERIFY(e[2].ended);
        QCOMPARE(e[2].pid, e[0].pid);
        QTRY_VERIFY_WITH_TIMEOUT(!running(e[0].pid), 20000);
        second = e[1].pid;
        // The file holds "<pid> <start time>\n" for the swaybg now drawing. A later run can tell
        // from the start time whether that number still belongs to it.
        QCOMPARE(readFile(m_runtime + QStringLiteral("/vellicor-swaybg.pid")),
                 QByteArray::number(second) + ' ' + processInfo(second)->startTime + '\n');
    }
    // The wallpaper outlives the setter, and in a session of its own, the
    // program and its terminal.
    QVERIFY(running(second));
    // Compares the session ids of the second swaybg and of this test.
    QVERIFY(getsid(static_cast<pid_t>(second)) != getsid(0));
}

void TestWallpaperTools::swaybgEndsOnlyItsOwnLeftover_data()
{
    QTest::addColumn<QString>("program");
    // When false, the file's start time gets an extra '0' (e.g. "12345" becomes "123450"), so it
    // names the pid but not this process.
    QTest::addColumn<bool>("sameStart"); // the noted start time is the process's
    QTest::addColumn<bool>("ended");

    QTest::newRow("the swaybg an earlier run left") << "swaybg" << true << true;
    QTest::newRow("another process") << "sleep" << true << false;
    QTest::newRow("a swaybg that took the number") << "swaybg" << false << false;
}

void TestWallpaperTools::swaybgEndsOnlyItsOwnLeftover()
{
    QFETCH(QString, program);
    QFETCH(bool, sameStart);
    QFETCH(bool, ended);

    QProcess other;
    // sleep takes "1000" as seconds. The swaybg script records this run as the first entry and
    // then waits for SIGTERM like any swaybg.
    other.start(program, {QStringLiteral("1000")});
    QVERIFY(other.waitForStarted());
    const qint64 pid = other.processId();
    // The swaybg stand-in has started.
    QTRY_VERIFY_WITH_TIMEOUT(program == u"sleep" || events().size() == 1, 20000);
    const QByteArray start = processInfo(pid)->startTime;
    // The pid file is made to look as if an earlier run of the setter had left this process
    // drawing.
    writeFile(m_runtime + QStringLiteral("/vellicor-swaybg.pid"),
              QByteArray::number(pid) + ' ' + (sameStart ? start : start + '0') + '\n');

    WlrootsWallpaperSetter setter;
    QVERIFY(set(setter, picture(QStringLiteral("new.jpg"))).succeeded);
    // Only a swaybg whose start time matches may be ended by the setter.
    if (ended) {
        QVERIFY(other.waitForFinished(20000));
    } else {
        // Still running half a second after the set proves the setter left it alone. The test then
        // ends it itself.
        QVERIFY(!other.waitForFinished(500));
        other.terminate();
        QVERIFY(other.waitForFinished(20000));
    }
}

void TestWallpaperTools::swaybgThatEndsAtOnce()
{
    WlrootsWallpaperSetter setter;
    QVERIFY(set(setter, picture(QStringLiteral("first.jpg"))).succeeded);
    // value(0) gives a zero pid if nothing was recorded, which running() reports as not running.
    const qint64 first = events().value(0).pid;
    const QByteArray pidFile = readFile(m_runtime + QStringLiteral("/vellicor-swaybg.pid"));

    // With "dies" the swaybg script exits 1 at once, after writing its message to stderr. That
    // message must come back in the status after "swaybg ended at once: ".
    qputenv("STANDIN_MODE", "dies");
    const Outcome outcome = set(setter, picture(QStringLiteral("broken.jpg")));
    QVERIFY(!outcome.succeeded);
    QCOMPARE(outcome.status, QStringLiteral("The wallpaper could not be set on Sway: swaybg ended "
                                            "at once: swaybg: could not load the picture"));
    // The picture before stays on the desktop.
    QVERIFY(running(first));
    // The pid file is unchanged, so it still names the first swaybg, which keeps drawing.
    QCOMPARE(readFile(m_runtime + QStringLiteral("/vellicor-swaybg.pid")), pidFile);
}

void TestWallpaperTools::hyprpaperArguments_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");

    // These three tags of hostileNames are expected refused on classic hyprpaper.
    const QStringList unfit{"newline", "comma", "hash"};
    for (const Name &n : hostileNames())
        QTest::newRow(n.tag) << n.name << unfit.contains(QLatin1String(n.tag));
    QTest::newRow("trailing blank") << "blank .jpg " << true;
    QTest::newRow("hyprctl's batch word") << "--batch/a;dispatch exec touch pwned.jpg" << true;
    QTest::newRow("hyprctl's instances word") << "instances/a.jpg" << true;
}

// An accepted name gives: a listactive probe, preload, wallpaper with an empty monitor (all of
// them), and a probe that reads it back. An unload follows only if an earlier test left a picture
// recorded as shown.
void TestWallpaperTools::hyprpaperArguments()
{
    QFETCH(QString, name);
    QFETCH(bool, refused);
    const QString path = picture(name, true);
    HyprlandWallpaperSetter setter;
    const Outcome outcome = set(setter, name);

    const QStringList probe{"hyprpaper", "listactive"};
    // A refusal must come before any preload or wallpaper call, tell no status, and leave the
    // first probe as the only recorded call.
    if (refused) {
        QVERIFY(!outcome.succeeded);
        QVERIFY(!outcome.refused.isEmpty());
        QCOMPARE(outcome.status, QStringLiteral("(none)"));
        QCOMPARE(calls(), QList<QStringList>{probe});
        return;
    }
    QVERIFY2(outcome.succeeded, qPrintable(outcome.status));
    QList<QStringList> expected{probe,
                                {"hyprpaper", "preload", path},
                                {"hyprpaper", "wallpaper", QStringLiteral(",") + path},
                                probe};
    if (!m_hyprpaperShows.isEmpty())
        expected.append({"hyprpaper", "unload", m_hyprpaperShows});
    m_hyprpaperShows = path;
    QCOMPARE(calls(), expected);
    // The script's awk replaced the default line " = /old/picture.jpg" with the new path, and
    // added no line.
    QCOMPARE(readFile(m_state), " = " + path.toUtf8() + '\n');
}

void TestWallpaperTools::hyprpaperMonitorsAndUnload()
{
    // A monitor with a wallpaper of its own in hyprpaper.conf is told by name.
    writeFile(m_state, " = /old/picture.jpg\nDP-1 = /old/picture.jpg\n");
    // After the first wallpaper call, the read-back still lists DP-1 with the old picture. The
    // setter then tells DP-1 by name and probes again, as traced below.
    const QString first = picture(QStringLiteral("first.jpg"));
    const QString second = picture(QStringLiteral("second.jpg"));
    HyprlandWallpaperSetter setter;
    QVERIFY(set(setter, first).succeeded);
    QVERIFY(set(setter, second).succeeded);

    const QStringList probe{"hyprpaper", "listactive"};
    // Both pictures go through the same two rounds, and each round must end with a clean probe.
    QList<QStringList> expected{probe,
                                {"hyprpaper", "preload", first},
                                {"hyprpaper", "wallpaper", QStringLiteral(",") + first},
                                probe,
                                {"hyprpaper", "wallpaper", QStringLiteral("DP-1,") + first},
                                probe};
    if (!m_hyprpaperShows.isEmpty())
        expected.append({"hyprpaper", "unload", m_hyprpaperShows});
    // The first is unloaded once the second shows everywhere.
    expected += QList<QStringList>{probe,
                                   {"hyprpaper", "preload", second},
                                   {"hyprpaper", "wallpaper", QStringLiteral(",") + second},
                                   probe,
                                   {"hyprpaper", "wallpaper", QStringLiteral("DP-1,") + second},
                                   probe,
                                   {"hyprpaper", "unload", first}};
    // The second picture is what the next hyprpaper test expects to see unloaded.
    m_hyprpaperShows = second;
    QCOMPARE(calls(), expected);
}

// A picture per monitor, monitors left to right: hyprpaper 0.8 is told each;
// the classic one has each preloaded, told and read back, and what it held
// from before unloaded.
void TestWallpaperTools::hyprpaperPictureOnEachMonitor()
{
    // DP-2 is listed first but sits at x 1920. Ordered left to right, DP-1 gets the first picture
    // and DP-2 the second.
    writeFile(m_root.path() + QStringLiteral("/hyprland-monitors"),
              R"([{"name": "DP-2", "x": 1920, "y": 0, "width": 1920, "height": 1080},
                  {"name": "DP-1", "x": 0, "y": 0, "width": 1920, "height": 1080}])");
    const QString left = picture(QStringLiteral("left.jpg"));
    const QString right = picture(QStringLiteral("right.jpg"));
    HyprlandWallpaperSetter setter;
    // Asks for the monitor layout; the expected calls below show this goes through "hyprctl
    // monitors -j".
    const WallpaperSetter::Monitors monitors = setter.monitors();
    QVERIFY2(monitors.perMonitor, qPrintable(monitors.why));
    QCOMPARE(monitors.count, 2);

    const QStringList listMonitors{"monitors", "-j"};
    const QStringList probe{"hyprpaper", "listactive"};
    // Empties the record each time. The status must come back as an empty string (told, and no
    // problem) rather than the untouched "(none)".
    const auto setEach = [&] {
        writeFile(m_record, {});
        QString status = QStringLiteral("(none)");
        setter.setStatusHandler([&](const QString &problem) { status = problem; });
        setter.setWallpapers({left, right});
        QVERIFY(setter.waitForIdle(std::chrono::seconds(60)));
        setter.setStatusHandler({});
        QCOMPARE(status, QString());
        QVERIFY(setter.lastSucceeded());
    };

    // In "wire" mode the listactive probe answers "error: Unknown hyprpaper request". The setter
    // is expected to go on with one wallpaper call per monitor, without preloads or a read-back.
    qputenv("STANDIN_MODE", "wire");
    setEach();
    QCOMPARE(calls(), (QList<QStringList>{listMonitors,
                                          probe,
                                          {"hyprpaper", "wallpaper", "DP-1," + left},
                                          {"hyprpaper", "wallpaper", "DP-2," + right}}));

    // Classic mode: both pictures are preloaded before either is told, then read back once.
    qputenv("STANDIN_MODE", "");
    setEach();
    QList<QStringList> expected{listMonitors,
                                probe,
                                {"hyprpaper", "preload", left},
                                {"hyprpaper", "preload", right},
                                {"hyprpaper", "wallpaper", "DP-1," + left},
                                {"hyprpaper", "wallpaper", "DP-2," + right},
                                probe};
    if (!m_hyprpaperShows.isEmpty())
        expected.append({"hyprpaper", "unload", m_hyprpaperShows});
    QCOMPARE(calls(), expected);
    // Neither DP-1 nor DP-2 was listed, so awk appended both lines. The default line stays the old
    // picture.
    QCOMPARE(readFile(m_state),
             " = /old/picture.jpg\nDP-1 = " + left.toUtf8() + "\nDP-2 = " + right.toUtf8() + '\n');

    // One picture for all again: both monitors are told, both held pictures go.
    writeFile(m_record, {});
    const QString all = picture(QStringLiteral("all.jpg"));
    QVERIFY(set(setter, all).succeeded);
    // Only containment is checked, since the order of these calls is not what this part tests.
    const QList<QStringList> after = calls();
    QVERIFY(after.contains(QStringList{"hyprpaper", "wallpaper", "DP-1," + all}));
    QVERIFY(after.contains(QStringList{"hyprpaper", "wallpaper", "DP-2," + all}));
    QVERIFY(after.contains(QStringList{"hyprpaper", "unload", left}));
    QVERIFY(after.contains(QStringList{"hyprpaper", "unload", right}));
    m_hyprpaperShows = all;
}

void TestWallpaperTools::hyprpaperOutcomes_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QString>("name");
    // Data rows carry "set", "refused", or the words the failure's status must contain.
    QTest::addColumn<QString>("outcome"); // "set", "refused" or the failure's words

    // The hyprctl script prints a connection error and exits 3 when the mode is "stopped".
    QTest::newRow("not running") << QByteArray("stopped") << "a.jpg"
                                 << "hyprpaper is not running. Start it from hyprland.conf";
    QTest::newRow("answers an error") << QByteArray("refuses") << "a.jpg"
                                      << "hyprctl said: wallpaper failed (not preloaded)";
    QTest::newRow("keeps the old picture")
        << QByteArray("deaf") << "a.jpg"
        << "hyprpaper still shows /old/picture.jpg on its default.";
    // A '#' name refused on classic hyprpaper (see hyprpaperArguments) is set on 0.8. A comma
    // stays refused on both.
    QTest::newRow("0.8") << QByteArray("wire") << "#hash.jpg" << "set";
    QTest::newRow("0.8, comma") << QByteArray("wire") << "comma,name.jpg" << "refused";
    QTest::newRow("0.8, error") << QByteArray("wire-broken") << "a.jpg"
                                << "hyprctl said: error: failed to set wallpaper: Invalid path";
}

void TestWallpaperTools::hyprpaperOutcomes()
{
    QFETCH(QByteArray, mode);
    QFETCH(QString, name);
    QFETCH(QString, outcome);

    // Set before the setter is made, so even its first probe meets this mode.
    qputenv("STANDIN_MODE", mode);
    const QString path = picture(name);
    HyprlandWallpaperSetter setter;
    const Outcome result = set(setter, path);

    const QStringList probe{"hyprpaper", "listactive"};
    if (outcome == u"set") {
        QVERIFY2(result.succeeded, qPrintable(result.status));
        // The 0.8 path: the probe, then one wallpaper call for every monitor; nothing is preloaded
        // or read back.
        QCOMPARE(calls(), (QList<QStringList>{probe, {"hyprpaper", "wallpaper", "," + path}}));
    } else if (outcome == u"refused") {
        QVERIFY(!result.succeeded);
        QVERIFY(!result.refused.isEmpty());
        QCOMPARE(calls(), QList<QStringList>{probe});
    } else {
        QVERIFY(!result.succeeded);
        // Each failure status starts with the Hyprland prefix and holds the row's words.
        QVERIFY2(result.status.startsWith(u"The wallpaper could not be set on Hyprland: ") &&
                     result.status.contains(outcome),
                 qPrintable(result.status));
        // A picture hyprpaper did not show is not left loaded.
        if (mode == "refuses")
            QCOMPARE(calls().constLast(), (QStringList{"hyprpaper", "unload", path}));
    }
}

void TestWallpaperTools::hyprpaperStyles_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<PictureStyle>("style");
    // The prefix put before the path for hyprpaper, or "copies" for a copy of the picture made per
    // monitor.
    QTest::addColumn<QString>("prefix"); // hyprpaper's; "copies": a copy per monitor

    QTest::newRow("Fill") << QByteArray("wire") << PictureStyle::Fill << "";
    QTest::newRow("Fit") << QByteArray("wire") << PictureStyle::Fit << "contain:";
    // The classic, read-back path must give the same "contain:" prefix as 0.8.
    QTest::newRow("Fit, read back") << QByteArray("") << PictureStyle::Fit << "contain:";
    QTest::newRow("Tile") << QByteArray("wire") << PictureStyle::Tile << "tile:";
    QTest::newRow("Stretch") << QByteArray("wire") << PictureStyle::Stretch << "copies";
    QTest::newRow("Center") << QByteArray("wire") << PictureStyle::Center << "copies";
    QTest::newRow("Span") << QByteArray("wire") << PictureStyle::Span << "copies";
    QTest::newRow("Span, read back") << QByteArray("") << PictureStyle::Span << "copies";
}

// hyprpaper takes Fill, Fit and Tile itself; the others reach it as copies
// Vellicor laid out for each monitor: a picture of four upright stripes,
// 40 by 10, on two monitors of 64 by 48 side by side.
void TestWallpaperTools::hyprpaperStyles()
{
    QFETCH(QByteArray, mode);
    QFETCH(PictureStyle, style);
    QFETCH(QString, prefix);
    qputenv("STANDIN_MODE", mode);
    // Two 64 by 48 monitors, DP-1 on the left at x 0 and DP-2 at x 64, listed right first.
    writeFile(m_root.path() + QStringLiteral("/hyprland-monitors"),
              R"([{"name": "DP-2", "x": 64, "y": 0, "width": 64, "height": 48},
                  {"name": "DP-1", "x": 0, "y": 0, "width": 64, "height": 48}])");
    const QRgb stripes[] = {qRgb(220, 30, 30), qRgb(30, 220, 30), qRgb(30, 30, 220),
                            qRgb(220, 220, 30)};
    // Each stripe is 10 pixels wide: x / 10 picks stripes[0] for x 0–9, up to stripes[3] for x
    // 30–39.
    QImage image(40, 10, QImage::Format_RGB32);
    for (int x = 0; x < 40; ++x) {
        for (int y = 0; y < 10; ++y)
            image.setPixel(x, y, stripes[x / 10]);
    }
    const QString path = m_pictures + QStringLiteral("/stripes.png");
    QVERIFY(image.save(path, "PNG"));
    HyprlandWallpaperSetter setter;
    // An empty answer means the Hyprland setter claims every style in the rows.
    QCOMPARE(setter.cannotShow(style), QString());
    // The colour of the bands Center leaves around the picture.
    const QRgb colour = qRgb(200, 0, 200);
    setter.setLook({style, colour});
    const Outcome result = set(setter, path);
    QVERIFY2(result.succeeded, qPrintable(result.status + result.refused));

    // Only the wallpaper calls are kept; probes, preloads and unloads are ignored.
    QList<QStringList> told;
    for (const QStringList &call : calls()) {
        if (call.value(1) == u"wallpaper")
            told.append(call);
    }
    // Fill, Fit and Tile reach hyprpaper as one call for all monitors, with the prefix before the
    // path.
    if (prefix != u"copies") {
        QCOMPARE(told.value(0), (QStringList{"hyprpaper", "wallpaper", "," + prefix + path}));
        m_hyprpaperShows = path;
        return;
    }
    // Copies give one call per monitor, DP-1 before DP-2.
    QCOMPARE(told.size(), 2);
    QImage copies[2];
    for (int i = 0; i < 2; ++i) {
        const QString expected = QStringLiteral("DP-%1,").arg(i + 1);
        QVERIFY2(told[i].value(2).startsWith(expected + uprightFolder() + u'/'),
                 qPrintable(told[i].join(u' ')));
        // The copy's file path is whatever follows "DP-n,".
        QVERIFY(copies[i].load(told[i].value(2).mid(expected.size())));
        // Each copy is laid out at its monitor's size.
        QCOMPARE(copies[i].size(), QSize(64, 48));
    }
    // pixel() returns ARGB, so alpha is masked off before comparing with the stripe colours.
    const auto at = [&](int i, int x, int y) { return copies[i].pixel(x, y) & 0xffffff; };
    const auto rgb = [](QRgb c) { return c & 0xffffff; };
    // The 40 pixels are stretched to 64 on each monitor. x 2 falls in stripe 0, and x 61 maps to
    // about 38, in stripe 3.
    if (style == PictureStyle::Stretch) {
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(at(i, 2, 24), rgb(stripes[0]));
            QCOMPARE(at(i, 61, 24), rgb(stripes[3]));
        }
    } else if (style == PictureStyle::Center) {
        QCOMPARE(at(0, 2, 2), rgb(colour));
        QCOMPARE(at(0, 15, 24), rgb(stripes[0]));
    } else {
        QCOMPARE(at(0, 8, 24), rgb(stripes[0]));
        QCOMPARE(at(0, 56, 24), rgb(stripes[1]));
        QCOMPARE(at(1, 8, 24), rgb(stripes[2]));
        QCOMPARE(at(1, 56, 24), rgb(stripes[3]));
    }
    // Emptied so that the next hyprpaper test expects no unload after copies.
    m_hyprpaperShows.clear();
}

int main(int argc, char **argv)
{
    // QtTest's event-processing waits run under this application object; no GUI is needed.
    QCoreApplication app(argc, argv);
    TestWallpaperTools test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wallpaper_tools.moc"
