/*
 * Feeds events to the tracker and checks both the effects it returns and the state it keeps. One
 * event passed to apply updates or creates the session it names, and the returned list tells the
 * caller what to announce. Sessions are held by ID, while pending approvals form one ordered list
 * across all sessions, and a session's status depends on whether it still has an entry there.
 * Other calls resolve, drop or prune without an event and must keep the two in step. Times are
 * offsets from a fixed start, so no result depends on the clock.
 */
#include <gtest/gtest.h>

#include "core/agents/AgentTracker.h"

namespace brimlet {
namespace {

using Kind = AgentEventKind;
using Status = AgentSessionStatus;

// All event times are this instant plus a number of seconds, which lets durations be compared
// exactly.
const Date kStart = Date::fromSecondsSince1970(1750000000);

// Builds events with the IDs E1, E2 and so on. The counter lives in the object, so IDs are unique
// only among events made by the same one.
struct Events {
    int next = 0;
    AgentEvent make(Kind kind, double at, std::string session = "s") {
        return AgentEvent("E" + std::to_string(++next), AgentKind::claude, kind, std::string(rawValue(kind)),
                          std::move(session), kStart.adding(at));
    }
    // The given ID replaces the generated one and later names the approval. With waits set to
    // false the request never becomes an approval and only asks for attention.
    AgentEvent request(double at, std::string id, bool waits = true, std::string session = "s") {
        AgentEvent e = make(Kind::permissionRequest, at, std::move(session));
        e.id = std::move(id);
        e.waitsForDecision = waits;
        e.toolName = "Bash";
        e.toolSummary = "Run make";
        return e;
    }
};

// Keeps the order of the IDs, since the tests compare whole effect lists in sequence.
std::vector<AgentEffect> cleared(std::initializer_list<const char*> ids) {
    std::vector<AgentEffect> out;
    for (const char* id : ids) out.push_back(AgentEffect::approvalCleared(id));
    return out;
}

TEST(AgentTracker, FirstToolStartCreatesAWorkingSessionWithoutSessionStarted) {
    AgentTracker tracker;
    Events events;
    AgentEvent start = events.make(Kind::toolStart, 0);
    start.toolSummary = "Read a.txt";
    // A session that comes into being through a tool start is not announced.
    EXPECT_TRUE(tracker.apply(start).empty());
    const AgentSession& s = tracker.sessions.at("s");
    EXPECT_EQ(s.status, Status::working);
    EXPECT_EQ(s.toolCount, 1);
    // With no prompt seen before, the tool start itself marks the beginning of the turn.
    EXPECT_EQ(s.turnStartedAt, start.date);
    EXPECT_EQ(s.activity, "Read a.txt");
}

TEST(AgentTracker, SessionStartReportsOnlyNewSessionsAndRevivesEnded) {
    AgentTracker tracker;
    Events events;
    EXPECT_EQ(tracker.apply(events.make(Kind::sessionStart, 0)),
              (std::vector<AgentEffect>{AgentEffect::sessionStarted("s")}));
    EXPECT_TRUE(tracker.apply(events.make(Kind::sessionStart, 1)).empty());
    tracker.apply(events.make(Kind::sessionEnd, 2));
    EXPECT_EQ(tracker.sessions.at("s").status, Status::ended);
    // An event of no particular kind must not bring an ended session back.
    tracker.apply(events.make(Kind::other, 3));
    EXPECT_EQ(tracker.sessions.at("s").status, Status::ended);
    // The session is revived to idle, but since it was already known no start is reported.
    EXPECT_TRUE(tracker.apply(events.make(Kind::sessionStart, 4)).empty());
    EXPECT_EQ(tracker.sessions.at("s").status, Status::idle);
}

TEST(AgentTracker, CommonFieldsNeverMoveBackOrBlankOut) {
    AgentTracker tracker;
    Events events;
    AgentEvent first = events.make(Kind::prompt, 10);
    first.cwd = "/p/site";
    first.model = "m1";
    first.terminal = AgentTerminal{.tty = "/dev/pts/1"};
    tracker.apply(first);
    // This event is dated five seconds before the first but arrives after it. The update time must
    // not go back and the blank directory is ignored, yet the model is taken over, because there
    // the order of arrival counts and not the date.
    AgentEvent older = events.make(Kind::toolEnd, 5);
    older.cwd = "";
    older.model = "m2";
    tracker.apply(older);
    const AgentSession& s = tracker.sessions.at("s");
    EXPECT_EQ(s.updatedAt, first.date);
    EXPECT_EQ(s.cwd, "/p/site");
    EXPECT_EQ(s.model, "m2");
    EXPECT_EQ(s.terminal, first.terminal);
}

TEST(AgentTracker, StatusTransitions) {
    // From each status, the status an event leaves (without pending approvals).
    struct Case {
        Kind kind;
        std::optional<std::string> notificationType;
        Status from;
        Status to;
    };
    // A session start changes only an ended session here, and an idle prompt calms a working one
    // but leaves a request for input standing. A notification with an unknown or missing type
    // changes nothing. A tool end may move a waiting session to working because no approval is on
    // the list.
    const Case cases[] = {
        {Kind::sessionStart, {}, Status::working, Status::working},
        {Kind::sessionStart, {}, Status::ended, Status::idle},
        {Kind::prompt, {}, Status::needsInput, Status::working},
        {Kind::prompt, {}, Status::ended, Status::working},
        {Kind::toolStart, {}, Status::idle, Status::working},
        {Kind::toolEnd, {}, Status::waiting, Status::working},
        {Kind::notification, "permission_prompt", Status::working, Status::needsInput},
        {Kind::notification, "elicitation_dialog", Status::ended, Status::needsInput},
        {Kind::notification, "idle_prompt", Status::working, Status::idle},
        {Kind::notification, "idle_prompt", Status::needsInput, Status::needsInput},
        {Kind::notification, "other_type", Status::working, Status::working},
        {Kind::notification, std::nullopt, Status::waiting, Status::waiting},
        {Kind::stop, {}, Status::waiting, Status::idle},
        {Kind::interrupt, {}, Status::working, Status::idle},
        {Kind::sessionEnd, {}, Status::needsInput, Status::ended},
        {Kind::other, {}, Status::needsInput, Status::needsInput},
    };
    for (const Case& c : cases) {
        AgentTracker tracker;
        Events events;
        // Creates the session first, as the at() calls below throw for an unknown ID.
        tracker.apply(events.make(Kind::sessionStart, 0));
        // Written directly, so that every starting status can be reached without the events that
        // normally lead to it, including waiting with no approval behind it.
        tracker.sessions.at("s").status = c.from;
        AgentEvent event = events.make(c.kind, 1);
        event.notificationType = c.notificationType;
        tracker.apply(event);
        EXPECT_EQ(tracker.sessions.at("s").status, c.to)
            << rawValue(c.kind) << " " << c.notificationType.value_or("") << " from " << rawValue(c.from);
    }
}

TEST(AgentTracker, PendingApprovalKeepsTheSessionWaiting) {
    AgentTracker tracker;
    Events events;
    auto effects = tracker.apply(events.request(0, "R1"));
    ASSERT_EQ(effects.size(), 1u);
    const auto* requested = effects[0].as<AgentEffect::ApprovalRequested>();
    ASSERT_TRUE(requested);
    EXPECT_EQ(requested->approval.id, "R1");
    // The request carries no working directory, and the project name falls back to this word.
    EXPECT_EQ(requested->approval.project, "Session");
    EXPECT_EQ(tracker.sessions.at("s").status, Status::waiting);

    tracker.apply(events.make(Kind::toolStart, 1));
    EXPECT_EQ(tracker.sessions.at("s").status, Status::waiting);
    // Forcing idle tells two behaviours apart: the tool end must leave the status alone, not set
    // it to waiting again.
    tracker.sessions.at("s").status = Status::idle;
    tracker.apply(events.make(Kind::toolEnd, 2));
    EXPECT_EQ(tracker.sessions.at("s").status, Status::idle);  // unchanged while an approval is pending

    AgentEvent prompt = events.make(Kind::notification, 3);
    prompt.notificationType = "permission_prompt";
    // A copy to compare with: while an approval is pending, the permission prompt adds no second
    // one and does not move the status.
    AgentTracker before = tracker;
    tracker.apply(prompt);
    EXPECT_EQ(tracker.approvals, before.approvals);
    EXPECT_EQ(tracker.sessions.at("s").status, Status::idle);
}

TEST(AgentTracker, RepeatedRequestReplacesAndMovesToTheEnd) {
    AgentTracker tracker;
    Events events;
    tracker.apply(events.request(0, "R1"));
    tracker.apply(events.request(1, "R2"));
    // The repeat returns one effect, the new request, and does not report the old entry as
    // cleared.
    auto again = tracker.apply(events.request(2, "R1"));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_TRUE(again[0].as<AgentEffect::ApprovalRequested>());
    ASSERT_EQ(tracker.approvals.size(), 2u);
    EXPECT_EQ(tracker.approvals[0].id, "R2");
    EXPECT_EQ(tracker.approvals[1].id, "R1");
    EXPECT_EQ(tracker.approvals[1].createdAt, kStart.adding(2));
}

TEST(AgentTracker, RequestThatDoesNotWaitAsksForAttention) {
    AgentTracker tracker;
    Events events;
    AgentEvent edit = events.request(0, "R", false);
    // Only the first letter is lowered to fit after "Wants to", so README.md keeps its capitals.
    edit.toolSummary = "Edit README.md";
    EXPECT_EQ(tracker.apply(edit), (std::vector<AgentEffect>{AgentEffect::needsInput("s", "Wants to edit README.md")}));
    EXPECT_EQ(tracker.sessions.at("s").status, Status::needsInput);
    EXPECT_TRUE(tracker.approvals.empty());
    AgentEvent bare = events.request(1, "R", false);
    // Without a summary the text falls back to a general phrase.
    bare.toolSummary.reset();
    EXPECT_EQ(tracker.apply(bare), (std::vector<AgentEffect>{AgentEffect::needsInput("s", "Wants to use a tool")}));
    AgentEvent accented = events.request(2, "R", false);
    // The lowering must work beyond ASCII: U+00C9 becomes U+00E9.
    accented.toolSummary = "\u00C9crire";
    tracker.apply(accented);
    EXPECT_EQ(tracker.sessions.at("s").attention, "Wants to \u00E9crire");
}

TEST(AgentTracker, PermissionResolved) {
    AgentTracker tracker;
    Events events;
    tracker.apply(events.request(0, "R1"));
    // The answer refers to its request by ID, so a freshly built request named R1 matches the one
    // already applied.
    AgentEvent resolved = AgentEvent::resolved(events.request(0, "R1"), AgentDecision::terminal, kStart.adding(1));
    // The approval is cleared before the session asks for input, and callers receive the effects
    // in that order.
    EXPECT_EQ(tracker.apply(resolved),
              (std::vector<AgentEffect>{AgentEffect::approvalCleared("R1"),
                                        AgentEffect::needsInput("s", "Waiting for you in the terminal")}));
    EXPECT_TRUE(tracker.approvals.empty());

    // An answer to an unknown request clears nothing, but it still changes the session's status.
    AgentEvent unknown = resolved;
    unknown.requestID = "nope";
    unknown.resolution.reset();  // absent behaves like terminal
    // Reset to working so that the move to needing input can be seen.
    tracker.sessions.at("s").status = Status::working;
    EXPECT_EQ(tracker.apply(unknown),
              (std::vector<AgentEffect>{AgentEffect::needsInput("s", "Waiting for you in the terminal")}));
    EXPECT_EQ(tracker.sessions.at("s").status, Status::needsInput);

    // A denial lets the agent carry on, so the session works again and its attention text is
    // removed.
    unknown.resolution = AgentDecision::deny;
    EXPECT_TRUE(tracker.apply(unknown).empty());
    EXPECT_EQ(tracker.sessions.at("s").status, Status::working);
    EXPECT_FALSE(tracker.sessions.at("s").attention);
}

TEST(AgentTracker, AnsweringOneRequestKeepsTheSessionsOtherRequestsAndAnIdlePromptChangesNothing) {
    AgentTracker tracker;
    Events events;
    tracker.apply(events.request(0, "R1"));
    tracker.apply(events.request(1, "R2"));
    tracker.apply(events.request(2, "R3", true, "other"));

    AgentEvent idle = events.make(Kind::notification, 3);
    idle.notificationType = "idle_prompt";
    tracker.apply(idle);
    EXPECT_EQ(tracker.sessions.at("s").status, Status::waiting) << "a pending request outranks the idle prompt";
    ASSERT_EQ(tracker.approvals.size(), 3u);

    // The answer takes R1 off the list alone; R2 of the same session and R3 of the other one keep
    // their order.
    AgentEvent resolved = AgentEvent::resolved(events.request(0, "R1"), AgentDecision::allow, kStart.adding(4));
    EXPECT_EQ(tracker.apply(resolved), cleared({"R1"}));
    ASSERT_EQ(tracker.approvals.size(), 2u);
    EXPECT_EQ(tracker.approvals[0].id, "R2");
    EXPECT_EQ(tracker.approvals[1].id, "R3");

    // The same bookkeeping through the direct call, without an event.
    tracker.resolveApproval("R2", AgentDecision::deny, kStart.adding(5));
    ASSERT_EQ(tracker.approvals.size(), 1u);
    EXPECT_EQ(tracker.approvals[0].id, "R3") << "another session's request stays";
}

TEST(AgentTracker, StopClearsApprovalsThenFinishesTheTurn) {
    AgentTracker tracker;
    Events events;
    tracker.apply(events.make(Kind::prompt, 0));
    tracker.apply(events.request(10, "R1"));
    tracker.apply(events.request(11, "R2"));
    tracker.apply(events.request(12, "X", true, "other"));
    // The turn began with the prompt at 0 and the requests in between do not restart it, so the
    // stop at 75 gives 75 seconds.
    AgentEvent stop = events.make(Kind::stop, 75);
    stop.message = "All done";
    // Both approvals are cleared in the order they were asked, and only then is the turn reported
    // finished. The other session's request X is untouched.
    std::vector<AgentEffect> expected = cleared({"R1", "R2"});
    expected.push_back(AgentEffect::turnFinished("s"));
    EXPECT_EQ(tracker.apply(stop), expected);
    const AgentSession& s = tracker.sessions.at("s");
    EXPECT_EQ(s.lastTurnDuration, 75.0);
    EXPECT_EQ(s.lastMessage, "All done");
    EXPECT_FALSE(s.turnStartedAt || s.activity || s.attention);
    ASSERT_EQ(tracker.approvals.size(), 1u);
    EXPECT_EQ(tracker.approvals[0].id, "X");

    tracker.apply(events.request(80, "R3"));
    // Ending the session clears its open request too, but no finished turn is reported.
    EXPECT_EQ(tracker.apply(events.make(Kind::sessionEnd, 81)), cleared({"R3"}));
    EXPECT_EQ(tracker.sessions.at("s").lastTurnDuration, 75.0);  // sessionEnd does not time the turn
}

TEST(AgentTracker, FilesAreUniqueAndCapped) {
    AgentTracker tracker;
    Events events;
    for (int i = 0; i < 201; ++i) {
        AgentEvent end = events.make(Kind::toolEnd, i);
        // Every event names f0 again, which must not be stored twice. The last event brings f200
        // and f0: its paths are merged first and the list is cut to 200 afterwards. Cutting after
        // each path would drop f0, add it again at the end and push out f1.
        end.change = AgentChange{1, 2, {"f" + std::to_string(i), "f0"}};
        tracker.apply(end);
    }
    const AgentSession& s = tracker.sessions.at("s");
    ASSERT_EQ(s.files.size(), 200u);
    EXPECT_EQ(s.files.front(), "f1");  // the 201st distinct path pushed out the first
    EXPECT_EQ(s.files.back(), "f200");
    // Lines add up per event even for files already listed: 201 times 1 added and 201 times 2
    // removed.
    EXPECT_EQ(s.linesAdded, 201);
    EXPECT_EQ(s.linesRemoved, 402);

    AgentEvent huge = events.make(Kind::toolEnd, 300);
    // The total is already 201, so a plain sum would overflow; it stops at the largest value.
    huge.change = AgentChange{std::numeric_limits<int64_t>::max(), 0, {}};
    tracker.apply(huge);
    EXPECT_EQ(tracker.sessions.at("s").linesAdded, std::numeric_limits<int64_t>::max());
}

TEST(AgentTracker, ResolveApproval) {
    struct Case {
        AgentDecision decision;
        bool secondPending;
        Status status;
        std::optional<std::string> attention;
    };
    // Handing the question to the terminal leaves the session needing input, while any other
    // answer lets it work, unless a second approval keeps it waiting.
    const Case cases[] = {
        {AgentDecision::terminal, false, Status::needsInput, "Waiting for you in the terminal"},
        {AgentDecision::allowAlways, false, Status::working, std::nullopt},
        {AgentDecision::deny, true, Status::waiting, std::nullopt},
    };
    for (const Case& c : cases) {
        AgentTracker tracker;
        Events events;
        tracker.apply(events.request(0, "R1"));
        if (c.secondPending) tracker.apply(events.request(1, "R2"));
        tracker.resolveApproval("R1", c.decision, kStart.adding(50));
        const AgentSession& s = tracker.sessions.at("s");
        EXPECT_EQ(s.status, c.status) << rawValue(c.decision);
        EXPECT_EQ(s.attention, c.attention) << rawValue(c.decision);
        EXPECT_EQ(s.updatedAt, kStart.adding(50));
        EXPECT_EQ(tracker.approvals.size(), c.secondPending ? 1u : 0u);
    }
    // Resolving an unknown ID must not create a session or change anything else.
    AgentTracker untouched;
    untouched.resolveApproval("missing", AgentDecision::allow, kStart);
    EXPECT_EQ(untouched, AgentTracker{});
}

TEST(AgentTracker, DropApprovalsOfGoneHooks) {
    AgentTracker tracker;
    Events events;
    AgentEvent a = events.request(0, "A");
    a.bridgePID = 1;
    AgentEvent b = events.request(1, "B", true, "t");
    b.bridgePID = 2;
    tracker.apply(a);
    tracker.apply(b);
    AgentTracker before = tracker;
    // The predicate picks the approvals to drop; when it picks none, the tracker stays equal to
    // its copy.
    EXPECT_TRUE(tracker.dropApprovals([](const AgentApproval&) { return false; }).empty());
    EXPECT_EQ(tracker, before);

    // Returns the dropped IDs. The affected session is treated as if its question had moved to the
    // terminal, while the one with a live request keeps waiting.
    EXPECT_EQ(tracker.dropApprovals([](const AgentApproval& x) { return x.bridgePID == 1; }),
              std::vector<std::string>{"A"});
    EXPECT_EQ(tracker.sessions.at("s").status, Status::needsInput);
    EXPECT_EQ(tracker.sessions.at("s").attention, "Waiting for you in the terminal");
    EXPECT_EQ(tracker.sessions.at("t").status, Status::waiting);
}

TEST(AgentTracker, UsageRemovalPruningAndOrder) {
    AgentTracker tracker;
    Events events;
    // A session end for an unknown ID creates a session that is already ended.
    tracker.apply(events.make(Kind::sessionEnd, 0, "ended-old"));
    tracker.apply(events.make(Kind::sessionEnd, 1, "ended-edge"));
    tracker.apply(events.make(Kind::prompt, 0, "working-old"));
    tracker.apply(events.make(Kind::prompt, 5, "working"));
    tracker.apply(events.request(2, "R", true, "working-old"));

    AgentUsage usage{1, 2, 3, 4, 5};
    tracker.setUsage(usage, "working");
    tracker.setUsage(usage, "nobody");
    EXPECT_EQ(tracker.sessions.at("working").usage, usage);

    // Silence is measured from the last update: "working-old" was updated by its request at 2.
    tracker.prune(kStart.adding(901), 900, 43200);
    // The 900-second limit applies to ended sessions: this one is 901 seconds old, the next
    // exactly 900, and only going over the limit removes it.
    EXPECT_FALSE(tracker.sessions.contains("ended-old"));
    EXPECT_TRUE(tracker.sessions.contains("ended-edge"));  // exactly 900 s stays
    // Sessions not ended get 43200 seconds. "working-old" was last updated at 2 and has been
    // silent for 43200.5, while "working", updated at 5, is at 43197.5 and stays.
    tracker.prune(kStart.adding(43202.5), 900, 43200);
    EXPECT_FALSE(tracker.sessions.contains("working-old"));
    // Pruning a session takes its pending approvals with it.
    EXPECT_TRUE(tracker.approvals.empty());
    EXPECT_TRUE(tracker.sessions.contains("working"));

    tracker.removeSession("working");
    EXPECT_TRUE(tracker.sessions.empty());
}

TEST(AgentTracker, OrderedSessionsAndWorkingSince) {
    AgentTracker tracker;
    Events events;
    // Nothing is working yet, so there is no start time.
    EXPECT_FALSE(tracker.workingSince());
    tracker.apply(events.make(Kind::prompt, 10, "working-late"));
    tracker.apply(events.make(Kind::prompt, 5, "working-early"));
    tracker.apply(events.request(1, "R", true, "waiting"));
    tracker.apply(events.make(Kind::sessionStart, 3, "b-idle"));
    tracker.apply(events.make(Kind::sessionStart, 3, "a-idle"));
    tracker.apply(events.make(Kind::sessionEnd, 20, "ended"));
    std::vector<std::string> ids;
    for (const AgentSession& s : tracker.orderedSessions()) ids.push_back(s.id);
    // Waiting comes first, then working with the later prompt ahead, then idle and ended. The two
    // idle sessions share one time and are ordered by ID, and the ended one is last although its
    // event is the newest.
    EXPECT_EQ(ids, (std::vector<std::string>{"waiting", "working-late", "working-early", "a-idle", "b-idle", "ended"}));
    // The earliest start among working sessions counts, so it is 5; the waiting session's request
    // at 1 does not.
    EXPECT_EQ(tracker.workingSince(), kStart.adding(5));
}

}  // namespace
}  // namespace brimlet
