// The autostart entry, the About window, the update check and the help
// pages, used through the main window's menus and the About window's buttons.

#include "platform/loadednetwork.h"
#include "services/about.h"
#include "services/autostart.h"
#include "services/desktopentry.h"
#include "services/makerserver.h"
#include "services/updatecheck.h"
#include "services/versionnumber.h"
#include "support/httpserver.h"
#include "support/programfixture.h"
#include "ui/form5.h"
#include "ui/label.h"
#include "version.h"

#include <QAction>
#include <QCursor>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace vellicor;
using platform::Answer;
using platform::Buttons;
using platform::Icon;
using platform::fake::Box;

namespace {

// A desktop entry's value as its readers give it back: the escapes of string
// values undone. A backslash before any other character is a fault.
QString unescapeValue(const QString &raw, bool *ok)
{
    // Builds the result one character at a time; anything other than a backslash is copied as it
    // stands.
    QString out;
    *ok = true;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != u'\\') {
            out += raw[i];
            continue;
        }
        // A backslash at the very end has no next character, so `next` is a null QChar, which the
        // lookup below cannot find.
        const QChar next = ++i < raw.size() ? raw[i] : QChar();
        // The index of the escaped letter in "sntr\\" picks the character at the same place in "
        // \n\t\r\\". For example "\s" gives index 0, a space, and "\\" gives index 4, one
        // backslash. An unknown letter gives -1: `*ok` turns false and a space is appended in its
        // place, so callers must check `ok`.
        const int at = QStringView(u"sntr\\").indexOf(next);
        *ok = *ok && at >= 0;
        out += QStringView(u" \n\t\r\\").mid(at < 0 ? 0 : at, 1);
    }
    return out;
}

// The words of an Exec value as a launcher runs them: "%%" is a percent
// sign, then the words are split and unquoted by the shell's rules, as
// GLib's g_shell_parse_argv does.
QStringList execWords(const QString &exec)
{
    // First pass: each "%%" becomes one '%' by copying the first sign and skipping the second.
    // "100%%" becomes "100%", and a lone '%' is kept as it is.
    QString line;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        line += exec[i];
        if (exec[i] == u'%' && i + 1 < exec.size() && exec[i + 1] == u'%')
            ++i;
    }
    QStringList words;
    QString word;
    bool inWord = false;
    // Second pass: a blank, tab or line end ends the current word. `inWord` is set as soon as a
    // quote opens, so an empty pair of quotes still yields an empty word.
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == u'"') {
            for (++i; i < line.size() && line[i] != u'"'; ++i) {
                // Inside double quotes a backslash escapes only $, `, ", a backslash or a line
                // end; before any other character it stays literal, as in the shell.
                if (line[i] == u'\\' && i + 1 < line.size() &&
                    QStringView(u"$`\"\\\n").contains(line[i + 1]))
                    ++i;
                word += line[i];
            }
            // An unclosed quote yields one marker word, so the comparison in execValue fails with
            // words that say why.
            if (i >= line.size())
                return {QStringLiteral("<unterminated quote>")};
        } else if (c == u'\'') {
            // Inside single quotes every character is literal, backslashes included.
            for (++i; i < line.size() && line[i] != u'\''; ++i)
                word += line[i];
            if (i >= line.size())
                return {QStringLiteral("<unterminated quote>")};
        } else if (c == u'\\' && i + 1 < line.size()) {
            word += line[++i];
        } else {
            word += c;
        }
    }
    if (inWord)
        words.append(word);
    return words;
}

// desktop-file-validate's complaints about the entry; empty when it takes it.
QString validatorComplaints(const QString &validator, const QByteArray &entry)
{
    // The temporary folder and the entry written into it are removed when the function returns.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Vellicor.desktop");
    test::writeFile(path, entry);
    QProcess run;
    run.start(validator, {path});
    // A hung validator gives a non-empty complaint after 60 seconds instead of blocking the test
    // run.
    if (!run.waitForFinished(60000))
        return QStringLiteral("desktop-file-validate did not finish");
    const QString said = QString::fromUtf8(run.readAllStandardOutput() + run.readAllStandardError());
    // On exit code 0 any printed warning still counts as a complaint, so callers expect an empty
    // string. On refusal the "refused: " prefix keeps the result non-empty even when the tool
    // printed nothing.
    return run.exitCode() == 0 ? said.trimmed() : QStringLiteral("refused: ") + said;
}

// Stands in for the maker's server with one on 127.0.0.1, through the real
// network code, the built module unless told other places: only the host and
// port of each address change.
class LocalServerNetwork final : public platform::Network {
public:
    // By default the real module is the built one; updateCheckNetworkModule passes other places to
    // try.
    LocalServerNetwork(quint16 port, int timeoutMs,
                       const QStringList &places = {QStringLiteral(VELLICOR_NETWORK_MODULE)})
        : m_port(port), m_real(places, timeoutMs)
    {
    }
    // The original address is recorded before it is rewritten, so tests can compare it with
    // services::makerPage. The scheme, path and query still reach the local server unchanged.
    void get(const QUrl &url, std::function<void(const platform::FetchResult &)> done) override
    {
        requests.append(url);
        QUrl local = url;
        local.setHost(QStringLiteral("127.0.0.1"));
        local.setPort(m_port);
        m_real.get(local, std::move(done));
    }
    QList<QUrl> requests;

private:
    quint16 m_port;
    platform::LoadedNetwork m_real;
};

