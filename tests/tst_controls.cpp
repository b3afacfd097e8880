/*
 * Qt Test cases that drive the file list, folder list and label widgets and the browse pattern and
 * path helpers, then check what they report. Pattern cases are table-driven: the _data slot adds
 * rows, and QFETCH hands the test one row at a time. File-list cases write files into a temporary
 * folder, call setPattern before setPath, then check the entries, the selected index and the click
 * signal. Folder-list cases either call setPath directly or use ShownFolders, which shows the
 * widget and waits until it is exposed before any mouse or key events are sent.
 */
#include "browse/folderlisting.h"
#include "support/testsupport.h"
#include "ui/filelist.h"
#include "ui/folderlist.h"
#include "ui/label.h"

#include <QListView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyle>
#include <QtTest>

using namespace vellicor;

namespace {

// A folder list on a temporary folder "a" that holds "b", shown and ready for
// the mouse and keyboard.
struct ShownFolders {
    // Declared before folders, so the widget is destroyed before the temporary folder is removed.
    QTemporaryDir dir;
    ui::FolderList folders;

    // Returns false if setPath refuses the folder or the window is not exposed in time, and
    // callers QVERIFY the result. Afterwards the list ends with "a" and then its only subfolder
    // "b".
    bool show()
    {
        QDir(dir.path()).mkpath("a/b");
        folders.resize(300, 400);
        // setPath refuses a missing path or a file, as folderListChangeRefillsFileList checks.
        if (!folders.setPath(dir.filePath("a")))
            return false;
        folders.show();
        return QTest::qWaitForWindowExposed(&folders);
    }
};

} // namespace

