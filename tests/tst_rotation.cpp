#include "app/shell.h"
#include "rotation/delay.h"
#include "rotation/engine.h"
#include "support/programfixture.h"
#include "ui/filelist.h"
#include "ui/folderlist.h"
#include "ui/label.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

using namespace vellicor;
using test::ProgramFixture;

namespace {

// Runs n ticks of the rotation timer and returns the wallpapers set meanwhile.
QStringList tick(ProgramFixture &f, int n)
{
    const qsizetype before = f.fakes.wallpaper.set.size();
    for (int i = 0; i < n; ++i)
        rotation::Timer1_Timer(*f.program);
    return f.wallpapers().mid(before);
}

} // namespace

class TestRotation : public QObject {
    Q_OBJECT

private slots:
    // Each row: pictures, settings, the stored position (or none), then the
    // wallpapers of start-up and three changes, and the position file after.
    void rotation_data()
    {
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<QByteArray>("order");
        QTest::addColumn<QByteArray>("index");   // "none": a fresh data folder
        QTest::addColumn<QByteArray>("exclude"); // content of the exclude list
        QTest::addColumn<QList<int>>("random");  // the draws of the generator
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QByteArray>("indexAfter");

        const QStringList abc{"a.jpg", "b.jpg", "c.jpg"};
        QTest::newRow("list order wraps")
            << abc << QByteArray("1") << QByteArray("1\r\n") << QByteArray() << QList<int>{}
            << QStringList{"b.jpg", "c.jpg", "a.jpg", "b.jpg"} << QByteArray(" 2 \r\n");
        QTest::newRow("fresh data folder starts with the second")
            << abc << QByteArray("1") << QByteArray("none") << QByteArray() << QList<int>{}
            << QStringList{"b.jpg", "c.jpg", "a.jpg", "b.jpg"} << QByteArray(" 2 \r\n");
        QTest::newRow("excluded picture is skipped")
            << abc << QByteArray("1") << QByteArray("1\r\n") << QByteArray("\r\nB.JPG\r\n")
            << QList<int>{} << QStringList{"c.jpg", "a.jpg", "c.jpg", "a.jpg"} << QByteArray(" 1 \r\n");
        QTest::newRow("a name excludes every path containing it")
            << QStringList{"A.JPG", "banana.jpg", "c.jpg"} << QByteArray("1") << QByteArray("0\r\n")
            << QByteArray("a.jpg\r\n") << QList<int>{}
            << QStringList{"c.jpg", "c.jpg", "c.jpg", "c.jpg"} << QByteArray(" 3 \r\n");
        QTest::newRow("random order over two alternates")
            << QStringList{"a.jpg", "b.jpg"} << QByteArray("0") << QByteArray("1\r\n") << QByteArray()
            << QList<int>{0, 0, 0, 0} << QStringList{"a.jpg", "b.jpg", "a.jpg", "b.jpg"}
            << QByteArray(" 1 \r\n");
        QTest::newRow("random order over one picture ends")
            << QStringList{"a.jpg"} << QByteArray("0") << QByteArray("1\r\n") << QByteArray()
            << QList<int>{} << QStringList{"a.jpg", "a.jpg", "a.jpg", "a.jpg"} << QByteArray(" 0 \r\n");
        QTest::newRow("order 7 neither draws nor advances")
            << abc << QByteArray("7") << QByteArray("2\r\n") << QByteArray() << QList<int>{}
            << QStringList{"c.jpg", "c.jpg", "c.jpg", "c.jpg"} << QByteArray(" 2 \r\n");
        QTest::newRow("every picture excluded shows nothing")
            << abc << QByteArray("1") << QByteArray("1\r\n") << QByteArray(".jpg\r\n") << QList<int>{}
            << QStringList{} << QByteArray("1\r\n");
    }
    void rotation()
    {
        QFETCH(QStringList, pictures);
        QFETCH(QByteArray, order);
        QFETCH(QByteArray, index);
        QFETCH(QByteArray, exclude);
        QFETCH(QList<int>, random);
        ProgramFixture f;
        for (const QString &p : pictures)
            f.addPicture(p);
        f.setSettings("1", "2", order);
        if (index != "none")
            f.setData("WallPaperIndex.txt", index);
        if (!exclude.isEmpty())
            f.setData("Exclude.txt", exclude);
        f.fakes.random.script.assign(random.begin(), random.end());
        f.start();
        tick(f, 3);
        QTEST(f.wallpapers(), "shown");
        QTEST(f.data("WallPaperIndex.txt"), "indexAfter");
    }

