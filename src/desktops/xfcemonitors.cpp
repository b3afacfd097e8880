/*
 * Reads the monitors and workspace count of the X display named by DISPLAY, in the form xfdesktop
 * uses in its settings. xfceLayout connects and walks to the default screen. readGtkMonitors lists
 * RandR 1.5 monitors, or the outputs of older servers, and outputInfo gives each its connector
 * name and connection state. workspaceCount reads the window manager's desktop count. When nothing
 * can be read, the layout falls back to the single numbered monitor "0".
 */
#include "xfcemonitors.h"

#include "platform/xcbhandles.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace vellicor::platform {

namespace {

using xcb::Connection;
using xcb::Reply;

// xfwm4 offers 32 workspaces at most; a larger count is a broken property.
constexpr int MaxWorkspaces = 32;

struct Output {
    QString name;
    bool connected = false;
    bool showing = false; // connected, with a CRTC that puts a picture on it
};

std::optional<Output> outputInfo(xcb_connection_t *c, xcb_randr_output_t output,
                                 xcb_timestamp_t timestamp)
{
    // Passing an error pointer makes xcb hand the error back here rather than queue it as an
    // event; it is freed unread.
    xcb_generic_error_t *error = nullptr; // an output that does not exist
    const Reply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
        c, xcb_randr_get_output_info(c, output, timestamp), &error));
    std::free(error);
    if (!info)
        return std::nullopt;
    QString name = QString::fromUtf8(
        reinterpret_cast<const char *>(xcb_randr_get_output_info_name(info.get())),
        xcb_randr_get_output_info_name_length(info.get()));
    // A name like "DP 1" becomes "DP1", as GTK names it.
    name.remove(u' ').remove(u'\t');
    const bool connected = info->connection == XCB_RANDR_CONNECTION_CONNECTED;
    // showing needs both a connection and a CRTC; an output that is connected but switched off is
    // not showing.
    return Output{name, connected, connected && info->crtc != XCB_NONE};
}

struct Placed {
    xcb_randr_output_t output;
    QRect place;
    bool primary;
};

// The names GTK 3 gives the monitors, into layout; none when it numbers them
// instead: without RandR 1.3, or with a driver that predates RandR 1.2 (its
// one output is called "default").
void readGtkMonitors(xcb_connection_t *c, xcb_window_t root, XfceLayout &layout)
{
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(c, &xcb_randr_id);
    // Without RandR the layout is left as it was, so xfceLayout falls back to "0".
    if (!extension || !extension->present)
        return;
    const Reply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    // For example, server version 1.2 returns here and 1.4 goes on. Only major version 1 is
    // checked for a minor below 3.
    if (!version || (version->major_version == 1 && version->minor_version < 3))
        return;
    const Reply<xcb_randr_get_screen_resources_current_reply_t> resources(
        xcb_randr_get_screen_resources_current_reply(
            c, xcb_randr_get_screen_resources_current(c, root), nullptr));
    if (!resources)
        return;
    // Each output is asked about at this configuration timestamp, so every answer describes the
    // same configuration.
    const xcb_timestamp_t timestamp = resources->config_timestamp;

    // RandR 1.5: a monitor by its first output; a monitor without one, or
    // whose output is not connected, is left out, and monitors that share
    // an output are one. Before: the connected outputs that show a picture.
    QList<Placed> outputs;
    // monitors15: 1.4 gives false and 1.5 gives true; any later major version counts as true.
    const bool monitors15 = version->major_version > 1 || version->minor_version >= 5;
    if (monitors15) {
        const Reply<xcb_randr_get_monitors_reply_t> monitors(
            xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr));
        if (!monitors)
            return;
        for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
             xcb_randr_monitor_info_next(&it)) {
            // A monitor with no outputs is skipped, and only its first output names it.
            if (xcb_randr_monitor_info_outputs_length(it.data) > 0)
                outputs.append({xcb_randr_monitor_info_outputs(it.data)[0],
                                QRect(it.data->x, it.data->y, it.data->width, it.data->height),
                                bool(it.data->primary)});
        }
    } else {
        const xcb_randr_output_t *first =
            xcb_randr_get_screen_resources_current_outputs(resources.get());
        const int length = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
        for (int i = 0; i < length; ++i)
            outputs.append({first[i], QRect(), false});
    }

    XfceLayout found;
    for (const Placed &output : std::as_const(outputs)) {
        const std::optional<Output> info = outputInfo(c, output.output, timestamp);
        if (!info)
            continue;
        // A driver older than RandR 1.2 names its one output "default"; returning leaves the
        // layout numbered.
        if (info->name == u"default")
            return;
        const bool shown = monitors15 ? info->connected : info->showing;
        // A repeated name is dropped, so monitors that share an output count once. primary is an
        // index into the kept list: if output A is not shown and output B is primary, primary
        // becomes 0.
        if (shown && !info->name.isEmpty() && !found.monitors.contains(info->name)) {
            if (output.primary)
                found.primary = int(found.monitors.size());
            found.monitors.append(info->name);
            found.places.append(output.place);
        }
    }
    layout.monitors = found.monitors;
    layout.primary = found.primary;
    // Places are copied only under 1.5, so older servers leave them empty, which tells callers
    // that positions are unknown.
    if (monitors15)
        layout.places = found.places;
}

int workspaceCount(xcb_connection_t *c, xcb_window_t root)
{
    static const char name[] = "_NET_NUMBER_OF_DESKTOPS";
    // only_if_exists is 1, so an atom the server has never seen comes back as XCB_ATOM_NONE and
    // the count is 1.
    const Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return 1;
    const Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    // Only a single 32-bit CARDINAL value is accepted.
    if (!property || property->type != XCB_ATOM_CARDINAL || property->format != 32 ||
        xcb_get_property_value_length(property.get()) != 4)
        return 1;
    const uint32_t count = *static_cast<const uint32_t *>(xcb_get_property_value(property.get()));
    // A count of 0 becomes 1 and a count of 40 becomes 32.
    return int(std::clamp<uint32_t>(count, 1, MaxWorkspaces));
}

} // namespace

XfceLayout xfceLayout()
{
    XfceLayout layout;
    int screenNumber = 0;
    const Connection connection(xcb_connect(nullptr, &screenNumber));
    xcb_connection_t *c = connection.get();
    if (!xcb_connection_has_error(c)) {
        auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
        // If the display has fewer screens than screenNumber, it.rem ends at 0 and nothing is
        // read.
        for (; it.rem && screenNumber > 0; --screenNumber)
            xcb_screen_next(&it);
        if (it.rem) {
            readGtkMonitors(c, it.data->root, layout);
            layout.workspaces = workspaceCount(c, it.data->root);
        }
    }
    // The fallback also clears places and primary, so monitor "0" has no position and no primary.
    if (layout.monitors.isEmpty()) {
        layout.monitors = {QStringLiteral("0")};
        layout.places.clear();
        layout.primary = -1;
    }
    return layout;
}

} // namespace vellicor::platform
