// Which way of setting the wallpaper a session gets, and how the user hears
// that the desktop did not take a picture.

#include "desktops/wallpaper.h"
#include "support/programfixture.h"

#include <QtTest>

using namespace vellicor;
using namespace vellicor::platform;

Q_DECLARE_METATYPE(WallpaperBackend)

class TestWallpaperChoice : public QObject {
    Q_OBJECT

private slots:
    void chooseBackend_data();
    void chooseBackend();
    void failureIsToldOnceUntilAPictureTakes();
    void withoutTrayAFailureIsABoxNothingWaitsOn();
    void startProblemIsToldFromTheTray();
    void desktopChangeIsToldOnce();
};

void TestWallpaperChoice::chooseBackend_data()
{
    QTest::addColumn<QString>("currentDesktop");
    QTest::addColumn<QString>("desktopSession");
    QTest::addColumn<QString>("waylandDisplay");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("forced");
    QTest::addColumn<QString>("missing"); // backends that cannot work here, by name
    QTest::addColumn<WallpaperBackend>("expected");
    QTest::addColumn<bool>("problem"); // whether the user is told something at start

    using B = WallpaperBackend;
    const QString x = QStringLiteral(":0");
    const QString w = QStringLiteral("wayland-0");
    QTest::newRow("GNOME on Wayland") << "GNOME" << "gnome" << w << x << "" << "" << B::Gnome << false;
    QTest::newRow("Ubuntu") << "ubuntu:GNOME" << "ubuntu" << w << x << "" << "" << B::Gnome << false;
    QTest::newRow("Budgie") << "Budgie:GNOME" << "" << "" << x << "" << "" << B::Gnome << false;
    QTest::newRow("Unity, any case") << "unity" << "" << "" << x << "" << "" << B::Gnome << false;
    QTest::newRow("Pantheon") << "Pantheon" << "" << w << "" << "" << "" << B::Gnome << false;
    QTest::newRow("Cinnamon") << "X-Cinnamon" << "cinnamon" << "" << x << "" << "" << B::Cinnamon << false;
    QTest::newRow("MATE") << "MATE" << "mate" << "" << x << "" << "" << B::Mate << false;
    QTest::newRow("XFCE, lower case") << "xfce" << "" << "" << x << "" << "" << B::Xfce << false;
    QTest::newRow("Plasma on Wayland") << "KDE" << "plasmawayland" << w << x << "" << "" << B::Plasma << false;
    QTest::newRow("LXQt") << "LXQt" << "lxqt" << "" << x << "" << "" << B::Lxqt << false;
    QTest::newRow("Sway") << "sway" << "sway" << w << x << "" << "" << B::Wlroots << false;
    QTest::newRow("Hyprland") << "Hyprland" << "hyprland" << w << "" << "" << "" << B::Hyprland << false;
    QTest::newRow("second entry of the list") << "Unknown:XFCE" << "" << "" << x << "" << "" << B::Xfce << false;
    QTest::newRow("name only containing GNOME") << "GNOMEish" << "" << "" << x << "" << "" << B::X11 << false;
    QTest::newRow("session name only") << "" << "mate" << "" << x << "" << "" << B::Mate << false;
    QTest::newRow("session variant") << "" << "ubuntu-wayland" << w << "" << "" << "" << B::Gnome << false;
    QTest::newRow("session as a path") << "" << "/usr/share/xsessions/budgie-desktop" << "" << x << ""
                                       << "" << B::Gnome << false;
    QTest::newRow("desktop list beats session") << "XFCE" << "gnome" << "" << x << "" << "" << B::Xfce << false;
    QTest::newRow("first that can work") << "XFCE" << "gnome" << "" << x << "" << "xfce" << B::Gnome << true;
    QTest::newRow("tool missing on X11: root pixmap, and told")
        << "MATE" << "" << "" << x << "" << "mate" << B::X11 << true;
    QTest::newRow("tool missing on Wayland: none, and told")
        << "KDE" << "" << w << "" << "" << "plasma,wlroots" << B::None << true;
    QTest::newRow("plain window manager") << "" << "" << "" << x << "" << "" << B::X11 << false;
    QTest::newRow("empty list entries") << "::" << "" << "" << x << "" << "" << B::X11 << false;
    QTest::newRow("unknown Wayland compositor: swaybg")
        << "niri" << "" << w << x << "" << "" << B::Wlroots << false;
    QTest::newRow("unknown Wayland compositor without swaybg")
        << "niri" << "" << w << x << "" << "wlroots" << B::None << true;
    QTest::newRow("no display at all") << "" << "" << "" << "" << "" << "" << B::None << true;
    QTest::newRow("forced") << "GNOME" << "" << "" << x << "XFCE" << "" << B::Xfce << false;
    QTest::newRow("forced by a desktop name") << "" << "" << "" << x << "x-cinnamon" << "" << B::Cinnamon
                                              << false;
    QTest::newRow("forced but missing: kept, and told")
        << "GNOME" << "" << "" << x << "lxqt" << "lxqt" << B::Lxqt << true;
    QTest::newRow("forced name unknown: chosen as usual, and told")
        << "GNOME" << "" << "" << x << "enlightenment" << "" << B::Gnome << true;
}

