/*
 * Tests the Plasma wallpaper setter against a fake Plasma shell served on a private D-Bus session
 * bus. FakePlasmaShell lives on a thread of its own at /PlasmaShell and runs each script it is
 * sent through runDesktopScript against fake desktops, recording the scripts and whether evil()
 * was reached. initTestCase builds the bus, thread and connection once; init resets the fake and
 * claims the shell's name before every test; setShellRunning claims or releases that name to act
 * out the shell starting or stopping. Each test drives a setter, waits for it with waitForIdle,
 * then reads the fake's desktops and scripts to see what changed. cleanupTestCase takes these down
 * in reverse order.
 */
#include "desktops/followingwallpaper.h"
#include "desktops/plasmaspan.h"
#include "desktops/plasmawallpaper.h"
#include "support/fakeplasmadesktops.h"
#include "support/privatesessionbus.h"
#include "support/testsupport.h"
#include "support/xobserver.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QMutex>
#include <QThread>
#include <QUrl>
#include <QtTest>

#include <memory>
#include <optional>

using namespace vellicor::platform;
using vellicor::test::FakeDesktop;

// Lets FakeDesktop ride in a QVariant, which QTest needs for the QList<FakeDesktop> data column in
// failuresAreToldInPlainWords_data.
Q_DECLARE_METATYPE(FakeDesktop)

namespace vellicor::test {
// For QCOMPARE's report of a desktop that differs.
char *toString(const FakeDesktop &desktop)
{
    // The plugin followed by each setting as key=value, for example "org.kde.color
    // Wallpaper/org.kde.color/General/Color=0,0,0".
    QString text = desktop.plugin;
    for (auto it = desktop.config.cbegin(); it != desktop.config.cend(); ++it)
        text += QStringLiteral(" %1=%2").arg(it.key(), it.value().toString());
    // QTest frees the returned string with delete[], so it must come from qstrdup rather than
    // point into the temporary QByteArray.
    return qstrdup(text.toUtf8().constData());
}
} // namespace vellicor::test

namespace {

// The name setShellRunning claims and releases; canWorkWhileTheShellRuns shows
// PlasmaWallpaperSetter::canWork following whether it has an owner.
const QString kService = QStringLiteral("org.kde.plasmashell");

// Stands in for the Plasma shell's scripting call: records each script, runs
// it against fake desktops and answers with what it printed, as the shell
// does. Its calls arrive on a thread of its own, so the test thread may block
// in waitForIdle while the shell answers.
class FakePlasmaShell : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.PlasmaShell")

public:
    // Clears the recorded scripts, the evil flag, the lock and any fixed answer, so each test
    // starts with only the desktops and screens it passes in.
    void reset(const QList<FakeDesktop> &desktops, const QList<QRect> &screens = {})
    {
        QMutexLocker lock(&m_mutex);
        m_desktops = desktops;
        m_screens = screens;
        m_scripts.clear();
        m_evilCalled = false;
        m_widgetsLocked = false;
        m_answer.reset();
    }
    QList<FakeDesktop> desktops() const
    {
        QMutexLocker lock(&m_mutex);
        return m_desktops;
    }
    QStringList scripts() const
    {
        QMutexLocker lock(&m_mutex);
        return m_scripts;
    }
    bool evilCalled() const
    {
        QMutexLocker lock(&m_mutex);
        return m_evilCalled;
    }
    // The shell refuses scripts, as Plasma does when its widgets are locked.
    void lockWidgets()
    {
        QMutexLocker lock(&m_mutex);
        m_widgetsLocked = true;
    }
    // Answers with this instead of what the script printed.
    void answerWith(const QString &answer)
    {
        QMutexLocker lock(&m_mutex);
        m_answer = answer;
    }

public slots:
    // Exported as a D-Bus method by ExportAllSlots in initTestCase; it holds the mutex for the
    // whole run, so the accessors called from the test thread never see a half-run script.
    QString evaluateScript(const QString &script)
    {
        QMutexLocker lock(&m_mutex);
        // Recorded before the lock check, so scripts() counts refused calls as well.
        m_scripts << script;
        if (m_widgetsLocked) {
            // The caller receives this D-Bus error in place of a reply; the empty string returned
            // below is not sent.
            sendErrorReply(QDBusError::Failed, QStringLiteral("Widgets are locked"));
            return {};
        }
        const vellicor::test::ScriptRun run =
            vellicor::test::runDesktopScript(m_desktops, script, m_screens);
        // Stays true once any script has reached evil(), until the next reset.
        m_evilCalled = m_evilCalled || run.evilCalled;
        if (!run.error.isEmpty()) {
            sendErrorReply(QDBusError::Failed, run.error);
            return {};
        }
        // A fixed answer wins even when it is empty: answerWith(QString()) makes the shell answer
        // "" whatever the script printed.
        return m_answer.value_or(run.printed);
    }

private:
    // Mutable so the const accessors can lock it; every member below is shared between the test
    // thread and the shell thread.
    mutable QMutex m_mutex;
    QList<FakeDesktop> m_desktops;
    QList<QRect> m_screens;
    QStringList m_scripts;
    bool m_evilCalled = false;
    bool m_widgetsLocked = false;
    std::optional<QString> m_answer;
};

