// Starts a program and reports, in milliseconds, how long it took until the X
// server shows a given result of it; then ends the program with SIGTERM. Used
// by bench/launch_bench.sh, for Vellicor and the floor program alike.
//
//   launch_watch tray|window|wallpaper COMMAND [ARGUMENTS...]
//
//   tray       a window of the program is embedded in a system tray and shown
//   window     a top-level window of the program is mapped
//   wallpaper  the root window's _XROOTPMAP_ID property changes
//
// Exit status 0 with the time on standard output, 1 after 30 s without it.
// Plain XCB and POSIX: the watcher adds next to nothing to what it times.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

using Clock = std::chrono::steady_clock;

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

pid_t windowPid(xcb_connection_t *c, xcb_window_t w, xcb_atom_t netWmPid)
{
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, netWmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!r || r->type != XCB_ATOM_CARDINAL || xcb_get_property_value_length(r.get()) != 4)
        return 0;
    return pid_t(*static_cast<const uint32_t *>(xcb_get_property_value(r.get())));
}

bool viewable(xcb_connection_t *c, xcb_window_t w)
{
    Reply<xcb_get_window_attributes_reply_t> r(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
    return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
}

void endChild(pid_t child)
{
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fputs("usage: launch_watch tray|window|wallpaper COMMAND [ARGUMENTS...]\n", stderr);
        return 2;
    }
    const std::string_view mode = argv[1];
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fputs("launch_watch: no X server\n", stderr);
        return 2;
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (; it.rem && screenNumber > 0; --screenNumber)
        xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;
    const xcb_atom_t netWmPid = atom(c, "_NET_WM_PID");
    const xcb_atom_t rootPixmap = atom(c, "_XROOTPMAP_ID");
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    const Clock::time_point start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execvp(argv[2], argv + 2);
        std::perror("launch_watch: exec");
        ::_exit(127);
    }

    // The window reparented away from the root, waiting to be shown.
    xcb_window_t embedded = XCB_NONE;
    const Clock::time_point deadline = start + std::chrono::seconds(30);
    pollfd fd = {xcb_get_file_descriptor(c), POLLIN, 0};
    for (;;) {
        xcb_generic_event_t *e = xcb_poll_for_event(c);
        if (!e) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - Clock::now());
            if (left.count() <= 0 || xcb_connection_has_error(c))
                break;
            ::poll(&fd, 1, int(left.count()));
            continue;
        }
        bool done = false;
        switch (e->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto *p = reinterpret_cast<xcb_property_notify_event_t *>(e);
            done = mode == "wallpaper" && p->window == root && p->atom == rootPixmap;
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto *m = reinterpret_cast<xcb_map_notify_event_t *>(e);
            if (mode == "window" && m->event == root && !m->override_redirect)
                done = windowPid(c, m->window, netWmPid) == child;
            else if (m->window == embedded)
                done = true;
            break;
        }
        case XCB_REPARENT_NOTIFY: {
            const auto *r = reinterpret_cast<xcb_reparent_notify_event_t *>(e);
            if (mode == "tray" && embedded == XCB_NONE && r->parent != root &&
                windowPid(c, r->window, netWmPid) == child) {
                embedded = r->window;
                const uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(c, embedded, XCB_CW_EVENT_MASK, &structure);
                // Shown before it was watched?
                done = viewable(c, embedded);
            }
            break;
        }
        default:
            break;
        }
        std::free(e);
        if (done) {
            const std::chrono::duration<double, std::milli> took = Clock::now() - start;
            std::printf("%.1f\n", took.count());
            std::fflush(stdout);
            endChild(child);
            xcb_disconnect(c);
            return 0;
        }
    }
    std::fprintf(stderr, "launch_watch: no %s within 30 s\n", argv[1]);
    endChild(child);
    xcb_disconnect(c);
    return 1;
}
