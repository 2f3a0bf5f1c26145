// Raising an agent's terminal: helper windows carry process ids, as terminal
// emulators' windows do. Without a window manager the server restacks the
// window itself, so the raise shows in the stacking order.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/linux/EWMHWindowActivator.h"

namespace brimlet {
namespace {

struct HelperWindows {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = 0;
    std::vector<xcb_window_t> windows;

    bool ok() const { return !xcb_connection_has_error(c); }
    xcb_atom_t atom(const char* name) {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        xcb_atom_t a = r ? r->atom : 0;
        std::free(r);
        return a;
    }
    xcb_window_t add(uint32_t pid) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        root = screen->root;
        xcb_window_t window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 40, 40, 200, 120, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_map_window(c, window);
        windows.push_back(window);
        sync();
        return window;
    }
    void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
    // The topmost of our windows.
    xcb_window_t top() {
        sync();
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
        xcb_window_t found = 0;
        if (tree) {
            xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
                for (xcb_window_t w : windows)
                    if (children[i] == w) found = w;  // bottom to top: the last one wins
            std::free(tree);
        }
        return found;
    }
    ~HelperWindows() {
        for (xcb_window_t w : windows) xcb_destroy_window(c, w);
        xcb_flush(c);
        xcb_disconnect(c);
    }
};

TEST(EWMHWindowActivator, RaisesAWindowOfTheFirstProcessThatHasOne) {
    HelperWindows helpers;
    if (!helpers.ok()) GTEST_SKIP() << "no X display";
    // With a window manager (some client redirecting the root), raising is its job.
    helpers.root = xcb_setup_roots_iterator(xcb_get_setup(helpers.c)).data->root;
    uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT, none = 0;
    if (auto* error = xcb_request_check(
            helpers.c, xcb_change_window_attributes_checked(helpers.c, helpers.root, XCB_CW_EVENT_MASK, &redirect))) {
        std::free(error);
        GTEST_SKIP() << "a window manager runs";
    }
    xcb_change_window_attributes(helpers.c, helpers.root, XCB_CW_EVENT_MASK, &none);
    xcb_window_t terminal = helpers.add(515151);
    xcb_window_t other = helpers.add(626262);
    ASSERT_EQ(helpers.top(), other);

    EWMHWindowActivator activator;
    EXPECT_FALSE(activator.activateWindowOf({}));
    EXPECT_FALSE(activator.activateWindowOf({99999999}));
    EXPECT_EQ(helpers.top(), other);
    EXPECT_TRUE(activator.activateWindowOf({99999999, 515151}));
    EXPECT_EQ(helpers.top(), terminal);
}

}  // namespace
}  // namespace brimlet
