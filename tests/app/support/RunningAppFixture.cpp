/*
 * Launches the application and runs its command line under one shared environment, so that both
 * work on the same data folder.
 */
#include "support/RunningAppFixture.h"

#include <chrono>

#include "core/focus/FocusStatus.h"

namespace brimlet::test {

void RunningAppFixture::SetUp() {
    if (!sessionBusAvailable()) GTEST_SKIP() << "no session bus";
}

// A failed assertion here leaves only this method; the calling test continues unless it checks
// HasFatalFailure().
void RunningAppFixture::launch() {
    app = std::make_unique<AppProcess>(std::vector<std::string>{}, env);
    // A generous bound: a loaded machine starts the application slowly.
    ASSERT_TRUE(waitUntil([&] { return store.loadFocusStatus().has_value(); }, std::chrono::seconds(60))) << app->log();
}

ProcessResult RunningAppFixture::cli(const std::vector<std::string>& arguments) {
    return runProcess(BRIMLET_EXECUTABLE, arguments, {}, env);
}

}  // namespace brimlet::test
