/*
 * Sends permission requests from real hook processes to the application running in this process
 * and answers them by clicking the approval card. Each test starts a hook on a worker thread,
 * waits for the card in an open panel's agents tab, presses a button by its text and then checks
 * what the hook printed. The application's event loop runs only on the test's thread, so that
 * thread must keep waiting through qWaitFor and not block on a hook. Both sides share the
 * fixture's temporary folder.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>
#include <future>

#include "app/agents/AgentApprovalCard.h"
#include "app/agents/AgentMonitor.h"
#include "app/agents/AgentsPane.h"
#include "app/kit/HotKeyCenter.h"
#include "app/kit/PillButton.h"
#include "app/panel/BrimletManager.h"
#include "app/panel/BrimletPanel.h"
#include "app/panel/BrimletRootView.h"
#include "app/panel/BrimletTabContent.h"
#include "app/panel/BrimletWindowController.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/AppServices.h"
#include "core/settings/Preferences.h"
#include "fakes/MemoryDefaultsStore.h"
#include "support/PlatformFakes.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

// The application in this process, listening on the session bus, and real
// hook processes started as an agent starts them, over the same data folder.
struct AgentRoad : ::testing::Test {
    // Declaration order matters: hotKeys refers to the fakes, services to the preferences and
    // folder, and the delegate, declared last, is destroyed before what it was built from.
    PlatformFakes fakes;
    TempDir folder;
    Preferences prefs{std::make_shared<MemoryDefaultsStore>()};
    AppServices services{prefs, BrimletDataStore(JSONFileStore(folder.path()))};
    HotKeyCenter hotKeys{*fakes.hotKeys};
    std::unique_ptr<AppDelegate> delegate;

    void SetUp() override {
        if (!sessionBusAvailable()) GTEST_SKIP() << "no session bus";
        delegate = std::make_unique<AppDelegate>(services, hotKeys);
        delegate->applicationDidFinishLaunching();
        // The services start after the panel's first frame.
        ASSERT_TRUE(QTest::qWaitFor([&] { return delegate->isLaunched(); }, 10000));
        QCoreApplication::processEvents();
        ASSERT_TRUE(services.agents->isListening());
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, when there is no delegate yet.
        if (delegate) delegate->applicationWillTerminate();
    }

    // The hook runs on a thread of its own: it waits for the answer while the
    // application's loop runs here.
    std::future<ProcessResult> runHook(const std::string& agent, const std::string& input) {
        // Copied into a string and captured by value, because the thread goes on after this
        // function has returned.
        std::string data = folder.path().string();
        // Keep the returned future: one from std::async waits in its destructor, so dropping it
        // would block this thread until the hook ended.
        return std::async(std::launch::async, [agent, input, data] {
            return runProcess(BRIMLET_EXECUTABLE, {"--agent-hook", agent}, input, {{"BRIMLETBRIMLET_DATA_DIR", data}});
        });
    }
    // Searches afresh on each call and returns null until some panel is open on the agents tab, so
    // callers can poll it.
    AgentsPane* shownPane() {
        BrimletManager* manager = delegate->brimletManager();
        if (!manager) return nullptr;
        for (const auto& panel : manager->controllers()) {
            if (!panel->vm().isOpen() || panel->vm().tab() != BrimletTab::agents) continue;
            for (auto* content : panel->panel().findChildren<BrimletTabContent*>())
                if (auto* pane = qobject_cast<AgentsPane*>(content->pane())) return pane;
        }
        return nullptr;
    }
    // Waits for the card of a request and presses one of its buttons.
    bool answer(const QString& button) {
        AgentApprovalCard* card = nullptr;
        // The pane is checked before its card is asked for, as either may still be null while the
        // request is on its way.
        if (!QTest::qWaitFor([&] { return shownPane() && (card = shownPane()->card()); }, 10000)) return false;
        for (auto* pill : card->findChildren<PillButton*>()) {
            // The whole text must match, so "Allow" does not press "Always Allow".
            if (pill->text() != button) continue;
            QTest::mouseClick(pill, Qt::LeftButton, Qt::NoModifier, pill->rect().center());
            return true;
        }
        return false;
    }
    std::string sessionTag() const { return folder.path().filename().string(); }
};

TEST_F(AgentRoad, AClaudeRequestIsAnsweredFromTheCard) {
    auto hook =
        runHook("claude", R"({"session_id":")" + sessionTag() +
                              R"(","hook_event_name":"PermissionRequest","cwd":"/home/mira/site",)"
                              R"("tool_name":"Bash","tool_input":{"command":"make deploy"},)"
                              R"("permission_suggestions":[{"type":"addRules","rules":[{"toolName":"Bash"}]}]})");
    ASSERT_TRUE(answer(QStringLiteral("Always Allow")));
    // Looks at the future without blocking. Calling get() at once would stop the event loop that
    // has to deliver the answer.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return hook.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000));
    ProcessResult result = hook.get();
    EXPECT_EQ(result.status, 0);
    // Compared as exact text: the suggestion sent in the request returns under updatedPermissions,
    // with its keys sorted ("rules" before "type", though sent the other way round) and a newline
    // at the end.
    EXPECT_EQ(
        result.out,
        R"({"hookSpecificOutput":{"decision":{"behavior":"allow","updatedPermissions":[{"rules":[{"toolName":"Bash"}],"type":"addRules"}]},)"
        R"("hookEventName":"PermissionRequest"}})"
        "\n");
    EXPECT_TRUE(services.agents->tracker().approvals.empty());
    // Once answered, the request must be gone from the folder as well as from the tracker.
    EXPECT_TRUE(listFolder(folder.path() / "Agents" / "pending").empty());
}

TEST_F(AgentRoad, ACodexRequestIsDeniedFromTheCard) {
    auto hook = runHook("codex", R"({"session_id":")" + sessionTag() +
                                     R"(","hook_event_name":"PermissionRequest","cwd":"/home/mira/api",)"
                                     R"("tool_name":"shell","tool_input":{"command":["rm","-rf","build"]}})");
    ASSERT_TRUE(answer(QStringLiteral("Deny")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return hook.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000));
    ProcessResult result = hook.get();
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("\"deny\""), std::string::npos) << result.out;
}

TEST_F(AgentRoad, RequestsWithHugeTextsStillArrive) {
    std::string emoji;
    // Each turn adds one joined emoji of 4 + 3 + 4 = 11 bytes in UTF-8, so the text comes to
    // 66,000 bytes.
    for (int i = 0; i < 6000; ++i) emoji += "\U0001F469\u200D\U0001F4BB";
    std::string marks = "e";
    // 40,000 two-byte combining marks on one "e" give 80,001 bytes that still count as a single
    // character on screen.
    for (int i = 0; i < 40000; ++i) marks += "\u0301";
    auto write =
        runHook("claude", R"({"session_id":")" + sessionTag() +
                              R"(-write","hook_event_name":"PermissionRequest","cwd":"/p","tool_name":"Write",)"
                              R"("tool_input":{"file_path":"/p/notes.md","content":")" +
                              emoji + R"("}})");
    ASSERT_TRUE(answer(QStringLiteral("Allow")));
    // The first request is answered before this one starts, and the "-bash" suffix gives it a
    // session of its own, apart from "-write".
    auto bash = runHook("claude", R"({"session_id":")" + sessionTag() +
                                      R"(-bash","hook_event_name":"PermissionRequest","cwd":"/p","tool_name":"Bash",)"
                                      R"("tool_input":{"command":"echo )" +
                                      marks + R"("}})");
    ASSERT_TRUE(answer(QStringLiteral("Allow")));
    for (auto* hook : {&write, &bash}) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return hook->wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000));
        // get() may be called only once per future, so the output is checked in the same
        // expression.
        EXPECT_NE(hook->get().out.find("\"allow\""), std::string::npos);
    }
}

}  // namespace
}  // namespace brimlet::test
