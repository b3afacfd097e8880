/*
 * Checks the picture probe against a table of handmade byte fixtures. Builder helpers assemble
 * PNG, GIF, BMP and JPEG headers from big- and little-endian fields, and cases() pairs each
 * fixture with the width, height, depth and kind the probe should report. makeFixture turns a case
 * into a file, a folder or nothing at a temporary path. probe runs GetImageInfo on each case,
 * shortFileAfterLongerFile checks that one probe's bytes do not reach the next, and
 * probeCurrentPicture checks the caption, status and fields written into a Module1.
 */
#include "pictures/imageprobe.h"
#include "state/module1.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vellicor;
using browse::ImageInfo;

namespace {

// What stands at the probed path.
enum class Fixture { File, Missing, Folder };

// Each value is cut to a char, so 255 becomes the byte 0xFF.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b += char(v);
    return b;
}

// Two bytes, high first for be16 and low first for le16; the masks keep only the low 16 bits, so
// be16(480) gives 0x01 0xE0.
QByteArray be16(int v) { return bytes({(v >> 8) & 255, v & 255}); }
QByteArray le16(int v) { return bytes({v & 255, (v >> 8) & 255}); }
// Built from two 16-bit halves, e.g. be32(70000) gives 00 01 11 70.
QByteArray be32(quint32 v) { return be16(int(v >> 16)) + be16(int(v & 0xFFFF)); }
QByteArray le32(quint32 v) { return le16(int(v & 0xFFFF)) + le16(int(v >> 16)); }

// Signature and IHDR chunk; the CRC is left zero as nothing checks it.
QByteArray png(quint32 width, quint32 height, int bitDepth, int colourType)
{
    // The eight-byte signature and IHDR with length 13: width, height, bit depth, colour type,
    // then three zero bytes for compression, filter and interlace.
    return bytes({137, 80, 78, 71, 13, 10, 26, 10}) + be32(13) + "IHDR" + be32(width) +
           be32(height) + bytes({bitDepth, colourType, 0, 0, 0}) + be32(0);
}

// Header and logical screen descriptor.
QByteArray gif(int width, int height, int flags)
{
    // Six-byte signature, little-endian width and height, then flags, with the background index
    // and aspect ratio zero.
    return "GIF89a" + le16(width) + le16(height) + bytes({flags, 0, 0});
}

// File header and BITMAPINFOHEADER.
QByteArray bmp(qint32 width, qint32 height, int bitsPerPixel)
{
    // A 14-byte file header (size 54, data offset 54) and a 40-byte info header: width, height,
    // one plane, bits per pixel and 24 zero bytes, 54 bytes in all.
    return "BM" + le32(54) + le32(0) + le32(54) + le32(40) + le32(quint32(width)) +
           le32(quint32(height)) + le16(1) + le16(bitsPerPixel) + QByteArray(24, 0);
}

const QByteArray soi = bytes({255, 216});

QByteArray segment(int marker, const QByteArray &payload)
{
    // The length counts its own two bytes but not the marker, so a 6-byte payload is written with
    // length 8.
    return bytes({255, marker}) + be16(int(payload.size()) + 2) + payload;
}

QByteArray frame(int marker, int width, int height, int components)
{
    // Precision 8, height before width, the component count, then three bytes per component, so
    // three components make a 15-byte payload.
    QByteArray payload = bytes({8}) + be16(height) + be16(width) + bytes({components});
    for (int c = 1; c <= components; ++c)
        payload += bytes({c, 0x11, 0});
    return segment(marker, payload);
}

