// Rename, delete, edit and exclude through the buttons, the right-button menu
// and the History menus, as a user does them.

#include "browse/fileactions.h"
#include "support/programfixture.h"
#include "ui/filelist.h"
#include "ui/folderlist.h"
#include "ui/form3.h"

#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <cstdio>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace vellicor;
using platform::Answer;
using platform::Buttons;
using platform::Icon;
using platform::fake::Box;

// Registers Answer with Qt's meta-type system so that menuAnswers_data can declare a column of
// that type and menuAnswers can read it back with QFETCH; neither works for an undeclared type.
Q_DECLARE_METATYPE(Answer)

namespace {

// A run of 46 dashes, the line that closes each rename entry; renameCompletesTheExtension expects
// it as the third logged line with its trailing '\r', and viewHistoryReversesTheLog expects it
// first once the log is reversed.
const QByteArray Separator(46, '-');

// Sets or clears a file's append-only flag; false where that is not allowed.
bool setAppendOnly(const QString &path, bool on)
{
    // A read-only descriptor is enough here because the flag ioctls below need no write access to
    // the file; O_CLOEXEC keeps the descriptor out of any child process started while it is open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // Reads the current inode flags first so that only FS_APPEND_FL changes and every other flag
    // is written back as it was; a file system without these flags fails here and the function
    // returns false.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
        // Setting the flag can be refused, for example without the capability named in
        // excludeThatCannotBeWritten's skip message; ok then stays false and that test skips its
        // row.
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    // The descriptor is closed on every path after the open succeeds, and ok is true only when
    // both ioctls succeeded.
    return ok;
}

// Clears the flag again, so that the temporary home can be removed.
struct AppendOnly {
    QString path;
    // True only when setAppendOnly succeeded; the destructor uses it to decide whether to clear
    // the flag.
    bool set;
    ~AppendOnly()
    {
        if (set)
            setAppendOnly(path, false);
    }
};

// A program started on a folder of pictures, its main window shown and active.
struct Started {
    // Pictures and settings go in before startShown so that the program reads the folder and its
    // settings with them already present.
    explicit Started(const QStringList &names)
    {
        for (const QString &name : names)
            f.addPicture(name);
        // The same three settings as deleteQuestionDefaultsToNo; actsOnThePictureTheUserChose
        // relies on them giving a change every 5 seconds in list order.
        f.setSettings("5", "0", "1");
        form1 = &f.startShown();
        form1->activateWindow();
        // The immediately called lambda limits the macro's early return to the lambda, so a failed
        // wait still marks the test failed while construction completes.
        [this] { QVERIFY(QTest::qWaitForWindowActive(form1)); }();
    }
    // The main window's file list, which every helper below reads or clicks.
    ui::FileList &files() { return *form1->File1; }
    QStringList onDisk() const
    {
        // Lists only files, not folders such as "sub", sorted case-insensitively, so expected
        // lists stay in a fixed order: "a.jpg" comes before "beach.JPG" and "renamed.JPG" after
        // "06 Lake.jpg".
        return QDir(f.pictures()).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    }
    // Splits on '\n' only, so each CRLF line keeps its '\r' and one empty element follows the
    // final line break; three written lines therefore give four parts.
    QList<QByteArray> log(const QString &name) const { return f.data(name).split('\n'); }
    // Titles of every box the fake dialogs recorded, in the order shown; tests compare the whole
    // sequence to prove which questions and notices came and which did not.
    QStringList titles() const
    {
        QStringList t;
        for (const Box &b : f.fakes.dialogs.boxes)
            t << b.title;
        return t;
    }
    void select(const QString &name)
    {
        // The row comes from the list's own entries, so the click lands on the named file whatever
        // order the list uses; a missing name fails before any click.
        const int row = files().entries().indexOf(name);
        QVERIFY(row >= 0);
        test::clickRow(files(), row);
        // Confirms that the click really made this the list's current file; a failure returns only
        // from select, with the test already marked failed.
        QCOMPARE(files().fileName(), name);
    }
    void rightClick(int row)
    {
        // A right press with no modifiers at the row's centre; nothingSelected relies on it
        // leaving the current selection as it was.
        QTest::mouseClick(files().viewport(), Qt::RightButton, {}, test::rowCentre(files(), row));
    }

    // Declared before form1 and built first; form1 points into the window that this fixture's
    // program owns.
    test::ProgramFixture f;
    ui::Form1 *form1 = nullptr;
};

} // namespace

// Each private slot is one test, and each slot ending in _data supplies the rows for the slot of
// the same name without that suffix.
class TestFileActions : public QObject {
    Q_OBJECT

private slots:
    void renameCompletesTheExtension_data();
    void renameCompletesTheExtension();
    void renameToTheSameNameAsksAgain();
    void renameNeverReplacesAnotherFile();
    void renameRefusesNamesOutsideTheFolder_data();
    void renameRefusesNamesOutsideTheFolder();
    void actsOnTheFileItShowed_data();
    void actsOnTheFileItShowed();
    void actsOnThePictureTheUserChose_data();
    void actsOnThePictureTheUserChose();
    void leavesAReplacedFileAlone_data();
    void leavesAReplacedFileAlone();
    void lineBreakNamesAreRefused_data();
    void lineBreakNamesAreRefused();
    void deleteAsksFirst();
    void deleteQuestionDefaultsToNo();
    void deleteOfTheOnlyPicture();
    void deleteFailureIsToldAndNotLogged();
    void menuAnswers_data();
    void menuAnswers();
    void nothingSelected();
    void editTwice();
    void editWithoutAnOpener();
    void excludeReversesAndCollapses_data();
    void excludeReversesAndCollapses();
    void excludeThatCannotBeWritten_data();
    void excludeThatCannotBeWritten();
    void logThatCannotBeWrittenIsNamed();
    void viewHistoryReversesTheLog();
    void viewHistoryOfBlankAndMissingLogs();
    void viewLastFileBeyondTheEnd();
    void lastFileAcrossWindows();
    void removedPictureIsNoNews();
};

