/*
 * Turns raw XInput 2 events into pointer events, drag counts and scroll gestures. The constructor
 * opens a connection of its own and leaves connection_ null if the server lacks what is needed;
 * the methods that talk to the server then return early. A socket notifier wakes drain(), which
 * empties xcb's queue in order and calls onEvent, or onScroll by way of deliverScroll(). Scrolls
 * look up their device through device() and scrollsNaturally(), which wait for replies and so book
 * another drain() through drainLater(). The scrollEnd_ timer closes a gesture when no scroll
 * follows.
 */
#include "platform/linux/X11PointerMonitor.h"
#include "platform/linux/X11ConnectionPool.h"

// Qt before the X11 headers, whose macros clash with Qt names.
#include <QCursor>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace brimlet {

namespace {

// xcb allocates replies with malloc and leaves them to the caller, so std::free is the matching
// deleter.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Takes ownership of r. Null, which xcb returns for a failed request, is fine: unique_ptr then
// frees nothing, and callers test the result.
template <class T>
Reply<T> reply(T* r) {
    return Reply<T>(r, &std::free);
}

// Creates the atom if the server has none by that name; 0 means the request failed.
uint32_t internAtom(xcb_connection_t* c, const char* name) {
    auto r =
        reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : 0;
}

}  // namespace

X11PointerMonitor::X11PointerMonitor() {
    xcb_connection_t* c = X11ConnectionPool::open();
    // A failed connection is still an object that xcb wants disconnected, hence the call before
    // giving up.
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return;
    }
    // The extension data belongs to xcb's cache and must not be freed, unlike the replies.
    const xcb_query_extension_reply_t* xi = xcb_get_extension_data(c, &xcb_input_id);
    if (!xi || !xi->present) {
        xcb_disconnect(c);
        return;
    }
    // The server must hear which XInput version the client speaks before it takes other XInput 2
    // requests. It answers with the version it will use.
    auto version = reply(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
    if (!version || version->major_version < 2) {
        xcb_disconnect(c);
        return;
    }
    // Set only after the checks above, so a non-null connection_ means XInput 2 was found. drain()
    // nulls it again when the connection breaks.
    connection_ = c;
    xinputOpcode_ = xi->major_opcode;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    // The request reads the mask words straight after the head, so the two must stay adjacent; the
    // 1 in the head is the number of 32-bit words that follow.
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                    XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE};
    xcb_input_xi_select_events(c, root_, 1, &selection.head);
    // Devices plugged, unplugged or changed: their scroll axes are asked again.
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } devices{{XCB_INPUT_DEVICE_ALL, 1}, XCB_INPUT_XI_EVENT_MASK_HIERARCHY | XCB_INPUT_XI_EVENT_MASK_DEVICE_CHANGED};
    // The server keeps a separate mask for each device id, so this adds to the selection above
    // instead of replacing it. Hierarchy events can be selected for all devices only.
    xcb_input_xi_select_events(c, root_, 1, &devices.head);

    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (xfixes && xfixes->present) {
        // XFixes also wants its version announced before other requests. The answer is not needed,
        // and the temporary frees it at once.
        reply(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
        // Extension event numbers are given out by the server at run time. Zero stays for "no
        // XFixes", which drain() tests before comparing.
        xfixesEventBase_ = xfixes->first_event;
        dndSelection_ = internAtom(c, "XdndSelection");
        if (dndSelection_)
            xcb_xfixes_select_selection_input(c, root_, dndSelection_,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    }
    // xcb buffers requests: without the flush the selections could sit unsent while the notifier
    // waits for events they should cause.
    xcb_flush(c);

    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { drain(); });
    scrollEnd_.setSingleShot(true);
    // QTimer counts milliseconds: 0.12 s becomes 120. Each deliverScroll() starts the wait over.
    scrollEnd_.setInterval(static_cast<int>(scrollQuietGap * 1000));
    connect(&scrollEnd_, &QTimer::timeout, this, [this] { endScrollWhenQuiet(); });
}

