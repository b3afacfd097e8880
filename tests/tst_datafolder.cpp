#include "platform/fake/fakes.h"
#include "state/datafolder.h"
#include "state/module1.h"
#include "support/testsupport.h"

#include <QtTest>

using namespace vellicor;

class TestDataFolder : public QObject {
    Q_OBJECT

private slots:
    void createFolderPath_data()
    {
        QTest::addColumn<QString>("relative"); // below the temporary folder
        QTest::addColumn<QString>("blocker");  // a file made first, or empty
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("mustExist");
        QTest::newRow("missing parents") << "a/b/c" << "" << true << "a/b/c";
        QTest::newRow("trailing separator") << "a/b/" << "" << true << "a/b";
        QTest::newRow("doubled separators") << "a//b///c" << "" << true << "a/b/c";
        QTest::newRow("path is a file") << "f" << "f" << false << "";
        QTest::newRow("parent is a file") << "f/g" << "f" << false << "";
    }
    void createFolderPath()
    {
        QFETCH(QString, relative);
        QFETCH(QString, blocker);
        QFETCH(bool, result);
        QFETCH(QString, mustExist);
        QTemporaryDir dir;
        if (!blocker.isEmpty())
            test::writeFile(dir.filePath(blocker), "x");
        QCOMPARE(CreateFolderPath(dir.path() + u'/' + relative), result);
        if (!mustExist.isEmpty())
            QVERIFY(FolderExists(dir.filePath(mustExist)));
        if (!blocker.isEmpty())
            QCOMPARE(test::readFile(dir.filePath(blocker)), QByteArray("x"));
    }

    void folderExistsIsFalseForAFile()
    {
        QTemporaryDir dir;
        test::writeFile(dir.filePath("f"), "x");
        QVERIFY(FolderExists(dir.path()));
        QVERIFY(!FolderExists(dir.filePath("f")));
        QVERIFY(!FolderExists(dir.filePath("none")));
        QVERIFY(!FolderExists(QString()));
    }

    void defaultDataFolder()
    {
        test::TempHome home;
        QCOMPARE(vellicor::defaultDataFolder(), home.dataHome() + "/Vellicor");
        qputenv("XDG_DATA_HOME", "relative/data");
        QCOMPARE(vellicor::defaultDataFolder(), home.path() + "/.local/share/Vellicor");
        qunsetenv("XDG_DATA_HOME");
        QCOMPARE(vellicor::defaultDataFolder(), home.path() + "/.local/share/Vellicor");
    }

    void initCreatesFolderAndFile_data()
    {
        QTest::addColumn<QByteArray>("stored"); // content of FolderPath.txt beforehand, or "none"
        QTest::newRow("fresh") << QByteArray("none");
        QTest::newRow("stale path") << QByteArray("/no/such/folder\r\n");
        QTest::newRow("empty file") << QByteArray("");
    }
    void initCreatesFolderAndFile()
    {
        QFETCH(QByteArray, stored);
        QTemporaryDir dir;
        Module1 state;
        state.DefaultDataFolder = dir.path() + "/deep/er/Vellicor";
        const QString file = state.DefaultDataFolder + "/FolderPath.txt";
        if (stored != "none")
            test::writeFile(file, stored);
        platform::fake::FakeDialogs dialogs;
        InitDataFolder(state, dialogs);
        QCOMPARE(state.DataFolder, state.DefaultDataFolder);
        QCOMPARE(test::readFile(file), state.DefaultDataFolder.toUtf8() + "\r\n");
        QCOMPARE(state.StoredFolderPath, state.DefaultDataFolder);
        QVERIFY(dialogs.boxes.isEmpty());
    }

    void initKeepsAnExistingStoredFolder()
    {
        QTemporaryDir dir;
        Module1 state;
        state.DefaultDataFolder = dir.path() + "/Vellicor";
        test::writeFile(state.DefaultDataFolder + "/FolderPath.txt", dir.path().toUtf8() + "\n");
        platform::fake::FakeDialogs dialogs;
        InitDataFolder(state, dialogs);
        QCOMPARE(state.StoredFolderPath, dir.path());
        QCOMPARE(state.DataFolder, state.DefaultDataFolder);
    }

    // A file where the data folder should go blocks it: the user is told, and
    // the program goes on once the obstacle has been cleared.
    void creationFailureRepeatsUntilTheFolderCanBeMade()
    {
        QTemporaryDir dir;
        const QString blocker = dir.filePath("blocker");
        test::writeFile(blocker, "x");
        Module1 state;
        state.DefaultDataFolder = blocker + "/Vellicor";
        platform::fake::FakeDialogs dialogs;
        int shown = 0;
        dialogs.onBox = [&](const platform::fake::Box &box) {
            QCOMPARE(box.title, QString("CREATION FAILURE"));
            QCOMPARE(box.text, QString("Unable to create the folder path. Please try again"));
            QCOMPARE(box.icon, platform::Icon::Critical);
            if (++shown == 2)
                QFile::remove(blocker);
        };
        InitDataFolder(state, dialogs);
        QCOMPARE(shown, 2);
        QVERIFY(QFile::exists(state.DefaultDataFolder + "/FolderPath.txt"));
    }
};

QTEST_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
