// The panel of the running application on a real X server: where its window
// sits, how the real pointer opens and closes it, and the command line.
#include <gtest/gtest.h>
#include <signal.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include "core/storage/BrimletDataStore.h"
#include "core/tasks/TaskItem.h"
#include "core/text/Calendar.h"
#include "support/AppProcess.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

template <class T>
std::unique_ptr<T, decltype(&std::free)> reply(T* r) {
    return {r, &std::free};
}

struct X11 {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = 0;
    xcb_atom_t wmPid = 0;
    X11() {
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

    RunningApp() {
        env = {{"HOME", home.path().string()},
               {"XDG_CONFIG_HOME", (home / "config").string()},
               {"XDG_DATA_HOME", (home / "data").string()},
               {"BRIMLETBRIMLET_DATA_DIR", (home / "data").string()},
               {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
               {"QT_QPA_PLATFORM", "xcb"}};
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

constexpr int closedWidth = 190 + 2 * 6, closedHeight = 24;
constexpr int openWidth = 660 + 2 * 12, openHeight = 244;

class PanelX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x.ok()) GTEST_SKIP() << "no X display";
        if (!app.bus.running()) GTEST_SKIP() << "no dbus-daemon";
        x.movePointer(x.screenWidth() / 2, 700);
        ASSERT_TRUE(
            waitUntil([&] { return (window = x.panelOf(app.app->pid())).has_value(); }, std::chrono::seconds(30)))
            << app.app->log();
    }
    // A generous bound: a loaded machine only makes the wait longer.
    bool shapeBecomes(int width, int height, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        return waitUntil(
            [&] {
                auto s = x.shape(*window);
                return s.width == width && s.height == height;
            },
            timeout);
    }
    X11 x;
    RunningApp app;
    std::optional<xcb_window_t> window;
};

TEST_F(PanelX11, WindowHangsFromTheTopCentreShapedLikeTheClosedCutOut) {
    auto g = x.geometry(*window);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.width, 660 + 56);
    EXPECT_EQ(g.height, 244 + 28);
    EXPECT_NEAR(g.x + g.width / 2.0, x.screenWidth() / 2.0, 1);
    EXPECT_TRUE(shapeBecomes(closedWidth, closedHeight)) << x.shape(*window).width << "x" << x.shape(*window).height;
    auto s = x.shape(*window);
    EXPECT_NEAR(g.x + s.x + s.width / 2.0, x.screenWidth() / 2.0, 1);
    EXPECT_EQ(x.inputRectangles(*window), 0) << "an idle closed panel lets every click through";
    x.movePointer(x.screenWidth() / 2, 8);
    EXPECT_TRUE(waitUntil([&] { return x.inputRectangles(*window) > 0; }, std::chrono::seconds(30)))
        << "hovered, the shape takes clicks";
}