// A setter run to the end: whether it set the picture, and the text its
// status handler was told.
struct Applied {
    // True only when the setter reported the last job as successful.
    bool succeeded = false;
    QString status;
};

// Runs a fresh setter, with its default look, on one picture and waits up to 90 seconds; the
// status starts as "(not told)" so a handler that was never called differs from one told an empty
// string, which successful tests expect.
Applied applyWithSetter(const QString &path)
{
    PlasmaWallpaperSetter setter;
    // Written on the worker thread; read once waitForIdle has seen the job end.
    auto status = std::make_shared<QString>(QStringLiteral("(not told)"));
    setter.setStatusHandler([status](const QString &problem) { *status = problem; });
    setter.setWallpaper(path);
    // The text is meant to show in the failing QVERIFY2 message.
    if (!setter.waitForIdle(std::chrono::seconds(90)))
        return {false, QStringLiteral("(the setter did not finish)")};
    return {setter.lastSucceeded(), *status};
}

// Tests expect the desktops to hold exactly the string QUrl gives for the local path, and compare
// with this.
QString urlOf(const QString &path) { return QUrl::fromLocalFile(path).toString(); }

// For example imageSetting("Blur") gives "Wallpaper/org.kde.image/General/Blur".
QString imageSetting(const char *key)
{
    return QStringLiteral("Wallpaper/org.kde.image/General/") + QLatin1String(key);
}

// A picture of the size, its left half one colour and its right half another.
bool writeHalves(const QString &path, QSize size, QRgb left, QRgb right)
{
    // RGB32 has no alpha, so the colours read back as given.
    QImage image(size, QImage::Format_RGB32);
    image.fill(left);
    for (int y = 0; y < size.height(); ++y) {
        // Columns from width/2 on take the right colour: for a width of 1600, columns 800 to 1599.
        for (int x = size.width() / 2; x < size.width(); ++x)
            image.setPixel(x, y, right);
    }
    // Always saved as PNG, whatever suffix the path has.
    return image.save(path, "PNG");
}

} // namespace

// Shares one private bus, one fake shell and one picture folder across all tests; init returns the
// fake to an empty, running shell between them.
class TestWallpaperPlasma : public QObject {
    Q_OBJECT

public:
    // The shell's thread ends here too when a failed start left it running.
    ~TestWallpaperPlasma() override
    {
        // Waiting after quit keeps the QThread member from being destroyed while its thread still
        // runs.
        m_shellThread.quit();
        m_shellThread.wait();
    }

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void canWorkWhileTheShellRuns();
    void fileNamesArriveWhole_data();
    void fileNamesArriveWhole();
    void scriptKeepsAnyTextOneString_data();
    void scriptKeepsAnyTextOneString();
    void onlyPictureDesktopsChange();
    void styleAndColourReachTheDesktops_data();
    void styleAndColourReachTheDesktops();
    void spanGivesEachScreenItsPart();
    void spanPartsDoNotPileUpWhileTheShellRefuses();
    void eachScreenGetsItsOwnPicture();
    void failuresAreToldInPlainWords_data();
    void failuresAreToldInPlainWords();
    void shellThatComesAndGoes();

private:
    void setShellRunning(bool running);

    // Built in initTestCase before any session bus use and released last in cleanupTestCase.
    std::unique_ptr<vellicor::test::PrivateSessionBus> m_bus;
    QThread m_shellThread;
    // Owned here but living on m_shellThread; deleted only after that thread has stopped.
    FakePlasmaShell *m_shell = nullptr;
    // Optional so cleanupTestCase can drop it before disconnectFromBus removes the named
    // connection.
    std::optional<QDBusConnection> m_shellConnection;
    // Holds every picture the tests write; removed with the fixture.
    QTemporaryDir m_pictures;
};

