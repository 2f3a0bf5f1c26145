// Keep-awake that follows the focus timer, in the built application, against
// a screen saver and a logind that answer late on private buses.
#include <gtest/gtest.h>
#include <signal.h>

#include <QTest>
#include <optional>

#include "core/focus/FocusTimerEngine.h"
#include "core/settings/DefaultsStore.h"
#include "support/FakeLogind.h"
#include "support/FakeScreenSaver.h"
#include "support/RunningAppFixture.h"

namespace brimlet::test {
namespace {

// Long enough that the focus session ends before the answer comes.
constexpr int lateAnswerMilliseconds = 1500;

struct LateKeepAwake : RunningAppFixture {
    void SetUp() override {
        RunningAppFixture::SetUp();
        if (IsSkipped()) return;
        if (!ensurePrivateSystemBus()) GTEST_SKIP() << "no dbus-daemon";
        screenSaver.emplace(FakeScreenSaver::Service{}, lateAnswerMilliseconds);
        logind.emplace();
        logind->answerDelayMilliseconds = lateAnswerMilliseconds;
        ASSERT_TRUE(screenSaver->isRegistered());
        ASSERT_TRUE(logind->isRegistered());
    }
    void storeSettings(bool display) {
        JSONDefaultsStore defaults(defaultsFile);
        defaults.set("keepAwakeWithTimer", true);
        defaults.set("keepAwakeDisplay", display);
    }
    // Whether the application asked for a hold, and the hold was given back
    // once it arrived: no hold is left when no session runs.
    bool holdAskedAndGivenBack(bool display) {
        if (display) return screenSaver->inhibitCalls == 1 && screenSaver->active.empty() &&
                            screenSaver->uninhibited.size() == 1;
        return logind->inhibitors.size() == 1 && !logind->isHeld(0);
    }
    bool holdAsked(bool display) {
        return display ? screenSaver->inhibitCalls > 0 : !logind->inhibitors.empty();
    }

    std::optional<FakeScreenSaver> screenSaver;
    std::optional<FakeLogind> logind;
};

TEST_F(LateKeepAwake, ACountdownThatRanOutBeforeLaunchLeavesTheScreenFreeToBlank) {
    for (bool display : {true, false}) {
        SCOPED_TRACE(display ? "screen saver" : "logind");
        storeSettings(display);
        std::filesystem::remove(home / "data/focus-status.json");  // launch() waits for it anew
        FocusTimerEngine engine;
        engine.start(FocusMode::countdown, 60, std::string_view("Essay"), Date::now().adding(-300));
        {
            JSONDefaultsStore defaults(defaultsFile);
            engine.save(defaults);
        }
        launch();
        ASSERT_TRUE(QTest::qWaitFor([&] { return holdAsked(display); }, 20000)) << app->log();
        // The late grant comes back and is released while the app runs.
        EXPECT_TRUE(QTest::qWaitFor([&] { return holdAskedAndGivenBack(display); }, 20000)) << app->log();
        EXPECT_EQ(app->stop(SIGTERM), 0);
        screenSaver.emplace(FakeScreenSaver::Service{}, lateAnswerMilliseconds);
        logind.emplace();
        logind->answerDelayMilliseconds = lateAnswerMilliseconds;
    }
}

TEST_F(LateKeepAwake, StoppingFocusWhileTheHoldIsOnItsWayGivesItBack) {
    for (bool display : {true, false}) {
        SCOPED_TRACE(display ? "screen saver" : "logind");
        storeSettings(display);
        std::filesystem::remove(home / "data/focus-status.json");  // launch() waits for it anew
        launch();
        ASSERT_EQ(cli({"--focus", "25"}).status, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return holdAsked(display); }, 20000)) << app->log();
        ASSERT_EQ(cli({"--stop-focus"}).status, 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return holdAskedAndGivenBack(display); }, 20000)) << app->log();
        EXPECT_EQ(app->stop(SIGTERM), 0);
        screenSaver.emplace(FakeScreenSaver::Service{}, lateAnswerMilliseconds);
        logind.emplace();
        logind->answerDelayMilliseconds = lateAnswerMilliseconds;
    }
}

}  // namespace
}  // namespace brimlet::test
