// How the program's windows come and go: the close boxes of the secondary
// windows where there is no tray icon to come back through, windows that were
// minimised when they are asked for again, and Enter in the favourites lists.

#include "support/programfixture.h"
#include "ui/filelist.h"
#include "ui/folderlist.h"
#include "ui/form2.h"
#include "ui/form3.h"
#include "ui/form4.h"

#include <QMenuBar>
#include <QPointer>
#include <QWindow>
#include <QtTest>

using namespace vellicor;
using platform::Tray;

namespace {

// The program with its main window shown and active, a folder of pictures,
// and one more folder, "other", listed in both favourites files.
struct Started {
    Started()
    {
        f.addPicture(QStringLiteral("a.jpg"));
        QDir(f.home.path()).mkpath(QStringLiteral("other"));
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::blue);
        image.save(other() + QStringLiteral("/o.jpg"), "jpg");
        f.setSettings("5", "0", "1");
        for (const char *name : {"favorites.txt", "FavoriteSlides.txt"})
            f.setData(QString::fromLatin1(name), other().toUtf8() + "\r\n");
        form1 = &f.startShown();
        activate(*form1);
    }
    QString other() const { return f.home.path() + QStringLiteral("/other"); }
    static void activate(QWidget &w)
    {
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }
    // A command on a window's menu bar, clicked with the mouse.
    static void clickBar(QMainWindow &window, QAction *command)
    {
        activate(window);
        QMenuBar *bar = window.menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(command).center());
    }
    // "&Slide Show" on the main window, clicked.
    ui::Form3 &slideShow()
    {
        clickBar(*form1, form1->SlideShow);
        return f.program->forms.form3();
    }
    // Favorites > Open Favorites on the main window.
    ui::Form2 &wallpaperFavorites()
    {
        activate(*form1);
        test::chooseMenuItem(*form1, form1->Favorites, Qt::Key_A, {1});
        return f.program->forms.form2();
    }
    // Favorites > Open Favorites on the slide-show window.
    ui::Form4 &slideFavorites(ui::Form3 &form3)
    {
        activate(form3);
        test::chooseMenuItem(form3, form3.Favorites, Qt::Key_F, {1});
        return f.program->forms.form4();
    }
    // Shown in the normal state and in front.
    static void verifyInFront(QWidget &w)
    {
        QTRY_VERIFY(w.isVisible());
        QVERIFY(!(w.windowState() & Qt::WindowMinimized));
        QTRY_COMPARE(QApplication::activeWindow(), &w);
    }

    test::ProgramFixture f;
    ui::Form1 *form1 = nullptr;
};

// Opens secondary window 2, 3 or 4 the way a user reaches it.
QWidget &openWindow(Started &s, int number)
{
    switch (number) {
    case 2:
        return s.wallpaperFavorites();
    case 3:
        return s.slideShow();
    default:
        return s.slideFavorites(s.slideShow());
    }
}

} // namespace

