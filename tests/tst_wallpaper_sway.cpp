// The wallpaper on real, headless Sways, and Vellicor itself on the Wayland
// platform, run by an unprivileged user (support/as-test-user.sh, which this
// program runs itself through). What the outputs show is read back with
// grim.
//
// Sway's stock configuration has its own "output * bg", and the swaybg Sway
// starts first stays over any started later: a picture counts only once it
// is on every output, with one swaybg left.

#include "desktops/uprightcopy.h"
#include "desktops/wlrootswallpaper.h"
#include "support/fakenotifierwatcher.h"
#include "support/phonephoto.h"
#include "support/privatesessionbus.h"
#include "support/swaysession.h"
#include "support/testsupport.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QtTest>

#include <climits>
#include <memory>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

using namespace vellicor::platform;
using vellicor::test::FakeNotifierWatcher;
using vellicor::test::SwaySession;
using vellicor::test::writeFile;

namespace {

constexpr int Patience = SwaySession::Patience;
const QColor swaysOwn(0x20, 0x40, 0x60);

bool sameColour(std::optional<QRgb> pixel, const QColor &colour)
{
    return pixel && qAbs(qRed(*pixel) - colour.red()) <= 3 &&
           qAbs(qGreen(*pixel) - colour.green()) <= 3 && qAbs(qBlue(*pixel) - colour.blue()) <= 3;
}

// Whether every output shows the colour; says what they show otherwise.
bool everyOutputShows(const SwaySession &sway, const QColor &colour, QString *seen)
{
    seen->clear();
    bool all = true;
    for (const QString &output : sway.outputs()) {
        const auto pixel = sway.colourOf(output);
        *seen += QStringLiteral("%1: %2 (not %3)  ")
                     .arg(output, pixel ? QColor(*pixel).name() : QStringLiteral("nothing"),
                          colour.name());
        all = all && sameColour(pixel, colour);
    }
    return all;
}

struct Outcome {
    bool succeeded = false;
    QString status = QStringLiteral("(none)");
    QString refused;
};

Outcome set(ThreadedWallpaperSetter &setter, const QString &path)
{
    Outcome outcome;
    setter.setStatusHandler([&](const QString &problem) { outcome.status = problem; });
    setter.setRefusalHandler([&](const QString &, const QString &why) { outcome.refused = why; });
    setter.setWallpaper(path);
    if (!setter.waitForIdle(std::chrono::milliseconds(4 * Patience)))
        qWarning("the setter did not finish");
    setter.setStatusHandler({});
    setter.setRefusalHandler({});
    outcome.succeeded = setter.lastSucceeded();
    return outcome;
}

// The rotation's pictures, in the order the program lists them.
struct Picture {
    const char *name;
    QColor colour;
};
const Picture rotation[] = {{"a.png", QColor(200, 30, 40)},
                            {"b.png", QColor(30, 180, 60)},
                            {"c.png", QColor(40, 50, 200)}};

} // namespace

class TestWallpaperSway : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void swaysOwnBackgroundGoes_data();
    void swaysOwnBackgroundGoes();
    void lineBreakIsRefused();
    void pictureOnEachOutput();
    void pictureStyles();
    void swayFoundWithoutSwaysock();
    void unreadablePictureIsRefused();
    void sayWhatCoversThePicture();
    void swaybgWhereSwayCannotBeAsked();
    void phonePhotoStandsUpright();
    void vellicorOnWayland();

private:
    QString picture(const QString &folder, const QString &name, const QColor &colour);
    void talkTo(const SwaySession &sway);
    bool pwned() const;

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<vellicor::test::PrivateSessionBus> m_bus;
    std::unique_ptr<FakeNotifierWatcher> m_watcher;
    std::unique_ptr<SwaySession> m_sway; // with its own background
    std::unique_ptr<WlrootsWallpaperSetter> m_setter;
    QString m_pictures;
};

