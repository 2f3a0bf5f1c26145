// The built application on a desktop whose notification daemon is not running
// until the first Notify starts it, as dunst, mako and xfce4-notifyd install
// themselves.
#include <gtest/gtest.h>
#include <signal.h>

#include "core/focus/FocusTimerEngine.h"
#include "core/settings/DefaultsStore.h"
#include "support/OnDemandNotificationDaemon.h"
#include "support/RunningAppFixture.h"

namespace brimlet::test {
namespace {

TEST_F(RunningAppFixture, AFinishedSessionStartsTheNotificationDaemon) {
    // The application and its command line inherit this bus.
    OnDemandNotificationDaemon bus(BRIMLET_NOTIFICATION_DAEMON, "DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(bus.running());

    // A countdown with a few seconds left when the application starts.
    FocusTimerEngine engine;
    engine.start(FocusMode::countdown, 60, std::string_view("Draft"), Date::now().adding(-57));
    {
        JSONDefaultsStore defaults(defaultsFile);
        engine.save(defaults);
    }
    launch();
    ASSERT_TRUE(waitUntil([&] { return !bus.logged().empty(); }, std::chrono::seconds(60))) << app->log();
    EXPECT_EQ(bus.logged().substr(0, bus.logged().find('\t')), "Focus session complete");
    EXPECT_EQ(app->stop(SIGTERM), 0);
}

}  // namespace
}  // namespace brimlet::test