void TestWallpaperPlasma::initTestCase()
{
    // Before anything in this process touches the session bus.
    m_bus = std::make_unique<vellicor::test::PrivateSessionBus>();
    if (!m_bus->started())
        QSKIP(qPrintable(QStringLiteral("No private D-Bus session: %1").arg(m_bus->problem())));
    QVERIFY(m_pictures.isValid());

    // The thread runs before the shell is moved onto it, so D-Bus calls to the shell are delivered
    // there while the test thread blocks in waitForIdle.
    m_shellThread.setObjectName(QStringLiteral("fake plasmashell"));
    m_shellThread.start();
    m_shell = new FakePlasmaShell;
    m_shell->moveToThread(&m_shellThread);
    // A named connection of the shell's own on the private bus; cleanupTestCase disconnects it by
    // the same name.
    m_shellConnection =
        QDBusConnection::connectToBus(m_bus->address(), QStringLiteral("fake plasmashell"));
    QVERIFY2(m_shellConnection->isConnected(),
             qPrintable(m_shellConnection->lastError().message()));
    // Object path and interface are where the setter's scripts are sent.
    QVERIFY(m_shellConnection->registerObject(QStringLiteral("/PlasmaShell"), m_shell,
                                              QDBusConnection::ExportAllSlots));
}

void TestWallpaperPlasma::init()
{
    // Null when initTestCase stopped early; otherwise every test starts with no desktops, no
    // screens and the shell's name owned, which also undoes a test that stopped the shell.
    if (m_shell) {
        m_shell->reset({});
        setShellRunning(true);
    }
}

void TestWallpaperPlasma::cleanupTestCase()
{
    // The name and object go before the connection is dropped and disconnected.
    if (m_shellConnection) {
        m_shellConnection->unregisterService(kService);
        m_shellConnection->unregisterObject(QStringLiteral("/PlasmaShell"));
        m_shellConnection.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake plasmashell"));
    }
    // The thread must end before the shell that lives on it is deleted.
    m_shellThread.quit();
    m_shellThread.wait();
    delete m_shell;
    m_shell = nullptr;
    m_bus.reset();
}

// Checks ownership first so asking for the state already held does nothing; a failed QVERIFY here
// returns only from this helper, with the test already marked failed.
void TestWallpaperPlasma::setShellRunning(bool running)
{
    const bool owned = m_shellConnection->interface()->isServiceRegistered(kService);
    if (running && !owned)
        QVERIFY(m_shellConnection->registerService(kService));
    else if (!running && owned)
        QVERIFY(m_shellConnection->unregisterService(kService));
}

void TestWallpaperPlasma::canWorkWhileTheShellRuns()
{
    // The shell's name is owned after init, so the first check passes; only the owner of the name
    // changes between the three checks.
    QVERIFY(PlasmaWallpaperSetter::canWork());
    setShellRunning(false);
    QVERIFY(!PlasmaWallpaperSetter::canWork());
    setShellRunning(true);
    QVERIFY(PlasmaWallpaperSetter::canWork());
}

void TestWallpaperPlasma::fileNamesArriveWhole_data()
{
    // Each name aims to break the script's quoting; several would call evil() if they did.
    QTest::addColumn<QString>("name");
    QTest::newRow("single quote") << QStringLiteral("a'b.jpg");
    // The C++ literal holds a backslash followed by a single quote.
    QTest::newRow("quote that closes a call") << QStringLiteral("x\\');evil();.jpg");
    QTest::newRow("double quote") << QStringLiteral("say \"cheese\"\");evil();(\".jpg");
    QTest::newRow("backslash") << QStringLiteral("back\\slash\\.jpg");
    QTest::newRow("newline") << QStringLiteral("two\nlines\");evil();.jpg");
    QTest::newRow("line separator") << QStringLiteral("a\u2028b.jpg");
    QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b.jpg");
    // A slash cannot be in a name, so the tag spans a folder and a file.
    QTest::newRow("script tag") << QStringLiteral("</script><script>evil()</script>.jpg");
    QTest::newRow("template") << QStringLiteral("`${evil()}`.jpg");
    QTest::newRow("url characters") << QStringLiteral("100% #1 ?x=y&z.jpg");
    QTest::newRow("percent escape") << QStringLiteral("%2e%2E%41.jpg");
    QTest::newRow("not ascii") << QStringLiteral("Grüße 日本 🌄.jpg");
    QTest::newRow("leading dash") << QStringLiteral("-rf $(evil).jpg");
}

// Two picture desktops must both end up with the file's URL after exactly one script, and no name
// may reach evil().
void TestWallpaperPlasma::fileNamesArriveWhole()
{
    QFETCH(QString, name);
    const QString path = m_pictures.filePath(name);
    // The content is not an image; only the file's existence matters here.
    vellicor::test::writeFile(path, QByteArrayLiteral("not read by the fake shell"));
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));

    const QString before = QStringLiteral("file:///usr/share/wallpapers/old.png");
    m_shell->reset({FakeDesktop::picture(before), FakeDesktop::picture(before)});
    const Applied applied = applyWithSetter(path);
    QVERIFY2(applied.succeeded, qPrintable(applied.status));
    QCOMPARE(applied.status, QString());

    QCOMPARE(m_shell->scripts().size(), 1);
    QVERIFY(!m_shell->evilCalled());
    for (const FakeDesktop &desktop : m_shell->desktops()) {
        QCOMPARE(desktop.image(), urlOf(path));
        // Turning the URL back into a local path must give the same path, so no character was lost
        // or changed.
        QCOMPARE(QUrl(desktop.image()).toLocalFile(), path);
    }
}

