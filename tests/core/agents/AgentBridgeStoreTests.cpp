/*
 * Exercises the folder through which agent requests, the user's decisions and the app's status are
 * exchanged as JSON files. Each store test works in a temporary directory of its own, writes
 * through the store or plants files beside it, then reads back through the store and looks at the
 * disk. Planted files stand for what a reader must cope with: broken JSON, foreign names, wrong
 * types and loose permissions. Times are offsets from one fixed moment, so ages and order do not
 * depend on the clock.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/agents/AgentBridgeStore.h"
#include "support/TestSupport.h"

namespace brimlet {
namespace {

using test::TempDir;
using test::writeFile;

const Date kNow = Date::fromSecondsSince1970(1750000000);

// Masking with 07777 drops the file type and keeps the permission bits together with setuid,
// setgid and sticky, so a stray special bit fails the comparison too. If stat fails, the
// expectation reports it and the result is 0.
mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The same arguments build an equal event, which lets a test compare a loaded request with a
// freshly made one. The second argument is seconds after kNow.
AgentEvent pendingEvent(std::string id, double at) {
    AgentEvent e(std::move(id), AgentKind::claude, AgentEventKind::permissionRequest, "PermissionRequest", "s",
                 kNow.adding(at));
    e.waitsForDecision = true;
    e.cwd = "/home/u/p";
    return e;
}

TEST(AgentBridgeFileNames, NoIdCanNameAPathOutsideTheFolder) {
    // ASCII letters, digits, hyphen and underscore stay and the rest is dropped, so "a/b.c"
    // becomes "abc". If nothing is left the name is "request", and 100 letters are cut to 80.
    // Dropping goes by whole visible character: an e followed by a combining accent goes with its
    // accent, and U+0600 takes the a after it along. The string with a zero byte gets its length
    // explicitly, or it would end at that byte.
    const std::pair<std::string, std::string> cases[] = {
        {"0C8B0B5E-1D2A-4F5B-9E3C-6A7B8C9D0E1F", "0C8B0B5E-1D2A-4F5B-9E3C-6A7B8C9D0E1F.json"},
        {"a_b-C9", "a_b-C9.json"},
        {"a/b.c", "abc.json"},
        {"../../etc/passwd", "etcpasswd.json"},
        {"", "request.json"},
        {"/./../", "request.json"},
        {"caf\u00E9", "caf.json"},
        {"cafe\u0301-x", "caf-x.json"},
        {"\u0600a1", "1.json"},
        {std::string(100, 'x'), std::string(80, 'x') + ".json"},
        {std::string("a\0b", 3), "ab.json"},
    };
    for (const auto& [id, name] : cases) EXPECT_EQ(AgentBridgeStore::fileName(id), name) << id;
}

TEST(AgentBridgeStore, FirstWriteCreatesPrivateFoldersAndFiles) {
    TempDir data;
    // Not even the parent folder exists yet, so the first write has to create the whole chain.
    AgentBridgeStore store(data / "fresh" / "Agents");
    ASSERT_TRUE(store.writePending(pendingEvent("R1", 0)));
    ASSERT_TRUE(store.writeDecision(AgentDecisionRecord("R1", AgentDecision::allow, std::nullopt, kNow)));
    ASSERT_TRUE(store.saveAppStatus(AgentAppStatus(42, true, 120, kNow)));
    for (const char* folder : {"fresh/Agents", "fresh/Agents/pending", "fresh/Agents/decisions"})
        EXPECT_EQ(modeOf(data / folder), 0700u) << folder;
    for (const char* file : {"fresh/Agents/app.json", "fresh/Agents/pending/R1.json", "fresh/Agents/decisions/R1.json"})
        EXPECT_EQ(modeOf(data / file), 0600u) << file;
}

TEST(AgentBridgeStore, LooseFoldersOfOursAreTightened) {
    TempDir data;
    std::filesystem::create_directories(data / "Agents" / "pending");
    ::chmod((data / "Agents").c_str(), 0755);
    ::chmod((data / "Agents" / "pending").c_str(), 0777);
    AgentBridgeStore store(data / "Agents");
    // Creating folders with the right mode is not enough: a write must also correct folders that
    // are already there.
    ASSERT_TRUE(store.writePending(pendingEvent("R", 0)));
    EXPECT_EQ(modeOf(data / "Agents"), 0700u);
    EXPECT_EQ(modeOf(data / "Agents" / "pending"), 0700u);
}

TEST(AgentBridgeStore, AppStatusReadingRules) {
    TempDir data;
    AgentBridgeStore store(data / "Agents");
    EXPECT_FALSE(store.loadAppStatus());
    AgentAppStatus status(42, false, 30.5, kNow, 123456);
    ASSERT_TRUE(store.saveAppStatus(status));
    EXPECT_EQ(store.loadAppStatus(), status);

    // Each text is paired with whether it must load. The second lacks approvalsEnabled and has a
    // text for its date; 4294967296 is 2 to the 32nd, one more than 32 bits can hold; and a quoted
    // number is not taken as a number. An unknown key does no harm.
    const std::pair<const char*, bool> files[] = {
        {"", false},
        {R"({"pid":1,"waitSeconds":1,"updatedAt":"2025-01-01T00:00:00Z"})", false},
        {R"({"pid":4294967296,"approvalsEnabled":true,"waitSeconds":1,"updatedAt":0})", false},
        {R"({"pid":1,"approvalsEnabled":true,"waitSeconds":"1","updatedAt":0})", false},
        {R"({"pid":1,"approvalsEnabled":true,"waitSeconds":1,"updatedAt":0,"future":true})", true},
        // An unusable start time is dropped; the status still counts.
        {R"({"pid":1,"approvalsEnabled":true,"waitSeconds":1,"updatedAt":0,"processStartTime":-3})", true},
    };
    for (const auto& [text, readable] : files) {
        writeFile(data / "Agents" / "app.json", text);
        auto loaded = store.loadAppStatus();
        EXPECT_EQ(loaded.has_value(), readable) << text;
        if (loaded) {
            // Two of the texts load: one has no start time, and the other's -3 is dropped, so
            // neither may show one.
            EXPECT_FALSE(loaded->processStartTime) << text;
        }
    }
    store.removeAppStatus();
    EXPECT_FALSE(std::filesystem::exists(data / "Agents" / "app.json"));
    store.removeAppStatus();  // a missing file is fine
}

TEST(AgentBridgeStore, PendingRequestsOldestFirstSkippingUnreadableFiles) {
    TempDir data;
    AgentBridgeStore store(data / "Agents");
    EXPECT_TRUE(store.loadPending().empty());
    // The later request is written first, so returning them in the order of writing would fail.
    ASSERT_TRUE(store.writePending(pendingEvent("late", 20)));
    ASSERT_TRUE(store.writePending(pendingEvent("early", 10)));
    writeFile(data / "Agents" / "pending" / "notes.txt", "{}");
    writeFile(data / "Agents" / "pending" / "CAPS.JSON", R"({"a":1})");
    writeFile(data / "Agents" / "pending" / "empty.json", "{}");
    writeFile(data / "Agents" / "pending" / "broken.json", "{not json");

    auto pending = store.loadPending();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].id, "early");
    EXPECT_EQ(pending[1], pendingEvent("late", 20));
    // Skipped files are left on the disk; reading does not clean up.
    EXPECT_TRUE(std::filesystem::exists(data / "Agents" / "pending" / "broken.json"));

    store.removePending("early");
    // Removing a request that is already gone changes nothing.
    store.removePending("early");
    EXPECT_EQ(store.loadPending().size(), 1u);
}

TEST(AgentBridgeStore, DecisionsAreTakenOnce) {
    TempDir data;
    AgentBridgeStore store(data / "Agents");
    writeFile(data / "Agents" / "decisions" / "bad.json", "{oops");
    EXPECT_FALSE(store.takeDecision("bad"));
    // A decision that cannot be read is not used up: the caller gets nothing and the file stays.
    EXPECT_TRUE(std::filesystem::exists(data / "Agents" / "decisions" / "bad.json"));

    AgentDecisionRecord record("R", AgentDecision::deny, "Not now", kNow);
    ASSERT_TRUE(store.writeDecision(record));
    EXPECT_EQ(store.takeDecision("R"), record);
    // Taking a decision deletes it, so the same answer cannot be applied a second time.
    EXPECT_FALSE(store.takeDecision("R"));

    AgentDecisionRecord silent("S", AgentDecision::allow, std::nullopt, kNow);
    ASSERT_TRUE(store.writeDecision(silent));
    std::string text = test::readFile(data / "Agents" / "decisions" / "S.json");
    // A missing message is left out of the JSON altogether, not written as null.
    EXPECT_EQ(text.find("message"), std::string::npos);
    EXPECT_EQ(text.find(' '), std::string::npos) << "compact JSON";
    EXPECT_EQ(store.takeDecision("S"), silent);
}

TEST(AgentBridgeStore, StaleDecisionsGo) {
    TempDir data;
    AgentBridgeStore store(data / "Agents");
    store.removeStaleDecisions(60, kNow);  // no folder yet
    // Exactly 60 seconds old counts as stale, while 59.9 does not. A date ahead of now is kept as
    // well.
    ASSERT_TRUE(store.writeDecision(AgentDecisionRecord("old", AgentDecision::allow, std::nullopt, kNow.adding(-60))));
    ASSERT_TRUE(
        store.writeDecision(AgentDecisionRecord("young", AgentDecision::allow, std::nullopt, kNow.adding(-59.9))));
    ASSERT_TRUE(
        store.writeDecision(AgentDecisionRecord("future", AgentDecision::allow, std::nullopt, kNow.adding(30))));
    writeFile(data / "Agents" / "decisions" / "README", "not a record");
    writeFile(data / "Agents" / "decisions" / "empty.json", "");
    store.removeStaleDecisions(60, kNow);
    // What cannot be read as a record goes too, whatever its name: neither the README nor the
    // empty JSON file remains.
    EXPECT_EQ(test::listFolder(data / "Agents" / "decisions"), (std::vector<std::string>{"future.json", "young.json"}));
}

}  // namespace
}  // namespace brimlet
