// The window manager's view of the desktop, played by the test: it sets the
// EWMH properties a window manager would set, on a small window of its own
// (so that no other test's panels take it for a full-screen application).
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "core/panel/FullScreenDetector.h"
#include "platform/linux/EWMHWindowList.h"

namespace brimlet {
namespace {

// Plays a window manager over a separate X connection and checks what EWMHWindowList makes of it.
// A test writes properties or moves windows here and flushes; the list gets no handle to this
// object, so the X server is the only path between them. QTest::qWaitFor keeps the Qt event loop
// running until the list has noticed, or fails after ten seconds. Each test asks ok() first and
// skips without a display, since the window and root are then 0.
struct FakeWindowManager {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = 0, window = 0;

    // Waits for the server's answer. The 0 passed as only_if_exists makes the server create a name
    // it does not know yet, so the result is 0 only when no reply came. The reply is allocated by
    // xcb and has to be freed here.
    xcb_atom_t atom(const char* name) {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        xcb_atom_t a = r ? r->atom : 0;
        std::free(r);
        return a;
    }
    bool ok() const { return !xcb_connection_has_error(c); }

    // The position, size and process set here are the numbers the tests compare against: 300 by
    // 200 at 100, 100, owned by 4242. The window is listed as a client but not yet active.
    FakeWindowManager() {
        if (!ok()) return;
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        window = createWindow(100, 100, 300, 200, 4242);
        xcb_map_window(c, window);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 32, 1,
                            &window);
        xcb_flush(c);
    }
    // Properties on the root window outlive the connection that set them, so they are deleted by
    // hand; otherwise the next test would start with an active window that no longer exists.
    ~FakeWindowManager() {
        if (!ok()) return;
        xcb_delete_property(c, root, atom("_NET_ACTIVE_WINDOW"));
        xcb_delete_property(c, root, atom("_NET_CLIENT_LIST_STACKING"));
        xcb_destroy_window(c, window);
        xcb_flush(c);
        xcb_disconnect(c);
    }
    // A window of process `pid`, not yet mapped.
    xcb_window_t createWindow(int16_t x, int16_t y, uint16_t width, uint16_t height, uint32_t pid) {
        xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, x, y, width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          xcb_setup_roots_iterator(xcb_get_setup(c)).data->root_visual, 0, nullptr);
        // The flush inside setPid also sends the creation request buffered just before it.
        setPid(w, pid);
        return w;
    }
    void setPid(xcb_window_t w, uint32_t pid) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_flush(c);
    }
    void activate() { activate(window); }
    void activate(xcb_window_t w) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &w);
        xcb_flush(c);
    }
    void resize(uint32_t width, uint32_t height) {
        // xcb reads the values in the order of the mask bits, so the width has to come before the
        // height.
        uint32_t values[] = {width, height};
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
        xcb_flush(c);
    }
    // The window stays mapped and keeps its size; the state property alone says it is hidden.
    void hide() {
        xcb_atom_t hidden = atom("_NET_WM_STATE_HIDDEN");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &hidden);
        xcb_flush(c);
    }
};

TEST(EWMHWindowList, FollowsTheActiveWindowWithoutPolling) {
    FakeWindowManager wm;
    if (!wm.ok()) GTEST_SKIP() << "no X display";
    EWMHWindowList list;
    ASSERT_TRUE(list.reportsChanges());
    int changes = 0;
    list.onActiveChange = [&] { ++changes; };
    // The same rectangle as the window's, so the window counts as full screen until it shrinks.
    Rect2D area{100, 100, 300, 200};

    wm.activate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes > 0; }, 10000));
    ASSERT_EQ(list.frontmostPID(), 4242);
    auto windows = list.onScreenWindows(4242);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0], (FullScreenDetector::Window{4242, 0, 100, 100, 300, 200, 1}));
    EXPECT_TRUE(FullScreenDetector::isFullScreen(windows, 4242, area));
    EXPECT_TRUE(list.onScreenWindows(77).empty());

    changes = 0;
    // 250 is less than the area's 300, so the window no longer covers it.
    wm.resize(250, 200);  // the active window's own change is reported
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes > 0; }, 10000));
    EXPECT_FALSE(FullScreenDetector::isFullScreen(list.onScreenWindows(4242), 4242, area));

    changes = 0;
    wm.hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes > 0; }, 10000));
    EXPECT_TRUE(list.onScreenWindows(4242).empty()) << "hidden windows are not on screen";
}

TEST(EWMHWindowList, ReportsAnotherWindowOfTheFrontApplication) {
    // The front application's second window goes full screen while the
    // first stays active: only that window's own event tells.
    FakeWindowManager wm;
    if (!wm.ok()) GTEST_SKIP() << "no X display";
    // It shares process 4242 with the active window but starts at 120 by 80, too small to cover
    // anything.
    xcb_window_t second = wm.createWindow(150, 150, 120, 80, 4242);
    xcb_map_window(wm.c, second);
    // Replaces the one-window list from the constructor, because a window missing from it would
    // not be counted in the wait for two below.
    xcb_window_t stacking[] = {wm.window, second};
    xcb_change_property(wm.c, XCB_PROP_MODE_REPLACE, wm.root, wm.atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW,
                        32, 2, stacking);
    wm.activate();
    EWMHWindowList list;
    int changes = 0;
    list.onActiveChange = [&] { ++changes; };
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.onScreenWindows(4242).size() == 2; }, 10000));
    QTest::qWait(200);  // the start's own events are read

    // Reset only after the quiet spell, so that a count above zero can come from nothing but the
    // request below.
    changes = 0;
    // In mask order: x, y, width, height.
    uint32_t values[] = {100, 100, 300, 200};
    xcb_configure_window(wm.c, second,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(wm.c);
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes > 0; }, 10000)) << "the inactive window's change is reported";
    xcb_destroy_window(wm.c, second);
    xcb_flush(wm.c);
}

TEST(EWMHWindowList, KeepsTheFrontProcessOnlyUntilTheDesktopSaysItChanged) {
    // What it remembers between checks must follow each change: another
    // window made active, the active window's process changed, no window
    // active at all.
    FakeWindowManager wm;
    if (!wm.ok()) GTEST_SKIP() << "no X display";
    // Neither mapped nor in the stacking list, so its process can be found only through the active
    // window property.
    xcb_window_t other = wm.createWindow(10, 10, 50, 50, 5151);
    wm.activate();
    EWMHWindowList list;
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.frontmostPID() == 4242; }, 10000));

    // Asks again while events are handled; the optional lets a test wait for "no front process" as
    // well as for a number.
    auto settles = [&](std::optional<int32_t> expected) {
        return QTest::qWaitFor([&] { return list.frontmostPID() == expected; }, 10000);
    };
    wm.activate(other);
    EXPECT_TRUE(settles(5151)) << "another window made active";

    // The active window property does not change here, so a list watching only the root window
    // would go on answering 5151.
    wm.setPid(other, 6262);
    EXPECT_TRUE(settles(6262)) << "the active window's process changed";

    xcb_delete_property(wm.c, wm.root, wm.atom("_NET_ACTIVE_WINDOW"));
    xcb_flush(wm.c);
    EXPECT_TRUE(settles(std::nullopt)) << "no window active";
    EXPECT_FALSE(list.activeWindow().has_value());

    wm.activate();
    EXPECT_TRUE(settles(4242)) << "the first window active again";
    xcb_destroy_window(wm.c, other);
    xcb_flush(wm.c);
}

}  // namespace
}  // namespace brimlet