void TestWallpaperPlasma::scriptKeepsAnyTextOneString_data()
{
    // Text straight into the script, past the URL encoding that hides most
    // of these characters in real file URLs.
    QTest::addColumn<QString>("text");
    // Each row tries to end the string, start a comment or template, or break a line inside the
    // script.
    QTest::newRow("single quote") << QStringLiteral("x');evil();('");
    QTest::newRow("double quote") << QStringLiteral("x\");evil();(\"");
    QTest::newRow("backslash before quote") << QStringLiteral("x\\\");evil();//");
    QTest::newRow("trailing backslash") << QStringLiteral("x\\");
    QTest::newRow("newline") << QStringLiteral("x\n\");evil();//");
    QTest::newRow("carriage return") << QStringLiteral("x\r\");evil();//");
    QTest::newRow("line separator") << QStringLiteral("x\u2028\");evil();//");
    QTest::newRow("paragraph separator") << QStringLiteral("x\u2029y");
    // Built from pieces so the NUL sits between x and y inside the string.
    QTest::newRow("nul") << QString(QStringLiteral("x") + QChar(0) + QStringLiteral("y"));
    QTest::newRow("script tag") << QStringLiteral("</script><script>evil()</script>");
    QTest::newRow("comment") << QStringLiteral("*/ evil(); /*");
    QTest::newRow("template") << QStringLiteral("`${evil()}`");
    // Two UTF-16 units in QString, so both halves must stay together.
    QTest::newRow("outside the basic plane") << QStringLiteral("🌄");
}

// Runs the script PlasmaWallpaperSetter::script builds straight in the fake, without D-Bus, so the
// text is not URL-encoded first.
void TestWallpaperPlasma::scriptKeepsAnyTextOneString()
{
    QFETCH(QString, text);
    QList<FakeDesktop> desktops{FakeDesktop::picture(QStringLiteral("file:///old.png"))};

    const vellicor::test::ScriptRun run =
        vellicor::test::runDesktopScript(desktops, PlasmaWallpaperSetter::script(text));
    QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
    QVERIFY(!run.evilCalled);
    QCOMPARE(desktops.at(0).image(), text);
    // The script is expected to print JSON whose "images" array holds the text exactly.
    const QJsonObject answer = QJsonDocument::fromJson(run.printed.toUtf8()).object();
    QCOMPARE(answer.value(QStringLiteral("images")).toArray(), QJsonArray{text});
}

void TestWallpaperPlasma::onlyPictureDesktopsChange()
{
    const QString old = QStringLiteral("file:///usr/share/wallpapers/old.png");
    FakeDesktop first = FakeDesktop::picture(old);
    FakeDesktop colour{
        QStringLiteral("org.kde.color"),
        {{QStringLiteral("Wallpaper/org.kde.color/General/Color"), QStringLiteral("0,0,0")}}};
    FakeDesktop second = FakeDesktop::picture(old);
    second.config.insert(QStringLiteral("Wallpaper/org.kde.image/General/FillMode"),
                         QStringLiteral("2"));
    // A slideshow keeps an Image key of its own, under its own group.
    FakeDesktop slideshow{QStringLiteral("org.kde.slideshow"),
                          {{QStringLiteral("Wallpaper/org.kde.slideshow/General/Image"), old},
                           {QStringLiteral("Wallpaper/org.kde.slideshow/General/SlidePaths"),
                            QStringLiteral("/home/me/Pictures")}}};
    // Second already has FillMode 2, so its expected state differs from first only in keys the
    // setter writes anyway.
    m_shell->reset({first, colour, second, slideshow});

    const QString path = m_pictures.filePath(QStringLiteral("mixed.jpg"));
    vellicor::test::writeFile(path, QByteArrayLiteral("x"));
    const Applied applied = applyWithSetter(path);
    QVERIFY2(applied.succeeded, qPrintable(applied.status));

    const QList<FakeDesktop> after = m_shell->desktops();
    QCOMPARE(after.size(), 4);
    // Builds the expected state on the local copies: the new URL, Fill as mode 2, black as #000000
    // and blur off.
    for (FakeDesktop *d : {&first, &second}) {
        d->config[FakeDesktop::imageKey()] = urlOf(path);
        d->config[imageSetting("FillMode")] = QStringLiteral("2"); // Fill, the default look
        d->config[imageSetting("Color")] = QStringLiteral("#000000");
        d->config[imageSetting("Blur")] = QStringLiteral("false");
    }
    QCOMPARE(after.at(0), first);
    QCOMPARE(after.at(1), colour);
    QCOMPARE(after.at(2), second);
    QCOMPARE(after.at(3), slideshow);
}

