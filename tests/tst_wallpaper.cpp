/*
 * Checks the wallpaper code in two layers. The first covers the pure decoding functions planCover,
 * readCovering and readCoveringEach, and the LatestPictureWorker queue; these need no X server.
 * The second sends pictures through X11WallpaperSetter and reads the result back through
 * RootReader, its own xcb connection, from the pixmap named by the root window's _XROOTPMAP_ID.
 * The pictures are built here: solid fills, bands, a split picture, gradients, a GIF written by
 * hand and a JPEG with an EXIF orientation. That way every expected pixel can be worked out.
 * Monitors that a test defines with xrandr are recorded in m_monitors, and cleanup() removes them
 * after each test and each data row.
 */
#include "pictures/coverimage.h"
#include "desktops/toolrun.h"
#include "desktops/wallpaper.h"
#include "desktops/wallpaperworker.h"
#include "desktops/x11wallpaper.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <xcb/xcb.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

using namespace vellicor;
using namespace vellicor::platform;

namespace {

// These five colours differ by far more than near()'s tolerance of 12 in at least one channel, so
// no test colour can pass for another.
const QColor red(220, 20, 30);
const QColor green(20, 200, 40);
const QColor blue(30, 40, 210);
const QColor orange(240, 140, 20);
const QColor yellow(230, 230, 40);

// Our own X connection, to read back what a setter left on the root window.
class RootReader {
public:
    RootReader()
    {
        // A null display name makes xcb_connect read DISPLAY and store the default screen's number
        // in screenNumber, which the loop below walks to.
        int screenNumber = 0;
        m_c = xcb_connect(nullptr, &screenNumber);
        // After a failed connection m_screen stays null, so usable() returns false. size() and
        // root() dereference m_screen without a check; they are only reached after needX().
        if (xcb_connection_has_error(m_c))
            return;
        auto it = xcb_setup_roots_iterator(xcb_get_setup(m_c));
        for (; it.rem && screenNumber > 0; --screenNumber)
            xcb_screen_next(&it);
        m_screen = it.data;
    }
    ~RootReader() { xcb_disconnect(m_c); }

    // Images can be compared as Format_RGB32 only on a 24-bit little-endian server.
    bool usable() const
    {
        // grab() wraps the reply bytes as Format_RGB32. That layout matches only a depth-24 root
        // whose pixels arrive as 4 bytes each, least significant byte first, so any other server
        // is treated as unusable.
        return m_screen && m_screen->root_depth == 24 &&
               xcb_get_setup(m_c)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    }
    QSize size() const { return {m_screen->width_in_pixels, m_screen->height_in_pixels}; }
    xcb_window_t root() const { return m_screen->root; }

    // Reads a root-window property that holds one pixmap id. It returns XCB_NONE when the property
    // is missing, is not of type PIXMAP, or does not hold exactly one 32-bit value.
    xcb_pixmap_t pixmapProperty(const char *name)
    {
        // With only_if_exists set, asking for an atom that no one has interned creates nothing and
        // yields XCB_ATOM_NONE. Reading that property then gives no reply, so the result is
        // XCB_NONE.
        auto *atom = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 1, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t property = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(atom);
        // Asks for one 32-bit unit from offset 0 without deleting the property. The value length
        // is counted in bytes, so 4 means exactly one id came back.
        auto *reply = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, root(), property, XCB_ATOM_PIXMAP, 0, 1), nullptr);
        xcb_pixmap_t pixmap = XCB_NONE;
        if (reply && xcb_get_property_value_length(reply) == 4)
            pixmap = *static_cast<xcb_pixmap_t *>(xcb_get_property_value(reply));
        std::free(reply);
        return pixmap;
    }

    // The drawable's size, or an empty size when it does not exist.
    QSize geometry(xcb_drawable_t drawable)
    {
        // The error is caught here and freed. A pixmap the setter has already freed gives no reply
        // and so an empty size, which x11ReplacesAndFreesPrevious relies on.
        xcb_generic_error_t *error = nullptr;
        auto *reply = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, drawable), &error);
        std::free(error);
        const QSize size = reply ? QSize(reply->width, reply->height) : QSize();
        std::free(reply);
        return size;
    }

    // Reads the screen-sized area at 0,0 from the drawable, all planes, in Z-pixmap format. A
    // failed request, or a reply that is not 4 bytes per pixel, gives a null image; mismatch() and
    // mismatchAt() report that as "no image".
    QImage grab(xcb_drawable_t drawable)
    {
        const QSize s = size();
        auto *reply = xcb_get_image_reply(
            m_c,
            xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, 0, 0, uint16_t(s.width()),
                          uint16_t(s.height()), ~0u),
            nullptr);
        QImage image;
        if (reply && xcb_get_image_data_length(reply) == s.width() * s.height() * 4) {
            // copy() detaches the image from the reply's buffer, which std::free releases two
            // lines below. Without it the returned image would point into freed memory.
            image = QImage(xcb_get_image_data(reply), s.width(), s.height(), s.width() * 4,
                           QImage::Format_RGB32)
                        .copy();
        }
        std::free(reply);
        return image;
    }

private:
    xcb_connection_t *m_c = nullptr;
    // Points into the setup data owned by m_c, so it is valid only while the connection is.
    const xcb_screen_t *m_screen = nullptr;
};

// All three channels must lie within 12 steps, and alpha is ignored. For example, (226,18,35)
// matches red (220,20,30), but (233,20,30) does not.
bool near(QRgb actual, const QColor &expected)
{
    // JPEG shifts solid colours by a few steps.
    constexpr int tolerance = 12;
    return qAbs(qRed(actual) - expected.red()) <= tolerance &&
           qAbs(qGreen(actual) - expected.green()) <= tolerance &&
           qAbs(qBlue(actual) - expected.blue()) <= tolerance;
}

// The corners, the middles of the edges and the centre; empty when all of
// them show the colour, else what differs.
QString mismatch(const QImage &shot, const QColor &expected)
{
    // Guards against the null image that grab() returns on failure, so pixel() is never called on
    // it.
    if (shot.isNull())
        return QStringLiteral("no image");
    // r and b are the last column and row, so the nine points lie exactly on the edges. On
    // 1920x1080 they use x 0, 959, 1919 and y 0, 539, 1079.
    const int r = shot.width() - 1;
    const int b = shot.height() - 1;
    const QPoint points[] = {{0, 0}, {r / 2, 0}, {r, 0},     {0, b / 2}, {r / 2, b / 2},
                             {r, b / 2}, {0, b}, {r / 2, b}, {r, b}};
    for (const QPoint &p : points) {
        const QRgb actual = shot.pixel(p);
        if (!near(actual, expected)) {
            return QStringLiteral("at %1,%2: %3 instead of %4")
                .arg(p.x())
                .arg(p.y())
                .arg(QColor(actual).name(), expected.name());
        }
    }
    return {};
}

// A picture of red with green and blue bands at two opposite ends, `across`
// times the screen's width and `down` times its height.
QImage bandedPicture(QSize screen, double across, double down, double band)
{
    // Sizes are truncated to whole pixels. Take a 1920x1080 screen with across 4.5, down 2.25 and
    // band 0.22: the picture is 8640x2430 with 1900-pixel bands along x. Covering scales its
    // height of 2430 down to 1080, so the screen shows picture columns 2160 to 6480. All of these
    // lie in the red between 1900 and 6740.
    const QSize size(int(screen.width() * across), int(screen.height() * down));
    QImage image(size, QImage::Format_RGB32);
    image.fill(red);
    // The bands run along whichever side is the larger multiple of the screen. A tall picture gets
    // them at its top and bottom, where covering crops.
    const bool wide = across > down;
    const int length = wide ? size.width() : size.height();
    const int bandLength = int(length * band);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int along = wide ? x : y;
            if (along < bandLength)
                line[x] = green.rgb();
            else if (along >= length - bandLength)
                line[x] = blue.rgb();
        }
    }
    return image;
}

