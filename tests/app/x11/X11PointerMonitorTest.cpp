// The desktop-wide pointer against the real X server: presses, drags and the
// drag selection arrive in the order the server sent them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/linux/X11PointerMonitor.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace brimlet::test {
namespace {

using Type = PointerMonitor::EventType;

// Another application: its pointer through XTest, and a window that can own
// the drag selection as a drag source does when its drag begins.
struct DragSourceClient {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = 0, window = 0;
    xcb_atom_t selection = 0;
    DragSourceClient() {
        if (xcb_connection_has_error(c)) return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        root = screen->root;
        window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        const char* name = "XdndSelection";
        auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        if (atom) selection = atom->atom;
        std::free(atom);
    }
    ~DragSourceClient() {
        button(false);
        xcb_set_selection_owner(c, XCB_NONE, selection, XCB_CURRENT_TIME);
        xcb_destroy_window(c, window);
        sync();
        xcb_disconnect(c);
    }
    bool ok() const { return !xcb_connection_has_error(c) && selection; }
    void button(bool down) {
        xcb_test_fake_input(c, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    void move(int x, int y) {
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, static_cast<int16_t>(x),
                            static_cast<int16_t>(y), 0);
    }
    void takeDragSelection() { xcb_set_selection_owner(c, window, selection, XCB_CURRENT_TIME); }
    // A round trip: the server has handled (and sent out the events of) all of the above.
    void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
};

struct Seen {
    Type type;
    int64_t dragCount;
};

TEST(X11PointerMonitor, APressAndTheDragItStartsArrivingTogetherStayInOrder) {
    X11PointerMonitor monitor;
    DragSourceClient source;
    if (!monitor.isAvailable() || !source.ok()) GTEST_SKIP() << "no X server with XInput 2 and XFixes";
    std::vector<Seen> seen;
    monitor.onEvent = [&](const PointerMonitor::Event& e) { seen.push_back({e.type, monitor.dragChangeCount()}); };
    source.move(400, 400);
    source.sync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.empty(); }, 10000));
    int64_t before = monitor.dragChangeCount();
    seen.clear();

    // A machine too busy to read between the press, the drag taking the
    // selection and the first move: all of them wait in one read.
    source.button(true);
    source.takeDragSelection();
    source.move(420, 380);
    source.sync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.empty() && seen.back().type == Type::leftMouseDragged; }, 10000));
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front().type, Type::leftMouseDown);
    EXPECT_EQ(seen.front().dragCount, before) << "the press counted a drag that began after it";
    EXPECT_EQ(seen.back().dragCount, before + 1);

    source.button(false);
    source.sync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.back().type == Type::leftMouseUp; }, 10000));
}

}  // namespace
}  // namespace brimlet::test
