/*
 * Tells which window and process are in front and where an application's windows lie, read from
 * window properties over one X connection that lives as long as the object. The active window is
 * cached in active_; drain() reads the events, drops the cache when it no longer holds and calls
 * onActiveChange. Since waiting for a reply can move events into xcb's queue unseen, cardinals()
 * schedules another drain after each request. watchClients() keeps the set of followed windows in
 * step with the client list and has to run again when that list or the active window changes.
 */
#include "platform/linux/EWMHWindowList.h"
#include "platform/linux/X11ConnectionPool.h"

// Qt before the X11 headers, whose macros clash with Qt names.
#include <QGuiApplication>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include "platform/linux/XcbSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace brimlet {

namespace {

using XcbSupport::reply;

// 0 is never found, so an atom that is 0 matches nothing, whatever the list holds.
bool contains(const std::vector<uint32_t>& list, uint32_t value) {
    return value != 0 && std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// When the connection fails, connection_ stays null: reportsChanges() is then false and the
// queries come back empty.
EWMHWindowList::EWMHWindowList() {
    xcb_connection_t* c = X11ConnectionPool::open();
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return;
    }
    connection_ = c;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::vector<uint32_t> a = XcbSupport::internAtoms(
        c, {"_NET_ACTIVE_WINDOW", "_NET_CURRENT_DESKTOP", "_NET_CLIENT_LIST_STACKING", "_NET_WM_PID", "_NET_WM_STATE",
            "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_ABOVE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK",
            "_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_WINDOW_OPACITY"});
    // Filled by position: the names above have to stay in the order in which Atoms declares its
    // members.
    atoms_ = {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11]};
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // The root is followed before the client list is read, so a change between the two steps
    // arrives as an event instead of being missed.
    xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    watchClients();
    xcb_flush(c);
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { drain(); });
}

void EWMHWindowList::watchClients() {
    // Every client, not only the active one: another window of the front
    // application may go full screen, and nothing else would tell.
    std::vector<uint32_t> clients = cardinals(root_, atoms_.clientListStacking, XCB_ATOM_WINDOW);
    // The active window may be absent from the client list, or there may be no list at all; it is
    // followed either way.
    if (uint32_t active = activeWindowID(); active != XCB_NONE)
        if (!contains(clients, active)) clients.push_back(active);
    // Sorted and free of duplicates: the binary searches here and in isWatched() need the order,
    // and the comparison with watched_ then compares sets, so mere restacking ends here.
    std::sort(clients.begin(), clients.end());
    clients.erase(std::unique(clients.begin(), clients.end()), clients.end());
    if (clients == watched_) return;
    uint32_t none = 0;
    // Only differences are sent. With {3, 5} watched and {5, 9} listed, 3 is let go, 9 is taken up
    // and 5 is left alone. A window that is already destroyed makes the server answer with an
    // error, which drain() reads as type 0 and ignores.
    for (uint32_t window : watched_)
        if (!std::binary_search(clients.begin(), clients.end(), window))
            xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &none);
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    for (uint32_t window : clients)
        if (!std::binary_search(watched_.begin(), watched_.end(), window)) {
            xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
            // Its process was read before its changes were followed.
            if (active_ && active_->window == window) active_.reset();
        }
    watched_ = std::move(clients);
    xcb_flush(connection_);
}

bool EWMHWindowList::isWatched(uint32_t window) const {
    return std::binary_search(watched_.begin(), watched_.end(), window);
}

EWMHWindowList::~EWMHWindowList() {
    // The notifier watches the connection's file descriptor, so it goes before the disconnect
    // closes that descriptor.
    notifier_.reset();
    if (connection_) xcb_disconnect(connection_);
}

void EWMHWindowList::drain() {
    // Cleared first, so that queries made during this run can queue the next one.
    drainPending_ = false;
    if (!notifier_) return;
    // The callback asks the server again, which may read the window
    // manager's next changes into the queue: go on until nothing is left.
    for (;;) {
        bool changed = false, activeChanged = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            // The top bit marks events that another client sent with SendEvent; without it they
            // are handled like the server's own.
            uint8_t type = event->response_type & 0x7f;
            if (type == XCB_PROPERTY_NOTIFY) {
                auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
                if (notify->window == root_) {
                    if (notify->atom == atoms_.activeWindow) {
                        // A new active window may not be followed yet, so watchClients() has to
                        // run as well.
                        activeChanged = changed = true;
                        active_.reset();
                    }
                    if (notify->atom == atoms_.clientListStacking) activeChanged = changed = true;
                    if (notify->atom == atoms_.currentDesktop) changed = true;
                } else if (isWatched(notify->window) &&
                           (notify->atom == atoms_.wmState || notify->atom == atoms_.opacity)) {
                    changed = true;
                } else if (notify->atom == atoms_.wmPid && active_ && active_->window == notify->window) {
                    // The process id is cached together with the window, so a late or changed id
                    // makes the whole entry stale.
                    active_.reset();
                    changed = true;
                }
            } else if (type == XCB_CONFIGURE_NOTIFY) {
                if (isWatched(reinterpret_cast<xcb_configure_notify_event_t*>(event)->window)) changed = true;
            } else if (type == XCB_DESTROY_NOTIFY || type == XCB_UNMAP_NOTIFY || type == XCB_MAP_NOTIFY) {
                // These may add or remove a client, so the followed set is worked out again. The
                // cached window is dropped only when it is the one destroyed.
                activeChanged = changed = true;
                if (type == XCB_DESTROY_NOTIFY && active_ &&
                    active_->window == reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window)
                    active_.reset();
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection_)) {
            // A broken connection delivers no more events. Without the notifier, drain() and
            // drainLater() return at once from here on.
            notifier_.reset();
            return;
        }
        // Runs before the callback, so the queries made there already find the new windows
        // followed.
        if (activeChanged) watchClients();
        if (!changed) return;
        if (onActiveChange) onActiveChange();
    }
}