// A JPEG whose EXIF orientation says "turn 90 degrees clockwise to show",
// holding `shown` turned the other way, as phone cameras store portraits.
QByteArray jpegTurnedClockwise(const QImage &shown)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // A -90 degree turn stores the picture a quarter turn anticlockwise, so the clockwise turn
    // applied on display brings back `shown`. Quality 95 keeps solid fills within near()'s
    // tolerance.
    shown.transformed(QTransform().rotate(-90)).save(&buffer, "jpeg", 95);
    // An APP1 segment after the JFIF one: "Exif", then a big-endian TIFF
    // header and one IFD entry, Orientation (0x0112) = 6.
    const QByteArray exif("\xff\xe1\x00\x22"
                          "Exif\0\0"
                          "MM\x00\x2a\x00\x00\x00\x08"
                          "\x00\x01"
                          "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
                          "\x00\x00\x00\x00",
                          36);
    // A JPEG opens with the 2-byte SOI marker and the 2-byte APP0 marker, followed by APP0's
    // big-endian length, which counts its own two bytes. So APP0 ends at 4 plus that length, and
    // the Exif segment is inserted there. This relies on the writer putting the JFIF APP0 segment
    // first.
    const int app0End = 4 + ((uchar(jpeg[4]) << 8) | uchar(jpeg[5]));
    return jpeg.insert(app0End, exif);
}

// A picture 2.5 times as wide as it is high, wider than any monitor of the
// tests: green on its left half and blue on its right, a yellow stripe down
// the middle a tenth of its height wide, and orange edges that covering any
// of the monitors crops away.
QImage splitPicture(int height)
{
    // Integer arithmetic: a height of 1080 gives a width of 2700.
    const QSize size(height * 5 / 2, height);
    QImage image(size, QImage::Format_RGB32);
    for (int x = 0; x < size.width(); ++x) {
        // u is the centre of the column as a fraction of the width. At a width of 2700, orange
        // takes 270 columns at each end and yellow about 108 columns around the middle; green and
        // blue fill the rest. The tests run in order, so orange wins at the edges.
        const double u = (x + 0.5) / size.width();
        const QColor &colour = u < 0.1 || u >= 0.9        ? orange
                               : std::abs(u - 0.5) < 0.02 ? yellow
                               : u < 0.5                  ? green
                                                          : blue;
        for (int y = 0; y < size.height(); ++y)
            image.setPixel(x, y, colour.rgb());
    }
    return image;
}

// Red grows to the right and green downwards: a picture cropped or scaled
// differently differs in every pixel.
QImage gradientPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(x * 255 / size.width(), y * 255 / size.height(), 90);
    }
    return image;
}

// The gradient picture as a GIF, written here since Qt reads GIF but does not
// write it: red in 16 steps to the right, green in 16 steps downwards, one
// palette entry for each pair. The LZW codes stay 9 bits wide, a clear code
// starting the table afresh well before it would need wider ones.
QByteArray gradientGif(QSize size)
{
    // The signature comes first, then the logical screen size, written low byte first as GIF
    // requires.
    QByteArray gif("GIF89a");
    const auto put16 = [&gif](int v) {
        gif += char(v & 0xff);
        gif += char((v >> 8) & 0xff);
    };
    put16(size.width());
    put16(size.height());
    gif += char(0xf7); // a global palette of 256 entries, 8 bits per primary
    gif += '\0';       // background colour
    gif += '\0';       // pixels are square
    // Entry e is red (e % 16) * 17 and green (e / 16) * 17, so each channel runs 0, 17, ..., 255
    // in 16 steps. Entry 255 is (255, 255, 90), which coveringMatchesPlainQt checks at the
    // bottom-right pixel.
    for (int entry = 0; entry < 256; ++entry) {
        gif += char((entry % 16) * 17); // red
        gif += char((entry / 16) * 17); // green
        gif += char(90);                // blue
    }
    // The image descriptor: it places one image at 0,0 that covers the whole logical screen.
    gif += ',';
    put16(0);
    put16(0);
    put16(size.width());
    put16(size.height());
    gif += '\0'; // no palette of its own, not interlaced
    // A minimum code size of 8 makes 256 the clear code and 257 the end code, and codes begin 9
    // bits wide.
    gif += char(8); // the smallest code size: 256 colours

    // After each clear, the decoder's table starts at 258 and gains one entry for each code after
    // the first. So 250 codes take the next free entry to 507, below 512 where codes would widen
    // to 10 bits. Every pixel can therefore go out as its literal palette index at a fixed 9 bits.
    constexpr int Clear = 256, End = 257, Width = 9, CodesPerTable = 250;
    QByteArray codes;
    quint32 bits = 0;
    int held = 0;
    // Packs codes least significant bit first: each code goes above the bits already held, and
    // whole bytes are shifted out while 8 or more are pending. At most 7 bits are held before
    // adding 9, so 16 bits at most are ever pending.
    const auto emitCode = [&](int code) {
        bits |= quint32(code) << held;
        for (held += Width; held >= 8; held -= 8, bits >>= 8)
            codes += char(bits & 0xff);
    };
    // Starting at CodesPerTable means the very first pixel is preceded by a clear code.
    int sinceClear = CodesPerTable;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            if (sinceClear == CodesPerTable) {
                emitCode(Clear);
                sinceClear = 0;
            }
            // The pixel's palette index is its row band times 16 plus its column band. On 800x600,
            // the last pixel (799, 599) gives 15 * 16 + 15 = 255.
            emitCode((y * 16 / size.height()) * 16 + x * 16 / size.width());
            ++sinceClear;
        }
    }
    emitCode(End);
    // Flushes the last partial byte; its unused high bits are zero.
    if (held > 0)
        codes += char(bits & 0xff);
    // The data goes out in sub-blocks of at most 255 bytes, each preceded by its length. The zero
    // byte after the loop is the empty block that ends them.
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        gif += char(block.size());
        gif += block;
    }
    gif += '\0'; // the end of the image data
    // The trailer byte that ends the file.
    gif += ';';
    return gif;
}

// The mean difference of two images of one size, over every channel.
double meanDifference(const QImage &a, const QImage &b)
{
    // Reads both images by a's size, one QRgb per pixel, so b must match it. For example, two 2x1
    // images that differ by 6 in one channel of one pixel give 6 / (3 * 2 * 1) = 1.0.
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *la = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            sum += qAbs(qRed(la[x]) - qRed(lb[x])) + qAbs(qGreen(la[x]) - qGreen(lb[x])) +
                   qAbs(qBlue(la[x]) - qBlue(lb[x]));
        }
    }
    return double(sum) / (3.0 * a.width() * a.height());
}

// The largest difference of two images of one size in any channel.
int largestDifference(const QImage &a, const QImage &b)
{
    // Unlike the mean, this catches a single badly wrong pixel; coveringMatchesPlainQt allows at
    // most 8.
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *la = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            largest = std::max({largest, qAbs(qRed(la[x]) - qRed(lb[x])),
                                qAbs(qGreen(la[x]) - qGreen(lb[x])),
                                qAbs(qBlue(la[x]) - qBlue(lb[x]))});
        }
    }
    return largest;
}