// The explicit size keeps the embedded zero bytes that a plain C string would cut off.
const QByteArray app0 = segment(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
const QByteArray dqt = segment(0xDB, QByteArray(65, 1));
// Scan header, two bytes of data and the end-of-image marker.
const QByteArray sosAndData = segment(0xDA, bytes({1, 1, 0, 0, 63, 0})) + "\x12\x34" + "\xFF\xD9";

// A small but complete-looking JPEG around the given frame header.
QByteArray jpeg(int frameMarker, int width, int height, int components)
{
    // Order: SOI, APP0, DQT, frame header, a DHT segment, scan.
    return soi + app0 + dqt + frame(frameMarker, width, height, components) +
           segment(0xC4, QByteArray(20, 1)) + sosAndData;
}

// Payload that reads as a 4369 × 4369 picture if taken for a frame header.
const QByteArray decoy(20, 0x11);

// A JPEG whose first frame marker (its 255) sits at position at: a comment
// segment fills the gap.
QByteArray jpegWithFrameAt(int at)
{
    // SOI is 2 bytes and the comment header 4, so a payload of at-6 puts the frame marker at
    // offset at; 65524 gives 65518 zero bytes.
    return soi + segment(0xFE, QByteArray(at - 6, 0)) + frame(0xC0, 640, 480, 3);
}

struct Case {
    const char *name; // also the fixture's file name
    QByteArray content;
    ImageInfo expected;
    Fixture fixture = Fixture::File;
};

// All fields zero, the result expected wherever nothing can be read.
constexpr ImageInfo nothing{};
// Three components at eight bits each give depth 24.
constexpr ImageInfo jpeg640x480x24{640, 480, 24, browse::KindJpeg};

const QList<Case> &cases()
{
    using namespace browse;
    // Wrapped values follow from 16-bit fields: 70000 × 66136 reads as 4464 × 600, a BMP height of
    // -600 as 65536-600 = 64936, and bit depth 255 with four RGBA samples as 1020.
    static const QList<Case> list = {
        // PNG: depth from colour type and bit depth.
        {"png-grey-16bit.png", png(300, 200, 16, 0), {300, 200, 16, KindPng}},
        {"png-rgb-16bit-depth-48.png", png(300, 200, 16, 2), {300, 200, 48, KindPng}},
        {"png-palette-1bit-depth-8.png", png(300, 200, 1, 3), {300, 200, 8, KindPng}},
        {"png-grey-alpha-8bit.png", png(300, 200, 8, 4), {300, 200, 16, KindPng}},
        {"png-rgba-8bit-depth-32.png", png(300, 200, 8, 6), {300, 200, 32, KindPng}},
        {"png-rgba-bit-depth-255-not-wrapped.png", png(300, 200, 255, 6),
         {300, 200, 1020, KindPng}},
        {"png-70000x66136-low-16-bits.png", png(70000, 66136, 8, 2), {4464, 600, 24, KindPng}},
        {"png-with-jpeg-extension.jpg", png(1024, 768, 8, 2), {1024, 768, 24, KindPng}},
        {"png-truncated-after-signature.png", png(300, 200, 8, 2).left(8), {0, 0, 0, KindPng}},
        {"png-unknown-colour-type-5.png", png(300, 200, 8, 5), nothing},
        {"png-unknown-colour-type-then-jpeg.png", png(300, 200, 8, 7) + jpeg(0xC0, 640, 480, 3),
         jpeg640x480x24},

        // GIF: depth from the low three bits of the flags.
        {"gif-320x200-256-colours.gif", gif(320, 200, 0xF7), {320, 200, 8, KindGif}},
        {"gif-high-flag-bits-ignored.gif", gif(320, 200, 0xF8), {320, 200, 1, KindGif}},
        {"gif-zero-height.gif", gif(320, 0, 0xF7), {320, 0, 8, KindGif}},

        // BMP: low 16 bits of little-endian fields.
        {"bmp-1024x768-24bit.bmp", bmp(1024, 768, 24), {1024, 768, 24, KindBmp}},
        {"bmp-top-down-height-minus-600.bmp", bmp(800, -600, 32), {800, 64936, 32, KindBmp}},

        // JPEG: frame headers of every kind, skipped segments, the walk's limits.
        {"jpeg-baseline.jpg", jpeg(0xC0, 640, 480, 3), jpeg640x480x24},
        {"jpeg-progressive-grey.jpg", jpeg(0xC2, 1920, 1080, 1), {1920, 1080, 8, KindJpeg}},
        {"jpeg-differential-frame-197.jpg", jpeg(0xC5, 640, 480, 3), jpeg640x480x24},
        {"jpeg-lossless-arithmetic-frame-207.jpg", jpeg(0xCF, 640, 480, 3), jpeg640x480x24},
        {"jpeg-huffman-table-196-before-frame.jpg",
         soi + segment(196, decoy) + frame(0xC0, 640, 480, 3), jpeg640x480x24},
        {"jpeg-marker-200-before-frame.jpg", soi + segment(200, decoy) + frame(0xC0, 640, 480, 3),
         jpeg640x480x24},
        {"jpeg-arithmetic-table-204-before-frame.jpg",
         soi + segment(204, decoy) + frame(0xC0, 640, 480, 3), jpeg640x480x24},
        {"jpeg-frame-lookalike-inside-exif.jpg",
         soi + segment(0xE1, "Exif" + bytes({0, 0}) + frame(0xC0, 16, 32, 3)) + dqt +
             frame(0xC0, 640, 480, 3),
         jpeg640x480x24},
        {"jpeg-segment-ending-in-255-opens-frame.jpg",
         soi + segment(0xE0, "JFIF" + bytes({255})) + frame(0xC0, 640, 480, 3).mid(1),
         jpeg640x480x24},
        {"jpeg-fill-bytes-before-frame.jpg", soi + bytes({255, 255}) + frame(0xC0, 640, 480, 3),
         jpeg640x480x24},
        {"jpeg-40-components-depth-320.jpg", jpeg(0xC0, 640, 480, 40), {640, 480, 320, KindJpeg}},
        {"jpeg-truncated-before-frame.jpg", soi + app0 + dqt, nothing},
        {"jpeg-soi-without-marker.jpg", soi + bytes({0}) + frame(0xC0, 640, 480, 3), nothing},
        {"jpeg-frame-at-65524-read.jpg", jpegWithFrameAt(65524), jpeg640x480x24},
        {"jpeg-frame-at-65525-beyond-walk.jpg", jpegWithFrameAt(65525), nothing},
        {"jpeg-soi-at-65522-read.jpg", QByteArray(65522, 0) + soi + frame(0xC0, 640, 480, 3),
         jpeg640x480x24},
        {"jpeg-soi-at-65523-beyond-search.jpg",
         QByteArray(65523, 0) + soi + frame(0xC0, 640, 480, 3), nothing},
        {"text-with-soi-inside.txt", QByteArray(300, 'x') + jpeg(0xC0, 640, 480, 3),
         jpeg640x480x24},

        // Nothing to read.
        {"plain-text.txt", "Hello, wallpaper\n", nothing},
        {"empty-file.jpg", QByteArray(), nothing},
        {"missing-file.jpg", QByteArray(), nothing, Fixture::Missing},
        {"folder-named-like-a-picture.jpg", QByteArray(), nothing, Fixture::Folder},
    };
    // The list is built once, so the row indexes from probe_data stay valid in probe.
    return list;
}

const Case &findCase(const char *name)
{
    for (const Case &c : cases()) {
        if (qstrcmp(c.name, name) == 0)
            return c;
    }
    // A name missing from the table stops the whole run rather than probing some other file.
    qFatal("no fixture %s", name);
}

// Makes the fixture of c inside dir and returns its path.
QString makeFixture(const QTemporaryDir &dir, const Case &c)
{
    // The case name doubles as the file name, so the fixture keeps its extension.
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    switch (c.fixture) {
    case Fixture::File:
        test::writeFile(path, c.content);
        break;
    case Fixture::Folder:
        // A directory stands at the path, so the probe is handed something it cannot read as a
        // file.
        QDir().mkpath(path);
        break;
    // Only the path is returned; probe later checks that nothing was created there.
    case Fixture::Missing:
        break;
    }
    return path;
}

} // namespace

