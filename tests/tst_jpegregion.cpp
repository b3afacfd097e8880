// JPEG wallpapers and slides are decoded through libjpeg-turbo directly:
// only the region a screen shows, from a file read in pieces. The crop must
// be what a whole decode gives, a whole file must be shown even without its
// end marker, a cut one never, and a progressive file of endless scans must
// neither hold the decoder nor fall through to Qt's reader.

#include "pictures/picturedata.h"
#include "pictures/previewimage.h"
#include "pictures/coverimage.h"
#include "pictures/decodeparts.h"
#include "pictures/decodestop.h"
#include "pictures/hugebuffer.h"
#include "pictures/jpegregion.h"
#include "support/testsupport.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

using namespace vellicor;
using namespace vellicor::platform;

namespace {

struct JpegKind {
    int components = 3;
    int horizontal = 2; // the luma's sampling factors; the colours' are 1
    int vertical = 2;
    bool progressive = false;
};

// Writes a busy picture, every pixel unlike its neighbours, with libjpeg:
// Qt's writer chooses neither the sampling nor the progression.
bool writeJpeg(const QString &path, QSize size, JpegKind kind)
{
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(size.width());
    info.image_height = JDIMENSION(size.height());
    info.input_components = kind.components;
    info.in_color_space = kind.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    info.comp_info[0].h_samp_factor = kind.horizontal;
    info.comp_info[0].v_samp_factor = kind.vertical;
    for (int c = 1; c < kind.components; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    if (kind.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(std::size_t(size.width()) * std::size_t(kind.components));
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < size.width(); ++x) {
            for (int c = 0; c < kind.components; ++c)
                row[std::size_t(x * kind.components + c)] =
                    JSAMPLE((x * (37 + c * 11) + y * (53 - c * 7) + (x * y) % 29) % 256);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The region at scale/8, or a null image; decoded through a fresh reader.
QImage decodeRegion(const QString &path, int scale, QRect region, bool *endedEarly = nullptr)
{
    JpegRegion jpeg;
    if (!jpeg.open(path))
        return {};
    HugeBuffer buffer;
    const QImage view = jpeg.decode(scale, region, buffer);
    if (endedEarly)
        *endedEarly = jpeg.dataEndedEarly();
    return view.copy(); // the buffer goes with the reader
}

QImage decodeWhole(const QString &path, int scale, bool *endedEarly = nullptr)
{
    JpegRegion jpeg;
    if (!jpeg.open(path))
        return {};
    const QSize size = jpeg.scaledSize(scale);
    HugeBuffer buffer;
    const QImage view = jpeg.decode(scale, QRect(QPoint(0, 0), size), buffer);
    if (endedEarly)
        *endedEarly = jpeg.dataEndedEarly();
    return view.copy();
}

// Where each scan after the first starts (its SOS marker).
QList<qsizetype> laterScans(const QByteArray &jpeg)
{
    QList<qsizetype> scans;
    for (qsizetype at = jpeg.indexOf("\xff\xda"); at >= 0; at = jpeg.indexOf("\xff\xda", at + 2))
        scans.append(at);
    if (!scans.isEmpty())
        scans.removeFirst();
    return scans;
}

// A progressive picture of one colour (so that each scan takes a few bytes)
// whose first AC scan is repeated count times: the decoder reads every one.
QByteArray scanBomb(QSize size, int count)
{
    // Grey: one component, so the scans after the DC one are all AC scans.
    std::vector<JSAMPLE> row(std::size_t(size.width()), 120);
    QByteArray out;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *memory = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&info, &memory, &length);
    info.image_width = JDIMENSION(size.width());
    info.image_height = JDIMENSION(size.height());
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    out = QByteArray(reinterpret_cast<const char *>(memory), qsizetype(length));
    jpeg_destroy_compress(&info);
    std::free(memory);
    const QList<qsizetype> scans = laterScans(out);
    if (scans.size() < 2)
        return {};
    const QByteArray head = out.left(scans[0]);
    const QByteArray acScan = out.mid(scans[0], scans[1] - scans[0]);
    QByteArray bomb = head;
    for (int i = 0; i < count; ++i)
        bomb += acScan;
    return bomb + QByteArray("\xff\xd9", 2);
}

} // namespace

Q_DECLARE_METATYPE(JpegKind)

class TestJpegRegion : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void cropIsTheWholeDecodesPart_data();
    void cropIsTheWholeDecodesPart();
    void wholeWithoutEndMarker_data();
    void wholeWithoutEndMarker();
    void scanBombIsRefused();
    void progressiveCoefficientsCountInTheBudget();
    void stoppedDecodeGivesUp();
};

void TestJpegRegion::cropIsTheWholeDecodesPart_data()
{
    QTest::addColumn<JpegKind>("kind");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QRect>("region");
    const QList<std::pair<const char *, JpegKind>> kinds{
        {"4:4:4", {3, 1, 1}},
        {"4:2:2", {3, 2, 1}},
        {"4:2:0", {3, 2, 2}},
        {"grey", {1, 1, 1}},
        {"4:2:0 progressive", {3, 2, 2, true}},
    };
    // Edges on block boundaries (multiples of 16 at full scale), off them,
    // and at the picture's own edges.
    const QList<std::pair<const char *, QRect>> regions{
        {"on block edges", QRect(32, 16, 64, 48)},
        {"off block edges", QRect(33, 17, 61, 45)},
        {"right edge on a block edge", QRect(5, 3, 123, 40)},
        {"to the right and bottom edges", QRect(100, 60, 100, 60)},
        {"from the left edge", QRect(0, 20, 48, 30)},
    };
    for (const auto &[kindName, kind] : kinds) {
        for (const auto &[regionName, region] : regions) {
            for (int scale : {8, 4})
                QTest::addRow("%s, %s, %d/8", kindName, regionName, scale)
                    << kind << scale << region;
        }
    }
}

void TestJpegRegion::cropIsTheWholeDecodesPart()
{
    QFETCH(JpegKind, kind);
    QFETCH(int, scale);
    QFETCH(QRect, region);
    const QString path = m_dir.filePath(QStringLiteral("crop.jpg"));
    QVERIFY(writeJpeg(path, QSize(400, 240), kind));
    const QImage whole = decodeWhole(path, scale);
    QVERIFY(!whole.isNull());
    const QRect inside = region & whole.rect();
    const QImage crop = decodeRegion(path, scale, inside);
    QVERIFY(!crop.isNull());
    QCOMPARE(crop, whole.copy(inside));
}

void TestJpegRegion::wholeWithoutEndMarker_data()
{
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<QString>("cut");
    QTest::addColumn<bool>("shown");
    for (bool progressive : {false, true}) {
        const char *name = progressive ? "progressive" : "baseline";
        QTest::addRow("%s, whole", name) << progressive << "nothing" << true;
        QTest::addRow("%s, without its end marker", name) << progressive << "end marker" << true;
        QTest::addRow("%s, cut in its last scan", name) << progressive << "last scan" << false;
    }
    QTest::addRow("progressive, cut before its last scan") << true << "before last scan" << false;
}

// Many cameras and tools leave the end marker out; Qt shows such files, and
// so must the wallpaper, while a file cut within its scans stays refused.
void TestJpegRegion::wholeWithoutEndMarker()
{
    QFETCH(bool, progressive);
    QFETCH(QString, cut);
    QFETCH(bool, shown);
    const QString original = m_dir.filePath(QStringLiteral("original.jpg"));
    QVERIFY(writeJpeg(original, QSize(320, 200), {3, 2, 2, progressive}));
    QByteArray bytes = readAll(original);
    QVERIFY(bytes.endsWith("\xff\xd9"));
    if (cut == u"end marker") {
        bytes.chop(2);
    } else if (cut == u"last scan") {
        bytes.chop(40);
    } else if (cut == u"before last scan") {
        bytes.truncate(laterScans(bytes).last());
    }
    const QString path = m_dir.filePath(QStringLiteral("picture.jpg"));
    test::writeFile(path, bytes);

    bool endedEarly = false;
    const QImage decoded = decodeWhole(path, 8, &endedEarly);
    QCOMPARE(endedEarly, !shown);
    QCOMPARE(!decoded.isNull(), shown);
    if (shown)
        QCOMPARE(decoded, decodeWhole(original, 8));
    QCOMPARE(browse::dataEndsEarly(path), !shown);
    QString error;
    const QImage covered = readCovering(path, QSize(160, 100), &error);
    QCOMPARE(!covered.isNull(), shown);
    if (!shown)
        QCOMPARE(error, dataEndsEarlyReason());
    error.clear();
    const QImage previewed = browse::loadStretched(path, QSize(100, 60), &error);
    QCOMPARE(!previewed.isNull(), shown);
    if (shown)
        QCOMPARE(previewed, browse::loadStretched(original, QSize(100, 60)));
    else
        QCOMPARE(error, dataEndsEarlyReason());
}

// One DC scan and thousands of copies of an AC scan: libjpeg would read
// them all, a pass over the whole picture each. Refused after a few
// hundred, and not handed to Qt's reader, which would read them all.
void TestJpegRegion::scanBombIsRefused()
{
    const QString path = m_dir.filePath(QStringLiteral("scan-bomb.jpg"));
    const QByteArray bomb = scanBomb(QSize(256, 256), 5000);
    QVERIFY(!bomb.isEmpty());
    test::writeFile(path, bomb);
    JpegRegion jpeg;
    QVERIFY(jpeg.open(path));
    HugeBuffer buffer;
    QVERIFY(jpeg.decode(8, QRect(0, 0, 256, 256), buffer).isNull());
    QVERIFY(jpeg.refused());

    QString error;
    QVERIFY(readCovering(path, QSize(160, 100), &error).isNull());
    QCOMPARE(error, refusedJpegReason(false));
    error.clear();
    QVERIFY(browse::loadStretched(path, QSize(200, 150), &error).isNull());
    QCOMPARE(error, refusedJpegReason(false));

    // A handful of repeated scans is still a picture.
    test::writeFile(path, scanBomb(QSize(256, 256), 20));
    QVERIFY(!readCovering(path, QSize(160, 100), &error).isNull());
}

// A progressive picture's coefficients are held whole, 128 bytes a block,
// whatever scale it is decoded at: a 16384 x 16384 one takes 768 MiB.
void TestJpegRegion::progressiveCoefficientsCountInTheBudget()
{
    QByteArray bytes = scanBomb(QSize(64, 64), 1);
    const qsizetype frame = bytes.indexOf("\xff\xc2");
    QVERIFY(frame > 0);
    qToBigEndian(quint16(16384), bytes.data() + frame + 5);
    qToBigEndian(quint16(16384), bytes.data() + frame + 7);
    const QString path = m_dir.filePath(QStringLiteral("large-progressive.jpg"));
    test::writeFile(path, bytes);
    JpegRegion jpeg;
    QVERIFY(jpeg.open(path));
    QCOMPARE(jpeg.coefficientBytes(), qint64(16384 / 8) * (16384 / 8) * 128);
    QString error;
    QVERIFY(readCovering(path, QSize(1920, 1080), &error).isNull());
    QVERIFY2(error.contains(QStringLiteral("16384")), qPrintable(error));
}

// The way out never waits for a decode: a thread's decode stops once its
// flag is set, as every decode does once the program quits.
void TestJpegRegion::stoppedDecodeGivesUp()
{
    const QString path = m_dir.filePath(QStringLiteral("stopped.jpg"));
    QVERIFY(writeJpeg(path, QSize(320, 200), {3, 2, 2, true}));
    std::atomic<bool> stop{true};
    {
        const StopFlagScope scope(&stop);
        JpegRegion jpeg;
        QVERIFY(jpeg.open(path));
        HugeBuffer buffer;
        QVERIFY(jpeg.decode(8, QRect(0, 0, 320, 200), buffer).isNull());
        QVERIFY(jpeg.refused() && jpeg.stopped());
    }
    QVERIFY(!decodeWhole(path, 8).isNull());
    // A quit stops the decodes under way, not those that start after it.
    JpegRegion underWay;
    QVERIFY(underWay.open(path));
    stopAllDecodes();
    HugeBuffer buffer;
    QVERIFY(underWay.decode(8, QRect(0, 0, 320, 200), buffer).isNull());
    QVERIFY(underWay.stopped());
    QVERIFY(!decodeWhole(path, 8).isNull());
}

QTEST_GUILESS_MAIN(TestJpegRegion)
#include "tst_jpegregion.moc"
