/*
 * Pastes into another application by faking Control+V through the XTEST extension.
 * rememberFrontWindow() has to run while the target is still in front; postPaste() later gives
 * that window the focus back and sends the keys. The connection is Qt's own or one handed in, and
 * connection() decides whether it may still be used.
 */
#include "platform/linux/XTestSyntheticInput.h"

// Qt before the X11 headers, whose macros clash with Qt names.
#include <QGuiApplication>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include "platform/linux/XcbSupport.h"

namespace brimlet {

namespace {

xcb_keycode_t firstKeyCode(xcb_key_symbols_t* symbols, xcb_keysym_t sym) {
    std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(xcb_key_symbols_get_keycode(symbols, sym), &std::free);
    // xcb ends the list with XCB_NO_SYMBOL, so an empty list and a null one give the same answer.
    return codes ? codes.get()[0] : XCB_NO_SYMBOL;
}

}  // namespace

XTestSyntheticInput::XTestSyntheticInput() {
    // Null when there is no application or Qt does not run on X11, as under Wayland; nothing is
    // set up then.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11) return;
    connection_ = x11->connection();
    usesQtConnection_ = true;
    qtApplication_ = qGuiApp;
}

xcb_connection_t* XTestSyntheticInput::connection() const {
    // Qt closes its connection along with the application, so the stored pointer must not be
    // handed out after that. A connection passed to the other constructor is returned as it is.
    if (usesQtConnection_ && !qtApplication_) return nullptr;
    return connection_;
}

XTestSyntheticInput::XTestSyntheticInput(xcb_connection_t* connection) : connection_(connection) {}

// Tests only that the server offers XTEST; the user is asked for nothing.
bool XTestSyntheticInput::isTrusted() {
    xcb_connection_t* c = connection();
    if (!c) return false;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_test_id);
    return extension && extension->present;
}

namespace {
uint32_t atom(xcb_connection_t* c, const char* name) {
    return XcbSupport::internAtom(c, name);
}

uint32_t activeWindow(xcb_connection_t* c, uint32_t root) {
    uint32_t active = atom(c, "_NET_ACTIVE_WINDOW");
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, active, XCB_ATOM_WINDOW, 0, 1), nullptr), &std::free);
    // A missing property comes back with format 0, so without a window manager that sets it the
    // result is 0.
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4) return 0;
    return *static_cast<uint32_t*>(xcb_get_property_value(r.get()));
}

uint32_t rootOf(xcb_connection_t* c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}
}  // namespace

void XTestSyntheticInput::rememberFrontWindow() {
    xcb_connection_t* c = connection();
    if (!c) return;
    uint32_t window = activeWindow(c, rootOf(c));
    // Without an active window the input focus serves instead. Its "none" and "pointer root"
    // values are not windows and are left out.
    if (!window) {
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
        if (focus && focus->focus != XCB_INPUT_FOCUS_POINTER_ROOT && focus->focus != XCB_NONE) window = focus->focus;
    }
    // Zero is stored too: it forgets an earlier target, and postPaste() then types into whatever
    // has the focus.
    remembered_ = window;
}

// Uses connection_ directly, so the caller must have checked it; postPaste() does so through
// isTrusted().
void XTestSyntheticInput::activateRemembered() {
    if (!remembered_) return;
    xcb_window_t root = rootOf(connection_);
    // Through the window manager when there is one (it raises and focuses),
    // and directly, which is all there is without one.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = remembered_;
    message.type = atom(connection_, "_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 2;  // from a pager-like tool: honoured at once
    message.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the root with the substructure masks, because that is where a window manager listens
    // for such requests.
    xcb_send_event(connection_, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, remembered_, XCB_CURRENT_TIME);
    xcb_flush(connection_);
}

void XTestSyntheticInput::postPaste() {
    if (!isTrusted()) return;
    activateRemembered();
    // Key codes depend on the keyboard layout, so they are looked up anew for each paste.
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(xcb_key_symbols_alloc(connection_),
                                                                                &xcb_key_symbols_free);
    if (!symbols) return;
    xcb_keycode_t control = firstKeyCode(symbols.get(), XK_Control_L);
    xcb_keycode_t v = firstKeyCode(symbols.get(), XK_v);
    // Both codes are checked before the first press, so Control is never left held down for want
    // of a V.
    if (control == XCB_NO_SYMBOL || v == XCB_NO_SYMBOL) return;
    const xcb_window_t none = XCB_NONE;
    // Control goes down first and up last, so that V arrives as a shortcut. The server takes one
    // connection's requests in order, so the direct focus request comes before these keys.
    xcb_test_fake_input(connection_, XCB_KEY_PRESS, control, XCB_CURRENT_TIME, none, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_KEY_PRESS, v, XCB_CURRENT_TIME, none, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_KEY_RELEASE, v, XCB_CURRENT_TIME, none, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_KEY_RELEASE, control, XCB_CURRENT_TIME, none, 0, 0, 0);
    // Sends the four events now instead of leaving them in xcb's buffer.
    xcb_flush(connection_);
}

}  // namespace brimlet
