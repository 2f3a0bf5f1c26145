// The application as one more writer of tasks.json and notes.md while eight
// assistants' MCP servers write both: the user types lines into the Notes
// tab through the X server and turns each into a task with Ctrl+Return (the
// application's own read-change-write of both files), while every server
// adds tasks and appends lines. Nothing any of them confirmed may be lost.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "core/focus/FocusStatus.h"
#include "core/storage/BrimletDataStore.h"
#include "core/storage/JSONValue.h"
#include "core/tasks/TaskItem.h"
#include "support/AppProcess.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

namespace fs = std::filesystem;

#ifdef __SANITIZE_ADDRESS__
// The sanitizer build runs many times slower: fewer changes keep each
// writer's waits for the lock within its bound on a loaded machine.
constexpr int servers = 8, each = 20, errands = 6;
#else
constexpr int servers = 8, each = 100, errands = 12;
#endif

std::string errand(int k) {
    static const char* const words[] = {"alpha", "bravo", "charlie", "delta", "echo",  "foxtrot",
                                        "golf",  "hotel", "india",   "kilo",  "oscar", "papa"};
    return std::string("Errand ") + words[k];
}

JSONValue toolCall(int id, const std::string& name, JSONValue arguments) {
    return JSONValue::object({{"jsonrpc", "2.0"},
                              {"id", id},
                              {"method", "tools/call"},
                              {"params", JSONValue::object({{"name", name}, {"arguments", std::move(arguments)}})}});
}

struct ServerRun {
    ProcessResult result;
    std::vector<JSONValue> replies;
};

struct ConcurrentApp : ::testing::Test {
    TempDir home;
    // A session bus of the test's own: the servers' data-change signals reach
    // this application only, and its single-instance name meets no other.
    PrivateSessionBus bus{false};
    std::map<std::string, std::optional<std::string>> env;
    BrimletDataStore store{JSONFileStore(home / "data")};
    std::unique_ptr<AppProcess> app;