class TestImageProbe : public QObject {
    Q_OBJECT

private slots:
    // With VELLICOR_PROBE_SEEDS set to a folder, the small fixtures are also
    // written there as seeds for the probe's fuzz target (fuzz/corpus/).
    // The large ones are left out: the fuzzer reaches far positions through
    // segment lengths, and the target pads every input with zeros.
    void initTestCase()
    {
        const QString seeds = qEnvironmentVariable("VELLICOR_PROBE_SEEDS");
        // Seeds are written only when the variable names a folder.
        if (seeds.isEmpty())
            return;
        for (const Case &c : cases()) {
            // Only file fixtures of 1 to 4096 bytes qualify, so the 65 KB position cases and the
            // empty file are left out.
            if (c.fixture == Fixture::File && !c.content.isEmpty() && c.content.size() <= 4096)
                test::writeFile(seeds + u'/' + QString::fromLatin1(c.name), c.content);
        }
    }

    void probe_data()
    {
        QTest::addColumn<int>("index");
        // Rows carry an index and are named after the fixture, so a failure names the file.
        for (int i = 0; i < cases().size(); ++i)
            QTest::newRow(cases()[i].name) << i;
    }
    void probe()
    {
        QFETCH(int, index);
        const Case &c = cases()[index];
        QTemporaryDir dir;
        const QString path = makeFixture(dir, c);

        const ImageInfo info = browse::GetImageInfo(path);
        // Fields are compared one by one so a failure shows which reading differs.
        QCOMPARE(info.width, c.expected.width);
        QCOMPARE(info.height, c.expected.height);
        QCOMPARE(info.depth, c.expected.depth);
        QCOMPARE(info.kind, c.expected.kind);
        if (c.fixture == Fixture::Missing)
            QVERIFY2(!QFileInfo::exists(path), "the probe created the missing file");
    }

