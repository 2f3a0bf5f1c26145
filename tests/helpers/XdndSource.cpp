// Another application's drag source speaking XDND itself, on plain xcb: a
// small window at the given place; a press in it starts a drag of the given
// files that proposes a move, as file managers and text editors do. It
// follows the real pointer (held by the press), talks to whatever
// XDND-aware window is under it, serves the file list when the drop asks
// for it, and prints the action the target took ("copy", "move", "none").
//
//   xdnd-source X Y FILE...
#include <unistd.h>
#include <xcb/xcb.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Shared by the helpers below; main sets them before it calls a helper that uses them.
xcb_connection_t* c;
xcb_window_t root, window;

// Waits for the server's answer, and creates the atom if it does not exist yet. XCB_NONE when the
// request fails.
xcb_atom_t atom(const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return r ? r->atom : XCB_NONE;
}

// Percent-encodes what a file URL cannot carry as it is.
std::string fileURL(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    // Unsigned, because a byte of a UTF-8 name above 127 would otherwise be negative and index
    // before the start of the digits.
    for (unsigned char ch : path) {
        if (std::isalnum(ch) || std::strchr("/-._~", ch)) {
            url.push_back(char(ch));
        } else {
            url.push_back('%');
            url.push_back(hex[ch >> 4]);
            url.push_back(hex[ch & 15]);
        }
    }
    return url;
}

// The XDND-aware top-level window under the root position, if any.
xcb_window_t awareWindowAt(int x, int y, xcb_atom_t aware) {
    xcb_window_t parent = root, found = XCB_NONE;
    // Each round asks which child of the current window lies under the point and steps into it.
    // Window managers often wrap an application's window in a frame, so the property may sit below
    // the root's direct child. The first window that has it wins, and eight levels bound the
    // number of round trips.
    for (int depth = 0; depth < 8; ++depth) {
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> t(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, root, parent, int16_t(x), int16_t(y)),
                                            nullptr),
            &std::free);
        if (!t || t->child == XCB_NONE) break;
        parent = t->child;
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> p(
            xcb_get_property_reply(c, xcb_get_property(c, 0, parent, aware, XCB_ATOM_ATOM, 0, 1), nullptr), &std::free);
        // The length is in bytes: one 32-bit value is 4, and a window without the property gives
        // 0.
        if (p && xcb_get_property_value_length(p.get()) >= 4) {
            found = parent;
            break;
        }
    }
    return found == window ? XCB_NONE : found;
}