    void SetUp() override {
        if (!bus.running()) GTEST_SKIP() << "no dbus-daemon";
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        ASSERT_TRUE(fs::exists(xdotoolPath)) << "scripts/setup installs xdotool";
        env = {{"HOME", home.path().string()},
               {"XDG_CONFIG_HOME", (home / "config").string()},
               {"XDG_DATA_HOME", (home / "share").string()},
               {"BRIMLETBRIMLET_DATA_DIR", (home / "data").string()},
               {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
               {"QT_QPA_PLATFORM", "xcb"}};
        // Not the first launch (no welcome peek), and no hot keys to take
        // from other programs on this X server.
        writeFile(home / "config/BrimletBrimlet/app.brimletbrimlet.json",
                  R"({"hasLaunchedBefore": true, "hotkeyToggle": null, "hotkeyClipboard": null})");
    }
    void TearDown() override {
        if (app) app->stop(SIGTERM);
    }
    int command(const std::vector<std::string>& arguments) {
        return runProcess(BRIMLET_EXECUTABLE, arguments, {}, env).status;
    }
    // xdotool is another X client, pressing keys and the pointer as a user would.
    static constexpr const char* xdotoolPath = "/usr/bin/xdotool";  // installed by scripts/setup
    int xdotool(const std::vector<std::string>& arguments) { return runProcess(xdotoolPath, arguments).status; }
    ServerRun runServer(int s) {
        std::string input;
        for (int i = 0; i < each; ++i) {
            std::string name = std::to_string(s) + "." + std::to_string(i);
            input += toolCall(2 * i, "add_task", JSONValue::object({{"title", "task " + name}})).jsonString() + "\n";
            input +=
                toolCall(2 * i + 1, "write_notes", JSONValue::object({{"text", "line " + name}})).jsonString() + "\n";
        }
        ServerRun run;
        run.result = runProcess(BRIMLET_EXECUTABLE, {"--mcp"}, input, env);
        std::istringstream lines(run.result.out);
        for (std::string reply; std::getline(lines, reply);)
            if (auto json = JSONValue::parse(reply)) run.replies.push_back(*json);
        return run;
    }
    static bool isError(const JSONValue& reply) {
        const JSONValue* result = reply["result"];
        if (!result) return true;
        const JSONValue* flag = (*result)["isError"];
        return flag && flag->boolValue().value_or(false);
    }
    std::set<std::string> titles() {
        std::set<std::string> all;
        for (const auto& task : store.loadTasks()) all.insert(task.title);
        return all;
    }
    std::vector<std::string> noteLines() {
        std::vector<std::string> all;
        std::istringstream lines(store.loadNotes());
        for (std::string text; std::getline(lines, text);) all.push_back(text);
        return all;
    }
};

TEST_F(ConcurrentApp, TheApplicationAndEightServersWritingAtOnceLoseNothing) {
    app = std::make_unique<AppProcess>(std::vector<std::string>{}, env);
    ASSERT_TRUE(waitUntil([&] { return store.loadFocusStatus().has_value(); }, std::chrono::seconds(30))) << app->log();
    ASSERT_EQ(command({"--open", "notes"}), 0);
    // The notepad fills the open panel below its header, at the top centre.
    auto geometry = runProcess(xdotoolPath, {"getdisplaygeometry"});
    ASSERT_EQ(geometry.status, 0) << geometry.err;
    int width = std::stoi(geometry.out);
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the panel's opening animation
    ASSERT_EQ(xdotool({"mousemove", std::to_string(width / 2), "150", "click", "1"}), 0);
    ASSERT_EQ(xdotool({"type", "--delay", "5", "first words"}), 0);
    ASSERT_TRUE(waitUntil([&] { return store.loadNotes() == "first words"; })) << app->log();

    std::vector<ServerRun> runs(servers);
    std::vector<std::thread> threads;
    for (int s = 0; s < servers; ++s) threads.emplace_back([&, s] { runs[s] = runServer(s); });
    // Meanwhile the user writes lines at the end and turns each into a task.
    for (int k = 0; k < errands; ++k) {
        EXPECT_EQ(xdotool({"key", "ctrl+End", "Return"}), 0);
        EXPECT_EQ(xdotool({"type", "--delay", "5", errand(k)}), 0);
        EXPECT_EQ(xdotool({"key", "ctrl+Return"}), 0);
    }
    ASSERT_EQ(xdotool({"key", "ctrl+End", "Return"}), 0);
    ASSERT_EQ(xdotool({"type", "--delay", "5", "last words"}), 0);
    for (auto& thread : threads) thread.join();

    for (const auto& run : runs) {
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        ASSERT_EQ(run.replies.size(), 2u * each) << run.result.err;
        for (const auto& reply : run.replies) EXPECT_FALSE(isError(reply)) << reply.jsonString();
    }
    // The notepad saves its last typing after a pause.
    EXPECT_TRUE(waitUntil(
        [&] {
            auto lines = noteLines();
            return std::find(lines.begin(), lines.end(), "last words") != lines.end();
        },
        std::chrono::seconds(20)))
        << app->log();

    std::set<std::string> expectedTitles;
    for (int s = 0; s < servers; ++s)
        for (int i = 0; i < each; ++i) expectedTitles.insert("task " + std::to_string(s) + "." + std::to_string(i));
    for (int k = 0; k < errands; ++k) expectedTitles.insert(errand(k));
    EXPECT_EQ(titles(), expectedTitles);
    EXPECT_EQ(store.loadTasks().size(), expectedTitles.size());

    // Every appended line is in the notepad once, on a line of its own, with
    // the user's words; the lines turned into tasks are gone from it.
    std::map<std::string, int> seen;
    for (const auto& text : noteLines())
        if (!text.empty()) ++seen[text];
    std::map<std::string, int> expectedLines{{"first words", 1}, {"last words", 1}};
    for (int s = 0; s < servers; ++s)
        for (int i = 0; i < each; ++i) expectedLines["line " + std::to_string(s) + "." + std::to_string(i)] = 1;
    EXPECT_EQ(seen, expectedLines);
    for (const auto& entry : fs::directory_iterator(home / "data"))
        EXPECT_FALSE(entry.path().filename().string().starts_with("notes.md.conflict-")) << entry.path();

    EXPECT_EQ(app->stop(SIGTERM), 0);
    app.reset();
}

}  // namespace
}  // namespace brimlet::test
