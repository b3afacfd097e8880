#include "x11wallpaper.h"

#include "pictures/coverimage.h"
#include "platform/xcbhandles.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSysInfo>
#include <QtEndian>

#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

// Plain XCB rather than Xlib: it is safe on a worker thread, and its errors
// come back per request instead of through a process-wide error handler.

namespace vellicor::platform {

namespace {

using xcb::Connection;
using xcb::Reply;

// How the server wants the root window's pixels in a ZPixmap image.
struct PixelFormat {
    uint8_t depth = 0;
    QImage::Format format = QImage::Format_Invalid; // RGB32 or RGB16
    bool redLow = false;    // red in the low bits, blue in the high ones
    bool swapBytes = false; // the server's byte order differs from ours
    bool operator==(const PixelFormat &) const = default;
};

const xcb_screen_t *screenOf(xcb_connection_t *c, int number)
{
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (; it.rem; --number, xcb_screen_next(&it)) {
        if (number == 0)
            return it.data;
    }
    return nullptr;
}

std::optional<PixelFormat> rootPixelFormat(xcb_connection_t *c, const xcb_screen_t *screen)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    const xcb_visualtype_t *visual = nullptr;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem && !visual;
         xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id == screen->root_visual) {
                visual = v.data;
                break;
            }
        }
    }
    int bitsPerPixel = 0;
    const xcb_format_t *formats = xcb_setup_pixmap_formats(setup);
    for (int i = 0; i < xcb_setup_pixmap_formats_length(setup); ++i) {
        if (formats[i].depth == screen->root_depth)
            bitsPerPixel = formats[i].bits_per_pixel;
    }
    if (!visual)
        return std::nullopt;

    PixelFormat f;
    f.depth = screen->root_depth;
    const bool serverLittle = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    f.swapBytes = serverLittle != (QSysInfo::ByteOrder == QSysInfo::LittleEndian);
    if (bitsPerPixel == 32 && visual->green_mask == 0xff00 &&
        ((visual->red_mask == 0xff0000 && visual->blue_mask == 0xff) ||
         (visual->red_mask == 0xff && visual->blue_mask == 0xff0000))) {
        f.format = QImage::Format_RGB32;
        f.redLow = visual->red_mask == 0xff;
        return f;
    }
    if (bitsPerPixel == 16 && visual->red_mask == 0xf800 && visual->green_mask == 0x07e0 &&
        visual->blue_mask == 0x001f) {
        f.format = QImage::Format_RGB16;
        return f;
    }
    return std::nullopt;
}

QImage toServerPixels(const QImage &picture, const PixelFormat &f)
{
    QImage image = picture.convertToFormat(f.format);
    // The server takes rows padded to 32 bits and nothing more. A view into
    // a larger decode (a JPEG is cut on its block edges) has longer rows:
    // those are packed.
    if (image.bytesPerLine() != (qsizetype(image.width()) * image.depth() + 31) / 32 * 4)
        image = image.copy();
    if (f.redLow)
        image = std::move(image).rgbSwapped();
    if (f.swapBytes) {
        for (int y = 0; y < image.height(); ++y) {
            uchar *line = image.scanLine(y);
            if (f.format == QImage::Format_RGB32)
                qbswap<4>(line, image.width(), line);
            else
                qbswap<2>(line, image.width(), line);
        }
    }
    return image;
}

// Sends the image in strips of about 256 KiB. The server draws a strip while
// the next one travels; one request of the whole image (8 MB at full HD) is
// about three times slower on Xvfb.
void putImage(xcb_connection_t *c, xcb_drawable_t target, xcb_gcontext_t gc,
              const QImage &image, uint8_t depth, QPoint at)
{
    const qsizetype maxBytes =
        std::min<qsizetype>(256 * 1024, qsizetype(xcb_get_maximum_request_length(c)) * 4 - 64);
    const int stride = int(image.bytesPerLine());
    const int rowsPerRequest = std::max(1, int(maxBytes / stride));
    for (int y = 0; y < image.height(); y += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, image.height() - y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, target, gc, uint16_t(image.width()),
                      uint16_t(rows), int16_t(at.x()), int16_t(at.y() + y), 0, depth,
                      uint32_t(rows * stride), image.constScanLine(y));
    }
}

