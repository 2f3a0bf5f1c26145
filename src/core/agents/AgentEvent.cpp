#include "core/agents/AgentEvent.h"

#include <array>
#include <utility>

#include "core/agents/AgentChangeCounter.h"
#include "core/agents/AgentText.h"
#include "core/agents/AgentToolDescriber.h"
#include "core/storage/BrimletCommand.h"

namespace brimlet {

namespace AgentEventKindInfo {

bool capturesTerminal(AgentEventKind kind) {
    switch (kind) {
        case AgentEventKind::sessionStart:
        case AgentEventKind::prompt:
        case AgentEventKind::permissionRequest:
        case AgentEventKind::notification:
        case AgentEventKind::stop:
            return true;
        default:
            return false;
    }
}

AgentEventKind fromHookEventName(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, AgentEventKind>, 12> kNames{{
        {"SessionStart", AgentEventKind::sessionStart},
        {"UserPromptSubmit", AgentEventKind::prompt},
        {"PreToolUse", AgentEventKind::toolStart},
        {"PostToolUse", AgentEventKind::toolEnd},
        {"PostToolUseFailure", AgentEventKind::toolEnd},
        {"PermissionRequest", AgentEventKind::permissionRequest},
        {AgentEvent::resolvedEventName, AgentEventKind::permissionResolved},
        {"Notification", AgentEventKind::notification},
        {"Stop", AgentEventKind::stop},
        {"StopFailure", AgentEventKind::stop},
        {"Interrupt", AgentEventKind::interrupt},
        {"SessionEnd", AgentEventKind::sessionEnd},
    }};
    for (const auto& [hookName, kind] : kNames)
        if (hookName == name) return kind;
    return AgentEventKind::other;
}

}  // namespace AgentEventKindInfo

namespace {

std::optional<std::string> textOf(const JSONValue& input, std::string_view key) {
    const JSONValue* member = input[key];
    return member ? member->stringValue() : std::nullopt;
}

std::optional<std::string> capped(std::optional<std::string> text, size_t limit) {
    if (!text) return std::nullopt;
    return AgentText::truncate(*text, limit);
}

}  // namespace

AgentEvent::AgentEvent(std::string id_, AgentKind agent_, Kind kind_, std::string hookEventName_,
                       std::string sessionID_, Date date_)
    : id(std::move(id_)),
      agent(agent_),
      kind(kind_),
      hookEventName(std::move(hookEventName_)),
      sessionID(std::move(sessionID_)),
      date(date_) {}

std::optional<AgentEvent> AgentEvent::parse(const JSONValue& input, AgentKind agent, std::string id, Date date,
                                            std::optional<AgentTerminal> terminal, std::optional<int32_t> bridgePID) {
    const JSONValue::Object* members = input.asObject();
    if (!members || members->empty()) return std::nullopt;
    auto sessionID = textOf(input, "session_id");
    if (!sessionID || sessionID->empty()) return std::nullopt;
    std::string hookEventName = textOf(input, "hook_event_name").value_or("");
    Kind kind = AgentEventKindInfo::fromHookEventName(hookEventName);

    AgentEvent event(std::move(id), agent, kind, std::move(hookEventName), std::move(*sessionID), date);
    event.cwd = textOf(input, "cwd");
    event.transcriptPath = textOf(input, "transcript_path");
    event.model = textOf(input, "model");
    event.permissionMode = textOf(input, "permission_mode");

    if (auto toolName = textOf(input, "tool_name")) {
        const JSONValue* toolInput = input["tool_input"];
        AgentToolDescription description = AgentToolDescriber::describe(*toolName, toolInput);
        event.toolSummary = AgentText::truncate(description.activity(), toolSummaryLimit);
        event.toolDetail = capped(description.detail, toolDetailLimit);
        if (kind == Kind::toolEnd)
            event.change = AgentChangeCounter::change(*toolName, toolInput, input["tool_response"]);
        event.toolName = std::move(toolName);
    }

    event.prompt = capped(textOf(input, "prompt"), promptLimit);
    for (std::string_view key : {"message", "last_assistant_message", "error"}) {
        if (auto text = textOf(input, key)) {
            event.message = AgentText::truncate(*text, messageLimit);
            break;
        }
    }
    event.notificationType = textOf(input, "notification_type");

    if (agent == AgentKind::claude) {
        const JSONValue* suggestions = input["permission_suggestions"];
        event.canAlwaysAllow = suggestions && suggestions->asArray() && !suggestions->asArray()->empty();
    }
    event.terminal = std::move(terminal);
    event.bridgePID = bridgePID;
    return event;
}

AgentEvent AgentEvent::resolved(const AgentEvent& request, AgentDecision decision, Date date) {
    AgentEvent event(makeUUIDString(), request.agent, Kind::permissionResolved, std::string(resolvedEventName),
                     request.sessionID, date);
    event.requestID = request.id;
    event.resolution = decision;
    return event;
}

JSONValue JSONCoding<AgentEvent>::encode(const AgentEvent& e) {
    return JSONObjectWriter()
        .set("id", e.id)
        .set("agent", e.agent)
        .set("kind", e.kind)
        .set("hookEventName", e.hookEventName)
        .set("sessionID", e.sessionID)
        .set("date", e.date)
        .set("cwd", e.cwd)
        .set("transcriptPath", e.transcriptPath)
        .set("model", e.model)
        .set("permissionMode", e.permissionMode)
        .set("toolName", e.toolName)
        .set("toolSummary", e.toolSummary)
        .set("toolDetail", e.toolDetail)
        .set("prompt", e.prompt)
        .set("message", e.message)
        .set("notificationType", e.notificationType)
        .set("change", e.change)
        .set("terminal", e.terminal)
        .set("bridgePID", e.bridgePID)
        .set("waitsForDecision", e.waitsForDecision)
        .set("canAlwaysAllow", e.canAlwaysAllow)
        .set("requestID", e.requestID)
        .set("resolution", e.resolution)
        .build();
}

std::expected<AgentEvent, std::string> JSONCoding<AgentEvent>::decode(JSONView v) {
    JSONObjectReader r(v);
    AgentEvent e;
    e.id = r.required<std::string>("id");
    e.agent = r.required<AgentKind>("agent");
    e.kind = r.required<AgentEventKind>("kind");
    e.hookEventName = r.required<std::string>("hookEventName");
    e.sessionID = r.required<std::string>("sessionID");
    e.date = r.required<Date>("date");
    e.cwd = r.optional<std::string>("cwd");
    e.transcriptPath = r.optional<std::string>("transcriptPath");
    e.model = r.optional<std::string>("model");
    e.permissionMode = r.optional<std::string>("permissionMode");
    e.toolName = r.optional<std::string>("toolName");
    e.toolSummary = r.optional<std::string>("toolSummary");
    e.toolDetail = r.optional<std::string>("toolDetail");
    e.prompt = r.optional<std::string>("prompt");
    e.message = r.optional<std::string>("message");
    e.notificationType = r.optional<std::string>("notificationType");
    e.change = r.optional<AgentChange>("change");
    e.terminal = r.optional<AgentTerminal>("terminal");
    e.bridgePID = r.optional<int32_t>("bridgePID");
    e.waitsForDecision = r.required<bool>("waitsForDecision");
    e.canAlwaysAllow = r.required<bool>("canAlwaysAllow");
    e.requestID = r.optional<std::string>("requestID");
    e.resolution = r.optional<AgentDecision>("resolution");
    return r.finish(std::move(e));
}

}  // namespace brimlet
