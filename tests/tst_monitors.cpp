#include "rotation/engine.h"
#include "rotation/monitorchoice.h"
#include "rotation/monitors.h"
#include "support/programfixture.h"
#include "ui/filelist.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QToolTip>
#include <QtTest>
#include <set>

using namespace vellicor;
using test::ProgramFixture;
using Monitors = platform::WallpaperSetter::Monitors;

namespace {

// The names of each picture-per-monitor change the fake setter was given.
QList<QStringList> eachSet(const ProgramFixture &f)
{
    QList<QStringList> changes;
    for (const QStringList &paths : f.fakes.wallpaper.setEach) {
        QStringList names;
        for (const QString &p : paths)
            names << p.section(u'/', -1);
        changes.append(names);
    }
    return changes;
}

QList<QStringList> prefetchedEach(const ProgramFixture &f)
{
    QList<QStringList> changes;
    for (const QStringList &paths : f.fakes.wallpaper.prefetchedEach) {
        QStringList names;
        for (const QString &p : paths)
            names << p.section(u'/', -1);
        changes.append(names);
    }
    return changes;
}

} // namespace

class TestMonitors : public QObject {
    Q_OBJECT

private slots:
    // The pictures of one change in list order: which positions, and what
    // is stored.
    void choice_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("excluded");
        QTest::addColumn<QList<int>>("unusable");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("monitors");
        QTest::addColumn<QList<int>>("chosen");
        QTest::addColumn<int>("stored");