TEST_F(PanelX11, PointerOnTheCutOutOpensItAndLeavingClosesIt) {
    ASSERT_TRUE(shapeBecomes(closedWidth, closedHeight));
    int centre = x.screenWidth() / 2;
    x.movePointer(centre, 8);
    // The hover shape lasts only until the panel opens: a slow (sanitizer)
    // build may look after it has gone, so either shape ends the wait.
    EXPECT_TRUE(waitUntil(
        [&] {
            auto s = x.shape(*window);
            return (s.width == closedWidth + 12 && s.height == closedHeight + 3) || s.width == openWidth;
        },
        std::chrono::seconds(30)))
        << "hovering grows the shape first";
    EXPECT_TRUE(shapeBecomes(openWidth, openHeight)) << x.shape(*window).width;
    // What the screen shows, for a look.
    QDir().mkpath(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/panel"));
    QGuiApplication::primaryScreen()
        ->grabWindow(0, centre - 420, 0, 840, 300)
        .save(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/panel/x11-open.png"));
    x.movePointer(centre, 150);  // inside the open panel
    x.movePointer(centre, 700);
    EXPECT_TRUE(shapeBecomes(closedWidth, closedHeight)) << x.shape(*window).width;
}

TEST_F(PanelX11, CommandLineOpensTogglesAndClosesThePanel) {
    ASSERT_TRUE(shapeBecomes(closedWidth, closedHeight));
    // The listener is up shortly after the window; retry the first command.
    ASSERT_TRUE(waitUntil(
        [&] {
            app.command({"--open", "tasks"});
            return shapeBecomes(openWidth, openHeight, std::chrono::milliseconds(800));
        },
        std::chrono::seconds(30)));
    EXPECT_EQ(app.command({"--toggle"}), 0);
    EXPECT_TRUE(shapeBecomes(closedWidth, closedHeight));
    EXPECT_EQ(app.command({"--toggle"}), 0);
    EXPECT_TRUE(shapeBecomes(openWidth, openHeight));
    EXPECT_EQ(app.command({"--close"}), 0);
    EXPECT_TRUE(shapeBecomes(closedWidth, closedHeight));
}

TEST_F(PanelX11, ATaskTypedIntoTheTasksTabIsSavedDatedAndPlannedByDraggingItsCard) {
    ASSERT_TRUE(shapeBecomes(closedWidth, closedHeight));
    ASSERT_TRUE(waitUntil(
        [&] {
            app.command({"--open", "tasks"});
            return shapeBecomes(openWidth, openHeight, std::chrono::milliseconds(800));
        },
        std::chrono::seconds(30)));
    auto g = x.geometry(*window);
    // The entry field, right of the mode picker, in the panel's first row.
    x.click(g.x + 428, g.y + 52);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    x.type("pay rent every month by friday", 0xff0d /* Return */);
    BrimletDataStore store{JSONFileStore(app.home / "data")};
    auto rent = [&]() -> std::optional<TaskItem> {
        for (const auto& task : store.loadTasks())
            if (task.title == "pay rent") return task;
        return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return rent().has_value(); })) << app.app->log();
    EXPECT_EQ(rent()->repeatRule, TaskRepeat::monthly);
    ASSERT_TRUE(rent()->deadline);
    Calendar calendar = Calendar::current();
    EXPECT_EQ(calendar.weekday(*rent()->deadline), 6) << "by friday";
    EXPECT_TRUE(rent()->day) << "a repeating task is planned";

    // The week board: the card goes from Today's column to the day after tomorrow's.
    x.click(g.x + 143, g.y + 51);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    x.movePointer(g.x + 256, g.y + 112);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    x.button(true);
    for (int step = 1; step <= 12; ++step) {
        x.movePointer(g.x + 256 + step * (543 - 256) / 12, g.y + 112 + step * (175 - 112) / 12);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    QDir().mkpath(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/panel"));
    QGuiApplication::primaryScreen()
        ->grabWindow(0, g.x, g.y, g.width, g.height)
        .save(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/panel/x11-tasks-drag.png"));
    x.button(false);
    Date inTwoDays = *calendar.addingDays(2, calendar.startOfDay(Date::now()));
    EXPECT_TRUE(waitUntil([&] { return rent() && rent()->day == inTwoDays; })) << app.app->log();
    EXPECT_TRUE(shapeBecomes(openWidth, openHeight)) << "the panel stays open";
}

TEST_F(PanelX11, StaysAboveAnotherProgramsWindowMappedOrRaisedOverIt) {
    ASSERT_TRUE(shapeBecomes(closedWidth, closedHeight));
    int centre = x.screenWidth() / 2;
    auto panelShowsAtTheTop = [&] {
        QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, centre - 5, 2, 10, 10).toImage();
        return !shot.isNull() && qGray(shot.pixel(5, 5)) < 40;  // black panel, not the white window
    };
    for (bool overrideRedirect : {false, true}) {
        xcb_window_t other = x.mapCoveringWindow(overrideRedirect);
        EXPECT_TRUE(waitUntil([&] { return x.isAbove(*window, other); })) << "mapped over the closed panel";
        EXPECT_TRUE(waitUntil(panelShowsAtTheTop));
        x.raise(other);
        EXPECT_TRUE(waitUntil([&] { return x.isAbove(*window, other); })) << "raised over the closed panel";
        xcb_destroy_window(x.c, other);
        xcb_flush(x.c);
    }
    // Open, too: hovering opens it in sight, above the other window.
    xcb_window_t other = x.mapCoveringWindow(false);
    x.movePointer(centre, 8);
    ASSERT_TRUE(shapeBecomes(openWidth, openHeight)) << x.shape(*window).width;
    x.raise(other);
    EXPECT_TRUE(waitUntil([&] { return x.isAbove(*window, other); })) << "raised over the open panel";
    EXPECT_TRUE(waitUntil(panelShowsAtTheTop));
    QDir().mkpath(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/panel"));
    QGuiApplication::primaryScreen()
        ->grabWindow(0, centre - 420, 0, 840, 420)
        .save(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/panel/x11-open-over-window.png"));
    xcb_destroy_window(x.c, other);
    xcb_flush(x.c);
}

}  // namespace
}  // namespace brimlet::test
