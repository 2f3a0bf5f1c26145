// Started outside a desktop session: the application runs, starts no bus of
// its own that no command could find, and says what that leaves out.
#include <gtest/gtest.h>
#include <signal.h>

#include "core/focus/FocusStatus.h"
#include "support/RunningAppFixture.h"

namespace brimlet::test {
namespace {

TEST_F(RunningAppFixture, WithoutASessionBusItRunsAndSaysCommandsCannotReachIt) {
    TempDir runtime;  // a runtime folder with no bus socket in it
    env["DBUS_SESSION_BUS_ADDRESS"] = std::nullopt;
    env["XDG_RUNTIME_DIR"] = runtime.path().string();
    app = std::make_unique<AppProcess>(std::vector<std::string>{}, env);
    ASSERT_TRUE(waitUntil([&] { return app->log().find("no session bus") != std::string::npos; },
                          std::chrono::seconds(60)))
        << app->log();
    EXPECT_NE(app->log().find("commands from the command line"), std::string::npos);
    ASSERT_TRUE(waitUntil([&] { return store.loadFocusStatus().has_value(); }, std::chrono::seconds(60)))
        << "it starts as usual\n"
        << app->log();
    EXPECT_TRUE(app->running());
    EXPECT_EQ(app->stop(SIGTERM), 0);
}

}  // namespace
}  // namespace brimlet::test
