#include "xfdesktopscreen.h"

#include <QFile>

#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <cstring>

namespace vellicor::platform {

namespace {

using xcb::Reply;

xcb_atom_t atom(xcb_connection_t *c, const QByteArray &name, bool onlyIfExists = false)
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, onlyIfExists, uint16_t(name.size()), name.constData()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A property of the root window that holds one 32-bit id; 0 when it is not there.
uint32_t rootId(xcb_connection_t *c, xcb_window_t root, xcb_atom_t property)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, false, root, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    uint32_t id = 0;
    std::memcpy(&id, xcb_get_property_value(reply.get()), sizeof id);
    return id;
}

// A text property of the root window; nothing when it is not there.
std::optional<QByteArray> rootText(xcb_connection_t *c, xcb_window_t root, xcb_atom_t property)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, false, root, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 8)
        return std::nullopt;
    QByteArray text(static_cast<const char *>(xcb_get_property_value(reply.get())),
                    xcb_get_property_value_length(reply.get()));
    // xfdesktop counts the ending zero in.
    while (text.endsWith('\0'))
        text.chop(1);
    return text;
}

bool windowExists(xcb_connection_t *c, xcb_window_t window)
{
    const Reply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
        c, xcb_get_window_attributes(c, window), nullptr));
    return bool(reply);
}

// Lets go of the server whatever way the reading ends.
class ServerGrab {
public:
    explicit ServerGrab(xcb_connection_t *c) : m_c(c) { xcb_grab_server(m_c); }
    ~ServerGrab()
    {
        xcb_ungrab_server(m_c);
        xcb_flush(m_c);
    }
    ServerGrab(const ServerGrab &) = delete;
    ServerGrab &operator=(const ServerGrab &) = delete;

private:
    xcb_connection_t *m_c;
};

} // namespace

XfdesktopScreen::XfdesktopScreen()
{
    int screenNumber = 0;
    xcb::Connection connection(xcb_connect(nullptr, &screenNumber));
    if (!connection || xcb_connection_has_error(connection.get()))
        return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        return;
    m_root = it.data->root;
    m_desktopWindow = atom(connection.get(), "XFCE_DESKTOP_WINDOW");
    m_rootPixmap = atom(connection.get(), "_XROOTPMAP_ID");
    m_currentDesktop = atom(connection.get(), "_NET_CURRENT_DESKTOP");
    m_connection = std::move(connection);
}

std::optional<XfdesktopScreen::Drawn> XfdesktopScreen::drawn(int monitors)
{
    if (!m_connection)
        return std::nullopt;
    xcb_connection_t *c = m_connection.get();
    QList<xcb_atom_t> files;
    for (int i = 0; i < monitors; ++i)
        files.append(atom(c, "XFDESKTOP_IMAGE_FILE_" + QByteArray::number(i)));

    const ServerGrab grab(c);
    const xcb_window_t window = rootId(c, m_root, m_desktopWindow);
    if (window == 0 || !windowExists(c, window))
        return std::nullopt;
    // Every client's ids share a base of its own: a backdrop from the
    // program that made the desktop window is one it drew.
    const uint32_t mask = xcb_get_setup(c)->resource_id_mask;
    const uint32_t pixmap = rootId(c, m_root, m_rootPixmap);
    const bool drewAny = pixmap != 0 && (pixmap & ~mask) == (window & ~mask);
    QStringList shown;
    for (const xcb_atom_t file : std::as_const(files)) {
        if (!drewAny) {
            xcb_delete_property(c, m_root, file);
            shown.append(QString());
            continue;
        }
        shown.append(QFile::decodeName(rootText(c, m_root, file).value_or(QByteArray())));
    }
    return Drawn{window, shown, int(rootId(c, m_root, m_currentDesktop))};
}

} // namespace vellicor::platform
