/*
 * Pins down how agent records are encoded and which values they derive. Events are turned into
 * JSON, written as text and decoded again, and the result is compared as a whole, so a field lost
 * or mixed up on the way shows as an inequality. Decoding is also checked against texts that must
 * be refused, and encoding against its size limits. The rest covers values worked out from a
 * record's fields: project names, fallback texts for approvals, active sessions and token totals.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/agents/AgentApproval.h"
#include "core/agents/AgentEvent.h"
#include "core/agents/AgentSession.h"
#include "core/agents/AgentUsage.h"
#include "core/storage/BrimletIPC.h"
#include "core/storage/JSONWriter.h"

namespace brimlet {
namespace {

Date at(double seconds) {
    return Date::fromSecondsSince1970(seconds);
}

// Only the required fields are set; tests that need more fill them in on the returned copy. The
// quarter second has an exact binary form, so it is written as .250 without a rounding error.
AgentEvent minimalEvent() {
    return AgentEvent("0C8B0B5E-1D2A-4F5B-9E3C-6A7B8C9D0E1F", AgentKind::codex, AgentEventKind::stop, "Stop", "s-1",
                      at(1750000000.25));
}

// The result is dereferenced without a check, so this is only for values that are known to be
// writable.
std::string compact(const JSONValue& value) {
    return *JSONWriter::write(value, {.pretty = false});
}

TEST(AgentEventCoding, MinimalEventWritesExactlyTheEightRequiredKeysSorted) {
    JSONValue json = toJSON(minimalEvent());
    std::vector<std::string> keys;
    for (const auto& [key, value] : *json.asObject()) keys.push_back(key);
    // Both flags are written even when false, because decoding requires them. Optional fields that
    // are not set are left out altogether instead of being written as null.
    EXPECT_EQ(keys, (std::vector<std::string>{"agent", "canAlwaysAllow", "date", "hookEventName", "id", "kind",
                                              "sessionID", "waitsForDecision"}));
    EXPECT_EQ(
        compact(json),
        R"({"agent":"codex","canAlwaysAllow":false,"date":"2025-06-15T15:06:40.250Z","hookEventName":"Stop",)"
        R"("id":"0C8B0B5E-1D2A-4F5B-9E3C-6A7B8C9D0E1F","kind":"stop","sessionID":"s-1","waitsForDecision":false})");
}

TEST(AgentEventCoding, FullEventRoundTripsThroughTheNotificationText) {
    // The texts below all differ from each other, so a key decoded into the wrong field breaks the
    // comparison at the end.
    AgentEvent event = minimalEvent();
    event.kind = AgentEventKind::permissionResolved;
    event.cwd = "/home/mira/code/site";
    event.transcriptPath = "/home/mira/.claude/projects/x.jsonl";
    event.model = "opus";
    event.permissionMode = "default";
    event.toolName = "Bash";
    event.toolSummary = "Run make";
    event.toolDetail = "make all";
    event.prompt = "build it";
    event.message = "done";
    event.notificationType = "idle_prompt";
    event.change = AgentChange{3, 1, {"a.cpp", "b.cpp"}};
    event.terminal = AgentTerminal{.tty = "/dev/pts/4", .tmuxPane = "%3", .tmuxSocket = "/tmp/tmux-1000/default"};
    event.bridgePID = 4242;
    event.waitsForDecision = true;
    event.canAlwaysAllow = true;
    event.requestID = "R";
    event.resolution = AgentDecision::allowAlways;

    // Slashes are written as \/ here, which the paths in this event make plentiful. Decoding has
    // to give plain slashes back.
    auto text = JSONWriter::write(toJSON(event), {.pretty = false, .escapeSlashes = true});
    ASSERT_TRUE(text);
    auto decoded = BrimletIPC::decodeAgentEvent(*text);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, event);
}

TEST(AgentEventCoding, AChangeOfVeryManyFilesIsPostedWithItsLatestFilesWithinThePayloadLimit) {
    AgentEvent event("E", AgentKind::codex, AgentEventKind::toolEnd, "PostToolUse", "s", Date::fromSecondsSince1970(0));
    event.change = AgentChange{160000, 0, {}};
    // The names run from file0 to file159999 and take about 3.2 million bytes as JSON, quotes and
    // commas included.
    for (int i = 0; i < 160000; ++i) event.change->files.push_back("src/file" + std::to_string(i) + ".cpp");
    auto text = BrimletIPC::agentEventPayload(event);
    ASSERT_TRUE(text);
    EXPECT_LE(text->size(), BrimletIPC::maxPayloadBytes);
    auto decoded = BrimletIPC::decodeAgentEvent(*text);
    ASSERT_TRUE(decoded && decoded->change);
    const auto& files = decoded->change->files;
    ASSERT_GE(files.size(), 200u);  // more than a session keeps
    EXPECT_EQ(files.back(), "src/file159999.cpp");
    // What is kept has to be an unbroken run from the end of the list. With 200 files kept, for
    // example, it would start at file159800.
    EXPECT_TRUE(std::equal(files.begin(), files.end(), event.change->files.end() - files.size()));
    // The line count describes the whole change, so it stays the same when file names are dropped.
    EXPECT_EQ(decoded->change->added, 160000);

    // The hook fits its events the same way: the files give way, never the
    // texts that say which session and event this is.
    AgentEvent fitted = event;
    // Fitting changes the event in place, so it is done on a copy and the full list stays
    // available for the last check.
    fitted.fitEncoding();
    EXPECT_LE(fitted.encodedSize(), AgentEvent::maxEncodedBytes);
    EXPECT_EQ(fitted.sessionID, "s");
    EXPECT_EQ(fitted.hookEventName, "PostToolUse");
    ASSERT_TRUE(fitted.change);
    EXPECT_EQ(fitted.change->files.back(), "src/file159999.cpp");

    // A small event goes out whole.
    event.change->files.resize(3);
    // With three files left nothing has to be dropped, and the decoded event equals the one that
    // went in.
    EXPECT_EQ(BrimletIPC::decodeAgentEvent(*BrimletIPC::agentEventPayload(event)), event);
}

TEST(AgentEventCoding, DecodingRules) {
    // The closing brace and the two required flags are left out, so each case can add its own keys
    // and leave out a flag. The bad date case cuts this text just before its date key and keeps
    // the comma in front of it.
    const std::string base = R"("id":"E","agent":"claude","kind":"prompt","hookEventName":"UserPromptSubmit",)"
                             R"("sessionID":"s","date":"2025-01-01T00:00:00.000Z")";
    struct Case {
        const char* name;
        std::string json;
        bool decodes;
    };
    // Cases 5 and 7, counted from 0, are looked up by index after the loop, so inserting one
    // before them means changing those numbers. The bridgePID of 4294967296 is 2^32, the first
    // value that does not fit into 32 bits.
    const Case cases[] = {
        {"complete", "{" + base + R"(,"waitsForDecision":false,"canAlwaysAllow":false})", true},
        {"without waitsForDecision", "{" + base + R"(,"canAlwaysAllow":false})", false},
        {"without canAlwaysAllow", "{" + base + R"(,"waitsForDecision":true})", false},
        {"unknown kind",
         R"({"id":"E","agent":"claude","kind":"Prompt","hookEventName":"","sessionID":"s","date":0,)"
         R"("waitsForDecision":false,"canAlwaysAllow":false})",
         false},
        {"capitalised agent",
         R"({"id":"E","agent":"Claude","kind":"prompt","hookEventName":"","sessionID":"s","date":0,)"
         R"("waitsForDecision":false,"canAlwaysAllow":false})",
         false},
        {"null cwd", "{" + base + R"(,"cwd":null,"waitsForDecision":false,"canAlwaysAllow":false})", true},
        {"numeric cwd", "{" + base + R"(,"cwd":5,"waitsForDecision":false,"canAlwaysAllow":false})", false},
        {"empty terminal", "{" + base + R"(,"terminal":{},"waitsForDecision":false,"canAlwaysAllow":false})", true},
        {"change without files",
         "{" + base + R"(,"change":{"added":1,"removed":0},"waitsForDecision":false,"canAlwaysAllow":false})", false},
        {"bridgePID beyond 32 bits",
         "{" + base + R"(,"bridgePID":4294967296,"waitsForDecision":false,"canAlwaysAllow":false})", false},
        {"unknown resolution", "{" + base + R"(,"resolution":"later","waitsForDecision":false,"canAlwaysAllow":false})",
         false},
        {"unknown keys ignored", "{" + base + R"(,"extra":[1],"waitsForDecision":false,"canAlwaysAllow":false})", true},
        {"bad date",
         "{" + base.substr(0, base.find("\"date\"")) +
             R"("date":"yesterday","waitsForDecision":false,"canAlwaysAllow":false})",
         false},
        {"not an object", "[]", false},
    };
    for (const Case& c : cases) EXPECT_EQ(BrimletIPC::decodeAgentEvent(c.json).has_value(), c.decodes) << c.name;

    auto withNull = BrimletIPC::decodeAgentEvent(cases[5].json);
    ASSERT_TRUE(withNull);
    // A null is taken as if the key were absent, while a value of the wrong type, such as the
    // number 5, rejects the whole event.
    EXPECT_FALSE(withNull->cwd);
    auto withTerminal = BrimletIPC::decodeAgentEvent(cases[7].json);
    ASSERT_TRUE(withTerminal && withTerminal->terminal);
    // An empty object still gives a terminal, one with nothing filled in, which is different from
    // having no terminal.
    EXPECT_EQ(*withTerminal->terminal, AgentTerminal{});
}

TEST(AgentKinds, RawValuesAreExactAndNamesFollowTheTable) {
    EXPECT_EQ(enumFromRaw<AgentKind>("codex"), AgentKind::codex);
    // Matching is case-sensitive, with no fallback to a known agent.
    EXPECT_FALSE(enumFromRaw<AgentKind>("CODEX"));
    EXPECT_EQ(AgentKindInfo::displayName(AgentKind::claude), "Claude Code");
    EXPECT_EQ(AgentKindInfo::shortName(AgentKind::claude), "Claude");
    EXPECT_EQ(AgentKindInfo::displayName(AgentKind::codex), "Codex");
    EXPECT_EQ(allCases<AgentKind>().size(), 2u);

    std::vector<AgentEventKind> capturing;
    for (AgentEventKind kind : allCases<AgentEventKind>())
        if (AgentEventKindInfo::capturesTerminal(kind)) capturing.push_back(kind);
    // The kinds are collected in the order of allCases, so reordering them would fail this
    // comparison too.
    EXPECT_EQ(capturing, (std::vector<AgentEventKind>{AgentEventKind::sessionStart, AgentEventKind::prompt,
                                                      AgentEventKind::permissionRequest, AgentEventKind::notification,
                                                      AgentEventKind::stop}));
}

TEST(AgentSessionRecord, ProjectNames) {
    struct Case {
        std::optional<std::string> cwd;
        const char* project;
    };
    // A slash at the end does not count, so both spellings give "site". The root has no last part
    // and stands for itself, and an empty folder is treated like a missing one.
    const Case cases[] = {
        {"/Users/me/work/site", "site"}, {"/Users/me/work/site/", "site"}, {"/", "/"}, {"", "Session"},
        {std::nullopt, "Session"},       {"relative", "relative"},
    };
    for (const Case& c : cases) {
        AgentSession session("s", AgentKind::claude, at(0));
        session.cwd = c.cwd;
        EXPECT_EQ(session.project(), c.project) << c.cwd.value_or("(none)");
    }
}

TEST(AgentSessionRecord, NewSessionStartsIdleAndEmpty) {
    AgentSession session("s", AgentKind::codex, at(100));
    EXPECT_EQ(session.status, AgentSessionStatus::idle);
    EXPECT_EQ(session.startedAt, session.updatedAt);
    EXPECT_EQ(session.toolCount + session.linesAdded + session.linesRemoved, 0);
    EXPECT_TRUE(session.files.empty());
    EXPECT_FALSE(session.cwd || session.turnStartedAt || session.lastTurnDuration || session.usage || session.terminal);
    // Running through every status means that a newly added one has to count as inactive or be
    // added to this expectation.
    for (AgentSessionStatus status : allCases<AgentSessionStatus>()) {
        session.status = status;
        EXPECT_EQ(session.isActive(), status == AgentSessionStatus::working || status == AgentSessionStatus::waiting);
    }
    // The session still has the last status from the loop, so that is the one that makes the round
    // trip.
    auto decoded = fromJSON<AgentSession>(toJSON(session));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, session);
}

TEST(AgentApprovalRecord, FallsBackToToolAndUseATool) {
    AgentEvent event = minimalEvent();
    event.kind = AgentEventKind::permissionRequest;
    // The event has neither a tool name nor a summary, so both fall back to general texts.
    AgentApproval bare(event, "site");
    EXPECT_EQ(bare.toolName, "Tool");
    EXPECT_EQ(bare.summary, "Use a tool");
    EXPECT_EQ(bare.project, "site");

    event.toolName = "Bash";
    event.bridgePID = 77;
    event.canAlwaysAllow = true;
    AgentApproval named(event, "site");
    // The tool's name comes before the general text: with "Bash" set and no summary, the summary
    // is "Bash".
    EXPECT_EQ(named.summary, "Bash");
    EXPECT_EQ(named.bridgePID, 77);
    EXPECT_TRUE(named.canAlwaysAllow);
    // The approval takes its id and date from the event and does not make up its own.
    EXPECT_EQ(named.id, event.id);
    EXPECT_EQ(named.createdAt, event.date);
}

TEST(AgentUsageRecord, TotalLeavesOutTheContextAndSaturates) {
    // The first four add up to 10 + 20 + 30 + 40 = 100, and the 500 of context is left out.
    AgentUsage usage{10, 20, 30, 40, 500};
    EXPECT_EQ(usage.totalTokens(), 100);
    // Adding the other 90 to the largest value would overflow a signed integer, which is undefined
    // in C++, so the sum has to stop at the maximum.
    usage.inputTokens = std::numeric_limits<int64_t>::max();
    EXPECT_EQ(usage.totalTokens(), std::numeric_limits<int64_t>::max());
}

}  // namespace
}  // namespace brimlet
