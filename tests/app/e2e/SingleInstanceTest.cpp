/*
 * Runs the built application with a throwaway home, waits until it owns its session bus name, then
 * launches it again with the same environment. The second process must exit with zero while the
 * first keeps running, and stopping the first must free the name.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include "support/AppProcess.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

TEST(SingleInstance, RunningApplicationHoldsTheNameAndASecondLaunchExitsZero) {
    if (!sessionBusAvailable()) GTEST_SKIP() << "no session bus";
    TempDir home;
    std::map<std::string, std::optional<std::string>> env{
        {"HOME", home.path().string()},
        {"XDG_CONFIG_HOME", (home / "config").string()},
        {"XDG_DATA_HOME", (home / "data").string()},
        {"BRIMLETBRIMLET_DATA_DIR", std::nullopt},
    };
    AppProcess app({}, env);
    // Launching the second before the name is owned would let it win the name itself.
    ASSERT_TRUE(waitUntil([] { return busNameHasOwner("app.brimletbrimlet"); })) << app.log();

    auto second = runProcess(BRIMLET_EXECUTABLE, {}, {}, env);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(app.running()) << "the first instance keeps running";

    EXPECT_EQ(app.stop(SIGTERM), 0) << app.log();
    EXPECT_FALSE(busNameHasOwner("app.brimletbrimlet"));
}

}  // namespace
}  // namespace brimlet::test