// What a plain Qt program would make of the picture: decoded whole and
// turned, scaled smoothly to cover the screen, the middle cut out.
QImage qtReference(const QString &path, QSize screen)
{
    QImageReader reader(path);
    // Applies the EXIF orientation, so a turned JPEG comes out upright, as the setter is expected
    // to show it.
    reader.setAutoTransform(true);
    const QImage image = reader.read().convertToFormat(QImage::Format_RGB32);
    // The smallest size with the picture's proportions that is at least the screen in both
    // directions. For 6000x4000 on 1920x1080 that is 1920x1280, and the copy below cuts out rows
    // 100 to 1179.
    const QSize covering = image.size().scaled(screen, Qt::KeepAspectRatioByExpanding);
    const QImage scaled = image.scaled(covering, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return scaled.copy((scaled.width() - screen.width()) / 2,
                       (scaled.height() - screen.height()) / 2, screen.width(), screen.height());
}

// Empty when the shot shows each colour at its point, else the first that differs.
QString mismatchAt(const QImage &shot, const QList<std::pair<QPoint, QColor>> &expected)
{
    if (shot.isNull())
        return QStringLiteral("no image");
    // Stops at the first point that differs, so a message names one point only.
    for (const auto &[at, colour] : expected) {
        const QRgb actual = shot.pixel(at);
        if (!near(actual, colour)) {
            return QStringLiteral("at %1,%2: %3 instead of %4")
                .arg(at.x())
                .arg(at.y())
                .arg(QColor(actual).name(), colour.name());
        }
    }
    return {};
}

} // namespace

class TestWallpaper : public QObject {
    Q_OBJECT

private:
    // Whether there is an X server whose pixels the tests can read.
    bool needX() { return !qEnvironmentVariableIsEmpty("DISPLAY") && m_x.usable(); }

    // Returns an empty string when Qt cannot write the file. The format is taken from the name's
    // extension.
    QString save(const QImage &image, const QString &name)
    {
        const QString path = m_dir.filePath(name);
        return image.save(path) ? path : QString();
    }

    // Defines a RandR monitor with xrandr; cleanup() removes it.
    bool addMonitor(const QString &name, const QRect &at, const QString &output)
    {
        // xrandr's monitor geometry has the form width/mmwidth x height/mmheight + x + y, with the
        // physical size set to a quarter of the pixel size. For example, a 960x1080 monitor at
        // 960,0 becomes "960/240x1080/270+960+0".
        const QString geometry = QStringLiteral("%1/%2x%3/%4+%5+%6")
                                     .arg(at.width())
                                     .arg(at.width() / 4)
                                     .arg(at.height())
                                     .arg(at.height() / 4)
                                     .arg(at.x())
                                     .arg(at.y());
        const ToolResult r = runTool(QStringLiteral("xrandr"),
                                     {QStringLiteral("--setmonitor"), name, geometry, output});
        // Only the names the server accepted are remembered, so cleanup() deletes exactly those.
        if (r.ok)
            m_monitors.append(name);
        else
            qWarning() << "xrandr --setmonitor:" << r.error;
        return r.ok;
    }

    // The RandR output xrandr lists as connected; "none" when there is none.
    static QString connectedOutput()
    {
        // Output lines read "NAME connected ..." or "NAME disconnected ...". Matching " connected"
        // with its leading space excludes the second kind. The name is the text before the first
        // space, and when several outputs are connected the last one wins.
        QString output = QStringLiteral("none");
        const ToolResult query = runTool(QStringLiteral("xrandr"), {QStringLiteral("--query")});
        for (const QByteArray &line : query.output.split('\n')) {
            if (line.contains(" connected"))
                output = QString::fromUtf8(line.left(line.indexOf(' ')));
        }
        return output;
    }

    // Defines monitors given as fractions of the screen, named prefix-0,
    // prefix-1, ..., the first on output; false when the X server refuses one.
    bool addMonitors(const QList<QRectF> &fractions, const QString &prefix, const QString &output,
                     QList<QRect> &placed)
    {
        const QSize screen = m_x.size();
        for (const QRectF &m : fractions) {
            // Rounds to whole pixels. On 1920x1080, {0.625, 0, 0.375, 1} becomes 720x1080 at
            // 1200,0.
            const QRect at(qRound(m.x() * screen.width()), qRound(m.y() * screen.height()),
                           qRound(m.width() * screen.width()), qRound(m.height() * screen.height()));
            // Names are numbered by how many monitors are already placed. If one fails, the
            // monitors added before it stay in m_monitors for cleanup() to remove.
            if (!addMonitor(prefix + u'-' + QString::number(placed.size()), at,
                            placed.isEmpty() ? output : QStringLiteral("none")))
                return false;
            placed.append(at);
        }
        return true;
    }

    test::TempHome m_home;
    QTemporaryDir m_dir;
    RootReader m_x;
    QStringList m_monitors;

private slots:
    void initTestCase();
    void cleanup();
    void planCoversScreen_data();
    void planCoversScreen();
    void oneDecodeCoversEachScreen_data();
    void oneDecodeCoversEachScreen();
    void coveringMatchesPlainQt_data();
    void coveringMatchesPlainQt();
    void workerRunsOnlyTheNewestWaitingRequest();
    void workerFinishesWaitingRequestBeforeStopping();
    void x11SetsPicture_data();
    void x11SetsPicture();
    void x11CoversAndCentres_data();
    void x11CoversAndCentres();
    void x11CoversEachMonitor_data();
    void x11CoversEachMonitor();
    void x11SetsPictureOnEachMonitor_data();
    void x11SetsPictureOnEachMonitor();
    void x11SetsPreparedPicturesUnlessFileChanged_data();
    void x11SetsPreparedPicturesUnlessFileChanged();
    void x11TurnsPictureAsExifSays();
    void x11ReplacesAndFreesPrevious();
    void x11SendsThroughSharedMemoryWhenAsked();
    void x11SetsPreparedPictureUnlessFileChanged_data();
    void x11SetsPreparedPictureUnlessFileChanged();
    void x11KeepsWallpaperOnBadPicture_data();
    void x11KeepsWallpaperOnBadPicture();
};

void TestWallpaper::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestWallpaper::cleanup()
{
    // Runs after every test function and data row. A failed deletion is not checked.
    for (const QString &name : std::as_const(m_monitors))
        runTool(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), name});
    m_monitors.clear();
}