void TestWallpaperChoice::chooseBackend()
{
    QFETCH(QString, currentDesktop);
    QFETCH(QString, desktopSession);
    QFETCH(QString, waylandDisplay);
    QFETCH(QString, display);
    QFETCH(QString, forced);
    QFETCH(QString, missing);
    QFETCH(WallpaperBackend, expected);
    QFETCH(bool, problem);
    const QStringList cannot = missing.split(u',', Qt::SkipEmptyParts);
    const SessionEnvironment session{currentDesktop, desktopSession, waylandDisplay,
                                     display,        QString(),      forced};
    const BackendChoice choice = chooseWallpaperBackend(session, [&](WallpaperBackend b) {
        return !cannot.contains(QLatin1String(describe(b).name));
    });
    QCOMPARE(choice.backend, expected);
    QCOMPARE(!choice.problem.isEmpty(), problem);
    // A problem names what to install, or the variable that chooses.
    if (problem) {
        QVERIFY2(choice.problem.contains(u"Install") || choice.problem.contains(u"VELLICOR_DESKTOP"),
                 qPrintable(choice.problem));
    }
}

void TestWallpaperChoice::failureIsToldOnceUntilAPictureTakes()
{
    test::ProgramFixture f;
    f.addPicture(QStringLiteral("a.jpg"));
    f.setSettings("5", "0", "1");
    f.start();
    QVERIFY(f.fakes.tray.shown);
    const QString failure = QStringLiteral("The wallpaper could not be set on XFCE: xfconf-query said no");

    f.fakes.wallpaper.report(failure);
    QTRY_COMPARE(f.fakes.tray.notes.size(), 1);
    QVERIFY(f.fakes.tray.notes[0].endsWith(failure));
    // Later ticks keep failing quietly.
    f.fakes.wallpaper.report(failure);
    f.fakes.wallpaper.report(failure);
    QTest::qWait(50);
    QCOMPARE(f.fakes.tray.notes.size(), 1);
    // A picture that takes clears it: the next failure is told again.
    f.fakes.wallpaper.report(QString());
    f.fakes.wallpaper.report(failure);
    QTRY_COMPARE(f.fakes.tray.notes.size(), 2);
    QVERIFY(f.fakes.dialogs.boxes.isEmpty());
    QVERIFY(f.fakes.dialogs.notices.isEmpty());
}

void TestWallpaperChoice::withoutTrayAFailureIsABoxNothingWaitsOn()
{
    test::ProgramFixture f;
    f.addPicture(QStringLiteral("a.jpg"));
    f.setSettings("5", "0", "1");
    f.start();
    f.fakes.tray.shown = false; // the desktop has no tray
    f.fakes.wallpaper.report(QStringLiteral("no way"));
    QTRY_COMPARE(f.fakes.dialogs.notices, QStringList{QStringLiteral("no way")});
    QVERIFY(f.fakes.dialogs.boxes.isEmpty()); // no modal box
    QVERIFY(f.fakes.tray.notes.isEmpty());
}

void TestWallpaperChoice::startProblemIsToldFromTheTray()
{
    test::ProgramFixture f;
    f.addPicture(QStringLiteral("a.jpg"));
    f.setSettings("5", "0", "1");
    f.fakes.wallpaper.setStartProblem(QStringLiteral("Vellicor cannot set the wallpaper on MATE"));
    f.start();
    QCOMPARE(f.fakes.tray.notes.size(), 1);
    QVERIFY(f.fakes.tray.notes[0].endsWith(u"on MATE"));
    QVERIFY(f.fakes.dialogs.notices.isEmpty());
}

// A setter that changed the desktop's picture style tells it with every
// picture it sets; the user hears it once, however often it comes, and a
// failure in between does not hide it.
void TestWallpaperChoice::desktopChangeIsToldOnce()
{
    test::ProgramFixture f;
    f.addPicture(QStringLiteral("a.jpg"));
    f.setSettings("5", "0", "1");
    f.start();
    QVERIFY(f.fakes.tray.shown);
    const QString note = QStringLiteral("The XFCE desktop showed no picture; its style is now zoomed.");

    f.fakes.wallpaper.note(note);
    f.fakes.wallpaper.report(QStringLiteral("no way"));
    f.fakes.wallpaper.note(note);
    f.fakes.wallpaper.report(QString());
    f.fakes.wallpaper.note(note);
    QTRY_COMPARE(f.fakes.tray.notes.size(), 2);
    QTest::qWait(50);
    QCOMPARE(f.fakes.tray.notes.size(), 2);
    QVERIFY(f.fakes.tray.notes[0].endsWith(note));
    QVERIFY(f.fakes.tray.notes[1].endsWith(u"no way"));
}

QTEST_MAIN(TestWallpaperChoice)
#include "tst_wallpaperchoice.moc"