// Shared memory the X server reads the pictures from, in place of sending
// them through the socket; kept for the next picture, so its pages are
// touched once in this program's life; it holds one picture's pixels. Marked
// for removal at once, so the system frees it when this program ends.
//
// Used only when VELLICOR_X11_SHM asks for it. With a connection of its own
// for every picture the server maps the segment afresh each time, and
// touching those pages costs it more than reading the socket: on Xvfb a full
// HD change took 40 to 60 ms through shared memory against 5 to 9 ms through
// the socket, and a fresh segment costs this program as much again.
class SharedPixels {
public:
    ~SharedPixels() { drop(); }

    // Memory of at least bytes, or null.
    uchar *reserve(std::size_t bytes)
    {
        if (bytes <= m_size)
            return m_data;
        drop();
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return nullptr;
        void *data = shmat(id, nullptr, 0);
        shmctl(id, IPC_RMID, nullptr);
        if (data == reinterpret_cast<void *>(-1))
            return nullptr;
        m_id = id;
        m_data = static_cast<uchar *>(data);
        m_size = bytes;
        return m_data;
    }
    int id() const { return m_id; }

    // Held from copying the pictures in until the server has read them.
    std::mutex mutex;

private:
    void drop()
    {
        if (m_data)
            shmdt(m_data);
        m_data = nullptr;
        m_size = 0;
        m_id = -1;
    }

    uchar *m_data = nullptr;
    std::size_t m_size = 0;
    int m_id = -1;
};

SharedPixels &sharedPixels()
{
    static SharedPixels pixels;
    return pixels;
}

// Whether the pictures go through shared memory: VELLICOR_X11_SHM asks for
// it and the server offers it.
bool sharedMemoryOffered(xcb_connection_t *c)
{
    if (qEnvironmentVariableIntValue("VELLICOR_X11_SHM") == 0)
        return false;
    const xcb_query_extension_reply_t *shm = xcb_get_extension_data(c, &xcb_shm_id);
    return shm && shm->present;
}

// The replies below take their errors along, so that none is left in the
// event queue for publish() to mistake for a failure of its own requests.
template <typename T>
Reply<T> takeReply(T *reply, xcb_generic_error_t *error)
{
    std::free(error);
    return Reply<T>(reply);
}

// RandR 1.5's active monitors: one per lit output, unless a monitor defined
// by the user (xrandr --setmonitor) takes the output or stands on its own.
QList<QRect> randrMonitors(xcb_connection_t *c, xcb_window_t root, QRect *primary = nullptr)
{
    xcb_generic_error_t *error = nullptr;
    const auto reply = takeReply(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), &error), error);
    QList<QRect> monitors;
    if (!reply)
        return monitors;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        monitors.append(QRect(it.data->x, it.data->y, it.data->width, it.data->height));
        if (primary && it.data->primary)
            *primary = monitors.last();
    }
    return monitors;
}

// The CRTCs that show something, for servers before RandR 1.5.
QList<QRect> randrCrtcs(xcb_connection_t *c, xcb_window_t root, bool current)
{
    xcb_generic_error_t *error = nullptr;
    QList<xcb_randr_crtc_t> crtcs;
    xcb_timestamp_t timestamp = XCB_CURRENT_TIME;
    if (current) {
        // Without the probe of the outputs that the older request makes.
        const auto reply = takeReply(
            xcb_randr_get_screen_resources_current_reply(
                c, xcb_randr_get_screen_resources_current(c, root), &error),
            error);
        if (reply) {
            const xcb_randr_crtc_t *list =
                xcb_randr_get_screen_resources_current_crtcs(reply.get());
            crtcs = QList<xcb_randr_crtc_t>(
                list, list + xcb_randr_get_screen_resources_current_crtcs_length(reply.get()));
            timestamp = reply->config_timestamp;
        }
    } else {
        const auto reply = takeReply(xcb_randr_get_screen_resources_reply(
                                         c, xcb_randr_get_screen_resources(c, root), &error),
                                     error);
        if (reply) {
            const xcb_randr_crtc_t *list = xcb_randr_get_screen_resources_crtcs(reply.get());
            crtcs = QList<xcb_randr_crtc_t>(
                list, list + xcb_randr_get_screen_resources_crtcs_length(reply.get()));
            timestamp = reply->config_timestamp;
        }
    }
    QList<xcb_randr_get_crtc_info_cookie_t> cookies;
    for (const xcb_randr_crtc_t crtc : crtcs)
        cookies.append(xcb_randr_get_crtc_info(c, crtc, timestamp));
    QList<QRect> monitors;
    for (const auto &cookie : cookies) {
        error = nullptr;
        const auto info = takeReply(xcb_randr_get_crtc_info_reply(c, cookie, &error), error);
        if (info && info->mode != XCB_NONE)
            monitors.append(QRect(info->x, info->y, info->width, info->height));
    }
    return monitors;
}