void TestWallpaper::planCoversScreen_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("decoderScales");
    QTest::addColumn<int>("denominator");

    const QSize fullHd(1920, 1080);
    // The expected values fit the largest of 1, 2, 4 and 8 that still leaves the decoded clip
    // covering the screen. Here the scale is max(0.32, 0.28) = 0.32, and the screen shows
    // 6000x3375 picture pixels. Halving gives 3000 columns, but a quarter would give 1500, below
    // 1920, so the answer is 2.
    QTest::newRow("camera photo, full HD") << QSize(6000, 4000) << fullHd << true << 2;
    // The scale is max(0.213, 0.2), and 6000x3750 picture pixels are shown. A quarter leaves
    // 1500x937, which still covers 1280x800; an eighth leaves 750 columns, which does not, so the
    // answer is 4.
    QTest::newRow("camera photo, small screen") << QSize(6000, 4000) << QSize(1280, 800) << true
                                                << 4;
    // The scale is max(0.427, 0.2), and 3000x1875 picture pixels are shown. Halving gives
    // 1500x937, which covers; quartering gives 750x468, which does not.
    QTest::newRow("portrait photo") << QSize(3000, 4000) << QSize(1280, 800) << true << 2;
    // Halving down to 1920 wide would allow 16, yet the expected value is 8, the largest
    // denominator any row uses.
    QTest::newRow("no more than an eighth") << QSize(30720, 17280) << fullHd << true << 8;
    QTest::newRow("exactly twice") << QSize(3840, 2160) << fullHd << true << 2;
    // Halving would leave 1919.5 columns for 1920, so the picture is not reduced.
    QTest::newRow("a pixel short of twice") << QSize(3839, 2160) << fullHd << true << 1;
    QTest::newRow("ragged last block") << QSize(3841, 2161) << fullHd << true << 2;
    // Covering goes by the height: a scale of 0.54 shows about 3556x2000. Halving would give 1000
    // rows for a 1080-row screen, so the answer is 1.
    QTest::newRow("panorama") << QSize(20000, 2000) << fullHd << true << 1;
    QTest::newRow("smaller than the screen") << QSize(800, 600) << fullHd << true << 1;
    QTest::newRow("decoder without scaling") << QSize(6000, 4000) << fullHd << false << 1;
}

void TestWallpaper::planCoversScreen()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, screen);
    QFETCH(bool, decoderScales);
    QFETCH(int, denominator);

    // planCover takes only the sizes and a flag, so this test needs neither files nor X.
    const CoverPlan plan = planCover(picture, screen, decoderScales);
    QCOMPARE(plan.denominator, denominator);
    // Together with the next checks, this means each decoded pixel stands for a whole
    // denominator-by-denominator square of the picture, aligned to the denominator's grid.
    QVERIFY(QRect(QPoint(), picture).contains(plan.clip));
    const QRect c = plan.clip;
    QVERIFY(c.x() % denominator == 0 && c.y() % denominator == 0);
    QCOMPARE(plan.decodedSize * denominator, c.size());
    // Decoded, the clip still covers the screen unless the picture is smaller...
    const double scale = std::max(double(screen.width()) / picture.width(),
                                  double(screen.height()) / picture.height());
    // A scale above 1 means the picture is smaller than the screen. The decode then cannot cover
    // it, and the covering check is skipped.
    if (scale <= 1.0) {
        QVERIFY(plan.decodedSize.width() >= screen.width());
        QVERIFY(plan.decodedSize.height() >= screen.height());
    }
    // ...and holds the middle part that the screen shows, give or take the
    // ragged block at the picture's edge.
    const QSizeF shown = QSizeF(screen) / scale;
    const QRectF middle(QPointF((picture.width() - shown.width()) / 2,
                                (picture.height() - shown.height()) / 2),
                        shown);
    QVERIFY(QRectF(c).adjusted(-denominator, -denominator, denominator, denominator)
                .contains(middle));
    // Not much more than that: the decoder would do work for nothing.
    QVERIFY(c.width() <= shown.width() + 2 * denominator);
    QVERIFY(c.height() <= shown.height() + 2 * denominator);
}

void TestWallpaper::oneDecodeCoversEachScreen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("turned");
    QTest::addColumn<QList<QSize>>("screens");

    const QSize fullHd(1920, 1080);
    QTest::newRow("camera JPEG on a landscape and a portrait screen")
        << "camera.jpg" << QSize(6000, 4000) << false
        << QList<QSize>{fullHd, fullHd.transposed()};
    QTest::newRow("JPEG on a large and a small screen")
        << "large-and-small.jpg" << QSize(4000, 3000) << false
        << QList<QSize>{QSize(3840, 2160), QSize(1280, 1024)};
    QTest::newRow("sideways JPEG on screens of two proportions")
        << "sideways.jpg" << QSize(3000, 4500) << true
        << QList<QSize>{QSize(1280, 800), QSize(800, 1000)};
    QTest::newRow("panorama PNG on two widths")
        << "panorama.png" << QSize(6000, 800) << false
        << QList<QSize>{QSize(1280, 800), QSize(640, 800)};
    QTest::newRow("PNG smaller than its screens")
        << "small.png" << QSize(400, 300) << false
        << QList<QSize>{QSize(1280, 800), QSize(600, 900)};
}

void TestWallpaper::oneDecodeCoversEachScreen()
{
    QFETCH(QString, name);
    QFETCH(QSize, picture);
    QFETCH(bool, turned);
    QFETCH(QList<QSize>, screens);
    const QImage shown = gradientPicture(picture);
    const QString path = m_dir.filePath(name);
    // Turned rows store the gradient sideways with an orientation tag, so both ways of reading
    // must apply the turn.
    if (turned)
        test::writeFile(path, jpegTurnedClockwise(shown));
    else
        QVERIFY(shown.save(path, nullptr, 95));

    // Decoded once for all the screens, each gets what a decode for it alone gives.
    QString error;
    const QList<QImage> each = readCoveringEach(path, screens, &error);
    // There must be one image per screen; otherwise the error from readCoveringEach is printed.
    QVERIFY2(each.size() == screens.size(), qPrintable(error));
    for (int i = 0; i < screens.size(); ++i) {
        const QImage alone = readCovering(path, screens[i], &error);
        QVERIFY2(!alone.isNull(), qPrintable(error));
        QCOMPARE(each[i].size(), screens[i]);
        // A mean below one step per channel allows rounding differences between the shared decode
        // and the separate decode.
        const double difference = meanDifference(each[i], alone);
        QVERIFY2(difference < 1.0, qPrintable(QStringLiteral("screen %1: mean difference %2")
                                                  .arg(i)
                                                  .arg(difference)));
    }
}

void TestWallpaper::coveringMatchesPlainQt_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("turned");
    QTest::addColumn<QList<QSize>>("screens");

    const QSize fullHd(1920, 1080);
    QTest::newRow("camera JPEG, full HD, decoded at 3/8")
        << "camera.jpg" << QSize(6000, 4000) << false << QList<QSize>{fullHd};
    QTest::newRow("JPEG decoded at 3/8 exactly")
        << "three-eighths.jpg" << QSize(5120, 2880) << false << QList<QSize>{fullHd};
    QTest::newRow("JPEG of the screen's size") << "screen-sized.jpg" << fullHd << false
                                               << QList<QSize>{fullHd};
    QTest::newRow("JPEG on a large and a small monitor")
        << "two-monitors.jpg" << QSize(4000, 3000) << false
        << QList<QSize>{QSize(2560, 1440), QSize(1280, 1024)};
    QTest::newRow("sideways JPEG on a landscape and a portrait monitor")
        << "sideways.jpg" << QSize(3000, 4500) << true
        << QList<QSize>{QSize(1280, 800), QSize(800, 1280)};
    QTest::newRow("JPEG smaller than the screen")
        << "small.jpg" << QSize(640, 480) << false << QList<QSize>{fullHd};
    QTest::newRow("PNG, full HD") << "large.png" << QSize(4000, 3000) << false
                                  << QList<QSize>{fullHd};
    QTest::newRow("PNG smaller than the screen") << "small.png" << QSize(400, 300) << false
                                                 << QList<QSize>{QSize(1280, 800)};
    QTest::newRow("PNG on two proportions") << "proportions.png" << QSize(800, 600) << false
                                            << QList<QSize>{QSize(1024, 768), QSize(768, 1024)};
    // A GIF's few colours leave steps too sharp for a crop before scaling
    // and one after to agree; a screen of its proportions needs no crop.
    QTest::newRow("GIF") << "picture.gif" << QSize(800, 600) << false
                         << QList<QSize>{QSize(1024, 768)};
}

