#pragma once

// A client of an X display of its own, as the tests drive it: the panel
// window of a process, its shapes, the real pointer and keyboard (XTest),
// and plain windows of another program; and the application running with a
// scratch home and a session bus of its own.
#include <signal.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/AppProcess.h"
#include "support/TestSupport.h"

namespace brimlet::test {

template <class T>
std::unique_ptr<T, decltype(&std::free)> reply(T* r) {
    return {r, &std::free};
}

struct X11 {
    xcb_connection_t* c;
    xcb_window_t root = 0;
    xcb_atom_t wmPid = 0;
    // The display of DISPLAY, or the one named.
    explicit X11(const char* display = nullptr) : c(xcb_connect(display, nullptr)) {
        if (xcb_connection_has_error(c)) return;
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const char* name = "_NET_WM_PID";
        auto atom = reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr));
        wmPid = atom ? atom->atom : 0;
    }
    ~X11() { xcb_disconnect(c); }
    bool ok() const { return !xcb_connection_has_error(c) && root; }

    // The mapped override-redirect window of the process.
    std::optional<xcb_window_t> panelOf(pid_t pid) {
        auto tree = reply(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
        if (!tree) return std::nullopt;
        xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            auto attrs = reply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr));
            if (!attrs || !attrs->override_redirect || attrs->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            auto prop = reply(xcb_get_property_reply(
                c, xcb_get_property(c, 0, children[i], wmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr));
            if (prop && xcb_get_property_value_length(prop.get()) == 4 &&
                *static_cast<uint32_t*>(xcb_get_property_value(prop.get())) == static_cast<uint32_t>(pid))
                return children[i];
        }
        return std::nullopt;
    }

    struct Box {
        int x = 0, y = 0, width = 0, height = 0;
    };
    Box geometry(xcb_window_t w) {
        auto g = reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
        return g ? Box{g->x, g->y, g->width, g->height} : Box{};
    }
    // The visible shape's extent inside the window.
    Box shape(xcb_window_t w) {
        auto e = reply(xcb_shape_query_extents_reply(c, xcb_shape_query_extents(c, w), nullptr));
        if (!e || !e->bounding_shaped) return {};
        return {e->bounding_shape_extents_x, e->bounding_shape_extents_y, e->bounding_shape_extents_width,
                e->bounding_shape_extents_height};
    }
    // How many rectangles make up the part of the window that takes the pointer.
    int inputRectangles(xcb_window_t w) {
        auto r = reply(xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, w, XCB_SHAPE_SK_INPUT), nullptr));
        return r ? static_cast<int>(r->rectangles_len) : -1;
    }
    void movePointer(int x, int y) {
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, static_cast<int16_t>(x),
                            static_cast<int16_t>(y), 0);
        xcb_flush(c);
    }
    void button(bool press) {
        xcb_test_fake_input(c, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_flush(c);
    }
    // Wheel clicks: button 4 up, 5 down, 6 left, 7 right.
    void wheel(uint8_t button, int clicks = 1) {
        for (int i = 0; i < clicks; ++i) {
            xcb_test_fake_input(c, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, root, 0, 0, 0);
            xcb_test_fake_input(c, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, root, 0, 0, 0);
        }
        xcb_flush(c);
    }
    void click(int x, int y) {
        movePointer(x, y);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        button(true);
        button(false);
    }
    // Presses and releases the key of each character (lower-case letters and
    // spaces), then of `final` when given, as a keyboard would.
    void type(const std::string& text, std::optional<xcb_keysym_t> final = std::nullopt) {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
        auto press = [&](xcb_keysym_t keysym) {
            xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
            if (!codes) return;
            xcb_test_fake_input(c, XCB_KEY_PRESS, codes[0], XCB_CURRENT_TIME, root, 0, 0, 0);
            xcb_test_fake_input(c, XCB_KEY_RELEASE, codes[0], XCB_CURRENT_TIME, root, 0, 0, 0);
            xcb_flush(c);
            std::free(codes);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        };
        for (char ch : text) press(static_cast<xcb_keysym_t>(static_cast<unsigned char>(ch)));
        if (final) press(*final);
        xcb_key_symbols_free(symbols);
    }
    int screenWidth() { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->width_in_pixels; }
    // Whether `upper` lies above `lower` among the root window's children.
    bool isAbove(xcb_window_t upper, xcb_window_t lower) {
        auto tree = reply(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
        if (!tree) return false;
        xcb_window_t* children = xcb_query_tree_children(tree.get());
        int upperAt = -1, lowerAt = -1;
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            if (children[i] == upper) upperAt = i;
            if (children[i] == lower) lowerAt = i;
        }
        return upperAt >= 0 && lowerAt >= 0 && upperAt > lowerAt;
    }
    // A plain white window of another client across the top of the screen.
    xcb_window_t mapCoveringWindow(bool overrideRedirect) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_window_t w = xcb_generate_id(c);
        uint32_t values[] = {screen->white_pixel, overrideRedirect ? 1u : 0u};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, static_cast<uint16_t>(screenWidth()), 400, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(c, w);
        xcb_flush(c);
        return w;
    }
    void raise(xcb_window_t w) {
        uint32_t mode = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, w, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
        xcb_flush(c);
    }
};

struct RunningApp {
    TempDir home;
    // A session bus of the test's own, so the application's single-instance
    // name never meets another test's instance.
    PrivateSessionBus bus{false};
    std::map<std::string, std::optional<std::string>> env;
    std::unique_ptr<AppProcess> app;

    // On the display of DISPLAY, or the one named.
    explicit RunningApp(std::optional<std::string> display = std::nullopt) {
        env = {{"HOME", home.path().string()},
               {"XDG_CONFIG_HOME", (home / "config").string()},
               {"XDG_DATA_HOME", (home / "data").string()},
               {"BRIMLETBRIMLET_DATA_DIR", (home / "data").string()},
               {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
               {"QT_QPA_PLATFORM", "xcb"}};
        if (display) env["DISPLAY"] = *display;
        // Not the first launch: no welcome peek widening the shape. No hot
        // keys, which would take the combinations from the other tests on
        // this X server.
        std::filesystem::create_directories(home / "config/BrimletBrimlet");
        writeFile(home / "config/BrimletBrimlet/app.brimletbrimlet.json",
                  R"({"hasLaunchedBefore": true, "hotkeyToggle": null, "hotkeyClipboard": null})");
        app = std::make_unique<AppProcess>(std::vector<std::string>{}, env);
    }
    ~RunningApp() {
        if (app) app->stop(SIGTERM);
    }
    int command(const std::vector<std::string>& arguments) {
        return runProcess(BRIMLET_EXECUTABLE, arguments, {}, env).status;
    }
};

}  // namespace brimlet::test
