/*
 * Turns a key code into the keysym in its unshifted column by reading the server's keyboard map
 * over Qt's own X connection, which is borrowed and never closed here.
 */
#include "platform/linux/X11KeySymbols.h"

#include <xcb/xcb_keysyms.h>

#include <QGuiApplication>
#include <memory>

namespace brimlet::X11KeySymbols {

std::optional<uint32_t> unshifted(uint32_t keyCode) {
    // X key codes fit in one byte, so the cast below cannot wrap: 256 would otherwise become 0.
    if (keyCode == 0 || keyCode > 255) return std::nullopt;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return std::nullopt;
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(xcb_key_symbols_alloc(connection),
                                                                                &xcb_key_symbols_free);
    if (!symbols) return std::nullopt;
    xcb_keysym_t sym = xcb_key_symbols_get_keysym(symbols.get(), static_cast<xcb_keycode_t>(keyCode), 0);
    if (sym == XCB_NO_SYMBOL) return std::nullopt;
    return sym;
}

}  // namespace brimlet::X11KeySymbols
