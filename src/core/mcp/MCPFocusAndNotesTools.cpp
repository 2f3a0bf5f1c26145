// The tools that are not about the task list: the notepad, the focus timer
// and insights.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/focus/DurationFormatter.h"
#include "core/focus/FocusStatus.h"
#include "core/focus/Insights.h"
#include "core/mcp/MCPArguments.h"
#include "core/mcp/MCPServer.h"
#include "core/storage/BrimletIPC.h"
#include "core/tasks/TaskItem.h"

namespace brimlet {

namespace {

constexpr std::string_view noResponse = "BrimletBrimlet did not respond. Make sure the app is running, then try again.";

// Maps the client's word to a command. An unknown word gives nothing, which controlFocus turns
// into a failure before any command is sent.
std::optional<BrimletCommand::Action> controlAction(std::string_view name) {
    if (name == "pause") return BrimletCommand::Action::focusPause;
    if (name == "resume") return BrimletCommand::Action::focusResume;
    if (name == "stop") return BrimletCommand::Action::focusStop;
    if (name == "add_five_minutes") return BrimletCommand::Action::focusAddFive;
    return std::nullopt;
}

// The days argument as a whole number in 1...90. A value that is not a
// number keeps the default; infinities and huge values land on the bounds.
int64_t insightDays(std::optional<double> asked) {
    // NaN has to be caught here: it would pass through both min and max below, and converting it
    // to an integer is undefined.
    if (!asked || std::isnan(*asked)) return 7;
    // The bounds are applied before the conversion, so the cast always gets a value it can hold:
    // 7.9 gives 7, 0.5 is cut to 0 and raised to 1, and 1e300 gives 90.
    double days = std::trunc(*asked);
    days = std::max(std::min(days, 90.0), 1.0);
    return static_cast<int64_t>(days);
}

}  // namespace

// Both callers check the name against toolNames() first, so a new tool needs an entry there as
// well as a line here. A failure returned from here is still a normal JSON-RPC result, with
// isError set, and not a protocol error.
MCPServer::ToolOutcome MCPServer::callTool(std::string_view name, const JSONValue& arguments) {
    if (name == "list_tasks") return listTasks(arguments);
    if (name == "add_task") return addTask(arguments);
    if (name == "update_task") return updateTask(arguments);
    if (name == "delete_task") return deleteTask(arguments);
    if (name == "set_reminder") return setReminder(arguments);
    if (name == "read_notes") return readNotes();
    if (name == "write_notes") return writeNotes(arguments);
    if (name == "focus_status") return ToolOutcome::success(focusStatusText());
    if (name == "start_focus") return startFocus(arguments);
    if (name == "control_focus") return controlFocus(arguments);
    if (name == "get_insights") return getInsights(arguments);
    return ToolOutcome::failure("Unknown tool: " + std::string(name));
}

// Whole numbers are printed as integers, others with one decimal: 25 gives "25" and 12.34 gives
// "12.3". The 1e15 limit keeps the cast within the range of long long. A huge value such as 1e300
// does not fit the buffer in fixed notation, so to_chars reports an error and the result is "?".
std::string MCPServer::format(double minutes) {
    char buffer[64];
    auto written = std::isfinite(minutes) && minutes == std::trunc(minutes) && std::fabs(minutes) < 1e15
                       ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(minutes))
                       : std::to_chars(buffer, buffer + sizeof buffer, minutes, std::chars_format::fixed, 1);
    if (written.ec != std::errc()) return "?";
    return std::string(buffer, written.ptr);
}

MCPServer::ToolOutcome MCPServer::readNotes() {
    std::string notes = store_.loadNotes();
    if (notes.empty()) return ToolOutcome::success("(The notepad is empty.)");
    return ToolOutcome::success(std::move(notes));
}

