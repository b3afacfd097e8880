#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QRgb>
#include <QSize>
#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace vellicor::test {

// A connection of the test's own to the X server in DISPLAY, for looking at
// what another program left there: the root window's wallpaper pixmap, the
// windows of a process, their titles and where they were reparented to.
class XObserver {
public:
    XObserver()
    {
        int screenNumber = 0;
        m_c = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(m_c))
            return;
        m_screenNumber = screenNumber;
        auto it = xcb_setup_roots_iterator(xcb_get_setup(m_c));
        for (; it.rem && screenNumber > 0; --screenNumber)
            xcb_screen_next(&it);
        m_screen = it.rem ? it.data : nullptr;
    }
    ~XObserver() { xcb_disconnect(m_c); }
    XObserver(const XObserver &) = delete;
    XObserver &operator=(const XObserver &) = delete;

    // Pixels can be read as 0xRRGGBB only on a 24-bit little-endian server.
    bool usable() const
    {
        return m_screen && m_screen->root_depth == 24 &&
               xcb_get_setup(m_c)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    }
    xcb_window_t root() const { return m_screen->root; }
    int screenNumber() const { return m_screenNumber; }

    xcb_atom_t atom(const char *name)
    {
        const QByteArray key(name);
        if (const auto it = m_atoms.constFind(key); it != m_atoms.constEnd())
            return *it;
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, uint16_t(key.size()), name), nullptr));
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        m_atoms.insert(key, a);
        return a;
    }

    // The pixmap published in _XROOTPMAP_ID, or XCB_NONE.
    xcb_pixmap_t rootPixmap()
    {
        const QByteArray value = property(root(), atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP);
        xcb_pixmap_t pixmap = XCB_NONE;
        if (value.size() == 4)
            std::memcpy(&pixmap, value.constData(), 4);
        return pixmap;
    }

    // One pixel of a drawable, or nothing when it cannot be read (a pixmap
    // freed in the meantime).
    std::optional<QRgb> pixel(xcb_drawable_t drawable, QPoint at)
    {
        xcb_generic_error_t *error = nullptr;
        Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
            m_c,
            xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(at.x()),
                          int16_t(at.y()), 1, 1, ~0u),
            &error));
        std::free(error);
        if (!reply || xcb_get_image_data_length(reply.get()) < 4)
            return std::nullopt;
        quint32 value = 0;
        std::memcpy(&value, xcb_get_image_data(reply.get()), 4);
        return QRgb(value | 0xff000000u);
    }

    // The middle of the screen as the root pixmap shows it.
    std::optional<QRgb> wallpaperPixel(xcb_pixmap_t pixmap)
    {
        return pixel(pixmap, {m_screen->width_in_pixels / 2, m_screen->height_in_pixels / 2});
    }

    QList<xcb_window_t> children(xcb_window_t window)
    {
        Reply<xcb_query_tree_reply_t> reply(
            xcb_query_tree_reply(m_c, xcb_query_tree(m_c, window), nullptr));
        if (!reply)
            return {};
        const xcb_window_t *first = xcb_query_tree_children(reply.get());
        return QList<xcb_window_t>(first, first + xcb_query_tree_children_length(reply.get()));
    }

    // The _NET_WM_PID of a window, 0 when it has none.
    qint64 pid(xcb_window_t window)
    {
        const QByteArray value = property(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
        quint32 pid = 0;
        if (value.size() == 4)
            std::memcpy(&pid, value.constData(), 4);
        return pid;
    }

    QString title(xcb_window_t window)
    {
        const QByteArray net = property(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
        if (!net.isEmpty())
            return QString::fromUtf8(net);
        return QString::fromLatin1(property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
    }

    bool isViewable(xcb_window_t window)
    {
        Reply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
            m_c, xcb_get_window_attributes(m_c, window), nullptr));
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // The windows of a process that are children of the root window: with
    // no window manager running, these are its top-level windows.
    QList<xcb_window_t> topLevelsOf(qint64 processId)
    {
        QList<xcb_window_t> found;
        for (xcb_window_t w : children(root())) {
            if (pid(w) == processId)
                found.append(w);
        }
        return found;
    }

    // Whether a window of `guest` sits somewhere inside a top-level window of
    // `host`: how an icon embedded in a tray looks from outside.
    bool embeds(qint64 host, qint64 guest)
    {
        QList<xcb_window_t> pending = windowsOf(host);
        while (!pending.isEmpty()) {
            const xcb_window_t w = pending.takeLast();
            for (xcb_window_t child : children(w)) {
                if (pid(child) == guest)
                    return true;
                pending.append(child);
            }
        }
        return false;
    }

    // Every window of a process, wherever a window manager has put it.
    QList<xcb_window_t> windowsOf(qint64 processId)
    {
        QList<xcb_window_t> found;
        QList<xcb_window_t> pending{root()};
        while (!pending.isEmpty()) {
            const xcb_window_t w = pending.takeLast();
            for (xcb_window_t child : children(w)) {
                if (pid(child) == processId)
                    found.append(child);
                pending.append(child);
            }
        }
        return found;
    }

    QSize size(xcb_window_t window)
    {
        Reply<xcb_get_geometry_reply_t> reply(
            xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, window), nullptr));
        return reply ? QSize(reply->width, reply->height) : QSize();
    }

    // Asks the window manager to maximise a window or to restore it, as its
    // title bar's button does.
    void requestMaximised(xcb_window_t window, bool maximised)
    {
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("_NET_WM_STATE");
        event.data.data32[0] = maximised ? 1 : 0; // add, remove
        event.data.data32[1] = atom("_NET_WM_STATE_MAXIMIZED_VERT");
        event.data.data32[2] = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
        event.data.data32[3] = 1; // from an application
        xcb_send_event(m_c, 0, root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
        xcb_flush(m_c);
    }

    // The number of workspaces a window manager publishes; 0 without one.
    int workspaceCount()
    {
        const QByteArray value = property(root(), atom("_NET_NUMBER_OF_DESKTOPS"), XCB_ATOM_CARDINAL);
        quint32 count = 0;
        if (value.size() == 4)
            std::memcpy(&count, value.constData(), 4);
        return int(count);
    }

    xcb_window_t selectionOwner(const QByteArray &name)
    {
        Reply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
            m_c, xcb_get_selection_owner(m_c, atom(name.constData())), nullptr));
        return reply ? reply->owner : xcb_window_t(XCB_NONE);
    }

private:
    struct FreeDeleter {
        void operator()(void *p) const { std::free(p); }
    };
    template <typename T>
    using Reply = std::unique_ptr<T, FreeDeleter>;

    QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
    {
        xcb_generic_error_t *error = nullptr; // a window that is gone by now
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, window, name, type, 0, 4096), &error));
        std::free(error);
        if (!reply || reply->type != type)
            return {};
        return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }

    xcb_connection_t *m_c = nullptr;
    const xcb_screen_t *m_screen = nullptr;
    int m_screenNumber = 0;
    QHash<QByteArray, xcb_atom_t> m_atoms;
};

} // namespace vellicor::test
