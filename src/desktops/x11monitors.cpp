/*
 * Finds the monitor rectangles of an X screen through RandR. monitorsOf asks for the server's
 * RandR version and tries the 1.5 monitor list first. It falls back to the lit CRTCs on 1.2 to
 * 1.4, and to the whole screen when neither gives a non-empty rectangle. Every reply passes
 * through takeReply, so its error is freed at once. The result is sorted largest area first, and
 * inReadingOrder re-sorts a copy by position.
 */
#include "x11monitors.h"

#include "platform/xcbhandles.h"

#include <xcb/randr.h>

#include <algorithm>
#include <cstdlib>

namespace vellicor::platform::x11 {

namespace {

using xcb::Reply;

// The replies below take their errors along, so that none is left in the
// event queue for publish() to mistake for a failure of its own requests.
template <typename T> Reply<T> takeReply(T *reply, xcb_generic_error_t *error)
{
    // Freed whether or not an error came: freeing null does nothing.
    std::free(error);
    return Reply<T>(reply);
}

// RandR 1.5's active monitors: one per lit output, unless a monitor defined
// by the user (xrandr --setmonitor) takes the output or stands on its own.
QList<QRect> randrMonitors(xcb_connection_t *c, xcb_window_t root, QRect *primary = nullptr)
{
    xcb_generic_error_t *error = nullptr;
    // The last argument asks for the active monitors only.
    const auto reply = takeReply(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), &error), error);
    QList<QRect> monitors;
    if (!reply)
        return monitors;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        monitors.append(QRect(it.data->x, it.data->y, it.data->width, it.data->height));
        // Where several monitors claim to be primary, the last one wins.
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
        const auto reply =
            takeReply(xcb_randr_get_screen_resources_current_reply(
                          c, xcb_randr_get_screen_resources_current(c, root), &error),
                      error);
        if (reply) {
            const xcb_randr_crtc_t *list =
                xcb_randr_get_screen_resources_current_crtcs(reply.get());
            crtcs = QList<xcb_randr_crtc_t>(
                list, list + xcb_randr_get_screen_resources_current_crtcs_length(reply.get()));
            // The CRTC queries below carry this timestamp, so they refer to the configuration this
            // list came from.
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
    // Every request goes out before any reply is awaited, so all CRTCs cost one round trip rather
    // than one each.
    for (const xcb_randr_crtc_t crtc : crtcs)
        cookies.append(xcb_randr_get_crtc_info(c, crtc, timestamp));
    QList<QRect> monitors;
    for (const auto &cookie : cookies) {
        error = nullptr;
        const auto info = takeReply(xcb_randr_get_crtc_info_reply(c, cookie, &error), error);
        // A CRTC without a mode drives nothing and is skipped, as is one whose query failed.
        if (info && info->mode != XCB_NONE)
            monitors.append(QRect(info->x, info->y, info->width, info->height));
    }
    return monitors;
}

} // namespace

QList<QRect> monitorsOf(xcb_connection_t *c, const xcb_screen_t *screen, QRect *primary)
{
    QList<QRect> monitors;
    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (randr && randr->present) {
        xcb_generic_error_t *error = nullptr;
        const auto version = takeReply(
            xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), &error), error);
        // The version as one number: 1.5 gives 105 and 1.2 gives 102. No reply gives 0, which
        // skips both RandR paths.
        const int v = version ? int(version->major_version * 100 + version->minor_version) : 0;
        if (v >= 105)
            monitors = randrMonitors(c, screen->root, primary);
        // An empty 1.5 list falls back to the CRTCs as well; 1.3 and later use the current
        // resources, which skip the probe.
        if (monitors.isEmpty() && v >= 102)
            monitors = randrCrtcs(c, screen->root, v >= 103);
    }
    // Zero-sized rectangles from either source are dropped before the whole-screen fallback is
    // considered.
    monitors.removeIf([](const QRect &m) { return m.isEmpty(); });
    if (monitors.isEmpty())
        monitors.append(QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels));
    std::stable_sort(monitors.begin(), monitors.end(), [](const QRect &a, const QRect &b) {
        // Compared in 64 bits because width times height can overflow int. The sort is stable, so
        // equal areas keep RandR's order; 3840x2160 comes before 1920x1080.
        return qint64(a.width()) * a.height() > qint64(b.width()) * b.height();
    });
    return monitors;
}

QList<QRect> inReadingOrder(QList<QRect> monitors)
{
    std::stable_sort(monitors.begin(), monitors.end(), [](const QRect &a, const QRect &b) {
        // Leftmost first, and on equal x the upper one first: (0,0) comes before (0,1080), which
        // comes before (1920,0).
        return a.x() != b.x() ? a.x() < b.x() : a.y() < b.y();
    });
    return monitors;
}

} // namespace vellicor::platform::x11