X11PointerMonitor::~X11PointerMonitor() {
    // The notifier goes first, since it watches the descriptor that xcb_disconnect() closes.
    notifier_.reset();
    if (connection_) xcb_disconnect(connection_);
}

// Asks Qt for the place at the moment of the call, as raw events carry device values and no screen
// position. It needs no connection_.
Point2D X11PointerMonitor::position() const {
    QPoint p = QCursor::pos();
    return {static_cast<double>(p.x()), static_cast<double>(p.y())};
}

// Costs a round trip at each call, so the answer can be newer than dragChangeCount_, whose event
// may still wait in the queue.
bool X11PointerMonitor::hasDroppableContent() const {
    // Only drags of content take the drag selection; window moves and text
    // selections never do. What it offers is told to the drop target, so any
    // owner counts as droppable.
    if (!connection_ || !dndSelection_) return false;
    auto owner =
        reply(xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, dndSelection_), nullptr));
    drainLater();
    return owner && owner->owner != XCB_NONE;
}

void X11PointerMonitor::drainLater() const {
    // One booked run serves any number of requests; drain() lowers the flag when it starts.
    if (drainPending_ || !connection_) return;
    drainPending_ = true;
    // Queued rather than called directly, because drain() runs callbacks and itself reaches this
    // method through device(). Qt drops the call if the object is destroyed first.
    QMetaObject::invokeMethod(
        const_cast<X11PointerMonitor*>(this), [this] { const_cast<X11PointerMonitor*>(this)->drain(); },
        Qt::QueuedConnection);
}