// Where the monitors are on the root window: as RandR tells, or the whole
// screen where it cannot tell. Larger ones come first, so that a monitor
// defined inside another one (a wide panel split in two) is drawn over it
// and shows a picture of its own.
QList<QRect> monitorsOf(xcb_connection_t *c, const xcb_screen_t *screen, QRect *primary = nullptr)
{
    QList<QRect> monitors;
    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (randr && randr->present) {
        xcb_generic_error_t *error = nullptr;
        const auto version = takeReply(
            xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), &error), error);
        const int v = version ? int(version->major_version * 100 + version->minor_version) : 0;
        if (v >= 105)
            monitors = randrMonitors(c, screen->root, primary);
        if (monitors.isEmpty() && v >= 102)
            monitors = randrCrtcs(c, screen->root, v >= 103);
    }
    monitors.removeIf([](const QRect &m) { return m.isEmpty(); });
    if (monitors.isEmpty())
        monitors.append(QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels));
    std::stable_sort(monitors.begin(), monitors.end(), [](const QRect &a, const QRect &b) {
        return qint64(a.width()) * a.height() > qint64(b.width()) * b.height();
    });
    return monitors;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_pixmap_t pixmapProperty(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_ATOM_PIXMAP, 0, 1), nullptr));
    if (!reply || reply->type != XCB_ATOM_PIXMAP || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) != 4)
        return XCB_NONE;
    return *static_cast<const xcb_pixmap_t *>(xcb_get_property_value(reply.get()));
}

bool exists(xcb_connection_t *c, xcb_drawable_t drawable)
{
    xcb_generic_error_t *error = nullptr;
    const Reply<xcb_get_geometry_reply_t> reply(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, drawable), &error));
    std::free(error);
    return bool(reply);
}

// One monitor's share of the root window: where, and the picture drawn there
// in the server's pixels.
struct Placed {
    QPoint at;
    QImage pixels;
};

// Copies the pictures into shared memory the server has attached and draws
// them from there. False, with nothing drawn, when the server cannot attach
// it (a server on another machine); the socket serves then.
bool putShared(xcb_connection_t *c, xcb_drawable_t target, xcb_gcontext_t gc,
               const QList<Placed> &pictures, uint8_t depth)
{
    // Monitors of one size share an image, and it is copied once.
    QList<qint64> keys;
    QList<std::size_t> offsets;
    std::size_t total = 0;
    for (const Placed &p : pictures) {
        if (keys.contains(p.pixels.cacheKey()))
            continue;
        keys.append(p.pixels.cacheKey());
        offsets.append(total);
        total += std::size_t(p.pixels.sizeInBytes());
    }
    SharedPixels &shared = sharedPixels();
    uchar *memory = shared.reserve(total);
    if (!memory)
        return false;
    const xcb_shm_seg_t segment = xcb_generate_id(c);
    xcb_generic_error_t *error =
        xcb_request_check(c, xcb_shm_attach_checked(c, segment, uint32_t(shared.id()), 1));
    if (error) {
        std::free(error);
        return false;
    }
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const auto p = std::find_if(pictures.cbegin(), pictures.cend(), [&](const Placed &q) {
            return q.pixels.cacheKey() == keys[i];
        });
        std::memcpy(memory + offsets[i], p->pixels.constBits(), size_t(p->pixels.sizeInBytes()));
    }
    for (const Placed &p : pictures) {
        const std::size_t offset = offsets[keys.indexOf(p.pixels.cacheKey())];
        xcb_shm_put_image(c, target, gc, uint16_t(p.pixels.width()), uint16_t(p.pixels.height()),
                          0, 0, uint16_t(p.pixels.width()), uint16_t(p.pixels.height()),
                          int16_t(p.at.x()), int16_t(p.at.y()), depth,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment, uint32_t(offset));
    }
    // Carried out after the drawing, as requests are; the caller's round trip
    // then tells that the server is done with the memory. Detached before
    // the connection closes: its other resources are kept after it.
    xcb_shm_detach(c, segment);
    return true;
}

