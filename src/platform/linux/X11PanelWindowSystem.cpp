#include "platform/linux/X11PanelWindowSystem.h"

// Qt before the X11 headers, whose macros clash with Qt names.
#include <QGuiApplication>
#include <QWidget>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace brimlet {

X11PanelWindowSystem::X11PanelWindowSystem() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    connection_ = x11->connection();
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection_, &xcb_shape_id);
    hasShape_ = shape && shape->present;
}

bool X11PanelWindowSystem::isCompositing() const {
    if (!connection_) return false;
    std::string name = "_NET_WM_CM_S" + std::to_string(screenNumber_);
    auto* atom = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    if (!atom) return false;
    uint32_t a = atom->atom;
    std::free(atom);
    if (a == XCB_NONE) return false;
    auto* owner = xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, a), nullptr);
    bool composited = owner && owner->owner != XCB_NONE;
    std::free(owner);
    return composited;
}

void X11PanelWindowSystem::setInputRegion(QWidget& window, const QRegion& region) {
    if (!connection_ || !hasShape_ || !window.windowHandle()) return;
    auto id = static_cast<xcb_window_t>(window.winId());
    double scale = window.devicePixelRatioF();
    std::vector<xcb_rectangle_t> rects;
    for (const QRect& r : region) {
        rects.push_back({static_cast<int16_t>(r.x() * scale), static_cast<int16_t>(r.y() * scale),
                         static_cast<uint16_t>(r.width() * scale), static_cast<uint16_t>(r.height() * scale)});
    }
    xcb_shape_rectangles(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0,
                         static_cast<uint32_t>(rects.size()), rects.data());
    xcb_flush(connection_);
}

void X11PanelWindowSystem::resignFocus(QWidget& window) {
    if (!connection_ || !window.windowHandle()) return;
    // The panel bypasses the window manager, which therefore never takes the
    // focus back by itself.
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    xcb_flush(connection_);
}

}  // namespace brimlet
