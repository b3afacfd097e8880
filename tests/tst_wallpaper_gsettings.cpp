/*
 * Tests the GSettings wallpaper setters for GNOME, Cinnamon and MATE by letting each one write its
 * keys and then reading them back with a separate gsettings process. The desktops table links each
 * backend to its schema, its key, the package that ships the schema, and whether the key holds a
 * URI. Data functions expand each case over that table, and desktopNamed maps the row's name back
 * to its entry. Each test builds a setter with setterFor, attaches a StatusLog to gather what the
 * worker thread reports, calls setWallpaper and then waitForIdle, and only after that checks
 * lastSucceeded, the log and the keys. Environment changes made through EnvironmentChange are
 * inherited by the worker's gsettings runs and are undone when the test returns.
 */
#include "desktops/cinnamonwallpaper.h"
#include "desktops/gnomewallpaper.h"
#include "desktops/gsettingstool.h"
#include "desktops/matewallpaper.h"
#include "support/testsupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <QRegularExpression>

#include <functional>
#include <memory>
#include <mutex>

using namespace vellicor;
using namespace vellicor::platform;

namespace {

// The desktops that keep their wallpaper in GSettings, and where.
struct Desktop {
    // Chooses the setter in setterFor and the row name through describe(backend).name.
    WallpaperBackend backend;
    const char *schema;
    const char *key;
    // Named in skip messages, and expected in the "Install the … package" advice that
    // saysWhatIsMissing checks.
    const char *schemaPackage;
    // Decides whether storesPicture compares the read-back with the absolute path or with its
    // fully encoded file URI.
    bool uri; // a file URI rather than a plain path
};

// The data rows follow this order. GNOME and Cinnamon share the key name picture-uri, while MATE's
// picture-filename holds a plain path.
const Desktop desktops[] = {
    {WallpaperBackend::Gnome, "org.gnome.desktop.background", "picture-uri",
     "gsettings-desktop-schemas", true},
    {WallpaperBackend::Cinnamon, "org.cinnamon.desktop.background", "picture-uri",
     "cinnamon-desktop-data", true},
    {WallpaperBackend::Mate, "org.mate.background", "picture-filename", "mate-desktop-common",
     false},
};

// A linear match on describe(backend).name, the same text the data functions put into each row, so
// every row finds its entry. An unknown name stops the whole run through qFatal rather than
// failing a single row.
const Desktop &desktopNamed(const QString &name)
{
    for (const Desktop &d : desktops) {
        if (name == QLatin1String(describe(d.backend).name))
            return d;
    }
    qFatal("no desktop %s", qPrintable(name));
}

// Any backend other than Gnome or Cinnamon gets a MATE setter. The table holds exactly these
// three, so each entry gets its own setter.
std::unique_ptr<ThreadedWallpaperSetter> setterFor(const Desktop &d)
{
    switch (d.backend) {
    case WallpaperBackend::Gnome:
        return std::make_unique<GnomeWallpaperSetter>();
    case WallpaperBackend::Cinnamon:
        return std::make_unique<CinnamonWallpaperSetter>();
    default:
        return std::make_unique<MateWallpaperSetter>();
    }
}

// What gsettings prints for a key, as it printed it.
QString gsettingsGet(const char *schema, const char *key)
{
    QProcess process;
    process.start(QStringLiteral("gsettings"),
                  {QStringLiteral("get"), QLatin1String(schema), QLatin1String(key)});
    // On a timeout or a nonzero exit, the returned text is not a quoted GVariant string, so
    // parseGvariantString rejects it and a failed comparison shows gsettings' error. Trimming
    // drops the trailing newline, so "'zoom'\n" becomes "'zoom'".
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("(gsettings get failed: %1)")
            .arg(QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool schemaInstalled(const char *schema)
{
    QProcess process;
    // gsettings prints one schema per line, and only a whole-line match counts. If the run fails,
    // the empty output matches nothing, the result is false, and the caller skips.
    process.start(QStringLiteral("gsettings"), {QStringLiteral("list-schemas")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput())
        .split(u'\n')
        .contains(QLatin1String(schema));
}

// Sets an environment variable for the rest of a test, then puts it back.
class EnvironmentChange {
public:
    // Records whether the variable was set before overwriting it, so the destructor can tell an
    // unset variable from one that was set to an empty value.
    EnvironmentChange(const char *name, const QByteArray &value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvironmentChange()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    // A copy would restore the old value twice, the second time over a later change.
    EnvironmentChange(const EnvironmentChange &) = delete;
    EnvironmentChange &operator=(const EnvironmentChange &) = delete;

private:
    // Stored as a pointer, not copied; every caller here passes a string literal.
    const char *m_name;
    bool m_wasSet;
    QByteArray m_old;
};

// Collects what a setter tells its status and note handlers, from its
// worker thread.
class StatusLog {
public:
    // Both handlers run on the setter's worker thread, hence the mutex. They capture this, and
    // each test reads the log only after waitForIdle returns.
    void attach(WallpaperSetter &setter)
    {
        // A status arrives for every finished setWallpaper, as an empty string on success, so one
        // successful set leaves texts() equal to {""}.
        setter.setStatusHandler([this](const QString &problem) {
            std::lock_guard lock(m_mutex);
            m_texts.append(problem);
        });
        setter.setNoteHandler([this](const QString &note) {
            std::lock_guard lock(m_mutex);
            m_notes.append(note);
        });
    }
    // Returns a copy taken under the lock, so the caller never reads a list that the worker is
    // appending to.
    QStringList texts() const
    {
        std::lock_guard lock(m_mutex);
        return m_texts;
    }
    QStringList notes() const
    {
        std::lock_guard lock(m_mutex);
        return m_notes;
    }

private:
    // Mutable so that the const getters can lock it.
    mutable std::mutex m_mutex;
    QStringList m_texts;
    QStringList m_notes;
};

bool gsettingsSet(const char *schema, const char *key, const QString &value)
{
    // Runs without a shell, with the value as one argument in GVariant text, such as "'vertical'".
    // Only exit code 0 counts; a process that could not start or crashed gives a negative code,
    // which also returns false.
    return QProcess::execute(QStringLiteral("gsettings"),
                             {QStringLiteral("set"), QLatin1String(schema), QLatin1String(key), value}) == 0;
}

// Compiles a copy of GNOME's background schema, changed by edit, into folder.
bool compileGnomeSchema(const QString &folder, const std::function<void(QString &)> &edit)
{
    // Reads from the fixed system schema folder. A missing file reads as empty, and false lets the
    // caller skip.
    const QString system = QStringLiteral("/usr/share/glib-2.0/schemas/");
    QString schema = QString::fromUtf8(
        test::readFile(system + QStringLiteral("org.gnome.desktop.background.gschema.xml")));
    const QByteArray enums = test::readFile(system + QStringLiteral("org.gnome.desktop.enums.xml"));
    if (schema.isEmpty() || enums.isEmpty())
        return false;
    // The edit works on the XML text before it is written.
    edit(schema);
    test::writeFile(folder + QStringLiteral("/org.gnome.desktop.background.gschema.xml"), schema.toUtf8());
    // The background schema's enum-typed keys refer to these enum definitions, so they are
    // compiled alongside it.
    test::writeFile(folder + QStringLiteral("/org.gnome.desktop.enums.xml"), enums);
    const QString compiler = QStandardPaths::findExecutable(QStringLiteral("glib-compile-schemas"));
    // glib-compile-schemas writes the compiled file into folder. A missing compiler gives false
    // rather than a failure.
    return !compiler.isEmpty() && QProcess::execute(compiler, {folder}) == 0;
}

} // namespace

class TestWallpaperGsettings : public QObject {
    Q_OBJECT

private:
    test::TempHome m_home; // before anything runs gsettings
    // Every picture path handed to a setter lies in this folder.
    QTemporaryDir m_pictures;

private slots:
    void initTestCase();
    void readsGvariantText_data();
    void readsGvariantText();
    void storesPicture_data();
    void storesPicture();
    void saysWhatIsMissing_data();
    void saysWhatIsMissing();
    void showsStyle_data();
    void showsStyle();
    void styleWithoutPicture_data();
    void styleWithoutPicture();
    void darkPicture_data();
    void darkPicture();
};

void TestWallpaperGsettings::initTestCase()
{
    // Settings go to $XDG_CONFIG_HOME/glib-2.0/settings/keyfile in the
    // temporary home, never to the user's own.
    qputenv("GSETTINGS_BACKEND", "keyfile");
    QVERIFY(m_pictures.isValid());
    if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty())
        QSKIP("gsettings is not installed (package libglib2.0-bin)");
}

// Text as GLib's gsettings 2.74 prints it; the round trips below rest on
// reading it right.
void TestWallpaperGsettings::readsGvariantText_data()
{
    // An empty text means the printed form must parse to the empty string. A null one means
    // parsing must fail, which keeps the "empty" row apart from the rejected rows.
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QString>("text"); // a null string: not one string

    // The trailing newline is accepted, and %20 stays as printed.
    QTest::newRow("plain") << "'file:///a%20b.jpg'\n" << "file:///a%20b.jpg";
    QTest::newRow("empty") << "''" << "";
    // gsettings switches to double quotes when the text holds a single quote, escaping both the
    // double quote and the backslash.
    QTest::newRow("single quote: double quotes around it")
        << R"("/tmp/it's \"q\" \\ x")" << R"(/tmp/it's "q" \ x)";
    QTest::newRow("double quote alone") << R"('/tmp/ab"c')" << R"(/tmp/ab"c)";
    QTest::newRow("controls and non-ASCII")
        << R"('Ünï ☃\n\t\u0001\u007f\U0001f600')"
        << QStringLiteral("Ünï ☃\n\t\u0001\u007f😀");
    // Rejected: a value that is not a string, text after the string, and an escape cut short.
    QTest::newRow("not a string") << "uint32 5" << QString();
    QTest::newRow("two strings") << "'a' 'b'" << QString();
    QTest::newRow("cut short") << R"('\u00')" << QString();
}

void TestWallpaperGsettings::readsGvariantText()
{
    QFETCH(QString, printed);
    QFETCH(QString, text);
    const std::optional<QString> read = parseGvariantString(printed);
    QCOMPARE(read.has_value(), !text.isNull());
    if (read)
        QCOMPARE(*read, text);
}

void TestWallpaperGsettings::storesPicture_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QString>("name");
    // This row's name begins with a dash, as a command line option would.
    QTest::addColumn<bool>("relative"); // given relative to the current folder

    const struct {
        const char *row;
        QString name;
        bool relative;
    } names[] = {
        {"blanks and hash", QStringLiteral("my pictures #1.jpg"), false},
        {"percent and question mark", QStringLiteral("100% done?.png"), false},
        {"quotes", QStringLiteral(R"(it's "x".jpg)"), false},
        {"backslash and shell", QStringLiteral(R"(a\b $(x) `y`;.jpg)"), false},
        {"non-ASCII", QStringLiteral("Ünïcode ☃ 😀.jpg"), false},
        {"tab and newline", QStringLiteral("a\tb\nc.jpg"), false},
        {"leading dash, relative", QStringLiteral("-x.jpg"), true},
    };
    for (const Desktop &d : desktops) {
        const char *desktop = describe(d.backend).name;
        // Each desktop gets every name, which makes 3 × 7 = 21 rows.
        for (const auto &n : names)
            QTest::addRow("%s: %s", desktop, n.row)
                << QString::fromLatin1(desktop) << n.name << n.relative;
    }
}

// The key holds exactly the picture's URI or path, read by a gsettings of
// our own, whatever characters its name has.
void TestWallpaperGsettings::storesPicture()
{
    QFETCH(QString, desktop);
    QFETCH(QString, name);
    QFETCH(bool, relative);
    const Desktop &d = desktopNamed(desktop);
    // A missing schema skips the row. Where it is installed, canWorkHere must hold.
    if (!schemaInstalled(d.schema))
        QSKIP(qPrintable(QStringLiteral("the schema %1 is not installed (package %2)")
                             .arg(QLatin1String(d.schema), QLatin1String(d.schemaPackage))));
    QVERIFY(canWorkHere(d.backend));

    const QString path = m_pictures.filePath(name);
    // The file only has to exist; its content is never read.
    test::writeFile(path, "not looked at");
    const QString given = relative ? name : path;
    const QString previousFolder = QDir::currentPath();
    // A relative name is resolved against the current folder, so that folder becomes the picture
    // folder. The scope guard restores it even when a QVERIFY returns early.
    if (relative)
        QVERIFY(QDir::setCurrent(m_pictures.path()));
    auto restoreFolder = qScopeGuard([&] { QDir::setCurrent(previousFolder); });

    auto setter = setterFor(d);
    StatusLog status;
    status.attach(*setter);
    setter->setWallpaper(given);
    QVERIFY(setter->waitForIdle(std::chrono::seconds(60)));
    QVERIFY2(setter->lastSucceeded(), qPrintable(status.texts().join(u'\n')));
    // Exactly one status, and an empty one, so the success produced no problem text.
    QCOMPARE(status.texts(), QStringList{QString()});

    const QString printed = gsettingsGet(d.schema, d.key);
    const std::optional<QString> held = parseGvariantString(printed);
    QVERIFY2(held, qPrintable(printed));
    // The comparison is always with the absolute path, also for a name given relative, so the
    // setter must have resolved it.
    if (!d.uri) {
        QCOMPARE(*held, path);
        return;
    }
    // FullyEncoded percent-encodes the path. For example, "my pictures #1.jpg" ends in
    // my%20pictures%20%231.jpg, so the # cannot start a fragment.
    QCOMPARE(*held, QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    // Every character that means something in a URI is encoded: decoded,
    // the URI is the whole path again, none of it taken for a query or a fragment.
    const QUrl url(*held, QUrl::StrictMode);
    QVERIFY(url.isValid());
    QCOMPARE(url.toLocalFile(), path);
    // Only 0x21 to 0x7e may appear, so a blank, a tab, a newline and non-ASCII characters must all
    // be percent-encoded.
    for (const QChar c : *held)
        QVERIFY2(c.unicode() > 0x20 && c.unicode() < 0x7f, qPrintable(*held));
    // GNOME's dark key must hold the same URI. The two optionals are compared directly.
    if (d.backend == WallpaperBackend::Gnome)
        QCOMPARE(parseGvariantString(gsettingsGet(d.schema, "picture-uri-dark")), held);
}

void TestWallpaperGsettings::saysWhatIsMissing_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("advice"); // what the user is told to install

    // Four setups for each desktop, which makes 12 rows.
    for (const Desktop &d : desktops) {
        const char *desktop = describe(d.backend).name;
        const QString name = QString::fromLatin1(desktop);
        const QString package = QString::fromLatin1(d.schemaPackage);
        QTest::addRow("%s: no schemas at all", desktop) << name << "no schemas" << package;
        QTest::addRow("%s: other schemas only", desktop) << name << "other schemas" << package;
        QTest::addRow("%s: no gsettings", desktop) << name << "no gsettings" << "libglib2.0-bin";
        // GLib's stand-in when dconf is missing: each run of gsettings
        // starts afresh, so only the read-back shows that nothing was kept.
        QTest::addRow("%s: settings not kept", desktop)
            << name << "memory backend" << "dconf-gsettings-backend";
    }
}

void TestWallpaperGsettings::saysWhatIsMissing()
{
    QFETCH(QString, desktop);
    QFETCH(QString, setup);
    QFETCH(QString, advice);
    const Desktop &d = desktopNamed(desktop);

    // The worker's gsettings inherits the environment changed here.
    QTemporaryDir data;
    QVERIFY(data.isValid());
    // Each optional is filled only in its own branch, and the destructor of each filled one puts
    // the variable back when the test returns.
    std::optional<EnvironmentChange> dataDirs;
    std::optional<EnvironmentChange> schemaDir;
    std::optional<EnvironmentChange> path;
    std::optional<EnvironmentChange> backend;
    // An empty schema folder leaves no compiled file. The other setup compiles a single unrelated
    // schema, so gsettings runs but lacks the desktop's schema.
    if (setup == u"no schemas" || setup == u"other schemas") {
        // GLib looks for compiled schemas in GSETTINGS_SCHEMA_DIR, XDG_DATA_DIRS
        // and XDG_DATA_HOME, the temporary home's, which has none.
        const QString folder = data.filePath(QStringLiteral("glib-2.0/schemas"));
        QVERIFY(QDir().mkpath(folder));
        if (setup == u"other schemas") {
            const QString compiler =
                QStandardPaths::findExecutable(QStringLiteral("glib-compile-schemas"));
            if (compiler.isEmpty())
                QSKIP("glib-compile-schemas is not installed (package libglib2.0-bin)");
            test::writeFile(folder + QStringLiteral("/org.example.other.gschema.xml"),
                            R"(<schemalist>
  <schema id="org.example.other" path="/org/example/other/">
    <key name="colour" type="s"><default>'red'</default></key>
  </schema>
</schemalist>
)");
            QCOMPARE(QProcess::execute(compiler, {folder}), 0);
        }
        // Pointing XDG_DATA_DIRS at the temporary folder keeps the system schemas under /usr/share
        // out of sight.
        dataDirs.emplace("XDG_DATA_DIRS", data.path().toLocal8Bit());
        schemaDir.emplace("GSETTINGS_SCHEMA_DIR", folder.toLocal8Bit());
    } else if (setup == u"no gsettings") {
        // PATH is now a folder without a gsettings program, and canWorkHere must already report
        // that.
        path.emplace("PATH", data.path().toLocal8Bit());
        QVERIFY(!canWorkHere(d.backend));
    } else {
        // With the memory backend, writes succeed but each new gsettings process sees the
        // defaults, so only the read-back can fail.
        backend.emplace("GSETTINGS_BACKEND", "memory");
    }

    auto setter = setterFor(d);
    StatusLog status;
    status.attach(*setter);
    setter->setWallpaper(m_pictures.filePath(QStringLiteral("picture.jpg")));
    QVERIFY(setter->waitForIdle(std::chrono::seconds(60)));
    QVERIFY(!setter->lastSucceeded());

    const QStringList texts = status.texts();
    // The failure must produce exactly one status, naming both the desktop and the package to
    // install.
    QCOMPARE(texts.size(), 1);
    const QString &why = texts.first();
    QVERIFY2(why.contains(QLatin1String(describe(d.backend).desktop)), qPrintable(why));
    QVERIFY2(why.contains(QStringLiteral("Install the %1 package").arg(advice)), qPrintable(why));
}

void TestWallpaperGsettings::showsStyle_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("option"); // picture-options as gsettings prints it