// The program started with its main window shown and active; with a network
// of the test's when one is given.
struct Started {
    // With a network given, the fixture's program is replaced by one built from the fake services
    // plus that network. Otherwise the fixture's own program is used.
    explicit Started(platform::Network *network = nullptr)
    {
        if (network) {
            platform::fake::FakeServices &s = f.fakes;
            f.program = std::make_unique<Program>(platform::Services{
                s.dialogs, s.wallpaper, s.desktop, s.tray, s.clock, s.random, *network});
        }
        f.addPicture(QStringLiteral("a.jpg"));
        f.setSettings("5", "0", "1");
        form1 = &f.startShown();
        activate(*form1);
        // Boxes raised while starting are dropped, so each test counts only the boxes its own
        // actions bring up.
        f.fakes.dialogs.boxes.clear();
    }
    // The window itself, not a menu that has just closed over it: its window
    // counts as active while the menu has the focus.
    static void activate(QWidget &w)
    {
        w.show();
        w.activateWindow();
        // QTRY_COMPARE keeps processing events until the window really has become active, or fails
        // after its time-out.
        QTRY_COMPARE(QApplication::activeWindow(), &w);
    }
    Program &program() { return *f.program; }
    QList<Box> &boxes() { return f.fakes.dialogs.boxes; }
    void answer(std::initializer_list<Answer> answers)
    {
        // Replaces any answers left from an earlier step instead of adding to them.
        f.fakes.dialogs.answers.assign(answers.begin(), answers.end());
    }
    // Options > Startup; Help > Home Page, Manual, About Vellicor, Check for Update.
    void startup()
    {
        activate(*form1);
        // The window is activated again before each choice, so the menu's shortcut key reaches the
        // main window.
        test::chooseMenuItem(*form1, form1->Options, Qt::Key_O, {0});
    }
    void help(int item)
    {
        activate(*form1);
        // Help item indexes as used below: 0 Home Page, 1 Manual, 2 About Vellicor, 3 Check for
        // Update.
        test::chooseMenuItem(*form1, form1->Help, Qt::Key_H, {item});
    }

    test::ProgramFixture f;
    ui::Form1 *form1 = nullptr;
};

QString autostartEntryPath()
{
    // Follows services::autostartFolder, so the path moves with XDG_CONFIG_HOME as the
    // autostartFolder test checks.
    return services::autostartFolder() + QStringLiteral("/Vellicor.desktop");
}

QString versionText(int major, int minor, int revision)
{
    // For example 1, 5 and 18 give "1.5.18".
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(revision);
}

// Counts the paints a window receives.
class PaintCounter : public QObject {
public:
    int paints = 0;
    // Returns false so that every paint still reaches the window; the filter only counts.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

// Lets Answer and Icon be used as QTest data columns and fetched with QFETCH.
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(Icon)

class TestServices : public QObject {
    Q_OBJECT

    QString m_validator;

private slots:
    void initTestCase()
    {
        // Empty when the tool is not on PATH. Tests then skip or leave out only the validator
        // step.
        m_validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    }

    void execValue_data();
    void execValue();
    void autostartEntryExactContent();
    void autostartFolder_data();
    void autostartFolder();
    void startupWritesEntryOnceThenOffersFolder();
    void startupAnswers_data();
    void startupAnswers();
    void startupFolderCannotBeWritten();
    void startupLeavesAnythingButAFileAlone_data();
    void startupLeavesAnythingButAFileAlone();
    void launchedThroughGLib_data();
    void launchedThroughGLib();

    void aboutFromMenuAndBack_data();
    void aboutFromMenuAndBack();
    void aboutCloseBox_data();
    void aboutCloseBox();
    void systemInfoTool_data();
    void systemInfoTool();
    void systemInfoButton();

    void versionNumbers_data();
    void versionNumbers();
    void updateCheck_data();
    void updateCheck();
    void updateCheckRunsOneAtATimeAndWindowPaints();
    void updateCheckNetworkModule_data();
    void updateCheckNetworkModule();

    void helpPages_data();
    void helpPages();
};

// ---- Autostart entry

void TestServices::execValue_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec"); // as the file holds it