void TestWallpaper::coveringMatchesPlainQt()
{
    QFETCH(QString, name);
    QFETCH(QSize, picture);
    QFETCH(bool, turned);
    QFETCH(QList<QSize>, screens);
    const QImage shown = gradientPicture(picture);
    const QString path = m_dir.filePath(name);
    if (turned) {
        test::writeFile(path, jpegTurnedClockwise(shown));
    } else if (name.endsWith(u".gif")) {
        test::writeFile(path, gradientGif(picture));
        QImageReader check(path);
        QCOMPARE(check.format(), QByteArray("gif"));
        const QImage decoded = check.read();
        QCOMPARE(decoded.size(), picture);
        QCOMPARE(decoded.pixelColor(0, 0), QColor(0, 0, 90));
        QCOMPARE(decoded.pixelColor(picture.width() - 1, picture.height() - 1),
                 QColor(255, 255, 90));
    } else {
        QVERIFY(shown.save(path, nullptr, 95));
    }

    QString error;
    const QList<QImage> each = readCoveringEach(path, screens, &error);
    QVERIFY2(each.size() == screens.size(), qPrintable(error));
    for (int i = 0; i < screens.size(); ++i) {
        const QImage reference = qtReference(path, screens[i]);
        QCOMPARE(each[i].size(), screens[i]);
        // The format is checked because meanDifference and largestDifference read both images as
        // one QRgb per pixel.
        QCOMPARE(each[i].format(), QImage::Format_RGB32);
        // Decoders that scale while decoding round differently from a
        // full decode scaled afterwards, by a step or two in places; a crop
        // or scale off by a pixel would differ everywhere on this gradient.
        const double mean = meanDifference(each[i], reference);
        const int largest = largestDifference(each[i], reference);
        QVERIFY2(mean < 1.0 && largest <= 8,
                 qPrintable(QStringLiteral("screen %1: mean difference %2, largest %3")
                                .arg(i)
                                .arg(mean)
                                .arg(largest)));
    }
}

void TestWallpaper::workerRunsOnlyTheNewestWaitingRequest()
{
    // started tells the test the worker is inside "first". release keeps it there until all the
    // later requests have been queued, so they all wait at the same time.
    QSemaphore started;
    QSemaphore release;
    std::mutex mutex;
    QStringList done;
    // The callback runs on the worker's thread, so done is guarded by the mutex that the test also
    // takes before reading it.
    LatestPictureWorker worker([&](const QString &path) {
        {
            std::lock_guard lock(mutex);
            done.append(path);
        }
        if (path == u"first") {
            started.release();
            release.acquire();
        }
        return true;
    });

    worker.request(QStringLiteral("first"));
    // Waiting here first matters: otherwise "second" could arrive before "first" has begun and
    // take its place, and the expected list would not hold.
    QVERIFY(started.tryAcquire(1, 10000));
    worker.request(QStringLiteral("second"));
    worker.request(QStringLiteral("third"));
    worker.request(QStringLiteral("fourth"));
    release.release();
    QVERIFY(worker.waitForIdle());

    std::lock_guard lock(mutex);
    // "second" and "third" were superseded while they waited. Only "fourth", the newest waiting
    // request, runs after "first".
    QCOMPARE(done, QStringList({QStringLiteral("first"), QStringLiteral("fourth")}));
}

void TestWallpaper::workerFinishesWaitingRequestBeforeStopping()
{
    // A picture chosen just before the program quits still becomes the wallpaper.
    QSemaphore started;
    QSemaphore release;
    QStringList done; // read only after the worker's thread has ended
    {
        // The worker lives only in this block. Leaving the block destroys it while "second" may
        // still be waiting, and the expected list requires that "second" is still handled.
        LatestPictureWorker worker([&](const QString &path) {
            done.append(path);
            if (path == u"first") {
                started.release();
                release.acquire();
            }
            return true;
        });
        worker.request(QStringLiteral("first"));
        QVERIFY(started.tryAcquire(1, 10000));
        worker.request(QStringLiteral("second"));
        // Released only after "second" is queued, so the block ends while the worker is finishing
        // "first" or about to take "second".
        release.release();
    }
    QCOMPARE(done, QStringList({QStringLiteral("first"), QStringLiteral("second")}));
}

void TestWallpaper::x11SetsPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QColor>("colour");

    QTest::newRow("JPEG") << "red.jpg" << QByteArray("jpeg") << QSize(640, 400) << red;
    QTest::newRow("JPEG decoded at a fraction")
        << "green.jpeg" << QByteArray("jpeg") << QSize(4000, 2500) << green;
    QTest::newRow("PNG larger than the screen")
        << "blue.png" << QByteArray("png") << QSize(2400, 1500) << blue;
    QTest::newRow("tiny BMP") << "red.bmp" << QByteArray("bmp") << QSize(16, 10) << red;
    // The file is PNG under a .jpg name, so success requires the type to be found from the
    // content.
    QTest::newRow("PNG with JPEG extension")
        << "png-with-jpeg-extension.jpg" << QByteArray("png") << QSize(300, 200) << green;
}

void TestWallpaper::x11SetsPicture()
{
    if (!needX())
        QSKIP("needs a 24-bit X server in DISPLAY");
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    QFETCH(QColor, colour);
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = m_dir.filePath(name);
    QVERIFY(image.save(path, format.constData()));

    X11WallpaperSetter setter;
    setter.setWallpaper(path);
    // Every test waits for the setter to go idle before reading lastSucceeded or the root window.
    QVERIFY(setter.waitForIdle());
    QVERIFY(setter.lastSucceeded());

    // Both root properties must name the same pixmap, and it must be the screen's size, before its
    // pixels are compared.
    const xcb_pixmap_t pixmap = m_x.pixmapProperty("_XROOTPMAP_ID");
    QVERIFY(pixmap != XCB_NONE);
    QCOMPARE(m_x.pixmapProperty("ESETROOT_PMAP_ID"), pixmap);
    QCOMPARE(m_x.geometry(pixmap), m_x.size());
    const QString inPixmap = mismatch(m_x.grab(pixmap), colour);
    QVERIFY2(inPixmap.isEmpty(), qPrintable(inPixmap));
    // Nothing covers the root window here, so it shows its new background.
    const QString onScreen = mismatch(m_x.grab(m_x.root()), colour);
    QVERIFY2(onScreen.isEmpty(), qPrintable(onScreen));
}

void TestWallpaper::x11CoversAndCentres_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("across");
    QTest::addColumn<double>("down");
    QTest::addColumn<double>("band");

    // Scaled to cover, a picture 4.5 by 2.25 screens shows its middle half
    // across; a picture 3 by 1 screens shows its middle third.
    QTest::newRow("wide JPEG") << "wide.jpg" << 4.5 << 2.25 << 0.22;
    QTest::newRow("tall JPEG") << "tall.jpg" << 2.25 << 4.5 << 0.22;
    QTest::newRow("wide PNG") << "wide.png" << 3.0 << 1.0 << 0.3;
    // 72 pixels wider than the screen at its height: shown unscaled, cut 36
    // pixels from each side, where no JPEG block ends. The decoder cuts on
    // block edges, so its rows are longer than the screen's.
    QTest::newRow("JPEG a little wider than the screen")
        << "a-little-wider.jpg" << 1.05625 << 1.0 << 0.01;
}