void TestFileActions::renameCompletesTheExtension_data()
{
    // The picture's name, the default the rename box offers, the text the user types, and the name
    // expected on disk afterwards.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    // A typed name without an extension gets the old one in its old case: "beach" becomes
    // "beach.JPG".
    QTest::newRow("beach") << "Sunset.JPG" << "Sunset" << "beach" << "beach.JPG";
    // A typed extension that matches the old one ignoring case is kept as typed, so no second
    // ".JPG" is added.
    QTest::newRow("beach.jpg") << "Sunset.JPG" << "Sunset" << "beach.jpg" << "beach.jpg";
    QTest::newRow("ab") << "Sunset.JPG" << "Sunset" << "ab" << "ab.JPG";
    // A different extension, picture or not, counts as part of the name, and the old extension is
    // still added.
    QTest::newRow("another picture extension") << "Sunset.JPG" << "Sunset" << "x.GIF" << "x.GIF.JPG";
    QTest::newRow("not a picture extension") << "Sunset.JPG" << "Sunset" << "x.txt" << "x.txt.JPG";
    QTest::newRow("jpeg: beach") << "sunset.jpeg" << "sunset" << "beach" << "beach.jpeg";
    // A trailing dot merges with the added extension rather than doubling it: "beach." gives
    // "beach.jpeg".
    QTest::newRow("jpeg: beach.") << "sunset.jpeg" << "sunset" << "beach." << "beach.jpeg";
    QTest::newRow("JPEG: beach") << "SUNSET.JPEG" << "SUNSET" << "beach" << "beach.JPEG";
    QTest::newRow("JPEG: beach.jpeg") << "SUNSET.JPEG" << "SUNSET" << "beach.jpeg" << "beach.jpeg";
    // Only the text after the last dot is dropped from the offered name, so "a.b.jpg" is offered
    // as "a.b".
    QTest::newRow("last dot") << "a.b.jpg" << "a.b" << "c" << "c.jpg";
    QTest::newRow("case of its own name") << "sunset.jpg" << "sunset" << "Sunset" << "Sunset.jpg";
}

void TestFileActions::renameCompletesTheExtension()
{
    QFETCH(QString, name);
    QFETCH(QString, offered);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    // "a.jpg" sorts ahead of every name tried, so the picture being renamed starts at row 1.
    Started s({QStringLiteral("a.jpg"), name});
    s.select(name);
    // The row is taken before the rename; LastHistoryFile.txt has to hold this row and not the row
    // the new name lands on, e.g. 1 for "Sunset.JPG".
    const int position = s.files().listIndex();
    const int changes = s.f.fakes.wallpaper.set.size();
    // One queued answer is enough because a successful rename asks only once.
    s.f.fakes.dialogs.inputs = {typed};
    QTest::mouseClick(s.form1->Command1, Qt::LeftButton);

    // A single box proves that no error or second prompt followed the typed name.
    QCOMPARE(s.f.fakes.dialogs.boxes.size(), 1);
    const Box &box = s.f.fakes.dialogs.boxes[0];
    QCOMPARE(box.title, QStringLiteral("Rename"));
    QCOMPARE(box.text, QStringLiteral("Enter new filename"));
    QCOMPARE(box.defaultAnswer, offered);
    QCOMPARE(s.onDisk(), (QStringList{QStringLiteral("a.jpg"), result}));
    // After the rename the list's selection sits at row 0, whatever row the new name sorts to.
    QCOMPARE(s.files().listIndex(), 0);
    // Logged, recorded, and the wallpaper changes at once.
    const auto log = s.log(QStringLiteral("RenameHistory.txt"));
    QCOMPARE(log.size(), 4);
    // Only the tail of each line is checked, with the full path and the '\r' from the CRLF ending;
    // the text ahead of the label is left unchecked.
    QVERIFY(log[0].endsWith("  Original File: " + s.f.picture(name).toUtf8() + '\r'));
    QVERIFY(log[1].endsWith("  Modified File: " + s.f.picture(result).toUtf8() + '\r'));
    QCOMPARE(log[2], Separator + '\r');
    QCOMPARE(s.f.data(QStringLiteral("LastHistoryFile.txt")),
             " " + QByteArray::number(position) + " \r\n");
    QCOMPARE(s.f.fakes.wallpaper.set.size(), changes + 1);
    // The rotation timer has to be running again once the action is over; the same check closes
    // most tests below.
    QVERIFY(s.form1->Timer1->isActive());
}

void TestFileActions::renameToTheSameNameAsksAgain()
{
    Started s({QStringLiteral("sunset.jpg")});
    s.select(QStringLiteral("sunset.jpg"));
    // The empty second answer ends the repeated asking without another rename.
    s.f.fakes.dialogs.inputs = {QStringLiteral("SUNSET.JPG"), QString()};
    QTest::mouseClick(s.form1->Command1, Qt::LeftButton);
    QCOMPARE(s.titles(), (QStringList{"Rename", "FILE ALREADY EXIST", "Rename"}));
    // The notice separates its parts with '\r' and names the typed name, not the name on disk.
    QCOMPARE(s.f.fakes.dialogs.boxes[1].text, QStringLiteral("File \rSUNSET.JPG\ralready exist"));
    QCOMPARE(s.f.fakes.dialogs.boxes[1].icon, Icon::Information);
    // The second prompt offers the file's current name again, without its extension.
    QCOMPARE(s.f.fakes.dialogs.boxes[2].defaultAnswer, QStringLiteral("sunset"));
    QCOMPARE(s.onDisk(), QStringList{QStringLiteral("sunset.jpg")});
    // Nothing was renamed, so no position was recorded.
    QVERIFY(s.f.data(QStringLiteral("LastHistoryFile.txt")).isEmpty());
    QVERIFY(s.form1->Timer1->isActive());
}

