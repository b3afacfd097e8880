#include "app/shell.h"
#include "app/singleinstance.h"
#include "support/programfixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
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
        QVERIFY(first.claim());
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        SingleInstance second(dir.path());
        QVERIFY(!second.claim());
        QTRY_COMPARE(asked.count(), 1);
        QVERIFY(!(QFileInfo(dir.path()).permissions() & QFileDevice::ReadOther));
    }

    void folderOfAnotherUserIsNotTrusted()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("theirs");
        QVERIFY(QDir().mkdir(folder));
        if (::chown(QFile::encodeName(folder).constData(), 65534, 65534) != 0)
            QSKIP("cannot give a folder to another user here");
        SingleInstance instance(folder);
        QVERIFY(instance.claim()); // runs alone
        QVERIFY(!QFile::exists(folder + "/vellicor.lock"));
        QVERIFY(!QFile::exists(folder + "/vellicor.socket"));
    }

    void lockOfADeadProcessIsTakenOver()
    {
        QTemporaryDir dir;
        // A lock file left by a process that no longer runs.
        test::writeFile(dir.filePath("vellicor.lock"), "999999\nvellicor\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        SingleInstance instance(dir.path());
        QVERIFY(instance.claim());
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

        form1.showMinimized(); // the minimise rule hides it again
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
        RemoveTrayIcon(*f.program);
        RestoreMainWindow(*f.program);
        form1.showMinimized();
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
        QCOMPARE(f.data("WallPaperTimer.txt"), "5\r\n" + f.pictures().toUtf8() + "\r\n5\r\n2\r\n");
        QVERIFY(!f.fakes.tray.shown);
        QVERIFY(!f.program->state.TrayIcon.added);
    }
};

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
