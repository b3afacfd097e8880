#include "platform/fake/fakes.h"
#include "rotation/randompass.h"

#include <QtTest>
#include <set>

using namespace vellicor;
using rotation::PassList;
using rotation::RandomPass;

namespace {

// A list of pictures, some excluded, and the pass over it.
struct Scene {
    QStringList names;
    QHash<QString, int> positions;
    std::vector<bool> allowed;
    platform::fake::FakeRandom random;
    RandomPass pass;

    Scene(int count, const QList<int> &excluded)
    {
        for (int i = 0; i < count; ++i) {
            names << QStringLiteral("p%1.jpg").arg(i);
            positions.insert(names.last(), i);
            allowed.push_back(!excluded.contains(i));
        }
        pass.list = rotation::listFingerprint(QStringLiteral("/pictures"), names);
    }
    PassList list() const { return {names, positions, allowed}; }

    std::vector<int> take(
        int n, const rotation::PassUsable &usable = [](int) { return true; })
    {
        return rotation::takeFromPass(pass, n, list(), usable, random);
    }
};

} // namespace

class TestRandomPass : public QObject {
    Q_OBJECT

private slots:
    // Changes of n pictures each, over several passes: every allowed picture
    // once in each pass, in an order that differs from pass to pass; no
    // picture twice in a change, and none in two changes in a row, where
    // the list has enough.
    void everyPictureOnceBeforeAnyRepeats_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("excluded");
        QTest::addColumn<int>("monitors");
        QTest::newRow("one picture for all") << 9 << QList<int>{} << 1;
        QTest::newRow("two pictures alternate") << 2 << QList<int>{} << 1;
        QTest::newRow("one picture") << 1 << QList<int>{} << 1;
        QTest::newRow("excluded names never come") << 8 << QList<int>{0, 3, 7} << 1;
        QTest::newRow("three monitors, passes ending within a change") << 7 << QList<int>{} << 3;
        QTest::newRow("two monitors, excluded names") << 9 << QList<int>{2, 5} << 2;
        QTest::newRow("three monitors, fewer than two changes' worth") << 4 << QList<int>{} << 3;
        QTest::newRow("three monitors, fewer pictures") << 2 << QList<int>{} << 3;
    }
    void everyPictureOnceBeforeAnyRepeats()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, excluded);
        QFETCH(int, monitors);
        Scene s(count, excluded);
        s.pass.order = rotation::shuffledPass(s.list(), {}, monitors, s.random);
        const int allowed = count - int(excluded.size());
        const int perChange = std::min(monitors, allowed);
        QList<int> shown;
        std::vector<int> before;
        for (int change = 0; change < 6 * allowed; ++change) {
            const std::vector<int> now = s.take(monitors);
            QCOMPARE(int(now.size()), perChange);
            QCOMPARE(int(std::set<int>(now.begin(), now.end()).size()), perChange);
            if (allowed >= 2 * monitors) {
                for (int p : now)
                    QVERIFY2(std::find(before.begin(), before.end(), p) == before.end(),
                             qPrintable(QStringLiteral("change %1 repeats %2").arg(change).arg(p)));
            }
            before = now;
            shown.append(QList<int>(now.begin(), now.end()));
        }
        QList<QList<int>> passes;
        for (qsizetype at = 0; at + allowed <= shown.size(); at += allowed) {
            QList<int> pass = shown.mid(at, allowed);
            passes.append(pass);
            std::sort(pass.begin(), pass.end());
            for (int p = 0, i = 0; p < count; ++p) {
                if (!excluded.contains(p))
                    QCOMPARE(pass.value(i++), p);
            }
        }
        if (allowed > 2)
            QVERIFY(passes.count(passes.first()) < passes.size());
    }

    // A picture that cannot be set at its turn loses that turn only: the pass
    // goes on past it, and the next pass has it again.
    void unusablePictureMissesItsTurnOnly()
    {
        Scene s(4, {});
        s.pass.order = s.names;
        const std::vector<int> first = s.take(1, [](int p) { return p != 0; });
        QCOMPARE(first, std::vector<int>{1});
        QCOMPARE(s.take(2), (std::vector<int>{2, 3}));
        std::set<int> next;
        for (int i = 0; i < 4; ++i)
            next.insert(s.take(1).front());
        QCOMPARE(next, (std::set<int>{0, 1, 2, 3}));

        // Nothing that can be set: the whole list is looked at once, no more.
        int asked = 0;
        QVERIFY(s.take(2, [&](int) { return ++asked, false; }).empty());
        QCOMPARE(asked, 4);
        // Asked to stop, it looks at nothing more.
        RandomPass kept = s.pass;
        QVERIFY(rotation::takeFromPass(
                    s.pass, 1, s.list(), [](int) { return true; }, s.random, [] { return true; })
                    .empty());
        QCOMPARE(s.pass.next, kept.next);
    }

    // A pass made ahead is the one the pass goes on with.
    void passMadeAheadIsUsed()
    {
        Scene s(5, {});
        s.pass.order = s.names;
        s.pass.next = 4;
        RandomPass peek = s.pass;
        std::optional<QStringList> made;
        const std::vector<int> ahead = rotation::takeFromPass(
            peek, 3, s.list(), [](int) { return true; }, s.random, {}, &made);
        QVERIFY(made);
        s.pass.following = made;
        s.random.script = {4, 4, 4, 4, 4, 4, 4, 4}; // another draw would differ
        QCOMPARE(s.take(3), ahead);

        // Made ahead for one monitor, then taken for three: the picture that
        // ended the last pass is not set twice in the change, and keeps its
        // turn in the new pass.
        s.pass.order = s.names;
        s.pass.next = 4;
        s.pass.following = QStringList{"p4.jpg", "p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg"};
        QCOMPARE(s.take(3), (std::vector<int>{4, 0, 1}));
        QCOMPARE(s.take(3), (std::vector<int>{4, 2, 3}));
    }

    // The file holds the fingerprint, the turns taken and the names; a name
    // with a line break is not stored and comes at the end of the pass read.
    void passFile_data()
    {
        QTest::addColumn<int>("damage");
        QTest::addColumn<bool>("readable");
        QTest::newRow("whole") << 0 << true;
        QTest::newRow("another list") << 1 << false;
        QTest::newRow("turns past the end") << 2 << false;
        QTest::newRow("turns not a number") << 3 << false;
        QTest::newRow("a name not in the list") << 4 << false;
        QTest::newRow("a name twice") << 5 << false;
        QTest::newRow("a name of the list missing") << 6 << false;
        QTest::newRow("cut after the first line") << 7 << false;
    }
    void passFile()
    {
        QFETCH(int, damage);
        Scene s(3, {});
        s.names.insert(1, QStringLiteral("two\nlines.jpg"));
        s.positions.clear();
        for (int i = 0; i < s.names.size(); ++i)
            s.positions.insert(s.names[i], i);
        s.allowed.push_back(true);
        s.pass.list = rotation::listFingerprint(QStringLiteral("/pictures"), s.names);
        s.pass.order = QStringList{"p2.jpg", "two\nlines.jpg", "p0.jpg", "p1.jpg"};
        s.pass.next = 3;
        QStringList lines = rotation::passLines(s.pass);
        QCOMPARE(lines, (QStringList{QString::fromLatin1(s.pass.list), "2", "p2.jpg", "p0.jpg",
                                     "p1.jpg"}));
        switch (damage) {
        case 1:
            lines[0] = QString::fromLatin1(rotation::listFingerprint("/other", s.names));
            break;
        case 2:
            lines[1] = "4";
            break;
        case 3:
            lines[1] = "two";
            break;
        case 4:
            lines[2] = "p9.jpg";
            break;
        case 5:
            lines[2] = "p0.jpg";
            break;
        case 6:
            lines.removeLast();
            break;
        case 7:
            lines = lines.mid(0, 1);
            break;
        }
        const std::optional<RandomPass> read =
            rotation::passFromLines(lines, s.pass.list, s.list());
        QFETCH(bool, readable);
        QCOMPARE(bool(read), readable);
        if (read) {
            QCOMPARE(read->order, (QStringList{"p2.jpg", "p0.jpg", "p1.jpg", "two\nlines.jpg"}));
            QCOMPARE(read->next, 2);
        }
    }
};

QTEST_MAIN(TestRandomPass)
#include "tst_randompass.moc"
