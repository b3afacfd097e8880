// Pictures whose decode would take far more memory than showing them needs,
// and decodes slow enough to freeze a window that waited on them.

#include "pictures/decodebudget.h"
#include "pictures/previewimage.h"
#include "pictures/coverimage.h"
#include "support/bombs.h"
#include "support/programfixture.h"
#include "ui/filelist.h"
#include "ui/imagebox.h"

#include <QBuffer>
#include <QImageReader>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vellicor;

namespace {

QByteArray encoded(QSize size, const char *format, QColor colour = Qt::darkGreen)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A named pipe standing in for a picture whose decode takes as long as the
// test likes: the decoder waits until the test writes the picture into it.
// Meanwhile the test must not encode or decode pictures itself: Qt holds its
// image-format lock while the decoder peeks at the first bytes.
class SlowPicture {
public:
    explicit SlowPicture(const QString &path) : m_path(QFile::encodeName(path))
    {
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
    }
    ~SlowPicture() { finish({}); } // never leaves a decoder waiting
    bool made() const { return m_made; }
    // True once a decoder has opened the pipe and waits for its bytes.
    bool decoding()
    {
        if (m_fd < 0)
            m_fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return m_fd >= 0;
    }
    // Hands the decoder its bytes and the end of the file.
    void finish(const QByteArray &bytes)
    {
        if (!decoding())
            return;
        ::fcntl(m_fd, F_SETFL, 0);
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t n = ::write(m_fd, bytes.constData() + at, size_t(bytes.size() - at));
            if (n <= 0)
                break;
            at += n;
        }
        ::close(m_fd);
        m_fd = -1;
        ::unlink(m_path.constData());
    }

private:
    QByteArray m_path;
    bool m_made = false;
    int m_fd = -1;
};

} // namespace

