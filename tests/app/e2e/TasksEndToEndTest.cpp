// The built application with real MCP servers writing tasks.json beside it,
// and a reminders list kept as a vdir.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "core/focus/FocusStatus.h"
#include "core/settings/DefaultsStore.h"
#include "core/storage/BrimletDataStore.h"
#include "core/storage/JSONValue.h"
#include "core/tasks/TaskItem.h"
#include "support/RunningAppFixture.h"

namespace brimlet::test {
namespace {

namespace fs = std::filesystem;

struct TasksApp : RunningAppFixture {
    fs::path list = home / ".calendars/BrimletBrimlet";

    void SetUp() override {
        RunningAppFixture::SetUp();
        if (IsSkipped()) return;
        // The sync on, over the default calendars folder with a list in it.
        JSONDefaultsStore defaults(defaultsFile);
        defaults.set("remindersSync", JSONValue(true));
        writeFile(list / "displayname", "BrimletBrimlet");
    }
    // One `--mcp` process adding the titles, as an assistant would.
    void addOverMCP(const std::vector<std::string>& titles) {
        std::string input;
        int id = 1;
        for (const auto& title : titles)
            input += line(JSONValue::object(
                {{"jsonrpc", "2.0"},
                 {"id", id++},
                 {"method", "tools/call"},
                 {"params",
                  JSONValue::object({{"name", "add_task"}, {"arguments", JSONValue::object({{"title", title}})}})}}));
        auto result = runProcess(BRIMLET_EXECUTABLE, {"--mcp"}, input, env);
        ASSERT_EQ(result.status, 0) << result.err;
    }
    static std::string line(const JSONValue& message) { return message.jsonString() + "\n"; }
    std::string reminderFileText() {
        std::string all;
        if (!fs::exists(list)) return all;
        for (const auto& entry : fs::directory_iterator(list))
            if (entry.path().extension() == ".ics") all += readFile(entry.path());
        return all;
    }
    bool linkedInFile(const std::string& title) {
        for (const auto& task : store.loadTasks())
            if (task.title == title) return task.reminderID.has_value();
        return false;
    }
};

TEST_F(TasksApp, TasksAddedOverMCPReachTheStoreTheListAndSurviveItsSaves) {
    launch();
    addOverMCP({"Buy stamps", "Call the plumber"});
    // The application reloads on the server's data-change signal, its sync
    // writes both as reminders and saves the links into tasks.json.
    ASSERT_TRUE(waitUntil([&] { return linkedInFile("Buy stamps") && linkedInFile("Call the plumber"); },
                          std::chrono::seconds(30)))
        << app->log();
    std::string files = reminderFileText();
    EXPECT_NE(files.find("SUMMARY:Buy stamps"), std::string::npos);
    EXPECT_NE(files.find("SUMMARY:Call the plumber"), std::string::npos);

    // A second server while the application runs: nothing of the first is lost.
    addOverMCP({"Water the ferns"});
    ASSERT_TRUE(waitUntil([&] { return linkedInFile("Water the ferns"); }, std::chrono::seconds(30))) << app->log();
    EXPECT_TRUE(linkedInFile("Buy stamps"));
    EXPECT_EQ(store.loadTasks().size(), 3u);

    // A reminder written by another program comes in as a task.
    writeFile(list / "from-phone.ics",
              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VTODO\r\nUID:phone-1\r\n"
              "DTSTAMP:20261219T080000Z\r\nSUMMARY:Pick up the parcel\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    ASSERT_TRUE(waitUntil([&] { return linkedInFile("Pick up the parcel"); }, std::chrono::seconds(90))) << app->log();
    EXPECT_EQ(app->stop(SIGTERM), 0);

    // Relaunched, it syncs to the same state: nothing duplicated either side.
    launch();
    addOverMCP({"After the relaunch"});
    ASSERT_TRUE(waitUntil([&] { return linkedInFile("After the relaunch"); }, std::chrono::seconds(30))) << app->log();
    EXPECT_EQ(store.loadTasks().size(), 5u);
    size_t icsFiles = 0;
    for (const auto& entry : fs::directory_iterator(list)) icsFiles += entry.path().extension() == ".ics";
    EXPECT_EQ(icsFiles, 5u);
    EXPECT_EQ(app->stop(SIGTERM), 0);
}

}  // namespace
}  // namespace brimlet::test
