/*
 * Runs the application delegate inside the test process and sends it commands through BrimletIPC,
 * as another process would. The delegate handles each command on the Qt event loop, so the tests
 * post and then spin that loop until the stored focus status carries the command's id. Only then
 * do they look at the timer engine, which the delegate shares with the test through the services.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "app/focus/FocusController.h"
#include "app/kit/HotKeyCenter.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/AppServices.h"
#include "core/focus/FocusStatus.h"
#include "core/settings/Preferences.h"
#include "core/storage/BrimletIPC.h"
#include "fakes/MemoryDefaultsStore.h"
#include "support/PlatformFakes.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

using Action = BrimletCommand::Action;
using Phase = FocusTimerEngine::Phase;

// A delegate in this process, listening on the session bus.
struct ChannelFixture : ::testing::Test {
    // Declaration order matters: the hot keys use the fakes, and the delegate uses the services
    // and hot keys, so it is built last and destroyed first.
    PlatformFakes fakes;
    TempDir folder;
    Preferences prefs{std::make_shared<MemoryDefaultsStore>()};
    AppServices services{prefs, BrimletDataStore(JSONFileStore(folder.path()))};
    HotKeyCenter hotKeys{*fakes.hotKeys};
    AppDelegate delegate{services, hotKeys};

    void launch() {
        delegate.applicationDidFinishLaunching();
        // The services start after the panel's first frame.
        EXPECT_TRUE(QTest::qWaitFor([&] { return delegate.isLaunched(); }, 10000));
        QCoreApplication::processEvents();
    }
    // Empty both when no status has been stored and when the stored one names no command, so a
    // wait on it simply continues.
    std::optional<std::string> acknowledged() {
        auto status = services.store.loadFocusStatus();
        return status ? status->lastHandledCommandID : std::nullopt;
    }
    BrimletCommand command(Action action) { return BrimletCommand(action); }
};

TEST_F(ChannelFixture, CommandsFromOtherProcessesArriveOnTheChannelAndAreAcknowledged) {
    if (!sessionBusAvailable()) GTEST_SKIP() << "no session bus";
    launch();
    ASSERT_TRUE(delegate.isListening());
    BrimletCommand start = command(Action::focusStart);
    start.minutes = 5;
    BrimletIPC::post(start);
    ASSERT_TRUE(QTest::qWaitFor([&] { return acknowledged() == start.id; }, 5000));
    // The command carries minutes and the engine counts seconds: 5 * 60 = 300.
    EXPECT_EQ(services.focus->engine().target, 300);

    // Unreadable texts are dropped without a trace.
    BrimletIPC::postNotification(BrimletIPC::commandNotification, std::string_view("{\"action\":\"explode\"}"));
    BrimletIPC::postNotification(BrimletIPC::commandNotification, std::nullopt);
    // A valid command after the two unreadable ones shows that the channel still delivers.
    BrimletCommand stop = command(Action::focusStop);
    BrimletIPC::post(stop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return acknowledged() == stop.id; }, 5000));
    EXPECT_EQ(services.focus->engine().phase, Phase::idle);
}

TEST_F(ChannelFixture, ACommandThatComesDuringTheStartIsHandledAfterTheRestore) {
    if (!sessionBusAvailable()) GTEST_SKIP() << "no session bus";
    // A paused session from the last run: a resume sent at once must act on
    // the restored timer, not on the idle one the restore then replaces.
    FocusTimerEngine paused;
    paused.start(FocusMode::countdown, 1500, std::nullopt, Date::now());
    paused.pause(Date::now());
    paused.save(prefs.defaults());
    // Called directly because launch() would wait until the start is over, and the resume has to
    // be posted before that.
    delegate.applicationDidFinishLaunching();
    BrimletCommand resume = command(Action::focusResume);
    BrimletIPC::post(resume);
    ASSERT_TRUE(QTest::qWaitFor([&] { return acknowledged() == resume.id; }, 10000));
    EXPECT_TRUE(delegate.isLaunched());
    EXPECT_EQ(services.focus->engine().phase, Phase::running);
}

}  // namespace
}  // namespace brimlet::test
