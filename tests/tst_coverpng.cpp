// PNG wallpapers are decoded through libpng directly, straight into the
// 32-bit layout Qt's reader gives them (16-bit samples rounded to 8 bits
// while decoding), instead of through Qt's reader, which still decodes
// interlaced pictures and the rarer kinds. The result must be what Qt's
// reader gives: exactly for 8-bit pictures, within one step for 16-bit ones,
// whose samples Qt scales before it rounds them.

#include "pictures/coverimage.h"
#include "pictures/decodeparts.h"
#include "pictures/scaledimage.h"
#include "support/testsupport.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <functional>
#include <vector>

using namespace vellicor::platform;

namespace {

struct PngKind {
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 16;
    bool interlaced = false;
    bool transparent = false; // a tRNS chunk: a palette's alpha, or one transparent colour
    int filter = 0; // one row filter for every row (PNG_FILTER_SUB...), 0: libpng's choice
    int paletteEntries = 0; // fewer entries than the indices reach; 0: as many as they reach
};

// A sample of a busy picture: every pixel differs from its neighbours, so a
// crop or a scaling step off by a pixel changes the result everywhere.
int sample(int x, int y, int channel, int maximum)
{
    return (x * (37 + channel * 11) + y * (53 - channel * 7) + (x * y) % 29) % (maximum + 1);
}

int channelsOf(int colourType)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    default:
        return 1; // grey, or a palette index
    }
}

// Writes a PNG of the given kind with libpng: Qt writes neither 16-bit grey,
// nor palettes of fewer than 8 bits, nor interlacing. Alpha and the
// transparency of palette entries run through every value, 0 included.
bool writePng(const QString &path, QSize size, PngKind kind)
{
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const int channels = channelsOf(kind.colourType);
    const int maximum = (1 << kind.bitDepth) - 1;
    const bool wide = kind.bitDepth == 16;
    std::vector<quint16> wideRow(std::size_t(size.width()) * channels);
    std::vector<quint8> row(std::size_t(size.width()) * channels);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    if (kind.filter != 0)
        png_set_filter(png, PNG_FILTER_TYPE_BASE, kind.filter);
    png_set_IHDR(png, info, png_uint_32(size.width()), png_uint_32(size.height()), kind.bitDepth,
                 kind.colourType, kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> palette(std::size_t(maximum) + 1);
        std::vector<png_byte> alpha(palette.size());
        for (std::size_t i = 0; i < palette.size(); ++i) {
            palette[i] = {png_byte(i * 97 % 256), png_byte(i * 31 % 256), png_byte(255 - i % 256)};
            alpha[i] = png_byte(i * 73 % 256);
        }
        if (kind.paletteEntries > 0) {
            palette.resize(std::size_t(kind.paletteEntries));
            alpha.resize(palette.size());
            png_set_check_for_invalid_index(png, 0);
        }
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
        if (kind.transparent)
            png_set_tRNS(png, info, alpha.data(), int(alpha.size()), nullptr);
    } else if (kind.transparent) {
        // The colour of the pixel at (5, 0) becomes transparent.
        png_color_16 colour{
            0, png_uint_16(sample(5, 0, 0, maximum)), png_uint_16(sample(5, 0, 1, maximum)),
            png_uint_16(sample(5, 0, 2, maximum)), png_uint_16(sample(5, 0, 0, maximum))};
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    png_write_info(png, info);
    if (wide)
        png_set_swap(png); // the rows below hold samples in this machine's order
    else
        png_set_packing(png); // one byte a sample below 8 bits
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                for (int c = 0; c < channels; ++c) {
                    const std::size_t at = std::size_t(x) * channels + c;
                    if (wide)
                        wideRow[at] = quint16(sample(x, y, c, maximum));
                    else
                        row[at] = quint8(sample(x, y, c, maximum));
                }
            }
            png_write_row(png, wide ? reinterpret_cast<png_bytep>(wideRow.data()) : row.data());
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    const bool written = std::fclose(file) == 0;
    // Seeds for the PNG reader's fuzz target: every kind and filter.
    if (const QString seeds = qEnvironmentVariable("VELLICOR_PNG_SEEDS");
        written && !seeds.isEmpty()) {
        static int count = 0;
        QFile::copy(path, QStringLiteral("%1/png-%2.png").arg(seeds).arg(++count));
    }
    return written;
}