    const struct {
        PictureStyle style;
        const char *option;
    } styles[] = {
        {PictureStyle::Fill, "'zoom'"},         {PictureStyle::Fit, "'scaled'"},
        {PictureStyle::Stretch, "'stretched'"}, {PictureStyle::Center, "'centered'"},
        {PictureStyle::Tile, "'wallpaper'"},    {PictureStyle::Span, "'spanned'"},
    };
    for (const Desktop &d : desktops) {
        const char *desktop = describe(d.backend).name;
        for (const auto &s : styles) {
            QTest::addRow("%s: %s", desktop, qPrintable(styleName(s.style)))
                << QString::fromLatin1(desktop) << int(s.style) << QString::fromLatin1(s.option);
        }
    }
}

// Each picture is set in the look asked for last: the desktop's own style,
// and its plain colour beside the picture.
void TestWallpaperGsettings::showsStyle()
{
    QFETCH(QString, desktop);
    QFETCH(int, style);
    QFETCH(QString, option);
    const Desktop &d = desktopNamed(desktop);
    if (!schemaInstalled(d.schema))
        QSKIP("the schema is not installed");
    // Each schema accepts one of these two spellings. Starting from a shading other than solid
    // shows that the setter itself wrote 'solid'.
    QVERIFY(gsettingsSet(d.schema, "color-shading-type", QStringLiteral("'vertical'")) ||
            gsettingsSet(d.schema, "color-shading-type", QStringLiteral("'vertical-gradient'")));

    auto setter = setterFor(d);
    // An empty answer means that every desktop here can show this style.
    QCOMPARE(setter->cannotShow(PictureStyle(style)), QString());
    StatusLog log;
    log.attach(*setter);
    // Another look first: the change must reach the worker.
    setter->setLook({PictureStyle::Fill, qRgb(1, 2, 3)});
    setter->setWallpaper(m_pictures.filePath(QStringLiteral("first.jpg")));
    setter->setLook({PictureStyle(style), qRgb(0x12, 0xab, 0xef)});
    setter->setWallpaper(m_pictures.filePath(QStringLiteral("second.jpg")));
    QVERIFY(setter->waitForIdle(std::chrono::seconds(60)));
    QVERIFY2(setter->lastSucceeded(), qPrintable(log.texts().join(u'\n')));

    QCOMPARE(gsettingsGet(d.schema, "picture-options"), option);
    QCOMPARE(gsettingsGet(d.schema, "primary-color"), QStringLiteral("'#12abef'"));
    QCOMPARE(gsettingsGet(d.schema, "color-shading-type"), QStringLiteral("'solid'"));
    QCOMPARE(log.notes(), QStringList());
}