void TestFileActions::renameNeverReplacesAnotherFile()
{
    Started s({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    // The content is kept so that the test can prove b.jpg was never overwritten, not merely that
    // a file of that name still exists.
    const QByteArray before = test::readFile(s.f.picture(QStringLiteral("b.jpg")));
    s.select(QStringLiteral("a.jpg"));
    // "b" completes to "b.jpg", the name of the other picture; the empty second answer stops the
    // asking.
    s.f.fakes.dialogs.inputs = {QStringLiteral("b"), QString()};
    QTest::mouseClick(s.form1->Command1, Qt::LeftButton);
    QCOMPARE(s.titles(), (QStringList{"Rename", "ERROR RENAMING FILE", "Rename"}));
    // The error text is the system's message for an existing target.
    QCOMPARE(s.f.fakes.dialogs.boxes[1].text, QStringLiteral("File exists"));
    QCOMPARE(s.f.fakes.dialogs.boxes[1].icon, Icon::Critical);
    // Asked again with the name tried.
    QCOMPARE(s.f.fakes.dialogs.boxes[2].defaultAnswer, QStringLiteral("b"));
    QCOMPARE(s.onDisk(), (QStringList{"a.jpg", "b.jpg"}));
    QCOMPARE(test::readFile(s.f.picture(QStringLiteral("b.jpg"))), before);
    // A refused rename creates no log file at all.
    QVERIFY(!QFile::exists(s.f.dataFile(QStringLiteral("RenameHistory.txt"))));
    QVERIFY(s.form1->Timer1->isActive());
}

void TestFileActions::renameRefusesNamesOutsideTheFolder_data()
{
    QTest::addColumn<QString>("typed");
    // Path separators, the two dot names, an absolute path, an embedded NUL and line breaks all
    // have to be refused before anything touches the disk.
    QTest::newRow("parent folder") << "../escaped";
    QTest::newRow("sub folder") << "sub/x";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("dot") << ".";
    QTest::newRow("absolute") << "/tmp/x.jpg";
    QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    QTest::newRow("line feed") << "a\nb";
    QTest::newRow("carriage return") << "a\rb";
}

void TestFileActions::renameRefusesNamesOutsideTheFolder()
{
    QFETCH(QString, typed);
    Started s({QStringLiteral("a.jpg")});
    // With a real "sub" folder present, "sub/x" would be a valid destination if it were let
    // through.
    QDir(s.f.pictures()).mkdir(QStringLiteral("sub"));
    s.select(QStringLiteral("a.jpg"));
    s.f.fakes.dialogs.inputs = {typed, QString()};
    QTest::mouseClick(s.form1->Command1, Qt::LeftButton);
    // The prompt, a refusal that is a plain notice under the same title, and then the prompt
    // again.
    QCOMPARE(s.titles(), (QStringList{"Rename", "Rename", "Rename"}));
    QVERIFY(!s.f.fakes.dialogs.boxes[1].isInput);
    QVERIFY(s.f.fakes.dialogs.boxes[1].text.contains(u"cannot be used"));
    QCOMPARE(s.onDisk(), QStringList{QStringLiteral("a.jpg")});
    // Nothing was moved into "sub" or next to the pictures folder, where "../escaped" would land
    // once its extension was completed.
    QVERIFY(QDir(s.f.pictures() + QStringLiteral("/sub")).isEmpty());
    QVERIFY(!QFile::exists(QFileInfo(s.f.pictures()).path() + QStringLiteral("/escaped.jpg")));
    QVERIFY(!QFile::exists(s.f.dataFile(QStringLiteral("RenameHistory.txt"))));
}

// The action buttons of the main window, by the action's letter code.
static QPushButton *button(ui::Form1 &form1, int action)
{
    switch (action) {
    case browse::Rename:
        return form1.Command1;
    case browse::Delete:
        return form1.Command2;
    case browse::Edit:
        return form1.Command4;
    default:
        return form1.Command5;
    }
}

// Answers the one question of each action: Yes, OK for the edit notice, a
// name for the rename box.
static void answerTheQuestion(platform::fake::FakeDialogs &dialogs, int action)
{
    // Each action takes just one entry: delete and exclude need Yes, edit's notice OK, and rename
    // reads the queued input; entries an action does not use stay unused.
    dialogs.answers = {action == browse::Edit ? Answer::Ok : Answer::Yes};
    dialogs.inputs = {QStringLiteral("renamed")};
}

void TestFileActions::actsOnThePictureTheUserChose_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("left");
    // Delete removes the chosen picture and leaves the other three.
    QTest::newRow("DELETE") << int(browse::Delete)
                            << QStringList{"04 Sea.jpg", "05 Hill.jpg", "06 Lake.jpg"};
    // The new name takes the chosen picture's upper-case ".JPG" and sorts last.
    QTest::newRow("RENAME") << int(browse::Rename)
                            << QStringList{"04 Sea.jpg", "05 Hill.jpg", "06 Lake.jpg", "renamed.JPG"};
    // Exclude leaves the disk as it was; the exclusion shows only in Exclude.txt.
    QTest::newRow("EXCLUDE") << int(browse::Exclude)
                             << QStringList{"03 Forest Path.JPG", "04 Sea.jpg", "05 Hill.jpg",
                                            "06 Lake.jpg"};
}

// The user picks a picture; before the button is pressed, the timer's
// change comes. It sets the wallpaper and names it in the caption, but the
// selection, the preview and so the action stay with the user's picture.
void TestFileActions::actsOnThePictureTheUserChose()
{
    QFETCH(int, action);
    QFETCH(QStringList, left);
    const QString chosen = QStringLiteral("03 Forest Path.JPG");
    // In list order, a change every 5 seconds: the start sets 04, the next
    // change 05.
    Started s({chosen, QStringLiteral("04 Sea.jpg"), QStringLiteral("05 Hill.jpg"),
               QStringLiteral("06 Lake.jpg")});
    s.select(chosen);
    const qsizetype changes = s.f.fakes.wallpaper.set.size();
    // Waits up to 8 seconds for one change beyond those made at start; with a change due every 5
    // seconds one must fall in that window.
    QTRY_VERIFY_WITH_TIMEOUT(s.f.fakes.wallpaper.set.size() > changes, 8000);
    // The wallpaper the timer just set, which has to be a picture other than the user's choice.
    const QString set = s.f.wallpapers().constLast();
    QVERIFY(set != chosen);
    QCOMPARE(s.files().fileName(), chosen);
    // Neither the list's selection nor the program's current picture followed the timer's change.
    QCOMPARE(s.f.program->state.CurrentPicture, s.f.picture(chosen));
    QVERIFY2(s.form1->windowTitle().contains(QStringLiteral("VELLICOR - ") + set),
             qPrintable(s.form1->windowTitle()));

    answerTheQuestion(s.f.fakes.dialogs, action);
    QTest::mouseClick(button(*s.form1, action), Qt::LeftButton);
    QVERIFY(!s.f.fakes.dialogs.boxes.isEmpty());
    // Delete and exclude name the chosen file in their question, and rename offers its name
    // without the extension; either proves that the action took the user's picture.
    QVERIFY2(s.f.fakes.dialogs.boxes[0].text.contains(chosen) ||
                 s.f.fakes.dialogs.boxes[0].defaultAnswer == QStringLiteral("03 Forest Path"),
             qPrintable(s.f.fakes.dialogs.boxes[0].text));
    QCOMPARE(s.onDisk(), left);
    if (action == browse::Exclude)
        QVERIFY(s.f.data(QStringLiteral("Exclude.txt")).contains(chosen.toUtf8()));
}

void TestFileActions::actsOnTheFileItShowed_data()
{
    QTest::addColumn<int>("action");
    // Files left in the pictures folder; the copies in the other folder must always stay as they
    // were.
    QTest::addColumn<QStringList>("left"); // the shown folder afterwards
    QTest::addColumn<QString>("log");
    QTest::newRow("DELETE") << int(browse::Delete) << QStringList{"a.jpg"} << "DeleteHistory.txt";
    QTest::newRow("RENAME") << int(browse::Rename) << QStringList{"a.jpg", "renamed.jpg"}
                            << "RenameHistory.txt";
    const QStringList both{"a.jpg", "same.jpg"};
    QTest::newRow("EDIT") << int(browse::Edit) << both << "EditHistory.txt";
    QTest::newRow("EXCLUDE") << int(browse::Exclude) << both << "Exclude.txt";
}

void TestFileActions::actsOnTheFileItShowed()
{
    QFETCH(int, action);
    QFETCH(QStringList, left);
    QFETCH(QString, log);
    Started s({QStringLiteral("a.jpg"), QStringLiteral("same.jpg")});
    // Another folder with a picture of the same name.
    const QString other = s.f.home.path() + QStringLiteral("/other");
    QDir().mkpath(other);
    for (const QString &name : {QStringLiteral("a.jpg"), QStringLiteral("same.jpg")})
        QVERIFY(QFile::copy(s.f.picture(name), other + u'/' + name));
    // Removed so that after the exclusion the list holds only the one name this test expects.
    QFile::remove(s.f.dataFile(QStringLiteral("Exclude.txt")));
    s.select(QStringLiteral("same.jpg"));
    // While the question is open the window moves on to the other folder, as
    // the watch for a returning folder does.
    s.f.fakes.dialogs.onBox = [&](const Box &) {
        // Only the first box moves the window, so any box after it sees the other folder already
        // shown.
        if (s.f.fakes.dialogs.boxes.size() == 1)
            s.form1->Dir1->setPath(other);
    };
    answerTheQuestion(s.f.fakes.dialogs, action);
    QTest::mouseClick(button(*s.form1, action), Qt::LeftButton);

    QCOMPARE(s.onDisk(), left);
    QCOMPARE(QDir(other).entryList(QDir::Files, QDir::Name), (QStringList{"a.jpg", "same.jpg"}));
    const QByteArray written = s.f.data(log);
    if (action == browse::Exclude) {
        // An exclusion writes the bare file name with CRLF, no folder, so the log checks below do
        // not apply.
        QCOMPARE(written, QByteArray("same.jpg\r\n"));
        return;
    }
    const QByteArray shown = s.f.picture(QStringLiteral("same.jpg")).toUtf8();
    // Every log names the full path in the folder that was shown when the action started, between
    // ": " and '\r', and never the other folder.
    QVERIFY2(written.contains(": " + shown + '\r') && !written.contains(other.toUtf8()),
             written.constData());
    if (action == browse::Rename)
        QVERIFY(written.contains("Modified File: " +
                                 s.f.picture(QStringLiteral("renamed.jpg")).toUtf8()));
    if (action == browse::Edit) {
        // Edit opens exactly that file and puts the pictures folder on the clipboard.
        QCOMPARE(s.f.fakes.desktop.openedPaths, QStringList{QString::fromUtf8(shown)});
        QCOMPARE(s.f.fakes.desktop.clipboard, s.f.pictures());
    }
}

void TestFileActions::leavesAReplacedFileAlone_data()
{
    QTest::addColumn<int>("action");
    // The title the notice has to carry, which is the action's own title.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("log");
    QTest::newRow("DELETE") << int(browse::Delete) << "DELETE" << "DeleteHistory.txt";
    QTest::newRow("RENAME") << int(browse::Rename) << "Rename" << "RenameHistory.txt";
    QTest::newRow("EDIT") << int(browse::Edit) << "EDIT" << "EditHistory.txt";
    QTest::newRow("EXCLUDE") << int(browse::Exclude) << "EXCLUDE" << "Exclude.txt";
}

void TestFileActions::leavesAReplacedFileAlone()
{
    QFETCH(int, action);
    QFETCH(QString, title);
    QFETCH(QString, log);
    Started s({QStringLiteral("a.jpg"), QStringLiteral("same.jpg")});
    const QString path = s.f.picture(QStringLiteral("same.jpg"));
    const QByteArray logBefore = s.f.data(log);
    const int changes = s.f.fakes.wallpaper.set.size();
    s.select(QStringLiteral("same.jpg"));
    // While the question is open another file takes the name.
    s.f.fakes.dialogs.onBox = [&](const Box &) {
        // Acts once, while the first box, the action's question, is open.
        if (s.f.fakes.dialogs.boxes.size() != 1)
            return;
        test::writeFile(path + QStringLiteral(".new"), "another file");
        // The rename moves a new file over the path, so the name stays while the file behind it is
        // another one.
        QCOMPARE(::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                          QFile::encodeName(path).constData()), 0);
    };
    answerTheQuestion(s.f.fakes.dialogs, action);
    QTest::mouseClick(button(*s.form1, action), Qt::LeftButton);

    // The question and the notice, and nothing after them.
    QCOMPARE(s.f.fakes.dialogs.boxes.size(), 2);
    const Box &told = s.f.fakes.dialogs.boxes[1];
    QCOMPARE(told.title, title);
    QVERIFY2(told.text.contains(path) && told.text.contains(u"replaced") &&
                 told.text.contains(u"Nothing was done"),
             qPrintable(told.text));
    QCOMPARE(s.onDisk(), (QStringList{"a.jpg", "same.jpg"}));
    // The replacing file's content is intact: nothing deleted, renamed or opened it.
    QCOMPARE(test::readFile(path), QByteArray("another file"));
    QCOMPARE(s.f.data(log), logBefore);
    // Nothing was recorded, the wallpaper did not change, and no editor was asked to open the
    // path.
    QVERIFY(!QFile::exists(s.f.dataFile(QStringLiteral("LastHistoryFile.txt"))));
    QVERIFY(s.f.fakes.desktop.openedPaths.isEmpty());
    QCOMPARE(s.f.fakes.wallpaper.set.size(), changes);
    QVERIFY(s.form1->Timer1->isActive());
}