class TestControls : public QObject {
    Q_OBJECT

private slots:
    void patternMatching_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matches");
        // The rows below show that PicturePattern takes jpg, jpeg, bmp, gif and png in any letter
        // case.
        const QString pictures = browse::PicturePattern;
        QTest::newRow("lower case") << "a.jpg" << pictures << true;
        QTest::newRow("upper case") << "IMG_0001.JPG" << pictures << true;
        QTest::newRow("mixed case jpeg") << "x.JpEg" << pictures << true;
        QTest::newRow("bmp and gif") << "b.BMP" << pictures << true;
        QTest::newRow("png is a picture") << "a.PNG" << pictures << true;
        // The extension has to end the name, so "a.jpg.txt" does not match.
        QTest::newRow("extension only in the middle") << "a.jpg.txt" << pictures << false;
        // Here "*.*" also takes a name that has no dot at all.
        QTest::newRow("star dot star takes a name without dot") << "README" << "*.*" << true;
        QTest::newRow("question mark") << "a1.gif" << "a?.gif" << true;
        QTest::newRow("non-ASCII name") << "Été.JPG" << pictures << true;
    }
    void patternMatching()
    {
        QFETCH(QString, name);
        QFETCH(QString, pattern);
        QFETCH(bool, matches);
        QCOMPARE(browse::matchesPattern(name, pattern), matches);
    }

    void fileListReadsSortedPicturesOnly()
    {
        QTemporaryDir dir;
        // The names mix letter case and include a non-picture and a name that starts with a dot,
        // to test both the filter and the sort order.
        for (const char *name : {"b.jpg", "A.JPG", "c.Gif", "notes.txt", ".hidden.jpg", "Z.bmp"})
            test::writeFile(dir.filePath(name), "x");
        // A folder whose name matches the pattern must still stay out of the list.
        QDir(dir.path()).mkdir("folder.jpg");
        ui::FileList list;
        list.setPattern(browse::PicturePattern);
        list.setPath(dir.path());
        // The sort ignores case (A, b, c, Z); a case-sensitive sort would put Z before b. The file
        // starting with a dot and the folder are left out.
        QCOMPARE(list.entries(), (QStringList{"A.JPG", "b.jpg", "c.Gif", "Z.bmp"}));
        // A freshly read list has nothing selected: index -1 and an empty file name.
        QCOMPARE(list.listIndex(), -1);
        QCOMPARE(list.fileName(), QString());
    }

    void selectingFromCodeRaisesClick()
    {
        QTemporaryDir dir;
        test::writeFile(dir.filePath("a.jpg"), "x");
        test::writeFile(dir.filePath("b.jpg"), "x");
        ui::FileList list;
        list.setPattern(browse::PicturePattern);
        list.setPath(dir.path());
        QStringList seen;
        // The lambda reads fileName() when the signal arrives, so each entry records the selection
        // at that moment.
        connect(&list, &ui::FileList::click, this, [&] { seen << list.fileName(); });
        list.setListIndex(1);
        list.setListIndex(0);
        // Clearing the selection with -1 still raises click, this time with an empty name.
        list.setListIndex(-1);
        QCOMPARE(seen, (QStringList{"b.jpg", "a.jpg", ""}));
        QCOMPARE(list.listIndex(), -1);
    }

    void userSelectionRaisesClickOnce()
    {
        QTemporaryDir dir;
        test::writeFile(dir.filePath("a.jpg"), "x");
        test::writeFile(dir.filePath("b.jpg"), "x");
        ui::FileList list;
        list.resize(200, 200);
        list.setPattern(browse::PicturePattern);
        list.setPath(dir.path());
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // The spies are made after showing, so nothing from setup is counted.
        QSignalSpy clicks(&list, &ui::FileList::click);
        QSignalSpy downs(&list, &ui::FileList::mouseDown);
        // Row 1 is "b.jpg" once the list is sorted.
        const QPoint second = list.visualRect(list.model()->index(1, 0)).center();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(list.fileName(), QString("b.jpg"));
        // A right-button press reports itself and leaves the selection alone.
        const QPoint first = list.visualRect(list.model()->index(0, 0)).center();
        QTest::mousePress(list.viewport(), Qt::RightButton, {}, first);
        // Two presses are counted: the one inside the left click and the right press. The first
        // signal argument carries the button.
        QCOMPARE(downs.count(), 2);
        QCOMPARE(downs.last().first().value<Qt::MouseButton>(), Qt::RightButton);
        QCOMPARE(list.fileName(), QString("b.jpg"));
        QCOMPARE(clicks.count(), 1);
    }

    void refreshAndSamePath()
    {
        QTemporaryDir dir;
        test::writeFile(dir.filePath("a.jpg"), "x");
        ui::FileList list;
        list.setPattern(browse::PicturePattern);
        list.setPath(dir.path());
        list.setListIndex(0);
        test::writeFile(dir.filePath("b.jpg"), "x");
        list.setPath(dir.path()); // the same path does not re-read
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.listIndex(), 0);
        // refresh rereads the folder even though the path is unchanged, and drops the selection to
        // -1.
        list.refresh();
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.listIndex(), -1);
    }

    // Pointing the folder list at a folder from code raises its change reaction,
    // which the windows use to refill their file list.
    void folderListChangeRefillsFileList()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("pics/sub");
        QDir(dir.path()).mkpath("Other");
        test::writeFile(dir.filePath("pics/x.JPG"), "x");
        ui::FolderList folders;
        ui::FileList files;
        files.setPattern(browse::PicturePattern);
        // Refills the file list from the folder list's path each time change is raised.
        connect(&folders, &ui::FolderList::change, this, [&] { files.setPath(folders.path()); });
        QSignalSpy changes(&folders, &ui::FolderList::change);

        QVERIFY(folders.setPath(dir.filePath("pics")));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(files.entries(), QStringList{"x.JPG"});

        // The same folder again is read again and reported, so whatever
        // follows the list is brought in line (a picture added meanwhile).
        test::writeFile(dir.filePath("pics/y.png"), "y");
        // A trailing separator is dropped: path() afterwards has no slash at the end.
        QVERIFY(folders.setPath(dir.filePath("pics") + "/"));
        QCOMPARE(changes.count(), 2);
        QCOMPARE(folders.path(), dir.filePath("pics"));

        // A failed setPath keeps the old path and raises no change.
        QVERIFY(!folders.setPath(dir.filePath("missing")));
        QVERIFY(!folders.setPath(dir.filePath("pics/x.JPG")));
        QCOMPARE(folders.path(), dir.filePath("pics"));
        QCOMPARE(changes.count(), 2);

        // Ancestors first, the folder itself, then its subfolders.
        QCOMPARE(folders.entryPath(0), QString("/"));
        // The last two entries are the subfolder and, before it, the folder itself.
        QCOMPARE(folders.entryPath(folders.entryCount() - 1), dir.filePath("pics/sub"));
        QCOMPARE(folders.entryPath(folders.entryCount() - 2), dir.filePath("pics"));
    }

    void folderListDoubleClickEnters()
    {
        ShownFolders shown;
        QVERIFY(shown.show());
        ui::FolderList &folders = shown.folders;
        const QTemporaryDir &dir = shown.dir;
        QSignalSpy changes(&folders, &ui::FolderList::change);
        // The last row is "b", the only subfolder of "a".
        const int last = folders.entryCount() - 1;
        const QPoint where = folders.visualRect(folders.model()->index(last, 0)).center();
        // A single click comes first and only one change is counted, so a plain click does not
        // enter a folder.
        QTest::mouseClick(folders.viewport(), Qt::LeftButton, {}, where);
        QTest::mouseDClick(folders.viewport(), Qt::LeftButton, {}, where);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(folders.path(), dir.filePath("a/b"));
        // Back up by keyboard: the parent entry and Enter.
        folders.setCurrentIndex(folders.model()->index(folders.entryCount() - 2, 0));
        QTest::keyClick(&folders, Qt::Key_Return);
        QCOMPARE(folders.path(), dir.filePath("a"));
    }

    // The folder rows wear the style's open and closed folder icons, made
    // when a row is first drawn, and are laid out as tall as with them.
    void folderRowsWearTheStyleIcons()
    {
        ShownFolders shown;
        QVERIFY(shown.show());
        ui::FolderList &folders = shown.folders;
        // Row 0 is the root ancestor and gets the open icon; the last row is a subfolder and gets
        // the closed one.
        const QModelIndex open = folders.model()->index(0, 0);
        const QModelIndex closed = folders.model()->index(folders.entryCount() - 1, 0);
        // Icons are compared as 16-pixel images, because a QIcon cannot be compared directly for
        // equal pictures.
        const auto iconOf = [&](const QModelIndex &row) {
            return folders.model()
                ->data(row, Qt::DecorationRole)
                .value<QIcon>()
                .pixmap(16)
                .toImage();
        };
        QStyle *style = folders.style();
        QCOMPARE(iconOf(open), style->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16).toImage());
        QCOMPARE(iconOf(closed),
                 style->standardIcon(QStyle::SP_DirClosedIcon).pixmap(16).toImage());

        // A plain view with one row that carries the same icon gives the reference height for a
        // folder row.
        QListView plain;
        QStandardItemModel model;
        model.appendRow(new QStandardItem(style->standardIcon(QStyle::SP_DirOpenIcon), "/"));
        plain.setModel(&model);
        plain.resize(300, 400);
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        QCOMPARE(folders.visualRect(open).height(), plain.visualRect(model.index(0, 0)).height());
    }

    void rootFolderJoinsWithDoubledSeparator()
    {
        // joinPath always adds a separator, so the root "/" yields "//a.jpg".
        QCOMPARE(browse::joinPath("/", "a.jpg"), QString("//a.jpg"));
        QCOMPARE(browse::joinPath("/p", "a.jpg"), QString("/p/a.jpg"));
    }

    void labelCarriageReturnIsALineBreak()
    {
        ui::Label label;
        // caption() returns the text as it was set; text() shows the \r as \n, and the plain-text
        // format shows "<b>" literally.
        label.setCaption("Count down before\rDesktop Wallpaper changes <b>");
        QCOMPARE(label.caption(), QString("Count down before\rDesktop Wallpaper changes <b>"));
        QCOMPARE(label.text(), QString("Count down before\nDesktop Wallpaper changes <b>"));
        QCOMPARE(label.textFormat(), Qt::PlainText);
    }
};

// Because the class is declared in this .cpp, its moc output has to be included below.
QTEST_MAIN(TestControls)
#include "tst_controls.moc"
