#include "app/shell.h"
#include "browse/preview.h"
#include "pictures/previewimage.h"
#include "platform/dialogs.h"
#include "support/programfixture.h"
#include "ui/filelist.h"
#include "ui/folderlist.h"
#include "ui/form3.h"
#include "ui/imagebox.h"
#include "ui/label.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTimer>
#include <QBuffer>
#include <QtTest>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

using namespace vellicor;
using test::ProgramFixture;

namespace {

// A PNG file header and IHDR chunk promising width x height, without pixels.
QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    QByteArray b("\x89PNG\r\n\x1a\n", 8);
    b += QByteArray("\0\0\0\x0dIHDR", 8);
    for (quint32 v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            b += char((v >> shift) & 0xff);
    b += QByteArray("\x08\x02\0\0\0", 5); // 8 bits, RGB
    b += QByteArray("\0\0\0\0", 4);       // CRC, not checked by the probe
    return b;
}

} // namespace

class TestBrowse : public QObject {
    Q_OBJECT

private slots:
    void folderChangeShowsAndHidesTheNotice()
    {
        ProgramFixture f;
        f.setSettings("5", "1", "1");
        f.addPicture("a.jpg");
        ui::Form1 &form1 = f.start();
        ui::Form3 &form3 = f.program->forms.form3();
        const QString empty = f.home.path() + "/empty";
        QDir().mkpath(empty);

        form3.Label6->show();
        QVERIFY(form1.Dir1->setPath(empty));
        QVERIFY(form1.Label6->isVisibleTo(&form1));
        QVERIFY(!form3.Label6->isVisibleTo(&form3));
        QCOMPARE(form1.Text1->text(), empty);
        QCOMPARE(form1.File1->count(), 0);

        QVERIFY(form1.Dir1->setPath(f.pictures()));
        QVERIFY(!form1.Label6->isVisibleTo(&form1));
        QCOMPARE(form1.File1->entries(), QStringList{"a.jpg"});
    }

    void previewWithNothingSelectedTakesTheLast()
    {
        ProgramFixture f;
        f.setSettings("5", "1", "1");
        for (const char *p : {"a.jpg", "b.bmp", "c.jpeg"})
            f.addPicture(p, Qt::blue);
        ui::Form1 &form1 = f.startShown(); // the preview decodes what can be seen
        form1.File1->setListIndex(-1);
        form1.Image1->clearPicture();
        browse::PreviewPicture(*f.program);
        QCOMPARE(form1.File1->listIndex(), 2);
        QCOMPARE(f.program->state.CurrentPicture, f.picture("c.jpeg"));
        QCOMPARE(f.program->state.CurrentIndex, 2);
        QTRY_VERIFY(form1.Image1->hasPicture());
        QCOMPARE(form1.Label9->caption(), QString("Width:8  Height:6  Depth:24"));
    }

    // Start-up leaves the main window in the tray: the preview of the first
    // picture waits until the user brings the window back, then shows.
    void previewWaitsUntilTheWindowIsSeen()
    {
        ProgramFixture f;
        f.setSettings("5", "1", "1");
        f.addPicture("a.jpg", Qt::blue);
        ui::Form1 &form1 = f.start();
        QVERIFY(f.fakes.tray.shown);
        QTRY_VERIFY(!form1.isVisible());
        QVERIFY(form1.Image1->pictureLoading());
        QTest::qWait(200);
        QVERIFY(form1.Image1->pictureLoading() && !form1.Image1->hasPicture());

        f.fakes.tray.click(platform::Tray::Click::Left);
        QTRY_VERIFY(form1.isVisible());
        QTRY_VERIFY(form1.Image1->hasPicture());
        const QImage &shown = form1.Image1->picture();
        const QColor centre = shown.pixelColor(shown.rect().center());
        QVERIFY2(centre.blue() > 240 && centre.red() < 16, qPrintable(centre.name()));
    }

    void refreshOfAnEmptyFolderSelectsNothing()
    {
        ProgramFixture f;
        f.setSettings("5", "1", "1");
        ui::Form1 &form1 = f.startShown(); // the preview decodes what can be seen
        browse::RefreshFileList(*f.program);
        QCOMPARE(form1.File1->listIndex(), -1);
        QVERIFY(!form1.Image1->hasPicture());
        f.addPicture("new.jpg"); // appears after the next refresh
        browse::RefreshFileList(*f.program);
        QCOMPARE(form1.File1->fileName(), QString("new.jpg"));
        QTRY_VERIFY(form1.Image1->hasPicture());
    }