void TestFileActions::lineBreakNamesAreRefused_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("title");
    // The log or list the name would have been written into as one line.
    QTest::addColumn<QString>("file"); // the line-based file it would have gone into
    QTest::newRow("DELETE") << int(browse::Delete) << "DELETE" << "DeleteHistory.txt";
    QTest::newRow("RENAME") << int(browse::Rename) << "Rename" << "RenameHistory.txt";
    QTest::newRow("EDIT") << int(browse::Edit) << "EDIT" << "EditHistory.txt";
    QTest::newRow("EXCLUDE") << int(browse::Exclude) << "EXCLUDE" << "Exclude.txt";
}

void TestFileActions::lineBreakNamesAreRefused()
{
    QFETCH(int, action);
    QFETCH(QString, title);
    QFETCH(QString, file);
    // The name holds a line feed, so writing it as one line would split it into two entries.
    const QString odd = QStringLiteral("x\nmas.jpg");
    Started s({QStringLiteral("a.jpg"), odd});
    const QByteArray before = s.f.data(file);
    s.select(odd);
    answerTheQuestion(s.f.fakes.dialogs, action);
    QTest::mouseClick(button(*s.form1, action), Qt::LeftButton);
    // Refused before anything is asked.
    QCOMPARE(s.titles(), QStringList{title});
    // The refusal text comes from textfile::lineBreakRefusal itself, so this check follows any
    // change in its wording.
    QVERIFY2(s.f.fakes.dialogs.boxes[0].text.startsWith(textfile::lineBreakRefusal(odd, file)),
             qPrintable(s.f.fakes.dialogs.boxes[0].text));
    QCOMPARE(s.onDisk(), (QStringList{"a.jpg", odd}));
    // The target file keeps its exact bytes, whether it existed before or not.
    QCOMPARE(s.f.data(file), before);
    QVERIFY(s.f.fakes.desktop.openedPaths.isEmpty());
    QVERIFY(s.form1->Timer1->isActive());
}

