/*
 * Turns the JSON a hook receives into an event of limited size, and converts events to and from
 * JSON. parse rejects input without a session, maps the hook name to a kind, cuts the texts to
 * their limits, and lets AgentToolDescriber and AgentChangeCounter summarise the tool call. As its
 * last step fitEncoding measures the encoded event and shrinks it further while it is too long.
 * resolved builds the follow-up event that ties a decision to its request.
 */
#include "core/agents/AgentEvent.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>
#include <vector>

#include "core/agents/AgentChangeCounter.h"
#include "core/agents/AgentText.h"
#include "core/agents/AgentToolDescriber.h"
#include "core/storage/BrimletCommand.h"
#include "core/storage/JSONWriter.h"

namespace brimlet {

namespace AgentEventKindInfo {

// Kinds not listed, among them the start and end of a tool call, give false, and so does a kind
// added later until it is listed.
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

// Matching is exact and case-sensitive, and an unknown or empty name becomes other instead of an
// error. The size 12 must equal the number of entries: a larger size would add pairs with an empty
// name, which would then match an event without a name.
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

// Applies the byte limit last, so it bounds the final text whatever the first cut left. An absent
// text stays absent rather than becoming empty.
std::optional<std::string> capped(std::optional<std::string> text, size_t limit, size_t bytes) {
    if (!text) return std::nullopt;
    return AgentText::truncateBytes(AgentText::truncate(*text, limit), bytes);
}

std::optional<std::string> cappedBytes(std::optional<std::string> text, size_t bytes = AgentEvent::otherTextBytes) {
    if (!text) return std::nullopt;
    return AgentText::truncateBytes(*text, bytes);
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
    // A missing hook name is tolerated: it reads as "" and gives the kind other, while a missing
    // session id has already ended the parse.
    std::string hookEventName = textOf(input, "hook_event_name").value_or("");
    Kind kind = AgentEventKindInfo::fromHookEventName(hookEventName);

    AgentEvent event(std::move(id), agent, kind, AgentText::truncateBytes(hookEventName, otherTextBytes),
                     AgentText::truncateBytes(*sessionID, otherTextBytes), date);
    event.cwd = cappedBytes(textOf(input, "cwd"));
    event.transcriptPath = cappedBytes(textOf(input, "transcript_path"));
    event.model = cappedBytes(textOf(input, "model"));
    event.permissionMode = cappedBytes(textOf(input, "permission_mode"));

    if (auto toolName = textOf(input, "tool_name")) {
        const JSONValue* toolInput = input["tool_input"];
        // The describer and the counter get the full tool name and input; the cuts apply to what
        // is stored.
        AgentToolDescription description = AgentToolDescriber::describe(*toolName, toolInput);
        event.toolSummary = capped(description.activity(), toolSummaryLimit, toolSummaryBytes);
        event.toolDetail = capped(description.detail, toolDetailLimit, toolDetailBytes);
        // Changes are counted only for a finished call; one that merely starts, or waits for
        // permission, leaves change unset.
        if (kind == Kind::toolEnd)
            event.change = AgentChangeCounter::change(*toolName, toolInput, input["tool_response"]);
        // Moves toolName away, so this has to follow its last use above.
        event.toolName = cappedBytes(std::move(toolName));
    }

    event.prompt = capped(textOf(input, "prompt"), promptLimit, promptBytes);
    // The first key that holds a string wins, even an empty one: with both message and error
    // present, error is ignored.
    for (std::string_view key : {"message", "last_assistant_message", "error"}) {
        if (auto text = textOf(input, key)) {
            event.message = capped(std::move(text), messageLimit, messageBytes);
            break;
        }
    }
    event.notificationType = cappedBytes(textOf(input, "notification_type"));

    // Only for this agent is the flag read from the input. It needs a non-empty suggestions array,
    // so a missing, empty or non-array member gives false.
    if (agent == AgentKind::claude) {
        const JSONValue* suggestions = input["permission_suggestions"];
        event.canAlwaysAllow = suggestions && suggestions->asArray() && !suggestions->asArray()->empty();
    }
    if (terminal) {
        for (std::optional<std::string>* field :
             {&terminal->tty, &terminal->program, &terminal->bundleID, &terminal->itermSessionID, &terminal->tmuxPane,
              &terminal->tmuxSocket})
            *field = cappedBytes(std::move(*field));
    }
    event.terminal = std::move(terminal);
    event.bridgePID = bridgePID;
    // Escaping can still make the capped texts too long together (control
    // characters take six bytes each); a request that does not arrive would
    // keep the agent waiting for nothing.
    event.fitEncoding();
    return event;
}

size_t AgentEvent::encodedSize() const {
    // Uses the same writer options as AgentBridgeStore::write, so the size matches the text of a
    // pending file. A failed write counts as 0, which fitEncoding takes as fitting.
    auto text = JSONWriter::write(toJSON(*this), {.pretty = false, .escapeSlashes = true});
    return text ? text->size() : 0;
}

void AgentEvent::fitEncoding(size_t maxBytes) {
    if (encodedSize() <= maxBytes) return;
    // An apply_patch can name a hundred thousand files: the latest that fit
    // beside the rest are kept, before any text is shortened for them.
    if (change && !change->files.empty()) {
        std::vector<std::string> files = std::move(change->files);
        // Empties the moved-from list, whose content is otherwise unspecified, so that base is the
        // size without any file name.
        change->files.clear();
        size_t base = encodedSize();
        size_t room = base < maxBytes ? maxBytes - base : 0;
        auto first = files.end();
        // Walks back from the last name. With room for 100 bytes and names that encode to 30, each
        // costs 31, so three are kept and 7 bytes remain. The added and removed counts still cover
        // the dropped files.
        while (first != files.begin()) {
            auto written = JSONWriter::write(JSONValue(*std::prev(first)), {.pretty = false, .escapeSlashes = true});
            size_t cost = (written ? written->size() : 0) + 1;  // and its comma
            if (!written || cost > room) break;
            room -= cost;
            --first;
        }
        change->files.assign(std::make_move_iterator(first), std::make_move_iterator(files.end()));
    }
    // Each round halves the longest text, so this ends after a few dozen rounds at most.
    for (int round = 0; round < 200; ++round) {
        // Measured anew each round, because escaping makes the bytes cut from a text differ from
        // the bytes saved in the encoding.
        size_t size = encodedSize();
        if (size <= maxBytes) return;
        // The id is not among the texts: it names the pending file and links the decision to the
        // request, so it must stay whole. The two strings listed here are never optional, so
        // max_element below has an element to return.
        std::vector<std::string*> texts{&hookEventName, &sessionID};
        for (std::optional<std::string>* field : {&cwd, &transcriptPath, &model, &permissionMode, &toolName,
                                                  &toolSummary, &toolDetail, &prompt, &message, &notificationType})
            if (*field) texts.push_back(&**field);
        if (terminal)
            for (std::optional<std::string>* field :
                 {&terminal->tty, &terminal->program, &terminal->bundleID, &terminal->itermSessionID,
                  &terminal->tmuxPane, &terminal->tmuxSocket})
                if (*field) texts.push_back(&**field);
        std::string* longest =
            *std::max_element(texts.begin(), texts.end(),
                              [](const std::string* a, const std::string* b) { return a->size() < b->size(); });
        // Stops once no text exceeds 8 bytes, even if the event is still over the limit; what
        // remains then comes from the keys, the short texts and the fields not listed above.
        if (longest->size() <= 8) return;
        *longest = AgentText::truncateBytes(*longest, longest->size() / 2);
    }
}

AgentEvent AgentEvent::resolved(const AgentEvent& request, AgentDecision decision, Date date) {
    // The new event has its own id; the request's id goes into requestID, which is what links the
    // two. Tool texts and the terminal are not copied.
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

// Keys and types must match encode above. A key added later has to be optional if records written
// before it are still to load.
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
