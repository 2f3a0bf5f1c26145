#pragma once

struct xcb_connection_t;

namespace brimlet::X11ConnectionPool {

// The backends' own X connections (pointer monitor, window list, panel
// watch, pasteboard) each begin with a handshake with the server. The
// application opens them ahead on a helper thread while Qt starts, and the
// backends take them from here.

// Starts opening `count` connections to $DISPLAY on a helper thread, each
// with what the server says of XInput and XFixes already asked.
void prepare(int count);

// A connection opened ahead while one is left (waiting for the helper when
// it is still at it), else a new one: as xcb_connect(nullptr, nullptr), so
// check xcb_connection_has_error.
xcb_connection_t* open();

}  // namespace brimlet::X11ConnectionPool
