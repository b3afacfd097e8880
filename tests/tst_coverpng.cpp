// Opaque 16-bit PNG wallpapers are decoded through libpng directly, rounded
// to 8 bits while decoding, instead of whole at 16 bits through Qt's reader,
// which still decodes every other kind of PNG. The result must be what Qt's
// reader gives within one step: Qt scales before it rounds.

#include "platform/coverimage.h"
#include "support/testsupport.h"

#include <QImage>
#include <QtEndian>
#include <QTemporaryDir>
#include <QtTest>

#include <png.h>

#include <cstdio>
#include <functional>
#include <vector>

using namespace vellicor::platform;

namespace {

struct PngKind {
    int colourType;
    bool interlaced = false;
};

// A sample of a busy picture: every pixel differs from its neighbours, so a
// crop or a scaling step off by a pixel changes the result everywhere.
int sample(int x, int y, int channel, int maximum)
{
    return (x * (37 + channel * 11) + y * (53 - channel * 7) + (x * y) % 29) % (maximum + 1);
}

// Writes a 16-bit PNG of the given kind with libpng: Qt writes neither
// 16-bit grey nor interlacing.
bool writePng(const QString &path, QSize size, PngKind kind)
{
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const int channels = kind.colourType == PNG_COLOR_TYPE_RGB ? 3 : 1;
    const int maximum = 65535;
    std::vector<quint16> row(std::size_t(size.width()) * channels);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(size.width()), png_uint_32(size.height()), 16,
                 kind.colourType, kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_swap(png); // the rows below hold samples in this machine's order
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                for (int c = 0; c < channels; ++c)
                    row[std::size_t(x) * channels + c] = quint16(sample(x, y, c, maximum));
            }
            png_write_row(png, reinterpret_cast<png_bytep>(row.data()));
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// The largest difference of two images of one size in any channel.
int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)),
                                qAbs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

} // namespace

class TestCoverPng : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void coversAsQtDecodes_data();
    void coversAsQtDecodes();
    void brokenPictureIsRefused_data();
    void brokenPictureIsRefused();
};

void TestCoverPng::coversAsQtDecodes_data()
{
    QTest::addColumn<int>("colourType");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QList<QSize>>("screens");

    const QList<QSize> wide{QSize(320, 180)};
    const QSize picture(400, 300);
    QTest::newRow("RGB") << PNG_COLOR_TYPE_RGB << picture << wide;
    QTest::newRow("grey") << PNG_COLOR_TYPE_GRAY << picture << wide;
    QTest::newRow("screen-sized") << PNG_COLOR_TYPE_RGB << QSize(320, 180) << wide;
    QTest::newRow("smaller than the screen") << PNG_COLOR_TYPE_RGB << QSize(100, 80) << wide;
    QTest::newRow("tall picture, crop in the middle rows")
        << PNG_COLOR_TYPE_RGB << QSize(300, 900) << wide;
    QTest::newRow("wide picture, crop in the middle columns, odd sizes")
        << PNG_COLOR_TYPE_RGB << QSize(1201, 199) << wide;
    QTest::newRow("a landscape and a portrait monitor")
        << PNG_COLOR_TYPE_RGB << picture << QList<QSize>{QSize(320, 180), QSize(150, 260)};
}

void TestCoverPng::coversAsQtDecodes()
{
    QFETCH(int, colourType);
    QFETCH(QSize, picture);
    QFETCH(QList<QSize>, screens);
    const QString png = m_dir.filePath(QStringLiteral("picture.png"));
    QVERIFY(writePng(png, picture, {colourType, false}));
    // The same picture interlaced, which Qt's reader decodes: what covering
    // the screen gives without libpng's rows.
    const QString qtRead = m_dir.filePath(QStringLiteral("interlaced.png"));
    QVERIFY(writePng(qtRead, picture, {colourType, true}));

    QString error;
    const QList<QImage> covered = readCoveringEach(png, screens, &error);
    QVERIFY2(covered.size() == screens.size(), qPrintable(error));
    const QList<QImage> reference = readCoveringEach(qtRead, screens, &error);
    QVERIFY2(reference.size() == screens.size(), qPrintable(error));
    for (qsizetype i = 0; i < screens.size(); ++i) {
        QCOMPARE(covered[i].size(), screens[i]);
        QCOMPARE(covered[i].format(), QImage::Format_RGB32);
        const int largest = largestDifference(covered[i], reference[i]);
        QVERIFY2(largest <= 1,
                 qPrintable(QStringLiteral("screen %1: differs by %2").arg(i).arg(largest)));
    }
}

void TestCoverPng::brokenPictureIsRefused_data()
{
    QTest::addColumn<std::function<void(QByteArray &)>>("damage");

    QTest::newRow("cut in the middle")
        << std::function<void(QByteArray &)>([](QByteArray &b) { b.truncate(b.size() / 2); });
    QTest::newRow("cut after the header")
        << std::function<void(QByteArray &)>([](QByteArray &b) { b.truncate(60); });
    QTest::newRow("image data overwritten") << std::function<void(QByteArray &)>([](QByteArray &b) {
        for (qsizetype i = b.size() / 3; i < b.size() / 3 + 64; ++i)
            b[i] = char(0xA5);
    });
    QTest::newRow("checksum of the image data wrong")
        << std::function<void(QByteArray &)>([](QByteArray &b) {
               // The data decodes; only the stored checksum tells.
               const qsizetype idat = b.indexOf("IDAT");
               const auto length = qFromBigEndian<quint32>(b.constData() + idat - 4);
               b[idat + 4 + qsizetype(length)] ^= char(1);
           });
    QTest::newRow("a chunk longer than the file")
        << std::function<void(QByteArray &)>([](QByteArray &b) {
               b[33] = char(0x7f); // the length of the chunk after the header
           });
}

void TestCoverPng::brokenPictureIsRefused()
{
    QFETCH(std::function<void(QByteArray &)>, damage);
    const QString path = m_dir.filePath(QStringLiteral("broken.png"));
    QVERIFY(writePng(path, QSize(400, 400), {PNG_COLOR_TYPE_RGB}));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    damage(bytes);
    vellicor::test::writeFile(path, bytes);

    QString error;
    const QImage covered = readCovering(path, QSize(320, 180), &error);
    QVERIFY(covered.isNull());
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestCoverPng)
#include "tst_coverpng.moc"