MCPServer::ToolOutcome MCPServer::writeNotes(const JSONValue& arguments) {
    MCPArguments args(arguments);
    auto text = args.text("text");
    if (!text) return ToolOutcome::failure("Missing text.");
    // A missing mode means append, the choice that keeps what is already there. The mode is
    // checked before the store is touched, so a misspelt one changes nothing.
    std::string mode = args.text("mode").value_or("append");
    if (mode != "append" && mode != "replace") return ToolOutcome::failure("mode must be append or replace.");

    // Read again under the notepad's lock, so an append made meanwhile by
    // another server or the application is kept. The store keeps a notepad it
    // could not read aside before writing over it.
    auto saved = store_.changeNotes([&](std::string& content) {
        if (mode == "replace") {
            content = *text;
            return true;
        }
        // The added text starts on a line of its own: "a" plus "b" gives "a\nb", while "a\n" plus
        // "b" gets no second line break. An empty notepad gets no leading one.
        if (!content.empty() && content.back() != '\n') content.push_back('\n');
        content += *text;
        return true;
    });
    if (!saved) return ToolOutcome::failure("Could not save notes: " + saved.error());
    // Announced only after the save succeeded, so listeners are not sent to read a change that was
    // never made.
    BrimletIPC::postDataChanged("notes");
    return ToolOutcome::success(mode == "replace" ? "Replaced the notepad." : "Appended to the notepad.");
}

std::string MCPServer::focusStatusText() const {
    auto status = store_.loadFocusStatus();
    if (!status || status->phase == FocusTimerEngine::Phase::idle) return "The focus timer is idle.";
    double elapsed = status->elapsed;
    std::optional<double> remaining = status->remaining;
    // The stored figures date from updatedAt, so a running timer is carried forward to now: stored
    // 10 seconds ago with 60 elapsed and 5 remaining, it reads 70 and 0. In other phases the
    // figures stand as stored. The lower bound on the difference keeps a clock set back from
    // reducing the elapsed time.
    if (status->phase == FocusTimerEngine::Phase::running) {
        double since = std::max(now_().secondsSince(status->updatedAt), 0.0);
        elapsed += since;
        if (remaining) remaining = std::max(*remaining - since, 0.0);
    }
    std::string text =
        "Focus timer " + std::string(rawValue(status->phase)) + " (" + std::string(rawValue(status->mode)) + ")";
    if (status->label) text += ", label: " + *status->label;
    text += ", elapsed " + DurationFormatter::clock(elapsed);
    if (remaining) text += ", remaining " + DurationFormatter::clock(*remaining);
    return text + ".";
}

MCPServer::ToolOutcome MCPServer::startFocus(const JSONValue& arguments) {
    MCPArguments args(arguments);
    // A missing value, or one with no numeric form, starts the usual 25 minutes. Zero is valid and
    // means a stopwatch; the upper limit of 1440 is one day.
    double minutes = args.number("minutes").value_or(25);
    // Also rejects NaN and the infinities, which no command can carry.
    if (!(minutes >= 0 && minutes <= 1440)) return ToolOutcome::failure("minutes must be between 0 and 1440.");
    BrimletCommand command(BrimletCommand::Action::focusStart);
    command.minutes = minutes;
    command.label = args.text("label");
    std::string success =
        minutes == 0 ? "Started a stopwatch." : "Started " + format(minutes) + "-minute focus session.";
    return deliver(command, std::move(success));
}

MCPServer::ToolOutcome MCPServer::controlFocus(const JSONValue& arguments) {
    auto name = MCPArguments(arguments).text("action");
    auto action = name ? controlAction(*name) : std::nullopt;
    if (!action) return ToolOutcome::failure("action must be pause, resume, stop or add_five_minutes.");
    // The name is set here, since an action was found from it. The reply shows it as words:
    // add_five_minutes gives "Done: add five minutes."
    std::string spoken = *name;
    std::replace(spoken.begin(), spoken.end(), '_', ' ');
    return deliver(BrimletCommand(*action), "Done: " + spoken + ".");
}

// Sends first, then blocks until the command's id is acknowledged. The status text is read only
// after that, so it describes the timer once the command was handled. A failure says only that no
// acknowledgement came in time; the command had already been sent.
MCPServer::ToolOutcome MCPServer::deliver(const BrimletCommand& command, std::string successText) {
    sendCommand_(command);
    if (!awaitAcknowledgement_(command.id)) return ToolOutcome::failure(std::string(noResponse));
    return ToolOutcome::success(successText + "\n" + focusStatusText());
}

MCPServer::ToolOutcome MCPServer::getInsights(const JSONValue& arguments) {
    int64_t days = insightDays(MCPArguments(arguments).number("days"));
    auto sessions = store_.loadFocusSessions();
    auto tasks = store_.loadTasks();
    auto summary = Insights::summarize(sessions, tasks, days, now_(), calendar());
    return ToolOutcome::success(toJSON(summary).jsonString(true));
}

}  // namespace brimlet