class TestBombs : public QObject {
    Q_OBJECT

private:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        test::writeFile(path, bytes);
        return path;
    }

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // What the decoder will allocate, told from the header with the reader
    // set up as the preview and the wallpaper set it up.
    void plannedBytesFollowTheDecodersScale_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("scaled");
        QTest::addColumn<QRect>("clip");
        QTest::addColumn<qint64>("expected");

        const QSize box(231, 191);
        QTest::newRow("JPEG bomb, at 1/8 for the preview")
            << test::jpegClaiming(65500, 65500) << box << QRect() << qint64(8188) * 8188 * 4;
        QTest::newRow("JPEG at 3/8 for a high-density preview")
            << test::jpegClaiming(1600, 1200) << box * 2 << QRect() << qint64(600) * 450 * 4;
        QTest::newRow("JPEG asked for no size")
            << test::jpegClaiming(1600, 1200) << QSize() << QRect() << qint64(1600) * 1200 * 4;
        QTest::newRow("JPEG clipped at 1/4 for a wallpaper")
            << test::jpegClaiming(6000, 4000) << QSize(1280, 800) << QRect(0, 400, 5120, 3200)
            << qint64(1280) * 800 * 4;
        QTest::newRow("JPEG clip off the 4-pixel blocks, at 1/2")
            << test::jpegClaiming(6000, 4000) << QSize(1280, 800) << QRect(2, 400, 5120, 3200)
            << qint64(2560) * 1600 * 4;
        QTest::newRow("PNG decoded whole, whatever the size asked")
            << test::pngWithoutPixels(11500, 11500) << box << QRect()
            << qint64(11500) * 11500 * 4;
        QTest::newRow("16-bit PNG, eight bytes a pixel")
            << test::pngWithoutPixels(3000, 3000, 16) << QSize() << QRect()
            << qint64(3000) * 3000 * 8;
        QTest::newRow("not a picture") << QByteArray("not a picture\n") << box << QRect() << qint64(-1);
    }
    void plannedBytesFollowTheDecodersScale()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, scaled);
        QFETCH(QRect, clip);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        if (scaled.isValid())
            reader.setScaledSize(scaled);
        if (clip.isValid())
            reader.setClipRect(clip);
        QTEST(browse::plannedDecodeBytes(reader), "expected");
    }

    void previewRefusesBombs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("size");

        QTest::newRow("tiny JPEG claiming 65500 x 65500")
            << "jpeg-claiming-65500.jpg" << test::jpegClaiming(65500, 65500) << "65500 x 65500";
        QTest::newRow("385 KB PNG of 11500 x 11500 black pixels")
            << "black-11500.png" << test::blackPng(11500, 11500) << "11500 x 11500";
        QTest::newRow("PNG just over the preview's budget")
            << "just-over-budget.png" << test::pngWithoutPixels(4200, 4000) << "4200 x 4000";
    }
    void previewRefusesBombs()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, size);
        const QString path = write(name, bytes);
        ui::ImageBox box;
        box.setStretch(true);
        box.resize(231, 191);
        box.show(); // a box decodes once it can be seen
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.setPicture(QImage(4, 4, QImage::Format_RGB32)); // what was shown before
        QSignalSpy refused(&box, &ui::ImageBox::pictureRefused);

        box.loadPicture(path);
        QVERIFY(box.pictureLoading());
        QTRY_VERIFY(!box.pictureLoading());
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused[0][0].toString(), path);
        const QString why = refused[0][1].toString();
        QVERIFY2(why.contains(size) && why.contains(u"MiB"), qPrintable(why));
        QVERIFY(!box.hasPicture());
    }

    // The user clicks a bomb in the file list: the preview stays empty and
    // says which picture it refused.
    void clickOnABombInTheFileList()
    {
        test::ProgramFixture f;
        f.setSettings("5", "1", "1");
        f.addPicture("a-good.jpg");
        test::writeFile(f.picture("z-bomb.jpg"), test::jpegClaiming(65500, 65500));
        ui::Form1 &form1 = f.start();
        form1.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form1));
        QSignalSpy refused(form1.Image1, &ui::ImageBox::pictureRefused);
        ui::FileList &files = *form1.File1;
        QCOMPARE(files.entries(), QStringList({"a-good.jpg", "z-bomb.jpg"}));

        const QModelIndex bomb = files.model()->index(1, 0);
        QTest::mouseClick(files.viewport(), Qt::LeftButton, {}, files.visualRect(bomb).center());
        QTRY_COMPARE(refused.count(), 1);
        QCOMPARE(refused[0][0].toString(), f.picture("z-bomb.jpg"));
        QVERIFY(refused[0][1].toString().contains(u"65500 x 65500"));
        QVERIFY(!form1.Image1->hasPicture());
        QVERIFY(!form1.Image1->pictureLoading());
    }

    // The window goes on handling events while a decode takes its time, and
    // a picture asked for meanwhile wins over the slow one.
    void slowDecodeNeitherFreezesNorWins()
    {
        SlowPicture slow(m_dir.filePath(QStringLiteral("slow.png")));
        QVERIFY(slow.made());
        const QString newer =
            write(QStringLiteral("newer.png"), encoded({40, 30}, "png", Qt::green));
        const QByteArray slowBytes = encoded({40, 30}, "png", Qt::red);
        ui::ImageBox box;
        box.setStretch(true);
        box.resize(231, 191);
        box.show(); // a box decodes once it can be seen
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QSignalSpy refused(&box, &ui::ImageBox::pictureRefused);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(1);

        box.loadPicture(m_dir.filePath(QStringLiteral("slow.png")));
        QTRY_VERIFY(slow.decoding());
        const int ticksBefore = ticks;
        QTRY_VERIFY(ticks > ticksBefore); // the decode waits, the window does not
        QVERIFY(box.pictureLoading());

        box.loadPicture(newer);
        QCoreApplication::processEvents();
        slow.finish(slowBytes);
        QTRY_VERIFY(!box.pictureLoading());
        QVERIFY(box.hasPicture());
        QCOMPARE(box.picture().pixelColor(20, 15), QColor(Qt::green));
        QCOMPARE(refused.count(), 0);
    }

    // The box may go away while its decode runs; the decode's end then
    // touches nothing of it.
    void boxDestroyedWhileDecoding()
    {
        SlowPicture slow(m_dir.filePath(QStringLiteral("slow-orphan.png")));
        QVERIFY(slow.made());
        const QByteArray slowBytes = encoded({40, 30}, "png");
        auto box = std::make_unique<ui::ImageBox>();
        box->setStretch(true);
        box->resize(231, 191);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        box->loadPicture(m_dir.filePath(QStringLiteral("slow-orphan.png")));
        QTRY_VERIFY(slow.decoding());
        box.reset();
        slow.finish(slowBytes);
        QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
        QCoreApplication::processEvents();
    }

    // The wallpaper may decode four screens' worth of pixels, and never less
    // than 128 MiB: a JPEG far larger passes, as its decoder scales it down
    // on the way.
    void wallpaperDecodeBudget_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refusal"); // empty: the picture is used

        QTest::newRow("PNG within four screens") << encoded({2400, 1500}, "png") << "";
        QTest::newRow("JPEG of four screens across, decoded at 1/4")
            << encoded({5120, 3200}, "jpeg") << "";
        QTest::newRow("PNG just over 128 MiB")
            << test::pngWithoutPixels(6000, 5600) << "6000 x 5600";
        QTest::newRow("385 KB PNG of 11500 x 11500 black pixels")
            << test::blackPng(11500, 11500) << "11500 x 11500";
        QTest::newRow("tiny JPEG claiming 65500 x 65500")
            << test::jpegClaiming(65500, 65500) << "65500 x 65500";
    }
    void wallpaperDecodeBudget()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        const QString path = write(QStringLiteral("wallpaper"), bytes);
        const QSize screen(1280, 800);
        QString error;
        const QImage covering = platform::readCovering(path, screen, &error);
        if (refusal.isEmpty()) {
            QVERIFY2(!covering.isNull(), qPrintable(error));
            QCOMPARE(covering.size(), screen);
        } else {
            QVERIFY(covering.isNull());
            QVERIFY2(error.contains(refusal) && error.contains(u"MiB"), qPrintable(error));
        }
    }
};

QTEST_MAIN(TestBombs)
#include "tst_bombs.moc"