void TestWallpaper::x11CoversAndCentres()
{
    if (!needX())
        QSKIP("needs a 24-bit X server in DISPLAY");
    QFETCH(QString, name);
    QFETCH(double, across);
    QFETCH(double, down);
    QFETCH(double, band);
    // Red in the middle, green and blue bands at the ends that must be cut off.
    const QString path = save(bandedPicture(m_x.size(), across, down, band), name);
    QVERIFY(!path.isEmpty());

    X11WallpaperSetter setter;
    setter.setWallpaper(path);
    QVERIFY(setter.waitForIdle());
    QVERIFY(setter.lastSucceeded());
    // If the property is missing, grab returns a null image and mismatch reports it.
    const QString wrong = mismatch(m_x.grab(m_x.pixmapProperty("_XROOTPMAP_ID")), red);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestWallpaper::x11CoversEachMonitor_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pictureHeights"); // in screen heights
    QTest::addColumn<QList<QRectF>>("monitors"); // in parts of the screen
    QTest::addColumn<bool>("takeOutput");

    // Monitors of their own, not taking the screen's output, leave its
    // automatic monitor over both of them; the halves still show their own
    // pictures.
    const QList<QRectF> halves{{0, 0, 0.5, 1}, {0.5, 0, 0.5, 1}};
    // On 1920x1080, each half is 960x1080. The 2.5:1 picture scaled to 1080 high is 2700 wide, and
    // its middle 960 columns, 870 to 1829, are shown. That gives green, yellow and blue but no
    // orange, which ends at 270 and begins again at 2430.
    QTest::newRow("two halves") << "halves.png" << 1 << halves << false;
    // A picture twice the screen's height can be reduced while it is decoded.
    QTest::newRow("two halves, JPEG decoded at a fraction")
        << "halves.jpg" << 2 << halves << false;
    // Here the first monitor takes the output: nothing covers the corner
    // below it.
    QTest::newRow("monitors of two sizes, a corner uncovered")
        << "two-sizes.png" << 1 << QList<QRectF>{{0, 0, 0.625, 0.75}, {0.625, 0, 0.375, 1}}
        << true;
}

void TestWallpaper::x11CoversEachMonitor()
{
    if (!needX())
        QSKIP("needs a 24-bit X server in DISPLAY");
    if (QStandardPaths::findExecutable(QStringLiteral("xrandr")).isEmpty())
        QSKIP("needs xrandr (package x11-xserver-utils) to define monitors");
    QFETCH(QString, name);
    QFETCH(int, pictureHeights);
    QFETCH(QList<QRectF>, monitors);
    QFETCH(bool, takeOutput);
    const QSize screen = m_x.size();

    // Without takeOutput, every monitor uses "none"; with it, the first monitor takes the
    // connected output.
    const QString output = takeOutput ? connectedOutput() : QStringLiteral("none");
    QList<QRect> placed;
    if (!addMonitors(monitors, QStringLiteral("vellicor-test"), output, placed))
        QSKIP("the X server does not take monitors from xrandr --setmonitor (RandR 1.5)");
    const QString path = save(splitPicture(screen.height() * pictureHeights), name);
    QVERIFY(!path.isEmpty());

    X11WallpaperSetter setter;
    setter.setWallpaper(path);
    QVERIFY(setter.waitForIdle());
    QVERIFY(setter.lastSucceeded());
    const QImage shot = m_x.grab(m_x.pixmapProperty("_XROOTPMAP_ID"));

    for (const QRect &m : std::as_const(placed)) {
        // Scaled to the monitor's height, the picture's middle stripe is a
        // tenth of it wide; its edges are cropped to green and blue.
        const int centre = m.x() + m.width() / 2;
        // half is half the stripe's width, a twentieth of the height. Each stripe edge is tested 4
        // pixels to either side. For a 960x1080 monitor at 0,0, the stripe runs from 426 to 534
        // and is tested at 422 (green), 430 and 530 (yellow) and 538 (blue).
        const int half = m.height() / 20;
        const int mid = m.y() + m.height() / 2;
        const QString wrong = mismatchAt(
            shot, {{{m.left(), mid}, green},
                   {{m.left() + m.width() / 4, m.top()}, green},
                   {{centre - half - 4, m.bottom()}, green},
                   {{centre - half + 4, mid}, yellow},
                   {{centre, m.top()}, yellow},
                   {{centre, m.bottom()}, yellow},
                   {{centre + half - 4, mid}, yellow},
                   {{centre + half + 4, m.top()}, blue},
                   {{m.right() - m.width() / 4, m.bottom()}, blue},
                   {{m.right(), mid}, blue}});
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("monitor at %1,%2: %3")
                                                 .arg(m.x())
                                                 .arg(m.y())
                                                 .arg(wrong)));
    }
    // Black where no monitor is.
    QList<std::pair<QPoint, QColor>> outside;
    // Every 20th pixel in each direction that lies outside all monitors must be black.
    for (int y = 0; y < screen.height(); y += 20) {
        for (int x = 0; x < screen.width(); x += 20) {
            if (std::none_of(placed.begin(), placed.end(),
                             [&](const QRect &m) { return m.contains(x, y); }))
                outside.append({{x, y}, Qt::black});
        }
    }
    QCOMPARE(outside.isEmpty(), !takeOutput); // the layouts are made so
    const QString wrong = mismatchAt(shot, outside);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestWallpaper::x11SetsPictureOnEachMonitor_data()
{
    QTest::addColumn<QList<QRectF>>("monitors"); // in the order they are defined
    QTest::addColumn<QList<int>>("placeOf");     // each one's place left to right, top to bottom
    QTest::addColumn<int>("pictures");           // fewer than monitors: used again from the first

    // In the first row, the right half is defined first but is second from the left, so it gets
    // the second picture.
    QTest::newRow("two, the right one defined first")
        << QList<QRectF>{{0.5, 0, 0.5, 1}, {0, 0, 0.5, 1}} << QList<int>{1, 0} << 2;
    QTest::newRow("three: two stacked at the left")
        << QList<QRectF>{{0.5, 0, 0.5, 1}, {0, 0.5, 0.5, 0.5}, {0, 0, 0.5, 0.5}}
        << QList<int>{2, 1, 0} << 3;
    // With two pictures for three monitors, place 2 takes 2 % 2 = 0, so the monitors show red,
    // green, red.
    QTest::newRow("three monitors, two pictures")
        << QList<QRectF>{{0, 0, 0.25, 1}, {0.25, 0, 0.25, 1}, {0.5, 0, 0.5, 1}}
        << QList<int>{0, 1, 2} << 2;
}

