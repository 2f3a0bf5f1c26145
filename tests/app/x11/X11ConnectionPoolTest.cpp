// The backends' X connections opened ahead: each is handed out once and
// works, and asking past them still gives a connection of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "platform/linux/X11ConnectionPool.h"

#include <xcb/xcb.h>

namespace brimlet::test {
namespace {

bool answers(xcb_connection_t* c) {
    auto* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    std::free(focus);
    return focus != nullptr;
}

TEST(X11ConnectionPool, ConnectionsOpenedAheadAreEachHandedOutOnceAndLaterOnesAreNew) {
    xcb_connection_t* probe = xcb_connect(nullptr, nullptr);
    bool server = !xcb_connection_has_error(probe);
    xcb_disconnect(probe);
    if (!server) GTEST_SKIP() << "no X server";

    X11ConnectionPool::prepare(2);
    std::set<xcb_connection_t*> handedOut;
    for (int i = 0; i < 3; ++i) {
        xcb_connection_t* c = X11ConnectionPool::open();
        ASSERT_FALSE(xcb_connection_has_error(c)) << "connection " << i;
        EXPECT_TRUE(answers(c)) << "connection " << i;
        EXPECT_TRUE(handedOut.insert(c).second) << "connection " << i << " was handed out before";
    }
    for (xcb_connection_t* c : handedOut) xcb_disconnect(c);
}

}  // namespace
}  // namespace brimlet::test
