// Several assistants each start their own server over the same data folder;
// every change one of them confirms must be in the files afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "MCPTestSupport.h"
#include "core/storage/FileLock.h"
#include "core/tasks/TaskItem.h"

namespace brimlet::test {
namespace {

// Each thread drives one server through twice `each` calls, alternating a new task with an
// appended notes line, so the servers contend for both files throughout. The files are then read
// back once and must hold servers * each tasks and as many lines: 800 in the plain build, 160
// under the sanitizer.
TEST(MCPConcurrentWriters, EightServersAddingAndAppendingAtOnceLoseNothing) {
#ifdef __SANITIZE_ADDRESS__
    // The sanitizer build runs many times slower: fewer changes keep each
    // server's waits for the lock within its bound on a loaded machine.
    constexpr int servers = 8, each = 20;
#else
    constexpr int servers = 8, each = 100;
#endif
    TempDir dir;
    // Sized before the threads start, so each thread assigns its own element and the vector is not
    // resized under them; no mutex is needed.
    std::vector<MCPRun> runs(servers);
    std::vector<std::thread> threads;
    for (int s = 0; s < servers; ++s)
        threads.emplace_back([&, s] {
            std::vector<std::string> lines;
            for (int i = 0; i < each; ++i) {
                // Server 3's change 17 is named "3.17", which no other change shares, so a lost
                // task shows up as a smaller set of titles.
                std::string name = std::to_string(s) + "." + std::to_string(i);
                lines.push_back(line(toolCall(2 * i, "add_task", JSONValue::object({{"title", "task " + name}}))));
                lines.push_back(
                    line(toolCall(2 * i + 1, "write_notes", JSONValue::object({{"text", "line " + name}}))));
            }
            runs[s] = runMCP(dir.path(), lines);
        });
    for (auto& thread : threads) thread.join();

    for (const auto& run : runs) {
        ASSERT_EQ(run.replies.size(), 2u * each) << run.err;
        for (const auto& reply : run.replies) EXPECT_FALSE(toolIsError(reply)) << toolText(reply);
    }
    BrimletDataStore store{JSONFileStore(dir.path())};
    std::set<std::string> titles;
    for (const auto& task : store.loadTasks()) titles.insert(task.title);
    EXPECT_EQ(titles.size(), size_t(servers * each));
    std::string notes = store.loadNotes();
    // An append puts a line break between lines and none after the last, so 800 lines hold 799
    // breaks.
    EXPECT_EQ(std::count(notes.begin(), notes.end(), '\n') + 1, servers * each);
    for (int s = 0; s < servers; ++s) {
        std::string last = std::to_string(s) + "." + std::to_string(each - 1);
        EXPECT_TRUE(titles.contains("task " + last));
        EXPECT_NE(notes.find("line " + last), std::string::npos);
    }
}

TEST(MCPConcurrentWriters, AWriterThatNeverLetsGoMakesTheCallFailAndChangesNothing) {
    TempDir dir;
    BrimletDataStore store{JSONFileStore(dir.path())};
    ASSERT_TRUE(store.saveNotes("mine"));
    // Stays in scope until the test ends, so the lock is held during the whole call below.
    auto held = FileLock::acquire(dir / "notes.md");
    ASSERT_TRUE(held) << held.error();
    auto run = runMCP(dir.path(), {line(toolCall(1, "write_notes", JSONValue::object({{"text", "theirs"}})))});
    ASSERT_EQ(run.replies.size(), 1u) << run.err;
    EXPECT_TRUE(toolIsError(run.replies[0]));
    EXPECT_NE(toolText(run.replies[0]).find("nothing was changed"), std::string::npos) << toolText(run.replies[0]);
    EXPECT_EQ(readFile(dir / "notes.md"), "mine");
}

TEST(MCPConcurrentWriters, AWriteTheStoreCouldNotReadBackIsRefused) {
    // A notepad just under the limit: one more append would make it unreadable.
    TempDir dir;
    BrimletDataStore store{JSONFileStore(dir.path())};
    // Leaves room for 100 bytes. The append needs 201, a line break and 200 letters, and would end
    // 101 bytes over the limit.
    std::string nearlyFull(JSONFileStore::readLimit - 100, 'x');
    ASSERT_TRUE(store.saveNotes(nearlyFull));
    auto run =
        runMCP(dir.path(), {line(toolCall(1, "write_notes", JSONValue::object({{"text", std::string(200, 'y')}})))});
    ASSERT_EQ(run.replies.size(), 1u) << run.err;
    EXPECT_TRUE(toolIsError(run.replies[0]));
    EXPECT_NE(toolText(run.replies[0]).find("64 MiB"), std::string::npos) << toolText(run.replies[0]);
    // Compared inside EXPECT_TRUE so that a failure does not print two huge strings.
    EXPECT_TRUE(readFile(dir / "notes.md") == nearlyFull);
}

}  // namespace
}  // namespace brimlet::test