void TestWallpaper::x11SetsPictureOnEachMonitor()
{
    if (!needX())
        QSKIP("needs a 24-bit X server in DISPLAY");
    if (QStandardPaths::findExecutable(QStringLiteral("xrandr")).isEmpty())
        QSKIP("needs xrandr (package x11-xserver-utils) to define monitors");
    QFETCH(QList<QRectF>, monitors);
    QFETCH(QList<int>, placeOf);
    QFETCH(int, pictures);

    QList<QRect> placed;
    if (!addMonitors(monitors, QStringLiteral("vellicor-each"), connectedOutput(), placed))
        QSKIP("the X server does not take monitors from xrandr --setmonitor (RandR 1.5)");

    X11WallpaperSetter setter;
    const WallpaperSetter::Monitors found = setter.monitors();
    // Before any picture is set, the setter must see per-monitor layout and exactly the defined
    // number of monitors.
    QVERIFY(found.perMonitor);
    QCOMPARE(found.count, int(monitors.size()));

    const QList<QColor> colours{red, green, blue};
    QStringList paths;
    for (int i = 0; i < pictures; ++i) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(colours[i]);
        paths.append(save(image, QStringLiteral("each-%1.png").arg(i)));
        QVERIFY(!paths.last().isEmpty());
    }
    setter.setWallpapers(paths);
    QVERIFY(setter.waitForIdle());
    QVERIFY(setter.lastSucceeded());
    const QImage shot = m_x.grab(m_x.pixmapProperty("_XROOTPMAP_ID"));

    for (qsizetype i = 0; i < placed.size(); ++i) {
        const QRect &m = placed[i];
        const QColor expected = colours[placeOf[i] % pictures];
        // The centre, plus two points 2 pixels inside opposite corners, keeps the checks off a
        // neighbouring monitor's edge.
        const QString wrong = mismatchAt(shot, {{m.center(), expected},
                                                {m.topLeft() + QPoint(2, 2), expected},
                                                {m.bottomRight() - QPoint(2, 2), expected}});
        QVERIFY2(
            wrong.isEmpty(),
            qPrintable(
                QStringLiteral("monitor %1 at %2,%3: %4").arg(i).arg(m.x()).arg(m.y()).arg(wrong)));
    }
}

void TestWallpaper::x11SetsPreparedPicturesUnlessFileChanged_data()
{
    QTest::addColumn<bool>("rewrite"); // the right picture rewritten, else the left garbled
    QTest::addColumn<QColor>("leftShows");
    QTest::addColumn<QColor>("rightShows");
    // Garbled in place, with its size and times kept: what was decoded ahead shows.
    QTest::newRow("decoded ahead") << false << red << green;
    // The right file is rewritten by a normal save with new content, so the right monitor must
    // show blue while the untouched left keeps its prepared red.
    QTest::newRow("a file changed") << true << red << blue;
}

void TestWallpaper::x11SetsPreparedPicturesUnlessFileChanged()
{
    if (!needX())
        QSKIP("needs a 24-bit X server in DISPLAY");
    if (QStandardPaths::findExecutable(QStringLiteral("xrandr")).isEmpty())
        QSKIP("needs xrandr (package x11-xserver-utils) to define monitors");
    QFETCH(bool, rewrite);
    const QSize screen = m_x.size();
    const QString output = connectedOutput();
    // The right monitor takes the odd pixel when the width is odd; the checks sample the middle of
    // each half.
    const int half = screen.width() / 2;
    if (!addMonitor(QStringLiteral("vellicor-ahead-0"), QRect(0, 0, half, screen.height()),
                    output) ||
        !addMonitor(QStringLiteral("vellicor-ahead-1"),
                    QRect(half, 0, screen.width() - half, screen.height()), QStringLiteral("none")))
        QSKIP("the X server does not take monitors from xrandr --setmonitor (RandR 1.5)");

    QImage image(QSize(320, 200), QImage::Format_RGB32);
    image.fill(red);
    const QString left = save(image, QStringLiteral("ahead-left.png"));
    image.fill(green);
    const QString right = save(image, QStringLiteral("ahead-right.png"));
    QVERIFY(!left.isEmpty() && !right.isEmpty());

    X11WallpaperSetter setter;
    // Both pictures are decoded ahead, and the wait lets that finish before the files are touched.
    setter.prefetchWallpapers({left, right});
    QVERIFY(setter.waitForIdle());
    if (rewrite) {
        image.fill(blue);
        QVERIFY(image.save(right, "png"));
    } else {
        // The file is statted before it is garbled, so the garbage can be written at the same size
        // and the original access and modification times put back.
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(left).constData(), &st), 0);
        test::writeFile(left, QByteArray(qsizetype(st.st_size), 'x'));
        const timespec times[2] = {st.st_atim, st.st_mtim};
        QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(left).constData(), times, 0), 0);
    }
    setter.setWallpapers({left, right});
    QVERIFY(setter.waitForIdle());
    QVERIFY(setter.lastSucceeded());
    const QImage shot = m_x.grab(m_x.pixmapProperty("_XROOTPMAP_ID"));
    QFETCH(QColor, leftShows);
    QFETCH(QColor, rightShows);
    const QString wrong = mismatchAt(shot, {{{half / 2, screen.height() / 2}, leftShows},
                                            {{half + half / 2, screen.height() / 2}, rightShows}});
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestWallpaper::x11TurnsPictureAsExifSays()
{
    if (!needX())
        QSKIP("needs a 24-bit X server in DISPLAY");
    // Shown upright, the picture is 4.5 by 2.25 screens, and the screen shows
    // the middle half across: red above orange, a yellow strip at its left
    // edge, green outside it.
    const QSize screen = m_x.size();
    const int w = screen.width();
    const int h = screen.height();
    // On a w x h screen, the picture is scaled by 1/2.25 to the screen's height, which makes it 2w
    // wide, so picture columns 1.125w to 3.375w are shown. The yellow strip from 1.125w to 1.25w
    // becomes about 0.056w at the screen's left edge.
    QImage shown(QSize(w * 9 / 2, h * 9 / 4), QImage::Format_RGB32);
    shown.fill(green);
    // Fills picture columns left*w up to right*w of rows top to bottom; left and right are in
    // screen widths.
    auto fill = [&](double left, double right, int top, int bottom, const QColor &colour) {
        for (int y = top; y < bottom; ++y) {
            auto *line = reinterpret_cast<QRgb *>(shown.scanLine(y));
            std::fill(line + int(left * w), line + int(right * w), colour.rgb());
        }
    };
    fill(1.125, 3.375, 0, shown.height() / 2, red);
    fill(1.125, 3.375, shown.height() / 2, shown.height(), orange);
    // Drawn after red and orange, so it lies over their left end.
    fill(1.125, 1.25, 0, shown.height(), yellow);
    const QString path = m_dir.filePath(QStringLiteral("portrait-stored-sideways.jpg"));
    test::writeFile(path, jpegTurnedClockwise(shown));

    X11WallpaperSetter setter;
    setter.setWallpaper(path);
    QVERIFY(setter.waitForIdle());
    QVERIFY(setter.lastSucceeded());
    const QImage shot = m_x.grab(m_x.pixmapProperty("_XROOTPMAP_ID"));
    QVERIFY(!shot.isNull());
    // x = 0 falls in the yellow strip at both heights. The right edge and the centre fall in red
    // above the picture's middle row and in orange below it.
    const struct {
        QPoint at;
        QColor colour;
    } expected[] = {{{0, h / 4}, yellow},     {{0, h * 3 / 4}, yellow},
                    {{w - 1, 0}, red},        {{w / 2, h / 4}, red},
                    {{w - 1, h - 1}, orange}, {{w / 2, h * 3 / 4}, orange}};
    for (const auto &e : expected) {
        const QRgb actual = shot.pixel(e.at);
        QVERIFY2(near(actual, e.colour), qPrintable(QStringLiteral("at %1,%2: %3 instead of %4")
                                                        .arg(e.at.x())
                                                        .arg(e.at.y())
                                                        .arg(QColor(actual).name(),
                                                             e.colour.name())));
    }
}

