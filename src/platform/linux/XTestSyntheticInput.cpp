#include "platform/linux/XTestSyntheticInput.h"

// Qt before the X11 headers, whose macros clash with Qt names.
#include <QGuiApplication>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>

namespace brimlet {

namespace {

xcb_keycode_t firstKeyCode(xcb_key_symbols_t* symbols, xcb_keysym_t sym) {
    std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(xcb_key_symbols_get_keycode(symbols, sym), &std::free);
    return codes ? codes.get()[0] : XCB_NO_SYMBOL;
}

}  // namespace

XTestSyntheticInput::XTestSyntheticInput() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11) return;
    connection_ = x11->connection();
    usesQtConnection_ = true;
    qtApplication_ = qGuiApp;
}

xcb_connection_t* XTestSyntheticInput::connection() const {
    if (usesQtConnection_ && !qtApplication_) return nullptr;
    return connection_;
}

XTestSyntheticInput::XTestSyntheticInput(xcb_connection_t* connection) : connection_(connection) {}

bool XTestSyntheticInput::isTrusted() {
    xcb_connection_t* c = connection();
    if (!c) return false;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_test_id);
    return extension && extension->present;
}

void XTestSyntheticInput::postPaste() {
    if (!isTrusted()) return;
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(xcb_key_symbols_alloc(connection_),
                                                                                &xcb_key_symbols_free);
    if (!symbols) return;
    xcb_keycode_t control = firstKeyCode(symbols.get(), XK_Control_L);
    xcb_keycode_t v = firstKeyCode(symbols.get(), XK_v);
    if (control == XCB_NO_SYMBOL || v == XCB_NO_SYMBOL) return;
    const xcb_window_t none = XCB_NONE;
    xcb_test_fake_input(connection_, XCB_KEY_PRESS, control, XCB_CURRENT_TIME, none, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_KEY_PRESS, v, XCB_CURRENT_TIME, none, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_KEY_RELEASE, v, XCB_CURRENT_TIME, none, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_KEY_RELEASE, control, XCB_CURRENT_TIME, none, 0, 0, 0);
    xcb_flush(connection_);
}

}  // namespace brimlet
