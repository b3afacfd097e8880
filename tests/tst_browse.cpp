#include "browse/preview.h"
#include "browse/previewimage.h"
#include "platform/dialogs.h"
#include "support/programfixture.h"
#include "ui/filelist.h"
#include "ui/folderlist.h"
#include "ui/form3.h"
#include "ui/imagebox.h"
#include "ui/label.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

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
        ui::Form1 &form1 = f.start();
        form1.File1->setListIndex(-1);
        form1.Image1->clearPicture();
        browse::PreviewPicture(*f.program);
        QCOMPARE(form1.File1->listIndex(), 2);
        QCOMPARE(f.program->state.CurrentPicture, f.picture("c.jpeg"));
        QCOMPARE(f.program->state.CurrentIndex, 2);
        QTRY_VERIFY(form1.Image1->hasPicture());
        QCOMPARE(form1.Label9->caption(), QString("Width:8  Height:6  Depth:24"));
    }

    void refreshOfAnEmptyFolderSelectsNothing()
    {
        ProgramFixture f;
        f.setSettings("5", "1", "1");
        ui::Form1 &form1 = f.start();
        browse::RefreshFileList(*f.program);
        QCOMPARE(form1.File1->listIndex(), -1);
        QVERIFY(!form1.Image1->hasPicture());
        f.addPicture("new.jpg"); // appears after the next refresh
        browse::RefreshFileList(*f.program);
        QCOMPARE(form1.File1->fileName(), QString("new.jpg"));
        QTRY_VERIFY(form1.Image1->hasPicture());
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
        ui::Form1 &form1 = f.start();
        form1.File1->setListIndex(1); // good.jpg, previewed
        QTRY_VERIFY(form1.Image1->hasPicture());
        const qsizetype boxes = f.fakes.dialogs.boxes.size();
        form1.File1->setListIndex(0); // bad.jpg
        QTRY_VERIFY(!form1.Image1->hasPicture() && !form1.Image1->pictureLoading());
        QTEST(form1.Label9->caption(), "info");
        QCOMPARE(f.fakes.dialogs.boxes.size() > boxes, badPictureMessage);
        if (badPictureMessage) {
            QCOMPARE(f.fakes.dialogs.boxes.last().title, QString("BAD PICTURE"));
            QCOMPARE(f.fakes.dialogs.boxes.last().text, QString("Picture format is not readable"));
        }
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
        ui::Form1 &form1 = f.start();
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
        QTimer::singleShot(0, this, [&] {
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
        dialogs.message("File\r<b>x</b>.jpg\ralready exist", platform::Icon::Information,
                        platform::Buttons::Ok, QString());
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(shownText, QString("File\n<b>x</b>.jpg\nalready exist"));
        QCOMPARE(title, QString("Vellicor"));
    }
};

QTEST_MAIN(TestBrowse)
#include "tst_browse.moc"
