// The built application on a desktop whose notification daemon is not running
// until the first Notify starts it, as dunst, mako and xfce4-notifyd install
// themselves.
#include <gtest/gtest.h>
#include <signal.h>

#include "core/focus/FocusTimerEngine.h"
#include "core/settings/DefaultsStore.h"
#include "support/RunningAppFixture.h"

namespace brimlet::test {
namespace {

TEST_F(RunningAppFixture, AFinishedSessionStartsTheNotificationDaemon) {
    TempDir services;
    const auto log = services / "notified.log";
    writeFile(services / "org.freedesktop.Notifications.service",
              "[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=" BRIMLET_NOTIFICATION_DAEMON " " +
                  log.string() + "\n");
    // The application and its command line inherit this bus.
    PrivateSessionBus bus("DBUS_SESSION_BUS_ADDRESS", services.path());
    ASSERT_TRUE(bus.running());

    // A countdown with a few seconds left when the application starts.
    FocusTimerEngine engine;
    engine.start(FocusMode::countdown, 60, std::string_view("Draft"), Date::now().adding(-57));
    {
        JSONDefaultsStore defaults(defaultsFile);
        engine.save(defaults);
    }
    launch();
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(log) && !readFile(log).empty(); },
                          std::chrono::seconds(60)))
        << app->log();
    EXPECT_EQ(readFile(log).substr(0, readFile(log).find('\t')), "Focus session complete");
    EXPECT_EQ(app->stop(SIGTERM), 0);
}

}  // namespace
}  // namespace brimlet::test