    // Refresh, clicked on the menu bar, reads the folders again as well as
    // the pictures: a folder made meanwhile shows up, one removed goes.
    void refreshReadsFoldersToo()
    {
        ProgramFixture f;
        f.setSettings("5", "1", "1");
        f.addPicture("a.jpg");
        QVERIFY(QDir(f.pictures()).mkdir("gone"));
        ui::Form1 &form1 = f.startShown();
        form1.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form1));
        const auto folders = [&form1] {
            QStringList paths;
            for (int i = 0; i < form1.Dir1->entryCount(); ++i)
                paths << form1.Dir1->entryPath(i);
            return paths;
        };
        QVERIFY(folders().contains(f.pictures() + "/gone"));
        QVERIFY(QDir(f.pictures()).mkdir("new"));
        QVERIFY(QDir(f.pictures()).rmdir("gone"));
        f.addPicture("b.jpg");

        QMenuBar *bar = form1.menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(form1.Refresh).center());
        QVERIFY(folders().contains(f.pictures() + "/new"));
        QVERIFY(!folders().contains(f.pictures() + "/gone"));
        QCOMPARE(form1.Dir1->path(), f.pictures());
        QCOMPARE(form1.File1->entries(), (QStringList{"a.jpg", "b.jpg"}));
        QCOMPARE(form1.File1->listIndex(), 0);
    }

    // Pictures the probe refuses, or the decoder cannot read, leave the preview
    // empty; only the probe's refusal is reported.
    void unreadablePictures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("info");
        QTest::addColumn<bool>("badPictureMessage");
        QTest::newRow("garbage") << QByteArray("not a picture at all") << "Width:0  Height:0  Depth:0" << true;
        QTest::newRow("empty file") << QByteArray() << "Width:0  Height:0  Depth:0" << true;
        QTest::newRow("header without pixels") << pngHeaderOnly(640, 480) << "Width:640  Height:480  Depth:24" << false;
        QTest::newRow("decompression bomb") << pngHeaderOnly(60000, 60000) << "Width:60000  Height:60000  Depth:24" << false;
    }
    void unreadablePictures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, badPictureMessage);
        ProgramFixture f;
        f.setSettings("5", "1", "1");
        f.addPicture("good.jpg");
        test::writeFile(f.picture("bad.jpg"), bytes);
        ui::Form1 &form1 = f.startShown();
        test::clickRow(*form1.File1, 1); // good.jpg, previewed
        QTRY_VERIFY(form1.Image1->hasPicture());
        const qsizetype boxes = f.fakes.dialogs.boxes.size();
        test::clickRow(*form1.File1, 0); // bad.jpg
        QTRY_VERIFY(!form1.Image1->hasPicture() && !form1.Image1->pictureLoading());
        QTEST(form1.Label9->caption(), "info");
        // The information label's one line holds it whole.
        const QString shownInfo = form1.Label9->caption();
        QVERIFY2(form1.Label9->fontMetrics().horizontalAdvance(shownInfo) <=
                     form1.Label9->contentsRect().width(),
                 qPrintable(shownInfo));
        if (!badPictureMessage) {
            // Refused by the decoder: the empty preview says so, and why.
            QTRY_COMPARE(form1.Image1->note(), QString("(not shown)"));
            QVERIFY(form1.Label9->toolTip().startsWith(f.picture("bad.jpg")));
            QVERIFY(form1.Image1->toolTip().startsWith(f.picture("bad.jpg")));
        }
        QCOMPARE(f.fakes.dialogs.boxes.size() > boxes, badPictureMessage);
        if (badPictureMessage) {
            QCOMPARE(f.fakes.dialogs.boxes.last().title, QString("BAD PICTURE"));
            QCOMPARE(f.fakes.dialogs.boxes.last().text, QString("Picture format is not readable"));
        }
        // The next picture shown takes the note and the reason away.
        test::clickRow(*form1.File1, 1);
        QTRY_VERIFY(form1.Image1->hasPicture());
        QCOMPARE(form1.Image1->note(), QString());
        QCOMPARE(form1.Label9->toolTip(), QString());
        QCOMPARE(form1.Image1->toolTip(), QString());
    }

    // The preview reads pictures as the slide show and the wallpaper do: a
    // 16-bit PNG whose 16-bit decode would pass the budget is decoded to 8
    // bits and shown, and a JPEG cut short (a copy under way) is not shown
    // half grey but refused with the answer the slide show gives.
    void previewReadsAsTheSlideShow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why"); // empty: shown
        QImage deep(3000, 3000, QImage::Format_RGBX64); // 72 MB at 16 bits a sample
        deep.fill(QColor(0, 160, 0));
        QByteArray png;
        QBuffer pngBuffer(&png);
        QVERIFY(pngBuffer.open(QIODevice::WriteOnly) && deep.save(&pngBuffer, "png"));
        QTest::newRow("16-bit PNG over the budget at 16 bits") << "a.png" << png << QString();
        QImage photo(1600, 1200, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x)
                line[x] = qRgb((x * 7 + y * 3) % 256, (x * y) % 256, (x ^ y) % 256);
        }
        QByteArray jpeg;
        QBuffer jpegBuffer(&jpeg);
        QVERIFY(jpegBuffer.open(QIODevice::WriteOnly) && photo.save(&jpegBuffer, "jpg", 90));
        QTest::newRow("JPEG cut short") << "a.jpg" << jpeg.left(jpeg.size() * 6 / 10)
                                        << QString("its data ends early (is it still being copied?)");
    }
    void previewReadsAsTheSlideShow()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        ProgramFixture f;
        f.setSettings("5", "1", "1");
        f.addPicture("b.jpg");
        test::writeFile(f.picture(name), bytes);
        ui::Form1 &form1 = f.startShown();
        test::clickRow(*form1.File1, 1); // b.jpg, previewed
        QTRY_VERIFY(form1.Image1->hasPicture());
        test::clickRow(*form1.File1, 0); // the picture of the row
        if (why.isEmpty()) {
            QTRY_VERIFY(!form1.Image1->pictureLoading());
            QCOMPARE(form1.Image1->note(), QString());
            const QImage &shown = form1.Image1->picture();
            QCOMPARE(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)).name(),
                     QString("#00a000"));
        } else {
            QTRY_COMPARE(form1.Image1->note(), QString("(not shown)"));
            QCOMPARE(form1.Image1->toolTip(), f.picture(name) + u'\n' + why);
        }
    }

    // A photograph stored on its side, as phone cameras store portraits,
    // previews upright, as its EXIF orientation says and as the wallpaper
    // and the slides show it.
    void previewTurnsAsExifSays()
    {
        ProgramFixture f;
        f.setSettings("5", "1", "1");
        f.addPicture("a.jpg");
        QImage upright(60, 120, QImage::Format_RGB32); // red above blue
        upright.fill(Qt::blue);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                upright.setPixel(x, y, qRgb(255, 0, 0));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        upright.transformed(QTransform().rotate(-90)).save(&buffer, "jpeg", 95);
        // APP1 after APP0: "Exif", a big-endian TIFF header and one entry,
        // Orientation (0x0112) = 6, turn clockwise to show.
        const QByteArray exif("\xff\xe1\x00\x22"
                              "Exif\0\0"
                              "MM\x00\x2a\x00\x00\x00\x08"
                              "\x00\x01"
                              "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
                              "\x00\x00\x00\x00",
                              36);
        jpeg.insert(4 + ((uchar(jpeg[4]) << 8) | uchar(jpeg[5])), exif);
        test::writeFile(f.picture("phone.jpg"), jpeg);
        ui::Form1 &form1 = f.startShown();
        test::clickRow(*form1.File1, 1);
        QCOMPARE(form1.File1->fileName(), QString("phone.jpg"));
        QTRY_VERIFY(form1.Image1->hasPicture() && !form1.Image1->pictureLoading());
        const QImage &shown = form1.Image1->picture();
        const QColor top = shown.pixelColor(shown.width() / 2, shown.height() / 8);
        const QColor bottom = shown.pixelColor(shown.width() / 2, shown.height() * 7 / 8);
        QVERIFY2(top.red() > 200 && top.blue() < 60, qPrintable(top.name()));
        QVERIFY2(bottom.blue() > 200 && bottom.red() < 60, qPrintable(bottom.name()));
    }

    // A click or an arrow key leaves exactly one row highlighted, and the
    // preview, the caption's name and the current position are that row's.
    void userSelectionPreviewsThatRow_data()
    {
        QTest::addColumn<QString>("steps"); // c: click row, d: arrow down, u: arrow up
        QTest::addColumn<int>("row");
        QTest::newRow("click the first") << "c0" << 0;
        QTest::newRow("click the middle") << "c1" << 1;
        QTest::newRow("click, then another") << "c2c0" << 0;
        QTest::newRow("click the same row twice") << "c1c1" << 1;
        QTest::newRow("click, arrow down") << "c0d" << 1;
        QTest::newRow("click, arrow down, up") << "c1du" << 1;
    }
    void userSelectionPreviewsThatRow()
    {
        QFETCH(QString, steps);
        QFETCH(int, row);
        ProgramFixture f;
        f.setSettings("5", "1", "1");
        const QList<QColor> colours{Qt::red, Qt::green, Qt::blue};
        const QStringList names{"a.jpg", "b.bmp", "c.png"};
        for (int i = 0; i < 3; ++i)
            f.addPicture(names[i], colours[i]);
        ui::Form1 &form1 = f.startShown();
        ui::FileList &files = *form1.File1;
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QChar step = steps.at(i);
            if (step == u'c')
                test::clickRow(files, steps.at(++i).digitValue());
            else
                QTest::keyClick(&files, step == u'd' ? Qt::Key_Down : Qt::Key_Up);
        }
        QCOMPARE(files.selectionModel()->selectedRows().size(), 1);
        QCOMPARE(files.selectionModel()->selectedRows().first().row(), row);
        QCOMPARE(files.currentIndex().row(), row);
        QCOMPARE(files.fileName(), names[row]);
        QCOMPARE(f.program->state.CurrentPicture, f.picture(names[row]));
        QCOMPARE(f.program->state.CurrentIndex, row);
        QTRY_VERIFY(form1.Image1->hasPicture() && !form1.Image1->pictureLoading());
        QCOMPARE(form1.Image1->picture().pixelColor(2, 2).rgb() & 0xf0f0f0,
                 colours[row].rgb() & 0xf0f0f0);
        QVERIFY(f.fakes.dialogs.boxes.isEmpty());
    }

    // A double click, or Enter, makes exactly that row the wallpaper, once.
    void doubleClickAndEnterSetThatRow()
    {
        ProgramFixture f;
        f.setSettings("5", "1", "1");
        for (const char *p : {"a.jpg", "b.jpg", "c.jpg"})
            f.addPicture(p);
        ui::Form1 &form1 = f.startShown();
        const qsizetype before = f.fakes.wallpaper.set.size();
        QSignalSpy clicks(form1.File1, &ui::FileList::click);
        test::doubleClickRow(*form1.File1, 0);
        QCOMPARE(clicks.count(), 1); // previewed once, on the first press
        QCOMPARE(f.wallpapers().mid(before), QStringList{"a.jpg"});
        test::doubleClickRow(*form1.File1, 1);
        QCOMPARE(f.wallpapers().mid(before), (QStringList{"a.jpg", "b.jpg"}));
        QCOMPARE(form1.File1->fileName(), QString("b.jpg"));
        QVERIFY(form1.windowTitle().startsWith("(5) VELLICOR - b.jpg"));
        test::clickRow(*form1.File1, 2);
        QTest::keyClick(form1.File1, Qt::Key_Return);
        QCOMPARE(f.wallpapers().mid(before), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
        QVERIFY(f.fakes.dialogs.boxes.isEmpty());
    }

    // The folder list: a click only highlights; a double click or Enter moves
    // there, and the file list and the folder box follow.
    void folderListMovesOnDoubleClickAndEnter()
    {
        ProgramFixture f;
        f.setSettings("5", "1", "1");
        f.addPicture("a.jpg");
        for (const char *sub : {"one", "two"}) {
            QDir().mkpath(f.pictures() + "/" + sub);
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::white);
            QVERIFY(image.save(f.pictures() + "/" + sub + "/in-" + sub + ".jpg"));
        }
        ui::Form1 &form1 = f.startShown();
        ui::FolderList &folders = *form1.Dir1;
        const int one = folders.entryCount() - 2;
        QCOMPARE(folders.entryPath(one), f.pictures() + "/one");
        test::clickRow(folders, one);
        QCOMPARE(folders.path(), f.pictures());
        QCOMPARE(form1.File1->entries(), QStringList{"a.jpg"});
        test::doubleClickRow(folders, one);
        QCOMPARE(folders.path(), f.pictures() + "/one");
        QCOMPARE(form1.Text1->text(), f.pictures() + "/one");
        QCOMPARE(form1.File1->entries(), QStringList{"in-one.jpg"});
        // Back up to the parent with the keyboard.
        const int parent = folders.currentIndex().row() - 1;
        test::clickRow(folders, parent);
        QTest::keyClick(&folders, Qt::Key_Return);
        QCOMPARE(folders.path(), f.pictures());
        QCOMPARE(form1.File1->entries(), QStringList{"a.jpg"});
    }

    // Started from inside the picture folder: the list still fills, the
    // folder box names it, and the way out stores it.
    void startedInsideThePictureFolder()
    {
        ProgramFixture f;
        f.setSettings("5", "1", "1");
        f.addPicture("a.jpg");
        const QString before = QDir::currentPath();
        QDir::setCurrent(f.pictures());
        const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
        ui::Form1 &form1 = f.start();
        QCOMPARE(form1.Dir1->path(), f.pictures());
        QCOMPARE(form1.File1->entries(), QStringList{"a.jpg"});
        QCOMPARE(form1.Text1->text(), f.pictures());
        QCOMPARE(f.wallpapers(), QStringList{"a.jpg"});
        ShutDown(*f.program);
        QCOMPARE(f.data("WallPaperTimer.txt"), "5\r\n" + f.pictures().toUtf8() + "\r\n5\r\n1\r\n");
    }

    // The folder box is disabled but must stay readable: at least 4.5:1
    // between its text and its background, as drawn.
    void folderBoxStaysReadable()
    {
        ProgramFixture f;
        f.setSettings("5", "1", "1");
        ui::Form1 &form1 = f.startShown();
        const QImage drawn = form1.Text1->grab().toImage();
        QMap<QRgb, int> counts;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                ++counts[drawn.pixel(x, y)];
        QRgb background = 0;
        int most = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most)
                most = it.value(), background = it.key();
        const auto luminance = [](QRgb c) {
            const auto channel = [](int v) {
                const double s = v / 255.0;
                return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
        };
        double best = 1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            const double a = luminance(it.key()), b = luminance(background);
            best = std::max(best, (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
        }
        QVERIFY2(best >= 4.5, qPrintable(QString::number(best)));
    }

    // A name the system cannot encode back is not listed, and the user hears
    // once why a file seen elsewhere is missing.
    void undecodableNamesAreToldOnce()
    {
        ProgramFixture f;
        f.setSettings("5", "1", "1");
        f.addPicture("a.jpg");
        const QByteArray latin1 = QFile::encodeName(f.pictures()) + "/caf\xe9.jpg";
        const int fd = ::open(latin1.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        ui::Form1 &form1 = f.start();
        QCOMPARE(form1.File1->entries(), QStringList{"a.jpg"});
        QCOMPARE(f.fakes.tray.notes.size(), 1);
        QVERIFY(f.fakes.tray.notes.first().contains(f.pictures()));
        form1.Dir1->setPath(f.pictures());
        QCOMPARE(f.fakes.tray.notes.size(), 1);
    }

    void previewDecodesAtTheBoxSize()
    {
        QTemporaryDir dir;
        QImage big(1600, 1200, QImage::Format_RGB32);
        big.fill(Qt::green);
        QVERIFY(big.save(dir.filePath("big.jpg")));
        const QImage shown = browse::loadStretched(dir.filePath("big.jpg"), QSize(231, 191));
        QVERIFY(!shown.isNull());
        QVERIFY(shown.width() <= 231 * 2 && shown.height() <= 191 * 2);
    }

    // Pictures of few colours keep their colours in the preview: a 1-bit or
    // 8-bit palette scaled in its own format would be dithered.
    void palettePicturesKeepTheirColours_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("imageFormat");
        QTest::newRow("1-bit PNG") << "png" << int(QImage::Format_Mono);
        QTest::newRow("1-bit BMP") << "bmp" << int(QImage::Format_Mono);
        QTest::newRow("8-bit PNG") << "png" << int(QImage::Format_Indexed8);
    }
    void palettePicturesKeepTheirColours()
    {
        QFETCH(QString, format);
        QFETCH(int, imageFormat);
        QTemporaryDir dir;
        QImage picture(640, 400, QImage::Format(imageFormat));
        picture.setColorTable({qRgb(0, 255, 0), qRgb(0, 255, 0)});
        picture.fill(0);
        const QString path = dir.filePath("lime." + format);
        QVERIFY(picture.save(path, format.toLatin1().constData()));
        const QImage shown = browse::loadStretched(path, QSize(231, 191));
        QCOMPARE(shown.size(), QSize(231, 191));
        for (const QPoint at : {QPoint(0, 0), QPoint(115, 95), QPoint(230, 190), QPoint(1, 0)})
            QCOMPARE(QColor(shown.pixel(at)).name(), QString("#00ff00"));
    }

    void pictureInTheRootFolderPreviews()
    {
        const QString name = QStringLiteral("vellicor-test-%1.bmp").arg(QCoreApplication::applicationPid());
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        if (!image.save(QStringLiteral("/") + name))
            QSKIP("the root folder is not writable here");
        const auto cleanup = qScopeGuard([&] { QFile::remove(QStringLiteral("/") + name); });
        ProgramFixture f;
        f.setSettings("5", "1", "1");
        ui::Form1 &form1 = f.startShown(); // the preview decodes what can be seen
        QVERIFY(form1.Dir1->setPath("/"));
        const int i = form1.File1->entries().indexOf(name);
        QVERIFY(i >= 0);
        form1.File1->setListIndex(i);
        QTRY_VERIFY(form1.Image1->hasPicture());
        QCOMPARE(f.program->state.CurrentPicture, "//" + name);
        QCOMPARE(form1.Label9->caption(), QString("Width:4  Height:4  Depth:24"));
    }

    void clipboardMessagePutsThePathOnItsOwnLine()
    {
        ProgramFixture f;
        f.setSettings("5", "1", "1");
        f.start();
        browse::SaveToClipboard(*f.program);
        QCOMPARE(f.fakes.desktop.clipboard, f.pictures());
        const auto &box = f.fakes.dialogs.boxes.last();
        QCOMPARE(box.text, "Current folder path\r" + f.pictures() + "\rhas been saved to the clipboard");
        QCOMPARE(box.title, QString("CLIPBOARD HAS BEEN SAVED"));
        QCOMPARE(box.icon, platform::Icon::Information);
    }

    void openingFolderAndExcludeListPassPathsWhole()
    {
        ProgramFixture f;
        f.setSettings("5", "1", "1");
        f.start();
        // A data folder whose path a shell would split or run.
        const QString odd = f.home.path() + "/my data; $(touch x) 'q'";
        QDir().mkpath(odd);
        f.program->state.DataFolder = odd;
        browse::EditExcludeFile(*f.program);
        QCOMPARE(f.fakes.dialogs.boxes.last().title, QString("EXCLUDE"));
        QCOMPARE(f.fakes.desktop.textFiles, QStringList{odd + "/Exclude.txt"});
        QCOMPARE(test::readFile(odd + "/Exclude.txt"), QByteArray("\r\n"));
        QCOMPARE(QUrl::fromLocalFile(odd + "/Exclude.txt").toLocalFile(), odd + "/Exclude.txt");
        browse::OpenCurrentFolder(*f.program);
        QCOMPARE(f.fakes.desktop.openedPaths, QStringList{f.pictures()});
    }

    // The real message box shows names as they are, never as markup.
    void messageBoxesShowPlainText()
    {
        platform::QtDialogs dialogs;
        QString shownText;
        Qt::TextFormat format = Qt::AutoText;
        QString title;
        // Looks until the box is up: events left by earlier tests may run first.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            const auto boxes = QApplication::topLevelWidgets();
            for (QWidget *w : boxes) {
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                    shownText = box->text();
                    format = box->textFormat();
                    title = box->windowTitle();
                    box->accept();
                }
            }
        });
        poll.start(10);
        dialogs.message("File\r<b>x</b>.jpg\ralready exist", platform::Icon::Information,
                        platform::Buttons::Ok, QString());
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(shownText, QString("File\n<b>x</b>.jpg\nalready exist"));
        QCOMPARE(title, QString("Vellicor"));
    }
};

QTEST_MAIN(TestBrowse)
#include "tst_browse.moc"
