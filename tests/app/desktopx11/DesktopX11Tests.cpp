// The panel on a display of the test's own under a real window manager
// (openbox): the keyboard while another program holds it, and full-screen
// windows coming to the front and going back.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "core/panel/FullScreenDetector.h"
#include "core/storage/BrimletDataStore.h"
#include "core/tasks/TaskItem.h"
#include "platform/linux/EWMHWindowList.h"
#include "support/PrivateDisplay.h"
#include "support/TestSupport.h"
#include "support/X11Client.h"

namespace brimlet::test {
namespace {

constexpr int screenWidth = 1280, screenHeight = 800, centre = screenWidth / 2;
constexpr int openWidth = 660 + 2 * 12, closedWidth = 190 + 2 * 6;

// The test's own client windows, as another program's: a process id of its
// choosing (or none, as Tk and Xt programs leave it), full screen or not.
struct Client : X11 {
    using X11::X11;

    xcb_atom_t atom(const char* name) {
        auto r = reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr));
        return r ? r->atom : 0;
    }
    xcb_window_t map(int x, int y, int width, int height, std::optional<uint32_t> pid, bool fullScreen) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_window_t w = xcb_generate_id(c);
        uint32_t white = screen->white_pixel;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, static_cast<int16_t>(x), static_cast<int16_t>(y),
                          static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &white);
        if (pid) xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, wmPid, XCB_ATOM_CARDINAL, 32, 1, &*pid);
        if (fullScreen) {
            xcb_atom_t state = atom("_NET_WM_STATE_FULLSCREEN");
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &state);
        }
        xcb_map_window(c, w);
        xcb_flush(c);
        return w;
    }
    // Asks the window manager to bring the window to the front, as a pager does.
    void activate(xcb_window_t w) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = w;
        event.type = atom("_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 2;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(c);
    }
    // Activates the window until the window manager has done it (a window
    // just mapped may not be managed yet), with `wait` passing the time.
    template <class Wait>
    bool bringToFront(xcb_window_t w, Wait wait) {
        for (int attempt = 0; attempt < 50; ++attempt) {
            activate(w);
            if (wait([&] { return active() == w; }, 200)) return true;
        }
        return false;
    }
    // Whether the process shows a tooltip window.
    bool showsTooltip(pid_t pid) {
        xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE"), tooltip = atom("_NET_WM_WINDOW_TYPE_TOOLTIP");
        auto tree = reply(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
        if (!tree) return false;
        xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            auto attrs = reply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr));
            if (!attrs || attrs->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            auto owner = reply(xcb_get_property_reply(
                c, xcb_get_property(c, 0, children[i], wmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr));
            if (!owner || xcb_get_property_value_length(owner.get()) != 4 ||
                *static_cast<uint32_t*>(xcb_get_property_value(owner.get())) != static_cast<uint32_t>(pid))
                continue;
            auto types = reply(
                xcb_get_property_reply(c, xcb_get_property(c, 0, children[i], type, XCB_ATOM_ATOM, 0, 8), nullptr));
            if (!types) continue;
            auto* values = static_cast<xcb_atom_t*>(xcb_get_property_value(types.get()));
            for (int k = 0; k < xcb_get_property_value_length(types.get()) / 4; ++k)
                if (values[k] == tooltip) return true;
        }
        return false;
    }
    // The screen's colour at a point, as 0xRRGGBB.
    uint32_t pixel(int x, int y) {
        auto image = reply(xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(x), static_cast<int16_t>(y), 1, 1, ~0u),
            nullptr));
        if (!image || xcb_get_image_data_length(image.get()) < 4) return 0;
        const uint8_t* bytes = xcb_get_image_data(image.get());
        return uint32_t(bytes[2]) << 16 | uint32_t(bytes[1]) << 8 | bytes[0];
    }
    xcb_window_t inputFocus() {
        auto r = reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return r ? r->focus : XCB_NONE;
    }
    xcb_window_t active() {
        auto r = reply(xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1), nullptr));
        if (!r || xcb_get_property_value_length(r.get()) != 4) return XCB_NONE;
        return *static_cast<xcb_window_t*>(xcb_get_property_value(r.get()));
    }
};

// Waits for a condition, the time passing in a sleep (the application runs
// elsewhere) or in this process's event loop (its own window list).
bool plainWait(const std::function<bool()>& condition, int milliseconds) {
    return waitUntil(condition, std::chrono::milliseconds(milliseconds));
}
bool qtWait(const std::function<bool()>& condition, int milliseconds) {
    return QTest::qWaitFor(condition, milliseconds);
}

class Openbox : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display.running()) GTEST_SKIP() << "no Xvfb";
        if (!display.startWindowManager({"openbox"})) GTEST_SKIP() << "no openbox";
        x.emplace(display.name().c_str());
        ASSERT_TRUE(x->ok());
    }
    PrivateDisplay display{screenWidth, screenHeight};
    std::optional<Client> x;
};