void TestWallpaperPlasma::styleAndColourReachTheDesktops_data()
{
    // Style is stored as int and cast back to PictureStyle in the test.
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("fillMode");
    QTest::addColumn<bool>("each"); // a picture per screen

    // Plasma's FillMode value for each style: Fill 2, Fit 1, Stretch 0, Center 6, Tile 3.
    const struct {
        PictureStyle style;
        const char *fillMode;
    } styles[] = {
        {PictureStyle::Fill, "2"},   {PictureStyle::Fit, "1"},  {PictureStyle::Stretch, "0"},
        {PictureStyle::Center, "6"}, {PictureStyle::Tile, "3"},
    };
    for (const auto &s : styles) {
        // Each style runs once with one picture and once through the per-screen path, ten rows in
        // all.
        for (const bool each : {false, true}) {
            QTest::addRow("%s%s", qPrintable(styleName(s.style)), each ? ", per screen" : "")
                << int(s.style) << QString::fromLatin1(s.fillMode) << each;
        }
    }
}

// The style and the colour asked for last are written with each picture, on
// every picture desktop, the blur that would hide the colour turned off.
void TestWallpaperPlasma::styleAndColourReachTheDesktops()
{
    QFETCH(int, style);
    QFETCH(QString, fillMode);
    QFETCH(bool, each);
    // Blur on and FillMode 4 at the start, so the test can see both overwritten.
    FakeDesktop blurred = FakeDesktop::picture(QStringLiteral("file:///old.png"));
    blurred.config.insert(imageSetting("Blur"), QStringLiteral("true"));
    blurred.config.insert(imageSetting("FillMode"), QStringLiteral("4"));
    // One 800 by 600 screen for both desktops.
    m_shell->reset({blurred, blurred}, {{0, 0, 800, 600}});
    const QString path = m_pictures.filePath(QStringLiteral("styled.jpg"));
    vellicor::test::writeFile(path, QByteArrayLiteral("x"));

    PlasmaWallpaperSetter setter;
    // Every style in the data is expected to be showable on Plasma.
    QCOMPARE(setter.cannotShow(PictureStyle(style)), QString());
    auto status = std::make_shared<QString>(QStringLiteral("(not told)"));
    setter.setStatusHandler([status](const QString &problem) { *status = problem; });
    // The colour 0x12, 0xab, 0xef must reach the desktops as "#12abef".
    setter.setLook({PictureStyle(style), qRgb(0x12, 0xab, 0xef)});
    // A one-picture list, so the per-screen path writes the same look.
    if (each)
        setter.setWallpapers({path});
    else
        setter.setWallpaper(path);
    QVERIFY(setter.waitForIdle(std::chrono::seconds(90)));
    QVERIFY2(setter.lastSucceeded(), qPrintable(*status));
    for (const FakeDesktop &d : m_shell->desktops()) {
        QCOMPARE(d.image(), urlOf(path));
        QCOMPARE(d.config.value(imageSetting("FillMode")).toString(), fillMode);
        QCOMPARE(d.config.value(imageSetting("Color")).toString(), QStringLiteral("#12abef"));
        QCOMPARE(d.config.value(imageSetting("Blur")).toString(), QStringLiteral("false"));
    }
}