void TestWallpaperSway::initTestCase()
{
    if (const QString why = qEnvironmentVariable("VELLICOR_UNPRIVILEGED_SKIP"); !why.isEmpty())
        QSKIP(qPrintable(why));
    for (const char *tool : {"sway", "swaybg", "grim", "wtype"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/install-deps.sh "
                                            "installs it)")
                                 .arg(QLatin1String(tool))));
    }
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_pictures = m_root->filePath(QStringLiteral("My Pictures"));
    QVERIFY(QDir().mkpath(m_pictures));

    m_bus = std::make_unique<vellicor::test::PrivateSessionBus>();
    if (!m_bus->started())
        QSKIP(qPrintable(m_bus->problem()));
    m_watcher = std::make_unique<FakeNotifierWatcher>();
    QVERIFY(m_watcher->start());

    QVERIFY(QDir().mkpath(m_root->filePath(QStringLiteral("sway"))));
    // "$mod" is a variable that Sway would put into a picture's name.
    m_sway = std::make_unique<SwaySession>(m_root->filePath(QStringLiteral("sway")),
                                           "set $mod Mod4\n"
                                           "xwayland disable\n"
                                           "workspace 1 output HEADLESS-1\n"
                                           "output * bg " + swaysOwn.name().toLatin1() +
                                               " solid_color\n");
    QVERIFY2(m_sway->problem().isEmpty(), qPrintable(m_sway->problem()));
    QString seen;
    QTRY_VERIFY2_WITH_TIMEOUT(everyOutputShows(*m_sway, swaysOwn, &seen), qPrintable(seen),
                              Patience);
    QCOMPARE(SwaySession::swaybgCount(m_sway->mark()), 1);
    m_setter = std::make_unique<WlrootsWallpaperSetter>();
}

void TestWallpaperSway::cleanupTestCase()
{
    m_setter.reset();
    if (m_sway && QTest::currentTestFailed())
        qInfo().noquote() << "Sway said:\n" << m_sway->log();
    m_sway.reset();
}

QString TestWallpaperSway::picture(const QString &folder, const QString &name,
                                   const QColor &colour)
{
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = folder + u'/' + name;
    if (!image.save(path, "PNG"))
        qWarning() << "cannot write" << path;
    return path;
}

// The setter of this process reaches Sway as a program of its session does.
void TestWallpaperSway::talkTo(const SwaySession &sway)
{
    const QProcessEnvironment env = sway.clientEnvironment();
    for (const QString &name : {QStringLiteral("SWAYSOCK"), QStringLiteral("WAYLAND_DISPLAY"),
                                QStringLiteral("XDG_RUNTIME_DIR")})
        qputenv(qPrintable(name), env.value(name).toLocal8Bit());
    qputenv(vellicor::test::sessionMark, sway.mark().toLocal8Bit());
}

bool TestWallpaperSway::pwned() const
{
    for (const QString &folder : {m_root->filePath(QStringLiteral("sway")), m_pictures,
                                  QDir::homePath(), QDir::currentPath()}) {
        if (QFile::exists(folder + QStringLiteral("/pwned")))
            return true;
    }
    return false;
}

void TestWallpaperSway::swaysOwnBackgroundGoes_data()
{
    QTest::addColumn<QString>("name");
    // Names that Sway's command parser, its variables or wordexp() would
    // read otherwise.
    const char *names[] = {
        "plain.png",
        "it's a \"pic\" ; exit.png",
        "$(touch pwned).png",
        "`touch pwned`.png",
        "two  blanks   three.png",
        "back\\slash\\n.png",
        "$mod and $$.png",
        "'s;quote before a semicolon.png",
        "star*[1]?.png",
        "comma,name.png",
        "~tilde {a,b}.png",
        "-dash.png",
        "#hash.png",
        "\xc3\x9c" "ber \xf0\x9f\x8c\x84 sky.png",
        "tab\there.png",
    };
    for (const char *name : names)
        QTest::newRow(name) << QString::fromUtf8(name);
}

void TestWallpaperSway::swaysOwnBackgroundGoes()
{
    QFETCH(QString, name);
    static int count = 0;
    const QColor colour = QColor::fromHsv((37 * ++count) % 360, 200, 230);
    const QString path = picture(m_pictures, name, colour);
    talkTo(*m_sway);

    const Outcome outcome = set(*m_setter, path);
    QVERIFY2(outcome.succeeded, qPrintable(outcome.status + outcome.refused));
    QCOMPARE(outcome.status, QString());
    QString seen;
    QTRY_VERIFY2_WITH_TIMEOUT(everyOutputShows(*m_sway, colour, &seen), qPrintable(seen),
                              Patience);
    QTRY_COMPARE_WITH_TIMEOUT(SwaySession::swaybgCount(m_sway->mark()), 1, Patience);
    QVERIFY2(!pwned(), "a name was run as a command");
}