class TestWindows : public QObject {
    Q_OBJECT

private slots:
    void closeBoxWithoutATray_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("mainShown");
        // The wallpaper favourites always go back to the main window; the
        // others leave it to the tray icon when there is one.
        QTest::newRow("wallpaper favourites, tray") << 2 << true << true;
        QTest::newRow("wallpaper favourites, no tray") << 2 << false << true;
        QTest::newRow("slide show, tray") << 3 << true << false;
        QTest::newRow("slide show, no tray") << 3 << false << true;
        QTest::newRow("slide-show favourites, tray") << 4 << true << false;
        QTest::newRow("slide-show favourites, no tray") << 4 << false << true;
    }

    // The close box, as the window manager sends it: the window unloads, and
    // where no tray icon leads back the main window comes back in front.
    void closeBoxWithoutATray()
    {
        QFETCH(int, number);
        QFETCH(bool, tray);
        QFETCH(bool, mainShown);
        Started s;
        s.f.fakes.tray.shown = tray;
        QWidget &window = openWindow(s, number);
        QTRY_VERIFY(window.isVisible());
        QVERIFY(!s.form1->isVisible());
        QPointer<QWidget> watch = &window;
        QVERIFY(window.windowHandle()->close());
        QTRY_VERIFY(watch.isNull());
        QVERIFY(!s.f.program->forms.isLoaded(number));
        if (mainShown)
            Started::verifyInFront(*s.form1);
        else
            QVERIFY(!s.form1->isVisible());
    }

    void minimisedWindowComesBackNormal_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("slide show") << 3;
        QTest::newRow("wallpaper favourites") << 2;
        QTest::newRow("slide-show favourites") << 4;
    }

    // A window minimised and left there while the user went back to the main
    // window through the tray icon comes back normal and in front when it is
    // asked for again, instead of the main window hiding for an icon.
    void minimisedWindowComesBackNormal()
    {
        QFETCH(int, number);
        Started s;
        QWidget *window = &openWindow(s, number);
        QTRY_VERIFY(window->isVisible());
        if (number == 3) {
            auto &form3 = static_cast<ui::Form3 &>(*window);
            Started::activate(form3);
            test::chooseMenuItem(form3, form3.Display, Qt::Key_D, {0}); // Minimize Vellicor
        } else {
            window->setWindowState(window->windowState() | Qt::WindowMinimized); // its title bar
        }
        QTRY_VERIFY(window->windowState() & Qt::WindowMinimized);

        s.f.fakes.tray.click(Tray::Click::Left);
        Started::verifyInFront(*s.form1);
        if (number == 2)
            s.wallpaperFavorites();
        else if (number == 3)
            s.slideShow();
        else
            s.slideFavorites(s.slideShow());

        Started::verifyInFront(*window);
        QVERIFY(!s.form1->isVisible());
    }

    // The main window minimised to the tray while the slide-show window was
    // open comes back normal when the slide-show window is left.
    void leavingBringsBackAMinimisedMainWindow()
    {
        Started s;
        ui::Form3 &form3 = s.slideShow();
        QTRY_VERIFY(form3.isVisible());
        s.f.fakes.tray.click(Tray::Click::Left);
        Started::verifyInFront(*s.form1);
        s.form1->setWindowState(s.form1->windowState() | Qt::WindowMinimized);
        QTRY_VERIFY(!s.form1->isVisible()); // into the tray

        Started::activate(form3);
        QTest::keyClick(&form3, Qt::Key_X, Qt::AltModifier); // "E&xit"
        Started::verifyInFront(*s.form1);
        QVERIFY(!form3.isVisible());
    }

    void enterSwitchesAsDoubleClickDoes_data()
    {
        QTest::addColumn<bool>("wallpaper");
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("wallpaper, Return") << true << Qt::Key_Return;
        QTest::newRow("wallpaper, Enter") << true << Qt::Key_Enter;
        QTest::newRow("slide show, Return") << false << Qt::Key_Return;
        QTest::newRow("slide show, Enter") << false << Qt::Key_Enter;
    }

    // Enter on the entry with the focus switches to it, as a double click
    // on it does, without a box.
    void enterSwitchesAsDoubleClickDoes()
    {
        QFETCH(bool, wallpaper);
        QFETCH(Qt::Key, key);
        Started s;
        const QByteArray both = s.other().toUtf8() + "\r\n" + s.f.pictures().toUtf8() + "\r\n";
        s.f.setData(wallpaper ? QStringLiteral("favorites.txt") : QStringLiteral("FavoriteSlides.txt"),
                    both);
        ui::Form3 *form3 = wallpaper ? nullptr : &s.slideShow();
        QMainWindow &listWindow = wallpaper ? static_cast<QMainWindow &>(s.wallpaperFavorites())
                                            : s.slideFavorites(*form3);
        QListWidget &list = wallpaper ? *s.f.program->forms.form2().List1
                                      : *s.f.program->forms.form4().List1;
        QTRY_VERIFY(listWindow.isVisible());
        Started::activate(listWindow);
        QCOMPARE(list.count(), 2);
        list.setFocus();
        if (wallpaper) // the main window's folder, to move away from
            QVERIFY(s.form1->Dir1->setPath(s.f.pictures()));

        QTest::keyClick(&list, Qt::Key_End);
        QTest::keyClick(&list, Qt::Key_Home); // "other", sorted first
        const qsizetype changes = s.f.fakes.wallpaper.set.size();
        QTest::keyClick(&list, key);
        QTRY_VERIFY(!listWindow.isVisible());
        QVERIFY(s.f.fakes.dialogs.boxes.isEmpty());
        if (wallpaper) {
            QVERIFY(s.form1->isVisible());
            QCOMPARE(s.form1->Dir1->path(), s.other());
            QCOMPARE(s.f.fakes.wallpaper.set.size(), changes + 1);
            QCOMPARE(s.f.fakes.wallpaper.set.last(), s.other() + QStringLiteral("/o.jpg"));
        } else {
            QVERIFY(form3->isVisible());
            QCOMPARE(form3->Dir1->path(), s.other());
            QCOMPARE(form3->File1->fileName(), QStringLiteral("o.jpg"));
        }
    }
};

QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