    // The "exec" column is the text as the file holds it. Shell quoting comes first, then
    // desktop-entry escaping, which doubles each backslash the shell quoting added.
    QTest::newRow("plain") << QStringLiteral("/usr/bin/vellicor")
                           << QStringLiteral("/usr/bin/vellicor");
    // A blank in the path makes the whole path go inside double quotes.
    QTest::newRow("blanks") << QStringLiteral("/opt/My Apps/vellicor")
                            << QStringLiteral(R"("/opt/My Apps/vellicor")");
    // The shell needs \" inside the quotes, and the file escape turns that backslash into \\,
    // giving \\" in the file.
    QTest::newRow("double quotes") << QStringLiteral(R"(/opt/say "hi"/vellicor)")
                                   << QStringLiteral(R"("/opt/say \\"hi\\"/vellicor")");
    // A single quote needs no escape inside double quotes.
    QTest::newRow("single quote") << QStringLiteral("/opt/it's/vellicor")
                                  << QStringLiteral("\"/opt/it's/vellicor\"");
    // A path holding a percent sign goes to env as an argument (see launchedThroughGLib).
    QTest::newRow("percent, unquoted") << QStringLiteral("/opt/100%/vellicor")
                                       << QStringLiteral("env /opt/100%%/vellicor");
    // The blank forces quotes; "%f" and "%u" become "%%f" and "%%u", so no launcher expands them
    // as field codes.
    QTest::newRow("field code look-alike") << QStringLiteral("/opt/%f %u/vellicor")
                                           << QStringLiteral(R"(env "/opt/%%f %%u/vellicor")");
    // Inside double quotes the shell would expand $HOME, so it is written \$, and the file escape
    // makes it \\$.
    QTest::newRow("dollar") << QStringLiteral("/opt/$HOME/vellicor")
                            << QStringLiteral(R"("/opt/\\$HOME/vellicor")");
    QTest::newRow("backslash") << QStringLiteral(R"(/opt/a\b/vellicor)")
                               << QStringLiteral(R"("/opt/a\\\\b/vellicor")");
    // A backtick would run a command inside double quotes, so it is escaped in the same way as the
    // dollar sign.
    QTest::newRow("backtick") << QStringLiteral("/opt/`id`/vellicor")
                              << QStringLiteral(R"("/opt/\\`id\\`/vellicor")");
    // Any of these shell characters is enough to force double quotes; inside them none needs a
    // backslash.
    QTest::newRow("shell words") << QStringLiteral("/opt/a;b|c&d>e<f~g*h?i#j(k)/vellicor")
                                 << QStringLiteral(R"("/opt/a;b|c&d>e<f~g*h?i#j(k)/vellicor")");
    // An equals sign also forces quotes; autostartEntryExactContent covers '=' together with '%',
    // which is refused.
    QTest::newRow("equals sign") << QStringLiteral("/opt/a=b/vellicor")
                                 << QStringLiteral(R"("/opt/a=b/vellicor")");
    // The raw string holds backslash and 'n', the file escape for a line end. Undone, it gives a
    // real line end inside the quotes, which the shell keeps as part of the word.
    QTest::newRow("line end") << QStringLiteral("/opt/a\nb/vellicor")
                              << QStringLiteral(R"("/opt/a\nb/vellicor")");
    // Characters beyond ASCII pass with neither quotes nor escapes.
    QTest::newRow("not ASCII") << QStringLiteral("/home/jos\u00e9/\u6587/vellicor")
                               << QStringLiteral("/home/jos\u00e9/\u6587/vellicor");
}

// Each Exec value is read back to the very path (after env where it holds a
// percent sign), and the validator takes the entry that holds it.
void TestServices::execValue()
{
    QFETCH(QString, path);
    QFETCH(QString, exec);
    // The path must be accepted before its Exec value means anything.
    QVERIFY(services::fitsDesktopEntry(path));
    QCOMPARE(services::desktopExecValue(path), exec);

    bool ok = false;
    // File escapes are undone first and shell words are split second, the order a launcher reads
    // the value in.
    const QString unescaped = unescapeValue(exec, &ok);
    QVERIFY(ok);
    // With a '%' in the path the expected words are "env" and the path; otherwise the path alone.
    const QStringList words = path.contains(u'%') ? QStringList{QStringLiteral("env"), path}
                                                  : QStringList{path};
    QCOMPARE(execWords(unescaped), words);

    const QByteArray entry = services::autostartEntry(path);
    const QString tryExecLine = QStringLiteral("\nTryExec=");
    // The leading line end makes the search match only a line that starts with TryExec=.
    const qsizetype at = QString::fromUtf8(entry).indexOf(tryExecLine) + tryExecLine.size();
    const QString tryExec = QString::fromUtf8(entry).mid(at).section(u'\n', 0, 0);
    // TryExec holds the path with file escapes only and no shell quoting, so undoing the escapes
    // must give back the path itself.
    QCOMPARE(unescapeValue(tryExec, &ok), path);
    QVERIFY(ok);

    // The skip comes last, so every check above still runs where the validator is missing.
    if (m_validator.isEmpty())
        QSKIP("desktop-file-validate is not installed (package desktop-file-utils)");
    QCOMPARE(validatorComplaints(m_validator, entry), QString());
}

void TestServices::autostartEntryExactContent()
{
    // A path that needs quotes, quote escapes, a dollar escape and env together.
    const QString path = QStringLiteral(R"(/home/ann/My "Apps" 100% $x/vellicor)");
    // TryExec holds the raw path. Exec gets env for the '%', double quotes, \" and \$ for the
    // shell, with each backslash then doubled by the file escape, and "%%" for the percent sign.
    // Every line ends with a bare line end.
    QCOMPARE(services::autostartEntry(path),
             QByteArray("[Desktop Entry]\n"
                        "Type=Application\n"
                        "Name=Vellicor\n"
                        "Comment=Changes the desktop wallpaper on a timer\n"
                        "Icon=net.vellicor.Vellicor\n"
                        "TryExec=/home/ann/My \"Apps\" 100% $x/vellicor\n"
                        "Exec=env \"/home/ann/My \\\\\"Apps\\\\\" 100%% \\\\$x/vellicor\"\n"
                        "Terminal=false\n"
                        "X-GNOME-Autostart-enabled=true\n"));
    // Control characters other than tab and line ends have no place in it.
    QVERIFY(!services::fitsDesktopEntry(QStringLiteral("/opt/a\x01z/vellicor")));
    // An empty path is refused as well.
    QVERIFY(!services::fitsDesktopEntry(QString()));
    // env would take a path holding both '%' and '=' for a variable to set.
    QVERIFY(!services::fitsDesktopEntry(QStringLiteral("/opt/a=100%/vellicor")));
}

void TestServices::autostartFolder_data()
{
    QTest::addColumn<QByteArray>("configHome");
    QTest::addColumn<QString>("folder"); // under the home folder

    // An absolute XDG_CONFIG_HOME is used as it is. When it is unset or relative, ~/.config is
    // used, as the XDG base directory rules say.
    QTest::newRow("set") << QByteArray("/elsewhere/conf") << QStringLiteral("/elsewhere/conf/autostart");
    QTest::newRow("unset") << QByteArray() << QStringLiteral("~/.config/autostart");
    QTest::newRow("relative") << QByteArray("conf") << QStringLiteral("~/.config/autostart");
}

void TestServices::autostartFolder()
{
    QFETCH(QByteArray, configHome);
    QFETCH(QString, folder);
    // The expected folder is written relative to this temporary home.
    test::TempHome home;
    if (configHome.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", configHome);
    // "~" in the expected value stands for the temporary home's path.
    folder.replace(QStringLiteral("~"), home.path());
    QCOMPARE(services::autostartFolder(), folder);
}

// The first run writes the entry for the running program; the second finds
// it and only offers to open the folder.
void TestServices::startupWritesEntryOnceThenOffersFolder()
{
    Started s;
    const QString folder = services::autostartFolder();
    const QString question =
        QStringLiteral("To have Vellicor automatically start when you boot up your computer, it "
                       "must be placed in the Startup Group Folder\r\rWould you like to put "
                       "Vellicor in the startup folder?");

    // The first Yes answers the question, the second agrees to open the folder.
    s.answer({Answer::Yes, Answer::Yes});
    s.startup();
    QCOMPARE(s.boxes().size(), 2);
    QCOMPARE(s.boxes()[0].text, question);
    QCOMPARE(s.boxes()[1].text, QStringLiteral("Vellicor has been put in the Startup Folder\r\r"
                                               "Would you like to open this folder?"));
    for (const Box &box : s.boxes()) {
        QCOMPARE(box.title, QStringLiteral("STARTUP"));
        QCOMPARE(box.buttons, Buttons::YesNo);
    }
    const QByteArray written = test::readFile(autostartEntryPath());
    QCOMPARE(written, services::autostartEntry(QCoreApplication::applicationFilePath()));
    // The boxes use "\r\r" as line breaks, but none may reach the file.
    QVERIFY(!written.contains('\r'));
    // Hidden files are listed too, so a left-over hidden temporary file next to the entry would
    // also fail the check.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"Vellicor.desktop"});
    // The folder is opened through the fake desktop service, once for the single Yes to opening
    // it.
    QCOMPARE(s.f.fakes.desktop.openedPaths, QStringList{folder});
    if (!m_validator.isEmpty())
        QCOMPARE(validatorComplaints(m_validator, written), QString());

    // Second round with the same answers: the entry is found, its bytes stay as they were, and the
    // folder is opened once more.
    s.boxes().clear();
    s.answer({Answer::Yes, Answer::Yes});
    s.startup();
    QCOMPARE(s.boxes().size(), 2);
    QCOMPARE(s.boxes()[0].text, question);
    QCOMPARE(s.boxes()[1].text, QStringLiteral("Vellicor is already in the Startup Folder\r\r"
                                               "Would you like to open this folder?"));
    QCOMPARE(s.boxes()[1].title, QStringLiteral("STARTUP"));
    QCOMPARE(test::readFile(autostartEntryPath()), written);
    QCOMPARE(s.f.fakes.desktop.openedPaths, (QStringList{folder, folder}));
}

void TestServices::startupAnswers_data()
{
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<bool>("entryBefore");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<bool>("entryAfter");

    // A No to the first question ends the choice after one box and writes nothing. A Yes and then
    // a No writes or keeps the entry but opens no folder.
    QTest::newRow("No to the question") << QList<Answer>{Answer::No} << false << 1 << false;
    QTest::newRow("put there, folder not opened")
        << QList<Answer>{Answer::Yes, Answer::No} << false << 2 << true;
    QTest::newRow("there already, folder not opened")
        << QList<Answer>{Answer::Yes, Answer::No} << true << 2 << true;
}

void TestServices::startupAnswers()
{
    QFETCH(QList<Answer>, answers);
    QFETCH(bool, entryBefore);
    QFETCH(int, boxes);
    QFETCH(bool, entryAfter);
    Started s;
    // A stub entry of different content shows whether an existing entry is left as it is or
    // written over.
    if (entryBefore)
        test::writeFile(autostartEntryPath(), "[Desktop Entry]\n");
    s.f.fakes.dialogs.answers.assign(answers.begin(), answers.end());
    s.startup();
    QCOMPARE(s.boxes().size(), boxes);
    QCOMPARE(QFileInfo::exists(autostartEntryPath()), entryAfter);
    if (entryBefore)
        QCOMPARE(test::readFile(autostartEntryPath()), QByteArray("[Desktop Entry]\n"));
    QVERIFY(s.f.fakes.desktop.openedPaths.isEmpty());
}

// A configuration folder that cannot hold the entry ends the attempt with a
// box that says so.
void TestServices::startupFolderCannotBeWritten()
{
    Started s;
    // A regular file stands where the configuration folder should be, so no autostart folder can
    // be made under it.
    const QString blocker = s.f.home.path() + QStringLiteral("/not-a-folder");
    test::writeFile(blocker, "a file");
    // Set after start-up, which works only because the folder is looked up when Startup is chosen.
    qputenv("XDG_CONFIG_HOME", blocker.toLocal8Bit());
    s.answer({Answer::Yes, Answer::Yes});
    s.startup();
    QCOMPARE(s.boxes().size(), 2);
    const Box &box = s.boxes()[1];
    QCOMPARE(box.title, QStringLiteral("STARTUP"));
    QCOMPARE(box.icon, Icon::Critical);
    QCOMPARE(box.buttons, Buttons::Ok);
    QVERIFY2(box.text.startsWith(QStringLiteral("Vellicor could not be put in the Startup Folder.\r\r")),
             qPrintable(box.text));
    // The failure text names the path that could not be used.
    QVERIFY(box.text.contains(blocker));
    QVERIFY(s.f.fakes.desktop.openedPaths.isEmpty());
}

void TestServices::startupLeavesAnythingButAFileAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << "fifo";
    QTest::newRow("link to an entry") << "link";
    QTest::newRow("dangling link") << "dangling";
    QTest::newRow("folder") << "folder";
}

// Something other than a regular file at the entry's path is told in the
// failure box and left as it is. A named pipe there must not hold the window
// thread: should the program wait on it, the watchdog opens the pipe's other
// end after a while, which lets it go on, and the test fails.
void TestServices::startupLeavesAnythingButAFileAlone()
{
    QFETCH(QString, kind);
    Started s;
    const QString path = autostartEntryPath();
    const QString elsewhere = s.f.home.path() + QStringLiteral("/elsewhere.desktop");
    // The autostart folder is made first, so only the kind of thing at the entry's own path
    // decides the outcome.
    QVERIFY(QDir().mkpath(services::autostartFolder()));
    const QByteArray name = QFile::encodeName(path);
    if (kind == u"fifo") {
        // Mode 0600 limits the named pipe to the owner.
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    } else if (kind == u"link" || kind == u"dangling") {
        if (kind == u"link")
            test::writeFile(elsewhere, "[Desktop Entry]\n");
        // The link points at `elsewhere`, which exists only in the "link" case, so "dangling"
        // leaves a link to nothing.
        QVERIFY(QFile::link(elsewhere, path));
    } else {
        QVERIFY(QDir().mkdir(path));
    }

    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool hadToFreeIt = false;
    // Waits up to 30 seconds for `finished`. On time-out it notes the fact and opens the pipe's
    // write end without blocking, which releases a reader stuck opening it. With no reader that
    // open just fails, so the descriptor is closed only when one was returned.
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (done.wait_for(lock, std::chrono::seconds(30), [&] { return finished; }))
            return;
        hadToFreeIt = true;
        const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    });
    s.answer({Answer::Yes, Answer::Yes});
    s.startup();
    {
        // `finished` is set under the lock so the watchdog's predicate cannot miss it between its
        // check and its wait.
        std::lock_guard lock(mutex);
        finished = true;
    }
    done.notify_one();
    watchdog.join();
    // `hadToFreeIt` is read only after join, so the watchdog is no longer writing it.
    QVERIFY2(!hadToFreeIt, "the window thread waited on the named pipe");

    QCOMPARE(s.boxes().size(), 2);
    const Box &box = s.boxes()[1];
    QCOMPARE(box.title, QStringLiteral("STARTUP"));
    QCOMPARE(box.icon, Icon::Critical);
    QCOMPARE(box.text, QStringLiteral("Vellicor could not be put in the Startup Folder.\r\r%1 is "
                                      "not a regular file (it is a link, a folder, a named pipe "
                                      "or a device); Vellicor leaves it as it is.")
                           .arg(path));
    QVERIFY(s.f.fakes.desktop.openedPaths.isEmpty());
    // lstat, not stat, so a link is reported as a link rather than as whatever it points at.
    struct stat st = {};
    QCOMPARE(::lstat(name.constData(), &st), 0);
    if (kind == u"fifo")
        QVERIFY(S_ISFIFO(st.st_mode));
    else if (kind == u"folder")
        QVERIFY(S_ISDIR(st.st_mode));
    else
        QVERIFY(S_ISLNK(st.st_mode));
    // The file a link points at must come through unchanged too.
    if (kind == u"link")
        QCOMPARE(test::readFile(elsewhere), QByteArray("[Desktop Entry]\n"));
}

