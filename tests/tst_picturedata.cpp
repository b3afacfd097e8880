// A picture whose file ends before its data does (a copy cut short, or one
// still being written) is told apart from a whole one, by the quick look the
// rotation takes before it sets a picture and by the readers of the
// wallpaper and the slide show, which refuse it rather than fill the rest
// with grey.

#include "pictures/picturedata.h"
#include "pictures/coverimage.h"
#include "pictures/decodeparts.h"
#include "pictures/scaledimage.h"
#include "rotation/endchecks.h"
#include "rotation/readiness.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QtTest>

using namespace vellicor;

namespace {

// Every pixel differs from its neighbours: the encoded data fills the file.
QImage noise(QSize size, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    quint32 seed = 4711;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            image.setPixelColor(x, y, QColor::fromRgb(seed >> 8));
        }
    }
    return image;
}

QByteArray encoded(const QImage &image, const char *format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// A 1 x 1 GIF; Qt reads GIF but cannot write it.
QByteArray gif()
{
    return QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xc8\x14\x1e\0\0\0"
                      ",\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;",
                      35);
}

} // namespace

class TestPictureData : public QObject {
    Q_OBJECT

private slots:
    void cutShortIsToldApart_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("cut");
        const QSize size(160, 120);
        const QByteArray jpeg = encoded(noise(size), "jpg");
        const QByteArray progressive = encoded(noise(size), "jpg", true);
        const QByteArray png = encoded(noise(size), "png");
        const QByteArray deepPng = encoded(noise(size, QImage::Format_RGBX64), "png");
        const QByteArray bmp = encoded(noise(size), "bmp");
        QTest::newRow("JPEG") << jpeg << false;
        QTest::newRow("JPEG, cut in half") << jpeg.left(jpeg.size() / 2) << true;
        // Many cameras and tools write no end marker: the scans tell.
        QTest::newRow("JPEG, end marker missing") << jpeg.chopped(2) << false;
        QTest::newRow("JPEG, cut in its last rows") << jpeg.chopped(60) << true;
        QTest::newRow("progressive JPEG, end marker missing") << progressive.chopped(2) << false;
        QTest::newRow("JPEG with data after its end (phones add some)")
            << jpeg + QByteArray(3000, '\xff') + "trailer" << false;
        QByteArray bigHeader = jpeg.left(2); // metadata segments beyond the first 64 KiB
        for (int i = 0; i < 2; ++i)
            bigHeader += QByteArray("\xff\xef\xea\x60", 4) + QByteArray(60000 - 2, 'm');
        bigHeader += jpeg.mid(2);
        QTest::newRow("JPEG with a large head") << bigHeader << false;
        QTest::newRow("JPEG with a large head, cut") << bigHeader.chopped(jpeg.size() / 2) << true;
        QTest::newRow("progressive JPEG") << progressive << false;
        QTest::newRow("progressive JPEG, cut")
            << progressive.left(progressive.size() * 2 / 3) << true;
        QTest::newRow("PNG") << png << false;
        QTest::newRow("PNG, cut in half") << png.left(png.size() / 2) << true;
        QTest::newRow("16-bit PNG") << deepPng << false;
        QTest::newRow("16-bit PNG, cut in half") << deepPng.left(deepPng.size() / 2) << true;
        QTest::newRow("BMP") << bmp << false;
        QTest::newRow("BMP, cut in half") << bmp.left(bmp.size() / 2) << true;
        QTest::newRow("GIF") << gif() << false;
        QTest::newRow("GIF, cut in its image") << gif().chopped(6) << true;
    }
    void cutShortIsToldApart()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, cut);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("picture"));
        test::writeFile(path, bytes);
        QCOMPARE(browse::dataEndsEarly(path), cut);

        const QString endsEarly = platform::dataEndsEarlyReason();
        QString why;
        const QImage wallpaper = platform::readCovering(path, QSize(40, 30), &why);
        QCOMPARE(wallpaper.isNull(), cut);
        if (cut)
            QCOMPARE(why, endsEarly);
        why.clear();
        const QImage slide = platform::readScaled(path, QSize(40, 30), qint64(64) << 20, &why);
        QCOMPARE(slide.isNull(), cut);
        if (cut)
            QCOMPARE(why, endsEarly);
        else
            QCOMPARE(slide.size(), QSize(40, 30));
    }

    void formatComesFromTheContent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("format");
        const QImage picture = noise({40, 30});
        QTest::newRow("PNG") << "a.png" << encoded(picture, "png") << QByteArray("png");
        QTest::newRow("JPEG") << "a.jpg" << encoded(picture, "jpeg") << QByteArray("jpeg");
        QTest::newRow("BMP") << "a.bmp" << encoded(picture, "bmp") << QByteArray("bmp");
        QTest::newRow("GIF") << "a.gif" << gif() << QByteArray("gif");
        QTest::newRow("PNG named .jpg") << "b.jpg" << encoded(picture, "png") << QByteArray("png");
        QTest::newRow("JPEG named .png")
            << "b.png" << encoded(picture, "jpeg") << QByteArray("jpeg");
        QTest::newRow("BMP named .gif") << "b.gif" << encoded(picture, "bmp") << QByteArray("bmp");
        QTest::newRow("PPM, left to Qt") << "c.ppm" << encoded(picture, "ppm") << QByteArray();
        QTest::newRow("text") << "d.png" << QByteArray("not a picture") << QByteArray();
    }

    // Readers are told the format the file's first bytes give, whatever its
    // name says, and read the picture; other kinds are left to Qt's guess.
    void formatComesFromTheContent()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, format);
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        test::writeFile(path, bytes);
        QCOMPARE(browse::formatByContent(path), format);

        const QImage expected = QImage::fromData(bytes);
        QString why;
        const QImage wallpaper = platform::readCovering(path, expected.size(), &why);
        QCOMPARE(wallpaper.isNull(), expected.isNull());
        if (!expected.isNull())
            QCOMPARE(wallpaper.convertToFormat(QImage::Format_RGB32),
                     expected.convertToFormat(QImage::Format_RGB32));
    }

    // A large file whose last bytes do not end the picture is walked on
    // another thread: the rotation passes it over until the walk is done.
    void largeFileIsWalkedAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("cut");
        const QByteArray png = encoded(noise({1200, 800}), "png");
        const QByteArray jpeg = encoded(noise({2400, 1800}), "jpg");
        QVERIFY(png.size() * 2 / 3 > (1 << 20) && jpeg.size() * 2 / 3 > (1 << 20));
        QTest::newRow("PNG, cut") << png.left(png.size() * 2 / 3) << true;
        QTest::newRow("PNG, end chunk cut") << png.chopped(3) << false;
        QTest::newRow("JPEG, cut") << jpeg.left(jpeg.size() * 2 / 3) << true;
        QTest::newRow("JPEG, end marker missing") << jpeg.chopped(2) << false;
    }
    void largeFileIsWalkedAside()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, cut);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("large"));
        test::writeFile(path, bytes);
        QCOMPARE(browse::quickLookAtEnds(path), browse::EndLook::NeedsWalk);
        QCOMPARE(browse::dataEndsEarly(path), cut);
        rotation::EndChecks checks;
        const QDateTime later = QDateTime::currentDateTime().addSecs(10);
        QCOMPARE(rotation::pictureReadiness(path, later, checks),
                 rotation::Readiness::BeingChecked);
        const rotation::Readiness verdict =
            cut ? rotation::Readiness::EndsEarly : rotation::Readiness::Ready;
        QTRY_COMPARE(rotation::pictureReadiness(path, later, checks), verdict);
        // Written anew: looked at anew.
        test::writeFile(path, bytes + QByteArray(1, '\0'));
        QCOMPARE(rotation::pictureReadiness(path, later.addSecs(10), checks),
                 rotation::Readiness::BeingChecked);
    }

    // A file that is no picture, or broken otherwise than cut, is left to
    // the decoder to judge.
    void otherFilesAreLeftToTheDecoder()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("file"));
        for (const QByteArray &bytes : {QByteArray("not a picture at all"), QByteArray(),
                                        QByteArray("\xff\xd8\xff\xe0\x00\x01", 6)}) {
            test::writeFile(path, bytes);
            QVERIFY(!browse::dataEndsEarly(path));
        }
        QVERIFY(!browse::dataEndsEarly(folder.filePath(QStringLiteral("missing.jpg"))));
        QVERIFY(!browse::dataEndsEarly(folder.path()));
    }
};

QTEST_MAIN(TestPictureData)
#include "tst_picturedata.moc"
