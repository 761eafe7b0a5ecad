#include "xkeepabove.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <unistd.h>

namespace NPlat {
namespace {

struct SFree {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using TReply = std::unique_ptr<T, SFree>;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    TReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

class CScreen {
public:
    explicit CScreen(xcb_connection_t* c) : m_c(c) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        m_pid = Atom(c, "_NET_WM_PID");
    }
    xcb_window_t Root() const { return m_root; }

    // One of this process's main top-level windows, mapped.
    bool IsOurs(xcb_window_t w) const {
        TReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, w), nullptr));
        if (!attributes || attributes->override_redirect || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            return false;
        TReply<xcb_get_property_reply_t> pid(
            xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, w, m_pid, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        if (!pid || xcb_get_property_value_length(pid.get()) != 4 ||
            *static_cast<std::uint32_t*>(xcb_get_property_value(pid.get())) != static_cast<std::uint32_t>(getpid()))
            return false;
        TReply<xcb_get_property_reply_t> transient(xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr));
        return !transient || xcb_get_property_value_length(transient.get()) == 0;
    }

    // Our topmost main window, 0 when none shows.
    xcb_window_t TopmostOurs() const {
        TReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_root), nullptr));
        if (!tree) return 0;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = xcb_query_tree_children_length(tree.get()); i-- > 0;)
            if (IsOurs(children[i])) return children[i];
        return 0;
    }

    // The top-level window that holds a window (itself, or an ancestor).
    xcb_window_t TopLevelOf(xcb_window_t w) const {
        for (;;) {
            TReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, w), nullptr));
            if (!tree || tree->parent == m_root || tree->parent == XCB_WINDOW_NONE) return w;
            w = tree->parent;
        }
    }

    void PutAbove(xcb_window_t kept, xcb_window_t ours) const {
        const std::uint32_t values[] = {ours, XCB_STACK_MODE_ABOVE};
        xcb_configure_window(m_c, kept, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, kept, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                            &ours);
        xcb_flush(m_c);
    }

private:
    xcb_connection_t* m_c;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pid = XCB_ATOM_NONE;
};

} // namespace

CXKeepAbove::CXKeepAbove() {
    if (pipe(m_wake) != 0) return;
    m_thread = std::thread([this] { Run(); });
}

CXKeepAbove::~CXKeepAbove() {
    m_stop = true;
    if (m_thread.joinable()) {
        const char byte = 0;
        if (write(m_wake[1], &byte, 1) < 0) {
            // The thread sees the flag at its next event.
        }
        m_thread.join();
    }
    for (int fd : m_wake)
        if (fd >= 0) close(fd);
}

void CXKeepAbove::Keep(std::uint32_t window) {
    m_window = window;
    const char byte = 1;
    if (m_thread.joinable() && write(m_wake[1], &byte, 1) < 0) {
        // A full pipe has a wake-up waiting already.
    }
}

void CXKeepAbove::Forget(std::uint32_t window) {
    m_window.compare_exchange_strong(window, 0);
}

void CXKeepAbove::Run() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    const CScreen screen(c);
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen.Root(), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    // The kept window's own top-level: its restacking is no cause to restack.
    xcb_window_t keptTop = 0;
    auto restack = [&] {
        const xcb_window_t kept = m_window;
        keptTop = kept ? screen.TopLevelOf(kept) : 0;
        if (!keptTop) return;
        if (const xcb_window_t ours = screen.TopmostOurs()) screen.PutAbove(keptTop, ours);
    };
    // The replies that restacking waits for may bring events along, kept in
    // the connection's queue: the queue is emptied before each wait.
    bool again = false;
    while (!m_stop && !xcb_connection_has_error(c)) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const std::uint8_t type = event->response_type & 0x7f;
            xcb_window_t window = 0;
            if (type == XCB_MAP_NOTIFY) window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
            if (type == XCB_CONFIGURE_NOTIFY) window = reinterpret_cast<xcb_configure_notify_event_t*>(event)->window;
            if (window && window != keptTop && window != m_window) again = true;
            std::free(event);
        }
        if (again) {
            again = false;
            restack();
            continue;
        }
        pollfd fds[] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents & POLLIN) {
            char bytes[64];
            if (read(m_wake[0], bytes, sizeof bytes) > 0) again = true;
        }
    }
    xcb_disconnect(c);
}

} // namespace NPlat
