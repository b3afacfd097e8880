// The X11 wallpaper setter tells which pictures it refused and why, from its
// own thread, for the window to show.

#include "desktops/x11wallpaper.h"
#include "support/bombs.h"
#include "support/testsupport.h"

#include <QImage>
#include <QThread>
#include <QtTest>

#include <atomic>

using namespace vellicor;
using namespace vellicor::platform;

class TestWallpaperRefusal : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server in DISPLAY (scripts/run-tests.sh starts one)");
    }

    void refusedPicturesAreReported_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason"); // in the text; empty: not refused

        QImage good(320, 200, QImage::Format_RGB32);
        good.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        good.save(&buffer, "png");

        QTest::newRow("tiny JPEG claiming 65500 x 65500")
            << "jpeg-claiming-65500.jpg" << test::jpegClaiming(65500, 65500) << "65500 x 65500";
        QTest::newRow("385 KB PNG of 11500 x 11500 black pixels")
            << "black-11500.png" << test::blackPng(11500, 11500) << "11500 x 11500";
        QTest::newRow("text with JPEG extension")
            << "text-with-jpeg-extension.jpg" << QByteArray("not a picture\n") << "format";
        QTest::newRow("ordinary picture") << "good.png" << png << "";
    }
    void refusedPicturesAreReported()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString path = m_dir.filePath(name);
        test::writeFile(path, bytes);

        // As the program does: the handler runs on the setter's thread and
        // passes the news on to the window thread.
        std::atomic<bool> onWindowThread = false;
        QStringList reported; // path, then why; touched on this thread only
        X11WallpaperSetter setter;
        setter.setRefusalHandler([&, window = QThread::currentThread()](const QString &p,
                                                                        const QString &why) {
            onWindowThread = QThread::currentThread() == window;
            QMetaObject::invokeMethod(this, [&reported, p, why] { reported << p << why; },
                                      Qt::QueuedConnection);
        });
        setter.setWallpaper(path);
        QVERIFY(setter.waitForIdle());
        QCOMPARE(setter.lastSucceeded(), reason.isEmpty());
        QCoreApplication::processEvents();
        if (reason.isEmpty()) {
            QCOMPARE(reported, QStringList());
            return;
        }
        QTRY_COMPARE(reported.size(), 2);
        QVERIFY(!onWindowThread);
        QCOMPARE(reported[0], path);
        QVERIFY2(reported[1].contains(reason, Qt::CaseInsensitive), qPrintable(reported[1]));
    }
};

QTEST_GUILESS_MAIN(TestWallpaperRefusal)
#include "tst_wallpaperrefusal.moc"
