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
#include "support/X11Client.h"
#include "support/X11PointerDevice.h"

namespace brimlet::test {
namespace {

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
    // The entry field, right of the mode picker, in the panel's first row:
    // clicked once it is drawn (grey on the black panel), since a loaded
    // machine can still be fading the open view in.
    auto fieldDrawn = [&] {
        QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, g.x + 428, g.y + 52, 1, 1).toImage();
        return !shot.isNull() && qGray(shot.pixel(0, 0)) >= 12;
    };
    ASSERT_TRUE(waitUntil(fieldDrawn, std::chrono::seconds(30)));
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

TEST_F(PanelX11, TouchpadSwipesAroundTheClosedShapeOpenAndCloseIt) {
    ASSERT_TRUE(shapeBecomes(closedWidth, closedHeight));
    // XTest's pointer marked as libinput marks a touchpad; its wheel clicks
    // are the scrolls (the server's test devices have no smooth valuators).
    PointerDevice touchpad;
    ASSERT_TRUE(touchpad.id);
    touchpad.set<int8_t>("libinput Tapping Enabled", {1});
    int centre = x.screenWidth() / 2;

    // The hover zone ends 105 beside the centre, the swipe zone 125.
    x.movePointer(centre + 135, 8);
    x.wheel(5, 2);
    x.movePointer(centre + 118, 8);
    x.wheel(5, 2);  // fingers down 30 points
    ASSERT_TRUE(shapeBecomes(openWidth, openHeight)) << x.shape(*window).width;
    QDir().mkpath(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/panel"));
    QGuiApplication::primaryScreen()
        ->grabWindow(0, centre - 420, 0, 840, 300)
        .save(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/panel/x11-swiped-open.png"));

    x.movePointer(centre - 200, 10);  // on the header
    x.wheel(4, 2);
    ASSERT_TRUE(shapeBecomes(closedWidth, closedHeight)) << "fingers up on the header close it";

    // Natural scrolling: the content follows the fingers, so the fingers
    // moving down scroll up. The panel reads the setting again a second on.
    touchpad.set<int8_t>("libinput Natural Scrolling Enabled", {1});
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    x.movePointer(centre, closedHeight + 16);  // below the hover zone, in the swipe zone
    x.wheel(4, 2);
    EXPECT_TRUE(shapeBecomes(openWidth, openHeight)) << x.shape(*window).width;
}

}  // namespace
}  // namespace brimlet::test