// XDND messages are five 32-bit words. With an empty event mask the server delivers the message to
// the client that created the target window. Flushes at once, since the target has to see the drag
// while it goes on.
void sendMessage(xcb_window_t to, xcb_atom_t type, uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3, uint32_t d4) {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = to;
    m.type = type;
    m.data.data32[0] = d0;
    m.data.data32[1] = d1;
    m.data.data32[2] = d2;
    m.data.data32[3] = d3;
    m.data.data32[4] = d4;
    xcb_send_event(c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
    xcb_flush(c);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    std::string uriList;
    // The text/uri-list format ends every entry with CR LF. The list is built once and served as
    // it is to each request.
    for (int i = 3; i < argc; ++i) uriList += fileURL(argv[i]) + "\r\n";
    c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) return 2;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    root = screen->root;
    window = xcb_generate_id(c);
    // The values must stand in the order of their mask bits: background pixel first, then the
    // event mask.
    uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                                  XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_BUTTON_MOTION};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, int16_t(std::atoi(argv[1])), int16_t(std::atoi(argv[2])),
                      120, 80, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    uint32_t pid = uint32_t(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_map_window(c, window);
    xcb_flush(c);

    // Looked up before "ready", so the waits for these atoms are over when the drag starts.
    const xcb_atom_t aware = atom("XdndAware"), selection = atom("XdndSelection"), enter = atom("XdndEnter"),
                     position = atom("XdndPosition"), status = atom("XdndStatus"), leave = atom("XdndLeave"),
                     drop = atom("XdndDrop"), finished = atom("XdndFinished"), copy = atom("XdndActionCopy"),
                     move = atom("XdndActionMove"), uriType = atom("text/uri-list");
    // A copy and a move are allowed; the move is proposed.
    xcb_atom_t actions[] = {copy, move};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom("XdndActionList"), XCB_ATOM_ATOM, 32, 2, actions);
    xcb_flush(c);
    std::printf("ready\n");
    std::fflush(stdout);

    // `dragging` starts with the press, `accepted` holds the target's latest answer, and `dropped`
    // is set once the drop is sent. From then on, pointer motion and releases are ignored while
    // the target fetches the data and reports back.
    bool dragging = false, accepted = false, dropped = false;
    xcb_window_t target = XCB_NONE;
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        // Frees the event on each way out of the round, including the returns inside the switch.
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
        switch (event->response_type & 0x7f) {
            case XCB_BUTTON_PRESS: {
                auto* press = reinterpret_cast<xcb_button_press_event_t*>(event);
                time = press->time;
                // The selection has to be owned before a target can ask for the files, and a
                // target may do that while the drag is still over it. The event's own time is
                // used, and each later pointer event of the drag renews it.
                xcb_set_selection_owner(c, window, selection, time);
                xcb_flush(c);
                dragging = true;
                break;
            }
            // The server sends pointer events to the window that was pressed in until the button
            // is released, so motion over other applications arrives here too.
            case XCB_MOTION_NOTIFY: {
                if (!dragging || dropped) break;
                auto* motion = reinterpret_cast<xcb_motion_notify_event_t*>(event);
                time = motion->time;
                xcb_window_t under = awareWindowAt(motion->root_x, motion->root_y, aware);
                // On a change of window the old target is told to forget the drag before the new
                // one hears of it. Moving onto no aware window leaves the target at XCB_NONE.
                if (under != target) {
                    if (target) sendMessage(target, leave, window, 0, 0, 0, 0);
                    target = under;
                    // A yes from the previous target does not count for this one: it has to answer
                    // for itself before a release can drop.
                    accepted = false;
                    // Version 5; the one type fits in the message.
                    if (target) sendMessage(target, enter, window, 5u << 24, uriType, XCB_NONE, XCB_NONE);
                }
                // Proposes a move, as editors and file managers do.
                if (target)
                    sendMessage(target, position, window, 0,
                                (uint32_t(motion->root_x) << 16) | uint32_t(uint16_t(motion->root_y)), time, move);
                break;
            }
            case XCB_BUTTON_RELEASE: {
                if (!dragging || dropped) break;
                time = reinterpret_cast<xcb_button_release_event_t*>(event)->time;
                // Without a target that agreed there is no drop: a target that was entered gets a
                // leave so that it can clear its drag state, and the run ends as "none".
                if (!target || !accepted) {
                    if (target) sendMessage(target, leave, window, 0, 0, 0, 0);
                    std::printf("none\n");
                    std::fflush(stdout);
                    return 0;
                }
                // The program now stays alive to serve the data; the target's finished message
                // ends it.
                dropped = true;
                sendMessage(target, drop, window, 0, time, 0, 0);
                break;
            }
            case XCB_CLIENT_MESSAGE: {
                auto* m = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (m->type == status) {
                    // Bit 0 says whether the target would take a drop. Each status replaces the
                    // last, so a target can change its mind as the pointer moves.
                    accepted = m->data.data32[1] & 1;
                } else if (m->type == finished) {
                    // Bit 0 of the second word is success and the third word is the action
                    // performed. With the bit clear the result is "none", whatever action is
                    // named.
                    bool took = m->data.data32[1] & 1;
                    xcb_atom_t action = m->data.data32[2];
                    std::printf("%s\n", !took ? "none" : action == copy ? "copy" : action == move ? "move" : "other");
                    std::fflush(stdout);
                    return 0;
                }
                break;
            }
            // Only the file list is served. Any other type, TARGETS included, gets a reply with no
            // property, which means refused.
            case XCB_SELECTION_REQUEST: {
                auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
                xcb_selection_notify_event_t notify{};
                notify.response_type = XCB_SELECTION_NOTIFY;
                notify.time = request->time;
                notify.requestor = request->requestor;
                notify.selection = request->selection;
                notify.target = request->target;
                notify.property = XCB_NONE;
                if (request->target == uriType) {
                    xcb_atom_t property = request->property ? request->property : request->target;
                    // Written before the notify event goes out, since the requestor reads the
                    // property on receiving it.
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, uriType, 8,
                                        uint32_t(uriList.size()), uriList.data());
                    notify.property = property;
                }
                xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char*>(&notify));
                xcb_flush(c);
                break;
            }
            default:
                break;
        }
    }
    // Reached only when the connection to the server is lost; a finished or refused drag returns 0
    // above.
    return 1;
}