        const QList<int> none;
        QTest::newRow("one monitor") << 4 << none << none << 0 << 1 << QList<int>{0} << 1;
        QTest::newRow("two from the stored position")
            << 4 << none << none << 1 << 2 << QList<int>{1, 2} << 3;
        QTest::newRow("three wrapping at the end")
            << 4 << none << none << 3 << 3 << QList<int>{3, 0, 1} << 2;
        QTest::newRow("the last two") << 4 << none << none << 2 << 2 << QList<int>{2, 3} << 4;
        QTest::newRow("a stored position past the end starts again")
            << 4 << none << none << 4 << 2 << QList<int>{0, 1} << 2;
        QTest::newRow("fewer pictures than monitors")
            << 2 << none << none << 1 << 3 << QList<int>{1, 0} << 1;
        QTest::newRow("exclusions passed over")
            << 5 << QList<int>{1, 2} << none << 0 << 2 << QList<int>{0, 3} << 4;
        QTest::newRow("an unusable picture passed over")
            << 4 << none << QList<int>{2} << 1 << 2 << QList<int>{1, 3} << 4;
        QTest::newRow("all excluded") << 3 << QList<int>{0, 1, 2} << none << 0 << 2 << none << 0;
    }
    void choice()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, excluded);
        QFETCH(QList<int>, unusable);
        QFETCH(int, start);
        QFETCH(int, monitors);
        std::vector<bool> mask(size_t(count), true);
        for (int p = 0; p < count; ++p)
            mask[size_t(p)] = !excluded.contains(p);
        QList<int> asked;
        const rotation::UsableAt usable = [&](int p) {
            asked.append(p);
            return !unusable.contains(p);
        };
        const rotation::PictureSet set = rotation::listedPictureSet(mask, start, monitors, usable);
        QTEST(QList<int>(set.positions.begin(), set.positions.end()), "chosen");
        QTEST(set.stored, "stored");
        // Each picture is looked at once, and an excluded one never.
        QCOMPARE(QSet<int>(asked.begin(), asked.end()).size(), asked.size());
        for (int p : std::as_const(asked))
            QVERIFY(!excluded.contains(p));
    }

    void storedOption_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("on");
        QTest::newRow("missing") << QByteArray("none") << false;
        QTest::newRow("on") << QByteArray("1\r\n") << true;
        QTest::newRow("off") << QByteArray("0\r\n") << false;
        QTest::newRow("empty") << QByteArray("") << false;
        QTest::newRow("damaged") << QByteArray("\xff\xfe\x01") << false;
        QTest::newRow("another number") << QByteArray("2\r\n") << false;
    }
    void storedOption()
    {
        QFETCH(QByteArray, content);
        ProgramFixture f;
        if (content != "none")
            f.setData("monitors.txt", content);
        QTEST(rotation::readPicturePerMonitor(f.dataFolder()), "on");
    }

    // Disabled, saying why, where there cannot be a picture per monitor.
    void menuItemState_data()
    {
        QTest::addColumn<bool>("perMonitor");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("tip");
        QTest::newRow("one picture for all")
            << false << 2 << false << "This desktop shows one picture on all monitors.";
        QTest::newRow("one monitor") << true << 1 << false << "Only one monitor is connected.";
        QTest::newRow("two monitors")
            << true << 2 << true << "Each of the 2 monitors shows a picture of its own.";
    }
    void menuItemState()
    {
        QFETCH(bool, perMonitor);
        QFETCH(int, count);
        ProgramFixture f;
        f.addPicture("a.jpg");
        f.setSettings("5", "1", "1");
        f.fakes.wallpaper.layout =
            Monitors{perMonitor, count, 0,
                     perMonitor ? QString()
                                : QStringLiteral("This desktop shows one "
                                                 "picture on all monitors.")};
        ui::Form1 &form1 = f.start();
        QTEST(form1.PicturePerMonitor->isEnabled(), "enabled");
        QTEST(form1.PicturePerMonitor->toolTip(), "tip");
        QVERIFY(!form1.PicturePerMonitor->isChecked());

        // The user sees why: the Options menu opened, the pointer on the item.
        form1.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form1));
        form1.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &form1);
        QTest::keyClick(&form1, Qt::Key_O, Qt::AltModifier);
        QTRY_COMPARE(QApplication::activePopupWidget(), form1.Options);
        const QPoint at = form1.Options->actionGeometry(form1.PicturePerMonitor).center();
        QTest::mouseMove(form1.Options, at);
        QHelpEvent hover(QEvent::ToolTip, at, form1.Options->mapToGlobal(at));
        QCoreApplication::sendEvent(form1.Options, &hover);
        QTRY_VERIFY(QToolTip::isVisible());
        QTEST(QToolTip::text(), "tip");
        form1.Options->close();
    }

    // With the option off, two monitors change as one: one picture for all,
    // nothing stored.
    void offSetsOnePicture()
    {
        ProgramFixture f;
        for (const char *p : {"a.jpg", "b.jpg", "c.jpg"})
            f.addPicture(p);
        f.setSettings("1", "2", "1");
        f.setData("WallPaperIndex.txt", "0\r\n");
        f.fakes.wallpaper.layout = Monitors{true, 2, 0, {}};
        f.start();
        rotation::Timer1_Timer(*f.program);
        QCOMPARE(f.wallpapers(), (QStringList{"a.jpg", "b.jpg"}));
        QVERIFY(f.fakes.wallpaper.setEach.isEmpty());
        QVERIFY(!QFile::exists(f.dataFile("monitors.txt")));
    }

    // The user checks the item in the Options menu with the keyboard; the
    // option is stored, and each change from then on sets the next pictures
    // of the list, one per monitor; the primary monitor's is the one shown.
    void checkedFromTheMenuInListOrder()
    {
        ProgramFixture f;
        for (const char *p : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"})
            f.addPicture(p);
        f.setSettings("1", "2", "1");
        f.setData("WallPaperIndex.txt", "0\r\n");
        f.fakes.wallpaper.layout = Monitors{true, 2, 1, {}}; // the right one is primary
        ui::Form1 &form1 = f.startShown();
        QCOMPARE(f.wallpapers(), QStringList{"a.jpg"});

        test::chooseMenuItem(form1, form1.Options, Qt::Key_O, {1});
        QTRY_VERIFY(form1.PicturePerMonitor->isChecked());
        QCOMPARE(f.data("monitors.txt"), QByteArray("1\r\n"));

        QTest::mouseClick(form1.Command3, Qt::LeftButton);
        QCOMPARE(eachSet(f), (QList<QStringList>{{"b.jpg", "c.jpg"}}));
        QCOMPARE(f.data("WallPaperIndex.txt"), QByteArray(" 3 \r\n"));
        QCOMPARE(form1.File1->fileName(), QString("c.jpg"));
        QVERIFY(form1.windowTitle().contains("c.jpg"));

        rotation::Timer1_Timer(*f.program); // the due change
        QCOMPARE(eachSet(f).last(), (QStringList{"d.jpg", "e.jpg"}));
        QCOMPARE(f.data("WallPaperIndex.txt"), QByteArray(" 5 \r\n"));
        rotation::Timer1_Timer(*f.program);
        QCOMPARE(eachSet(f).last(), (QStringList{"a.jpg", "b.jpg"}));
        QCOMPARE(f.data("WallPaperIndex.txt"), QByteArray(" 2 \r\n"));
        QCOMPARE(f.wallpapers(), QStringList{"a.jpg"}); // nothing set as one for all
        // Each change told the setter ahead of time the pictures the next set.
        QCOMPARE(f.fakes.wallpaper.prefetched.size(), 1); // before the option was on
        const QList<QStringList> set = eachSet(f);
        const QList<QStringList> ahead = prefetchedEach(f);
        QCOMPARE(ahead.size(), set.size());
        for (qsizetype i = 1; i < set.size(); ++i)
            QCOMPARE(ahead[i - 1], set[i]);

        // A double-click puts a picture on the primary monitor only.
        test::doubleClickRow(*form1.File1, 3);
        QCOMPARE(eachSet(f).last(), (QStringList{"a.jpg", "d.jpg"}));

        // Cleared again: one picture for all, stored as 0.
        test::chooseMenuItem(form1, form1.Options, Qt::Key_O, {1});
        QTRY_VERIFY(!form1.PicturePerMonitor->isChecked());
        QCOMPARE(f.data("monitors.txt"), QByteArray("0\r\n"));
        const qsizetype changes = eachSet(f).size();
        QTest::mouseClick(form1.Command3, Qt::LeftButton);
        QCOMPARE(eachSet(f).size(), changes);
        QCOMPARE(f.wallpapers().size(), 2);
    }

    // Stored on, three monitors in random order: the start and each click on
    // the change-now button set three different pictures, none of the three
    // just shown, taken from a shuffled pass: every picture comes once before
    // any comes again.
    void randomOrderShowsEachPictureOncePerPass()
    {
        ProgramFixture f;
        const QStringList names{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg", "g.jpg"};
        for (const QString &name : names)
            f.addPicture(name);
        f.setSettings("1", "2", "0");
        f.setData("monitors.txt", "1\r\n");
        f.fakes.wallpaper.layout = Monitors{true, 3, 0, {}};
        ui::Form1 &form1 = f.startShown();
        QVERIFY(form1.PicturePerMonitor->isChecked());
        for (int i = 0; i < 13; ++i)
            QTest::mouseClick(form1.Command3, Qt::LeftButton);
        const QList<QStringList> changes = eachSet(f);
        QCOMPARE(changes.size(), 14);
        // Each change told the setter ahead of time the pictures the next set.
        const QList<QStringList> ahead = prefetchedEach(f);
        QCOMPARE(ahead.size(), changes.size());
        for (qsizetype i = 1; i < changes.size(); ++i)
            QCOMPARE(ahead[i - 1], changes[i]);
        QStringList shown;
        for (qsizetype i = 0; i < changes.size(); ++i) {
            const QSet<QString> now(changes[i].begin(), changes[i].end());
            QCOMPARE(now.size(), 3);
            if (i > 0) {
                const QSet<QString> before(changes[i - 1].begin(), changes[i - 1].end());
                QVERIFY2(!now.intersects(before), qPrintable(changes[i].join(u' ')));
            }
            shown += changes[i];
        }
        QSet<QStringList> orders;
        for (qsizetype at = 0; at < shown.size(); at += names.size()) {
            QStringList pass = shown.mid(at, names.size());
            orders.insert(pass);
            pass.sort();
            QCOMPARE(pass, names);
        }
        QVERIFY(orders.size() > 1);
        QVERIFY(f.wallpapers().isEmpty());
    }

    // A monitor unplugged: the next change sets one picture for all; back
    // again, a picture per monitor.
    void monitorsThatComeAndGo()
    {
        ProgramFixture f;
        for (const char *p : {"a.jpg", "b.jpg", "c.jpg"})
            f.addPicture(p);
        f.setSettings("1", "2", "1");
        f.setData("WallPaperIndex.txt", "0\r\n");
        f.setData("monitors.txt", "1\r\n");
        f.fakes.wallpaper.layout = Monitors{true, 2, 0, {}};
        f.start();
        QCOMPARE(eachSet(f), (QList<QStringList>{{"a.jpg", "b.jpg"}}));
        f.fakes.wallpaper.layout.count = 1;
        rotation::Timer1_Timer(*f.program);
        QCOMPARE(f.wallpapers(), QStringList{"c.jpg"});
        f.fakes.wallpaper.layout.count = 3;
        rotation::Timer1_Timer(*f.program);
        QCOMPARE(eachSet(f).last(), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    }
};

QTEST_MAIN(TestMonitors)
#include "tst_monitors.moc"