class OpenboxApp : public Openbox {
protected:
    void SetUp() override {
        Openbox::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        app = std::make_unique<RunningApp>(display.name());
        if (!app->bus.running()) GTEST_SKIP() << "no dbus-daemon";
        x->movePointer(centre, 700);
        ASSERT_TRUE(waitUntil([&] { return (panel = x->panelOf(app->app->pid())).has_value(); },
                              std::chrono::seconds(30)))
            << app->app->log();
    }
    int shapeWidth() { return panel ? x->shape(*panel).width : 0; }
    bool panelShows() { return x->panelOf(app->app->pid()).has_value(); }
    // What the screen shows now, for a look.
    void screenshot(const std::string& name) {
        std::string path = std::string(BRIMLET_TEST_OUTPUT_DIR "/desktop/") + name + ".png";
        std::filesystem::create_directories(BRIMLET_TEST_OUTPUT_DIR "/desktop");
        runProcess("/usr/bin/import", {"-window", "root", path}, {}, {{"DISPLAY", display.name()}});
    }

    std::unique_ptr<RunningApp> app;
    std::optional<xcb_window_t> panel;
};

// How many keys xev reported.
int keysSeen(const std::filesystem::path& log) {
    std::string text = readFile(log);
    int count = 0;
    for (size_t at = text.find("KeyPress event"); at != std::string::npos; at = text.find("KeyPress event", at + 1))
        ++count;
    return count;
}

TEST_F(OpenboxApp, TextTypedIntoAHoverOpenedPanelLandsInTheClickedFieldNotInTheProgramBehind) {
    std::filesystem::path xevLog = app->home / "xev.log";
    ASSERT_GT(display.start({"xev", "-geometry", "500x300+100+450"}, xevLog.string()), 0);
    auto giveXevTheKeyboard = [&] {
        return runProcess("/usr/bin/xdotool", {"search", "--sync", "--name", "Event Tester", "windowactivate", "--sync"}, {},
                          {{"DISPLAY", display.name()}})
                   .status == 0;
    };
    ASSERT_TRUE(giveXevTheKeyboard());
    ASSERT_TRUE(waitUntil([&] { return shapeWidth() == closedWidth; }, std::chrono::seconds(30)));

    BrimletDataStore store{JSONFileStore(app->home / "data")};
    auto notes = [&] { return store.loadNotes(); };
    auto hasTask = [&](const std::string& title) {
        for (const auto& task : store.loadTasks())
            if (task.title == title) return true;
        return false;
    };
    struct Field {
        const char* name;
        int tabX;            // the tab's button in the header
        int fieldX, fieldY;  // a point in the field
        const char* text;
        bool submit;
        std::function<bool()> landed;  // none: seen in the screenshot only
    };
    const Field fields[] = {
        {"notepad", 451, 600, 120, "echo typed", false, [&] { return notes() == "echo typed"; }},
        {"task entry", 422, 750, 52, "call the bank", true, [&] { return hasTask("call the bank"); }},
        {"clipboard search", 794, 425, 50, "needle", false, nullptr},
        {"focus label", 765, 570, 85, "deep work", false, nullptr},
    };
    auto openByHover = [&] {
        x->movePointer(centre, 400);
        x->movePointer(centre, 9);
        return waitUntil([&] { return shapeWidth() == openWidth; }, std::chrono::seconds(30));
    };
    // A click on the other program closes the panel (one being typed in stays
    // open when the pointer leaves).
    auto closeByClickingOutside = [&] {
        x->click(300, 600);
        return waitUntil([&] { return shapeWidth() == closedWidth; }, std::chrono::seconds(60));
    };
    // The chosen tab's button sits on a white disc; its left edge is clear
    // of the symbol. Seen there only once the opening has settled.
    auto tabShownChosen = [&](int tabX) { return x->pixel(tabX - 10, 16) == 0xffffff; };
    for (const Field& field : fields) {
        SCOPED_TRACE(field.name);
        // The panel reopens on the tab it showed last: choose it first, so
        // that the field is the first thing clicked in the reopened panel.
        // A click while the panel is still growing may miss the button.
        ASSERT_TRUE(openByHover());
        bool chosen = false;
        for (int attempt = 0; attempt < 10 && !chosen; ++attempt) {
            x->click(field.tabX, 16);
            chosen = waitUntil([&] { return tabShownChosen(field.tabX); }, std::chrono::seconds(3));
        }
        ASSERT_TRUE(chosen) << "the tab was chosen";
        ASSERT_TRUE(closeByClickingOutside());

        ASSERT_TRUE(giveXevTheKeyboard());
        int before = keysSeen(xevLog);
        ASSERT_TRUE(openByHover());
        ASSERT_TRUE(waitUntil([&] { return tabShownChosen(field.tabX); }, std::chrono::seconds(30)))
            << "the panel reopened on the tab, settled";
        // The pane's content comes in after the header: the field is there
        // once its point shows the same (not black) colour a while.
        ASSERT_TRUE(waitUntil(
            [&] {
                uint32_t seen = x->pixel(field.fieldX, field.fieldY);
                for (int look = 0; look < 3; ++look) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    if (x->pixel(field.fieldX, field.fieldY) != seen) return false;
                }
                return seen != 0;
            },
            std::chrono::seconds(30)))
            << "the field is drawn";
        x->click(field.fieldX, field.fieldY);
        // Keys go wherever the focus is when they are pressed: a user types
        // once the click has taken effect, and so does the test.
        ASSERT_TRUE(waitUntil([&] { return x->inputFocus() == *panel; }, std::chrono::seconds(30)))
            << "the click gave the panel the keyboard";
        x->type(field.text, field.submit ? std::optional<xcb_keysym_t>(0xff0d /* Return */) : std::nullopt);
        if (field.landed) {
            EXPECT_TRUE(waitUntil(field.landed, std::chrono::seconds(30))) << app->app->log();
        }
        // Nothing to wait for when nothing should come: a moment for stray keys.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        screenshot(std::string("typed-") + std::regex_replace(field.name, std::regex(" "), "-"));
        EXPECT_EQ(keysSeen(xevLog), before) << "no key reached the program behind";
        ASSERT_TRUE(closeByClickingOutside());
    }
}