void TestServices::launchedThroughGLib_data()
{
    // Folder names that put a '%', a field-code look-alike, quotes, a dollar sign and a backslash
    // into the program's path.
    QTest::addColumn<QString>("folder"); // of the program, under a temporary folder
    QTest::newRow("plain") << "plain";
    QTest::newRow("percent") << "with%percent";
    QTest::newRow("field code look-alike") << "%f %u";
    QTest::newRow("percent, quotes, dollar, backslash") << "100% \"sure\" $HOME a\\b";
}

// GLib-based sessions look for the program of an autostart entry before they
// undo its "%%", and skip the entry when they find none: the entry written
// for a program in a folder holding '%' still starts that very program, with
// no arguments. The program is a small script that notes its start.
void TestServices::launchedThroughGLib()
{
    QFETCH(QString, folder);
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        QSKIP("gio is not installed (package libglib2.0-bin)");
    QTemporaryDir dir;
    const QString program = dir.path() + u'/' + folder + QStringLiteral("/vellicor");
    // The script writes its argument count to <program>.started; "$0" is the script's own path, so
    // the note lands next to it.
    test::writeFile(program, "#!/bin/sh\necho \"$#\" > \"$0.started\"\n");
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString entry = dir.path() + QStringLiteral("/Vellicor.desktop");
    // The entry is the one Vellicor would write for this program path.
    test::writeFile(entry, services::autostartEntry(program));
    if (!m_validator.isEmpty())
        QCOMPARE(validatorComplaints(m_validator, test::readFile(entry)), QString());

    QProcess launch;
    // `gio launch` starts the entry through GLib, as a GLib-based session would.
    launch.start(gio, {QStringLiteral("launch"), entry});
    QVERIFY(launch.waitForFinished(60000));
    QVERIFY2(launch.exitStatus() == QProcess::NormalExit && launch.exitCode() == 0,
             launch.readAllStandardError().constData());
    const QString started = program + QStringLiteral(".started");
    // gio may return before the script has run, so the test waits up to 30 seconds for a non-empty
    // note.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(started).size() > 0, 30000);
    // "0" means no arguments: an expanded field code or a wrongly split path would add words.
    QCOMPARE(test::readFile(started), QByteArray("0\n")); // no arguments
}

