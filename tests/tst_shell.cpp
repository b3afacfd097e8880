/*
 * Checks the program's shell: the single-instance claim made in a temporary folder, the tray
 * icon's clicks and menu, the rule that hides a minimised window, and shutdown. The claim cases
 * build SingleInstance objects on one folder and compare the Claim each one returns, with the
 * first serving before a later one claims. The tray cases start a ProgramFixture whose fake tray
 * records whether the icon is shown and which entries its menu has, and fire its clicks and
 * actions directly. The last case walks a real platform::QtTray menu with keys.
 */
#include "app/shell.h"
#include "app/singleinstance.h"
#include "platform/qttray.h"
#include "support/programfixture.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <thread>
#include <unistd.h>

using namespace vellicor;
using platform::Tray;
using test::ProgramFixture;

class TestShell : public QObject {
    Q_OBJECT

private slots:
    void secondStartAsksTheFirstToComeForward()
    {
        QTemporaryDir dir;
        SingleInstance first(dir.path());
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        first.serve();
        // The spy exists before the second start, so the one request that start sends is counted.
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        // The second waits for the first's answer: it asks from a thread of
        // its own while this one serves.
        std::atomic<SingleInstance::Claim> second{SingleInstance::Claim::First};
        std::atomic<bool> ended{false};
        // The second claim blocks until it is answered, and the answer needs this thread's event
        // loop; hence the separate thread and the polling on ended.
        std::thread start([&] {
            second = SingleInstance(dir.path()).claim();
            ended = true;
        });
        // Joins even when a check below returns early; a std::thread destroyed while still
        // joinable ends the process through std::terminate.
        const auto join = qScopeGuard([&] { start.join(); });
        QTRY_VERIFY(ended.load());
        QCOMPARE(second.load(), SingleInstance::Claim::HandedOver);
        QCOMPARE(asked.count(), 1);
        QVERIFY(!(QFileInfo(dir.path()).permissions() & QFileDevice::ReadOther));
    }

    void folderOfAnotherUserIsNotTrusted()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("theirs");
        QVERIFY(QDir().mkdir(folder));
        // Handing the folder to another user id needs privileges; without them the case is
        // skipped, not failed.
        if (::chown(QFile::encodeName(folder).constData(), 65534, 65534) != 0)
            QSKIP("cannot give a folder to another user here");
        SingleInstance instance(folder);
        QCOMPARE(instance.claim(), SingleInstance::Claim::Alone);
        QVERIFY(!QFile::exists(folder + "/vellicor.lock"));
        QVERIFY(!QFile::exists(folder + "/vellicor.socket"));
    }

    void lockOfADeadProcessIsTakenOver()
    {
        QTemporaryDir dir;
        // A lock file left by a process that no longer runs.
        test::writeFile(dir.filePath("vellicor.lock"), "999999\nvellicor\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        SingleInstance instance(dir.path());
        // First despite the file, so a lock whose process is gone does not stop the start.
        QCOMPARE(instance.claim(), SingleInstance::Claim::First);
    }

    void trayClicksAndTheMinimiseRule()
    {
        ProgramFixture f;
        f.setSettings("5", "1", "1");
        ui::Form1 &form1 = f.start();
        QVERIFY(f.fakes.tray.shown);
        QVERIFY(!form1.isVisible()); // start-up ends in the tray

        f.fakes.tray.click(Tray::Click::Right); // only raises: stays hidden
        QVERIFY(!form1.isVisible());

        f.fakes.tray.click(Tray::Click::Left);
        QVERIFY(form1.isVisible());
        QVERIFY(!form1.isMinimized());

        // Minimised by its title bar: the minimise rule hides it again.
        form1.setWindowState(form1.windowState() | Qt::WindowMinimized);
        // Polled, since the hide follows the window-state change through the event loop.
        QTRY_VERIFY(!form1.isVisible());

        f.fakes.tray.click(Tray::Click::Double);
        QVERIFY(form1.isVisible());
        QVERIFY(!form1.isMinimized());
    }

    void withoutATrayAMinimisedWindowStaysReachable()
    {
        ProgramFixture f;
        f.setSettings("5", "1", "1");
        ui::Form1 &form1 = f.start();
        // With the icon removed, hiding a minimised window would leave no way back to it, so the
        // window must stay visible after showMinimized.
        RemoveTrayIcon(*f.program);
        RestoreMainWindow(*f.program);
        form1.showMinimized();
        // A fixed wait: the check is that nothing hides the window, which polling cannot prove.
        QTest::qWait(20);
        QVERIFY(form1.isVisible());
    }

    void shutdownSavesAndRemovesTheIcon()
    {
        ProgramFixture f;
        f.addPicture("a.jpg");
        f.setSettings("5", "2", "1");
        f.start();
        ShutDown(*f.program);
        ShutDown(*f.program); // a second way out changes nothing
        // Four CRLF-ended lines with the pictures folder second; the exact match also shows that
        // the second ShutDown wrote nothing different.
        QCOMPARE(f.data("WallPaperTimer.txt"), "5\r\n" + f.pictures().toUtf8() + "\r\n5\r\n2\r\n");
        QVERIFY(!f.fakes.tray.shown);
        QVERIFY(!f.program->state.TrayIcon.added);
    }

    // The icon's own menu runs the window's routines.
    void trayMenu()
    {
        ProgramFixture f;
        f.addPicture(QStringLiteral("a.jpg"));
        f.addPicture(QStringLiteral("b.jpg"));
        f.setSettings("5", "1", "1");
        f.start();
        QStringList texts;
        for (const Tray::MenuEntry &entry : f.fakes.tray.menu)
            texts << entry.text;
        // The order matters: the actions below are reached by index.
        QCOMPARE(texts, (QStringList{"Show Vellicor", "Next Wallpaper", "Exit"}));

        const int changes = f.wallpapers().size();
        f.fakes.tray.menu[1].action();
        // Next Wallpaper sets exactly one more wallpaper and leaves the window hidden.
        QCOMPARE(f.wallpapers().size(), changes + 1);
        QVERIFY(!f.program->forms.form1().isVisible());
        f.fakes.tray.menu[0].action();
        QVERIFY(f.program->forms.form1().isVisible());
        f.fakes.tray.menu[2].action();
        QVERIFY(f.program->shuttingDown);
        QVERIFY(!f.fakes.tray.shown);
    }

    // The real menu, opened and walked with the keyboard as on a tray.
    void trayMenuByKeyboard()
    {
        platform::QtTray tray;
        QStringList ran;
        tray.setMenu({{QStringLiteral("Show Vellicor"), [&] { ran << QStringLiteral("show"); }},
                      {QStringLiteral("Next Wallpaper"), [&] { ran << QStringLiteral("next"); }},
                      {QStringLiteral("Exit"), [&] { ran << QStringLiteral("exit"); }}});
        // Each value is how many Down presses follow the first one: 1 reaches Next Wallpaper, 0
        // Show Vellicor and 2 Exit, giving next, show, exit.
        for (int down : {1, 0, 2}) {
            tray.menu()->popup(QPoint(10, 10));
            QTRY_VERIFY(tray.menu()->isVisible());
            QTest::keyClick(tray.menu(), Qt::Key_Down); // onto the first entry
            for (int i = 0; i < down; ++i)
                QTest::keyClick(tray.menu(), Qt::Key_Down);
            QTest::keyClick(tray.menu(), Qt::Key_Return);
            // Return runs the entry and closes the menu, which must be closed before the next
            // popup.
            QTRY_VERIFY(!tray.menu()->isVisible());
        }
        QCOMPARE(ran, (QStringList{"next", "show", "exit"}));
    }
};

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