// Needs a live connection_, and makes up to two round trips without booking a drain: the callers
// do that.
std::vector<int32_t> X11PointerMonitor::deviceProperty(int64_t deviceID, const char* name) const {
    std::vector<int32_t> values;
    uint32_t atom = 0;
    {
        // The 1 asks for an existing atom only, so probing for a driver's property name does not
        // create it on the server.
        auto r = reply(xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
        atom = r ? r->atom : 0;
    }
    if (!atom) return values;  // no device anywhere has it
    // Type "any" accepts whatever the driver stored. The length of 16 is in 4-byte units, so at
    // most 64 values of 8 bits or 16 of 32 bits come back.
    auto r = reply(xcb_input_xi_get_property_reply(
        connection_,
        xcb_input_xi_get_property(connection_, static_cast<xcb_input_device_id_t>(deviceID), 0, atom, XCB_ATOM_ANY, 0,
                                  16),
        nullptr));
    // The server reports a property the device lacks as type none, not as an error.
    if (!r || r->type == XCB_NONE) return values;
    // Points into the reply, so r must outlive the loop that copies the values out.
    const void* data = xcb_input_xi_get_property_items(r.get());
    for (uint32_t i = 0; i < r->num_items; ++i) {
        if (r->format == 8)
            values.push_back(static_cast<const int8_t*>(data)[i]);
        else if (r->format == 16)
            values.push_back(static_cast<const int16_t*>(data)[i]);
        else if (r->format == 32)
            values.push_back(static_cast<const int32_t*>(data)[i]);
    }
    return values;
}

bool X11PointerMonitor::scrollsNaturally(int64_t deviceID) const {
    // Device ids have 16 bits in the protocol: 65538 would be cut to 2 and ask about another
    // device.
    if (!connection_ || deviceID <= 0 || deviceID > 0xffff) return false;
    auto now = std::chrono::steady_clock::now();
    // The cache spares a run of scrolls the round trips below, as deliverScroll() asks for each
    // one.
    if (auto known = natural_.find(deviceID);
        known != natural_.end() && now - known->second.read < std::chrono::seconds(1))
        return known->second.value;
    // libinput says so outright; the older drivers by a negative distance.
    bool value = false;
    // An empty result means the property is absent, and only then are the older drivers' names
    // tried.
    auto libinput = deviceProperty(deviceID, "libinput Natural Scrolling Enabled");
    if (!libinput.empty()) {
        value = libinput.front() == 1;
    } else {
        for (const char* name : {"Synaptics Scrolling Distance", "Evdev Scrolling Distance"}) {
            auto distances = deviceProperty(deviceID, name);
            // One negative distance is enough: -60 and 60 count as natural.
            if (std::any_of(distances.begin(), distances.end(), [](int32_t d) { return d < 0; })) value = true;
        }
    }
    natural_[deviceID] = {value, now};
    drainLater();
    return value;
}

// Answers from the cache or asks the server. The reference points into devices_ and dies when
// drain() clears the map, so don't keep it across events.
const X11PointerMonitor::Device& X11PointerMonitor::device(uint16_t id) {
    if (auto known = devices_.find(id); known != devices_.end()) return known->second;
    Device d;
    auto r = reply(xcb_input_xi_query_device_reply(connection_, xcb_input_xi_query_device(connection_, id), nullptr));
    // If the query fails, the empty Device is cached all the same: no axes and no touchpad until
    // the next device change.
    if (r) {
        for (auto it = xcb_input_xi_query_device_infos_iterator(r.get()); it.rem; xcb_input_xi_device_info_next(&it)) {
            if (it.data->deviceid != id) continue;
            d.axes = X11ScrollValuators::axes(*it.data);
            // The lowered name is tried first; the property requests run only when it holds
            // neither word.
            std::string name(xcb_input_xi_device_info_name(it.data), xcb_input_xi_device_info_name_length(it.data));
            // The unsigned char parameter keeps bytes above 127 from reaching tolower() as
            // negative numbers, which is undefined.
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
            // libinput offers tapping only on touchpads; the synaptics driver
            // drives nothing else.
            d.touchpad = name.find("touchpad") != std::string::npos || name.find("trackpad") != std::string::npos ||
                         !deviceProperty(id, "libinput Tapping Enabled").empty() ||
                         !deviceProperty(id, "Synaptics Off").empty();
        }
    }
    drainLater();
    return devices_[id] = std::move(d);
}

// Sends one scroll to onScroll in points, closing the previous gesture first if the gap was too
// long. A wheel notch down (stepsY 1) gives 15, or -15 with natural scrolling.
void X11PointerMonitor::deliverScroll(uint16_t source, uint32_t time, double stepsX, double stepsY) {
    bool precise = device(source).touchpad;
    // Steps scroll down and right; the fingers move that way unless the
    // device scrolls naturally, when the content follows them.
    double toFingers = (scrollsNaturally(source) ? -1 : 1) * pointsPerStep;
    Point2D p = position();
    // The server's time is in milliseconds, the gesture's in seconds. Event time, not reading
    // time, decides the gap, so a late read does not split a gesture.
    auto step = gesture_.feed(time / 1000.0);
    // The closing event still carries the old gesture's gesturePrecise_, so this must come before
    // the assignment below.
    if (step.endsPrevious && onScroll) onScroll({0, 0, SwipeDetector::Phase::ended, gesturePrecise_, p});
    gesturePrecise_ = precise;
    ++scrollsDelivered_;
    scrollEnd_.start();
    if (onScroll) onScroll({stepsX * toFingers, stepsY * toFingers, step.phase, precise, p});
}

void X11PointerMonitor::endScrollWhenQuiet() {
    // Scrolls already sent may wait unread: they continue the gesture.
    uint64_t before = scrollsDelivered_;
    drain();
    // A changed counter means drain() delivered scrolls, and each restarted the timer, so the end
    // is left to its next timeout.
    if (scrollsDelivered_ != before || !gesture_.end()) return;
    if (onScroll) onScroll({0, 0, SwipeDetector::Phase::ended, gesturePrecise_, position()});
}

void X11PointerMonitor::drain() {
    // Lowered before the loop, so that a round trip made inside it can book a further run.
    drainPending_ = false;
    if (!connection_) return;
    // Events go out in the server's order, each with the drag count as it
    // stood then: on a busy machine a press and the drag it starts arrive in
    // one read, and the press must not already count that drag. A burst of
    // raw motion is one move, its position read when it is delivered.
    bool moved = false;
    auto deliverMove = [&] {
        // The flag is taken down even without a listener, so one move is never delivered twice.
        if (!std::exchange(moved, false) || !onEvent) return;
        onEvent({leftDown_ ? EventType::leftMouseDragged : EventType::mouseMoved, position()});
    };
    auto deliver = [&](EventType type) {
        deliverMove();
        if (onEvent) onEvent({type, position()});
    };
    // Null means an empty queue or a broken connection; the check after the loop tells them apart.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        // The top bit only marks events sent by another client and is masked off.
        uint8_t type = event->response_type & 0x7f;
        if (type == XCB_GE_GENERIC) {
            auto* ge = reinterpret_cast<xcb_ge_generic_event_t*>(event);
            if (ge->extension == xinputOpcode_) {
                // Raw motion, press and release share this layout. For hierarchy and
                // device-changed events only the event type is used.
                auto* raw = reinterpret_cast<xcb_input_raw_button_press_event_t*>(event);
                // The server makes wheel clicks of smooth scrolls and smooth
                // scrolls of wheel clicks: only what the device sent counts.
                bool emulated = raw->flags & XCB_INPUT_POINTER_EVENT_FLAGS_POINTER_EMULATED;
                if (ge->event_type == XCB_INPUT_RAW_MOTION) {
                    std::span<const uint32_t> mask(xcb_input_raw_button_press_valuator_mask(raw), raw->valuators_len);
                    std::span<const xcb_input_fp3232_t> values(
                        xcb_input_raw_button_press_axisvalues(raw),
                        static_cast<size_t>(xcb_input_raw_button_press_axisvalues_length(raw)));
                    X11ScrollValuators::Steps steps;
                    // An emulated motion keeps its steps empty and so counts as a plain move
                    // below.
                    if (!emulated) steps = X11ScrollValuators::steps(device(raw->sourceid).axes, mask, values);
                    // A scroll alone does not move the pointer (valuators 0 and 1).
                    if (!steps.any || (!mask.empty() && (mask[0] & 3))) moved = true;
                    // With valuator 3 as scroll axis, mask 0b1000 is a scroll alone, while 0b1001
                    // also moves the pointer, and that move goes out first.
                    if (steps.any) {
                        deliverMove();
                        deliverScroll(raw->sourceid, raw->time, steps.x, steps.y);
                    }
                } else if (ge->event_type == XCB_INPUT_RAW_BUTTON_PRESS && raw->detail >= 4 && raw->detail <= 7) {
                    // Buttons 4 to 7: up, down, left, right.
                    if (!emulated) {
                        deliverMove();
                        double x = raw->detail == 6 ? -1 : raw->detail == 7 ? 1 : 0;
                        double y = raw->detail == 4 ? -1 : raw->detail == 5 ? 1 : 0;
                        deliverScroll(raw->sourceid, raw->time, x, y);
                    }
                } else if (ge->event_type == XCB_INPUT_HIERARCHY || ge->event_type == XCB_INPUT_DEVICE_CHANGED) {
                    // The next scroll from a device asks for its axes afresh.
                    devices_.clear();
                } else if (ge->event_type == XCB_INPUT_RAW_BUTTON_PRESS ||
                           ge->event_type == XCB_INPUT_RAW_BUTTON_RELEASE) {
                    bool press = ge->event_type == XCB_INPUT_RAW_BUTTON_PRESS;
                    if (raw->detail == 1) {
                        // Waiting moves must leave before leftDown_ changes, since it picks their
                        // type: the moves before a release are still drags.
                        deliverMove();
                        leftDown_ = press;
                        deliver(press ? EventType::leftMouseDown : EventType::leftMouseUp);
                    } else if (raw->detail == 3 && press) {
                        deliver(EventType::rightMouseDown);
                    }
                }
            }
        } else if (xfixesEventBase_ && type == xfixesEventBase_ + XCB_XFIXES_SELECTION_NOTIFY) {
            // Moves before the drag took the selection are not part of it.
            deliverMove();
            ++dragChangeCount_;
        }
        std::free(event);
    }
    if (xcb_connection_has_error(connection_)) {
        // The notifier would otherwise go on watching a dead socket. A move still waiting is
        // dropped.
        notifier_.reset();
        xcb_disconnect(connection_);
        connection_ = nullptr;
        return;
    }
    deliverMove();
}

}  // namespace brimlet