// ---- About window

void TestServices::aboutFromMenuAndBack_data()
{
    // 0 clicks OK; any other value is sent as a key to the About window.
    QTest::addColumn<int>("way"); // 0 click OK, else the key
    QTest::newRow("OK") << 0;
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
}

void TestServices::aboutFromMenuAndBack()
{
    QFETCH(int, way);
    Started s;
    // Item 2 is About Vellicor.
    s.help(2);
    QVERIFY(s.program().forms.isLoaded(5));
    ui::Form5 &about = s.program().forms.form5();
    QTRY_VERIFY(about.isVisible());
    // The main window is hidden for as long as the About window is shown.
    QVERIFY(!s.form1->isVisible());
    QCOMPARE(about.windowTitle(), QStringLiteral("About Vellicor"));
    QCOMPARE(about.lblVersion->caption(), QStringLiteral("Version ") + QLatin1StringView(VersionText));
    QCOMPARE(about.lblTitle->caption(), QStringLiteral("Vellicor"));
    // The About window must be active, or the key click below would go elsewhere.
    QVERIFY(QTest::qWaitForWindowActive(&about));

    if (way == 0)
        QTest::mouseClick(about.cmdOK, Qt::LeftButton);
    else
        QTest::keyClick(&about, Qt::Key(way));
    QTRY_VERIFY(s.form1->isVisible());
    QVERIFY(!about.isVisible());
    // OK, Enter and Esc only hide the About window; it stays loaded, unlike with the close box.
    QVERIFY(s.program().forms.isLoaded(5));
    QVERIFY(s.boxes().isEmpty());
}

void TestServices::aboutCloseBox_data()
{
    QTest::addColumn<bool>("tray");
    QTest::newRow("with a tray icon") << true;
    QTest::newRow("without a tray icon") << false;
}

// The close box unloads the About window; the main window comes back through
// the tray icon, or at once where there is no tray icon to come back through.
void TestServices::aboutCloseBox()
{
    QFETCH(bool, tray);
    Started s;
    // Tells the fake tray whether an icon is shown, which decides where the main window comes
    // back.
    s.f.fakes.tray.shown = tray;
    s.help(2);
    ui::Form5 *about = &s.program().forms.form5();
    QTRY_VERIFY(about->isVisible());
    // The QPointer turns null once the window object is deleted, which shows the close box
    // unloaded it.
    QPointer<ui::Form5> watch = about;
    about->close();
    QTRY_VERIFY(watch.isNull());
    QVERIFY(!s.program().forms.isLoaded(5));
    // The main window comes back at once only when there is no tray icon.
    QCOMPARE(s.form1->isVisible(), !tray);
}

void TestServices::systemInfoTool_data()
{
    QTest::addColumn<QString>("desktops");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("found");

    // Every tool name the rows below draw on.
    const QStringList all{"gnome-system-monitor", "kinfocenter", "xfce4-taskmanager", "hardinfo",
                          "lshw-gtk"};
    // The rows show the search: XDG_CURRENT_DESKTOP is a colon-separated list tried in order and
    // matched regardless of case, each desktop with its own tool; then hardinfo before lshw-gtk
    // for any desktop; another desktop's tool is never taken.
    QTest::newRow("GNOME") << "GNOME" << all << "gnome-system-monitor";
    QTest::newRow("Ubuntu's GNOME") << "ubuntu:GNOME" << all << "gnome-system-monitor";
    QTest::newRow("KDE") << "KDE" << all << "kinfocenter";
    QTest::newRow("letter case") << "xfce" << all << "xfce4-taskmanager";
    QTest::newRow("first desktop's tool missing") << "Other:KDE" << all << "kinfocenter";
    QTest::newRow("desktop's own missing") << "KDE" << QStringList{"hardinfo", "gnome-system-monitor"}
                                          << "hardinfo";
    QTest::newRow("general ones in order") << "" << QStringList{"lshw-gtk", "hardinfo"} << "hardinfo";
    QTest::newRow("second general one") << "GNOME" << QStringList{"lshw-gtk"} << "lshw-gtk";
    QTest::newRow("another desktop's tool") << "XFCE" << QStringList{"kinfocenter"} << "";
    QTest::newRow("none") << "GNOME" << QStringList{} << "";
}

