/*
 * Sends batches of task tool calls through runMCP against a temporary folder, then checks the
 * replies, the files left behind and the change announcements on a private session bus. The store
 * in the fixture opens the same folder, so a test can write a file before the run and read the
 * saved tasks after it. Calls in one batch build on each other: a later call sees what an earlier
 * one saved.
 */
#include <gtest/gtest.h>

#include "MCPTestSupport.h"
#include "core/tasks/TaskItem.h"

namespace brimlet::test {
namespace {

class MCPTaskToolsEndToEnd : public ::testing::Test {
protected:
    MCPRun call(const std::vector<JSONValue>& calls) {
        std::vector<std::string> lines;
        for (const auto& c : calls) lines.push_back(line(c));
        auto run = runMCP(dir.path(), lines, {{"TZ", "Europe/Berlin"}});
        // Replies are matched to calls by position, hence the count. This is an EXPECT because a
        // gtest ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(run.replies.size(), calls.size());
        return run;
    }
    std::vector<std::string> asideFiles() const {
        std::vector<std::string> out;
        for (const auto& name : listFolder(dir.path()))
            if (name.find(".unreadable-") != std::string::npos) out.push_back(name);
        return out;
    }
    TempDir dir;
    BrimletDataStore store{JSONFileStore(dir.path())};
};

TEST_F(MCPTaskToolsEndToEnd, EachChangeIsSavedAndAnnounced) {
    // The order matters: the bus comes first, and the recorder connects before the calls run,
    // since a D-Bus signal is not kept for those who connect later.
    PrivateSessionBus bus;
    if (!bus.running()) GTEST_SKIP() << "no dbus-daemon";
    NotificationRecorder recorder;
    ASSERT_TRUE(recorder.connected());
    // The checkbox marker in the first title is dropped on saving, so the third call can find the
    // task as plain buy milk.
    auto run = call({
        toolCall(1, "add_task", JSONValue::object({{"title", "- [ ] buy milk"}})),
        toolCall(2, "set_reminder", JSONValue::object({{"title", "call back"}, {"in_minutes", 30}})),
        toolCall(3, "update_task", JSONValue::object({{"id", "buy milk"}, {"done", true}})),
        toolCall(4, "list_tasks", JSONValue::object({{"include_completed", true}})),
        toolCall(5, "delete_task", JSONValue::object({{"id", "call back"}})),
        toolCall(6, "update_task", JSONValue::object({{"id", "nothing like it"}})),
    });
    for (size_t i = 0; i < 5; ++i) EXPECT_FALSE(toolIsError(run.replies[i])) << toolText(run.replies[i]);
    EXPECT_EQ(toolText(run.replies[0]).substr(0, 11), "Added task ");
    EXPECT_EQ(toolText(run.replies[4]), "Deleted task: call back");
    EXPECT_EQ(toolText(run.replies[5]), "No task matches \u201Cnothing like it\u201D.");

    auto listed = JSONValue::parse(toolText(run.replies[3]));
    ASSERT_TRUE(listed && listed->asArray());
    ASSERT_EQ(listed->asArray()->size(), 2u);
    // The open task comes first although buy milk was added before it.
    EXPECT_EQ(*(*listed->asArray())[0]["title"], JSONValue("call back"));
    EXPECT_EQ(*(*listed->asArray())[1]["title"], JSONValue("buy milk"));

    auto tasks = store.loadTasks();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].title, "buy milk");
    EXPECT_TRUE(tasks[0].isDone);

    // Four changes, four announcements; the list and the failure add none.
    const auto& received = recorder.waitFor(4);
    // The count is taken from settle, after the wait for four, so that a surplus announcement
    // would be noticed too.
    ASSERT_EQ(recorder.settle().size(), 4u);
    for (const auto& n : received) {
        EXPECT_EQ(n.name, "app.brimletbrimlet.dataDidChange");
        EXPECT_EQ(n.object, "tasks");
    }
}

TEST_F(MCPTaskToolsEndToEnd, AnUnreadableTaskFileIsKeptAsideBeforeTheFirstChange) {
    const std::string broken = R"([{"id":"not a task"}, trailing garbage)";
    writeFile(dir / "tasks.json", broken);
    auto run = call({
        toolCall(1, "list_tasks"),
        toolCall(2, "add_task", JSONValue::object({{"title", "fresh start"}})),
        toolCall(3, "add_task", JSONValue::object({{"title", "second"}})),
    });
    // For listing, a file that cannot be parsed counts as empty instead of giving an error.
    EXPECT_EQ(toolText(run.replies[0]), "No open tasks.");
    EXPECT_EQ(store.loadTasks().size(), 2u);
    auto aside = asideFiles();
    // Two changes leave just one copy: by the second add, tasks.json is readable again. The copy
    // must match the broken text byte for byte, so that nothing the user had is lost.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(dir / aside[0]), broken);
}

TEST_F(MCPTaskToolsEndToEnd, AFailedSaveIsReportedAndChangesNothing) {
    std::filesystem::create_directory(dir / "tasks.json");  // a folder cannot be replaced by the file
    auto run = call({toolCall(1, "add_task", JSONValue::object({{"title", "x"}}))});
    EXPECT_TRUE(toolIsError(run.replies[0]));
    // Only the start of the message is fixed; the part after the colon is left open.
    EXPECT_EQ(toolText(run.replies[0]).rfind("Could not save tasks: ", 0), 0u) << toolText(run.replies[0]);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "tasks.json"));
}

}  // namespace
}  // namespace brimlet::test