void TestWallpaperGsettings::styleWithoutPicture_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("told");

    for (const Desktop &d : desktops) {
        const char *desktop = describe(d.backend).name;
        const QString name = QString::fromLatin1(desktop);
        // Each desktop gets three rows: a style of none must bring a note, and spanned must not.
        QTest::addRow("%s: none, Fill", desktop)
            << name << "none" << int(PictureStyle::Fill) << "zoom" << true;
        QTest::addRow("%s: none, Center", desktop)
            << name << "none" << int(PictureStyle::Center) << "centered" << true;
        QTest::addRow("%s: spanned, Fill", desktop)
            << name << "spanned" << int(PictureStyle::Fill) << "zoom" << false;
    }
}

// The style chosen in Vellicor replaces the desktop's, whatever it was;
// where that showed no picture, the user hears of it once.
void TestWallpaperGsettings::styleWithoutPicture()
{
    QFETCH(QString, desktop);
    QFETCH(QString, before);
    QFETCH(int, chosen);
    QFETCH(QString, after);
    QFETCH(bool, told);
    const Desktop &d = desktopNamed(desktop);
    if (!schemaInstalled(d.schema))
        QSKIP("the schema is not installed");
    // A schema without the style refuses the write, and the row is skipped.
    if (!gsettingsSet(d.schema, "picture-options", before))
        QSKIP(qPrintable(QStringLiteral("this version of %1 has no style %2")
                             .arg(QLatin1String(d.schema), before)));

    auto setter = setterFor(d);
    // The look is set before the first setWallpaper, so both sets use it.
    setter->setLook({PictureStyle(chosen), qRgb(0, 0, 0)});
    StatusLog log;
    log.attach(*setter);
    for (const char *name : {"first.jpg", "second.jpg"}) {
        setter->setWallpaper(m_pictures.filePath(QLatin1String(name)));
        QVERIFY(setter->waitForIdle(std::chrono::seconds(60)));
    }
    // One empty status for each of the two sets.
    QCOMPARE(log.texts(), (QStringList{QString(), QString()}));
    // after holds the bare value; gsettings prints it inside single quotes.
    QCOMPARE(gsettingsGet(d.schema, "picture-options"), u'\'' + after + u'\'');
    if (told) {
        QCOMPARE(log.notes().size(), 1);
        const QString note = log.notes().first();
        // The note names the desktop and gives the old and the new style in double quotes, such as
        // "none" and "zoom".
        QVERIFY2(note.contains(QLatin1String(describe(d.backend).desktop)) &&
                     note.contains(u"\"none\"") && note.contains(u'"' + after + u'"'),
                 qPrintable(note));
    } else {
        QCOMPARE(log.notes(), QStringList());
    }
}