void TestWallpaperSway::lineBreakIsRefused()
{
    talkTo(*m_sway);
    const QColor before(250, 200, 0);
    QVERIFY(set(*m_setter, picture(m_pictures, QStringLiteral("before.png"), before)).succeeded);
    QString seen;
    QTRY_VERIFY2_WITH_TIMEOUT(everyOutputShows(*m_sway, before, &seen), qPrintable(seen),
                              Patience);

    const Outcome outcome =
        set(*m_setter, picture(m_pictures, QStringLiteral("new\nline.png"), Qt::white));
    QVERIFY(!outcome.succeeded);
    QCOMPARE(outcome.refused, QStringLiteral("Sway cannot take a picture whose name holds a line "
                                             "break. Rename it."));
    QVERIFY2(everyOutputShows(*m_sway, before, &seen), qPrintable(seen));
}

// A picture per output, left to right, by Sway's IPC; then one picture for
// all again covers both.
void TestWallpaperSway::pictureOnEachOutput()
{
    talkTo(*m_sway);
    const WallpaperSetter::Monitors monitors = m_setter->monitors();
    QVERIFY2(monitors.perMonitor, qPrintable(monitors.why));
    QCOMPARE(monitors.count, 2);
    QCOMPARE(m_sway->outputs(), (QStringList{"HEADLESS-1", "HEADLESS-2"}));

    const QColor left(220, 60, 20);
    const QColor right(20, 160, 220);
    QString status = QStringLiteral("(none)");
    m_setter->setStatusHandler([&](const QString &problem) { status = problem; });
    m_setter->setWallpapers({picture(m_pictures, QStringLiteral("left; one.png"), left),
                             picture(m_pictures, QStringLiteral("right $mod.png"), right)});
    QVERIFY(m_setter->waitForIdle(std::chrono::milliseconds(4 * Patience)));
    m_setter->setStatusHandler({});
    QCOMPARE(status, QString());
    QVERIFY(m_setter->lastSucceeded());
    const auto shows = [&](const QString &output, const QColor &colour) {
        return sameColour(m_sway->colourOf(output), colour);
    };
    QTRY_VERIFY_WITH_TIMEOUT(shows(QStringLiteral("HEADLESS-1"), left), Patience);
    QTRY_VERIFY_WITH_TIMEOUT(shows(QStringLiteral("HEADLESS-2"), right), Patience);
    QTRY_COMPARE_WITH_TIMEOUT(SwaySession::swaybgCount(m_sway->mark()), 1, Patience);

    const QColor all(240, 240, 40);
    const Outcome outcome = set(*m_setter, picture(m_pictures, QStringLiteral("all.png"), all));
    QVERIFY2(outcome.succeeded, qPrintable(outcome.status + outcome.refused));
    QString seen;
    QTRY_VERIFY2_WITH_TIMEOUT(everyOutputShows(*m_sway, all, &seen), qPrintable(seen), Patience);
    QVERIFY2(!pwned(), "a name was run as a command");
}

