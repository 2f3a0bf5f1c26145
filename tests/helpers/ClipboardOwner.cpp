// A small X client for the clipboard tests: owns CLIPBOARD with the MIME
// types given on the command line, from a window carrying _NET_WM_PID and
// WM_CLASS (and, when asked, _GTK_APPLICATION_ID), like an application
// that copied. Prints "ready" once it owns the selection; serves requests
// until another client takes the selection over or it is killed.
//
//   clipboard-owner [--class NAME] [--gtk-id ID] [--no-identity] TYPE=VALUE|TYPE=@FILE ...
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Waits for the server's answer, one round trip per call. A name the server doesn't know yet is
// created; a failed request gives XCB_NONE. The reply is heap memory that the caller of xcb must
// free.
xcb_atom_t atom(xcb_connection_t* c, const std::string& name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr), &std::free);
    return r ? r->atom : XCB_NONE;
}

// Writes bytes (format 8) with their length, so the data may hold NULs. The request is only
// queued: the caller has to flush.
void setProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const std::string& bytes) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 8, uint32_t(bytes.size()), bytes.data());
}

// One type on offer and the bytes handed over when it is asked for.
struct Offer {
    xcb_atom_t target;
    std::string data;
};

}  // namespace

int main(int argc, char** argv) {
    std::string windowClass = "ClipboardOwner";
    std::string gtkID;
    bool identity = true;
    std::vector<std::pair<std::string, std::string>> types;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An option that takes a value counts only when another argument follows it. Arguments
        // that match no branch are ignored.
        if (arg == "--class" && i + 1 < argc) {
            windowClass = argv[++i];
        } else if (arg == "--gtk-id" && i + 1 < argc) {
            gtkID = argv[++i];
        } else if (arg == "--no-identity") {
            identity = false;
        } else if (size_t eq = arg.find('='); eq != std::string::npos) {
            // Splits at the first '=', so "text/plain=a=b" offers "a=b".
            std::string value = arg.substr(eq + 1);
            if (value.starts_with('@')) {
                std::ifstream in(value.substr(1), std::ios::binary);
                // File bytes are taken as they are, without the escape decoding below. A file that
                // cannot be opened gives an empty value.
                value.assign(std::istreambuf_iterator<char>(in), {});
            } else {
                // "\xNN" escapes, so a test can pass bytes that are not UTF-8.
                std::string decoded;
                for (size_t k = 0; k < value.size(); ++k) {
                    // The bound makes sure both digits exist: in "\xff", k is 0 and 3 is below the
                    // size 4, so the four characters become the single byte 0xFF. An escape cut
                    // short is copied as plain text.
                    if (value[k] == '\\' && k + 3 < value.size() && value[k + 1] == 'x') {
                        decoded.push_back(char(std::strtol(value.substr(k + 2, 2).c_str(), nullptr, 16)));
                        k += 3;
                    } else {
                        decoded.push_back(value[k]);
                    }
                }
                value = decoded;
            }
            types.emplace_back(arg.substr(0, eq), value);
        }
    }

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) return 2;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t window = xcb_generate_id(c);
    // Never mapped: the window only has to own the selection and carry the properties.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    if (identity) {
        // WM_CLASS is two NUL-terminated strings, instance and class, here the same. "ab" gives
        // the six bytes a b 0 a b 0.
        std::string wmClass = windowClass + '\0' + windowClass + '\0';
        setProperty(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, wmClass);
        uint32_t pid = uint32_t(getpid());
        // The process id is a 32-bit number, so it cannot go through setProperty, which writes
        // format 8.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        if (!gtkID.empty()) setProperty(c, window, atom(c, "_GTK_APPLICATION_ID"), atom(c, "UTF8_STRING"), gtkID);
    }

    std::vector<Offer> offers;
    // Names become atoms once, so that serving a request is a comparison of numbers.
    for (const auto& [type, data] : types) offers.push_back({atom(c, type), data});
    xcb_atom_t clipboard = atom(c, "CLIPBOARD"), targets = atom(c, "TARGETS");
    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    // The ownership request has to leave the buffer before "ready" is printed, because a test may
    // go on as soon as it reads that line.
    xcb_flush(c);
    std::printf("ready\n");
    std::fflush(stdout);

    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        // The top bit only marks events that another client sent; without the mask those would
        // match no kind.
        uint8_t kind = event->response_type & 0x7f;
        if (kind == XCB_SELECTION_CLEAR) {
            // Leaving the loop here skips the free at its end.
            std::free(event);
            break;
        }
        if (kind == XCB_SELECTION_REQUEST) {
            auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
            // Old clients may name no property; the convention is then to use the target's atom as
            // the property.
            xcb_atom_t property = request->property ? request->property : request->target;
            bool served = false;
            if (request->target == targets) {
                // TARGETS asks what is on offer; the answer lists TARGETS itself and then the
                // types in command-line order.
                std::vector<xcb_atom_t> list = {targets};
                for (const auto& offer : offers) list.push_back(offer.target);
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32,
                                    uint32_t(list.size()), list.data());
                served = true;
            } else {
                // Does not stop at the first match: when a type was given twice, the later value
                // replaces the earlier one.
                for (const auto& offer : offers)
                    if (offer.target == request->target) {
                        setProperty(c, request->requestor, property, offer.target, offer.data);
                        served = true;
                    }
            }
            xcb_selection_notify_event_t notify{};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request->time;
            notify.requestor = request->requestor;
            notify.selection = request->selection;
            notify.target = request->target;
            // The requestor reads the property when this event arrives, so the data is written
            // first. XCB_NONE tells it that the type was refused.
            notify.property = served ? property : XCB_NONE;
            xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
            xcb_flush(c);
        }
        std::free(event);
    }
    xcb_disconnect(c);
    return 0;
}