// Span: each screen shows its part of one picture laid over the rectangle
// around them, prepared in the cache folder; parts no longer shown go.
void TestWallpaperPlasma::spanGivesEachScreenItsPart()
{
    auto on = [](int screen) {
        FakeDesktop d = FakeDesktop::picture(QStringLiteral("file:///old.png"));
        d.screen = screen;
        return d;
    };
    // Screen 0 is at the right, 1 at the left.
    const QList<QRect> screens{{400, 0, 400, 300}, {0, 0, 400, 300}};
    m_shell->reset({on(0), on(1)}, screens);
    const QRgb red = qRgb(220, 20, 20), blue = qRgb(20, 20, 220);
    const QString path = m_pictures.filePath(QStringLiteral("wide.png"));
    // 1600 by 600 has the same shape as that rectangle, so it scales by half: the red left half
    // covers screen 1 and the blue right half screen 0.
    QVERIFY(writeHalves(path, {1600, 600}, red, blue));

    PlasmaWallpaperSetter setter;
    QCOMPARE(setter.cannotShow(PictureStyle::Span), QString());
    auto status = std::make_shared<QString>(QStringLiteral("(not told)"));
    setter.setStatusHandler([status](const QString &problem) { *status = problem; });
    setter.setLook({PictureStyle::Span, qRgb(0, 0, 0)});
    setter.setWallpaper(path);
    QVERIFY(setter.waitForIdle(std::chrono::seconds(90)));
    QVERIFY2(setter.lastSucceeded(), qPrintable(*status));

    const QList<FakeDesktop> after = m_shell->desktops();
    const QList<QRgb> seen{blue, red}; // the right screen, then the left
    QStringList parts;
    // Desktop i sits on screen i, so seen holds blue for desktop 0 and red for desktop 1.
    for (qsizetype i = 0; i < after.size(); ++i) {
        const QString part = QUrl(after.at(i).image()).toLocalFile();
        // Parts must be written to the span folder, never beside the user's picture.
        QCOMPARE(QFileInfo(part).absolutePath(), QDir(spanFolder()).absolutePath());
        const QImage image(part);
        // Each part is exactly one screen's size, 400 by 300.
        QCOMPARE(image.size(), QSize(400, 300));
        // JPEG moves colours a little; the half is plain.
        const QColor centre = image.pixelColor(200, 150);
        QVERIFY2(qAbs(centre.red() - qRed(seen.at(i))) < 16 &&
                     qAbs(centre.blue() - qBlue(seen.at(i))) < 16,
                 qPrintable(centre.name()));
        // Parts fit their screens exactly, so Fill, mode 2, is expected.
        QCOMPARE(after.at(i).config.value(imageSetting("FillMode")).toString(),
                 QStringLiteral("2"));
        parts.append(part);
    }
    QVERIFY(QFileInfo::exists(path)); // the user's picture is never written

    // Another style: the parts are no longer shown, and go.
    setter.setLook({PictureStyle::Fit, qRgb(0, 0, 0)});
    setter.setWallpaper(path);
    QVERIFY(setter.waitForIdle(std::chrono::seconds(90)));
    QVERIFY2(setter.lastSucceeded(), qPrintable(*status));
    // With Fit the desktop shows the user's picture itself.
    QCOMPARE(m_shell->desktops().at(0).image(), urlOf(path));
    for (const QString &part : parts)
        QVERIFY2(!QFileInfo::exists(part), qPrintable(part));
}

// A shell that refuses every change (its desktops show another wallpaper
// type) leaves one picture's parts in the cache folder, never one set per
// change.
void TestWallpaperPlasma::spanPartsDoNotPileUpWhileTheShellRefuses()
{
    // Colour desktops make every change fail after the parts are prepared.
    auto colourOn = [](int screen) {
        FakeDesktop d{QStringLiteral("org.kde.color"), {}};
        d.screen = screen;
        return d;
    };
    m_shell->reset({colourOn(0), colourOn(1)}, {{0, 0, 400, 300}, {400, 0, 400, 300}});
    PlasmaWallpaperSetter setter;
    setter.setLook({PictureStyle::Span, qRgb(0, 0, 0)});
    for (int i = 0; i < 3; ++i) {
        const QString path = m_pictures.filePath(QStringLiteral("refused %1.png").arg(i));
        // The colours depend on i, so each of the three pictures differs.
        QVERIFY(writeHalves(path, {1600, 600}, qRgb(20 * i, 20, 20), qRgb(20, 20, 20 * i)));
        setter.setWallpaper(path);
        QVERIFY(setter.waitForIdle(std::chrono::seconds(90)));
        QVERIFY(!setter.lastSucceeded());
        // Two screens give two parts; after every refused attempt only the latest attempt's parts
        // remain.
        QCOMPARE(QDir(spanFolder()).entryList(QDir::Files).size(), 2);
    }
}

