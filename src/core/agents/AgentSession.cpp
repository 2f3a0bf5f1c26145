/*
 * Starts a session record, derives the name it is shown under and converts it to and from JSON.
 * encode and decode spell out the same keys by hand, so a new field has to be added to both or it
 * is lost on a round trip. Decoding fills a default session through one reader, which gives its
 * verdict at the end.
 */
#include "core/agents/AgentSession.h"

namespace brimlet {

// Both times start equal; the members not listed keep the defaults of their declarations, which is
// where the idle status comes from.
AgentSession::AgentSession(std::string id_, AgentKind agent_, Date date)
    : id(std::move(id_)), agent(agent_), startedAt(date), updatedAt(date) {}

std::string AgentSession::project() const {
    if (!cwd || cwd->empty()) return "Session";
    std::string_view path(*cwd);
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    // With trailing slashes already cut, "/home/me/app/" is seen as "/home/me/app" and yields
    // "app". A path without a slash is used whole.
    size_t slash = path.rfind('/');
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!last.empty() && last != "/") return std::string(last);
    // The root folder ends here: the trimming loop keeps its one slash, so nothing follows it and
    // last is empty.
    return *cwd;
}

JSONValue JSONCoding<AgentSession>::encode(const AgentSession& s) {
    return JSONObjectWriter()
        .set("id", s.id)
        .set("agent", s.agent)
        .set("cwd", s.cwd)
        .set("status", s.status)
        .set("startedAt", s.startedAt)
        .set("updatedAt", s.updatedAt)
        .set("turnStartedAt", s.turnStartedAt)
        .set("lastTurnDuration", s.lastTurnDuration)
        .set("activity", s.activity)
        .set("attention", s.attention)
        .set("lastPrompt", s.lastPrompt)
        .set("lastMessage", s.lastMessage)
        .set("toolCount", s.toolCount)
        .set("linesAdded", s.linesAdded)
        .set("linesRemoved", s.linesRemoved)
        .set("files", s.files)
        .set("model", s.model)
        .set("permissionMode", s.permissionMode)
        .set("transcriptPath", s.transcriptPath)
        .set("terminal", s.terminal)
        .set("usage", s.usage)
        .build();
}

// Members held in std::optional are read as optional and those held by value as required,
// including the counters and files, although these have defaults.
std::expected<AgentSession, std::string> JSONCoding<AgentSession>::decode(JSONView v) {
    JSONObjectReader r(v);
    AgentSession s;
    s.id = r.required<std::string>("id");
    s.agent = r.required<AgentKind>("agent");
    s.cwd = r.optional<std::string>("cwd");
    s.status = r.required<AgentSessionStatus>("status");
    s.startedAt = r.required<Date>("startedAt");
    s.updatedAt = r.required<Date>("updatedAt");
    s.turnStartedAt = r.optional<Date>("turnStartedAt");
    s.lastTurnDuration = r.optional<double>("lastTurnDuration");
    s.activity = r.optional<std::string>("activity");
    s.attention = r.optional<std::string>("attention");
    s.lastPrompt = r.optional<std::string>("lastPrompt");
    s.lastMessage = r.optional<std::string>("lastMessage");
    s.toolCount = r.required<int64_t>("toolCount");
    s.linesAdded = r.required<int64_t>("linesAdded");
    s.linesRemoved = r.required<int64_t>("linesRemoved");
    s.files = r.required<std::vector<std::string>>("files");
    s.model = r.optional<std::string>("model");
    s.permissionMode = r.optional<std::string>("permissionMode");
    s.transcriptPath = r.optional<std::string>("transcriptPath");
    s.terminal = r.optional<AgentTerminal>("terminal");
    s.usage = r.optional<AgentUsage>("usage");
    // No read above is checked on its own; success or the error string comes out here, so s should
    // not be used earlier.
    return r.finish(std::move(s));
}

}  // namespace brimlet
