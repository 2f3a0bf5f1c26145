/*
 * Checks how the service container makes the ambient sound and keep-awake follow the focus timer.
 * Timer changes only queue the rules, so tests act on the timer, call settle() to run the queue
 * and let fades end, and then look at the player, the keep-awake controller and the fakes behind
 * them. What the user started must be left alone, while what the timer started must end with the
 * session. Late replies to power requests are played by hand through the fake.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/focus/FocusController.h"
#include "app/focus/FocusSoundPlayer.h"
#include "app/panel/KeepAwakeController.h"
#include "app/shell/AppServices.h"
#include "core/settings/Preferences.h"
#include "fakes/FakeAudioOutput.h"
#include "fakes/MemoryDefaultsStore.h"
#include "support/PlatformFakes.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

// The service container with its player over a fake output and a clock the
// fades follow.
struct FollowingFixture : ::testing::Test {
    // Set before the services are built, so that nothing they do can reach the real session bus.
    ScopedEnv noBus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"};
    PlatformFakes fakes;
    TempDir folder;
    std::shared_ptr<MemoryDefaultsStore> defaults = std::make_shared<MemoryDefaultsStore>();
    Preferences prefs{defaults};
    FakeAudioOutput output;
    double now = 0;
    AppServices services{prefs, BrimletDataStore(JSONFileStore(folder.path()))};
    FocusSoundPlayer* sounds = nullptr;

    void SetUp() override {
        // The player is replaced before a test calls services.start(), so the rules work on the
        // one with the fake output and the hand-moved clock.
        services.sounds = std::make_unique<FocusSoundPlayer>(prefs, output, [this] { return now; });
        sounds = services.sounds.get();
        prefs.setFocusAmbient(FocusSound::rain);
    }
    // Runs the queued rules, then lets any fade finish.
    void settle() {
        QCoreApplication::processEvents();
        // Sixty ticks of 1/30 second move the fade clock by two seconds without any real waiting.
        for (int i = 0; i < 60; ++i) {
            now += 1.0 / 30;
            sounds->fadeTick();
        }
    }
    FocusController& focus() { return *services.focus; }
};

TEST_F(FollowingFixture, TheTimersSoundStartsWithASessionStopsOnPauseAndComesBackOnResume) {
    services.start();
    settle();
    EXPECT_FALSE(sounds->isPlaying()) << "the idle state at launch stops nothing and starts nothing";
    focus().start(25, std::nullopt);
    EXPECT_FALSE(sounds->isPlaying()) << "the rules run on a later turn";
    settle();
    EXPECT_EQ(sounds->playing(), FocusSound::rain);
    EXPECT_TRUE(sounds->startedByFocus());
    focus().pause();
    settle();
    EXPECT_FALSE(sounds->isPlaying());
    // The stream itself must be gone as well, not just faded to silence.
    EXPECT_EQ(*output.liveStreams, 0);
    focus().resume();
    settle();
    EXPECT_EQ(sounds->playing(), FocusSound::rain);
    EXPECT_EQ(output.startedRates.size(), 2u) << "a new start with a new fade-in";
    focus().finish();
    settle();
    EXPECT_FALSE(sounds->isPlaying());
}

TEST_F(FollowingFixture, TheUsersSoundIsNeverReplacedNorStopped) {
    services.start();
    // The false marks the sound as not started by the timer, which is what protects it from the
    // rules.
    sounds->play(FocusSound::white, false);
    focus().start(25, std::nullopt);
    settle();
    EXPECT_EQ(sounds->playing(), FocusSound::white);
    EXPECT_FALSE(sounds->startedByFocus());
    // All three changes are queued before a single settle(), so the rules meet them in a burst.
    focus().pause();
    focus().resume();
    focus().finish();
    settle();
    EXPECT_EQ(sounds->playing(), FocusSound::white);
    // The sound was started once in the whole test, so it was not stopped and started again in
    // between.
    EXPECT_EQ(output.startedRates.size(), 1u);
}

TEST_F(FollowingFixture, PreferencesAreReadWhenTheRulesRun) {
    services.start();
    struct Case {
        FocusSound ambient;
        bool withTimer;
        bool plays;
    };
    // Sound plays only with both a chosen ambient sound and the timer setting on. Either one
    // missing keeps the session silent.
    for (Case c : {Case{FocusSound::off, true, false}, Case{FocusSound::ocean, false, false},
                   Case{FocusSound::ocean, true, true}}) {
        focus().start(25, std::nullopt);
        prefs.setFocusAmbient(c.ambient);  // before the queued rules run
        prefs.setFocusAmbientWithTimer(c.withTimer);
        settle();
        EXPECT_EQ(sounds->isPlaying(), c.plays) << rawValue(c.ambient) << c.withTimer;
        focus().finish();
        settle();
        EXPECT_FALSE(sounds->isPlaying());
    }
}

TEST_F(FollowingFixture, AStartOverARunningSessionStopsAndStartsTheTimersSoundAgain) {
    services.start();
    focus().start(25, std::nullopt);
    settle();
    focus().start(10, std::nullopt);  // finishes the first: idle, then running
    settle();
    EXPECT_EQ(sounds->playing(), FocusSound::rain);
    EXPECT_TRUE(sounds->startedByFocus());
    // The idle step between the sessions has to reach the rules even though the timer is already
    // running again when they run, otherwise there would be one start and not two.
    EXPECT_EQ(output.startedRates.size(), 2u);
}

TEST_F(FollowingFixture, ASessionRunningAtLaunchStartsTheSoundAndAPausedOneDoesNot) {
    for (bool paused : {false, true}) {
        FocusController& stored = focus();
        stored.start(25, std::nullopt);
        if (paused) stored.pause();
        stored.persistState();
        // A second container over the same preferences and folder acts as the next launch and
        // picks up the session that the first one saved.
        AppServices relaunched{prefs, BrimletDataStore(JSONFileStore(folder.path()))};
        FakeAudioOutput out;
        relaunched.sounds = std::make_unique<FocusSoundPlayer>(prefs, out);
        relaunched.start();
        QCoreApplication::processEvents();
        EXPECT_EQ(relaunched.sounds->isPlaying(), !paused) << paused;
        // The output is declared after the container and so is destroyed before it. The player has
        // to let go of its stream while the output still exists.
        relaunched.sounds->shutDown();
        // Clears the saved session so that the next round starts from an idle timer.
        stored.finish();
    }
}

TEST_F(FollowingFixture, KeepAwakeStartsWithASessionStaysThroughAPauseAndEndsWithIt) {
    prefs.setKeepAwakeWithTimer(true);
    services.start();
    KeepAwakeController& keepAwake = *services.keepAwake;
    focus().start(25, std::nullopt);
    settle();
    EXPECT_TRUE(keepAwake.isActive());
    EXPECT_TRUE(keepAwake.startedByFocus());
    EXPECT_FALSE(keepAwake.until()) << "until the session ends";
    focus().pause();
    settle();
    EXPECT_TRUE(keepAwake.isActive());
    EXPECT_FALSE(sounds->isPlaying()) << "only the sound stops on a pause";
    focus().resume();
    settle();
    EXPECT_EQ(fakes.power->requests.size(), 1u) << "keep-awake is not taken twice";
    focus().finish();
    settle();
    EXPECT_FALSE(keepAwake.isActive());
}

TEST_F(FollowingFixture, TheUsersKeepAwakeIsLeftAsItIs) {
    prefs.setKeepAwakeWithTimer(true);
    services.start();
    KeepAwakeController& keepAwake = *services.keepAwake;
    keepAwake.start(1800, false);
    // Kept for comparison: a session that took over the user's half-hour hold would change its end
    // or clear it.
    auto until = keepAwake.until();
    focus().start(25, std::nullopt);
    settle();
    focus().finish();
    settle();
    EXPECT_TRUE(keepAwake.isActive());
    EXPECT_FALSE(keepAwake.startedByFocus());
    EXPECT_EQ(keepAwake.until(), until);
}

// The hold is asked for asynchronously: a session that ends before the answer
// arrives must take it back, whatever order the answer and the end come in.
TEST_F(FollowingFixture, AHoldGrantedAfterTheSessionEndedIsReleasedAtOnce) {
    prefs.setKeepAwakeWithTimer(true);
    // From here a request stays open until answer() is called with its index, which lets the test
    // choose when each grant arrives.
    fakes.power->deferReplies = true;
    services.start();
    KeepAwakeController& keepAwake = *services.keepAwake;

    focus().start(25, std::nullopt);
    settle();
    ASSERT_EQ(fakes.power->requests.size(), 1u);
    focus().finish();
    settle();
    fakes.power->answer(0, true);
    EXPECT_FALSE(keepAwake.isActive());
    EXPECT_TRUE(fakes.power->held.empty()) << "the late grant is let go";

    // A session that ends while its start waits, then a new one: only the
    // new session's hold stays.
    focus().start(25, std::nullopt);
    settle();
    focus().start(10, std::nullopt);
    settle();
    // Request 0 belongs to the first session, 1 to the 25-minute one and 2 to the 10-minute one.
    // Granting 1 after its session ended must leave nothing held, so only the hold from 2 remains.
    ASSERT_EQ(fakes.power->requests.size(), 3u);
    fakes.power->answer(1, true);
    fakes.power->answer(2, true);
    EXPECT_TRUE(keepAwake.isActive());
    EXPECT_TRUE(keepAwake.startedByFocus());
    EXPECT_EQ(fakes.power->held.size(), 1u);
    focus().finish();
    settle();
    EXPECT_TRUE(fakes.power->held.empty());
}

TEST_F(FollowingFixture, ACountdownThatRanOutBeforeLaunchLeavesNoHold) {
    prefs.setKeepAwakeWithTimer(true);
    {
        FocusTimerEngine engine;
        // A 60-second countdown begun 300 seconds ago ran out 240 seconds before the launch, so
        // start() finds it already over.
        engine.start(FocusMode::countdown, 60, std::string_view("Essay"), Date::now().adding(-300));
        engine.save(*defaults);
    }
    fakes.power->deferReplies = true;
    services.start();
    settle();
    EXPECT_EQ(focus().engine().phase, FocusTimerEngine::Phase::idle);
    // The number of requests is left open: there may be none, and any that were made are granted
    // late and must still end up released.
    for (size_t i = 0; i < fakes.power->requests.size(); ++i) fakes.power->answer(i, true);
    EXPECT_FALSE(services.keepAwake->isActive());
    EXPECT_TRUE(fakes.power->held.empty());
}

TEST_F(FollowingFixture, WithoutAnAudioBackEndASessionRunsSilently) {
    // The player has to report the problem while the timer runs on, since a missing output must
    // not stop a session.
    output.unavailable = "No sound output device was found";
    services.start();
    focus().start(25, std::nullopt);
    settle();
    EXPECT_EQ(focus().engine().phase, FocusTimerEngine::Phase::running);
    EXPECT_FALSE(sounds->isPlaying());
    EXPECT_TRUE(sounds->problem());
    focus().finish();
    settle();
}

}  // namespace
}  // namespace brimlet::test