// Fit and Center leave bands in the chosen colour beside a tall picture,
// the others cover the output with it; Span lays
// one picture of four upright stripes across both outputs: the first two on
// the left output, the last two on the right.
void TestWallpaperSway::pictureStyles()
{
    talkTo(*m_sway);
    const auto restore = qScopeGuard([this] { m_setter->setLook({}); });
    const auto shotAt = [&](const QString &output, qreal x) -> std::optional<QRgb> {
        const QImage shot = m_sway->shotOf(output);
        if (shot.isNull())
            return std::nullopt;
        return shot.pixel(int(shot.width() * x), shot.height() / 2);
    };

    const QColor band(200, 0, 200), tall(30, 200, 90);
    QImage portrait(30, 90, QImage::Format_RGB32);
    portrait.fill(tall);
    const QString portraitPath = m_pictures + QStringLiteral("/portrait.png");
    QVERIFY(portrait.save(portraitPath, "PNG"));
    // What the left edge and the middle of each output show, for each style
    // swaybg draws itself; the set is read back from swaybg's mode.
    const struct {
        PictureStyle style;
        QColor edge, middle;
    } styles[] = {{PictureStyle::Fit, band, tall},     {PictureStyle::Center, band, tall},
                  {PictureStyle::Stretch, tall, tall}, {PictureStyle::Tile, tall, tall},
                  {PictureStyle::Fill, tall, tall}};
    Outcome outcome;
    for (const auto &row : styles) {
        m_setter->setLook({row.style, band.rgb()});
        outcome = set(*m_setter, portraitPath);
        QVERIFY2(outcome.succeeded, qPrintable(outcome.status + outcome.refused));
        for (const QString &output : m_sway->outputs()) {
            const QString where = styleName(row.style) + u' ' + output;
            QTRY_VERIFY2_WITH_TIMEOUT(sameColour(shotAt(output, 0.05), row.edge), qPrintable(where),
                                      Patience);
            QVERIFY2(sameColour(shotAt(output, 0.5), row.middle), qPrintable(where));
            QVERIFY2(sameColour(shotAt(output, 0.95), row.edge), qPrintable(where));
        }
    }

    const QColor stripes[] = {QColor(220, 30, 30), QColor(30, 220, 30), QColor(30, 30, 220),
                              QColor(220, 220, 30)};
    QImage wide(400, 100, QImage::Format_RGB32);
    for (int i = 0; i < 4; ++i) {
        for (int x = i * 100; x < (i + 1) * 100; ++x) {
            for (int y = 0; y < 100; ++y)
                wide.setPixel(x, y, stripes[i].rgb());
        }
    }
    const QString widePath = m_pictures + QStringLiteral("/wide.png");
    QVERIFY(wide.save(widePath, "PNG"));
    m_setter->setLook({PictureStyle::Span, band.rgb()});
    QCOMPARE(m_setter->cannotShow(PictureStyle::Span), QString());
    outcome = set(*m_setter, widePath);
    QVERIFY2(outcome.succeeded, qPrintable(outcome.status + outcome.refused));
    const QStringList outputs = m_sway->outputs();
    QCOMPARE(outputs.size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(sameColour(shotAt(outputs[0], 0.25), stripes[0]), Patience);
    QVERIFY(sameColour(shotAt(outputs[0], 0.75), stripes[1]));
    QTRY_VERIFY_WITH_TIMEOUT(sameColour(shotAt(outputs[1], 0.25), stripes[2]), Patience);
    QVERIFY(sameColour(shotAt(outputs[1], 0.75), stripes[3]));
    // One copy for each output, and no more.
    QCOMPARE(QDir(uprightFolder()).entryList(QDir::Files).size(), 2);
}

// Started apart from Sway (by a service of the user's systemd, say), the
// program lacks SWAYSOCK: it finds Sway's socket in the runtime folder.
// swaybg of its own would stay under Sway's.
void TestWallpaperSway::swayFoundWithoutSwaysock()
{
    talkTo(*m_sway);
    qunsetenv("SWAYSOCK");
    const QColor colour(120, 20, 160);
    const Outcome outcome = set(*m_setter, picture(m_pictures, QStringLiteral("found.png"), colour));
    QVERIFY2(outcome.succeeded, qPrintable(outcome.status));
    QString seen;
    QTRY_VERIFY2_WITH_TIMEOUT(everyOutputShows(*m_sway, colour, &seen), qPrintable(seen),
                              Patience);
    QTRY_COMPARE_WITH_TIMEOUT(SwaySession::swaybgCount(m_sway->mark()), 1, Patience);
}

// Sway would take it without a word, and its swaybg draw black.
void TestWallpaperSway::unreadablePictureIsRefused()
{
    talkTo(*m_sway);
    const QColor before(10, 140, 140);
    QVERIFY(set(*m_setter, picture(m_pictures, QStringLiteral("kept.png"), before)).succeeded);
    QString seen;
    QTRY_VERIFY2_WITH_TIMEOUT(everyOutputShows(*m_sway, before, &seen), qPrintable(seen),
                              Patience);

    const QString locked = picture(m_pictures, QStringLiteral("locked.png"), Qt::white);
    QVERIFY(QFile::setPermissions(locked, QFile::WriteOwner));
    const Outcome outcome = set(*m_setter, locked);
    QVERIFY(!outcome.succeeded);
    QVERIFY2(outcome.refused.startsWith(u"it cannot be read ("), qPrintable(outcome.refused));
    QVERIFY2(everyOutputShows(*m_sway, before, &seen), qPrintable(seen));
}

// A swaybg that the configuration starts with exec, not through "output *
// bg", stays over the one Sway runs: the user is told which picture it
// shows and what to do.
void TestWallpaperSway::sayWhatCoversThePicture()
{
    talkTo(*m_sway);
    const QString own = picture(m_pictures, QStringLiteral("exec'd.png"), Qt::magenta);
    QProcess swaybg;
    swaybg.setProcessEnvironment(m_sway->clientEnvironment());
    swaybg.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    swaybg.start(QStringLiteral("swaybg"), {QStringLiteral("-i"), own});
    QVERIFY(swaybg.waitForStarted(Patience));
    QTRY_COMPARE_WITH_TIMEOUT(SwaySession::swaybgCount(m_sway->mark()), 2, Patience);

    const Outcome outcome =
        set(*m_setter, picture(m_pictures, QStringLiteral("covered.png"), Qt::cyan));
    QVERIFY(!outcome.succeeded);
    QCOMPARE(outcome.status,
             QStringLiteral("The wallpaper could not be set on Sway: Sway took the picture, but "
                            "a swaybg still shows \"%1\". If the Sway configuration starts "
                            "swaybg with exec, name the picture with \"output * bg\" there "
                            "instead.")
                 .arg(own));
    swaybg.kill();
    QVERIFY(swaybg.waitForFinished(Patience));
}

// A compositor without Sway's IPC: Vellicor's own swaybg, the one before
// ended once the new one has drawn.
void TestWallpaperSway::swaybgWhereSwayCannotBeAsked()
{
    const QString folder = m_root->filePath(QStringLiteral("plain sway"));
    const QString elsewhere = m_root->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(folder) && QDir().mkpath(elsewhere));
    SwaySession plain(folder, "xwayland disable\n");
    QVERIFY2(plain.problem().isEmpty(), qPrintable(plain.problem()));
    talkTo(plain);
    // No socket of Sway in reach: the Wayland display by its full path, and
    // the runtime folder another.
    qunsetenv("SWAYSOCK");
    qputenv("WAYLAND_DISPLAY", plain.waylandSocket().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", elsewhere.toLocal8Bit());
    QFile::setPermissions(elsewhere, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    WlrootsWallpaperSetter setter;
    QVERIFY(!setter.cannotShow(PictureStyle::Span).isEmpty());
    for (const Picture &p : rotation) {
        const Outcome outcome = set(setter, picture(folder, QString::fromLatin1(p.name), p.colour));
        QVERIFY2(outcome.succeeded, qPrintable(outcome.status));
        QString seen;
        QTRY_VERIFY2_WITH_TIMEOUT(everyOutputShows(plain, p.colour, &seen), qPrintable(seen),
                                  Patience);
        QTRY_COMPARE_WITH_TIMEOUT(SwaySession::swaybgCount(plain.mark()), 1, Patience);
    }
    if (QTest::currentTestFailed())
        qInfo().noquote() << "Sway said:\n" << plain.log();
}

// The program itself on the Wayland platform in the Sway session, with a
// tray that speaks StatusNotifierItem, as Wayland panels do.
// A phone's photo (support/phonephoto.h): swaybg ignores its orientation;
// it is given an upright copy, one for the picture shown, and no copy for a
// picture that needs no turning.
void TestWallpaperSway::phonePhotoStandsUpright()
{
    talkTo(*m_sway);
    const QColor blue = vellicor::test::PhotoTop, red = vellicor::test::PhotoBottom;
    const auto photo = [&](const QString &name) {
        const QString path = m_pictures + u'/' + name;
        if (!vellicor::test::writePhonePhoto(path))
            qWarning() << "cannot write" << path;
        return path;
    };
    const auto upright = [&](const QString &output) {
        const QImage shot = m_sway->shotOf(output);
        return !shot.isNull() &&
               sameColour(shot.pixel(shot.width() * 3 / 4, shot.height() / 4), blue) &&
               sameColour(shot.pixel(shot.width() / 4, shot.height() * 3 / 4), red);
    };
    const auto copies = [] {
        return QDir(uprightFolder()).entryList(QDir::Files).size();
    };

    for (const char *name : {"phone 1.jpg", "phone 2.jpg"}) {
        const Outcome outcome = set(*m_setter, photo(QLatin1String(name)));
        QVERIFY2(outcome.succeeded, qPrintable(outcome.status + outcome.refused));
        for (const QString &output : m_sway->outputs())
            QTRY_VERIFY2_WITH_TIMEOUT(upright(output), qPrintable(output), Patience);
        QCOMPARE(copies(), 1);
    }
    // Each output its own photo: a copy for each.
    m_setter->setWallpapers({photo(QStringLiteral("phone 3.jpg")), photo(QStringLiteral("phone 4.jpg"))});
    QVERIFY(m_setter->waitForIdle(std::chrono::milliseconds(4 * Patience)));
    QVERIFY(m_setter->lastSucceeded());
    for (const QString &output : m_sway->outputs())
        QTRY_VERIFY2_WITH_TIMEOUT(upright(output), qPrintable(output), Patience);
    QCOMPARE(copies(), 2);

    const QColor plain(90, 200, 90);
    const Outcome outcome = set(*m_setter, picture(m_pictures, QStringLiteral("plain.png"), plain));
    QVERIFY2(outcome.succeeded, qPrintable(outcome.status + outcome.refused));
    QString seen;
    QTRY_VERIFY2_WITH_TIMEOUT(everyOutputShows(*m_sway, plain, &seen), qPrintable(seen), Patience);
    QCOMPARE(copies(), 0);
}

void TestWallpaperSway::vellicorOnWayland()
{
    const QString home = m_root->filePath(QStringLiteral("vellicor home"));
    const QString folder = m_root->filePath(QStringLiteral("Rotation pictures"));
    QVERIFY(QDir().mkpath(home) && QDir().mkpath(folder));
    for (const Picture &p : rotation)
        picture(folder, QString::fromLatin1(p.name), p.colour);
    // An hour's delay in list order from the start, so that only the start
    // and the test change the picture.
    const QString data = home + QStringLiteral("/data/Vellicor/");
    writeFile(data + QStringLiteral("WallPaperTimer.txt"),
              "60\r\n" + folder.toUtf8() + "\r\n60\r\n1\r\n");
    writeFile(data + QStringLiteral("order.txt"), "1\r\n");
    writeFile(data + QStringLiteral("WallPaperIndex.txt"), "0\r\n");

    QProcessEnvironment env = m_sway->clientEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("sway"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus->address());
    const auto start = [&](QProcess &process, const QStringList &arguments) {
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process.start(QStringLiteral(VELLICOR_BINARY), arguments);
        return process.waitForStarted(Patience);
    };
    // The wallpaper is read on the output where no window opens.
    const QString output = QStringLiteral("HEADLESS-2");
    const auto shows = [&](const QColor &colour) { return sameColour(m_sway->colourOf(output), colour); };

    QProcess vellicor;
    QVERIFY(start(vellicor, {}));
    const qint64 pid = vellicor.processId();
    QByteArray told;
    const auto hasSaid = [&](const char *text) {
        told += vellicor.readAll();
        return told.contains(text);
    };
    const auto said = qScopeGuard([&] {
        if (QTest::currentTestFailed())
            qInfo().noquote() << "Vellicor said:\n" << QString::fromLocal8Bit(told + vellicor.readAll());
    });

    // The start's change; the tray icon, through the panel's watcher.
    QTRY_VERIFY_WITH_TIMEOUT(shows(rotation[0].colour), 4 * Patience);
    QTRY_COMPARE_WITH_TIMEOUT(m_watcher->items().size(), 1, Patience);
    const QString item = m_watcher->items().constFirst();
    QCOMPARE(FakeNotifierWatcher::toolTip(item), QStringLiteral("Vellicor"));
    // Started before, it starts minimised, which puts it into the tray.
    QTRY_VERIFY_WITH_TIMEOUT(m_sway->windowsOf(pid).isEmpty(), Patience);

    // A click on the tray icon brings the main window.
    QVERIFY(FakeNotifierWatcher::activate(item));
    QTRY_COMPARE_WITH_TIMEOUT(m_sway->windowsOf(pid).size(), 1, Patience);
    QVERIFY2(m_sway->windowsOf(pid)[0].contains(u"VELLICOR"), qPrintable(m_sway->windowsOf(pid)[0]));
    // The click brings the window to the user once Sway has mapped it; moved
    // away before that, it would come back by itself.
    QTRY_VERIFY_WITH_TIMEOUT(hasSaid("is brought to the user"), Patience);

    // --show from a second start brings the main window from a workspace
    // the user does not look at, focused.
    QVERIFY(m_sway->run("[pid=" + QByteArray::number(pid) + "] move container to workspace 7"));
    QTRY_VERIFY_WITH_TIMEOUT(m_sway->focusedPid() != pid, Patience);
    QProcess show;
    QVERIFY(start(show, {QStringLiteral("--show")}));
    QVERIFY(show.waitForFinished(Patience));
    QTRY_COMPARE_WITH_TIMEOUT(m_sway->focusedPid(), pid, Patience);

    // --next from a second start: the running one changes.
    QProcess next;
    QVERIFY(start(next, {QStringLiteral("--next")}));
    QVERIFY(next.waitForFinished(Patience));
    QCOMPARE(next.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(shows(rotation[1].colour), Patience);
    QCOMPARE(SwaySession::swaybgCount(m_sway->mark()), 1);

    // "Minimize All Open Windows" from the main window's menu, by keyboard
    // (after a moment for the program to take the new keyboard): the
    // program's own windows go, the main window into the tray, and no box
    // claims anything.
    QVERIFY(m_sway->run("[pid=" + QByteArray::number(pid) + "] focus"));
    QProcess keys;
    keys.setProcessEnvironment(m_sway->clientEnvironment());
    keys.start(QStringLiteral("wtype"),
               {QStringLiteral("-s"), QStringLiteral("1000"), QStringLiteral("-M"),
                QStringLiteral("alt"), QStringLiteral("d"),
                QStringLiteral("-m"), QStringLiteral("alt"), QStringLiteral("-s"),
                QStringLiteral("1500"), QStringLiteral("-k"), QStringLiteral("Down"),
                QStringLiteral("-s"), QStringLiteral("200"), QStringLiteral("-k"),
                QStringLiteral("Return")});
    QVERIFY(keys.waitForFinished(Patience));
    QCOMPARE(keys.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_sway->windowsOf(pid).isEmpty(), Patience);

    QVERIFY(FakeNotifierWatcher::activate(item));
    QTRY_COMPARE_WITH_TIMEOUT(m_sway->windowsOf(pid).size(), 1, Patience);

    // A panel whose tray shows no icon: minimising leaves the main window
    // where it is, as without a tray. The keys are sent while this program
    // answers the watcher's calls; --next then shows they were handled.
    m_watcher->hostRegistered = false;
    const auto hostBack = qScopeGuard([this] { m_watcher->hostRegistered = true; });
    QVERIFY(m_sway->run("[pid=" + QByteArray::number(pid) + "] focus"));
    keys.start(QStringLiteral("wtype"),
               {QStringLiteral("-s"), QStringLiteral("1000"), QStringLiteral("-M"),
                QStringLiteral("alt"), QStringLiteral("d"),
                QStringLiteral("-m"), QStringLiteral("alt"), QStringLiteral("-s"),
                QStringLiteral("1500"), QStringLiteral("-k"), QStringLiteral("Down"),
                QStringLiteral("-s"), QStringLiteral("200"), QStringLiteral("-k"),
                QStringLiteral("Return")});
    QTRY_VERIFY_WITH_TIMEOUT(keys.state() == QProcess::NotRunning, Patience);
    QCOMPARE(keys.exitCode(), 0);
    QProcess again;
    QVERIFY(start(again, {QStringLiteral("--next")}));
    QTRY_VERIFY_WITH_TIMEOUT(again.state() == QProcess::NotRunning, Patience);
    QTRY_VERIFY_WITH_TIMEOUT(shows(rotation[2].colour), Patience);
    QCOMPARE(m_sway->windowsOf(pid).size(), 1);

    vellicor.terminate();
    QVERIFY(vellicor.waitForFinished(Patience));
    QCOMPARE(vellicor.exitCode(), 0);
}

int main(int argc, char *argv[])
{
    // Runs itself again as an unprivileged user, in a session of its own.
    if (qEnvironmentVariableIsEmpty("VELLICOR_UNPRIVILEGED") &&
        qEnvironmentVariableIsEmpty("VELLICOR_UNPRIVILEGED_SKIP")) {
        char self[PATH_MAX] = {};
        const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
        std::vector<char *> arguments{const_cast<char *>("bash"),
                                      const_cast<char *>(VELLICOR_AS_TEST_USER), self};
        for (int i = 1; i < argc; ++i)
            arguments.push_back(argv[i]);
        arguments.push_back(nullptr);
        if (length > 0)
            ::execvp("bash", arguments.data());
        qputenv("VELLICOR_UNPRIVILEGED_SKIP", "support/as-test-user.sh could not be run");
    }
    QGuiApplication app(argc, argv);
    TestWallpaperSway test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wallpaper_sway.moc"
