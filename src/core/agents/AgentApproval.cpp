/*
 * Turns a permission-request event into the approval that waits for an answer, and converts
 * approvals to and from JSON. The constructor copies from the event and supplies wording where the
 * event has none, so toolName and summary do not depend on optional fields. encode and decode
 * share one set of keys, which must change together.
 */
#include "core/agents/AgentApproval.h"

#include "core/agents/AgentEvent.h"

namespace brimlet {

// An event with the tool name "Bash" and no summary gives "Bash" for both texts; with neither,
// they read "Tool" and "Use a tool".
AgentApproval::AgentApproval(const AgentEvent& event, std::string project_)
    : id(event.id),
      sessionID(event.sessionID),
      agent(event.agent),
      project(std::move(project_)),
      toolName(event.toolName.value_or("Tool")),
      summary(event.toolSummary ? *event.toolSummary : event.toolName.value_or("Use a tool")),
      detail(event.toolDetail),
      createdAt(event.date),
      canAlwaysAllow(event.canAlwaysAllow),
      bridgePID(event.bridgePID) {}

JSONValue JSONCoding<AgentApproval>::encode(const AgentApproval& a) {
    return JSONObjectWriter()
        .set("id", a.id)
        .set("sessionID", a.sessionID)
        .set("agent", a.agent)
        .set("project", a.project)
        .set("toolName", a.toolName)
        .set("summary", a.summary)
        .set("detail", a.detail)
        .set("createdAt", a.createdAt)
        .set("canAlwaysAllow", a.canAlwaysAllow)
        .set("bridgePID", a.bridgePID)
        .build();
}

std::expected<AgentApproval, std::string> JSONCoding<AgentApproval>::decode(JSONView v) {
    JSONObjectReader r(v);
    AgentApproval a;
    a.id = r.required<std::string>("id");
    a.sessionID = r.required<std::string>("sessionID");
    a.agent = r.required<AgentKind>("agent");
    a.project = r.required<std::string>("project");
    a.toolName = r.required<std::string>("toolName");
    a.summary = r.required<std::string>("summary");
    // Like bridgePID below, this may be absent, since an event need not carry either.
    a.detail = r.optional<std::string>("detail");
    a.createdAt = r.required<Date>("createdAt");
    a.canAlwaysAllow = r.required<bool>("canAlwaysAllow");
    a.bridgePID = r.optional<int32_t>("bridgePID");
    return r.finish(std::move(a));
}

}  // namespace brimlet