// Draws the pictures into a new pixmap of the screen's size, black where no
// monitor is, and makes it the root window's background. The reason when the
// server did not take it, else empty.
QString publish(xcb_connection_t *c, const xcb_screen_t *screen, const QList<Placed> &pictures,
                uint8_t depth)
{
    const QString refused =
        QStringLiteral("The wallpaper could not be set: the X server refused the picture.");
    const xcb_window_t root = screen->root;
    const xcb_atom_t rootPixmapId = atom(c, "_XROOTPMAP_ID");
    const xcb_atom_t esetrootPixmapId = atom(c, "ESETROOT_PMAP_ID");
    if (rootPixmapId == XCB_ATOM_NONE || esetrootPixmapId == XCB_ATOM_NONE)
        return refused;

    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_generic_error_t *error = xcb_request_check(
        c, xcb_create_pixmap_checked(c, depth, pixmap, root, screen->width_in_pixels,
                                     screen->height_in_pixels));
    if (error) {
        qCWarning(lcWallpaper) << "the X server refused a pixmap, error" << error->error_code;
        std::free(error);
        return refused;
    }
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND, &screen->black_pixel);
    const xcb_rectangle_t whole{0, 0, screen->width_in_pixels, screen->height_in_pixels};
    xcb_poly_fill_rectangle(c, pixmap, gc, 1, &whole);
    // Held until the round trip below: then the server has read the memory.
    std::unique_lock sharedInUse(sharedPixels().mutex, std::defer_lock);
    bool sent = false;
    if (sharedMemoryOffered(c)) {
        sharedInUse.lock();
        sent = putShared(c, pixmap, gc, pictures, depth);
        if (!sent)
            sharedInUse.unlock();
    }
    if (!sent) {
        for (const Placed &p : pictures)
            putImage(c, pixmap, gc, p.pixels, depth, p.at);
    }
    xcb_free_gc(c, gc);

    const xcb_pixmap_t previous = pixmapProperty(c, root, rootPixmapId);
    const xcb_pixmap_t previousEsetroot = pixmapProperty(c, root, esetrootPixmapId);

    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, rootPixmapId, XCB_ATOM_PIXMAP, 32, 1,
                        &pixmap);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, esetrootPixmapId, XCB_ATOM_PIXMAP, 32,
                        1, &pixmap);
    xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_clear_area(c, 0, root, 0, 0, 0, 0);

    // Both properties naming the same pixmap means a setter of this
    // convention left it behind with its connection retained: killing that
    // client frees the pixmap. Anything else may belong to a running program.
    // The kill comes after the switch so that the properties never name a
    // freed pixmap.
    if (previous != XCB_NONE && previous == previousEsetroot && previous != pixmap &&
        exists(c, previous))
        xcb_kill_client(c, previous);

    xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
    // A round trip that reads the property back: every request above has
    // been carried out when it returns.
    const xcb_pixmap_t published = pixmapProperty(c, root, rootPixmapId);

    bool ok = true;
    while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
        if (event->response_type == 0) {
            const auto *e = reinterpret_cast<const xcb_generic_error_t *>(event);
            qCWarning(lcWallpaper) << "X error" << e->error_code << "in request"
                                   << e->major_code;
            ok = false;
        }
        std::free(event);
    }
    if (!ok || xcb_connection_has_error(c))
        return refused;
    if (published != pixmap) {
        return QStringLiteral("The wallpaper could not be set: another program replaced the "
                              "root window's picture at the same moment.");
    }
    return {};
}