void TestWallpaperGsettings::darkPicture_data()
{
    QTest::addColumn<QString>("schemaChange");
    QTest::addColumn<bool>("succeeded");
    QTest::newRow("GNOME 42 and later: both keys") << "none" << true;
    QTest::newRow("before GNOME 42: no dark key") << "no dark key" << true;
    QTest::newRow("dark key refuses the picture") << "dark key refuses" << false;
}

// GNOME shows the dark key's picture in its dark style: it is written and
// read back like the other one; a GNOME without it is no failure.
void TestWallpaperGsettings::darkPicture()
{
    QFETCH(QString, schemaChange);
    QFETCH(bool, succeeded);
    QTemporaryDir schemas;
    QVERIFY(schemas.isValid());
    // The lazy .*? with DotMatchesEverythingOption spans the key's lines only up to its own
    // </key>, so no other key is touched.
    const bool compiled = compileGnomeSchema(schemas.path(), [&](QString &xml) {
        static const QRegularExpression darkKey(
            QStringLiteral("<key name=\"picture-uri-dark\" type=\"s\">.*?</key>"),
            QRegularExpression::DotMatchesEverythingOption);
        if (schemaChange == u"no dark key")
            xml.remove(darkKey);
        else if (schemaChange == u"dark key refuses")
            xml.replace(darkKey, QStringLiteral("<key name=\"picture-uri-dark\" type=\"s\"><choices>"
                                                "<choice value=\"\"/></choices><default>''</default></key>"));
    });
    if (!compiled)
        QSKIP("GNOME's schemas or glib-compile-schemas are not installed");
    // gsettings reads the compiled copy instead of the system schemas until this function returns.
    EnvironmentChange schemaDir("GSETTINGS_SCHEMA_DIR", schemas.path().toLocal8Bit());

    const QString path = m_pictures.filePath(QStringLiteral("dark.jpg"));
    const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    GnomeWallpaperSetter setter;
    StatusLog log;
    log.attach(setter);
    setter.setWallpaper(path);
    QVERIFY(setter.waitForIdle(std::chrono::seconds(60)));
    QCOMPARE(setter.lastSucceeded(), succeeded);
    // picture-uri holds the URI in every row, including the one where the dark key refused.
    QCOMPARE(parseGvariantString(gsettingsGet("org.gnome.desktop.background", "picture-uri")), uri);
    if (succeeded) {
        QCOMPARE(log.texts(), QStringList{QString()});
        if (schemaChange == u"none")
            QCOMPARE(parseGvariantString(gsettingsGet("org.gnome.desktop.background", "picture-uri-dark")), uri);
    } else {
        QCOMPARE(log.texts().size(), 1);
        // The failure's single status names the refused key.
        QVERIFY2(log.texts().first().contains(u"picture-uri-dark"), qPrintable(log.texts().first()));
    }
}

// Runs the tests with a QCoreApplication, without a GUI. The moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(TestWallpaperGsettings)
#include "tst_wallpaper_gsettings.moc"