void TestServices::systemInfoTool()
{
    QFETCH(QString, desktops);
    QFETCH(QStringList, installed);
    QFETCH(QString, found);
    QTemporaryDir bin;
    // Each installed name becomes an executable stub in the temporary folder.
    for (const QString &name : installed) {
        QFile tool(bin.path() + u'/' + name);
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\n");
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    // The scope guard puts PATH back on any return, including one made by a failed QCOMPARE.
    const auto restore = qScopeGuard([&path] { qputenv("PATH", path); });
    // PATH holds only the temporary folder, so no real tool on the machine can be found.
    qputenv("PATH", bin.path().toLocal8Bit());
    const QString tool = services::systemInfoTool(desktops);
    // The expected result is the full path of the tool in the temporary folder, or a null string
    // when none fits.
    QCOMPARE(tool, found.isEmpty() ? QString() : bin.path() + u'/' + found);
}

// System Info starts the tool and leaves the About window open; without one
// it says so.
void TestServices::systemInfoButton()
{
    Started s;
    s.help(2);
    ui::Form5 &about = s.program().forms.form5();
    QTRY_VERIFY(about.isVisible());

    // With XDG_CURRENT_DESKTOP unset only the general tools qualify, and hardinfo comes first
    // among them. The stub writes its argument count to `ran`.
    QTemporaryDir bin;
    const QString tool = bin.path() + QStringLiteral("/hardinfo");
    const QString ran = bin.path() + QStringLiteral("/ran");
    test::writeFile(tool, "#!/bin/sh\necho \"$#\" > '" + ran.toLocal8Bit() + "'\n");
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    const QByteArray desktops = qgetenv("XDG_CURRENT_DESKTOP");
    const auto restore = qScopeGuard([&] {
        qputenv("PATH", path);
        qputenv("XDG_CURRENT_DESKTOP", desktops);
    });
    qputenv("PATH", bin.path().toLocal8Bit());
    qunsetenv("XDG_CURRENT_DESKTOP");

    QTest::mouseClick(about.cmdSysInfo, Qt::LeftButton);
    // The tool runs in a process of its own, so the test waits up to 20 seconds for its note; "0"
    // means it got no arguments.
    QTRY_COMPARE_WITH_TIMEOUT(test::readFile(ran), QByteArray("0\n"), 20000);
    QVERIFY(s.boxes().isEmpty());

    // With the stub gone nothing on PATH fits, so the second click must bring up the box.
    QFile::remove(tool);
    QTest::mouseClick(about.cmdSysInfo, Qt::LeftButton);
    QCOMPARE(s.boxes().size(), 1);
    QCOMPARE(s.boxes()[0].text, QStringLiteral("System Information Is Unavailable At This Time"));
    QCOMPARE(s.boxes()[0].title, QString());
    QCOMPARE(s.boxes()[0].buttons, Buttons::Ok);
    // The About window stays open whether or not a tool was found.
    QVERIFY(about.isVisible());
}

// ---- Update check

void TestServices::versionNumbers_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    // 1 means a ranks above b, -1 below, 0 equal.
    QTest::addColumn<int>("order"); // of a against b; 2: a is no version number

    QTest::newRow("same") << "1.5.8" << "1.5.8" << 0;
    QTest::newRow("by number, not by text") << "1.5.10" << "1.5.9" << 1;
    QTest::newRow("lower") << "1.4.0" << "1.5.8" << -1;
    QTest::newRow("missing numbers are 0") << "1.5" << "1.5.0" << 0;
    QTest::newRow("longer is higher") << "1.5.8.1" << "1.5.8" << 1;
    QTest::newRow("leading zeros") << "01.05.008" << "1.5.8" << 0;
    // A part too large for any integer type still compares by its value.
    QTest::newRow("beyond any integer") << "1.5.99999999999999999999999" << "1.5.8" << 1;
    QTest::newRow("one number") << "2" << "1.99.99" << 1;
    QTest::newRow("empty") << "" << "1.5.8" << 2;
    QTest::newRow("empty part") << "1..8" << "1.5.8" << 2;
    QTest::newRow("trailing point") << "1.5." << "1.5.8" << 2;
    QTest::newRow("letters") << "v1.5.8" << "1.5.8" << 2;
    QTest::newRow("line end inside") << "1.5.8\n" << "1.5.8" << 2;
    QTest::newRow("other digits") << "\u0661.5.8" << "1.5.8" << 2;
    // Forty-one parts are refused as far too long.
    QTest::newRow("far too long") << QString(QStringLiteral("1.").repeated(40) + u'1') << "1.5.8" << 2;
}

void TestServices::versionNumbers()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    // Only valid version numbers are compared, and each pair both ways: swapping the two must flip
    // the sign.
    QCOMPARE(services::isVersionNumber(a), order != 2);
    if (order != 2) {
        QCOMPARE(services::compareVersions(a, b), order);
        QCOMPARE(services::compareVersions(b, a), -order);
    }
}