TEST_F(OpenboxApp, TooltipsShowOnAPanelOpenedByHoverWhileAnotherProgramHasTheKeyboard) {
    xcb_window_t other = x->map(100, 450, 500, 300, 4343, false);
    ASSERT_TRUE(x->bringToFront(other, plainWait));
    ASSERT_TRUE(waitUntil([&] { return shapeWidth() == closedWidth; }, std::chrono::seconds(30)));
    x->movePointer(centre, 400);
    x->movePointer(centre, 9);
    ASSERT_TRUE(waitUntil([&] { return shapeWidth() == openWidth; }, std::chrono::seconds(30)));
    // Resting on the settings button at the header's right end, once the
    // opening has settled.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    x->movePointer(945, 15);
    x->movePointer(946, 16);
    EXPECT_TRUE(waitUntil([&] { return x->showsTooltip(app->app->pid()); }));
    screenshot("tooltip-on-hover-opened-panel");
    EXPECT_EQ(x->active(), other) << "the other program keeps the keyboard";
}

TEST_F(OpenboxApp, FullScreenWindowsHideTheClosedPanelAtEverySwitch) {
    xcb_window_t ordinary = x->map(100, 300, 600, 400, 4343, false);
    xcb_window_t full = x->map(0, 0, screenWidth, screenHeight, 4242, true);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("switch " + std::to_string(round));
        ASSERT_TRUE(x->bringToFront(full, plainWait));
        EXPECT_TRUE(waitUntil([&] { return !panelShows(); })) << "hidden over the full-screen window";
        ASSERT_TRUE(x->bringToFront(ordinary, plainWait));
        EXPECT_TRUE(waitUntil([&] { return panelShows(); })) << "shown again over the ordinary one";
    }
    screenshot("full-screen-switched-back");

    // A program that names no process (Tk, Xt) counts by its window.
    xcb_window_t anonymous = x->map(0, 0, screenWidth, screenHeight, std::nullopt, true);
    ASSERT_TRUE(x->bringToFront(anonymous, plainWait));
    EXPECT_TRUE(waitUntil([&] { return !panelShows(); })) << "hidden over a window without a process id";
}

// The window list's last report after each switch shows the switch's end
// state: the window manager's final property change is not left unread.
TEST_F(Openbox, WindowListReportsTheEndOfEverySwitch) {
    ScopedEnv env("DISPLAY", display.name());
    EWMHWindowList list;
    ASSERT_TRUE(list.reportsChanges());
    Rect2D screen{0, 0, screenWidth, screenHeight};
    std::optional<bool> reported;
    list.onActiveChange = [&] {
        auto pid = list.frontmostPID();
        reported = pid && FullScreenDetector::isFullScreen(list.onScreenWindows(*pid), *pid, screen);
    };
    xcb_window_t ordinary = x->map(100, 300, 600, 400, 4343, false);
    xcb_window_t full = x->map(0, 0, screenWidth, screenHeight, 4242, true);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("switch " + std::to_string(round));
        for (bool toFull : {true, false}) {
            ASSERT_TRUE(x->bringToFront(toFull ? full : ordinary, qtWait));
            EXPECT_TRUE(QTest::qWaitFor([&] { return reported == toFull; }, 10000)) << "full screen: " << toFull;
        }
    }
}

}  // namespace
}  // namespace brimlet::test
