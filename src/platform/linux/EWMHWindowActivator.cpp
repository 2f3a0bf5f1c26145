/*
 * Brings a window of one of the given processes to the front on X11, or finds the name of the
 * application that owns it. Both entry points open an X connection of their own, pick a window by
 * the process id it publishes, and close the connection on return. Activation is a message to the
 * root window, so a window manager decides what becomes of it; a true result means the requests
 * were sent, not that the window is in front.
 */
#include "platform/linux/EWMHWindowActivator.h"

#include <xcb/xcb.h>

#include "platform/linux/X11Pasteboard.h"
#include "platform/linux/XcbSupport.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace brimlet {

namespace {

using XcbSupport::internAtom;
using XcbSupport::reply;

// The length is asked for in 32-bit units, so at most 65536 windows are read. A missing property
// comes back with format 0 and gives an empty list.
std::vector<uint32_t> windowsProperty(xcb_connection_t* c, uint32_t window, uint32_t property) {
    auto r = reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_WINDOW, 0, 1 << 16), nullptr));
    if (!r || r->format != 32) return {};
    auto* data = static_cast<uint32_t*>(xcb_get_property_value(r.get()));
    // The value length is in bytes: 12 bytes are 3 windows.
    return {data, data + xcb_get_property_value_length(r.get()) / 4};
}

// Returns nothing rather than 0 when a window publishes no process id, so such a window matches no
// entry in the caller's list.
std::optional<int32_t> pidOf(xcb_connection_t* c, uint32_t window, uint32_t wmPid) {
    auto r = reply(xcb_get_property_reply(c, xcb_get_property(c, 0, window, wmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4) return std::nullopt;
    return static_cast<int32_t>(*static_cast<uint32_t*>(xcb_get_property_value(r.get())));
}

// xcb_connect returns an object even when it fails, so ok() has to ask for the error, and a failed
// connection still has to be disconnected.
struct Connection {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ~Connection() {
        if (c) xcb_disconnect(c);
    }
    bool ok() const { return c && !xcb_connection_has_error(c); }
};

// The first window of the first process in `pids` that has one; 0 for none.
uint32_t windowOf(xcb_connection_t* c, const std::vector<int32_t>& pids) {
    // Reads the setup data, which is there only on a connection that passed ok().
    uint32_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    uint32_t wmPid = internAtom(c, "_NET_WM_PID");
    if (!wmPid) return 0;
    // Without a window manager there is no client list: the top-level windows then.
    std::vector<uint32_t> windows = windowsProperty(c, root, internAtom(c, "_NET_CLIENT_LIST"));
    if (windows.empty()) {
        auto tree = reply(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
        if (tree) {
            xcb_window_t* children = xcb_query_tree_children(tree.get());
            windows.assign(children, children + xcb_query_tree_children_length(tree.get()));
        }
    }
    // The order of `pids` decides before the order of the windows: with pids {40, 7} and a window
    // of 7 listed first, the window of 40 is still returned. Each comparison costs a round trip to
    // the server.
    for (int32_t pid : pids)
        for (uint32_t window : windows)
            if (pidOf(c, window, wmPid) == pid) return window;
    return 0;
}

}  // namespace

bool EWMHWindowActivator::activateWindowOf(const std::vector<int32_t>& pids) {
    if (pids.empty()) return false;
    Connection connection;
    if (!connection.ok()) return false;
    xcb_connection_t* c = connection.c;
    uint32_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    uint32_t activeWindow = internAtom(c, "_NET_ACTIVE_WINDOW");
    uint32_t window = activeWindow ? windowOf(c, pids) : 0;
    if (!window) return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = activeWindow;
    event.data.data32[0] = 2;  // from a pager: window managers honour it over focus stealing rules
    event.data.data32[1] = XCB_CURRENT_TIME;
    // The window manager selects these two masks on the root window, which is how the message
    // reaches it.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    // Asks for the window to be raised as well, which has an effect even where no window manager
    // reads the message.
    uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // A round trip: the server has taken both requests when this returns.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return true;
}

std::optional<std::string> EWMHWindowActivator::applicationNameOf(const std::vector<int32_t>& pids) {
    if (pids.empty()) return std::nullopt;
    Connection connection;
    if (!connection.ok()) return std::nullopt;
    uint32_t window = windowOf(connection.c, pids);
    if (!window) return std::nullopt;
    auto source = X11Pasteboard::sourceOfWindow(connection.c, window);
    return source ? source->name : std::nullopt;
}

}  // namespace brimlet