// A picture's file as it was when decoded: a rename, a deletion or a
// replacement since then shows in one of these.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};

    static std::optional<FileStamp> of(const QString &path)
    {
        struct stat st{};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return std::nullopt;
        return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    }
    bool operator==(const FileStamp &o) const
    {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

// The monitors as a picture per monitor takes them: left to right, then top
// to bottom.
QList<QRect> inReadingOrder(QList<QRect> monitors)
{
    std::stable_sort(monitors.begin(), monitors.end(), [](const QRect &a, const QRect &b) {
        return a.x() != b.x() ? a.x() < b.x() : a.y() < b.y();
    });
    return monitors;
}

// The display as this setter draws on it.
struct Display {
    Connection connection;
    const xcb_screen_t *screen = nullptr;
    PixelFormat format;
    QList<QRect> monitors; // larger ones first, the order they are drawn in
    QRect primary;         // the primary monitor, where RandR names one
};

std::variant<Display, WallpaperOutcome> openDisplay()
{
    // A connection of its own for every picture: its resources are the ones
    // kept after it closes, and freed as a whole by the next setter.
    int screenNumber = 0;
    Display d;
    d.connection.reset(xcb_connect(nullptr, &screenNumber));
    xcb_connection_t *c = d.connection.get();
    if (xcb_connection_has_error(c)) {
        return WallpaperOutcome::failed(
            QStringLiteral("The wallpaper could not be set: the X display \"%1\" cannot be "
                           "reached.")
                .arg(qEnvironmentVariable("DISPLAY")));
    }
    d.screen = screenOf(c, screenNumber);
    const std::optional<PixelFormat> format =
        d.screen ? rootPixelFormat(c, d.screen) : std::nullopt;
    if (!format) {
        return WallpaperOutcome::failed(QStringLiteral(
            "The wallpaper could not be set: the X display uses a colour depth Vellicor "
            "cannot draw in (it draws in 16 and 24 bits)."));
    }
    d.format = *format;
    d.monitors = monitorsOf(c, d.screen, &d.primary);
    return d;
}

// The picture scaled to cover each monitor, in the server's pixels; empty,
// and the reason in *why, when it cannot be decoded. Pictures to be held
// until a later change own their pixels: a view into a larger decode would
// hold all of it.
QList<Placed> render(const QString &path, const QList<QRect> &monitors,
                     const PixelFormat &format, QString *why, bool held = false)
{
    // Each monitor gets the picture scaled to cover it; monitors of one size
    // share a copy.
    QList<QSize> sizes;
    for (const QRect &m : monitors) {
        if (!sizes.contains(m.size()))
            sizes.append(m.size());
    }
    QList<QImage> covering = readCoveringEach(path, sizes, why);
    if (covering.isEmpty())
        return {};
    for (QImage &image : covering) {
        image = toServerPixels(image, format);
        if (held)
            image.detach(); // copies a view's pixels out of what it views
    }
    QList<Placed> pictures;
    for (const QRect &m : monitors)
        pictures.append({m.topLeft(), covering.at(sizes.indexOf(m.size()))});
    return pictures;
}

// Each monitor's picture of paths (taken left to right, then top to bottom,
// again from the first when there are fewer) scaled to cover it, in drawing
// order (larger monitors first). A picture that cannot be decoded is added
// to refused, and its monitors are left out. Pictures to be held until a
// later change own their pixels.
QList<Placed> renderEach(const QStringList &paths, const Display &d,
                         QList<std::pair<QString, QString>> *refused, bool held = false)
{
    // The picture of each monitor in drawing order (larger ones first), from
    // its place left to right, then top to bottom.
    QList<int> byPlace(d.monitors.size());
    for (qsizetype k = 0; k < byPlace.size(); ++k)
        byPlace[k] = int(k);
    std::stable_sort(byPlace.begin(), byPlace.end(), [&](int a, int b) {
        const QRect &ra = d.monitors.at(a), &rb = d.monitors.at(b);
        return ra.x() != rb.x() ? ra.x() < rb.x() : ra.y() < rb.y();
    });
    QStringList pathOf(d.monitors.size());
    for (qsizetype place = 0; place < byPlace.size(); ++place)
        pathOf[byPlace[place]] = paths.at(place % paths.size());

    // Each picture is decoded once, scaled to cover each of its monitors.
    struct Decoded {
        QList<QSize> sizes;
        QList<QImage> covering; // empty when refused
    };
    QHash<QString, Decoded> decoded;
    for (const QString &path : std::as_const(pathOf)) {
        if (decoded.contains(path))
            continue;
        Decoded &one = decoded[path];
        for (qsizetype k = 0; k < d.monitors.size(); ++k) {
            if (pathOf[k] == path && !one.sizes.contains(d.monitors[k].size()))
                one.sizes.append(d.monitors[k].size());
        }
        QString why;
        one.covering = readCoveringEach(path, one.sizes, &why);
        if (one.covering.isEmpty())
            refused->append({path, why});
        for (QImage &image : one.covering) {
            image = toServerPixels(image, d.format);
            if (held)
                image.detach(); // copies a view's pixels out of what it views
        }
    }
    // In drawing order; a monitor whose picture was refused stays black.
    QList<Placed> pictures;
    for (qsizetype k = 0; k < d.monitors.size(); ++k) {
        const Decoded &one = decoded[pathOf[k]];
        if (!one.covering.isEmpty()) {
            pictures.append({d.monitors[k].topLeft(),
                             one.covering.at(one.sizes.indexOf(d.monitors[k].size()))});
        }
    }
    return pictures;
}

} // namespace