    void countdownAfterStart()
    {
        ProgramFixture f;
        f.addPicture("a.jpg");
        f.addPicture("sunset.jpg");
        f.setSettings("5", "1", "1");
        ui::Form1 &form1 = f.start();
        QCOMPARE(form1.windowTitle(), QString("(5) VELLICOR - sunset.jpg  - Images are shown in order"));
        QCOMPARE(form1.Label12->caption(), QString("5 minutes"));
        QCOMPARE(form1.Label2->caption(), QString("Your Desktop Wallpaper will change\r every 5  minutes"));
        QCOMPARE(form1.Combo2->currentText(), QString("Minutes"));
        QCOMPARE(form1.Timer1->interval(), 60000);
        QVERIFY(form1.Timer1->isActive());
        tick(f, 4);
        QCOMPARE(form1.windowTitle(), QString("(1) VELLICOR - sunset.jpg  - Images are shown in order"));
        QCOMPARE(form1.Label12->caption(), QString("1 minute"));
        QCOMPARE(tick(f, 1), QStringList{"a.jpg"});
        QVERIFY(form1.windowTitle().startsWith("(5) VELLICOR - a.jpg"));
    }

    void doubleClickPicksAtOnceAndRestartsTheCount()
    {
        ProgramFixture f;
        for (const char *p : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
            f.addPicture(p);
        f.setSettings("5", "2", "1");
        ui::Form1 &form1 = f.start();
        tick(f, 1); // the count now stands at 3 of 5
        QVERIFY(form1.windowTitle().startsWith("(4)"));
        form1.File1->setListIndex(3);
        rotation::File1_DblClick(*f.program);
        QCOMPARE(f.wallpapers().last(), QString("d.jpg"));
        QVERIFY(form1.windowTitle().startsWith("(5)"));
        QCOMPARE(tick(f, 4), QStringList{});
        QCOMPARE(tick(f, 1), QStringList{"b.jpg"});
    }

    void doubleClickInAListOfOne()
    {
        ProgramFixture f;
        f.addPicture("only.jpg");
        f.setSettings("1", "2", "1");
        ui::Form1 &form1 = f.start();
        form1.File1->setListIndex(0);
        rotation::File1_DblClick(*f.program);
        QCOMPARE(tick(f, 2), (QStringList{"only.jpg", "only.jpg"}));
    }

    void changeNowButtonWraps()
    {
        ProgramFixture f;
        for (const char *p : {"a.jpg", "b.jpg", "c.jpg"})
            f.addPicture(p);
        f.setSettings("5", "1", "1");
        f.setData("WallPaperIndex.txt", "2\r\n");
        ui::Form1 &form1 = f.start(); // shows c.jpg, the last
        QCOMPARE(f.wallpapers(), QStringList{"c.jpg"});
        rotation::ChangeToNextPicture(*f.program);
        QCOMPARE(f.wallpapers().last(), QString("a.jpg"));
        QCOMPARE(form1.File1->fileName(), QString("a.jpg"));
        QCOMPARE(f.data("WallPaperIndex.txt"), QByteArray(" 1 \r\n"));
        rotation::ChangeToNextPicture(*f.program);
        QCOMPARE(f.wallpapers().last(), QString("b.jpg"));
    }

    void emptyFolderThenAFolderWithPictures()
    {
        ProgramFixture f;
        f.setSettings("1", "2", "1");
        ui::Form1 &form1 = f.start();
        QVERIFY(form1.Label6->isVisibleTo(&form1));
        QVERIFY(form1.Timer1->isActive());
        QCOMPARE(tick(f, 2), QStringList{});
        const QString other = f.home.path() + "/other";
        QDir().mkpath(other);
        f.addPicture("a.jpg");
        QFile::rename(f.picture("a.jpg"), other + "/a.jpg");
        QVERIFY(form1.Dir1->setPath(other));
        QVERIFY(!form1.Label6->isVisibleTo(&form1));
        QCOMPARE(tick(f, 1), QStringList{"a.jpg"});
    }

    void missingFoldersStartWithTheNotice()
    {
        ProgramFixture f;
        f.setData("WallPaperTimer.txt", "3\r\n/no/such/folder\r\n3\r\n1\r\n");
        ui::Form1 &form1 = f.start();
        QVERIFY(form1.Label6->isVisibleTo(&form1));
        QVERIFY(f.wallpapers().isEmpty());
        // The fallback: 2 seconds in the folder the folder box shows.
        const QList<QByteArray> lines = f.data("WallPaperTimer.txt").split('\n');
        QCOMPARE(lines.value(0), QByteArray("2\r"));
        QCOMPARE(lines.value(3), QByteArray("2\r"));
    }

    void choosingADelayAppliesItAtOnce()
    {
        ProgramFixture f;
        for (const char *p : {"a.jpg", "b.jpg"})
            f.addPicture(p);
        f.setSettings("5", "1", "1");
        ui::Form1 &form1 = f.start();
        const qsizetype before = f.fakes.wallpaper.set.size();
        form1.Combo1->setCurrentText("15");
        rotation::ApplyDelay(*f.program, 0);
        QCOMPARE(f.data("WallPaperTimer.txt"),
                 "15\r\n" + f.pictures().toUtf8() + "\r\n15\r\n1\r\n");
        QCOMPARE(f.fakes.wallpaper.set.size(), before + 1);
        QVERIFY(form1.windowTitle().startsWith("(15)"));
        QCOMPARE(form1.Label12->caption(), QString("15 minutes"));
    }

    void delayThatDoesNotFitKeepsThePreviousSettings()
    {
        ProgramFixture f;
        f.addPicture("a.jpg");
        f.setSettings("5", "1", "1");
        ui::Form1 &form1 = f.start();
        form1.Combo1->setCurrentText("99999");
        rotation::ApplyDelay(*f.program, 0);
        QCOMPARE(f.program->state.DelayTicks, qint16(5));
        QCOMPARE(form1.Combo1->currentText(), QString("5"));
        QCOMPARE(f.data("WallPaperTimer.txt"), "5\r\n" + f.pictures().toUtf8() + "\r\n5\r\n1\r\n");
    }

    void unitToggle_data()
    {
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("interval");
        QTest::newRow("minutes to seconds") << QByteArray("1") << "2" << 1000;
        QTest::newRow("seconds to minutes") << QByteArray("2") << "1" << 60000;
        QTest::newRow("unit 3 does nothing") << QByteArray("3") << "3" << 1000;
    }
    void unitToggle()
    {
        QFETCH(QByteArray, unit);
        QFETCH(QString, after);
        ProgramFixture f;
        f.addPicture("a.jpg");
        f.setSettings("4", unit, "1");
        ui::Form1 &form1 = f.start();
        rotation::ToggleDelayUnit(*f.program);
        QCOMPARE(f.program->state.DelayUnit, after);
        QTEST(form1.Timer1->interval(), "interval");
    }

    void typedDelaySurvivesARestart()
    {
        ProgramFixture f;
        f.addPicture("a.jpg");
        f.setSettings("5", "1", "1");
        f.start().Combo1->setCurrentText("7");
        ShutDown(*f.program);
        QCOMPARE(f.data("WallPaperTimer.txt"), "7\r\n" + f.pictures().toUtf8() + "\r\n7\r\n1\r\n");
        QVERIFY(!f.fakes.tray.shown);

        f.program = std::make_unique<Program>(f.fakes.services());
        ui::Form1 &again = f.start();
        QCOMPARE(again.Combo1->currentText(), QString("7"));
        QCOMPARE(f.program->state.DelayTicks, qint16(7));
    }

    void freshStartWritesTheDefaults()
    {
        ProgramFixture f;
        QDir(f.dataFolder()).removeRecursively();
        ui::Form1 &form1 = f.start();
        QCOMPARE(f.data("FolderPath.txt"), f.dataFolder().toUtf8() + "\r\n");
        QCOMPARE(f.data("order.txt"), QByteArray("0\r\n"));
        QCOMPARE(f.data("orderslideshow.txt"), QByteArray("1\r\n"));
        QCOMPARE(form1.Label13->caption(), QString("Images will rotate in random order"));
        // The default folder does not exist: the rotation falls back to 2 seconds.
        QVERIFY(f.data("WallPaperTimer.txt").startsWith("2\r\n"));
        QVERIFY(f.fakes.tray.shown);
        QCOMPARE(f.fakes.tray.tip, QString("Vellicor"));
    }

    void orderMenusWriteTheFlag()
    {
        ProgramFixture f;
        f.addPicture("a.jpg");
        f.setSettings("5", "1", "0");
        ui::Form1 &form1 = f.start();
        rotation::SetWallpaperOrder(*f.program, 1);
        QCOMPARE(f.data("order.txt"), QByteArray("1\r\n"));
        QCOMPARE(form1.Label13->caption(),
                 QString("Images will rotate in the order that they appear on the list"));
        QCOMPARE(f.fakes.dialogs.boxes.last().title, QString("IN ORDER"));
        rotation::SetWallpaperOrder(*f.program, 0);
        QCOMPARE(f.data("order.txt"), QByteArray("0\r\n"));
        QCOMPARE(f.fakes.dialogs.boxes.last().title, QString("RANDOM ORDER"));
    }
};

QTEST_MAIN(TestRotation)
#include "tst_rotation.moc"