    // The read buffer is reused between probes: a short file must not see
    // what a longer one left behind it.
    void shortFileAfterLongerFile()
    {
        QTemporaryDir dir;
        // A JPEG behind 1000 bytes of text, which the probe still finds; its first 1000 bytes
        // alone hold no picture.
        const QByteArray longer = QByteArray(1000, 'x') + jpeg(0xC0, 640, 480, 3);
        test::writeFile(dir.filePath("longer.txt"), longer);
        test::writeFile(dir.filePath("prefix-of-longer.txt"), longer.left(1000));
        QCOMPARE(browse::GetImageInfo(dir.filePath("longer.txt")).width, 640);
        // Reading past the shorter file's end into leftover bytes would find the 640 × 480 frame
        // instead of nothing.
        QCOMPARE(browse::GetImageInfo(dir.filePath("prefix-of-longer.txt")), nothing);
    }

    void probeCurrentPicture_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        // Status is 0 only for the readable rows; zero height gives 1 even though width, depth and
        // kind are known.
        QTest::newRow("readable")
            << "bmp-1024x768-24bit.bmp"
            << "Width:1024  Height:768  Depth:24" << int(browse::KindBmp) << 0;
        QTest::newRow("depth above 255 shown in full")
            << "jpeg-40-components-depth-320.jpg"
            << "Width:640  Height:480  Depth:320" << int(browse::KindJpeg) << 0;
        QTest::newRow("zero height") << "gif-zero-height.gif"
                                     << "Width:320  Height:0  Depth:8" << int(browse::KindGif) << 1;
        QTest::newRow("missing") << "missing-file.jpg"
                                 << "Width:0  Height:0  Depth:0" << int(browse::KindNone) << 1;
        QTest::newRow("recognised but truncated")
            << "png-truncated-after-signature.png"
            << "Width:0  Height:0  Depth:0" << int(browse::KindPng) << 1;
    }
    void probeCurrentPicture()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, caption);
        QFETCH(int, kind);
        QFETCH(int, status);
        QTemporaryDir dir;
        // Non-zero earlier readings show that each field is overwritten, with zeros too when
        // nothing is read.
        Module1 state;
        // Readings of an earlier picture, to be replaced.
        state.ImageWidth = 11;
        state.ImageHeight = 12;
        state.ImageDepth = 13;
        state.ImageKind = 4;
        state.CurrentPicture = makeFixture(dir, findCase(qPrintable(fixture)));

        const browse::ImageInfoReport report = browse::probeCurrentPicture(state);
        QCOMPARE(report.caption, caption);
        QCOMPARE(report.status, status);
        // Formats the stored fields with kind zero, so the caption must match what went into
        // state, not only the report.
        const ImageInfo stored{state.ImageWidth, state.ImageHeight, state.ImageDepth, 0};
        QCOMPARE(browse::imageInfoText(stored), caption);
        QCOMPARE(state.ImageKind, kind);
    }
};

// The moc include is needed because TestImageProbe declares Q_OBJECT inside this file.
QTEST_MAIN(TestImageProbe)
#include "tst_imageprobe.moc"