void TestFileActions::deleteAsksFirst()
{
    Started s({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    s.select(QStringLiteral("b.jpg"));
    // A No first, to prove the question stops the delete; the Yes comes on the second click.
    s.f.fakes.dialogs.answers = {Answer::No};
    QTest::mouseClick(s.form1->Command2, Qt::LeftButton);
    QCOMPARE(s.titles(), QStringList{QStringLiteral("DELETE")});
    const Box &box = s.f.fakes.dialogs.boxes[0];
    // The question names the file between '\r' breaks and adds a warning.
    QCOMPARE(box.text, QStringLiteral("Are you sure you want to delete \rb.jpg\r\rCaution!! This is "
                                      "will permamently delete this file from your hard drive."));
    QCOMPARE(box.buttons, Buttons::YesNo);
    // No is the default button, so Enter on the real box keeps the file;
    // deleteQuestionDefaultsToNo proves that with a real box.
    QCOMPARE(box.defaultButton, std::optional(Answer::No));
    QCOMPARE(s.onDisk().size(), 2);
    QVERIFY(s.form1->Timer1->isActive());

    s.f.fakes.dialogs.answers = {Answer::Yes};
    QTest::mouseClick(s.form1->Command2, Qt::LeftButton);
    QCOMPARE(s.onDisk(), QStringList{QStringLiteral("a.jpg")});
    // The list drops the deleted file at once, not only on the next read.
    QCOMPARE(s.files().entries(), QStringList{QStringLiteral("a.jpg")});
    const auto log = s.log(QStringLiteral("DeleteHistory.txt"));
    QVERIFY(log[0].endsWith("  Deleted: " + s.f.picture(QStringLiteral("b.jpg")).toUtf8() + '\r'));
    // b.jpg was at row 1 when it was deleted.
    QCOMPARE(s.f.data(QStringLiteral("LastHistoryFile.txt")), QByteArray(" 1 \r\n"));
    QVERIFY(s.form1->Timer1->isActive());
}

void TestFileActions::deleteQuestionDefaultsToNo()
{
    // The real box this time: Enter on the question keeps the file.
    platform::QtDialogs realDialogs; // outlives the program that uses it
    test::ProgramFixture f;
    f.addPicture(QStringLiteral("a.jpg"));
    f.setSettings("5", "0", "1");
    platform::Services services = f.fakes.services();
    // Replaces the fixture's program with one that shows real message boxes and keeps every other
    // fake service.
    f.program = std::make_unique<Program>(platform::Services{
        realDialogs, services.wallpaper, services.desktop, services.tray, services.clock,
        services.random, services.network});
    ui::Form1 &form1 = f.startShown();
    form1.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form1));
    test::clickRow(*form1.File1, 0);
    QCOMPARE(form1.File1->fileName(), QStringLiteral("a.jpg"));

    QString title;
    // The real box runs modally inside mouseClick, so the key press has to come from a timer that
    // fires in the box's own event loop, polling every 10 ms until the box is up.
    QTimer enter;
    enter.setInterval(10);
    QObject::connect(&enter, &QTimer::timeout, &enter, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Waits until a visible QMessageBox is the active modal widget; earlier ticks do nothing.
        if (!box || !box->isVisible())
            return;
        // Stopped first so that exactly one Return reaches the box.
        enter.stop();
        title = box->windowTitle();
        QTest::keyClick(box, Qt::Key_Return);
    });
    enter.start();
    QTest::mouseClick(form1.Command2, Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("DELETE"));
    // Enter took the default, No, so the file stays and nothing is logged.
    QVERIFY(QFile::exists(f.picture(QStringLiteral("a.jpg"))));
    QVERIFY(!QFile::exists(f.dataFile(QStringLiteral("DeleteHistory.txt"))));
    QVERIFY(form1.Timer1->isActive());
}

void TestFileActions::deleteOfTheOnlyPicture()
{
    Started s({QStringLiteral("only.jpg")});
    s.select(QStringLiteral("only.jpg"));
    s.f.fakes.dialogs.answers = {Answer::Yes};
    QTest::mouseClick(s.form1->Command2, Qt::LeftButton);
    QVERIFY(s.onDisk().isEmpty());
    // The list is empty and reports -1 for no current row.
    QCOMPARE(s.files().count(), 0);
    QCOMPARE(s.files().listIndex(), -1);
    QVERIFY(s.f.data(QStringLiteral("DeleteHistory.txt")).contains("only.jpg"));
}