// A picture per screen: screens taken left to right, then top to bottom;
// every activity's desktop on a screen gets that screen's picture; a desktop
// on no screen and one of another type keep theirs.
void TestWallpaperPlasma::eachScreenGetsItsOwnPicture()
{
    const QString old = QStringLiteral("file:///usr/share/wallpapers/old.png");
    auto on = [&](int screen) {
        FakeDesktop d = FakeDesktop::picture(old);
        d.screen = screen;
        return d;
    };
    FakeDesktop colour{QStringLiteral("org.kde.color"), {}};
    colour.screen = 2;
    // Screen 0 is at the right, 1 at the left, 2 below it.
    const QList<QRect> screens{{1920, 0, 1920, 1080}, {0, 0, 1920, 1080}, {0, 1080, 1920, 1080}};
    // Desktop 3 is another activity's desktop on screen 1; the colour desktop is on screen 2, and
    // the last desktop is on no screen, -1.
    m_shell->reset({on(0), on(1), on(2), on(1), colour, on(-1)}, screens);

    QStringList paths;
    for (const QString &name :
         {QStringLiteral("left.jpg"), QStringLiteral("below \"); evil(); (\".jpg"),
          QStringLiteral("right.jpg")}) {
        paths.append(m_pictures.filePath(name));
        vellicor::test::writeFile(paths.last(), QByteArrayLiteral("x"));
    }
    PlasmaWallpaperSetter setter;
    auto status = std::make_shared<QString>(QStringLiteral("(not told)"));
    setter.setStatusHandler([status](const QString &problem) { *status = problem; });
    setter.setWallpapers(paths);
    QVERIFY(setter.waitForIdle(std::chrono::seconds(90)));
    QVERIFY2(setter.lastSucceeded(), qPrintable(*status));
    QCOMPARE(*status, QString());
    QVERIFY(!m_shell->evilCalled());

    const QList<FakeDesktop> after = m_shell->desktops();
    QCOMPARE(after.at(0).image(), urlOf(paths[2]));
    QCOMPARE(after.at(1).image(), urlOf(paths[0]));
    QCOMPARE(after.at(2).image(), urlOf(paths[1]));
    QCOMPARE(after.at(3).image(), urlOf(paths[0])); // another activity on the left screen
    QCOMPARE(after.at(4), colour);
    // The desktop on no screen keeps its old picture.
    QCOMPARE(after.at(5).image(), old);

    // Two pictures for three screens: the third screen takes the first again.
    m_shell->reset({on(0), on(1), on(2)}, screens);
    setter.setWallpapers(paths.mid(0, 2));
    QVERIFY(setter.waitForIdle(std::chrono::seconds(90)));
    QVERIFY2(setter.lastSucceeded(), qPrintable(*status));
    QCOMPARE(m_shell->desktops().at(0).image(), urlOf(paths[0]));
}

void TestWallpaperPlasma::failuresAreToldInPlainWords_data()
{
    QTest::addColumn<QList<FakeDesktop>>("desktops");
    // Any text besides running, stopped and locked is given to answerWith.
    QTest::addColumn<QString>("shell"); // running, stopped, locked, or an answer to give
    QTest::addColumn<QString>("told");

    const QString old = QStringLiteral("file:///old.png");
    const FakeDesktop colour{QStringLiteral("org.kde.color"), {}};
    const FakeDesktop potd{QStringLiteral("org.kde.potd"), {}};
    FakeDesktop stuck = FakeDesktop::picture(old);
    // A picture desktop that keeps its old picture whatever is written, so only reading it back
    // can find the failure.
    stuck.ignoresWrites = true;

    QTest::newRow("no desktop shows a picture")
        << QList<FakeDesktop>{colour, potd} << QStringLiteral("running")
        << QStringLiteral("the desktops use another wallpaper type (org.kde.color, org.kde.potd); "
                          "choose 'Image' in Plasma's wallpaper settings");
    QTest::newRow("no desktops") << QList<FakeDesktop>{} << QStringLiteral("running")
                                 << QStringLiteral("the Plasma shell has no desktops");
    QTest::newRow("read-back differs")
        << QList<FakeDesktop>{FakeDesktop::picture(old), stuck} << QStringLiteral("running")
        << QStringLiteral(
               "a desktop still holds another picture after the change (file:///old.png");
    QTest::newRow("shell not running")
        << QList<FakeDesktop>{FakeDesktop::picture(old)} << QStringLiteral("stopped")
        << QStringLiteral("the Plasma shell (plasmashell) is not running");
    QTest::newRow("shell refuses") << QList<FakeDesktop>{FakeDesktop::picture(old)}
                                   << QStringLiteral("locked")
                                   << QStringLiteral("the Plasma shell said: Widgets are locked");
    QTest::newRow("shell answers nothing") << QList<FakeDesktop>{FakeDesktop::picture(old)}
                                           << QString() << QStringLiteral("gave no answer");
    QTest::newRow("shell answers something else")
        << QList<FakeDesktop>{FakeDesktop::picture(old)} << QStringLiteral("undefined")
        << QStringLiteral("answer could not be read: undefined");
}

