#include "x11publish.h"

#include "platform/xcbhandles.h"
#include "wallpaperworker.h"

#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace vellicor::platform::x11 {

namespace {

using xcb::Reply;

// Sends the image in strips of about 256 KiB. The server draws a strip while
// the next one travels; one request of the whole image (8 MB at full HD) is
// about three times slower on Xvfb.
void putImage(xcb_connection_t *c, xcb_drawable_t target, xcb_gcontext_t gc, const QImage &image,
              uint8_t depth, QPoint at)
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
        xcb_shm_put_image(c, target, gc, uint16_t(p.pixels.width()), uint16_t(p.pixels.height()), 0,
                          0, uint16_t(p.pixels.width()), uint16_t(p.pixels.height()),
                          int16_t(p.at.x()), int16_t(p.at.y()), depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                          segment, uint32_t(offset));
    }
    // Carried out after the drawing, as requests are; the caller's round trip
    // then tells that the server is done with the memory. Detached before
    // the connection closes: its other resources are kept after it.
    xcb_shm_detach(c, segment);
    return true;
}

} // namespace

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
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, esetrootPixmapId, XCB_ATOM_PIXMAP, 32, 1,
                        &pixmap);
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
            qCWarning(lcWallpaper) << "X error" << e->error_code << "in request" << e->major_code;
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
} // namespace vellicor::platform::x11