void TestFileActions::deleteFailureIsToldAndNotLogged()
{
    Started s({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    s.select(QStringLiteral("a.jpg"));
    // The file goes behind the program's back while the question is open.
    s.f.fakes.dialogs.onBox = [&](const Box &) { QFile::remove(s.f.picture(QStringLiteral("a.jpg"))); };
    s.f.fakes.dialogs.answers = {Answer::Yes};
    QTest::mouseClick(s.form1->Command2, Qt::LeftButton);
    QCOMPARE(s.titles(), (QStringList{"DELETE", "ERROR DELETING FILE"}));
    // The error text is the system's message for a missing file, and neither the log nor the
    // record is written.
    QCOMPARE(s.f.fakes.dialogs.boxes[1].text, QStringLiteral("No such file or directory"));
    QVERIFY(!QFile::exists(s.f.dataFile(QStringLiteral("DeleteHistory.txt"))));
    QVERIFY(!QFile::exists(s.f.dataFile(QStringLiteral("LastHistoryFile.txt"))));
    QVERIFY(s.form1->Timer1->isActive());
}

void TestFileActions::menuAnswers_data()
{
    QTest::addColumn<QString>("answer");
    // Titles of every box in order, the first always being the menu.
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("onDisk");
    // A row's rules hold together: recorded means both a LastHistoryFile and one wallpaper change,
    // otherwise neither.
    QTest::addColumn<bool>("recorded"); // LastHistoryFile written, wallpaper changed at once
    QTest::addColumn<Answer>("reply");  // to the delete question or the edit notice
    const QStringList both{"a.jpg", "b.jpg"};
    // "1" opens the rename prompt, which reads the second queued input "c" and gives "c.jpg".
    QTest::newRow("1 renames") << "1" << QStringList{"MENU", "Rename"} << QStringList{"a.jpg", "c.jpg"} << true << Answer::Ok;
    QTest::newRow("2 deletes") << "2" << QStringList{"MENU", "DELETE"} << QStringList{"a.jpg"} << true << Answer::Yes;
    QTest::newRow("2 declined") << "2" << QStringList{"MENU", "DELETE"} << both << false << Answer::No;
    QTest::newRow("3 edits") << "3" << QStringList{"MENU", "EDIT"} << both << true << Answer::Ok;
    // Per these rows an answer outside 1 to 3, such as "4" or " 1" with its blank, shows no
    // further box yet still records and changes the wallpaper; only an empty answer and a declined
    // delete record nothing.
    QTest::newRow("4 does nothing") << "4" << QStringList{"MENU"} << both << true << Answer::Ok;
    QTest::newRow("blank before 1") << " 1" << QStringList{"MENU"} << both << true << Answer::Ok;
    QTest::newRow("empty") << "" << QStringList{"MENU"} << both << false << Answer::Ok;
}

void TestFileActions::menuAnswers()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, onDisk);
    QFETCH(bool, recorded);
    QFETCH(Answer, reply);
    Started s({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    s.select(QStringLiteral("b.jpg"));
    const int changes = s.f.fakes.wallpaper.set.size();
    // The menu answer first, then the name for the rename prompt, used only by the "1" row.
    s.f.fakes.dialogs.inputs = {answer, QStringLiteral("c")};
    s.f.fakes.dialogs.answers = {reply};
    // Row 1 is b.jpg, the file already selected.
    s.rightClick(1);
    // Polls, so the test also passes when the menu and what follows come after the click returns.
    QTRY_COMPARE(s.titles(), titles);
    const Box &menu = s.f.fakes.dialogs.boxes[0];
    QCOMPARE(menu.text, QStringLiteral("1. Rename\r2. Delete\r3. Edit Picture"));
    // The menu offers "1", rename, as its default answer.
    QCOMPARE(menu.defaultAnswer, QStringLiteral("1"));
    QCOMPARE(s.onDisk(), onDisk);
    QCOMPARE(QFile::exists(s.f.dataFile(QStringLiteral("LastHistoryFile.txt"))), recorded);
    QCOMPARE(s.f.fakes.wallpaper.set.size(), changes + (recorded ? 1 : 0));
    QVERIFY(s.form1->Timer1->isActive());
}

void TestFileActions::nothingSelected()
{
    Started s({QStringLiteral("a.jpg")});
    // Setting the path reads the folder again and leaves no row highlighted.
    s.form1->Dir1->setPath(s.f.pictures()); // read again: nothing highlighted
    QCOMPARE(s.files().listIndex(), -1);
    s.rightClick(0); // a right press leaves the selection alone
    QTRY_COMPARE(s.titles(), QStringList{QStringLiteral("NOTHING SELECTED")});
    QCOMPARE(s.f.fakes.dialogs.boxes[0].icon, Icon::Exclamation);
    QVERIFY(s.form1->Timer1->isActive());
    // Each of the four buttons gives the same notice; with the right click that makes five.
    for (QPushButton *button : {s.form1->Command1, s.form1->Command2, s.form1->Command4, s.form1->Command5})
        QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(s.titles().count(QStringLiteral("NOTHING SELECTED")), 5);
}

void TestFileActions::editTwice()
{
    Started s({QStringLiteral("a b.jpg")});
    s.select(QStringLiteral("a b.jpg"));
    // Cancelled first: the notice comes again next time.
    s.f.fakes.dialogs.answers = {Answer::Cancel};
    QTest::mouseClick(s.form1->Command4, Qt::LeftButton);
    QVERIFY(s.f.fakes.desktop.openedPaths.isEmpty());
    for (int i = 0; i < 2; ++i) {
        // Cleared each pass so that each pass proves its own copy to the clipboard.
        s.f.fakes.desktop.clipboard.clear();
        s.select(QStringLiteral("a b.jpg"));
        QTest::mouseClick(s.form1->Command4, Qt::LeftButton);
        QCOMPARE(s.f.fakes.desktop.clipboard, s.f.pictures());
    }
    // Three clicks but two notices: the cancelled one and the one on the first pass; after that
    // the edit goes straight on without asking.
    QCOMPARE(s.titles(), (QStringList{"EDIT", "EDIT"}));
    QVERIFY(s.f.fakes.dialogs.boxes[1].text.startsWith(
        u"You can use your favorite picture editor to edit your pictures\r\rWe will now launch the "
        u"picture editor that you have associated with this picture\r\r"));
    QCOMPARE(s.f.fakes.dialogs.boxes[1].buttons, Buttons::OkCancel);
    const QString path = s.f.picture(QStringLiteral("a b.jpg"));
    // The path with its blank is passed whole, once per completed edit.
    QCOMPARE(s.f.fakes.desktop.openedPaths, (QStringList{path, path}));
    QCOMPARE(s.f.data(QStringLiteral("EditHistory.txt")).count("  Edited File: "), 2);
}

void TestFileActions::editWithoutAnOpener()
{
    Started s({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    s.select(QStringLiteral("b.jpg"));
    // The fake now reports no opener, so the request to open the picture fails.
    s.f.fakes.desktop.openerInstalled = false;
    const int changes = s.f.fakes.wallpaper.set.size();
    s.f.fakes.dialogs.answers = {Answer::Ok}; // the edit notice
    QTest::mouseClick(s.form1->Command4, Qt::LeftButton);
    QCOMPARE(s.titles(), (QStringList{"EDIT", "CANNOT OPEN"}));
    const QString told = s.f.fakes.dialogs.boxes[1].text;
    // The notice names the picture and the xdg-utils package the opener comes from.
    QVERIFY2(told.contains(s.f.picture(QStringLiteral("b.jpg"))) && told.contains(u"xdg-utils"),
             qPrintable(told));
    // Not edited: nothing logged or recorded, and the wallpaper stays.
    QVERIFY(!QFile::exists(s.f.dataFile(QStringLiteral("EditHistory.txt"))));
    QVERIFY(!QFile::exists(s.f.dataFile(QStringLiteral("LastHistoryFile.txt"))));
    QCOMPARE(s.f.fakes.wallpaper.set.size(), changes);
    QVERIFY(s.form1->Timer1->isActive());

    // Once an opener is there, the same click edits and logs.
    s.f.fakes.desktop.openerInstalled = true;
    QTest::mouseClick(s.form1->Command4, Qt::LeftButton);
    // The failed attempt opened nothing, so the only path recorded is from this click.
    QCOMPARE(s.f.fakes.desktop.openedPaths, QStringList{s.f.picture(QStringLiteral("b.jpg"))});
    QCOMPARE(s.f.data(QStringLiteral("EditHistory.txt")).count("  Edited File: "), 1);
}

void TestFileActions::excludeReversesAndCollapses_data()
{
    // Exclude.txt's bytes before, the name excluded, and its bytes after.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("after");
    // The name is appended, the lines reversed, adjacent repeats joined and blank lines dropped:
    // b, c, b reversed is b, c, b, and the two b's are not adjacent, so both stay.
    QTest::newRow("already listed, apart") << QByteArray("b.jpg\r\nc.jpg\r\n") << "b.jpg"
                                           << QByteArray("b.jpg\r\nc.jpg\r\nb.jpg\r\n");
    // x, blank, b and the new b reverse to b, b, blank, x; the two b's join and the blank goes,
    // leaving b, x.
    QTest::newRow("neighbours collapse") << QByteArray("x.jpg\r\n\r\nb.jpg\r\n") << "b.jpg"
                                         << QByteArray("b.jpg\r\nx.jpg\r\n");
    QTest::newRow("missing list") << QByteArray() << "c.jpg" << QByteArray("c.jpg\r\n");
    // The other entries keep their bytes, whatever their encoding.
    QTest::newRow("Latin-1 entry") << QByteArray("caf\xe9.png\r\nx.jpg\n") << "b.jpg"
                                   << QByteArray("b.jpg\r\nx.jpg\r\ncaf\xe9.png\r\n");
    QTest::newRow("Latin-1 repeats") << QByteArray("caf\xe9.png\r\ncaf\xe9.png\r\n") << "b.jpg"
                                     << QByteArray("b.jpg\r\ncaf\xe9.png\r\n");
}

void TestFileActions::excludeReversesAndCollapses()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, name);
    QFETCH(QByteArray, after);
    Started s({QStringLiteral("b.jpg"), QStringLiteral("c.jpg")});
    // An empty value stands for no list at all, so the file is removed instead of written.
    if (before.isEmpty())
        QFile::remove(s.f.dataFile(QStringLiteral("Exclude.txt")));
    else
        s.f.setData(QStringLiteral("Exclude.txt"), before);
    s.select(name);
    // A No first, to check the question's wording; the Yes on the second click does the exclusion.
    s.f.fakes.dialogs.answers = {Answer::No};
    QTest::mouseClick(s.form1->Command5, Qt::LeftButton);
    QCOMPARE(s.f.fakes.dialogs.boxes[0].text,
             QStringLiteral("Do you want to exclude ") + name + QStringLiteral(" from the wallpaper changer?"));
    s.f.fakes.dialogs.answers = {Answer::Yes};
    QTest::mouseClick(s.form1->Command5, Qt::LeftButton);
    // The declined question, the accepted one and the confirmation.
    QCOMPARE(s.titles(), (QStringList{"EXCLUDE", "EXCLUDE", "EXCLUDE"}));
    QCOMPARE(s.f.fakes.dialogs.boxes[2].text,
             name + QStringLiteral(" has been added to the exclude file and will not be part of "
                                   "the background wallpaper"));
    QCOMPARE(s.f.data(QStringLiteral("Exclude.txt")), after);
    // No log and no record for an exclusion.
    QVERIFY(!QFile::exists(s.f.dataFile(QStringLiteral("LastHistoryFile.txt"))));
    QVERIFY(s.form1->Timer1->isActive());
}

void TestFileActions::excludeThatCannotBeWritten_data()
{
    QTest::addColumn<bool>("diskFull");
    QTest::addColumn<QString>("why");
    QTest::newRow("disk full") << true << "The disk is full";
    // Takes appends but cannot be replaced: a list first appended to and then
    // rewritten would keep half of the change.
    QTest::newRow("append-only list") << false << "Operation not permitted";
}

void TestFileActions::excludeThatCannotBeWritten()
{
    QFETCH(bool, diskFull);
    QFETCH(QString, why);
    Started s({QStringLiteral("b.jpg"), QStringLiteral("c.jpg")});
    const QByteArray before("x.jpg\r\nc.jpg\r\n");
    s.f.setData(QStringLiteral("Exclude.txt"), before);
    const QString list = s.f.dataFile(QStringLiteral("Exclude.txt"));
    // set is tried only for the append-only row; declared after s, the guard is destroyed first,
    // so the flag is cleared before the fixture removes its home.
    AppendOnly appendOnly{list, !diskFull && setAppendOnly(list, true)};
    if (!diskFull && !appendOnly.set)
        QSKIP("append-only files need CAP_LINUX_IMMUTABLE and a file system that has them");
    s.select(QStringLiteral("b.jpg"));
    s.f.fakes.dialogs.answers = {Answer::Yes};
    // The write failure is armed only once the question is shown, so the fixture's own writes
    // earlier in the test still succeed.
    s.f.fakes.dialogs.onBox = [&](const Box &) {
        if (diskFull)
            textfile::failWritesForTests(ENOSPC);
    };
    QTest::mouseClick(s.form1->Command5, Qt::LeftButton);
    // Cleared straight after the click so that the reads and cleanup that follow are not failed.
    textfile::failWritesForTests(0);
    // The list keeps its exact bytes, so no half of the change was written.
    QCOMPARE(s.f.data(QStringLiteral("Exclude.txt")), before);
    QCOMPARE(s.titles(), (QStringList{"EXCLUDE", "EXCLUDE"}));
    const QString told = s.f.fakes.dialogs.boxes[1].text;
    // The notice names the list's path, the reason, and that the file was not excluded.
    QVERIFY2(told.contains(list) && told.contains(why) &&
                 told.contains(u"b.jpg has not been excluded"),
             qPrintable(told));
    QVERIFY(s.form1->Timer1->isActive());
}

void TestFileActions::logThatCannotBeWrittenIsNamed()
{
    Started s({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    s.select(QStringLiteral("a.jpg"));
    s.f.fakes.dialogs.inputs = {QStringLiteral("c")};
    // The disk fills between the rename and its log.
    s.f.fakes.dialogs.onBox = [](const Box &b) {
        if (b.isInput)
            textfile::failWritesForTests(ENOSPC);
    };
    QTest::mouseClick(s.form1->Command1, Qt::LeftButton);
    textfile::failWritesForTests(0);
    // The log failure is told under the rename error's title.
    QCOMPARE(s.titles(), (QStringList{"Rename", "ERROR RENAMING FILE"}));
    const QString text = s.f.fakes.dialogs.boxes[1].text;
    // The notice names the log file that could not be written, not the picture.
    QVERIFY2(text.contains(s.f.dataFile(QStringLiteral("RenameHistory.txt"))) &&
                 text.contains(u"The disk is full"),
             qPrintable(text));
    // The rename stays done, once.
    QCOMPARE(s.onDisk(), (QStringList{"b.jpg", "c.jpg"}));
    QVERIFY(s.form1->Timer1->isActive());
}

void TestFileActions::viewHistoryReversesTheLog()
{
    Started s({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    // Two renames, a.jpg to c.jpg and b.jpg to d.jpg, each writing three lines.
    for (const auto &[from, to] : {std::pair{"a.jpg", "c"}, std::pair{"b.jpg", "d"}}) {
        s.select(QString::fromLatin1(from));
        s.f.fakes.dialogs.inputs = {QString::fromLatin1(to)};
        QTest::mouseClick(s.form1->Command1, Qt::LeftButton);
    }
    const QByteArray written = s.f.data(QStringLiteral("RenameHistory.txt"));
    QList<QByteArray> lines = written.split('\n');
    // Drops the empty element after the final '\n', leaving the six written lines.
    lines.removeLast();
    QCOMPARE(lines.size(), 6);

    // History > View > Rename History.
    test::chooseMenuItem(*s.form1, s.form1->History, Qt::Key_H, {0, 0});
    const QString log = s.f.dataFile(QStringLiteral("RenameHistory.txt"));
    // Polls because the menu action runs after the key events return; the view hands the log's
    // path to the desktop to open.
    QTRY_COMPARE(s.f.fakes.desktop.textFiles, QStringList{log});
    QList<QByteArray> reversed(lines.rbegin(), lines.rend());
    // The file itself is rewritten with its lines in reverse, each keeping its '\r', so the newest
    // entry comes first.
    QCOMPARE(s.f.data(QStringLiteral("RenameHistory.txt")), reversed.join('\n') + '\n');
    QVERIFY(reversed[0].startsWith(Separator));
    // The later rename's separator now comes first, and its Modified File line follows it.
    QVERIFY(reversed[1].contains("Modified File: " + s.f.picture(QStringLiteral("d.jpg")).toUtf8()));
    // Viewed again: back in the first order.
    test::chooseMenuItem(*s.form1, s.form1->History, Qt::Key_H, {0, 0});
    QTRY_COMPARE(s.f.fakes.desktop.textFiles.size(), 2);
    // Viewing reverses again, giving back the first bytes exactly.
    QCOMPARE(s.f.data(QStringLiteral("RenameHistory.txt")), written);
}

void TestFileActions::viewHistoryOfBlankAndMissingLogs()
{
    Started s({QStringLiteral("a.jpg")});
    // A log holding only blank lines.
    s.f.setData(QStringLiteral("DeleteHistory.txt"), "\r\n\r\n");
    test::chooseMenuItem(*s.form1, s.form1->History, Qt::Key_H, {0, 1}); // Delete History
    QTRY_COMPARE(s.f.fakes.desktop.textFiles.size(), 1);
    // Opened once and left empty: the blank lines are removed.
    QVERIFY(s.f.data(QStringLiteral("DeleteHistory.txt")).isEmpty());
    // Missing, and now empty: nothing to show, nothing created.
    for (int item : {2, 1}) {
        test::chooseMenuItem(*s.form1, s.form1->History, Qt::Key_H, {0, item});
        QTRY_COMPARE(s.titles().count(QStringLiteral("NO HISTORY")), item == 2 ? 1 : 2);
    }
    QCOMPARE(s.f.fakes.dialogs.boxes[0].text, QStringLiteral("There is no files saved in this history"));
    // Viewing a missing log does not create it.
    QVERIFY(!QFile::exists(s.f.dataFile(QStringLiteral("EditHistory.txt"))));
    QCOMPARE(s.f.fakes.desktop.textFiles.size(), 1);
}

void TestFileActions::viewLastFileBeyondTheEnd()
{
    Started s({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    // A blank line, then a position beyond the two files.
    s.f.setData(QStringLiteral("LastHistoryFile.txt"), "\r\n 7 \r\n");
    test::chooseMenuItem(*s.form1, s.form1->History, Qt::Key_H, {0, 3});
    // The notice has an empty title; position 7 is cut to the last row, b.jpg, which is selected
    // and made the current picture.
    QTRY_COMPARE(s.titles(), QStringList{QString()});
    QCOMPARE(s.f.fakes.dialogs.boxes[0].text,
             QStringLiteral("Last File edited appears in the preview window. The name of that file is\r\rb.jpg"));
    QCOMPARE(s.files().fileName(), QStringLiteral("b.jpg"));
    QCOMPARE(s.f.program->state.CurrentPicture, s.f.picture(QStringLiteral("b.jpg")));

    // Only blank lines, or a negative position, count as nothing saved.
    for (const QByteArray &content : {QByteArray("\r\n\r\n"), QByteArray(" -2 \r\n")}) {
        // Cleared so that titles shows only this pass's box.
        s.f.fakes.dialogs.boxes.clear();
        s.f.setData(QStringLiteral("LastHistoryFile.txt"), content);
        test::chooseMenuItem(*s.form1, s.form1->History, Qt::Key_H, {0, 3});
        QTRY_COMPARE(s.titles(), QStringList{QStringLiteral("NOTHING SAVED")});
    }
}

void TestFileActions::lastFileAcrossWindows()
{
    Started s({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")});
    ui::Form3 &form3 = s.f.program->forms.form3();
    // The slide-show window is pointed at the same pictures folder as the main window.
    form3.Dir1->setPath(s.f.pictures());
    form3.File1->setPath(s.f.pictures());
    form3.show();
    form3.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form3));
    // Row 2 is c.jpg, so the delete below records position 2.
    test::clickRow(*form3.File1, 2);
    // Deleted from the slide-show window: its own timer stays off, the
    // rotation's runs on, and the wallpaper does not change.
    const int changes = s.f.fakes.wallpaper.set.size();
    s.f.fakes.dialogs.answers = {Answer::Yes};
    QTest::mouseClick(form3.Command2, Qt::LeftButton);
    QCOMPARE(s.onDisk(), (QStringList{"a.jpg", "b.jpg"}));
    QCOMPARE(form3.File1->entries(), (QStringList{"a.jpg", "b.jpg"}));
    // After the delete, the slide-show window's list selects row 0.
    QCOMPARE(form3.File1->listIndex(), 0);
    QVERIFY(!form3.Timer1->isActive());
    QVERIFY(s.form1->Timer1->isActive());
    QCOMPARE(s.f.fakes.wallpaper.set.size(), changes);

    // The main window's History shows position 2 of its own list, cut to its end.
    s.form1->Dir1->setPath(s.f.pictures());
    s.form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(s.form1));
    test::chooseMenuItem(*s.form1, s.form1->History, Qt::Key_H, {0, 3});
    // Position 2 is past the end of the two-file list, so b.jpg at row 1 is shown.
    QTRY_COMPARE(s.files().fileName(), QStringLiteral("b.jpg"));

    // And the slide-show window's History the other way round.
    s.select(QStringLiteral("a.jpg"));
    s.f.fakes.dialogs.answers = {Answer::Ok};
    QTest::mouseClick(s.form1->Command4, Qt::LeftButton); // an edit records position 0
    form3.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form3));
    test::clickRow(*form3.File1, 1);
    test::chooseMenuItem(form3, form3.History, Qt::Key_H, {0, 3});
    // The main window's edit recorded 0, so the slide-show window selects a.jpg, leaving row 1.
    QTRY_COMPARE(form3.File1->fileName(), QStringLiteral("a.jpg"));
}

void TestFileActions::removedPictureIsNoNews()
{
    Started s({QStringLiteral("a.jpg")});
    // A refusal for a name the folder does not hold, and one for the only picture present.
    s.f.fakes.wallpaper.refuse(s.f.picture(QStringLiteral("gone.jpg")), QStringLiteral("cannot open"));
    s.f.fakes.wallpaper.refuse(s.f.picture(QStringLiteral("a.jpg")), QStringLiteral("too large"));
    // Exactly one tray note comes, and it names a.jpg; the missing picture's refusal gives none.
    QTRY_COMPARE(s.f.fakes.tray.notes.size(), 1);
    QVERIFY(s.f.fakes.tray.notes[0].contains(u"a.jpg"));
}

// Creates the application object and runs every private slot in order; the moc include below is
// needed because the class with Q_OBJECT is defined in this .cpp file.
QTEST_MAIN(TestFileActions)
#include "tst_fileactions.moc"