// At most one drain is queued at a time, however many requests a query makes. The object is the
// context of the queued call, so Qt discards the call if the object is destroyed first.
void EWMHWindowList::drainLater() const {
    if (drainPending_ || !notifier_) return;
    drainPending_ = true;
    QMetaObject::invokeMethod(
        const_cast<EWMHWindowList*>(this), [this] { const_cast<EWMHWindowList*>(this)->drain(); },
        Qt::QueuedConnection);
}

// Reads up to 4096 32-bit values. A missing property, one of another type, a vanished window and
// an absent connection all give an empty list, which callers can't tell apart.
std::vector<uint32_t> EWMHWindowList::cardinals(uint32_t window, uint32_t property, uint32_t type) const {
    std::vector<uint32_t> values;
    if (!connection_ || !property) return values;
    auto r = reply(xcb_get_property_reply(connection_,
                                          xcb_get_property(connection_, 0, window, property, type, 0, 4096), nullptr));
    drainLater();
    if (!r || r->format != 32) return values;
    auto* data = static_cast<uint32_t*>(xcb_get_property_value(r.get()));
    int count = xcb_get_property_value_length(r.get()) / 4;
    values.assign(data, data + count);
    return values;
}

// The reference holds until active_ is reset. Requests only queue a drain and never run it, so a
// caller may keep the reference across further queries in the same turn.
const EWMHWindowList::Active& EWMHWindowList::active() const {
    // Kept until the root or the window itself announces a change: the
    // periodic check then asks the server nothing while nothing moved.
    if (!active_) {
        Active now;
        auto window = cardinals(root_, atoms_.activeWindow, XCB_ATOM_WINDOW);
        now.window = window.empty() ? XCB_NONE : window.front();
        if (now.window != XCB_NONE) {
            auto pid = cardinals(now.window, atoms_.wmPid, XCB_ATOM_CARDINAL);
            if (!pid.empty()) now.pid = static_cast<int32_t>(pid.front());
        }
        active_ = now;
    }
    return *active_;
}

uint32_t EWMHWindowList::activeWindowID() const {
    return active().window;
}

// None means either that no window is active or that the active one publishes no process id.
std::optional<int32_t> EWMHWindowList::frontmostPID() const {
    const Active& a = active();
    if (a.window == XCB_NONE) return std::nullopt;
    return a.pid;
}

std::optional<FullScreenDetector::Window> EWMHWindowList::activeWindow() const {
    const Active& a = active();
    if (a.window == XCB_NONE) return std::nullopt;
    // A window without a known process is still described, with 0 as its process id.
    return describe(a.window, a.pid.value_or(0));
}

std::optional<FullScreenDetector::Window> EWMHWindowList::describe(uint32_t window, int32_t pid) const {
    auto state = cardinals(window, atoms_.wmState, XCB_ATOM_ATOM);
    if (contains(state, atoms_.stateHidden)) return std::nullopt;
    auto geometry = reply(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    // Window managers often put a client inside a frame, which makes its own x and y relative to
    // that frame. Translating its corner (0, 0) to the root gives the position on the screen.
    auto origin = reply(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
    if (!geometry || !origin) return std::nullopt;
    // Docks, desktops and notifications float above or below the normal
    // windows; they never count as a full-screen application.
    auto types = cardinals(window, atoms_.windowType, XCB_ATOM_ATOM);
    // The first match wins: a dock that is also kept above gets 25, not 3.
    int64_t layer = 0;
    if (contains(types, atoms_.typeDock) || contains(types, atoms_.typeNotification))
        layer = 25;
    else if (contains(types, atoms_.typeDesktop))
        layer = -1;
    else if (contains(state, atoms_.stateAbove))
        layer = 3;
    auto opacity = cardinals(window, atoms_.opacity, XCB_ATOM_CARDINAL);
    // The property spans the whole 32-bit range: 2147483648 is about 0.5, and a window without it
    // counts as opaque.
    double alpha = opacity.empty() ? 1.0 : opacity.front() / 4294967295.0;
    // X reports device pixels. At a ratio of 2, a window 3840 wide is reported as 1920.
    double scale = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    return FullScreenDetector::Window{
        pid,  layer, origin->dst_x / scale, origin->dst_y / scale, geometry->width / scale, geometry->height / scale,
        alpha};
}

// Keeps the order of the stacking list, which runs from bottom to top. Windows without a process
// id are passed over, as are those describe() finds hidden or gone.
std::vector<FullScreenDetector::Window> EWMHWindowList::onScreenWindows(int32_t pid) const {
    std::vector<FullScreenDetector::Window> windows;
    if (!connection_) return windows;
    for (uint32_t window : cardinals(root_, atoms_.clientListStacking, XCB_ATOM_WINDOW)) {
        auto owner = cardinals(window, atoms_.wmPid, XCB_ATOM_CARDINAL);
        if (owner.empty() || static_cast<int32_t>(owner.front()) != pid) continue;
        if (auto described = describe(window, pid)) windows.push_back(*described);
    }
    return windows;
}

}  // namespace brimlet