void TestWallpaper::x11ReplacesAndFreesPrevious()
{
    if (!needX())
        QSKIP("needs a 24-bit X server in DISPLAY");
    QImage image(QSize(320, 200), QImage::Format_RGB32);
    image.fill(red);
    const QString first = save(image, QStringLiteral("first.png"));
    image.fill(blue);
    const QString second = save(image, QStringLiteral("second.png"));

    X11WallpaperSetter setter;
    setter.setWallpaper(first);
    QVERIFY(setter.waitForIdle());
    const xcb_pixmap_t before = m_x.pixmapProperty("_XROOTPMAP_ID");
    // The old pixmap must exist now, so that its later disappearance shows the setter freed it.
    QVERIFY(m_x.geometry(before).isValid());

    setter.setWallpaper(second);
    QVERIFY(setter.waitForIdle());
    const xcb_pixmap_t after = m_x.pixmapProperty("_XROOTPMAP_ID");
    QVERIFY(after != before);
    QCOMPARE(m_x.pixmapProperty("ESETROOT_PMAP_ID"), after);
    const QString wrong = mismatch(m_x.grab(after), blue);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    // A freed pixmap makes geometry() fail, which gives an invalid size.
    QVERIFY2(!m_x.geometry(before).isValid(), "the previous pixmap is still allocated");
}

void TestWallpaper::x11SendsThroughSharedMemoryWhenAsked()
{
    if (!needX())
        QSKIP("needs a 24-bit X server in DISPLAY");
    // The pictures go through the socket unless shared memory is asked for;
    // the other tests cover the socket.
    const QString path = save(bandedPicture(m_x.size(), 3.0, 1.0, 0.3), QStringLiteral("s.png"));
    QVERIFY(!path.isEmpty());
    // Set before the setter is made, and removed before any check that can fail, so a failure
    // cannot leave it set for the tests that follow.
    qputenv("VELLICOR_X11_SHM", "1");
    X11WallpaperSetter setter;
    setter.setWallpaper(path);
    const bool idle = setter.waitForIdle();
    qunsetenv("VELLICOR_X11_SHM");
    QVERIFY(idle);
    QVERIFY(setter.lastSucceeded());
    const QString wrong = mismatch(m_x.grab(m_x.pixmapProperty("_XROOTPMAP_ID")), red);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestWallpaper::x11SetsPreparedPictureUnlessFileChanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QColor>("expected"); // invalid: refused, the wallpaper stays

    // The first row swaps the bytes behind an unchanged size, time and file:
    // red on the screen shows that the picture decoded ahead was used.
    QTest::newRow("unchanged") << "garble" << red;
    QTest::newRow("another picture renamed over it") << "replace" << blue;
    QTest::newRow("rewritten in place") << "rewrite" << blue;
    QTest::newRow("deleted") << "delete" << QColor();
}

void TestWallpaper::x11SetsPreparedPictureUnlessFileChanged()
{
    if (!needX())
        QSKIP("needs a 24-bit X server in DISPLAY");
    QFETCH(QString, change);
    QFETCH(QColor, expected);
    QImage image(QSize(640, 400), QImage::Format_RGB32);
    image.fill(green);
    const QString before = save(image, QStringLiteral("before.png"));
    image.fill(red);
    const QString path = save(image, QStringLiteral("next.png"));
    QVERIFY(!before.isEmpty() && !path.isEmpty());

    X11WallpaperSetter setter;
    // Green becomes the wallpaper first, so the deleted row has a known pixmap that must remain.
    setter.setWallpaper(before);
    setter.prefetchWallpaper(path);
    QVERIFY(setter.waitForIdle());
    const xcb_pixmap_t shown = m_x.pixmapProperty("_XROOTPMAP_ID");

    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The blue 600x300 picture is what the replace and rewrite rows put at the path.
    image = QImage(QSize(600, 300), QImage::Format_RGB32);
    image.fill(blue);
    if (change == u"garble") {
        QByteArray garbage(qsizetype(st.st_size), 'x');
        test::writeFile(path, garbage);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        // The size is kept by writing st_size bytes, and the times are restored, so the prepared
        // red picture is expected to show.
        QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    } else if (change == u"replace") {
        const QString other = save(image, QStringLiteral("other.png"));
        QCOMPARE(std::rename(QFile::encodeName(other).constData(),
                             QFile::encodeName(path).constData()),
                 0);
    } else if (change == u"rewrite") {
        QVERIFY(image.save(path, "png"));
    } else {
        QVERIFY(QFile::remove(path));
    }

    setter.setWallpaper(path);
    QVERIFY(setter.waitForIdle());
    // Only the deleted file must be refused; every other row must succeed.
    QCOMPARE(setter.lastSucceeded(), expected.isValid());
    const xcb_pixmap_t now = m_x.pixmapProperty("_XROOTPMAP_ID");
    if (!expected.isValid()) {
        // On refusal, the root property still names the green pixmap, and the test ends here.
        QCOMPARE(now, shown);
        return;
    }
    const QString wrong = mismatch(m_x.grab(now), expected);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestWallpaper::x11KeepsWallpaperOnBadPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("content");

    // A real 8x8 JPEG. The header-only row keeps its first 20 bytes, and the bomb row edits its
    // frame header.
    QImage small(QSize(8, 8), QImage::Format_RGB32);
    small.fill(blue);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        small.save(&buffer, "jpeg");
    }
    // The frame header claims 60000 x 60000 pixels; the data is for 8 x 8.
    QByteArray bomb = jpeg;
    // The first baseline frame marker. After its 2-byte marker, 2-byte length and 1-byte precision
    // come the 2-byte height and the 2-byte width, so bytes frame + 5 to frame + 8 are replaced.
    const qsizetype frame = bomb.indexOf("\xff\xc0");
    QVERIFY(frame > 0);
    bomb.replace(frame + 5, 4, QByteArray("\xea\x60\xea\x60", 4));

    QTest::newRow("text with JPEG extension")
        << "text-with-jpeg-extension.jpg" << true << QByteArray("not a picture\n");
    QTest::newRow("empty file") << "empty.png" << true << QByteArray();
    QTest::newRow("header only") << "header-only.jpeg" << true << jpeg.left(20);
    QTest::newRow("huge dimensions, tiny file")
        << "huge-dimensions-tiny-file.jpg" << true << bomb;
    // Never written, so the setter meets a path that does not exist.
    QTest::newRow("missing file") << "missing.jpg" << false << QByteArray();
}

void TestWallpaper::x11KeepsWallpaperOnBadPicture()
{
    if (!needX())
        QSKIP("needs a 24-bit X server in DISPLAY");
    QFETCH(QString, name);
    QFETCH(bool, present);
    QFETCH(QByteArray, content);
    QImage image(QSize(320, 200), QImage::Format_RGB32);
    image.fill(green);
    const QString good = save(image, QStringLiteral("good.png"));
    const QString bad = m_dir.filePath(name);
    if (present)
        test::writeFile(bad, content);

    X11WallpaperSetter setter;
    // A good green wallpaper is set first. After the bad picture, the property must still name
    // that pixmap, and it must still show green.
    setter.setWallpaper(good);
    QVERIFY(setter.waitForIdle());
    const xcb_pixmap_t pixmap = m_x.pixmapProperty("_XROOTPMAP_ID");

    setter.setWallpaper(bad);
    QVERIFY(setter.waitForIdle());
    QVERIFY(!setter.lastSucceeded());
    QCOMPARE(m_x.pixmapProperty("_XROOTPMAP_ID"), pixmap);
    const QString wrong = mismatch(m_x.grab(pixmap), green);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

QTEST_GUILESS_MAIN(TestWallpaper)
#include "tst_wallpaper.moc"
