/*
 * Table-driven Qt Test cases for the rotation helpers: countdownTexts builds the caption and label
 * strings and the timer interval from a count, a delay, a unit code, an order flag and a file
 * name. isExcluded matches a path against exclusion lines, and drawOtherPosition draws a position
 * using a scripted fake random source.
 */
#include "rotation/choice.h"
#include "rotation/countdown.h"
#include "platform/fake/fakes.h"

#include <QtTest>

using namespace vellicor;

class TestCountdown : public QObject {
    Q_OBJECT

private slots:
    // Unit "1" counts in minutes with a 60000 ms interval, while "2" and "3" count in seconds with
    // 1000 ms. An order of 1 reads "in order", and the other values tried (0 and 7) read "random
    // order".
    void texts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("label12");
        QTest::addColumn<QString>("label2");
        QTest::addColumn<QString>("combo2");
        QTest::addColumn<int>("interval");
        QTest::newRow("minutes, in order")
            << 5 << 5 << "1" << 1 << "sunset.jpg"
            << "(5) VELLICOR - sunset.jpg  - Images are shown in order" << "5 minutes"
            << "Your Desktop Wallpaper will change\r every 5  minutes" << "Minutes" << 60000;
        // label12 follows count, giving the singular "1 minute", while label2 follows ticks,
        // giving "5  minutes".
        QTest::newRow("one minute left")
            << 1 << 5 << "1" << 0 << "a.jpg"
            << "(1) VELLICOR - a.jpg  - Images are shown in random order" << "1 minute"
            << "Your Desktop Wallpaper will change\r every 5  minutes" << "Minutes" << 60000;
        QTest::newRow("delay of one minute")
            << 1 << 1 << "1" << 1 << "a.jpg"
            << "(1) VELLICOR - a.jpg  - Images are shown in order" << "1 minute"
            << "Your Desktop Wallpaper will change\r every 1  minute" << "Minutes" << 60000;
        QTest::newRow("seconds")
            << 2 << 2 << "2" << 1 << "b.gif"
            << "(2) VELLICOR - b.gif  - Images are shown in order" << "2 seconds"
            << "Your Desktop Wallpaper will change\r every 2  seconds" << "Seconds" << 1000;
        QTest::newRow("unit 3 counts in seconds")
            << 1 << 1 << "3" << 7 << "b.gif"
            << "(1) VELLICOR - b.gif  - Images are shown in random order" << "1 second"
            << "Your Desktop Wallpaper will change\r every 1  second" << "Seconds" << 1000;
        // An empty file name leaves the spaces around it in the caption, and a count of 0 takes
        // the plural.
        QTest::newRow("no picture selected")
            << 0 << 3 << "2" << 1 << ""
            << "(0) VELLICOR -   - Images are shown in order" << "0 seconds"
            << "Your Desktop Wallpaper will change\r every 3  seconds" << "Seconds" << 1000;
    }
    void texts()
    {
        QFETCH(int, count);
        QFETCH(int, ticks);
        QFETCH(QString, unit);
        QFETCH(int, order);
        QFETCH(QString, file);
        // ticks is narrowed to qint16 to fit the parameter type.
        const rotation::CountdownTexts t =
            rotation::countdownTexts(count, qint16(ticks), unit, order, "VELLICOR", file);
        QTEST(t.caption, "caption");
        QTEST(t.label12, "label12");
        QTEST(t.label2, "label2");
        QTEST(t.combo2, "combo2");
        QTEST(t.interval, "interval");
        // label4 is the same for every row, whatever the inputs.
        QCOMPARE(t.label4, QString("Count down before\rDesktop Wallpaper changes"));
    }

    void exclusion_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("excluded");
        QTest::newRow("same name") << "/p/a.jpg" << QStringList{"a.jpg"} << true;
        QTest::newRow("other case") << "/q/A.JPG" << QStringList{"a.jpg"} << true;
        // A line matches as a substring that ignores case, anywhere in the whole path: "a.jpg"
        // excludes "banana.jpg", and a folder name counts too.
        QTest::newRow("contained") << "/p/banana.jpg" << QStringList{"a.jpg"} << true;
        QTest::newRow("folder name counts") << "/holiday/x.jpg" << QStringList{"HOLIDAY"} << true;
        // Empty lines must be skipped, because an empty string is contained in every path.
        QTest::newRow("empty lines skipped") << "/p/b.jpg" << QStringList{"", "c.jpg"} << false;
    }
    void exclusion()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, lines);
        QTEST(rotation::isExcluded(path, lines), "excluded");
    }

    // Every position but the last one can come, and the draw always ends.
    void randomDrawAvoidsTheLastPosition()
    {
        platform::fake::FakeRandom random;
        random.script = {0, 1, 2, 3};
        QList<int> got;
        for (int i = 0; i < 4; ++i)
            got << rotation::drawOtherPosition(2, 5, random);
        // Scripted 0, 1, 2, 3 with last position 2 of 5 come out as 0, 1, 3, 4: each draw at or
        // past 2 moves up one, so 2 never comes.
        QCOMPARE(got, (QList<int>{0, 1, 3, 4}));
        // With a single position, that position is returned even though it is the last one.
        QCOMPARE(rotation::drawOtherPosition(0, 1, random), 0);
        // With two positions and last 0, the only other position, 1, is returned.
        QCOMPARE(rotation::drawOtherPosition(0, 2, random), 1);
        random.script = {4};
        // A last position past the count does not move the scripted 4 up.
        QCOMPARE(rotation::drawOtherPosition(9, 5, random), 4); // a stale position
    }
};

QTEST_MAIN(TestCountdown)
#include "tst_countdown.moc"