// The picture decoded ahead of its change, for the monitors and pixel
// format it was made for.
struct X11PreparedPicture {
    std::mutex mutex;
    QString path;
    std::optional<FileStamp> stamp;
    QList<QRect> monitors;
    PixelFormat format;
    QList<Placed> pictures;

    // Or a picture per monitor, decoded ahead for the same monitors and
    // pixel format; path is empty then.
    QStringList eachPaths;
    QList<std::optional<FileStamp>> eachStamps;

    bool fits(const QString &p, const Display &d) const
    {
        return !pictures.isEmpty() && eachPaths.isEmpty() && p == path &&
               d.monitors == monitors && d.format == format && stamp && FileStamp::of(p) == stamp;
    }
    bool fitsEach(const QStringList &paths, const Display &d) const
    {
        if (pictures.isEmpty() || paths != eachPaths || d.monitors != monitors ||
            !(d.format == format))
            return false;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            if (!eachStamps[i] || FileStamp::of(paths[i]) != eachStamps[i])
                return false;
        }
        return true;
    }
};

X11WallpaperSetter::X11WallpaperSetter()
    : X11WallpaperSetter(std::make_shared<X11PreparedPicture>())
{
}

X11WallpaperSetter::X11WallpaperSetter(std::shared_ptr<X11PreparedPicture> prepared)
    : ThreadedWallpaperSetter(
          // Both hold the prepared picture: the worker's thread may still run
          // after this object's own members are gone.
          [prepared](const QString &path) { return apply(path, *prepared); },
          [prepared](const QString &path) { prepare(path, *prepared); },
          [prepared](const QStringList &paths) { return applyEach(paths, *prepared); },
          [prepared](const QStringList &paths) { prepareEach(paths, *prepared); })
{
}

QString X11WallpaperSetter::name() const { return QStringLiteral("x11"); }

WallpaperSetter::Monitors X11WallpaperSetter::monitors() const
{
    Monitors m;
    auto opened = openDisplay();
    if (auto *outcome = std::get_if<WallpaperOutcome>(&opened)) {
        m.why = outcome->why;
        return m;
    }
    const Display &d = std::get<Display>(opened);
    const QList<QRect> ordered = inReadingOrder(d.monitors);
    m.perMonitor = true;
    m.count = int(ordered.size());
    m.primary = d.primary.isEmpty() ? 0 : std::max(0, int(ordered.indexOf(d.primary)));
    return m;
}

