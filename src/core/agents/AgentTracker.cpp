/*
 * Folds hook events into session records and a list of pending approvals, and returns the effects
 * to report. apply edits a copy of the session, switches on the event kind and stores the copy at
 * the end, but it changes the approvals list in place. Several steps consult that list to choose a
 * session's status, so the order of removing approvals and checking for them matters. Answers from
 * the application, dropped approvals, usage readings and pruning reach the same two containers
 * through separate methods, which produce no effects.
 */
#include "core/agents/AgentTracker.h"

#include <algorithm>

#include "core/agents/AgentNumbers.h"
#include "core/text/Text.h"

namespace brimlet {

namespace {

using Status = AgentSessionStatus;
using Kind = AgentEventKind;

// Events may leave a value out, so a missing or empty one keeps what an earlier event supplied.
void takeIfPresent(std::optional<std::string>& field, const std::optional<std::string>& value) {
    if (value && !value->empty()) field = value;
}

// The duration has to be taken before turnStartedAt is reset. Without a running turn the previous
// duration stays.
void clearTurn(AgentSession& session, Date date) {
    if (session.turnStartedAt) session.lastTurnDuration = date.secondsSince(*session.turnStartedAt);
    session.activity.reset();
    session.attention.reset();
    session.turnStartedAt.reset();
}

void addChange(AgentSession& session, const AgentChange& change) {
    session.linesAdded = AgentNumbers::saturatingAdd(session.linesAdded, change.added);
    session.linesRemoved = AgentNumbers::saturatingAdd(session.linesRemoved, change.removed);
    // Files keep the order in which they were first seen; touching one again does not move it to
    // the end.
    for (const std::string& file : change.files)
        if (std::find(session.files.begin(), session.files.end(), file) == session.files.end())
            session.files.push_back(file);
    // With 205 files and a limit of 200, the first five are erased.
    if (session.files.size() > AgentTracker::fileLimit)
        session.files.erase(
            session.files.begin(),
            session.files.begin() + static_cast<std::ptrdiff_t>(session.files.size() - AgentTracker::fileLimit));
}

bool isAttentionNotification(std::string_view type) {
    return type == "permission_prompt" || type == "elicitation_dialog" || type == "elicitation_url_dialog" ||
           type == "agent_needs_input";
}

int statusRank(Status status) {
    switch (status) {
        case Status::waiting:
            return 0;
        case Status::needsInput:
            return 1;
        case Status::working:
            return 2;
        case Status::idle:
            return 3;
        case Status::ended:
            return 4;
    }
    // Reached only by a value outside the enumerators, which then sorts last.
    return 5;
}

}  // namespace

bool AgentTracker::hasPendingApproval(std::string_view sessionID) const {
    return std::any_of(approvals.begin(), approvals.end(),
                       [&](const AgentApproval& a) { return a.sessionID == sessionID; });
}

// The effects are gathered before the erase, since the ids are gone afterwards.
std::vector<AgentEffect> AgentTracker::clearApprovals(std::string_view sessionID) {
    std::vector<AgentEffect> effects;
    for (const AgentApproval& approval : approvals)
        if (approval.sessionID == sessionID) effects.push_back(AgentEffect::approvalCleared(approval.id));
    std::erase_if(approvals, [&](const AgentApproval& a) { return a.sessionID == sessionID; });
    return effects;
}

std::vector<AgentEffect> AgentTracker::apply(const AgentEvent& event) {
    const std::string& id = event.sessionID;
    auto found = sessions.find(id);
    bool isNew = found == sessions.end();
    // Any event creates an unknown session, not just sessionStart. If another kind arrives first,
    // a later sessionStart finds the session known and reports no sessionStarted effect.
    AgentSession session = isNew ? AgentSession(id, event.agent, event.date) : found->second;

    // An event that arrives late, with an older date, does not move the time back.
    session.updatedAt = std::max(session.updatedAt, event.date);
    takeIfPresent(session.cwd, event.cwd);
    takeIfPresent(session.transcriptPath, event.transcriptPath);
    takeIfPresent(session.model, event.model);
    takeIfPresent(session.permissionMode, event.permissionMode);
    if (event.terminal) session.terminal = event.terminal;
    // Activity after the end revives a session. It becomes idle first, and the switch below may
    // then choose a busier status.
    if (session.status == Status::ended && event.kind != Kind::sessionEnd && event.kind != Kind::other)
        session.status = Status::idle;
    // Read before the switch, so it describes the approvals as they were before this event adds or
    // removes one.
    bool hadPending = hasPendingApproval(id);

    std::vector<AgentEffect> effects;
    auto append = [&](std::vector<AgentEffect> more) {
        effects.insert(effects.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    };

    switch (event.kind) {
        case Kind::sessionStart:
            if (isNew) effects.push_back(AgentEffect::sessionStarted(id));
            break;
        case Kind::prompt:
            session.status = Status::working;
            session.turnStartedAt = event.date;
            session.lastPrompt = event.prompt;
            session.activity.reset();
            session.attention.reset();
            break;
        case Kind::toolStart:
            // A tool may start while another call of the same session still waits for an answer;
            // the session then stays waiting.
            session.status = hadPending ? Status::waiting : Status::working;
            session.activity = event.toolSummary;
            session.attention.reset();
            session.toolCount = AgentNumbers::saturatingAdd(session.toolCount, 1);
            // Covers a turn whose prompt event was not seen: the first tool event starts the clock
            // instead.
            if (!session.turnStartedAt) session.turnStartedAt = event.date;
            break;
        case Kind::toolEnd:
            if (!hadPending) session.status = Status::working;
            session.attention.reset();
            if (!session.turnStartedAt) session.turnStartedAt = event.date;
            if (event.change) addChange(session, *event.change);
            break;
        case Kind::permissionRequest:
            if (event.toolSummary) session.activity = event.toolSummary;
            if (event.waitsForDecision) {
                session.status = Status::waiting;
                // Uses the updated copy of the session, so a working directory that came with this
                // very event is already in place.
                AgentApproval approval(event, session.project());
                // A repeated request replaces the earlier one with the same id and moves to the
                // end, which keeps ids unique in the list.
                std::erase_if(approvals, [&](const AgentApproval& a) { return a.id == approval.id; });
                approvals.push_back(approval);
                effects.push_back(AgentEffect::approvalRequested(std::move(approval)));
            } else {
                // Nobody waits for a decision from here, so no approval is stored and the user is
                // only told. A summary "Run ls" becomes "Wants to run ls"; without a summary the
                // text is "Wants to use a tool".
                session.status = Status::needsInput;
                std::string attention =
                    "Wants to " + Text::lowercasingFirstCharacter(event.toolSummary.value_or("use a tool"));
                session.attention = attention;
                effects.push_back(AgentEffect::needsInput(id, std::move(attention)));
            }
            break;
        case Kind::permissionResolved: {
            // A missing resolution counts as handed over to the terminal.
            bool inTerminal = !event.resolution || *event.resolution == AgentDecision::terminal;
            if (event.requestID) {
                const std::string& requestID = *event.requestID;
                // The effect is sent only if the approval was still listed. One already taken out
                // by resolveApproval or dropApprovals is not reported as cleared again.
                if (std::erase_if(approvals, [&](const AgentApproval& a) { return a.id == requestID; }) > 0)
                    effects.push_back(AgentEffect::approvalCleared(requestID));
            }
            if (inTerminal) {
                session.status = Status::needsInput;
                session.attention = std::string(waitingInTerminal);
                effects.push_back(AgentEffect::needsInput(id, std::string(waitingInTerminal)));
            } else {
                session.status = Status::working;
                session.attention.reset();
            }
            break;
        }
        case Kind::notification:
            if (!event.notificationType) break;
            if (isAttentionNotification(*event.notificationType)) {
                // The pending approval already asks for the user, so the waiting status is kept
                // and no second effect is sent.
                if (hadPending) break;
                session.status = Status::needsInput;
                std::string attention = event.message.value_or(std::string(needsYourInput));
                session.attention = attention;
                effects.push_back(AgentEffect::needsInput(id, std::move(attention)));
            } else if (*event.notificationType == "idle_prompt") {
                // An idle prompt must not hide an open question: clearTurn would erase the
                // attention text and the status would fall to idle.
                if (hadPending || session.status == Status::needsInput) break;
                clearTurn(session, event.date);
                session.status = Status::idle;
            }
            break;
        case Kind::stop:
            session.status = Status::idle;
            if (event.message) session.lastMessage = event.message;
            clearTurn(session, event.date);
            // Approvals do not outlive their turn. Their cleared effects come before turnFinished
            // in the result.
            append(clearApprovals(id));
            effects.push_back(AgentEffect::turnFinished(id));
            break;
        // Ends the turn as stop does, but sends no turnFinished effect and leaves the last message
        // alone.
        case Kind::interrupt:
            session.status = Status::idle;
            clearTurn(session, event.date);
            append(clearApprovals(id));
            break;
        case Kind::sessionEnd:
            session.status = Status::ended;
            // The fields are reset here without clearTurn, so a turn cut off by the end of the
            // session does not change lastTurnDuration. The session itself stays in the map until
            // it is pruned or removed.
            session.activity.reset();
            session.attention.reset();
            session.turnStartedAt.reset();
            append(clearApprovals(id));
            break;
        case Kind::other:
            break;
    }

    // The early breaks above leave only the switch, so the changes made before it are stored for
    // every event.
    sessions.insert_or_assign(id, std::move(session));
    return effects;
}

void AgentTracker::resolveApproval(std::string_view id, AgentDecision decision, Date at) {
    auto found = std::find_if(approvals.begin(), approvals.end(), [&](const AgentApproval& a) { return a.id == id; });
    // An unknown id, such as that of a request already answered, changes nothing.
    if (found == approvals.end()) return;
    // Copied because the erase below invalidates `found`.
    std::string sessionID = found->sessionID;
    std::erase_if(approvals, [&](const AgentApproval& a) { return a.id == id; });
    auto session = sessions.find(sessionID);
    if (session == sessions.end()) return;
    AgentSession& s = session->second;
    s.updatedAt = std::max(s.updatedAt, at);
    // Asked after the erase, so only other requests count. If one remains, the session keeps
    // waiting whatever the decision was.
    if (hasPendingApproval(sessionID)) {
        s.status = Status::waiting;
    } else if (decision == AgentDecision::terminal) {
        s.status = Status::needsInput;
        s.attention = std::string(waitingInTerminal);
    } else {
        s.status = Status::working;
        s.attention.reset();
    }
}

std::vector<std::string> AgentTracker::dropApprovals(const std::function<bool(const AgentApproval&)>& matches) {
    // `matches` runs once for each approval and before anything is removed, so it sees the
    // complete list.
    std::vector<AgentApproval> dropped;
    for (const AgentApproval& approval : approvals)
        if (matches(approval)) dropped.push_back(approval);
    if (dropped.empty()) return {};
    std::erase_if(approvals, [&](const AgentApproval& a) {
        return std::any_of(dropped.begin(), dropped.end(), [&](const AgentApproval& d) { return d.id == a.id; });
    });
    std::vector<std::string> ids;
    for (const AgentApproval& approval : dropped) {
        ids.push_back(approval.id);
        auto session = sessions.find(approval.sessionID);
        // The id is returned in any case, but only a waiting session changes status. When two
        // approvals of one session are dropped, the first pass sets needsInput and the second
        // stops here.
        if (session == sessions.end() || session->second.status != Status::waiting) continue;
        if (hasPendingApproval(approval.sessionID)) continue;
        session->second.status = Status::needsInput;
        session->second.attention = std::string(waitingInTerminal);
    }
    return ids;
}

// Leaves updatedAt alone, so usage readings do not keep a silent session from being pruned. An
// unknown session is ignored rather than created.
void AgentTracker::setUsage(const AgentUsage& usage, std::string_view sessionID) {
    auto session = sessions.find(sessionID);
    if (session == sessions.end()) return;
    if (session->second.usage == usage) return;
    session->second.usage = usage;
}

void AgentTracker::removeSession(std::string_view id) {
    // std::less<> lets find take the string_view directly; erasing through the iterator avoids
    // building a std::string key.
    if (auto session = sessions.find(id); session != sessions.end()) sessions.erase(session);
    std::erase_if(approvals, [&](const AgentApproval& a) { return a.sessionID == id; });
}

// The ids are collected first, because erasing from the map inside the loop would invalidate its
// iterator. With limits of 60 and 3600 seconds, an ended session goes after 61 silent seconds,
// while an idle one stays until it passes 3600.
void AgentTracker::prune(Date now, double endedAfter, double silentAfter) {
    std::vector<std::string> removed;
    for (const auto& [id, session] : sessions) {
        double silence = now.secondsSince(session.updatedAt);
        bool expired = silence > silentAfter || (session.status == Status::ended && silence > endedAfter);
        if (expired) removed.push_back(id);
    }
    for (const std::string& id : removed) removeSession(id);
}

std::vector<AgentSession> AgentTracker::orderedSessions() const {
    std::vector<AgentSession> out;
    out.reserve(sessions.size());
    for (const auto& [id, session] : sessions) out.push_back(session);
    std::sort(out.begin(), out.end(), [](const AgentSession& a, const AgentSession& b) {
        int ra = statusRank(a.status), rb = statusRank(b.status);
        if (ra != rb) return ra < rb;
        if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
        // Ids are unique map keys, so no two sessions compare equal and the unstable std::sort
        // still gives one fixed order.
        return a.id < b.id;
    });
    return out;
}

// Sessions that wait for the user are left out even if their turn has started. The result is empty
// when no working session has a start time.
std::optional<Date> AgentTracker::workingSince() const {
    std::optional<Date> earliest;
    for (const auto& [id, session] : sessions)
        if (session.status == Status::working && session.turnStartedAt)
            if (!earliest || *session.turnStartedAt < *earliest) earliest = session.turnStartedAt;
    return earliest;
}

}  // namespace brimlet