void TestServices::updateCheck_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("serverGone");
    QTest::addColumn<Answer>("reply");
    QTest::addColumn<QString>("title"); // a part of it, for the transfer's own words
    QTest::addColumn<Icon>("icon");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("downloads");

    const QString current = QLatin1StringView(VersionText);
    // Ten revisions above the running version; `older` has a lower major number.
    const QString newer = versionText(VersionMajor, VersionMinor, VersionRevision + 10);
    const QString older = versionText(VersionMajor - 1, 99, 99);
    // Builds the two version lines that begin each version box, joined by "\r".
    const auto versions = [&current](const QString &latest) {
        return QStringLiteral("Current version : ") + current +
               QStringLiteral("\rLatest Version    : ") + latest;
    };
    const QString upToDate = QStringLiteral("\r\rYou have the latest version");
    const QString offer = QStringLiteral(
        "\r\rA new version is available. Would you like to download the new version?\r\r"
        "Note: Exit Vellicor before installing the new version of Vellicor");
    const QString down = QStringLiteral("Cannot retrieve revision. Web Server may be down");
    const QString noRevision = QStringLiteral("Cannot retrieve the revision from the website");
    const QByteArray ok = "200 OK";
    const QByteArray html = "<html><head><title>Error</title></head><body>Not here</body></html>";

    // Row columns: status line, body, silent server, server closed, answer given, part of the
    // title, icon, text, and whether the download page opens.
    QTest::newRow("same") << ok << current.toUtf8() << false << false << Answer::Ok
                          << "VERSION UP TO DATE" << Icon::Exclamation
                          << versions(current) + upToDate << false;
    // A line end after the version in the body is accepted here, although isVersionNumber refuses
    // "1.5.8\n", so the body is trimmed before it is checked.
    QTest::newRow("same, line end after it")
        << ok << QByteArray(current.toUtf8() + "\r\n") << false << false << Answer::Ok
        << "VERSION UP TO DATE" << Icon::Exclamation << versions(current) + upToDate << false;
    QTest::newRow("older") << ok << older.toUtf8() << false << false << Answer::Ok
                           << "VERSION UP TO DATE" << Icon::Exclamation
                           << versions(older) + upToDate << false;
    // Only a newer version offers the download, as a Yes/No box without an icon.
    QTest::newRow("newer, download") << ok << newer.toUtf8() << false << false << Answer::Yes
                                     << "DOWNLOAD NEW VERSION" << Icon::None
                                     << versions(newer) + offer << true;
    QTest::newRow("newer, not now") << ok << QByteArray(newer.toUtf8() + '\n') << false << false
                                    << Answer::No << "DOWNLOAD NEW VERSION" << Icon::None
                                    << versions(newer) + offer << false;
    // A 200 answer without a version gives the critical "ERROR" box.
    QTest::newRow("empty") << ok << QByteArray() << false << false << Answer::Ok << "ERROR"
                           << Icon::Critical << noRevision << false;
    QTest::newRow("HTML page sent as a success") << ok << html << false << false << Answer::Ok
                                                 << "ERROR" << Icon::Critical << noRevision << false;
    // For a failed status the title carries the status's reason phrase.
    QTest::newRow("404 with an HTML page") << QByteArray("404 Not Found") << html << false << false
                                           << Answer::Ok << "Not Found" << Icon::Exclamation
                                           << down << false;
    // A body of 10 MB is refused as too large.
    QTest::newRow("10 MB") << ok << QByteArray(10 * 1024 * 1024, '1') << false << false
                           << Answer::Ok << "too large" << Icon::Exclamation << down << false;
    // The silent server never answers, so the check ends at the network's 3000 ms time-out.
    QTest::newRow("never answers") << ok << QByteArray() << true << false << Answer::Ok
                                   << "did not answer in time" << Icon::Exclamation << down << false;
    // The server is closed before the check, so the connection is refused.
    QTest::newRow("server gone") << ok << QByteArray() << false << true << Answer::Ok
                                 << "refused" << Icon::Exclamation << down << false;
}

// Help > Check for Update against a server on 127.0.0.1, through the real
// network code with a short time-out.
void TestServices::updateCheck()
{
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, silent);
    QFETCH(bool, serverGone);
    QFETCH(Answer, reply);
    QFETCH(QString, title);
    QFETCH(Icon, icon);
    QFETCH(QString, text);
    QFETCH(bool, downloads);

    test::HttpServer server;
    // The content type is text/html only for bodies that start with '<'.
    server.answer = {status, silent ? "text/plain" : (body.startsWith('<') ? "text/html" : "text/plain"),
                     body, silent};
    LocalServerNetwork network(server.port(), 3000);
    Started s(&network);
    // Closed only after start-up, so the check is the first thing that tries to connect.
    if (serverGone)
        server.close();
    // The About window is not loaded before the check.
    QVERIFY(!s.program().forms.isLoaded(5));
    s.answer({reply});

    s.help(3);
    QTRY_COMPARE_WITH_TIMEOUT(s.boxes().size(), 1, 30000);
    const Box &box = s.boxes().first();
    QVERIFY2(box.title.contains(title), qPrintable(box.title));
    QCOMPARE(box.icon, icon);
    QCOMPARE(box.text, text);
    // Only the download offer uses Yes and No.
    QCOMPARE(box.buttons, title == u"DOWNLOAD NEW VERSION" ? Buttons::YesNo : Buttons::Ok);

    QCOMPARE(network.requests.size(), 1);
    // `requests` keeps the address before the local rewrite, so it equals the maker's page.
    QCOMPARE(network.requests.first(),
             services::makerPage(QStringLiteral("/wallpaper/download/revision.txt")));
    // With the server gone no request line reaches it.
    if (!serverGone)
        QCOMPARE(server.requestLines,
                 QList<QByteArray>{"GET /wallpaper/download/revision.txt HTTP/1.1"});
    const QList<QUrl> download{services::makerPage(QStringLiteral("/wallpaper/download/download.htm"))};
    // The download page opens only after Yes.
    QCOMPARE(s.f.fakes.desktop.urls, downloads ? download : QList<QUrl>());

    // Afterwards: the cursor as before, the menu item ready for the next check,
    // the About window loaded but not shown.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QVERIFY(s.form1->CheckForUpdate->isEnabled());
    QVERIFY(s.form1->isVisible());
    // Whenever the box showed the version lines, the About window is loaded by then but not shown.
    if (box.text.startsWith(u"Current"))
        QVERIFY(s.program().forms.isLoaded(5) && !s.program().forms.form5().isVisible());
    // Any connection still open is dropped before the server goes.
    server.dropAll();
}