EachOutcome X11WallpaperSetter::applyEach(const QStringList &paths, X11PreparedPicture &prepared)
{
    EachOutcome each;
    auto opened = openDisplay();
    if (auto *outcome = std::get_if<WallpaperOutcome>(&opened)) {
        each.outcome = *outcome;
        return each;
    }
    Display &d = std::get<Display>(opened);
    QList<Placed> pictures;
    {
        std::lock_guard lock(prepared.mutex);
        if (prepared.fitsEach(paths, d))
            pictures = std::move(prepared.pictures);
        // What was decoded ahead is of no use after this change.
        prepared.pictures.clear();
        prepared.eachPaths.clear();
    }
    if (pictures.isEmpty())
        pictures = renderEach(paths, d, &each.refused);
    if (pictures.isEmpty()) {
        each.outcome = WallpaperOutcome::refused(each.refused.value(0).second);
        return each;
    }
    const QString why = publish(d.connection.get(), d.screen, pictures, d.format.depth);
    each.outcome = why.isEmpty() ? WallpaperOutcome::set() : WallpaperOutcome::failed(why);
    return each;
}

void X11WallpaperSetter::prepare(const QString &path, X11PreparedPicture &prepared)
{
    auto opened = openDisplay();
    auto *d = std::get_if<Display>(&opened);
    if (!d)
        return;
    {
        std::lock_guard lock(prepared.mutex);
        if (prepared.fits(path, *d))
            return;
        // One picture at a time is held, never two.
        prepared.pictures.clear();
    }
    // Taken before the decode: a change during it shows as a different stamp.
    const std::optional<FileStamp> stamp = FileStamp::of(path);
    QString why;
    QList<Placed> pictures = render(path, d->monitors, d->format, &why, true);
    if (pictures.isEmpty())
        return; // told when the picture is set
    std::lock_guard lock(prepared.mutex);
    prepared.eachPaths.clear();
    prepared.path = path;
    prepared.stamp = stamp;
    prepared.monitors = d->monitors;
    prepared.format = d->format;
    prepared.pictures = std::move(pictures);
}

WallpaperOutcome X11WallpaperSetter::apply(const QString &path, X11PreparedPicture &prepared)
{
    auto opened = openDisplay();
    if (auto *outcome = std::get_if<WallpaperOutcome>(&opened))
        return *outcome;
    Display &d = std::get<Display>(opened);
    QList<Placed> pictures;
    {
        std::lock_guard lock(prepared.mutex);
        if (prepared.fits(path, d))
            pictures = std::move(prepared.pictures);
        prepared.pictures.clear();
    }
    QString why;
    if (pictures.isEmpty()) {
        pictures = render(path, d.monitors, d.format, &why);
        if (pictures.isEmpty())
            return WallpaperOutcome::refused(why);
    }
    why = publish(d.connection.get(), d.screen, pictures, d.format.depth);
    if (!why.isEmpty())
        return WallpaperOutcome::failed(why);
    return WallpaperOutcome::set();
}

void X11WallpaperSetter::prepareEach(const QStringList &paths, X11PreparedPicture &prepared)
{
    auto opened = openDisplay();
    auto *d = std::get_if<Display>(&opened);
    if (!d)
        return;
    {
        std::lock_guard lock(prepared.mutex);
        if (prepared.fitsEach(paths, *d))
            return;
        // One set of pictures at a time is held, never two.
        prepared.pictures.clear();
    }
    // Taken before the decode: a change during it shows as a different stamp.
    QList<std::optional<FileStamp>> stamps;
    for (const QString &path : paths)
        stamps.append(FileStamp::of(path));
    QList<std::pair<QString, QString>> refused;
    QList<Placed> pictures = renderEach(paths, *d, &refused, true);
    // A picture that cannot be decoded is told when the change comes.
    if (pictures.isEmpty() || !refused.isEmpty())
        return;
    std::lock_guard lock(prepared.mutex);
    prepared.path.clear();
    prepared.stamp.reset();
    prepared.eachPaths = paths;
    prepared.eachStamps = stamps;
    prepared.monitors = d->monitors;
    prepared.format = d->format;
    prepared.pictures = std::move(pictures);
}

} // namespace vellicor::platform

