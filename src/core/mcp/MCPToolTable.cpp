// The eleven tools offered to clients. The table is data: the handlers read
// and check their own arguments.
#include "core/mcp/MCPServer.h"
#include "core/storage/StringEnum.h"
#include "core/tasks/TaskRepeat.h"

namespace brimlet {

namespace {

// Makes the JSON Schema for one argument. The description and enum keys are added only when there
// is something to put in them, so an argument that takes free text carries no list of allowed
// values.
JSONValue property(std::string_view type, std::string_view description, std::vector<std::string_view> allowed = {}) {
    JSONValue::Object schema{{"type", JSONValue(type)}};
    if (!description.empty()) schema.emplace("description", JSONValue(description));
    if (!allowed.empty()) {
        JSONValue::Array values;
        for (std::string_view value : allowed) values.emplace_back(value);
        schema.emplace("enum", JSONValue(std::move(values)));
    }
    return JSONValue(std::move(schema));
}

// Takes the names from the enum itself, so the schema of add_task offers each case that
// enumFromRaw can read. The views outlive this function, so rawValue has to return text that lives
// as long as the program. The prose for update_task names the cases separately and needs editing
// when one is added.
std::vector<std::string_view> repeatNames() {
    std::vector<std::string_view> names;
    for (TaskRepeat rule : allCases<TaskRepeat>()) names.push_back(rawValue(rule));
    return names;
}

// Shared by update_task and delete_task, whose handlers both pass the id to TaskListLogic::find.
// Change the words when that lookup changes.
constexpr std::string_view taskIDDescription = "Task id (full or first 8+ characters) or exact title.";

// Builds the table in the order in which tools() and toolDescriptions() give it. Nothing here
// compares the entries with the handlers, so argument names, allowed values and required names
// must be kept in step by hand. The view names, for example, are repeated in the branches of
// listTasks, which refuses others.
JSONValue::Array buildTools() {
    using Tool = MCPServer;
    // The last list of an entry names the arguments that must be there, spelled as in its
    // properties. It cannot say that one of two is needed: set_reminder requires only title here,
    // and its handler checks that at or in_minutes gives a moment.
    return {
        Tool::tool("list_tasks",
                   "List tasks in BrimletBrimlet. Open tasks come first. Tasks with no day are in the Inbox.",
                   {
                       {"view", property("string",
                                         "all (default), today (planned for today, plus overdue), inbox (no day yet) "
                                         "or week (the next 7 days).",
                                         {"all", "today", "inbox", "week"})},
                       {"include_completed", property("boolean", "Also list completed tasks (default false).")},
                   }),
        Tool::tool(
            "add_task", "Add a task to BrimletBrimlet. It can have a day, a reminder time, a deadline and a repeat.",
            {
                {"title", property("string", "What needs doing.")},
                {"remind_at",
                 property("string", "Optional ISO-8601 time for a reminder, e.g. 2026-05-01T09:30:00+02:00.")},
                {"day", property("string",
                                 "Optional day to plan it for: YYYY-MM-DD, or today, tomorrow, friday, next "
                                 "week. Without a day or reminder the task goes to the Inbox.")},
                {"deadline",
                 property("string", "Optional deadline: ISO-8601 time, or YYYY-MM-DD for the end of that day.")},
                {"repeat", property("string", "Optional repeat. When a repeating task is done, the next one is added.",
                                    repeatNames())},
                {"parse_dates", property("boolean",
                                         "Read dates from the title as the app does for typed tasks, e.g. "
                                         "\"pay rent every month by friday\" (default false).")},
            },
            {"title"}),
        Tool::tool(
            "update_task", "Rename a task, mark it done or not done, or change its day, reminder, deadline or repeat.",
            {
                {"id", property("string", taskIDDescription)},
                {"title", property("string", "New title.")},
                {"done", property("boolean",
                                  "Mark as done (true) or open (false). Completing a repeating task adds the next "
                                  "one.")},
                {"remind_at", property("string", "New ISO-8601 reminder time; an empty string clears it.")},
                {"day", property("string",
                                 "New day (YYYY-MM-DD, today, tomorrow, friday\u2026); an empty string moves it "
                                 "to the Inbox.")},
                {"deadline", property("string", "New deadline (ISO-8601 or YYYY-MM-DD); an empty string clears it.")},
                {"repeat", property("string",
                                    "daily, weekdays, weekly, monthly or yearly; an empty string or none stops "
                                    "repeating.")},
            },
            {"id"}),
        Tool::tool("delete_task", "Delete a task.", {{"id", property("string", taskIDDescription)}}, {"id"}),
        Tool::tool("set_reminder", "Create a reminder: a task that notifies at the given time.",
                   {
                       {"title", property("string", "Reminder text.")},
                       {"at", property("string", "ISO-8601 time. Use this or in_minutes.")},
                       {"in_minutes", property("number", "Minutes from now. Use this or at.")},
                   },
                   {"title"}),
        Tool::tool("read_notes", "Read the BrimletBrimlet notepad.", {}),
        Tool::tool("write_notes", "Write to the BrimletBrimlet notepad.",
                   {
                       {"text", property("string", "Text to write.")},
                       {"mode", property("string", "append (default) or replace.", {"append", "replace"})},
                   },
                   {"text"}),
        Tool::tool("focus_status", "Get the focus timer's current state.", {}),
        Tool::tool(
            "start_focus", "Start a focus timer in the brimlet. Requires the app to be running.",
            {
                {"minutes", property("number", "Countdown length in minutes (default 25). Use 0 for a stopwatch.")},
                {"label", property("string", "What the session is for.")},
            }),
        Tool::tool("control_focus", "Pause, resume or stop the running focus timer, or add five minutes.",
                   {{"action", property("string", "", {"pause", "resume", "stop", "add_five_minutes"})}}, {"action"}),
        Tool::tool("get_insights", "Focus time, sessions, completed tasks and streak.",
                   {{"days", property("integer", "How many days of daily stats to include (default 7).")}}),
    };
}

}  // namespace

// Wraps the properties in an object schema and joins it with the name and description. For
// delete_task the result has an inputSchema of type object, with the one property id and required
// holding "id".
JSONValue MCPServer::tool(std::string_view name, std::string_view description, JSONValue::Object properties,
                          std::vector<std::string> required) {
    JSONValue::Object schema{{"type", JSONValue("object")}, {"properties", JSONValue(std::move(properties))}};
    // A tool without required arguments, such as list_tasks, gets no required key at all instead
    // of an empty list.
    if (!required.empty()) {
        JSONValue::Array names(required.begin(), required.end());
        schema.emplace("required", JSONValue(std::move(names)));
    }
    return JSONValue::object(
        {{"name", name}, {"description", description}, {"inputSchema", JSONValue(std::move(schema))}});
}

// The table is built on the first call and kept until the program ends, so callers may hold the
// reference. The language makes this first build happen once even when several threads call
// together. Waiting for the first call also avoids depending on the order in which other files set
// up their statics.
const JSONValue::Array& MCPServer::tools() {
    static const JSONValue::Array table = buildTools();
    return table;
}

// Collects the names from the table itself, so a tool added there is known here without a second
// list. The set is made anew on each call and sorted by name; two entries with the same name would
// become one.
std::set<std::string> MCPServer::toolNames() {
    std::set<std::string> names;
    for (const JSONValue& definition : tools()) {
        const JSONValue* name = definition["name"];
        // A missing name gives a null pointer, which has to be tested before its text is read.
        // Such an entry is passed over.
        if (auto text = name ? name->stringValue() : std::nullopt) names.insert(*text);
    }
    return names;
}

// Copies name and description out of each entry in table order, leaving out the argument schema.
// The result owns its strings and does not depend on the table afterwards.
std::vector<MCPToolInfo> MCPServer::toolDescriptions() {
    std::vector<MCPToolInfo> out;
    for (const JSONValue& definition : tools()) {
        const JSONValue* name = definition["name"];
        const JSONValue* description = definition["description"];
        // Both members must be present and be strings before they are dereferenced below; an entry
        // lacking either is left out of the list.
        if (!name || !name->asString() || !description || !description->asString()) continue;
        out.push_back({*name->asString(), *description->asString()});
    }
    return out;
}

}  // namespace brimlet