// Qt's own decode of the picture at from, written to `to` as an interlaced
// 8-bit RGB or RGBA PNG: the wallpaper leaves interlaced pictures to Qt's
// reader, which decodes this one to 32-bit pixels as they are, so covering
// the screen with it is what Qt's decode of the original gives, scaled on
// 32-bit pixels.
bool writeQtDecode(const QString &from, const QString &to)
{
    const QImage decoded = QImage(from);
    if (decoded.isNull())
        return false;
    const bool alpha = decoded.hasAlphaChannel();
    const QImage image =
        decoded.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    FILE *file = std::fopen(QFile::encodeName(to).constData(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < image.height(); ++y)
            png_write_row(png, image.constScanLine(y));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// Adds to the stored length of the chunk whose type is at type.
void addToLength(QByteArray &bytes, qsizetype type, quint32 more)
{
    const auto length = qFromBigEndian<quint32>(bytes.constData() + type - 4);
    qToBigEndian(length + more, bytes.data() + type - 4);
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

Q_DECLARE_METATYPE(PngKind)

class TestCoverPng : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void coversAsQtDecodes_data();
    void coversAsQtDecodes();
    void wideTransparentColourIsAlpha();
    void brokenPictureIsRefused_data();
    void brokenPictureIsRefused();
};

void TestCoverPng::coversAsQtDecodes_data()
{
    QTest::addColumn<PngKind>("kind");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QList<QSize>>("screens");

    const QList<QSize> wide{QSize(320, 180)};
    const QSize picture(400, 300);
    const PngKind rgb16{PNG_COLOR_TYPE_RGB, 16};
    QTest::newRow("16-bit RGB") << rgb16 << picture << wide;
    QTest::newRow("16-bit grey") << PngKind{PNG_COLOR_TYPE_GRAY, 16} << picture << wide;
    QTest::newRow("8-bit RGB") << PngKind{PNG_COLOR_TYPE_RGB, 8} << picture << wide;
    QTest::newRow("8-bit RGBA") << PngKind{PNG_COLOR_TYPE_RGB_ALPHA, 8} << picture << wide;
    QTest::newRow("8-bit grey") << PngKind{PNG_COLOR_TYPE_GRAY, 8} << picture << wide;
    QTest::newRow("4-bit grey") << PngKind{PNG_COLOR_TYPE_GRAY, 4} << picture << wide;
    QTest::newRow("8-bit grey and alpha")
        << PngKind{PNG_COLOR_TYPE_GRAY_ALPHA, 8} << picture << wide;
    QTest::newRow("palette") << PngKind{PNG_COLOR_TYPE_PALETTE, 8} << picture << wide;
    QTest::newRow("palette with transparent entries")
        << PngKind{PNG_COLOR_TYPE_PALETTE, 8, false, true} << picture << wide;
    QTest::newRow("palette of 2 bits, transparent entries")
        << PngKind{PNG_COLOR_TYPE_PALETTE, 2, false, true} << picture << wide;
    QTest::newRow("8-bit RGB with a transparent colour")
        << PngKind{PNG_COLOR_TYPE_RGB, 8, false, true} << picture << wide;
    // Indices past the palette show its first entry.
    QTest::newRow("palette of 5 entries, indices past them")
        << PngKind{PNG_COLOR_TYPE_PALETTE, 8, false, false, 0, 5} << picture << wide;
    QTest::newRow("palette of 3 entries, 2-bit indices past them")
        << PngKind{PNG_COLOR_TYPE_PALETTE, 2, false, false, 0, 3} << picture << wide;
    // Qt's reader scales grey pictures below a megapixel through its
    // painter, larger ones with its smooth scaler; a screen less than half
    // as large would take the smooth scaler anyway.
    const QSize megapixel(1280, 820);
    const QList<QSize> large{QSize(1024, 576)};
    QTest::newRow("8-bit grey, a megapixel")
        << PngKind{PNG_COLOR_TYPE_GRAY, 8} << megapixel << large;
    QTest::newRow("1-bit grey, a megapixel")
        << PngKind{PNG_COLOR_TYPE_GRAY, 1} << megapixel << large;
    QTest::newRow("4-bit grey, a megapixel")
        << PngKind{PNG_COLOR_TYPE_GRAY, 4} << megapixel << large;
    QTest::newRow("palette, a megapixel")
        << PngKind{PNG_COLOR_TYPE_PALETTE, 8} << megapixel << large;
    QTest::newRow("palette with transparent entries, a megapixel")
        << PngKind{PNG_COLOR_TYPE_PALETTE, 8, false, true} << megapixel << large;
    QTest::newRow("palette of 2 bits, transparent entries, a megapixel")
        << PngKind{PNG_COLOR_TYPE_PALETTE, 2, false, true} << megapixel << large;
    QTest::newRow("8-bit RGBA, a megapixel")
        << PngKind{PNG_COLOR_TYPE_RGB_ALPHA, 8} << megapixel << large;
    // Each row filter, undone for every number of bytes a pixel.
    const QList<std::pair<const char *, int>> filters{{"sub", PNG_FILTER_SUB},
                                                      {"up", PNG_FILTER_UP},
                                                      {"average", PNG_FILTER_AVG},
                                                      {"Paeth", PNG_FILTER_PAETH}};
    struct ByteKind {
        const char *name;
        int type;
        int depth;
    };
    const QList<ByteKind> byteKinds{{"8-bit RGB", PNG_COLOR_TYPE_RGB, 8},
                                    {"8-bit RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8},
                                    {"8-bit grey", PNG_COLOR_TYPE_GRAY, 8},
                                    {"8-bit grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
                                    {"palette", PNG_COLOR_TYPE_PALETTE, 8},
                                    {"16-bit RGB", PNG_COLOR_TYPE_RGB, 16},
                                    {"16-bit grey", PNG_COLOR_TYPE_GRAY, 16}};
    for (const ByteKind &kind : byteKinds) {
        for (const auto &[filterName, filter] : filters) {
            QTest::addRow("%s, every row filtered by %s", kind.name, filterName)
                << PngKind{kind.type, kind.depth, false, false, filter} << QSize(333, 187) << wide;
        }
    }
    QTest::newRow("16-bit RGBA, left to Qt")
        << PngKind{PNG_COLOR_TYPE_RGB_ALPHA, 16} << picture << wide;
    QTest::newRow("screen-sized") << rgb16 << QSize(320, 180) << wide;
    QTest::newRow("8-bit RGBA, screen-sized")
        << PngKind{PNG_COLOR_TYPE_RGB_ALPHA, 8} << QSize(320, 180) << wide;
    QTest::newRow("smaller than the screen") << rgb16 << QSize(100, 80) << wide;
    QTest::newRow("palette smaller than the screen")
        << PngKind{PNG_COLOR_TYPE_PALETTE, 8, false, true} << QSize(100, 80) << wide;
    QTest::newRow("tall picture, crop in the middle rows") << rgb16 << QSize(300, 900) << wide;
    QTest::newRow("wide picture, crop in the middle columns, odd sizes")
        << rgb16 << QSize(1201, 199) << wide;
    QTest::newRow("a landscape and a portrait monitor")
        << rgb16 << picture << QList<QSize>{QSize(320, 180), QSize(150, 260)};
    QTest::newRow("8-bit RGBA, a landscape and a portrait monitor")
        << PngKind{PNG_COLOR_TYPE_RGB_ALPHA, 8} << picture
        << QList<QSize>{QSize(320, 180), QSize(150, 260)};
}

void TestCoverPng::coversAsQtDecodes()
{
    QFETCH(PngKind, kind);
    QFETCH(QSize, picture);
    QFETCH(QList<QSize>, screens);
    const QString png = m_dir.filePath(QStringLiteral("picture.png"));
    kind.interlaced = false;
    QVERIFY(writePng(png, picture, kind));
    const QString qtDecode = m_dir.filePath(QStringLiteral("qt-decode.png"));
    QVERIFY(writeQtDecode(png, qtDecode));

    QString error;
    const QList<QImage> covered = readCoveringEach(png, screens, &error);
    QVERIFY2(covered.size() == screens.size(), qPrintable(error));
    const QList<QImage> reference = readCoveringEach(qtDecode, screens, &error);
    QVERIFY2(reference.size() == screens.size(), qPrintable(error));
    // A 16-bit picture interlaced is decoded by Qt at 16 bits and scaled
    // before its samples are rounded: one step apart at most.
    QList<QImage> wide;
    if (kind.bitDepth == 16) {
        const QString interlaced = m_dir.filePath(QStringLiteral("interlaced.png"));
        kind.interlaced = true;
        QVERIFY(writePng(interlaced, picture, kind));
        wide = readCoveringEach(interlaced, screens, &error);
        QVERIFY2(wide.size() == screens.size(), qPrintable(error));
    }
    for (qsizetype i = 0; i < screens.size(); ++i) {
        QCOMPARE(covered[i].size(), screens[i]);
        QCOMPARE(covered[i].format(), QImage::Format_RGB32);
        // Qt's reader premultiplies 16-bit alpha at 16 bits before scaling:
        // such pictures, left to it, are held to the 16-bit comparison only.
        const bool wideAlpha = kind.bitDepth == 16 && (kind.colourType & PNG_COLOR_MASK_ALPHA);
        const int largest = wideAlpha ? 0 : largestDifference(covered[i], reference[i]);
        QVERIFY2(largest == 0,
                 qPrintable(QStringLiteral("screen %1: differs by %2").arg(i).arg(largest)));
        if (!wide.isEmpty()) {
            const int fromWide = largestDifference(covered[i], wide[i]);
            QVERIFY2(
                fromWide <= 1,
                qPrintable(
                    QStringLiteral("screen %1: differs by %2 from 16 bits").arg(i).arg(fromWide)));
        }
    }
}

// Qt 6.4's reader leaves the transparent pixels of a 16-bit RGB picture
// with one transparent colour unset: such pictures are decoded here, the
// colour made transparent and every sample rounded to 8 bits.
void TestCoverPng::wideTransparentColourIsAlpha()
{
    const QString path = m_dir.filePath(QStringLiteral("wide-transparent.png"));
    const QSize size(64, 32);
    QVERIFY(writePng(path, size, PngKind{PNG_COLOR_TYPE_RGB, 16, false, true}));
    QString error;
    const QImage first = readScaled(path, size, qint64(64) << 20, &error);
    QVERIFY2(!first.isNull(), qPrintable(error));
    QCOMPARE(readScaled(path, size, qint64(64) << 20, &error), first);
    const auto to8 = [](int sample) { return (sample * 255 + 32767) / 65535; };
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb pixel = first.pixel(x, y);
            const bool transparent =
                sample(x, y, 0, 65535) == sample(5, 0, 0, 65535) &&
                sample(x, y, 1, 65535) == sample(5, 0, 1, 65535) &&
                sample(x, y, 2, 65535) == sample(5, 0, 2, 65535);
            QCOMPARE(qAlpha(pixel), transparent ? 0 : 255);
            if (!transparent) {
                QVERIFY(qAbs(qRed(pixel) - to8(sample(x, y, 0, 65535))) <= 1);
                QVERIFY(qAbs(qBlue(pixel) - to8(sample(x, y, 2, 65535))) <= 1);
            }
        }
    }
    QCOMPARE(qAlpha(first.pixel(5, 0)), 0);
}

void TestCoverPng::brokenPictureIsRefused_data()
{
    QTest::addColumn<PngKind>("kind");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<std::function<void(QByteArray &)>>("damage");

    const QList<std::pair<const char *, PngKind>> kinds{
        {"16-bit RGB", {PNG_COLOR_TYPE_RGB, 16}},
        {"8-bit RGB", {PNG_COLOR_TYPE_RGB, 8}},
        {"8-bit RGBA", {PNG_COLOR_TYPE_RGB_ALPHA, 8}},
        {"palette", {PNG_COLOR_TYPE_PALETTE, 8, false, true}},
        {"8-bit grey, interlaced", {PNG_COLOR_TYPE_GRAY, 8, true}},
    };
    using Damage = std::function<void(QByteArray &)>;
    const QList<std::tuple<const char *, bool, Damage>> damages{
        {"cut in the middle", true, [](QByteArray &b) { b.truncate(b.size() / 2); }},
        {"cut before the last row", true, [](QByteArray &b) { b.truncate(b.size() - 200); }},
        {"cut after the header", true, [](QByteArray &b) { b.truncate(60); }},
        {"image data overwritten", false,
         [](QByteArray &b) {
             for (qsizetype i = b.size() / 3; i < b.size() / 3 + 64; ++i)
                 b[i] = char(0xA5);
         }},
        // The data decodes; only the stored checksum tells.
        {"checksum of the image data wrong", false,
         [](QByteArray &b) {
             const qsizetype idat = b.indexOf("IDAT");
             const auto length = qFromBigEndian<quint32>(b.constData() + idat - 4);
             b[idat + 4 + qsizetype(length)] ^= char(1);
         }},
        // The length of the chunk after the header.
        {"a chunk longer than the file", false, [](QByteArray &b) { b[33] = char(0x7f); }},
        // Its checksum and the next chunk's header would go into the
        // decompression: the checksum no longer matches.
        {"the first image data chunk 12 bytes longer", false,
         [](QByteArray &b) { addToLength(b, b.indexOf("IDAT"), 12); }},
        {"the last image data chunk longer than the file", false,
         [](QByteArray &b) { addToLength(b, b.lastIndexOf("IDAT"), 100); }},
        // Every chunk checksum right, the compressed stream's own wrong.
        {"checksum of the compressed stream wrong", false,
         [](QByteArray &b) {
             const qsizetype idat = b.lastIndexOf("IDAT");
             const auto length = qFromBigEndian<quint32>(b.constData() + idat - 4);
             b[idat + 4 + qsizetype(length) - 1] ^= char(1);
             const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(b.constData() + idat),
                                     uInt(length + 4));
             qToBigEndian(quint32(crc), b.data() + idat + 4 + qsizetype(length));
         }},
    };
    for (const auto &[kindName, kind] : kinds) {
        for (const auto &[damageName, cut, damage] : damages)
            QTest::addRow("%s, %s", kindName, damageName) << kind << cut << damage;
    }
}

void TestCoverPng::brokenPictureIsRefused()
{
    QFETCH(PngKind, kind);
    QFETCH(bool, cut);
    QFETCH(std::function<void(QByteArray &)>, damage);
    const QString path = m_dir.filePath(QStringLiteral("broken.png"));
    QVERIFY(writePng(path, QSize(400, 400), kind));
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
    // A file whose data ends early is told as such: it may still be being
    // written.
    if (cut)
        QCOMPARE(error, dataEndsEarlyReason());
}

QTEST_GUILESS_MAIN(TestCoverPng)
#include "tst_coverpng.moc"
