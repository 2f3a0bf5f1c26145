// Raising an agent's terminal: helper windows carry process ids, as terminal
// emulators' windows do. Without a window manager the server restacks the
// window itself, so the raise shows in the stacking order.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/linux/EWMHWindowActivator.h"
#include "support/TestSupport.h"

namespace brimlet {
namespace {

// Owns one X connection and the windows made on it. The process ids are mere numbers in a
// property, so no such process has to exist.
struct HelperWindows {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = 0;
    std::vector<xcb_window_t> windows;

    bool ok() const { return !xcb_connection_has_error(c); }
    xcb_atom_t atom(const char* name) {
        // The 0 asks the server to create the atom if it is new. XCB replies are allocated with
        // malloc and belong to the caller; a failed request gives null, which becomes atom 0.
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        xcb_atom_t a = r ? r->atom : 0;
        std::free(r);
        return a;
    }
    xcb_window_t add(uint32_t pid) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        // top() searches below this root, so it must be set before the first look, here or by the
        // test.
        root = screen->root;
        xcb_window_t window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 40, 40, 200, 120, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        // A new window is placed above its siblings, so the one added last is on top until
        // something restacks them.
        xcb_map_window(c, window);
        windows.push_back(window);
        sync();
        return window;
    }
    void setText(xcb_window_t window, const char* property, xcb_atom_t type, std::string_view value) {
        // WM_CLASS has a predefined atom, while other names are looked up on the server.
        xcb_atom_t name = std::strcmp(property, "WM_CLASS") == 0 ? static_cast<xcb_atom_t>(XCB_ATOM_WM_CLASS) : atom(property);
        // The length is passed explicitly, so values with NUL bytes inside arrive whole.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, name, type, 8, static_cast<uint32_t>(value.size()),
                            value.data());
        sync();
    }
    // The reply itself is of no interest. A connection's requests are handled in order, so once it
    // arrives everything sent before has taken effect and other clients can see it.
    void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
    // The topmost of our windows.
    xcb_window_t top() {
        // Windows of other programs may sit among or above ours; they are skipped, so only the
        // order of our own counts.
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
    // The server grants this mask on the root to one client at a time. An error on asking for it
    // therefore means that a window manager already holds it.
    uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT, none = 0;
    if (auto* error = xcb_request_check(
            helpers.c, xcb_change_window_attributes_checked(helpers.c, helpers.root, XCB_CW_EVENT_MASK, &redirect))) {
        std::free(error);
        GTEST_SKIP() << "a window manager runs";
    }
    // Given up again at once: while this connection held it, restacking by other clients would be
    // sent here as a request instead of being carried out.
    xcb_change_window_attributes(helpers.c, helpers.root, XCB_CW_EVENT_MASK, &none);
    xcb_window_t terminal = helpers.add(515151);
    xcb_window_t other = helpers.add(626262);
    // Confirms the starting order, without which the raise below would prove nothing.
    ASSERT_EQ(helpers.top(), other);

    EWMHWindowActivator activator;
    EXPECT_FALSE(activator.activateWindowOf({}));
    // An id that no window carries fails and must leave the stacking as it was, which the next
    // line checks.
    EXPECT_FALSE(activator.activateWindowOf({99999999}));
    EXPECT_EQ(helpers.top(), other);
    // The first id has no window, so the search has to go on to the second and raise the lower of
    // the two.
    EXPECT_TRUE(activator.activateWindowOf({99999999, 515151}));
    EXPECT_EQ(helpers.top(), terminal);
}

// An agent's terminal is named as its window's application: by desktop-file
// id and the entry's Name, else by window class.
TEST(EWMHWindowActivator, NamesTheApplicationOfAProcesssWindow) {
    test::TempDir data;
    // Only the entry written below can be found: the data home is the temporary directory and the
    // system list names one that doesn't exist, so installed applications can't change the
    // answers.
    test::ScopedEnv dataHome("XDG_DATA_HOME", data.path().string());
    test::ScopedEnv dataDirs("XDG_DATA_DIRS", (data.path() / "none").string());
    std::filesystem::create_directories(data.path() / "applications");
    test::writeFile(data.path() / "applications" / "org.kde.konsole.desktop",
                    "[Desktop Entry]\nType=Application\nName=Konsole\nExec=konsole\n");
    HelperWindows helpers;
    if (!helpers.ok()) GTEST_SKIP() << "no X display";
    xcb_window_t konsole = helpers.add(717171);
    // The id is the entry's file name without its .desktop ending.
    helpers.setText(konsole, "_KDE_NET_WM_DESKTOP_FILE", XCB_ATOM_STRING, "org.kde.konsole");
    // WM_CLASS holds two strings, instance and class, each closed by a NUL. The explicit length
    // keeps both: 8 + 8 = 16 bytes here and 6 + 6 = 12 for the next window.
    helpers.setText(konsole, "WM_CLASS", XCB_ATOM_STRING, std::string_view("konsole\0konsole\0", 16));
    xcb_window_t kitty = helpers.add(727272);
    helpers.setText(kitty, "WM_CLASS", XCB_ATOM_STRING, std::string_view("kitty\0kitty\0", 12));
    helpers.add(737373);  // a window with no name at all

    EWMHWindowActivator activator;
    // The capital K shows that the name came from the desktop entry, as the window class is all
    // lower case.
    EXPECT_EQ(activator.applicationNameOf({99999999, 717171}), "Konsole");
    EXPECT_EQ(activator.applicationNameOf({727272}), "kitty");
    // A window was found but says nothing of its application, which gives the same empty answer as
    // having no window at all.
    EXPECT_EQ(activator.applicationNameOf({737373}), std::nullopt);
    EXPECT_EQ(activator.applicationNameOf({99999999}), std::nullopt);
    EXPECT_EQ(activator.applicationNameOf({}), std::nullopt);
}

}  // namespace
}  // namespace brimlet