void TestWallpaperPlasma::failuresAreToldInPlainWords()
{
    QFETCH(QList<FakeDesktop>, desktops);
    QFETCH(QString, shell);
    QFETCH(QString, told);

    m_shell->reset(desktops);
    if (shell == QLatin1String("stopped"))
        setShellRunning(false);
    else if (shell == QLatin1String("locked"))
        m_shell->lockWidgets();
    else if (shell != QLatin1String("running"))
        m_shell->answerWith(shell);

    const QString path = m_pictures.filePath(QStringLiteral("refused.jpg"));
    vellicor::test::writeFile(path, QByteArrayLiteral("x"));
    const Applied applied = applyWithSetter(path);
    QVERIFY(!applied.succeeded);
    const QString prefix = QStringLiteral("The wallpaper could not be set on KDE Plasma: ");
    // Every failure starts with this prefix and then carries the row's reason.
    QVERIFY2(applied.status.startsWith(prefix), qPrintable(applied.status));
    QVERIFY2(applied.status.contains(told), qPrintable(applied.status));

    // Desktops the script may not change are as they were.
    const QList<FakeDesktop> after = m_shell->desktops();
    // Picture desktops that accept writes may already hold the new picture when the failure is
    // found, so only the others are checked.
    for (qsizetype i = 0; i < desktops.size(); ++i) {
        if (desktops.at(i).plugin != QLatin1String("org.kde.image") || desktops.at(i).ignoresWrites)
            QCOMPARE(after.at(i), desktops.at(i));
    }
}

// Builds main with a core application only; the .moc include after it supplies the meta-objects
// for both Q_OBJECT classes in this file.
QTEST_GUILESS_MAIN(TestWallpaperPlasma)
#include "tst_wallpaper_plasma.moc"

// The shell starts after Vellicor, on an X11 display: the root window holds
// the picture while there is no shell; once the shell owns its name, the
// current picture goes to its desktops at once; when it goes, the next
// picture is on the root window again; when it comes back, it gets that one.
void TestWallpaperPlasma::shellThatComesAndGoes()
{
    vellicor::test::XObserver x;
    // Skipped rather than failed when no X server is usable.
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !x.usable())
        QSKIP("needs an X server in DISPLAY (scripts/run-tests.sh starts one)");
    // The shell is stopped before the setter is built, so the backend chooser starts with x11 and
    // the start problem names the Plasma shell.
    setShellRunning(false);
    m_shell->reset({FakeDesktop::picture(QStringLiteral("file:///old.png"))});
    SessionEnvironment session;
    session.currentDesktop = QStringLiteral("KDE");
    session.display = qEnvironmentVariable("DISPLAY");
    // Given the Plasma service name, the setter is expected to change backend as that name gains
    // and loses an owner.
    FollowingWallpaperSetter setter(
        [session] { return chooseWallpaperBackend(session, &canWorkHere); },
        [](WallpaperBackend backend) { return createWallpaperSetter(backend); },
        {desktopServiceOf(WallpaperBackend::Plasma)});
    QCOMPARE(setter.name(), QStringLiteral("x11"));
    QVERIFY2(setter.startProblem().contains(u"Plasma shell"), qPrintable(setter.startProblem()));

    // A plain 32 by 24 picture; the path is empty if saving fails.
    const auto pictureOf = [this](const char *name, QRgb colour) {
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = m_pictures.filePath(QLatin1String(name));
        return image.save(path) ? path : QString();
    };
    // Compares as #rrggbb names, so only the colour counts.
    const auto rootShows = [&x](QRgb colour) {
        const std::optional<QRgb> pixel = x.wallpaperPixel(x.rootPixmap());
        return pixel && QColor(*pixel).name() == QColor(colour).name();
    };
    const auto shellShows = [this](const QString &path) {
        const QList<FakeDesktop> desktops = m_shell->desktops();
        // Only the first desktop is checked; reset gave the fake one.
        return !desktops.isEmpty() && desktops.first().image() == urlOf(path);
    };
    const QRgb red = qRgb(200, 40, 40), green = qRgb(40, 200, 40);

    const QString first = pictureOf("first.png", red);
    setter.setWallpaper(first);
    // Backend changes arrive asynchronously, so each step polls for up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(rootShows(red), 20000);
    setShellRunning(true);
    // The shell receives the current picture with no new setWallpaper call.
    QTRY_VERIFY_WITH_TIMEOUT(shellShows(first), 20000);
    QCOMPARE(setter.name(), QStringLiteral("plasma"));

    setShellRunning(false);
    QTRY_COMPARE_WITH_TIMEOUT(setter.name(), QStringLiteral("x11"), 20000);
    const QString second = pictureOf("second.png", green);
    setter.setWallpaper(second);
    QTRY_VERIFY_WITH_TIMEOUT(rootShows(green), 20000);
    // The fake keeps its desktops while stopped, so they still show the first picture.
    QVERIFY(shellShows(first));
    setShellRunning(true);
    // On its return the shell gets the picture set while it was away.
    QTRY_VERIFY_WITH_TIMEOUT(shellShows(second), 20000);
}
