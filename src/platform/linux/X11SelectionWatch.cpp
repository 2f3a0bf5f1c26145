#include "platform/linux/X11SelectionWatch.h"

// Qt before the X11 headers, whose macros clash with Qt names.
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include "platform/linux/XcbSupport.h"

namespace brimlet {

using XcbSupport::internAtom;
using XcbSupport::reply;

X11SelectionWatch::X11SelectionWatch(const std::string& selection, bool screenSuffix, QObject* parent)
    : QObject(parent) {
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    const xcb_query_extension_reply_t* xfixes =
        c && !xcb_connection_has_error(c) ? xcb_get_extension_data(c, &xcb_xfixes_id) : nullptr;
    if (!xfixes || !xfixes->present) {
        if (c) xcb_disconnect(c);
        return;
    }
    reply(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen && roots.rem > 1; ++i) xcb_screen_next(&roots);
    std::string name = screenSuffix ? selection + std::to_string(screen) : selection;
    uint32_t atom = internAtom(c, name.c_str());
    if (!atom) {
        xcb_disconnect(c);
        return;
    }
    connection_ = c;
    xfixesEvent_ = xfixes->first_event;
    xcb_xfixes_select_selection_input(c, roots.data->root, atom,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // A round trip: once it returns, the server watches for us, so a change
    // made by another client after this is never missed.
    reply(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom), nullptr));
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { drain(); });
    // Events read into xcb's queue during the wait never wake the notifier.
    QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection);
}

X11SelectionWatch::~X11SelectionWatch() {
    notifier_.reset();
    if (connection_) xcb_disconnect(connection_);
}

void X11SelectionWatch::drain() {
    bool changed = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        if ((event->response_type & 0x7f) == xfixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY) changed = true;
        std::free(event);
    }
    if (xcb_connection_has_error(connection_)) notifier_.reset();
    if (changed) Q_EMIT ownerChanged();
}

}  // namespace brimlet