// While the server keeps the check waiting, the window paints, the wait
// cursor shows, and no second check starts; the check then ends as usual.
void TestServices::updateCheckRunsOneAtATimeAndWindowPaints()
{
    test::HttpServer server;
    // A silent server and a 600000 ms time-out keep the check waiting until answerWaiting is
    // called.
    server.answer.silent = true;
    LocalServerNetwork network(server.port(), 600000);
    Started s(&network);

    s.help(3);
    // Waits until the request has reached the server.
    QTRY_COMPARE(server.requestLines.size(), 1);
    QVERIFY(s.boxes().isEmpty());
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QVERIFY(!s.form1->CheckForUpdate->isEnabled());

    // A paint while the check waits shows that the event loop keeps running.
    PaintCounter counter;
    s.form1->installEventFilter(&counter);
    s.form1->update();
    QTRY_VERIFY(counter.paints > 0);
    s.form1->removeEventFilter(&counter);

    // A direct call while a check is running must send no second request.
    services::CheckRevision(s.program());
    QCOMPARE(network.requests.size(), 1);

    // The body to send is set first, then the waiting request is answered.
    server.answer.body = QByteArray(VersionText);
    server.answerWaiting();
    QTRY_COMPARE_WITH_TIMEOUT(s.boxes().size(), 1, 30000);
    QCOMPARE(s.boxes()[0].title, QStringLiteral("VERSION UP TO DATE"));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QVERIFY(s.form1->CheckForUpdate->isEnabled());

    // After the first check ends, a new one works and sends a second request.
    s.help(3);
    QTRY_COMPARE_WITH_TIMEOUT(s.boxes().size(), 2, 30000);
    QCOMPARE(s.boxes()[1].title, QStringLiteral("VERSION UP TO DATE"));
    QCOMPARE(server.requestLines.size(), 2);
}

void TestServices::updateCheckNetworkModule_data()
{
    // Places in a temporary folder <dir>, "built" for the real module.
    QTest::addColumn<QStringList>("places");
    QTest::addColumn<QString>("why"); // in the box's title; empty when the check works

    // The missing file lies in a subfolder that does not exist. `text` names the file written
    // below, which holds text and is not a library.
    const QString missing = QStringLiteral("missing/libvellicor-network.so");
    const QString text = QStringLiteral("libvellicor-network.so"); // a text file
    // Expected reasons: the loader's "No such file" text for a missing module, and a message that
    // starts with the file's path and a colon for the text file.
    QTest::newRow("missing") << QStringList{missing} << "No such file";
    QTest::newRow("not a library") << QStringList{text} << "<dir>/libvellicor-network.so:";
    // When every place fails, the reason given is that of the text file, the last place tried.
    QTest::newRow("missing, then not a library: why the file failed")
        << QStringList{missing, text} << "<dir>/libvellicor-network.so:";
    // After a missing place, the built module loads and the check works.
    QTest::newRow("missing, then the built one") << QStringList{missing, "built"} << "";
}

// The network part is a module opened at the first check: a module that is
// missing or does not load is told in the usual box, and the program goes
// on; the next place that holds one is used.
void TestServices::updateCheckNetworkModule()
{
    QFETCH(QStringList, places);
    QFETCH(QString, why);
    QTemporaryDir dir;
    test::writeFile(dir.filePath(QStringLiteral("libvellicor-network.so")), "not a library\n");
    // "built" stands for the built module's path; every other place is resolved inside the
    // temporary folder.
    for (QString &place : places)
        place = place == u"built" ? QStringLiteral(VELLICOR_NETWORK_MODULE) : dir.filePath(place);
    why.replace(QStringLiteral("<dir>"), dir.path());

    test::HttpServer server;
    server.answer.body = QByteArray(VersionText);
    // Answered later, never from inside get().
    {
        // LoadedNetwork is used directly: `done` must not be called before get() returns.
        platform::LoadedNetwork network(places, 3000);
        std::optional<platform::FetchResult> answer;
        network.get(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.port())),
                    [&answer](const platform::FetchResult &r) { answer = r; });
        QVERIFY(!answer);
        QTRY_VERIFY_WITH_TIMEOUT(answer, 30000);
        // The fetch succeeds only when some place held a module that loaded.
        QCOMPARE(answer->ok, why.isEmpty());
    }

    // Through the menu, twice: a failed load is tried again, and told again.
    LocalServerNetwork network(server.port(), 3000, places);
    Started s(&network);
    // Two checks in a row: a load that failed is tried again the second time and its box shown
    // again.
    for (int check = 1; check <= 2; ++check) {
        s.answer({Answer::Ok});
        s.help(3);
        QTRY_COMPARE_WITH_TIMEOUT(s.boxes().size(), check, 30000);
        const Box &box = s.boxes().last();
        if (why.isEmpty()) {
            QCOMPARE(box.title, QStringLiteral("VERSION UP TO DATE"));
        } else {
            const QLatin1String unloaded("The network part of Vellicor could not be loaded: ");
            QVERIFY2(box.title.startsWith(unloaded) && box.title.contains(why),
                     qPrintable(box.title));
            QCOMPARE(box.text, QStringLiteral("Cannot retrieve revision. Web Server may be down"));
            QCOMPARE(box.icon, Icon::Exclamation);
        }
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QVERIFY(s.form1->CheckForUpdate->isEnabled());
    }
    // Three requests when the module loads: the direct get above and the two menu checks. None
    // when it never loads.
    QCOMPARE(server.requestLines.size(), why.isEmpty() ? 3 : 0);
}

// ---- Help pages

void TestServices::helpPages_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("page");
    // Items 0 and 1 of the Help menu.
    QTest::newRow("Home Page") << 0 << QStringLiteral("/wallpaper/index.htm");
    QTest::newRow("Manual") << 1 << QStringLiteral("/wallpaper/manual.htm");
}

// Each choice opens the page once more; the main window stays as it was.
void TestServices::helpPages()
{
    QFETCH(int, item);
    QFETCH(QString, page);
    Started s;
    // Geometry and state are noted first, to show the choices leave the main window as it was.
    const QRect before = s.form1->geometry();
    const Qt::WindowStates state = s.form1->windowState();
    // Chosen twice, so the page must be opened twice.
    s.help(item);
    s.help(item);
    const QUrl url = services::makerPage(page);
    // The maker's pages are opened over plain http.
    QCOMPARE(url.scheme(), QStringLiteral("http"));
    QCOMPARE(s.f.fakes.desktop.urls, (QList<QUrl>{url, url}));
    QVERIFY(s.form1->isVisible());
    QCOMPARE(s.form1->windowState(), state);
    QCOMPARE(s.form1->geometry(), before);
    QVERIFY(s.boxes().isEmpty());
}

// QTEST_MAIN makes the application object and runs every private slot in declaration order, each
// *_data slot feeding the test of the same name.
QTEST_MAIN(TestServices)
#include "tst_services.moc"
